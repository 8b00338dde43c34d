// The web address of a Dravenet forum.
#include "online/forum_address.h"

#include "core/text1252.h"

namespace {

bool IsGap(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

std::string GatewayForm(std::string_view pattern, std::string_view forum) {
  std::string address(pattern);
  size_t at = address.find("%s");
  if (at == std::string::npos)
    address.append(forum);
  else
    address.replace(at, 2, forum);
  // The cut to kForumAddressMax (199) characters applies after the forum is put in.
  if (address.size() > kForumAddressMax) address.resize(kForumAddressMax);
  return address;
}

}  // namespace

std::string ForumWebAddress(std::string_view page, std::string_view forum, std::string_view gatewayPattern) {
  constexpr size_t kForumWord = 20;
  for (size_t go = page.find(" GO "); go != std::string_view::npos; go = page.find(" GO ", go + 1)) {
    size_t start = go + 4;
    while (start < page.size() && IsGap(page[start])) ++start;
    size_t end = start;
    while (end < page.size() && !IsGap(page[end])) ++end;
    std::string_view word = page.substr(start, end - start);
    // Only the word's first 20 characters are compared, so a forum name longer than that never
    // matches here.
    if (word.size() > kForumWord) word = word.substr(0, kForumWord);
    if (word.empty() || !SameText1252(word, forum)) continue;
    // The address may lie anywhere after the word; with no "http:" left after it, no later " GO "
    // could find one either.
    size_t http = page.find("http:", end);
    if (http == std::string_view::npos) break;
    size_t stop = http;
    while (stop < page.size() && page[stop] != '"' && !IsGap(page[stop])) ++stop;
    // An address too long to hand on whole is no address.
    if (stop - http > kForumAddressMax) break;
    return std::string(page.substr(http, stop - http));
  }
  return GatewayForm(gatewayPattern, forum);
}

/*
 * Orders a ';'-separated service list so that services dialling the same way come together, and
 * decides whether each connection hangs up. A DialLookup supplies each service's dial settings.
 * DialShareState carries lineKept from one DialShareSuffixFor call to the next, so each answer
 * depends on the previous call.
 */
#include "online/dial_share.h"

#include <algorithm>
#include <vector>

#include "core/text1252.h"

namespace {

// Keeps empty parts: "a;;b" gives three parts, and "" gives one empty part.
std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t semi = list.find(';', pos);
    if (semi == std::string::npos) semi = list.size();
    parts.push_back(list.substr(pos, semi - pos));
    pos = semi + 1;
  }
  return parts;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : ";") + part;
  return out;
}

}  // namespace

std::string DialKey(const char* service, DialLookup lookup) {
  if (!service || !service[0]) return "";
  DialSettings s;
  lookup(service, &s);
  return std::string(s.rasDial ? "1" : "0") + "@" + s.entry + "@" + s.user;
}

std::string OptimiseDialList(const std::string& list, bool alreadyConnected, DialLookup lookup) {
  // A list with no ';', or any list while already connected, comes back unchanged.
  if (list.empty() || alreadyConnected || list.find(';') == std::string::npos) return list;
  struct Record {
    std::string sortText, service;
  };
  std::vector<Record> dialling;
  std::vector<std::string> others;
  for (const std::string& service : Split(list)) {
    std::string key = LowerText1252(service);
    DialSettings s;
    bool known = lookup(service.c_str(), &s);
    // Mail systems, close, unknown services and services that don't dial follow the sorted ones,
    // in their given order. Example: "b;close;a" with a and b on one entry gives "a;b;close".
    if (key == "ccmail" || key == "exchange" || key == "msmail" || key == "close" || !known || !s.rasDial) {
      others.push_back(service);
      continue;
    }
    dialling.push_back(
        {LowerText1252(std::to_string(s.rasDial) + "@" + s.entry + "@" + s.user + "@" + service), service});
  }
  std::stable_sort(dialling.begin(), dialling.end(),
                   [](const Record& a, const Record& b) { return a.sortText < b.sortText; });
  std::vector<std::string> ordered;
  for (const Record& r : dialling) ordered.push_back(r.service);
  ordered.insert(ordered.end(), others.begin(), others.end());
  return Join(ordered);
}

std::string DialShareSuffixFor(DialShareState* state, const char* service, const std::string& list, DialLookup lookup) {
  std::string current = DialKey(service, lookup);
  std::string next;
  size_t semi = list.find(';');
  if (semi != std::string::npos) {
    // The next service's name is read from at most ten characters after the first ';'.
    std::string following = list.substr(semi + 1, 10);
    following = following.substr(0, following.find(';'));
    next = DialKey(following.c_str(), lookup);
  }
  if (!state->sharingAllowed || current.empty()) return "";
  // The same dial key as the next service keeps the line open. Otherwise a line kept earlier is
  // dropped once.
  if (LowerText1252(next) == LowerText1252(current)) {
    state->lineKept = true;
    return " /nodisconnect";
  }
  if (state->lineKept) {
    state->lineKept = false;
    return " /disconnect";
  }
  return "";
}

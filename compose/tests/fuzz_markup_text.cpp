// Arbitrary bytes through the view's line markup and the forum lists: the
// runs must tile the shown text, which ends in CR LF, and be those of the
// plain first version of the markup.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compose/markup_text.h"
#include "compose/tests/markup_reference.h"

namespace {
// A name counts as a known forum only when it has at least two characters and the second one's
// code is odd, so the forum lists see both answers.
bool AnyForum(void*, const char* text) { return text[0] && (text[1] & 1); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  MarkupOptions options;
  options.highlightQuotes = options.fontStyles = true;
  // The low four bits of the length pick the quote options, so each length gives one of 16 mixes;
  // size 6, for example, sets dvnAngleQuotes and dvnReverseQuotes only.
  options.pgpProgram = size & 1;
  options.dvnAngleQuotes = size & 2;
  options.dvnReverseQuotes = size & 4;
  options.noColonQuotes = size & 8;
  options.knownForum = AnyForum;
  // The search text is the input's first three bytes, or fewer for a shorter input.
  std::string search(text, size < 3 ? size : 3);
  options.searchText = search.c_str();
  MarkupState state;
  MarkedLine out;
  markupMessageText(text, size, options, state, &out);
  // Each run must start where the previous one ended and be non-empty; runs (0,5) and (5,3) leave
  // at at 8.
  size_t at = 0;
  for (const MarkupRun& r : out.runs) {
    if (r.start != at || r.length == 0) std::abort();
    at += r.length;
  }
  const std::string_view shown = out.text();
  // The runs must cover exactly the shown text, and room must hold no NUL before that length.
  if (at != shown.size() || shown.size() < 2 || shown.substr(shown.size() - 2) != "\r\n" ||
      std::strlen(out.room.c_str()) != shown.size())
    std::abort();
  MarkupState plainState;
  MarkedLine plain;
  // The reference markup gets the same input and options but a fresh state, and must agree on the
  // text, quoting, hit and every run.
  markup_reference::markupMessageText(text, size, options, plainState, &plain);
  if (plain.text() != out.text() || plain.runs.size() != out.runs.size() || plain.quoted != out.quoted ||
      plain.hit != out.hit)
    std::abort();
  for (size_t k = 0; k < out.runs.size(); ++k)
    if (plain.runs[k].start != out.runs[k].start || plain.runs[k].length != out.runs[k].length ||
        plain.runs[k].style != out.runs[k].style)
      std::abort();
  for (size_t i = 0; i < size; ++i)
    if (data[i] == '_') {
      // Each underscore is tried as the start of an emphasis; any end found must be a later
      // underscore within the input.
      size_t end = FindEmphasisEnd(text, size, i);
      if (end != std::string::npos && (end <= i || end >= size || text[end] != '_')) std::abort();
    }
  FindLinks(text, size, options);
  std::vector<std::string> names;
  ParseDravenetForums(text, size, &names);
  ParseQuorlConferences(text, size, &names);
  // Once sorted, each collected name must still be found among the names.
  SortForumNames(&names);
  for (const std::string& n : names)
    if (!KnownForumName(names, n.c_str())) std::abort();
  return 0;
}

// What each line of the message view looks like: its quote state, the links
// found in it and its emphasis, worked out without windows. The view turns
// the runs into the rich-text control's fonts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class MarkupStyle : uint8_t {
  Line,       // the line's own style (ordinary or quoted)
  Link,       // a link of the control
  Hidden,     // the markers around an emphasised phrase
  Bold,       // between "*"
  Underline,  // between "_"
  Italic,     // between "/"
  Hit,        // the first place of the view's search text
};

struct MarkupRun {
  size_t start;
  size_t length;
  MarkupStyle style;
};

struct MarkedLine {
  // What the control shows, ending in CR LF, as the runs index it.
  std::string_view text() const { return std::string_view(room.data(), length); }

  // The shown text is the first `length` bytes of `room`, then a NUL. The
  // room is kept from one line to the next and only grows: a line written
  // into it costs no fill of bytes it will write over.
  std::string room;
  size_t length = 0;
  std::vector<MarkupRun> runs;
  bool quoted = false;
  bool hit = false;  // the search text is on this line
};

struct MarkupOptions {
  bool noColonQuotes = false;
  bool highlightQuotes = false;  // "Highlight Quotes"
  bool fontStyles = false;       // "Font Styles"
  bool pgpProgram = false;       // "Pgp Program" is set
  bool dvnAngleQuotes = false;   // "DVN <<>> Quote"
  bool dvnReverseQuotes = false; // "DVN >><< Quote"
  const char* searchText = nullptr;
  // Several texts searched at once: a line shows the first place of any.
  const std::vector<std::string>* searchWords = nullptr;
  // Whether "go NAME" or "join NAME" names a known forum or conference.
  bool (*knownForum)(void* context, const char* linkText) = nullptr;
  void* context = nullptr;
};

// Quote state carried from one line of a display to the next.
struct MarkupState {
  bool included = false;  // inside "- ----- Begin Included Message -----"
  int stretch = 0;        // 1 inside "<<" ... ">>", 2 inside ">>" ... "<<"
};

// The notice the view shows in place of a PGP marker line.
extern const char kPgpNotice[];

// One line of a message (without its line end, though CR and LF inside are
// kept as breaks) into `out`.
void markupMessageText(const char* line, size_t length, const MarkupOptions& options, MarkupState& state,
                       MarkedLine* out);

// At an "_" that opens an underlined phrase: the place of the closing "_",
// or npos when there is none.
size_t FindEmphasisEnd(const char* text, size_t length, size_t at);

// The links of a line in order, as `markupMessageText` finds them (the
// chooser's list).
std::vector<std::string> FindLinks(const char* line, size_t length, const MarkupOptions& options);

// Known forums and conferences: the names of a Dravenet "conf.lis" (either
// form) as "go NAME" and of a Quorl "conf.lis" as "join NAME", added to
// names; the caller sorts.
void ParseDravenetForums(const char* text, size_t length, std::vector<std::string>* names);
void ParseQuorlConferences(const char* text, size_t length, std::vector<std::string>* names);
// Sorts the list for `KnownForumName`.
void SortForumNames(std::vector<std::string>* names);
// True when a sorted list holds the link text ("go NAME" or "join NAME"),
// the name compared without case.
bool KnownForumName(const std::vector<std::string>& sorted, const char* linkText);

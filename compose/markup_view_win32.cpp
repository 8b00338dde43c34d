// The message view's lines with their styles and links on the rich-text
// control: the portable scanner's runs become the control's fonts.
#include "compose/markup_view.h"

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "compose/markup_text.h"
#include "compose/message_view.h"
#include "compose/viewer_html.h"
#include "core/appstate.h"
#include "core/folder_paths.h"
#include "core/user_settings.h"
#include "wrx/wrx.h"

namespace {
// Wrx style bits.
constexpr DWORD kUnderline = 1, kBold = 2, kItalic = 4, kHidden = 64, kLink = 0x4000;
}  // namespace

// Maps the record's bits to the control's: 1 bold becomes 2, 2 italic becomes 4, 4 underline
// becomes 1, and 8 is kept at 8. A record style of 5 (bold and underline), for example, gives 2|1
// = 3.
DWORD WrxStyleOf(uint32_t recordStyle) {
  DWORD style = 0;
  if (recordStyle & 1) style |= kBold;
  if (recordStyle & 2) style |= kItalic;
  if (recordStyle & 4) style |= kUnderline;
  if (recordStyle & 8) style |= 8;
  return style;
}

// Record 11's colour 0x0000FF, for example, gives 0x0000FE.
COLORREF ViewLinkColour() { return g_fonts[11].textColour ^ 1; }

namespace {

// The fonts of one build: the ordinary and the quoted line each with its
// hidden markers and emphasis, the link and the search hit.
struct ViewFonts {
  // The second index follows FontOf's order: 0 plain line, 1 hidden, 2 bold, 3 underline, 4
  // italic.
  int line[2][5];  // [quoted][MarkupStyle Line, Hidden, Bold, Underline, Italic]
  int link = 0;
  int hit = 0;
};

struct ViewState {
  HWND control = nullptr;
  // It starts at -1, so the first StateFor always makes fonts.
  long build = -1;
  MarkupState markup;
  ViewFonts fonts;
  MarkedLine marked;
};
// A cache of the control last marked up, dropped when another control or build asks.
ViewState g_markup;

// Makes a new font in the control on a white background. A record with no size takes 10 points and
// one with no face takes Arial; a failed call gives font 0.
int Font(HWND control, const FontTableEntry& face, DWORD style, COLORREF colour) {
  const int size = face.size ? face.size : 10;
  const int id = SetWrxFont(control, -1, 1, face.face[0] ? face.face : "Arial", size, style, colour, 0xFFFFFF, 0, 0);
  return id > 0 ? id : 0;
}

void MakeFonts(HWND control, ViewFonts* fonts) {
  // Face and size come from the fixed or text record. A quoted line takes its style and colour
  // from record 12 only when quotes are highlighted, and otherwise from record 9.
  const FontTableEntry& face = g_user.fixedFont ? g_fonts[10] : g_fonts[9];
  for (int quoted = 0; quoted < 2; ++quoted) {
    const FontTableEntry& record = quoted && g_user.highlightQuotes ? g_fonts[12] : g_fonts[9];
    const DWORD style = WrxStyleOf(record.style);
    const COLORREF colour = record.textColour;
    int* ids = fonts->line[quoted];
    ids[0] = Font(control, face, style, colour);
    ids[1] = Font(control, face, style | kHidden, colour);
    ids[2] = Font(control, face, style | kBold, colour);
    ids[3] = Font(control, face, style | kUnderline, colour);
    ids[4] = Font(control, face, style | kItalic, colour);
  }
  // Links are always underlined and carry the link bit, together with whatever style record 11
  // adds.
  fonts->link = Font(control, face, kLink | kUnderline | WrxStyleOf(g_fonts[11].style), ViewLinkColour());
  fonts->hit = Font(control, face, kUnderline | WrxStyleOf(g_fonts[13].style), g_fonts[13].textColour);
}

// A style outside these cases falls back to font 0.
int FontOf(const ViewFonts& fonts, bool quoted, MarkupStyle style) {
  switch (style) {
    case MarkupStyle::Line: return fonts.line[quoted][0];
    case MarkupStyle::Hidden: return fonts.line[quoted][1];
    case MarkupStyle::Bold: return fonts.line[quoted][2];
    case MarkupStyle::Underline: return fonts.line[quoted][3];
    case MarkupStyle::Italic: return fonts.line[quoted][4];
    case MarkupStyle::Link: return fonts.link;
    case MarkupStyle::Hit: return fonts.hit;
  }
  return 0;
}

// Fits the scanner's callback shape; its context is ignored.
bool KnownForum(void*, const char* linkText) { return LoadForumNames(linkText); }

// An empty path or a file that cannot be opened gives empty text. Reading stops once 16 MiB are
// held, so the text can run at most one block (8191 bytes) past that.
std::string FileText(const std::string& path) {
  std::string text;
  if (path.empty()) return text;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char block[8192];
  DWORD got = 0;
  while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0 && text.size() < 16u << 20)
    text.append(block, got);
  CloseHandle(file);
  return text;
}

}  // namespace

bool LoadForumNames(const char* linkText) {
  static std::vector<std::string> names;
  static bool loaded = false;
  // The flag is set before reading, so a missing or unreadable list is not tried again in the run.
  // Without a data directory both lists read as empty. The names are sorted once, before any
  // lookup.
  if (!loaded) {
    loaded = true;
    const bool dataDir = g_app.dataDir[0] != 0;
    const std::string dvn = FileText(dataDir ? DataDirPath("dvn\\conf.lis") : "");
    ParseDravenetForums(dvn.data(), dvn.size(), &names);
    const std::string quorl = FileText(dataDir ? DataDirPath("quorl\\conf.lis") : "");
    ParseQuorlConferences(quorl.data(), quorl.size(), &names);
    SortForumNames(&names);
  }
  return KnownForumName(names, linkText);
}

namespace {
// The cache is rebuilt when another control asks or a new display has begun. This drops the markup
// state that carries from line to line and makes fresh fonts in that control.
ViewState& StateFor(HWND control) {
  ViewState& v = g_markup;
  if (v.control != control || v.build != g_viewBuildCount) {
    v.control = control;
    v.build = g_viewBuildCount;
    v.markup = MarkupState();
    MakeFonts(control, &v.fonts);
  }
  return v;
}
}  // namespace

void InsertViewLink(HWND control, const char* target, const char* name) {
  ViewState& v = StateFor(control);
  // The target goes in the unquoted hidden font, so it stays in the text but is not seen.
  WrxInsertString(control, target, v.fonts.line[0][1], -1, 0);
  WrxInsertString(control, name, v.fonts.link, -1, 0);
  WrxInsertString(control, "\r\n", v.fonts.line[0][0], -1, 0);
}

void MarkupMessageLine(HWND control, const char* line, bool noColonQuotes) {
  // A cancelled build or a null line adds nothing.
  if (g_viewCancel || !line) return;
  ViewState& v = StateFor(control);
  MarkupOptions options;
  options.noColonQuotes = noColonQuotes;
  options.highlightQuotes = g_user.highlightQuotes != 0;
  options.fontStyles = g_user.fontStyles != 0;
  options.pgpProgram = g_user.pgpProgram[0] != 0;
  options.dvnAngleQuotes = g_user.dvnQuoteBrackets != 0;
  options.dvnReverseQuotes = g_user.dvnQuoteReversed != 0;
  options.knownForum = KnownForum;
  // The search words go to the scanner only while the searched message is being built.
  if (g_viewSearch.active) options.searchWords = &g_viewSearch.words;
  markupMessageText(line, lstrlenA(line), options, v.markup, &v.marked);
  // Only ever sets the flag; BuildOnce clears it at each build's start.
  if (v.marked.hit) g_viewSearch.hit = true;
  std::string run;
  // Each run is a slice of the marked text. Its font row is chosen by whether the whole line is
  // quoted.
  for (const MarkupRun& r : v.marked.runs) {
    run.assign(v.marked.text().substr(r.start, r.length));
    WrxInsertString(control, run.c_str(), FontOf(v.fonts, v.marked.quoted, r.style), -1, 0);
  }
}

namespace {

// An RTF body goes in as rich text at the end of the display; RTF the
// control cannot read is shown as it stands rather than lost.
void InsertRtfAtEnd(HWND control, const char* text, size_t size) {
  // If the control rejects the RTF, the default hook adds it as plain lines.
  if (!InsertWrxRtf(control, text, static_cast<long>(size), LONG_MAX, INT_MAX, 0))
    kDefaultMessageViewHooks.insertWrxRtf(control, text, size);
}

}  // namespace

// Only these three hooks are replaced; the others keep whatever the hooks already held.
void AddMessageMarkupHooks(MessageViewHooks& hooks) {
  hooks.markupMessageText = MarkupMessageLine;
  hooks.attachHost = AttachViewHost;
  hooks.insertWrxRtf = InsertRtfAtEnd;
}

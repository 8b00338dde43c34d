// The message view on the rich-text control: the walk's output table bound to
// a control, the open topic's reader and the user's settings.
#include "compose/message_view.h"
#include "compose/viewer_html.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/appstate.h"
#include "core/lines.h"
#include "core/resstr.h"
#include "core/ui_seams.h"
#include "core/system_helpers.h"
#include "core/text1252.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/msg_fields.h"
#include "msgbase/topic_open.h"
#include "wrx/wrx.h"

namespace {

void InsertPlainLine(HWND control, const char* line, bool) {
  std::string text = line;
  for (char& c : text)
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  text += "\r\n";
  WrxInsertString(control, text.c_str(), -1, -1, 0);
}
void RtfAsItStands(HWND control, const char* text, size_t size) {
  std::string rtf(text, size);
  size_t at = 0;
  while (at < rtf.size()) {
    size_t end = rtf.find('\n', at);
    if (end == std::string::npos) end = rtf.size();
    std::string line = rtf.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    InsertPlainLine(control, line.c_str(), false);
    at = end + 1;
  }
}
void NoHost(HWND, HWND) {}
bool PictureNotPlaced(HWND, const char*) { return false; }
long NextByNumber(long number) { return number < g_topic.last ? number + 1 : 0; }
int AskOverwriteOfFrame(const char* path, bool* never) { return AskOverwrite(GetActiveWindow(), path, never); }
bool NoneKept(const char*) { return false; }

// One build: lines wait here until something else must go into the control.
// A walk that starts again takes back what it added since a place it noted;
// what already stands in the control (an HTML body, RTF, a picture) is
// deleted from it.
struct ViewBuild {
  HWND control;
  bool noColonQuotes;
  std::vector<std::string> pending;
  long flushed = 0;  // lines already in the control
  struct Place {
    long line;
    int column;
  };
  std::vector<Place> places;  // the control's end at each noted position
  std::string picture;        // placed once the attachment's notice is shown
  bool picturePlaced = false;
  bool source = false;  // the lines as stored: no markup
};

ViewBuild& Of(void* context) { return *static_cast<ViewBuild*>(context); }

// Set when the folder or the view a build works on went away during one of
// its waits: the build ends without touching its control or reader again.
bool g_buildAbandoned = false;

void Flush(ViewBuild& b) {
  if (g_buildAbandoned) {
    b.pending.clear();
    return;
  }
  for (const std::string& line : b.pending) {
    if (b.source)
      WrxInsertString(b.control, (line + "\r\n").c_str(), -1, -1, 0);
    else
      g_messageViewHooks.markupMessageText(b.control, line.c_str(), b.noColonQuotes);
  }
  b.flushed += static_cast<long>(b.pending.size());
  b.pending.clear();
}
void ShowText(void* c, const char* line, bool) { Of(c).pending.emplace_back(line); }
void PlaceWaitingPicture(ViewBuild& b) {
  if (b.picture.empty() || g_buildAbandoned) return;
  Flush(b);
  std::string path;
  path.swap(b.picture);
  if (g_messageViewHooks.placePicture(b.control, path.c_str())) b.picturePlaced = true;
}
void ShowNotice(void* c, const char* text) {
  // A notice may hold line breaks of its own; each becomes a line.
  std::string t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  size_t at = 0;
  do {
    size_t end = t.find('\n', at);
    if (end == std::string::npos) end = t.size();
    std::string line = t.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Of(c).pending.push_back(line);
    at = end + 1;
  } while (at <= t.size() && at < t.size());
  // The picture goes below its notice.
  if (t.find_first_not_of(" \t\r\n") != std::string::npos) PlaceWaitingPicture(Of(c));
}
// The end of the control's text.
ViewBuild::Place ControlEnd(HWND control) {
  WrxFieldRec* field = new WrxFieldRec();
  field->size = sizeof(WrxFieldRec);
  long last = GetWrxField(control, field) && field->lineCount > 0 ? field->lineCount - 1 : 0;
  delete field;
  int length = GetWrxLine(control, last, nullptr, 0, nullptr, 0);
  return {last, length > 0 ? length : 0};
}
long Position(void* c) {
  ViewBuild& b = Of(c);
  Flush(b);
  b.places.push_back(g_buildAbandoned ? ViewBuild::Place{0, 0} : ControlEnd(b.control));
  return static_cast<long>(b.places.size()) - 1;
}
void ClearFrom(void* c, long position) {
  ViewBuild& b = Of(c);
  b.pending.clear();
  b.picture.clear();
  if (g_buildAbandoned || position < 0 || position >= static_cast<long>(b.places.size())) return;
  ViewBuild::Place from = b.places[position];
  b.places.resize(position + 1);
  ViewBuild::Place end = ControlEnd(b.control);
  if (end.line > from.line || (end.line == from.line && end.column > from.column)) {
    SelectWrxText(b.control, from.line, from.column, end.line, end.column, 0);
    WrxDeleteBlock(b.control);
  }
  SetWrxCursorPos(b.control, from.line, from.column, 0);
}
bool RenderHtml(void* c, const char* path) {
  Flush(Of(c));
  return !g_buildAbandoned && g_messageViewHooks.htmlRead(Of(c).control, path);
}
void InsertRtf(void* c, const char* text, size_t size) {
  Flush(Of(c));
  if (!g_buildAbandoned) g_messageViewHooks.insertWrxRtf(Of(c).control, text, size);
}
bool PlacePicture(void* c, const char* path) {
  ViewBuild& b = Of(c);
  if (g_buildAbandoned) return false;
  PlaceWaitingPicture(b);
  Flush(b);
  // A shortcut stands in place of its notice; a picture waits for the notice.
  const char* dot = std::strrchr(path, '.');
  if (dot && SameText1252(dot, ".url")) return g_messageViewHooks.placePicture(b.control, path);
  b.picture = path;
  return false;
}
int AskOverwriteHook(void*, const char* path, bool* never) { return g_messageViewHooks.askOverwrite(path, never); }
bool AskSaveAs(void* c, char* path, size_t size) {
  char chosen[MAX_PATH];
  lstrcpynA(chosen, path, sizeof chosen);
  const char* ext = std::strrchr(chosen, '.');
  std::string filter = std::string("*") + (ext ? ext : ".*");
  filter = filter + '\0' + filter + '\0' + '\0';
  if (!PromptSaveFileName(GetParent(Of(c).control), "Save As", chosen, filter.c_str(), ext ? ext + 1 : ""))
    return false;
  lstrcpynA(path, chosen, static_cast<int>(size));
  return true;
}
void StoreWarning(void*, int answer) {
  g_user.warnBeforeOverwrite = static_cast<uint32_t>(answer);
  SaveSettings();
}
void Status(void*, const char* text) { setstatus(text); }
void Progress(void*, int percent) {
  g_viewProgress = percent;
  char text[32];
  std::snprintf(text, sizeof text, "%d%%", percent);
  g_ui.setStatusText(text);
}
bool Cancelled(void*) { return g_viewCancel || g_buildAbandoned; }

// The walk reads the open topic's reader; looking at another message puts it back.
struct ReaderPlace {
  long offset = msgtell(g_logReader);
  long remaining = g_logReader.remaining;
  ~ReaderPlace() {
    msgseek(g_logReader, offset);
    g_logReader.remaining = remaining;
  }
};
bool SubjectOf(long number, char* out, size_t size) {
  if (!scanmsg(number)) return false;
  MessageFields fields{};
  GetMessageFields(g_logReader, FolderKindFromName(g_topic.openName), fields);
  lstrcpynA(out, fields.subject, static_cast<int>(size));
  return fields.subject[0] != 0;
}
bool MessageSubject(void*, long number, char* out, size_t size) {
  ReaderPlace place;
  return SubjectOf(number, out, size);
}
long FindSubject(void*, const char* subject) {
  ReaderPlace place;
  char seen[200];
  int steps = 0;
  for (long n = g_topic.first; n > 0 && steps < 1000000; n = g_messageViewHooks.nextInViewOrder(n), ++steps)
    if (SubjectOf(n, seen, sizeof seen) && SameText1252(seen, subject)) return n;
  return 0;
}
long OpenMessage(void*, long number) { return scanmsg(number) ? g_logReader.remaining : -1; }

// Set while a display is built for quoting: no header lines, and attachments
// stay notices rather than files written as a side effect of a reply.
bool g_buildingForQuote = false;
// Set while the attachment remover builds its display; the attachments it
// found without a saved file.
bool g_buildingSavedParts = false;
int g_unsavedParts = 0;

MimeOptions ViewOptions(long number) {
  MimeOptions o;
  o.headerMode = static_cast<int>(g_user.headerMode);
  bool unread = number <= 0 || !(getmsghdr(number, 1)->flags & kMsgRead);
  o.decode = g_user.autoDecode || (g_user.decodeUnreadOnly && unread);
  o.avoidHtml = g_user.avoidHtml != 0;
  o.multiPart = g_user.multiPart != 0;
  o.viewInline = g_user.viewInline != 0;
  o.warnBeforeOverwrite = static_cast<int>(g_user.warnBeforeOverwrite);
  o.decodePath = g_user.decodePath[0] ? g_user.decodePath : g_app.dataDir;
  if (!o.decodePath.empty() && o.decodePath.back() != '\\' && o.decodePath.back() != '/') o.decodePath += '\\';
  o.tempDir = g_app.dataDir;
  if (g_buildingForQuote) {
    o.headerMode = 2;
    o.decode = false;
    o.viewInline = false;
  }
  if (g_buildingSavedParts) {
    o.decode = true;
    o.keepSaved = true;
    o.viewInline = false;
  }
  return o;
}

}  // namespace

const MessageViewHooks kDefaultMessageViewHooks = {InsertPlainLine, ViewerHtmlRead, RtfAsItStands,       NoHost,
                                                   PictureNotPlaced, NextByNumber, AskOverwriteOfFrame, NoneKept};
// A seam for the whole process, replaced by tests.
MessageViewHooks g_messageViewHooks = kDefaultMessageViewHooks;
SavedNames g_savedNames;
int g_viewProgress = 0;
bool g_viewCancel = false;
bool g_viewSource = false;
long g_viewBuildCount = 0;
long g_viewScrollLine = -1;
ViewSearch g_viewSearch;
int g_viewStartPosition = 0;

void SetMessageFonts(HWND control, bool print) {
  const FontTableEntry& text = g_fonts[9];
  const FontTableEntry& fixed = g_fonts[10];
  const FontTableEntry& face = g_user.fixedFont ? fixed : text;
  for (int id = 1; id <= 9; ++id) {
    char current[64] = "";
    int size = 0;
    DWORD style = 0;
    if (!GetWrxFontInfo(control, id, current, &size, &style)) size = face.size;
    COLORREF colour = 0, back = 0;
    GetWrxFontColors(control, id, &colour, &back);
    SetWrxFont(control, id, 0, face.face[0] ? face.face : "Arial", size ? size : 10, style & ~2u, colour, back, 0, 0);
  }
  auto set = [&](int id, const FontTableEntry& e) {
    SetWrxFont(control, id, 0, e.face[0] ? e.face : "Arial", e.size ? e.size : 10, 0, e.textColour, e.backColour, 0, 0);
  };
  set(10, face);
  set(13, fixed);
  set(16, fixed);
  set(17, face);
  set(18, face);
  const FontTableEntry& base = print ? g_fonts[18] : face;
  DWORD style = 0;
  if (base.style & 1) style |= 2;
  if (base.style & 2) style |= 4;
  if (base.style & 4) style |= 1;
  if (base.style & 8) style |= 8;
  SelectWrxText(control, 0, -1, 99999999, -1, 0);
  SetWrxDefaultFont(control, base.face[0] ? base.face : "Arial", base.size ? base.size : 10, style, base.textColour, 0);
  DeselectWrxText(control, 0);
}

HWND ResetMessageView(HWND parent) {
  g_savedNames.Clear();
  WrxArgList args{};
  RECT r{};
  GetClientRect(parent, &r);
  args.width = r.right;
  args.height = r.bottom;
  args.wordWrap = 1;
  args.vScroll = 1;
  args.readOnly = 1;
  args.inputKind = 'B';
  args.bufferHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1);
  args.bufferSize = 0;
  args.lineDelimiter = 13;
  args.instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
  args.parent = parent;
  // In a hidden host (the print and copy documents) a child of it: a window
  // of its own would show on the screen. Elsewhere as before.
  args.style = (IsWindowVisible(parent) ? 0 : WS_CHILD) | WRX_WORDWRAP | WRX_VSCROLL | WRX_READONLY | WRX_ARGLIST;
  lstrcpynA(args.typeface, "Arial", sizeof args.typeface);
  args.pointSize = 12;
  HWND control = CreateWrxWindow(&args);
  if (!control) return nullptr;
  g_messageViewHooks.attachHost(control, parent);
  WrxFieldRec field{};
  field.size = sizeof field;
  if (!GetWrxField(control, &field)) {
    DestroyWindow(control);
    return nullptr;
  }
  field.linkByDoubleClick = 1;
  SetWrxField(control, &field);
  g_viewStartPosition = GetScrollPos(control, SB_VERT);
  return control;
}

namespace {
void BuildOnce(HWND control, bool noColonQuotes, bool ownHeader, long number, bool append, bool copy);
// One view is built at a time in the process: a second walk over the reader
// would corrupt the first, whichever window asked.
bool g_building = false;

// Work that asked for the view while a build waited, run from the main loop
// once the build has ended.
std::vector<std::function<void()>> g_afterBuild;
// The one thread timer that runs them: the work has no window to wait on.
UINT_PTR g_afterBuildTimer = 0;

void CALLBACK RunAfterBuild(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  g_afterBuildTimer = 0;
  if (g_building) return;  // the next build's end runs them
  std::vector<std::function<void()>> actions;
  actions.swap(g_afterBuild);
  for (auto& action : actions) action();
}
}  // namespace

bool MessageViewBuilding() { return g_building; }

bool RunAfterViewBuild(std::function<void()> action) {
  if (!g_building) return false;
  g_afterBuild.push_back(std::move(action));
  return true;
}

void AbandonMessageViewBuild() {
  if (g_building) g_buildAbandoned = true;
}

// An outside converter's wait lets messages through, and with them another
// build: a second walk over the same reader and control would corrupt the
// first. A request for another message is made once the running build ends;
// one for the message being built is already met by it.
bool BuildMessageDisplay(HWND control, bool noColonQuotes, bool ownHeader, long number, bool append, bool copy) {
  struct Request {
    HWND control;
    bool noColonQuotes, ownHeader;
    long number;
    bool append, copy;
  };
  bool& building = g_building;
  static Request current{}, waiting{};
  static bool anotherWaits = false;
  const Request asked{control, noColonQuotes, ownHeader, number, append, copy};
  if (building) {
    if (control != current.control || number != current.number || append != current.append || copy != current.copy) {
      waiting = asked;
      anotherWaits = true;
    }
    return false;
  }
  building = true;
  bool whole = true;
  for (Request r = asked;;) {
    current = r;
    g_buildAbandoned = false;
    BuildOnce(r.control, r.noColonQuotes, r.ownHeader, r.number, r.append, r.copy);
    if (g_buildAbandoned && r.control == control) whole = false;
    g_buildAbandoned = false;
    if (!anotherWaits) break;
    anotherWaits = false;
    r = waiting;
  }
  building = false;
  if (!g_afterBuild.empty() && !g_afterBuildTimer) g_afterBuildTimer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, RunAfterBuild);
  return whole;
}

namespace {
// The first line of the display that holds one of the words (any case), or
// -1. Lines are looked at once the build has wrapped them, so the number is
// the one the view scrolls by.
long FirstLineHolding(HWND control, const std::vector<std::string>& words) {
  WrxFieldRec* field = new WrxFieldRec();
  field->size = sizeof(WrxFieldRec);
  const long count = GetWrxField(control, field) ? field->lineCount : 0;
  delete field;
  std::vector<char> line(4096);
  for (long l = 0; l < count; ++l) {
    if (GetWrxLine(control, l, line.data(), static_cast<int>(line.size()), nullptr, 0) < 0) continue;
    line.back() = 0;
    for (const std::string& word : words)
      if (stristr(line.data(), word.c_str())) return l;
  }
  return -1;
}

// The view's position after a build: the noted line on top, and the scroll
// bar (on a scale of 100) where a placed picture leaves the view's start, else
// at the cursor's share of the lines, past the end once nothing lies below.
void FinishScroll(HWND control, bool picturePlaced) {
  // Noted for this build only.
  const long noted = g_viewScrollLine;
  g_viewScrollLine = -1;
  WrxFieldRec* field = new WrxFieldRec();
  field->size = sizeof(WrxFieldRec);
  if (GetWrxField(control, field)) {
    if (noted >= 0) {
      const long last = field->lineCount > 0 ? field->lineCount - 1 : 0;
      const long line = noted > last ? last : noted;
      SetWrxCursorPos(control, line, 0, 0);
      GetWrxField(control, field);
      field->firstLine = line;
      SetWrxField(control, field);
    }
    int position = g_viewStartPosition;
    if (!picturePlaced)
      position = field->cursorLine >= field->lineCount - 1
                     ? 101
                     : static_cast<int>(static_cast<int64_t>(field->cursorLine) * 100 / field->lineCount);
    if (GetWindowLongPtrA(control, GWL_STYLE) & WRX_VSCROLL) SetScrollPos(control, SB_VERT, position, TRUE);
  }
  delete field;
}

void BuildOnce(HWND control, bool noColonQuotes, bool ownHeader, long number, bool append, bool copy) {
  if (!IsWindow(control)) return;
  ++g_viewBuildCount;
  MimeOptions options = ViewOptions(number);
  bool quiet = append || copy;
  if (!quiet && number != g_viewSearch.number) g_viewSearch.words.clear();
  const bool outerSearch = g_viewSearch.active;
  g_viewSearch.active = !quiet && !g_viewSearch.words.empty();
  g_viewSearch.hit = false;
  struct RestoreSearch {
    bool was;
    ~RestoreSearch() { g_viewSearch.active = was; }
  } restoreSearch{outerSearch};
  if (number > 0 && !scanmsg(number)) return;
  if (!quiet) {
    // An empty document from an empty buffer, which stays ours.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1);
    SetWrxBuffer(control, empty, 0, nullptr, 0);
    if (empty) GlobalFree(empty);
    BeginWait();
  }
  SetWrxCursorPos(control, 0, 0, 0);
  if (!quiet) {
    // The message text's own colours; a record never set keeps the
    // window's colours rather than black on black.
    const FontTableEntry& face = g_user.fixedFont ? g_fonts[10] : g_fonts[9];
    const COLORREF text = face.face[0] ? face.textColour : GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF back = face.face[0] ? face.backColour : GetSysColor(COLOR_WINDOW);
    SetWrxColor(control, text, 0);
    SetWrxBkColor(control, back, 0);
    WrxFieldRec* field = new WrxFieldRec();
    field->size = sizeof(WrxFieldRec);
    if (GetWrxField(control, field)) {
      field->backColor = back;
      SetWrxField(control, field);
    }
    delete field;
  }
  WrxSetCharStyle(control, 512, 1, 0);
  SetMessageFonts(control, append);
  options.appendAlign = append;

  ViewBuild build{control, noColonQuotes, {}, 0, {}, {}};
  build.source = g_viewSource;
  const long start = Position(&build);
  if (append && number > 0) {
    char line[300];
    MsgIndexRec* rec = getmsghdr(number, 1);
    std::snprintf(line, sizeof line, "Message:\t%s #%ld", g_topic.openName, number);
    std::string text = line;
    if (rec && rec->commentTo > 0) text += " (reply to " + std::to_string(rec->commentTo) + ")";
    build.pending.push_back(text);
    int slot = msgindex(number, 1);
    auto* index = slot >= 0 ? static_cast<IndexRec*>(IndexArray.At(slot)) : nullptr;
    MessageHeader header;
    if (!ownHeader && index &&
        ReadMessageStartAt(g_logReader, static_cast<long>(index->logOffset), &header) == number) {
      std::string author = header.author;
      if (!author.empty() && author.back() == ',') author.pop_back();
      build.pending.push_back("From:\t\t" + author);
      time_t when = index->date;
      char date[100] = "";
      if (std::tm* t = when ? std::localtime(&when) : nullptr) std::strftime(date, sizeof date, "%#c", t);
      build.pending.push_back(std::string("Date:\t\t") + date);
    }
    if (!scanmsg(number)) return;
  }
  MimeWalk walk;
  walk.reader = &g_logReader;
  walk.remaining = number > 0 ? g_logReader.remaining : LONG_MAX;
  walk.number = number;
  walk.ownHeader = ownHeader;
  walk.source = g_viewSource;
  walk.options = options;
  walk.saved = &g_savedNames;
  MimeOutput out = MakeMimeOutput(&build);
  out.text = ShowText;
  out.notice = ShowNotice;
  out.position = Position;
  out.clearFrom = ClearFrom;
  out.renderHtml = RenderHtml;
  out.insertRtf = InsertRtf;
  out.placePicture = PlacePicture;
  out.keepViewed = [](void*, const char* path) { return g_messageViewHooks.viewedFile(path); };
  out.askOverwrite = AskOverwriteHook;
  out.askSaveAs = AskSaveAs;
  out.storeWarning = StoreWarning;
  out.status = Status;
  out.progress = quiet ? MakeMimeOutput(nullptr).progress : Progress;
  out.cancelled = Cancelled;
  out.messageSubject = MessageSubject;
  out.findSubject = FindSubject;
  out.openMessage = OpenMessage;
  walk.out = out;
  walk.remaining = number > 0 ? g_logReader.remaining : walk.remaining;
  long result = WalkMessage(walk);
  if (g_buildAbandoned) {
    if (!quiet) EndWait();
    return;
  }
  if (result > 0 && scanmsg(result)) {
    // Part 1 of a split posting lies in another message: show from there, once.
    ClearFrom(&build, start);
    walk.number = result;
    walk.remaining = g_logReader.remaining;
    walk.followed = true;
    walk.options = options;
    result = WalkMessage(walk);
  }
  g_unsavedParts += walk.unsaved;
  if (result == WALK_CANCELLED) {
    // The build stops where it stands: what was read so far stays.
    g_viewScrollLine = -1;
    Flush(build);
    if (!quiet) EndWait();
    return;
  }
  Flush(build);
  PlaceWaitingPicture(build);
  WrxRewrap(control);
  // The HTML reader and the pictures may have changed the view's fonts.
  SetMessageFonts(control, append);
  SetWrxCursorPos(control, 0, 0, 0);
  if (g_viewSearch.active && g_viewSearch.hit && g_viewScrollLine < 0)
    g_viewScrollLine = FirstLineHolding(control, g_viewSearch.words);
  FinishScroll(control, build.picturePlaced);
  InvalidateRect(control, nullptr, TRUE);
  if (!quiet) {
    g_viewProgress = 0;
    EndWait();
  }
}
}  // namespace

bool BuildDisplayOfSavedParts(HWND control, bool noColonQuotes, bool ownHeader, long number, int* unsaved) {
  *unsaved = 0;
  if (MessageViewBuilding()) return false;
  g_buildingSavedParts = true;
  g_unsavedParts = 0;
  const bool built = BuildMessageDisplay(control, noColonQuotes, ownHeader, number, false, false);
  g_buildingSavedParts = false;
  *unsaved = g_unsavedParts;
  return built;
}

std::string ViewControlText(HWND control) {
  std::string text;
  WrxFieldRec* field = new WrxFieldRec();
  field->size = sizeof(WrxFieldRec);
  const long lines = GetWrxField(control, field) ? field->lineCount : 0;
  delete field;
  if (lines > 0) SelectWrxText(control, 0, 0, lines - 1, 0x7fffffff, 0);
  if (char* selected = lines > 0 ? GetWrxSelText(control) : nullptr) {
    text = CrLfLines(selected);
    WrxMemFree(selected);
  }
  if (lines > 0) DeselectWrxText(control, 0);
  return text;
}

std::string MessageDisplayText(long number, bool noColonQuotes, bool ownHeader) {
  std::string text;
  // The view is being built (an outside converter's wait): a build asked for
  // now would only be queued behind it.
  if (MessageViewBuilding() || number <= 0) return text;
  HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, GetModuleHandleA(nullptr),
                              nullptr);
  if (!host) return text;
  // The view's own saved attachments stay its own.
  const SavedNames shownSaved = g_savedNames;
  const int shownStart = g_viewStartPosition;
  if (HWND document = ResetMessageView(host)) {
    g_buildingForQuote = true;
    BuildMessageDisplay(document, noColonQuotes, ownHeader, number, false, true);
    g_buildingForQuote = false;
    text = ViewControlText(document);
  }
  g_savedNames = shownSaved;
  g_viewStartPosition = shownStart;
  DestroyWindow(host);
  return text;
}

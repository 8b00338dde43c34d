// Find: the tabbed dialog that fills the search settings, the walk over the
// open folder (to the next match, or every match into a bookmark set), the
// walk over many folders under the progress window, and Find Again.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/browser_ops.h"
#include "app/online_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "browser/bookmarks.h"
#include "browser/browser.h"
#include "browser/browser_state.h"
#include "browser/find.h"
#include "browser/find_dates.h"
#include "browser/find_text.h"
#include "browser/mbw.h"
#include "browser/thread_list.h"
#include "browser/thread_order.h"
#include "compose/addr_list.h"
#include "compose/message_view.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/resstr.h"
#include "core/service_keys.h"
#include "core/settings.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "core/text1252.h"
#include "core/dlg_items.h"
#include "msgbase/conf_list.h"
#include "msgbase/maintenance.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/message_ops.h"
#include "msgbase/msg_fields.h"
#include "msgbase/prune_rules.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_info.h"
#include "online/script_cmd.h"
#include "resources/browser_ids.h"
#include "resources/msgbase_ids.h"

namespace {

// The messages of the tabbed-dialog control FTTabCtrl (registered by the
// shell, which sits above the browser): add a page by template name, select one.
constexpr UINT kTabAddPage = 0x8000;
constexpr UINT kTabSelectPage = 0x8005;

// Which radio of the date group is checked. ReadFindDialog sets it from the dialog, and
// InitFindDialog checks the matching button again when the dialog next opens.
enum DateChoice { kAllDates, kBetween, kPrevious };

// The Find dialog's values between openings. LoadSettings fills the switches from the user
// settings once; the dialog reads and writes the rest. MatchSlot, SearchOpenFolder and RunFind
// read these fields while a search runs.
struct FindSettings {
  bool loaded = false;
  // Holds up to kFindTermMax characters plus the terminator, the same limit the What combo is
  // given.
  char text[kFindTermMax + 1] = "";
  bool headers = true, body = true, down = true;
  // The Where combo's position: 0 is the open folder, 1 is the selected folders, 2 is all folders,
  // in the order InitFindDialog adds them.
  int scope = 0;
  // setMode true bookmarks every match into targetSet; false goes to the next match and selects
  // it.
  bool setMode = false, clearFirst = false, openManager = false;
  int targetSet = 0;
  bool dateOn = false;
  // Day numbers for the date bounds. In MatchSlot a bound of 0 is open, so only fromDay set means
  // "on or after".
  long fromDay = 0, toDay = 0;
  int dateChoice = kAllDates;
  // Passed with each message's flags to FindStateMatches. An exclude holding kMsgRead also drops
  // folders with nothing waiting, in Searched.
  uint16_t state = 0, exclude = 0;
  // Three date fields of up to four characters plus terminator each, and a day count of up to
  // three digits, kept as typed.
  char from[3][5] = {}, to[3][5] = {}, days[4] = "";  // the date edits keep their text
};
// The find dialog's fields are kept from one opening to the next, when no dialog holds them.
FindSettings s_find;

// One search's state: the program runs one Find at a time, from any window.
struct FindRun {
  // Set for the whole of RunFind or FindMessagesToMe; SearchRunning reports it.
  bool running = false;
  long matches = 0;
  // Tick counts: when the run began, when elapsed time was last shown, and when messages were last
  // pumped from MatchSlot.
  DWORD started = 0, shown = 0, pumped = 0;
  DWORD matchesShownAt = 0;
  // Starts at -1 so the first ShowMatches writes even a count of 0.
  long matchesShown = -1;  // the count the window shows
  // Counts MatchSlot calls since the last look for window messages.
  int pumps = 0;
  // Parsed from s_find.text by RunFind, only when there is text.
  FindTerms terms;
  // Built on the first Unanswered call in a folder; SearchOpenFolder clears answeredBuilt so each
  // folder builds its own set.
  std::unordered_set<long> answered;  // numbers some message of the open folder comments on
  bool answeredBuilt = false;
};
FindRun s_run;
// Until a search has run, FindAgain opens the dialog instead of repeating.
bool s_searched = false;  // a search ran since the start

// Runs once per program run. Later calls keep what the dialog changed, so a second Find opens with
// the last values, not the saved ones. The text starts as the newest history entry.
void LoadSettings() {
  if (s_find.loaded) return;
  s_find.loaded = true;
  s_find.down = g_user.findForward != 0;
  s_find.setMode = g_user.findBookmark != 0;
  s_find.clearFirst = g_user.findEmptyBookmark != 0;
  s_find.openManager = g_user.findOpenBookmark != 0;
  s_find.headers = g_user.findHeader != 0;
  s_find.body = g_user.findBody != 0;
  lstrcpynA(s_find.text, g_findHistory[0], sizeof s_find.text);
  s_find.targetSet = CurrentSet();
}

// Only the six switches go back to the user settings. Text, scope, dates and state stay in s_find
// for the session only.
void StoreSettings() {
  g_user.findForward = s_find.down;
  g_user.findBookmark = s_find.setMode;
  g_user.findEmptyBookmark = s_find.clearFirst;
  g_user.findOpenBookmark = s_find.openManager;
  g_user.findHeader = s_find.headers;
  g_user.findBody = s_find.body;
  SaveSettings();
}

// A few window messages, so the progress window's Cancel is seen.
void Pump() {
  // Peeking with PM_NOREMOVE only tests for a waiting message. The loop stops at an empty queue,
  // at a quit, or after 20 rounds, so a busy queue cannot hold the search.
  for (int i = 0; i < 20 && !g_app.quitSeen; ++i) {
    MSG peek;
    if (!PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) break;
    PumpMessages();
  }
}

// Builds the label for a folder name, capped at 127 characters. A news-only folder's slashes
// become dots, and a slash already followed by a dot is dropped: both "comp/lang" and "comp/.lang"
// give "comp.lang". Each '&' is doubled so a label shows it rather than underlining the next
// letter.
std::string DisplayName(const char* folder) {
  char name[128];
  lstrcpynA(name, folder, sizeof name);
  const FolderKind kind = FolderKindFromName(name);
  std::string text;
  if (kind.news && !kind.mail) {
    for (const char* at = name; *at; ++at) {
      if (at[0] == '/' && at[1] == '.') continue;
      text += *at == '/' ? '.' : *at;
    }
    lstrcpynA(name, text.c_str(), sizeof name);
  }
  FixNameCase(name);
  text.clear();
  for (const char* at = name; *at; ++at) {
    if (*at == '&') text += '&';
    text += *at;
  }
  return text;
}

void ShowElapsed() {
  const DWORD now = GetTickCount();
  // Unsigned subtraction stays right across the tick counter's wrap; the time is redrawn at most
  // once a second.
  if (now - s_run.shown < 1000) return;
  s_run.shown = now;
  ScanShowElapsed(s_run.started);
}

// Setting a window's text costs a trip to the window server: a search that
// bookmarks every message shows its count a few times a second and when a
// folder is done, not at each match.
void ShowMatches(bool now = false) {
  // The 100 ms limit holds only once a count above 0 has been shown, so the first match shows at
  // once. With 5 shown at tick 1000, match 6 at tick 1050 is held back; a later ShowMatches(true)
  // writes it.
  if (s_run.matchesShown == s_run.matches) return;
  const DWORD tick = GetTickCount();
  if (!now && s_run.matchesShown > 0 && tick - s_run.matchesShownAt < 100) return;
  s_run.matchesShownAt = tick;
  s_run.matchesShown = s_run.matches;
  char text[64];
  std::snprintf(text, sizeof text, "%ld matches (bookmarked)", s_run.matches);
  ScanSetText(IDC_SCAN_STATUS, text);
}

// The index record at a slot of the open folder. It can be null, and every caller tests for that.
const MsgIndexRec* RecordAt(int slot) { return static_cast<const MsgIndexRec*>(LogCva.At(slot)); }

// The root of the message's thread, by the numbers each one comments on.
long ThreadRoot(long number) {
  // Follows commentTo upward while the parent is in this folder's index. With 30 on 20 and 20 on
  // 10, the root of 30 is 10. If 20 is not in the folder, the root is 30 itself. The step bound
  // stops a ring of parents.
  long root = number;
  for (int steps = 0; steps < 1000000; ++steps) {
    const int slot = findmsgidx(static_cast<int32_t>(root));
    const MsgIndexRec* rec = slot >= 0 ? RecordAt(slot) : nullptr;
    if (!rec || rec->commentTo <= 0 || findmsgidx(rec->commentTo) < 0) break;
    root = rec->commentTo;
  }
  return root;
}

bool Unanswered(const MsgIndexRec& rec) {
  // Only thread starts can count as unanswered; any reply is excluded here.
  if (rec.commentTo > 0) return false;
  // One pass over the index collects every number some message comments on. A message is
  // unanswered when its own number is not in that set.
  if (!s_run.answeredBuilt) {
    s_run.answered.clear();
    for (int i = 0; i < LogCva.Count(); ++i)
      if (const MsgIndexRec* r = RecordAt(i); r && r->commentTo > 0) s_run.answered.insert(r->commentTo);
    s_run.answeredBuilt = true;
  }
  return s_run.answered.count(rec.number) == 0;
}

// Mail, news and Dravenet messages open with header lines; FindMatchMessage is told so through the
// line scope.
bool StartsInHeaders() {
  const FolderKind kind = FolderKindFromName(g_topic.openName);
  return kind.mail || kind.news || kind.dravenet;
}

// The message of the open folder at the slot against the settings.
bool MatchSlot(int slot) {
  // Every 11th test looks for window messages, so Cancel is seen; the look
  // itself costs more than many tests, so it is made at most every 20 ms.
  if (++s_run.pumps >= 11) {
    s_run.pumps = 0;
    const DWORD now = GetTickCount();
    if (now - s_run.pumped >= 20) {
      s_run.pumped = now;
      Pump();
    }
  }
  // Cheap tests come first: deleted-and-hidden, then the state flags, then dates. Only after those
  // is the message read with scanmsg.
  const MsgIndexRec* rec = RecordAt(slot);
  if (!rec) return false;
  const long number = rec->number;
  if (g_user.hideDeleted && (rec->flags & kMsgMarkedForDeletion)) return false;
  // The ignore test and the unanswered test are handed over as callables, so they are worked out
  // inside FindStateMatches rather than before the call. Ignore is a bookmark bit on the thread's
  // root, not on the message.
  const bool stateOk = FindStateMatches(
      rec->flags, s_find.state, s_find.exclude,
      [&] { return Bookmarks().Test(g_topic.openName, ThreadRoot(number), kBookmarkIgnoreBit); },
      [&] { return Unanswered(*rec); });
  if (!stateOk) return false;
  // With no text and no date condition, the state test alone decides, and the message is never
  // read.
  if (!s_find.text[0] && !s_find.dateOn) return true;
  if (s_find.dateOn) {
    const long day = msgdaynum(number);
    // A message whose day number is 0 fails any date condition.
    if (day == 0 || (s_find.fromDay && day < s_find.fromDay) || (s_find.toDay && day > s_find.toDay)) return false;
  }
  if (!scanmsg(number)) return false;
  if (!s_find.text[0]) return true;
  // The first line scanmsg left in the reader, cut at the header buffer size.
  const std::string header(g_logReader.line, std::min<size_t>(g_logReader.lineLength, kHeaderBufferSize));
  FindLineScope scope;
  scope.headers = s_find.headers;
  scope.body = s_find.body;
  scope.startsInHeaders = StartsInHeaders();
  scope.composite = std::strchr(g_topic.openName, '\xFF') != nullptr;
  long guard = 0;
  // The callable hands over one further line per call and reduces remaining by its length. It
  // returns null when the message is used up, when a read fails, or after a million lines.
  return FindMatchMessage(s_run.terms, scope, header.c_str(), [&]() -> const char* {
    if (g_logReader.remaining < 1 || ++guard > 1000000) return nullptr;
    const long n = readmsgline(g_logReader);
    if (n <= 0) return nullptr;
    g_logReader.remaining -= n;
    g_logReader.line[std::min<size_t>(g_logReader.lineLength, kHeaderBufferSize)] = 0;
    return g_logReader.line;
  });
}

bool ThreadOrdered() {
  // Thread order is used only in goto mode, when the order is not 6 or 7, and when a thread list
  // exists. Set mode always walks index slots.
  return !s_find.setMode && MessageOrder != 6 && MessageOrder != 7 && Synopsis.Count() > 0;
}

// Walks the open folder. Goto mode starts after the current message (or,
// with fromEnd, at the folder's first or last message) and selects the first
// match; set mode bookmarks every match.
void SearchOpenFolder(bool fromEnd = false) {
  // Answered numbers belong to one folder, so the set is rebuilt for each folder searched.
  ScanSetText(IDC_SCAN_FOLDER, DisplayName(g_topic.openName).c_str());
  s_run.answeredBuilt = false;
  const int count = LogCva.Count();
  // Direction matters only in goto mode; set mode always runs forward from slot 0.
  const bool up = !s_find.setMode && !s_find.down;
  const bool scopeOpen = s_find.scope == 0;
  for (;;) {
    // Positions: index slots, or thread-list nodes.
    const bool threads = ThreadOrdered() && !up;
    // A copy of its own: the list painting while messages are pumped replaces the module's.
    std::vector<SynNode> nodeCopy;
    if (threads) nodeCopy = CopyOfSynopsis();
    const std::vector<SynNode>* nodes = &nodeCopy;
    int at = -1;
    // When true, the start position is tested itself; otherwise the walk begins at the position
    // after the current message.
    bool testStart = fromEnd || s_find.setMode;
    if (s_find.setMode) {
      at = 0;
    } else if (fromEnd) {
      at = threads ? 0 : up ? count - 1 : 0;
    } else {
      const long current = g_browser.open ? g_browser.currentMessage : 0;
      // Goto mode with no current message, or one not found in the list, ends without a search.
      if (current <= 0) return;
      at = threads ? findsynnode(static_cast<int32_t>(current)) : findmsgidx(static_cast<int32_t>(current));
      if (at < 0) return;
    }
    bool found = false;
    // The count+1 bound lets one pass reach every position once even in thread order.
    for (long steps = 0; steps <= count + 1 && !g_app.cancelTask; ++steps) {
      if (!testStart) at = threads ? NextNodeInThreadOrder(*nodes, at) : up ? at - 1 : at + 1;
      testStart = false;
      // Thread walks end when NextNodeInThreadOrder gives a negative node; slot walks end at
      // either end of the index.
      if (at < 0 || (!threads && at >= count)) break;
      const int slot = threads ? (*nodes)[at].indexSlot : at;
      if (slot < 0 || slot >= count) continue;
      ShowElapsed();
      // Progress is drawn only for an open-folder search, every 64 steps and at the last slot.
      // Multi-folder runs show a count of folders instead.
      if (scopeOpen && (steps % 64 == 0 || slot + 1 == count)) ScanSetProgress(slot + 1, count);
      if (!MatchSlot(slot)) continue;
      const long number = RecordAt(slot)->number;
      if (!s_find.setMode) {
        // The hit words and the number are stored for the view before the message is selected.
        g_viewSearch.words = FindHitWords(s_find.text);
        g_viewSearch.number = number;
        SelectMessage(number, g_topic.openName, 1);
        found = true;
        break;
      }
      // Each match is added to the current set, which DoFind switched to the chosen target before
      // the run.
      Bookmarks().Add(g_topic.openName, number, CurrentSetBit());
      ++s_run.matches;
      ShowMatches();
    }
    if (s_find.setMode) {
      ShowMatches(true);
      // s_run.matches counts across all folders of the run, so a folder with no matches of its own
      // may still refresh the marks.
      if (s_run.matches) RefreshBookmarkMarks();
      return;
    }
    if (found) return;
    if (g_app.cancelTask) {
      setstatus("String not found");
      return;
    }
    // Answering yes starts the walk again from the folder's end in the search direction, testing
    // that first message too. Each further full pass without a match asks again.
    if (!askyesno(up ? "String not found.  Continue search from end of folder?"
                     : "String not found.  Continue search from start of folder?")) {
      setstatus("");
      return;
    }
    fromEnd = true;
  }
}

// Resigned folders are never searched. When the state excludes read messages, folders with nothing
// waiting are skipped; otherwise the folder's selected flag decides.
bool Searched(const ConfRec& rec) {
  if (rec.flags & CONF_RESIGNED) return false;
  if ((s_find.exclude & kMsgRead) && rec.waiting == 0) return false;
  return rec.selected != 0;
}

// The folders of the scope, taken when the search is set up: the selected
// bytes are the message-base window's too, and it marks them anew as it
// repaints while folders close.
std::vector<std::string> s_scopeFolders;
// Copies the names, so the list stays fixed while folders open and close during the run.
void TakeScope() {
  s_scopeFolders.clear();
  for (int i = 0; i < Conferences.Count(); ++i)
    if (const auto* rec = static_cast<const ConfRec*>(Conferences.At(i)); rec && Searched(*rec))
      s_scopeFolders.push_back(rec->name);
}

}  // namespace

// Only with a folder open are the fields filled: folder name, current message (0 when the browser
// is closed), and whether the browser was open.
TopicPosition SaveTopicPosition() {
  TopicPosition p;
  if (g_topic.log) {
    lstrcpynA(p.folder, g_topic.openName, sizeof p.folder);
    p.number = g_browser.open ? g_browser.currentMessage : 0;
    p.browser = g_browser.open;
  }
  return p;
}
void RestoreTopicPosition(const TopicPosition& p) {
  // An empty folder means none was open, so any folder opened since is closed and the open name
  // cleared.
  if (!p.folder[0]) {
    if (g_topic.log) logclose();
    g_topic.openName[0] = 0;
    return;
  }
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // A different or closed folder is switched to. Its browser is reopened only if it was open
  // before, and its message selected again when one was saved.
  if (!g_topic.log || !SameText1252(g_topic.openName, p.folder)) {
    if (g_topic.log) logclose();
    SwitchTopic(p.folder);
    if (g_topic.log && p.browser && !g_browser.open) browse();
    if (g_topic.log && p.number > 0) SelectMessage(p.number, g_topic.openName, 1);
  } else if (g_browser.open && p.number > 0 && g_browser.currentMessage != p.number) {
    // The folder still open needs no reopening, only its message again.
    SelectMessage(p.number, g_topic.openName, 1);
  }
  SetCursor(previous);
}

namespace {

// Runs one search with the settings already in s_find and s_scopeFolders, under the progress
// window.
void RunFind() {
  s_searched = true;
  char title[160];
  // The text is capped at 100 characters so the title fits its buffer. Searches without text are
  // labelled by date or by flags instead.
  std::snprintf(title, sizeof title, "Searching MessageBase - %.100s",
                s_find.text[0] ? s_find.text : s_find.dateOn ? "*date*" : "*flags*");
  BeginWait();
  s_run.running = true;
  s_run.matches = 0;
  s_run.matchesShown = -1;
  s_run.pumps = 0;
  s_run.started = GetTickCount();
  s_run.shown = 0;
  if (s_find.text[0]) ParseFindText(s_find.text, &s_run.terms);
  CreateScanDialog(title);
  ScanSetText(IDC_SCAN_STATUS, "*No Matches*");
  g_app.cancelTask = false;
  // An open-folder scope needs a folder open; otherwise, even with scope 0, the walk goes over
  // s_scopeFolders.
  if (s_find.scope == 0 && g_topic.log) {
    ScanSetProgress(0, LogCva.Count());
    SearchOpenFolder();
  } else {
    // The open folder is closed first and its place saved, so each folder of the scope can be
    // opened in turn and the place restored afterwards.
    const std::vector<std::string> folders = s_scopeFolders;
    const TopicPosition position = SaveTopicPosition();
    if (g_topic.log) logclose();
    {
      // The folders are opened and closed while this object lives.
      MaintenanceRun quiet;
      long done = 0;
      ScanSetProgress(0, static_cast<long>(folders.size()));
      for (const std::string& folder : folders) {
        if (g_app.cancelTask) break;
        // Only a folder that opens with result 1 is searched and closed again.
        if (OpenFolderTopic(folder.c_str()) == 1) {
          SearchOpenFolder();
          logclose();
        }
        ScanSetProgress(++done, static_cast<long>(folders.size()));
        Pump();
      }
    }
    RestoreTopicPosition(position);
    if (s_run.matches) RefreshBookmarkMarks();
  }
  // The cancel flag is read before it is cleared, so a cancelled run does not report "Search
  // complete".
  const bool cancelled = g_app.cancelTask;
  DestroyScanDialog();
  g_app.cancelTask = false;
  s_run.running = false;
  EndWait();
  if (!cancelled) setstatus("Search complete");
  RepaintStatusBar();
}

// --- The dialog --------------------------------------------------------------


}  // namespace

// Fills a combo with the bookmark sets, item data being the set's index. With named sets on,
// unnamed sets are left out. The first unnamed one may be offered as "New Bookmark Set": names on
// sets 0 and 2 only list those two, plus "New" for set 1. The current set is selected, else the
// first item.
void FillBookmarkSetCombo(HWND combo, bool withNew) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  const bool named = (g_main.reserved & kReservedNamedSets) != 0;
  int firstUnnamed = -1;
  for (int set = 0; set < kBookmarkSets; ++set) {
    if (named && !g_bookSetNames[set][0]) {
      if (firstUnnamed < 0) firstUnnamed = set;
      continue;
    }
    char text[120];
    if (g_bookSetNames[set][0])
      lstrcpynA(text, g_bookSetNames[set], sizeof text);
    else
      std::snprintf(text, sizeof text, "Bookmark Set %d", set + 1);
    const LRESULT item = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(combo, CB_SETITEMDATA, item, set);
    if (set == CurrentSet()) SendMessageA(combo, CB_SETCURSEL, item, 0);
  }
  if (named && withNew && firstUnnamed >= 0) {
    const LRESULT item = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("New Bookmark Set"));
    SendMessageA(combo, CB_SETITEMDATA, item, firstUnnamed);
  }
  if (SendMessageA(combo, CB_GETCURSEL, 0, 0) == CB_ERR) SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

namespace {

void UpdateFindControls(HWND dialog) {
  const int scope = static_cast<int>(SendDlgItemMessageA(dialog, IDC_FIND_WHERE, CB_GETCURSEL, 0, 0));
  // Going to a match needs the open-folder scope and a folder open. Without both, the dialog is
  // forced into bookmark mode.
  const bool gotoPossible = scope == 0 && g_topic.log;
  EnableWindow(GetDlgItem(dialog, IDC_FIND_GOTO), gotoPossible);
  if (!gotoPossible) {
    SetDlgChecked(dialog, IDC_FIND_GOTO, false);
    SetDlgChecked(dialog, IDC_FIND_ADD, true);
  }
  const bool gotoMode = IsDlgChecked(dialog, IDC_FIND_GOTO);
  // The set controls apply only when adding to a set; Up and Down only when going to a match.
  for (int id : {IDC_FIND_SET, IDC_FIND_CLEAR_SET, IDC_FIND_OPEN_MANAGER}) EnableWindow(GetDlgItem(dialog, id), !gotoMode);
  for (int id : {IDC_FIND_UP, IDC_FIND_DOWN}) EnableWindow(GetDlgItem(dialog, id), gotoMode);
  // The group box around Up and Down has no id of its own: found by its text.
  if (HWND direction = FindWindowExA(dialog, nullptr, "Button", "Direction")) EnableWindow(direction, gotoMode);
  // The day count edit is live only with Previous, and the six date fields only with Between.
  EnableWindow(GetDlgItem(dialog, IDC_FIND_DAYS), IsDlgChecked(dialog, IDC_FIND_PREVIOUS));
  for (int id : {IDC_FIND_FROM1, IDC_FIND_FROM2, IDC_FIND_FROM3, IDC_FIND_TO1, IDC_FIND_TO2, IDC_FIND_TO3})
    EnableWindow(GetDlgItem(dialog, id), IsDlgChecked(dialog, IDC_FIND_BETWEEN));
}

// The text the view has selected, when short, with the wildcard characters quoted.
std::string SelectedViewText() {
  char selected[96] = "";
  if (!g_browserOps.ViewCanCopy()) return "";
  g_browserOps.GetViewSelText(selected, 81);
  selected[81] = 0;
  if (!selected[0] || std::strlen(selected) > 80) return "";
  std::string text;
  for (const char* at = selected; *at; ++at) {
    if (std::strchr("*?[]\\", *at)) text += '\\';
    text += *at;
  }
  return text;
}

void InitFindDialog(HWND dialog) {
  HWND tabs = GetDlgItem(dialog, IDC_FIND_TABS);
  HINSTANCE module = g_app.instance ? g_app.instance : GetModuleHandleA(nullptr);
  // The two pages come from the dialog templates named here. Page 0, the first added, is shown.
  SendMessageA(tabs, kTabAddPage, reinterpret_cast<WPARAM>(module), reinterpret_cast<LPARAM>("Find_Find"));
  SendMessageA(tabs, kTabAddPage, reinterpret_cast<WPARAM>(module), reinterpret_cast<LPARAM>("Find_Advanced"));
  SendMessageA(tabs, kTabSelectPage, 0, 0);

  HWND what = GetDlgItem(dialog, IDC_FIND_WHAT);
  for (const auto& entry : g_findHistory)
    if (entry[0]) SendMessageA(what, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  SendMessageA(what, CB_LIMITTEXT, kFindTermMax, 0);
  const std::string selected = SelectedViewText();
  // A short selection in the view is preferred to the last search text.
  SetWindowTextA(what, selected.empty() ? s_find.text : selected.c_str());

  HWND where = GetDlgItem(dialog, IDC_FIND_WHERE);
  SendMessageA(where, CB_ADDSTRING, 0,
               reinterpret_cast<LPARAM>(g_topic.log ? DisplayName(g_topic.openName).c_str() : "Current Folder"));
  SendMessageA(where, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Selected Folder(s)"));
  SendMessageA(where, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("All Folders"));
  SendMessageA(where, CB_SETCURSEL, s_find.scope, 0);

  SetDlgChecked(dialog, s_find.setMode ? IDC_FIND_ADD : IDC_FIND_GOTO, true);
  FillBookmarkSetCombo(GetDlgItem(dialog, IDC_FIND_SET), true);
  SetDlgChecked(dialog, IDC_FIND_CLEAR_SET, s_find.clearFirst);
  SetDlgChecked(dialog, IDC_FIND_OPEN_MANAGER, s_find.openManager);
  SetDlgChecked(dialog, s_find.down ? IDC_FIND_DOWN : IDC_FIND_UP, true);
  SetDlgChecked(dialog, IDC_FIND_HEADER, s_find.headers);
  SetDlgChecked(dialog, IDC_FIND_BODY, s_find.body);

  SetDlgChecked(dialog, s_find.dateChoice == kBetween    ? IDC_FIND_BETWEEN
                : s_find.dateChoice == kPrevious ? IDC_FIND_PREVIOUS
                                                 : IDC_FIND_ALL_DATES,
        true);
  const int fromIds[] = {IDC_FIND_FROM1, IDC_FIND_FROM2, IDC_FIND_FROM3};
  const int toIds[] = {IDC_FIND_TO1, IDC_FIND_TO2, IDC_FIND_TO3};
  for (int i = 0; i < 3; ++i) {
    // Day and month edits take 2 characters, the year edit 4, matching the 5-byte fields in
    // FindSettings.
    SendDlgItemMessageA(dialog, fromIds[i], EM_LIMITTEXT, i == 2 ? 4 : 2, 0);
    SendDlgItemMessageA(dialog, toIds[i], EM_LIMITTEXT, i == 2 ? 4 : 2, 0);
    SetDlgItemTextA(dialog, fromIds[i], s_find.from[i]);
    SetDlgItemTextA(dialog, toIds[i], s_find.to[i]);
  }
  SendDlgItemMessageA(dialog, IDC_FIND_DAYS, EM_LIMITTEXT, 3, 0);
  SetDlgItemTextA(dialog, IDC_FIND_DAYS, s_find.days);
  HWND state = GetDlgItem(dialog, IDC_FIND_STATE);
  for (const FindStateChoice& choice : kFindStateChoices)
    SendMessageA(state, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.text));
  // The state combo is set to the choice matching the kept state and exclude masks.
  SendMessageA(state, CB_SETCURSEL, FindStateChoiceOf(s_find.state, s_find.exclude), 0);
  UpdateFindControls(dialog);
}

// Reads the short date format from the "intl" section, with dd/MM/yyyy as the fallback. The three
// fields are interpreted in that format's order.
long DayOfFields(const char fields[3][5]) {
  char format[32] = "";
  GetProfileStringA("intl", "sShortDate", "dd/MM/yyyy", format, sizeof format);
  return DateFieldsToDayNumber(fields[0], fields[1], fields[2], format);
}

// A date counts as given only when all three of its fields hold text.
bool Complete(const char fields[3][5]) { return fields[0][0] && fields[1][0] && fields[2][0]; }

void ReadFindDialog(HWND dialog) {
  char text[kFindTermMax + 1] = "";
  GetDlgItemTextA(dialog, IDC_FIND_WHAT, text, sizeof text);
  lstrcpynA(s_find.text, text, sizeof s_find.text);
  // Only non-empty text goes into the history.
  if (text[0]) AddToFindHistory(&g_findHistory[0][0], sizeof g_findHistory[0], FIND_HISTORY_COUNT, text);
  s_find.headers = IsDlgChecked(dialog, IDC_FIND_HEADER);
  s_find.body = IsDlgChecked(dialog, IDC_FIND_BODY);
  s_find.setMode = !IsDlgChecked(dialog, IDC_FIND_GOTO);
  s_find.clearFirst = IsDlgChecked(dialog, IDC_FIND_CLEAR_SET);
  s_find.openManager = IsDlgChecked(dialog, IDC_FIND_OPEN_MANAGER);

  const int fromIds[] = {IDC_FIND_FROM1, IDC_FIND_FROM2, IDC_FIND_FROM3};
  const int toIds[] = {IDC_FIND_TO1, IDC_FIND_TO2, IDC_FIND_TO3};
  for (int i = 0; i < 3; ++i) {
    GetDlgItemTextA(dialog, fromIds[i], s_find.from[i], sizeof s_find.from[i]);
    GetDlgItemTextA(dialog, toIds[i], s_find.to[i], sizeof s_find.to[i]);
  }
  GetDlgItemTextA(dialog, IDC_FIND_DAYS, s_find.days, sizeof s_find.days);
  s_find.dateOn = false;
  s_find.fromDay = s_find.toDay = 0;
  if (IsDlgChecked(dialog, IDC_FIND_BETWEEN)) {
    s_find.dateChoice = kBetween;
    // Between is on when either side is complete. The other side's day number then acts as an open
    // bound if it is 0.
    s_find.dateOn = Complete(s_find.from) || Complete(s_find.to);
    s_find.fromDay = DayOfFields(s_find.from);
    s_find.toDay = DayOfFields(s_find.to);
    // Reversed bounds are swapped: from day 20 to day 10 searches days 10 to 20.
    if (s_find.fromDay && s_find.toDay && s_find.fromDay > s_find.toDay) std::swap(s_find.fromDay, s_find.toDay);
  } else if (IsDlgChecked(dialog, IDC_FIND_PREVIOUS)) {
    // A count of 0 or less is no date condition (not the last search's).
    s_find.dateChoice = kPrevious;
    const long days = std::atol(s_find.days);
    if (days > 0) {
      // The count is taken back from now in seconds. With 7, fromDay is the local calendar day
      // seven days ago, and there is no upper bound.
      const time_t then = std::time(nullptr) - static_cast<time_t>(days) * 86400;
      struct tm local = {};
      if (const struct tm* t = std::localtime(&then)) local = *t;
      s_find.dateOn = true;
      s_find.fromDay = CalendarDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    }
  } else {
    s_find.dateChoice = kAllDates;
  }
  const int choice = static_cast<int>(SendDlgItemMessageA(dialog, IDC_FIND_STATE, CB_GETCURSEL, 0, 0));
  // Only positions 0 to 9 are read; with no choice selected, the state from before stays.
  if (choice >= 0 && choice < 10) {
    s_find.state = kFindStateChoices[choice].state;
    s_find.exclude = kFindStateChoices[choice].exclude;
  }

  s_find.scope = static_cast<int>(SendDlgItemMessageA(dialog, IDC_FIND_WHERE, CB_GETCURSEL, 0, 0));
  if (s_find.scope < 0 || s_find.scope > 2) s_find.scope = 0;
  // For selected folders the message-base window is refreshed; for the other scopes the selected
  // flags are rewritten. Scope 2 marks every folder, scope 0 only the open one.
  if (s_find.scope == 1) {
    RefreshMbw();
  } else {
    for (int i = 0; i < Conferences.Count(); ++i)
      if (auto* rec = static_cast<ConfRec*>(Conferences.At(i)))
        rec->selected = s_find.scope == 2 || (g_topic.log && SameText1252(rec->name, g_topic.openName));
  }
  // The scope is taken here, when OK is pressed, rather than when the search starts.
  TakeScope();
  s_find.down = IsDlgChecked(dialog, IDC_FIND_DOWN);
  // The target set is read only in bookmark mode. It is the item's data, the set index, not its
  // position in the list.
  if (s_find.setMode) {
    HWND sets = GetDlgItem(dialog, IDC_FIND_SET);
    const LRESULT item = SendMessageA(sets, CB_GETCURSEL, 0, 0);
    if (item != CB_ERR) s_find.targetSet = static_cast<int>(SendMessageA(sets, CB_GETITEMDATA, item, 0));
  }
  StoreSettings();
}

// OK reads the whole dialog before closing. Changes to scope, mode or date choice redraw which
// controls are enabled.
INT_PTR OnFindCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDOK:
      ReadFindDialog(dialog);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case IDC_FIND_WHERE:
      if (code == CBN_SELCHANGE) UpdateFindControls(dialog);
      return TRUE;
    case IDC_FIND_GOTO:
    case IDC_FIND_ADD:
    case IDC_FIND_ALL_DATES:
    case IDC_FIND_BETWEEN:
    case IDC_FIND_PREVIOUS:
      if (code == BN_CLICKED) UpdateFindControls(dialog);
      return TRUE;
    default: return FALSE;
  }
}

INT_PTR CALLBACK FindDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: InitFindDialog(dialog); return TRUE;
    case WM_COMMAND: return OnFindCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default: return FALSE;
  }
}

void DoFind() {
  LoadSettings();
  // The scope is chosen afresh each time from the active window: the message-base window gives
  // selected folders, an open folder gives that folder, otherwise all folders.
  s_find.scope = g_shellOps.ActiveChildKind() == ActiveChild::MessageBase ? 1 : g_topic.log ? 0 : 2;
  HINSTANCE module = g_app.instance ? g_app.instance : GetModuleHandleA(nullptr);
  if (g_ui.dialogBox(module, "Find", g_shell.frame, FindDlgProc, 0) != IDOK) return;
  // In bookmark mode the target set is made current before the run, so matches land in it.
  if (s_find.setMode) {
    const int previous = CurrentSet();
    g_browserOps.SelectBookmarkSet(s_find.targetSet);
    // If clearing is cancelled, the previous set is made current again and nothing is searched.
    if (s_find.clearFirst && ClearBookmarkSet() == IDCANCEL) {
      g_browserOps.SelectBookmarkSet(previous);
      return;
    }
    // The set takes the search text as its name, up to 79 characters. A set with no text and no
    // name gets "Bookmark Set".
    char* name = g_bookSetNames[CurrentSet()];
    if (s_find.text[0])
      lstrcpynA(name, s_find.text, 80);
    else if (!name[0])
      lstrcpynA(name, "Bookmark Set", 80);
    RefreshBookmarkMarks();
    RepaintStatusBar();
    SaveSettings();
    if (s_find.openManager && BROWSER_OP_SET(OpenBookmarkManager)) g_browserOps.OpenBookmarkManager(1);
  }
  RunFind();
  if (s_find.setMode) RefreshBookmarkManager();
}

void FindAgain() {
  if (!g_topic.log) return;
  LoadSettings();
  // Only a goto search within the open folder, after a search this session, repeats at once. It
  // goes from the current message in the kept direction. Every other case reopens the dialog.
  if (s_find.setMode || s_find.scope != 0 || !s_searched) {
    DoFind();
    return;
  }
  RunFind();
}

bool SearchRunning() { return s_run.running; }

// --- Find Messages to Me -------------------------------------------------------

// Whether the message's "To" names the user, in any of the forms the user's
// own address takes on Dravenet (the reply fields drop the same forms).
bool ToFieldIsOwn(long number) {
  // Only the first address in the To field is checked.
  char to[1024] = "";
  if (GetHeaderField(number, "To", to, sizeof to, false) != 1) return false;
  char name[101], address[101];
  ParseAddress(to, name, sizeof name, address, sizeof address);
  // The placeholder of blind copies is no one's address.
  if (!address[0] || StartsWithNoCase(address, "Blind,Copy.Receiver") || StartsWithNoCase(address, "Blind.Copy.Receiver"))
    return false;
  // A list of one entry is built and the user's own addresses for "dvn" are removed. If the list
  // ends empty, the address was the user's.
  CAddrList recipient;
  recipient.AddEntry(name, address);
  if (recipient.Count() != 1) return false;
  recipient.RemoveOwnAddresses("dvn");
  return recipient.Count() == 0;
}

// Whether the unread message at the slot is addressed to the user.
bool AddressedToMe(const MsgIndexRec& rec, bool directOnly) {
  char lower[sizeof g_topic.openName];
  lstrcpynA(lower, g_topic.openName, sizeof lower);
  StrLower1252(lower);
  // In a mail conference, every message counts as long as it is not by the user.
  if (InMailConference(lower)) return !(rec.flags & kMsgByUser) && !IsOwnMessage(rec.number);
  // A thread start counts only on the "dvn" service, and only when its To field names the user.
  if (rec.commentTo <= 0) return sameservice(g_topic.openName, "dvn") && ToFieldIsOwn(rec.number);
  long parent = rec.commentTo;
  // A damaged index could make the parents a ring: the walk is bounded.
  for (long steps = 0; steps < 1000000; ++steps) {
    const int slot = findmsgidx(static_cast<int32_t>(parent));
    const MsgIndexRec* up = slot >= 0 ? RecordAt(slot) : nullptr;
    if (!up || (up->flags & kMsgMissing)) return false;
    if (up->flags & kMsgByUser) return true;
    if (directOnly || up->commentTo <= 0) return false;
    parent = up->commentTo;
  }
  return false;
}

void SearchFolderForMe(bool directOnly) {
  ScanSetText(IDC_SCAN_FOLDER, DisplayName(g_topic.openName).c_str());
  long seen = 0;
  DWORD numberShownAt = 0;
  for (int slot = 0; slot < LogCva.Count() && !g_app.cancelTask; ++slot) {
    const MsgIndexRec* rec = RecordAt(slot);
    // Only unread messages are tested.
    if (!rec || (rec->flags & kMsgRead)) continue;
    ++seen;
    ShowElapsed();
    // The message being looked at, a few times a second: a window's text is
    // a trip to the window server, dearer than the test itself.
    if (const DWORD tick = GetTickCount(); seen == 1 || tick - numberShownAt >= 100) {
      numberShownAt = tick;
      char number[16];
      std::snprintf(number, sizeof number, "%ld", static_cast<long>(rec->number));
      ScanSetText(IDC_SCAN_MESSAGE, number);
    }
    // Window messages are looked at once every 100 unread messages, so Cancel is seen.
    if (seen % 100 == 0) Pump();
    if (!AddressedToMe(*rec, directOnly)) continue;
    // Matches go into the current set, which FindMessagesToMe switched to the chosen target before
    // the walk.
    Bookmarks().Add(g_topic.openName, rec->number, CurrentSetBit());
    ++s_run.matches;
    ShowMatches();
  }
}

// The set box of Find Messages to Me: the current set first, then the sets
// as the Find dialog lists them.
void FillMfmSets(HWND combo) {
  FillBookmarkSetCombo(combo, true);
  char text[64];
  // The added first entry carries the current set's index as its data. Every other entry shifts
  // down by one.
  std::snprintf(text, sizeof text, "[%u] *Current Bookmark Set*", static_cast<unsigned>(CurrentSet()));
  SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text));
  SendMessageA(combo, CB_SETITEMDATA, 0, CurrentSet());
  const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  // mfmSet is kept as a position in this list, not a set number. A position past the list's end
  // selects the first entry.
  SendMessageA(combo, CB_SETCURSEL, g_user.mfmSet < static_cast<uint32_t>(count) ? g_user.mfmSet : 0, 0);
}

void OnMfmInit(HWND dialog) {
  SetDlgChecked(dialog, g_user.mfmDirect ? IDC_MFM_DIRECT : IDC_MFM_SIBLINGS, true);
  SetDlgChecked(dialog, g_user.mfmAll ? IDC_MFM_ALL : IDC_MFM_SELECTED, true);
  for (int id : {IDC_MFM_ALL, IDC_MFM_SELECTED}) {
    char text[128];
    GetDlgItemTextA(dialog, id, text, sizeof text);
    // The radio labels are expanded in place before the dialog shows.
    ExpandTextMacros(text, sizeof text);
    SetDlgItemTextA(dialog, id, text);
  }
  FillMfmSets(GetDlgItem(dialog, IDC_MFM_SET));
  SetDlgChecked(dialog, IDC_MFM_CLEAR, g_user.mfmEmptyBookmark != 0);
}

INT_PTR OnMfmCommand(HWND dialog, int id) {
  if (id == IDOK) {
    g_user.mfmDirect = IsDlgChecked(dialog, IDC_MFM_DIRECT);
    g_user.mfmAll = IsDlgChecked(dialog, IDC_MFM_ALL);
    g_user.mfmEmptyBookmark = IsDlgChecked(dialog, IDC_MFM_CLEAR);
    HWND sets = GetDlgItem(dialog, IDC_MFM_SET);
    const LRESULT item = SendMessageA(sets, CB_GETCURSEL, 0, 0);
    // The list position is stored for the next opening, and the set index taken from the item's
    // data.
    g_user.mfmSet = item == CB_ERR ? 0 : static_cast<uint32_t>(item);
    s_find.targetSet = item == CB_ERR ? CurrentSet() : static_cast<int>(SendMessageA(sets, CB_GETITEMDATA, item, 0));
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK FindMfmProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: OnMfmInit(dialog); return TRUE;
    case WM_COMMAND: return OnMfmCommand(dialog, LOWORD(wParam));
    default: return FALSE;
  }
}

void FindMessagesToMe() {
  LoadSettings();
  HINSTANCE module = g_app.instance ? g_app.instance : GetModuleHandleA(nullptr);
  if (g_ui.dialogBox(module, "FindMfM", g_shell.frame, FindMfmProc, 0) != IDOK) return;
  const int previous = CurrentSet();
  g_browserOps.SelectBookmarkSet(s_find.targetSet);
  if (g_user.mfmEmptyBookmark && ClearBookmarkSet() == IDCANCEL) {
    g_browserOps.SelectBookmarkSet(previous);
    return;
  }
  // The target set is named for this search, replacing any earlier name.
  lstrcpynA(g_bookSetNames[CurrentSet()], "*Messages to Me*", 80);
  g_topicOpenHooks.updateCommandStates();
  SaveSettings();
  RefreshMbw();
  const bool all = g_user.mfmAll != 0, directOnly = g_user.mfmDirect != 0;
  CreateScanDialog("Searching MessageBase - *messages to me*");
  ScanSetText(IDC_SCAN_STATUS, "*No Matches*");
  s_run.running = true;
  s_run.matches = 0;
  s_run.matchesShown = -1;
  s_run.started = GetTickCount();
  s_run.shown = 0;
  g_app.cancelTask = false;
  const TopicPosition position = SaveTopicPosition();
  if (g_topic.log) logclose();
  BeginWait();
  std::vector<std::string> folders;
  // With "all", every folder with waiting messages is searched; otherwise only the selected ones.
  // Resigned folders and Dvn library folders are skipped.
  for (int i = 0; i < Conferences.Count(); ++i) {
    const auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec || (rec->flags & CONF_RESIGNED) || IsDvnLibraryFolder(rec->name)) continue;
    if (all ? rec->waiting != 0 : rec->selected != 0) folders.push_back(rec->name);
  }
  {
    MaintenanceRun quiet;
    long done = 0;
    ScanSetProgress(0, static_cast<long>(folders.size()));
    for (const std::string& folder : folders) {
      if (g_app.cancelTask) break;
      if (OpenFolderTopic(folder.c_str()) == 1) {
        SearchFolderForMe(directOnly);
        // The count is written at each folder's end, since ShowMatches otherwise holds back
        // changes under 100 ms apart.
        ShowMatches(true);
        logclose();
      }
      ScanSetProgress(++done, static_cast<long>(folders.size()));
      Pump();
    }
  }
  RestoreTopicPosition(position);
  RefreshBookmarkMarks();
  EndWait();
  const bool cancelled = g_app.cancelTask;
  if (!cancelled) setstatus("Search complete");
  DestroyScanDialog();
  g_app.cancelTask = false;
  s_run.running = false;
  RepaintStatusBar();
  RefreshBookmarkManager();
}

// --- Search Membership -----------------------------------------------------------

const int kMembersFields[] = {IDC_MEMBERS_LASTNAME, IDC_MEMBERS_FORENAME, IDC_MEMBERS_CITY, IDC_MEMBERS_COUNTRY,
                              IDC_MEMBERS_STATE};

void OnMembersInit(HWND dialog) {
  // Each field takes 48 characters. OK stays disabled until the last name holds text.
  for (int id : kMembersFields) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 48, 0);
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
}

// With the multi-service switch the request goes to the service of the
// folder selected (in the MessageBase window when it is active), else to the
// open folder's through the command builder.
constexpr uint32_t kReservedMultiService = 0x2000;
void QueueMembersRequest(const std::string& request) {
  // Only with switch 0x2000 is a selected folder looked at. A name holding ':' sends the request
  // to that folder's service; otherwise it goes through the command builder.
  const char* folder = (g_main.reserved & kReservedMultiService) ? SelFolderName() : "";
  if (folder && folder[0] && std::strchr(folder, ':')) {
    AddFolderScriptCmd(ServiceKeyOf(folder).c_str(), WithoutServiceKey(folder).c_str(), request.c_str());
    return;
  }
  g_messageOpsHooks.makeScriptCmd(request.c_str());
}

INT_PTR OnMembersCommand(HWND dialog, int id, int code) {
  const int* ids = kMembersFields;
  if (id == IDC_MEMBERS_LASTNAME && code == EN_CHANGE) {
    EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthA(GetDlgItem(dialog, IDC_MEMBERS_LASTNAME)) > 0);
    return TRUE;
  }
  if (id == IDOK) {
    char text[5][64] = {};
    // 49 is the 48 characters the edits allow plus the terminator.
    for (int i = 0; i < 5; ++i) GetDlgItemTextA(dialog, ids[i], text[i], 49);
    MembersFields fields{text[0], text[1], text[2], text[3], text[4]};
    std::string request;
    // A non-zero result is a 1-based field position: focus moves to that field and the dialog
    // stays open.
    if (const int field = BuildMembersRequest(fields, &request)) {
      SetFocus(GetDlgItem(dialog, ids[field - 1]));
      return TRUE;
    }
    QueueMembersRequest(request);
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK MembersProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: OnMembersInit(dialog); return TRUE;
    case WM_COMMAND: return OnMembersCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default: return FALSE;
  }
}

// The dialog queues its request itself on OK, so the result is not looked at here.
void SearchMembership() {
  HINSTANCE module = g_app.instance ? g_app.instance : GetModuleHandleA(nullptr);
  g_ui.dialogBox(module, "Members", g_shell.frame, MembersProc, 0);
}

// --- Marking every message of a set ----------------------------------------------

void MarkBookmarkSet(int command) {
  // The current set's marks are acted on, except for the delete-ignored command, which acts on
  // messages carrying the ignore bit.
  uint32_t mask = CurrentSetBit();
  if (command == kMarkSetDeleteIgnored) {
    if (!askyesno("Mark all ignored messages for deleting ?")) return;
    mask = kBookmarkIgnoreBit;
  }
  const TopicPosition position = SaveTopicPosition();
  if (g_topic.log) logclose();
  BeginWait();
  // Each folder's numbers first: the walk changes the table (ignore flags).
  std::vector<std::pair<std::string, std::vector<long>>> folders;
  // The numbers are gathered before any folder opens, since the ignore commands add and remove
  // entries in the table being read.
  for (const BookmarkTable::Folder& folder : Bookmarks().folders()) {
    std::vector<long> numbers;
    for (const BookmarkTable::Pair& pair : folder.pairs)
      if (pair.number > 0 && (pair.mask & mask)) numbers.push_back(pair.number);
    if (!numbers.empty()) folders.emplace_back(folder.name, numbers);
  }
  long counted = 0;
  {
    MaintenanceRun quiet;
    for (const auto& [name, numbers] : folders) {
      if (OpenFolderTopic(name.c_str()) != 1) continue;
      std::vector<long> roots;  // command 9: the ignored threads' roots
      bool readChanged = false;
      for (long number : numbers) {
        // Numbers outside the folder's first-to-last range, or not in its index, are skipped and
        // not counted.
        if (number < g_topic.first || number > g_topic.last) continue;
        const int slot = findmsgidx(static_cast<int32_t>(number));
        if (slot < 0) continue;
        ++counted;
        auto* rec = static_cast<MsgIndexRec*>(LogCva.At(slot));
        // Delete-ignored collects thread roots for later. Ignore and no-ignore set or clear the
        // bit on each message's thread root. Every other command rewrites the message's flags
        // through MarkSetFlags.
        if (command == kMarkSetDeleteIgnored)
          roots.push_back(ThreadRoot(number));
        else if (command == kMarkSetIgnore)
          Bookmarks().Add(g_topic.openName, ThreadRoot(number), kBookmarkIgnoreBit);
        else if (command == kMarkSetNoIgnore)
          Bookmarks().Remove(g_topic.openName, ThreadRoot(number), kBookmarkIgnoreBit);
        else if (rec) {
          const uint16_t flags = MarkSetFlags(command, rec->flags);
          // Only a change in the user flags needs the user-information file written.
          if ((flags ^ rec->flags) & MSG_USER_FLAGS) readChanged = true;
          rec->flags = flags;
        }
      }
      // Each ignored thread is unkept, then marked read and for deletion. A root collected twice
      // is simply done twice.
      for (long root : roots) {
        ClearThreadFlags(root, kMsgKeep);
        SetThreadFlags(root, kMsgRead | kMsgMarkedForDeletion);
      }
      // The user's read marks live in the folder's user-information file,
      // which a quiet close leaves alone.
      if (readChanged && g_app.userName[0]) WriteUserInfo();
      logclose();
    }
  }
  EndWait();
  RestoreTopicPosition(position);
  if (g_browser.list) InvalidateRect(g_browser.list, nullptr, FALSE);
  // With nothing counted, the warning names the kind of mark that was looked for.
  if (!counted) msgwarn(command == kMarkSetDeleteIgnored ? "There are no ignored messages" : "There are no bookmarks set");
}

}  // namespace

// Runs a search without the dialog. Date conditions are turned off, while direction and target set
// stay as last set. Scope 2 first selects every folder; other scopes keep the folders' selected
// flags as they stand. The return value is the match count of this run.
long RunFindQuery(const FindQuery& query) {
  LoadSettings();
  lstrcpynA(s_find.text, query.text ? query.text : "", sizeof s_find.text);
  s_find.scope = query.scope;
  s_find.setMode = query.setMode;
  s_find.headers = query.headers;
  s_find.body = query.body;
  s_find.state = query.state;
  s_find.exclude = query.exclude;
  s_find.dateOn = false;
  if (query.scope == 2)
    for (int i = 0; i < Conferences.Count(); ++i)
      if (auto* rec = static_cast<ConfRec*>(Conferences.At(i))) rec->selected = 1;
  TakeScope();
  RunFind();
  return s_run.matches;
}

// Installs this file's commands in the browser's operation table.
void AddFindOperations(BrowserOps& ops) {
  ops.DoFind = DoFind;
  ops.FindAgain = FindAgain;
  ops.SearchRunning = SearchRunning;
  ops.FindMessagesToMe = FindMessagesToMe;
  ops.MarkBookmarkSet = MarkBookmarkSet;
  ops.SearchMembership = SearchMembership;
}

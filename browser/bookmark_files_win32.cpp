// The bookmark table's life in the program: loaded for the user who logs in,
// saved when the user leaves and on the Save Bookmarks command, and the
// current set kept with the user's settings.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/browser_ops.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "browser/browser.h"
#include "browser/browser_state.h"
#include "browser/thread_list.h"
#include "browser/bookmarks.h"
#include "core/appstate.h"
#include "core/resstr.h"
#include "core/settings.h"
#include "core/user_settings.h"
#include "core/text1252.h"
#include "core/file_exists.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"
#include "resources/bookmarks_ids.h"
#include "resources/menus_ids.h"

namespace {

// Bit of the program settings' Reserved key: keep bookmarks of folders and
// numbers the folder list does not know.
constexpr uint32_t kReservedKeepUnknownBookmarks = 0x400;

std::string UserFile() { return BookmarkFilePath(g_app.dataDir, g_app.userName); }

// The set the user's settings hold, as the mask of its bit (2 for set 0).
int SetOfSettings() {
  uint32_t mask = g_user.currentBookSet < 2 ? 2 : g_user.currentBookSet;
  int set = 0;
  while (mask > 2) {
    mask >>= 1;
    ++set;
  }
  return set < kBookmarkSets ? set : 0;
}

void LoadUserBookmarks() {
  ClearBookmarks();
  ClearBackHistory();  // a new user starts without the last one's way back
  SetCurrentSet(SetOfSettings());
  const std::string path = UserFile();
  if (path.empty()) return;
  const BookmarkLoad load =
      LoadBookmarkFile(path.c_str(), (g_main.reserved & kReservedKeepUnknownBookmarks) != 0, &Bookmarks());
  if (!load.damaged) return;
  // The next save writes the file without its damaged lines: the file as it
  // was is kept aside first, and the user told where.
  std::string aside;
  for (int n = 0; n < 100 && aside.empty(); ++n) {
    const std::string name = path + (n ? "." + std::to_string(n) : std::string()) + ".bad";
    if (!PathExists(name) && CopyFileA(path.c_str(), name.c_str(), TRUE))
      aside = name;
  }
  char text[3 * MAX_PATH + 300];
  if (aside.empty()) {
    std::snprintf(text, sizeof text, loadstr(IDS_BMK_DAMAGED), path.c_str(), load.damaged);
    setstatus(text);
    return;
  }
  std::snprintf(text, sizeof text, loadstr(IDS_BMK_DAMAGED_KEPT), path.c_str(), load.damaged, aside.c_str());
  MsgBoxF(MB_OK | MB_ICONINFORMATION, "%s", text);
}

bool SaveUserBookmarks() {
  const std::string path = UserFile();
  if (path.empty()) return true;
  if (SaveBookmarkFile(path.c_str(), Bookmarks())) return true;
  WarnBoxF(loadstr(IDS_BMK_SAVE_FAILED), path.c_str());
  return false;
}

void SaveForShell() { SaveUserBookmarks(); }

void SaveCommand() {
  if (SaveUserBookmarks()) setstatusid(IDS_BOOKMARKS_SAVED);
}

void SelectSet(int set) {
  if (set < 0 || set >= kBookmarkSets) return;
  SetCurrentSet(set);
  g_user.currentBookSet = BookmarkSetBit(set);
  RefreshBookmarkMarks();
  RepaintStatusBar();
}

int CurrentSetOfShell() { return CurrentSet(); }

// Opens the bookmark's folder when another one (or none) is open, with the
// browser, and selects the message when the folder's index holds it.
bool ShowBookmark(const std::string& folder, long number) {
  if (!g_topic.log || !SameText1252(g_topic.openName, folder.c_str())) {
    SwitchTopic(folder.c_str());
    if (!g_topic.log || !SameText1252(g_topic.openName, folder.c_str())) return false;
  }
  if (!g_browser.open) browse();
  if (findmsgidx(static_cast<int32_t>(number)) < 0) return false;
  return SelectMessage(number, g_topic.openName, 1) != 0;
}
bool AskRestart() { return askyesnoid(IDS_BMK_RESTART); }
void NoMoreBookmarks() {
  msgwarnid(IDS_BMK_NO_MORE);
  if (g_shell.frame) SetFocus(g_shell.frame);
}
const NextBookmarkedHooks kProgramWalk = {ShowBookmark, AskRestart, NoMoreBookmarks};

void NextBookmarkedCommand() {
  const bool open = g_topic.log != nullptr;
  ShowNextBookmarked(&Bookmarks(), CurrentSetBit(), open ? g_topic.openName : "",
                     open && g_browser.open ? g_browser.currentMessage : 0, kProgramWalk);
}

// Clears bits everywhere and writes the file; the table is read back only
// after a good write, else it stays as it is and the user is told.
void ClearEverywhere(uint32_t bits) {
  const std::string path = UserFile();
  if (path.empty()) {
    Bookmarks().RemoveEverywhere(bits);
    return;
  }
  if (!ClearBitsAndSave(path.c_str(), bits, (g_main.reserved & kReservedKeepUnknownBookmarks) != 0, &Bookmarks()))
    WarnBoxF(loadstr(IDS_BMK_CLEAR_UNSAVED), path.c_str());
}

void ClearAllIgnoreFlagsCommand() {
  if (!askyesnoid(IDS_BMK_CLEAR_IGNORE)) return;
  // The thread list was built with the ignored threads left out or marked:
  // it is built again, on the message that was current.
  const bool reopen = g_browser.open && g_topic.log;
  const long current = reopen ? g_browser.currentMessage : 0;
  char folder[sizeof g_topic.openName];
  lstrcpynA(folder, reopen ? g_topic.openName : "", sizeof folder);
  ClearEverywhere(kBookmarkIgnoreBit);
  if (!reopen) return;
  CloseBrowser();
  browse();
  if (current > 0) SelectMessage(current, folder, 1);
}

}  // namespace

void ClearBookmarkSetBits(uint32_t bits) {
  HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ClearEverywhere(bits);
  SetCursor(before);
  RepaintStatusBar();
}

int ClearBookmarkSet() {
  char text[200];
  std::snprintf(text, sizeof text, loadstr(IDS_BMK_CLEAR_SET), CurrentSet() + 1);
  const int answer = askyesnocancel(text);
  if (answer != IDYES) return answer;
  HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ClearEverywhere(CurrentSetBit());
  SetCursor(before);
  RepaintStatusBar();
  return answer;
}

void AddBookmarkFileOperations(BrowserOps& ops) {
  ops.loadBookmarks = LoadUserBookmarks;
  ops.saveBookmarks = SaveForShell;
  ops.CurrentBookmarkSet = CurrentSetOfShell;
  ops.SaveBookmarks = SaveCommand;
  ops.SelectBookmarkSet = SelectSet;
  ops.NextBookmarked = NextBookmarkedCommand;
  ops.ClearAllIgnoreFlags = ClearAllIgnoreFlagsCommand;
}

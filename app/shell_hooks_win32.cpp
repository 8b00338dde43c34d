#include "app/shell_hooks.h"

#include "core/resstr.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "resources/shell_ids.h"

namespace {

void Nothing() {}
bool No() { return false; }
int NotBound(const char*) { return -3; }  // the collectors without a library
HWND NoWindow() { return nullptr; }
bool NoWindowFlag(HWND) { return false; }
void NoText(const char*) {}
bool NoFilterSet(const char*) { return false; }
bool EveryFolder(const ConfRec*) { return true; }
LRESULT NoRow(UINT, LPARAM) { return 0; }
void NoMenu(HWND, POINT) {}
void NoBookmarkMenu(HWND, POINT, int) {}
// The user's settings know the current set and the sets' names.
int CurrentSet() { return g_user.currentBookSet < BOOK_SET_COUNT ? static_cast<int>(g_user.currentBookSet) : 0; }
const char* SetName(int set) { return set >= 0 && set < BOOK_SET_COUNT ? g_bookSetNames[set] : ""; }
void NoSelect(long, const char*, int) {}
void NoFlag(int) {}
int NoState() { return 0; }
bool NoTrap(int, LPARAM) { return false; }
void NoCall(int, int) {}
void NoToolbarState(int, bool) {}
// Connections are not built yet: say so instead of pretending.
void RefuseConnect(int, const char*, long) { setstatusid(IDS_CONNECT_REFUSED); }

}  // namespace

const ShellHooks kDefaultShellHooks = {
    Nothing,         // rebuildMessageBase
    Nothing,         // pruneMessageBase
    No,              // browserOpen
    NoWindow,        // browserWindow
    NoWindow,        // threadList
    Nothing,         // closeBrowser
    NoRow,           // paintThreadRow
    NoMenu,          // showMvwMenu
    NoBookmarkMenu,  // showBookmarkMenu
    Nothing,         // loadStateIcons
    Nothing,         // freeStateIcons
    Nothing,         // readMbwFilters
    NoFilterSet,     // mbwSelectFilterSet
    EveryFolder,     // folderFilter
    NoWindow,        // mbwWindow
    Nothing,         // mbwFillList
    NoText,          // mbwSelectFolder
    Nothing,         // updateFolderView
    Nothing,         // fillThreadList
    No,              // threadListRefillPending
    NoSelect,        // selectMessage
    CurrentSet,      // currentBookmarkSet
    SetName,         // bookmarkSetName
    Nothing,         // loadBookmarks
    Nothing,         // saveBookmarks
    No,              // browsingComposite
    NoText,          // followLink
    NoWindow,        // addressBookWindow
    NoWindow,        // bookmarkManagerWindow
    NoWindowFlag,    // editorWordWrap
    NoText,          // loadForumNames
    No,              // loadMapi
    No,              // loadMapiVim
    Nothing,         // unloadMapi
    Nothing,         // unloadMapiVim
    NotBound,        // collectMapiMail
    NotBound,        // collectVimMail
    Nothing,         // markMapiMailRead
    Nothing,         // markVimMailRead
    RefuseConnect,   // connect
    NoText,          // optimiseDials
    NoState,         // terminalState
    NoFlag,          // loadModeratedList
    Nothing,         // rescanServiceDirs
    NoTrap,          // checkTrap
    NoCall,          // genericCall
    No,              // macroPlaying
    No,              // macroRecording
    No,              // macroLoaded
    Nothing,         // rebuildAddonBitmaps
    Nothing,         // openPortraitWindow
    NoWindow,        // portraitWindow
    Nothing,         // showTipOfTheDay
    Nothing,         // writeProtocolRegistrations
    NoToolbarState,  // setToolbarState
    Nothing,         // repaintToolbar
    Nothing,         // layoutToolbar
    No,              // longTaskRunning
    No,              // rethreading
    Nothing,         // loadMainMenu
};
ShellHooks g_shellHooks = kDefaultShellHooks;

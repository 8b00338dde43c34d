// The browser's operations (thread list, message view, MessageBase window,
// bookmarks, Find, printing), as the shell and the lower subsystems reach
// them. The browser builds the table (BrowserOperations) and start-up
// installs it whole; a test puts kDefaultBrowserOps back in one line.
#pragma once
#include <windows.h>

#include "app/command_state.h"

// X(result, name, (parameters), (arguments)) for each operation, one row per member.
// PELMORA_OPS_MEMBER turns a row into a pointer member, so X(void, MarkAllRead, (int command),
// (command)) becomes void(*MarkAllRead)(int command). PELMORA_OPS_REFUSING turns the same row into
// void UnavailableMarkAllRead(int command), which calls RefuseNotAvailable(CurrentCommand()) and
// returns void(). PELMORA_OPS_REFUSING_ENTRY turns it into "UnavailableMarkAllRead,". Because all
// three forms come from one list, a table filled with the entry form keeps the struct's member
// order. A new row therefore reaches the struct and its refusing function together.
#define PELMORA_BROWSER_OPERATIONS(X)                                                  \
  X(void, OpenBookmarkManager, (int show), (show))                                     \
  X(void, NextBookmarked, (), ())                                                      \
  X(void, RunFile, (), ())                                                             \
  X(void, CopyCommand, (), ())                                                         \
  X(void, CopyCommandAlt, (), ())                                                      \
  X(void, SaveAsCommand, (), ())                                                       \
  X(void, DoFind, (), ())                                                              \
  X(void, FindAgain, (), ())                                                           \
  X(void, RecreateMessageView, (), ())                                                 \
  X(void, RefreshLibraryList, (), ())                                                  \
  X(void, GotoMessage, (), ())                                                         \
  X(void, GotoFolder, (), ())                                                          \
  X(void, ClearAllIgnoreFlags, (), ())                                                 \
  X(void, OpenMbw, (), ())                                                             \
  X(void, ShowUnjoined, (), ())                                                        \
  X(void, MarkAllRead, (int command), (command))                                       \
  X(void, MarkReadCommand, (), ())                                                     \
  X(void, MarkUnreadCmd, (), ())                                                       \
  X(void, MarkDeleteCmd, (), ())                                                       \
  X(void, MarkKeepCmd, (), ())                                                         \
  X(void, MarkIgnoreCmd, (), ())                                                       \
  X(void, MarkBookmarkCmd, (), ())                                                     \
  X(void, MarkUnreadLockCmd, (), ())                                                   \
  X(void, MarkBookmarkSet, (int command), (command))                                   \
  X(void, ThreadListKey, (int key), (key))                                             \
  X(void, ThreadListPageUp, (), ())                                                    \
  X(void, ThreadListPageDown, (), ())                                                  \
  X(void, RelinkThread, (), ())                                                        \
  X(void, PrintActive, (), ())                                                         \
  X(void, PageSetup, (), ())                                                           \
  X(void, UpdateGhostState, (), ())                                                    \
  X(void, SelectBookmarkSetCmd, (int command), (command))                              \
  X(void, SelectBookmarkSet, (int set), (set))                                         \
  X(void, GoBack, (), ())                                                              \
  X(void, ReThreadMessages, (), ())                                                    \
  X(void, FindMessagesToMe, (), ())                                                    \
  X(void, SearchMembership, (), ())                                                    \
  X(void, RemoteSearch, (), ())                                                        \
  X(void, EditFavourites, (), ())                                                      \
  X(void, ForwardSelected, (), ())                                                     \
  X(void, SetZoomMode, (int mode), (mode))                                             \
  X(void, SaveBookmarks, (), ())                                                       \
  X(void, MbwSelectFilterSet, (const char* set), (set))                                \
  X(void, ToggleBrowserFocus, (), ())                                                  \
  X(void, SendToAnyFolder, (const char* folder), (folder))                             \
  X(void, SetMessageOrder, (LPARAM order), (order))                                    \
  X(void, SelectMessageAt, (int how), (how))                                           \
  X(void, RecreateBrowser, (), ())                                                     \
  X(void, NoteCurrentMessage, (const char* folder), (folder))                          \
  X(void, FollowLink, (const char* link, int flag, HWND window), (link, flag, window)) \
  X(void, RunIdleRefresh, (), ())

// The questions, and the calls of the shell's start-up, loop and frame, that
// do the least the caller needs while the browser is absent.
#define PELMORA_BROWSER_QUERIES(X)                                                     \
  X(bool, MessageBaseOpen, (), false)                                                  \
  X(bool, ThreadListFocused, (), false)                                                \
  X(bool, MessageSelected, (), false)                                                  \
  X(bool, SearchRunning, (), false)                                                    \
  X(bool, HasHistory, (), false)                                                       \
  X(bool, CanModerateTopic, (), false)                                                 \
  X(bool, DvnModerator, (), false)                                                     \
  X(int, ZoomMode, (), 0)                                                              \
  X(int, CurrentBookmarkSet, (), DefaultBookmarkSet())                                 \
  X(const char*, CurFolderName, (), "")                                                \
  X(bool, ViewCanCopy, (), false)                                                      \
  X(bool, GetViewSelText, (char* out, int size), false)                                \
  X(bool, TopicHasUnread, (), false)                                                   \
  X(void, PushHistory, (), void())                                                     \
  X(HWND, browserWindow, (), nullptr)                                                  \
  X(HWND, threadList, (), nullptr)                                                     \
  X(LRESULT, paintThreadRow, (UINT message, LPARAM item), 0)                           \
  X(void, showMvwMenu, (HWND window, POINT point), void())                             \
  X(void, showBookmarkMenu, (HWND window, POINT point, int flag), void())              \
  X(void, loadStateIcons, (), void())                                                  \
  X(void, freeStateIcons, (), void())                                                  \
  X(void, readMbwFilters, (), void())                                                  \
  X(bool, mbwSelectFilterSet, (const char* name), false)                               \
  X(HWND, mbwWindow, (), nullptr)                                                      \
  X(void, fillThreadList, (), void())                                                  \
  X(bool, threadListRefillPending, (), false)                                          \
  X(void, selectMessage, (long number, const char* folder, int flag), void())          \
  /* optional: the user's settings hold the sets' names, and the default reads them */ \
  X(const char*, bookmarkSetName, (int set), DefaultBookmarkSetName(set))              \
  X(void, loadBookmarks, (), void())                                                   \
  X(void, saveBookmarks, (), void())                                                   \
  X(bool, browsingComposite, (), false)                                                \
  X(void, followLink, (const char* link), void())                                      \
  X(HWND, bookmarkManagerWindow, (), nullptr)                                          \
  X(bool, rethreading, (), false)                                                      \
  X(const char*, SelFolderName, (), "")

// One function pointer per row: first the operations, then the queries, in the order the two lists
// give. It is a plain aggregate, so a whole table can be assigned in one statement. A brace
// initializer written with the ENTRY macros lines up with the members only if it expands the same
// two lists in the same order.
struct BrowserOps {
  // PELMORA_OPS_MEMBER ignores its fourth column. The operations' argument lists and the queries'
  // neutral results shape only the generated Unavailable and Neutral functions, not the members.
  PELMORA_BROWSER_OPERATIONS(PELMORA_OPS_MEMBER)
  PELMORA_BROWSER_QUERIES(PELMORA_OPS_MEMBER)
};
// The table every caller goes through. RunAndWaitWithHandles, for example, calls
// threadListRefillPending() and fillThreadList() on it between messages while a child runs. Calls
// go straight through the member with no null check, so every member must point at a function: the
// default one, or the browser's.
extern BrowserOps g_browserOps;
// The reference that BROWSER_OP_SET compares against, and what "g_browserOps = kDefaultBrowserOps"
// restores. The comparison is by function address. A member counts as set only when its pointer
// differs from the refusing or neutral default.
extern const BrowserOps kDefaultBrowserOps;

// True when the browser installed its operation.
#define BROWSER_OP_SET(name) (g_browserOps.name != kDefaultBrowserOps.name)

// The user's current bookmark set and the sets' names, from the settings.
int DefaultBookmarkSet();
// Both serve as neutral results in the queries list. PELMORA_OPS_NEUTRAL expands X(const char*,
// bookmarkSetName, (int set), DefaultBookmarkSetName(set)) to const char*
// NeutralbookmarkSetName(int set) { return DefaultBookmarkSetName(set); }. The neutral expression
// can therefore use the query's own parameters, and it runs on each call rather than once. Void
// queries use void() so that "return void();" still compiles.
const char* DefaultBookmarkSetName(int set);

// The browser window: an MDI child ("Lindle Cask") holding the thread list,
// the pane bar ("Cask Reserve") and the message view of the open folder.
#pragma once
#include <windows.h>
// After <windows.h>: the dialog records need its types.
#include <commdlg.h>

#include <cstddef>
#include <cstdint>

#include "browser/browser_state.h"

constexpr int kPaneBarId = 4307;
constexpr int kBrowserPlacementSlot = 10;

BOOL RegisterBrowserClasses(HINSTANCE instance);
void browse();
void CloseBrowser();
HWND OpenBrowserWindow();
LRESULT CALLBACK BrowserFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The strip of column captions above the thread list.
int BrowserHeaderHeight();
// The split bar between list and view follows the mouse in whole lines until
// the button is released (Esc keeps the last place); a column divider
// follows it between `lowerBound` and the list's width (Esc puts it back).
void DragSplitter();
void DragColumnDivider(uint32_t* divider, int lowerBound);
// Files written for viewing: remembered (10 at most), then deleted by the
// user's rules when the thread list is filled again, or only forgotten.
bool AddViewedFile(const char* path);  // false when the table is full
void PurgeViewedFiles();
void ClearViewedFiles();
// The link last acted on (the Open, Print and Copy Shortcut commands use it).
const char* BrowserLinkBuffer();
LRESULT CALLBACK PaneBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void LayoutBrowser(LPARAM size);
// The pane the browser gives the focus back to when it gets it again (a
// click in a pane, or the focus toggle, chose it).
void RememberBrowserFocus(HWND control);
void ShowCurrentMessage();
// The information bar text of a message: pieces of the field flags, values
// between two 0xFE marks; out holds `size` bytes.
void BuildInfoBar(char* out, size_t size, long number, unsigned fields);
bool BrowsingVirtualFolder();
// Zoom modes: 0 list and view, 1 list only, 2 view only; the commands
// IDM_MIXED_VIEW, IDM_ZOOM_THREAD_VIEW and IDM_ZOOM_MESSAGE_VIEW choose them.
void SetZoomMode(int mode);
// The zoom mode before the last change (Left leaves the message-only mode for it).
int PreviousZoomMode();
int ZoomModeOfCommand(int command);  // -1 for another command
bool ViewHasFocus();
// Whether the message view has highlighted text; that text, cut to size - 1
// bytes (false, with out empty, without one).
bool ViewCanCopy();
bool GetViewSelText(char* out, int size);
void ToggleBrowserFocus();
// Copies the selected messages of the thread list to the clipboard (text,
// "500_MESSAGE", "500_MESSAGE_LINK"); with cut, marks them for deletion.
// The number of messages copied.
// With cut, only the messages whose whole text reached the clipboard are
// marked: none when a block failed.
int CopyMessagesToClipboard(int cut);
// The most bytes of text (with its closing 0) put on the clipboard.
constexpr size_t kClipboardTextLimit = 1024000;
// Placing a block on the open clipboard (SetClipboardData by default); a
// null result is a failed block.
struct MessageClipboardHooks {
  HANDLE (*setClipboardData)(UINT format, HANDLE data);
};
extern MessageClipboardHooks g_messageClipboardHooks;
extern const MessageClipboardHooks kDefaultMessageClipboardHooks;
// A new mail "FW: <subject of the first>" whose body starts with the
// displays of the selected messages (Ctrl: whole threads); the number of
// messages put in.
int ForwardSelected();

// The mark commands on the thread list's selection (Ctrl: whole threads;
// Shift: keep the read state), each followed by its movement setting when
// one row was marked. Results: rows marked; Mark as Read's, unread messages
// it read (with one row: the thread of a collapsed root, Ctrl the whole
// thread, else the message), counted in g_browser.readSinceOpen.
int MarkReadCommand();
int MarkUnreadCmd();
int MarkDeleteCmd();
int MarkKeepCmd();
int MarkUnreadLockCmd();
int MarkBookmarkCmd();
int MarkIgnoreCmd();
// The move after a mark by "Movement Mode <letter>": 0 stay, 1 down one,
// 2 next thread, 3 next unread here, 4 next unread anywhere. 0 when the list
// or the folder is gone.
int AdvanceAfterMark(char letter);
void ThreadListPageUp();
void ThreadListPageDown();
// The thread list's keys before the list box sees them: 0 handled, 1 left
// to the list.
int ThreadListKey(int key);
// The thread list's keyboard-move flag: 2 once Up or Down moved the caret.
int ThreadListKeyboardMove();
LRESULT CALLBACK ThreadListSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SubclassThreadList(HWND list);


// The next unread message: a reply in the thread (the new position, 0 when
// none: "No more replies in thread."), else the next folder with new
// messages ("No new messages"); the companion of a folder (a Dravenet
// section and its library, a topic and its file list).
long NextReply();
// Goes to a message: number 0 asks for one ("Goto Message Number"), or with
// a message id offers to collect it; a number the folder lacks may be
// followed to a forum's other section or collected from the service.
void GotoMessage(long number, const char* messageId);
// A message the open folder does not store: "Message not found. Collect
// message from Service ?" queues "readnum" for it (not in local folders).
void OfferToCollect(long number);
void NextNewMessage();
void GotoFolder(const char* name);
// Set when a folder was switched to: the next folder is sought in its
// conference first.
extern bool g_sameConferenceFirst;

// The context menus at a client point of a window, and how each is adjusted
// to the browser's state before it is shown.
void ShowMvwMenu(HWND window, POINT point);
void ShowThreadMenu(HWND window, POINT point);
void ShowZoomMenu(HWND window, POINT point);
void PrepareMvwMenu(HMENU menu);
void PrepareThreadMenu(HMENU menu);
void PrepareZoomMenu(HMENU menu);

// Follows a link as a double click does (FollowLinkWith, run).
void FollowLink(const char* url);
// What a link hands on to other parts. pgpDecodeMessage: the PGP notice's
// work on the message on view (by default `PgpDecodeMessage`).
struct FollowLinkHooks {
  void (*pgpDecodeMessage)();
};
extern FollowLinkHooks g_followLinkHooks;
extern const FollowLinkHooks kDefaultFollowLinkHooks;
// A link by its prefix; an empty link takes the view's selection or the
// link chooser's pick. run: a file link is to be run; print: printed.
void FollowLinkWith(const char* link, bool run, bool print);
// Opens an address through the shell, else through the browser of its
// scheme's registry command; 32 or more on success.
int LaunchUrl(const char* address, bool print);
struct BrowserOps;
// Operate on Message (1476) and the pane bar's double click.
void AddFollowLinkOperations(BrowserOps& ops);

struct TopicOpenHooks;
struct WindowClassProcs;
struct MessageViewHooks;
// The browser's members of the lower tables that call it, each added to the
// table a builder of start-up fills: the open topic's, the window classes
// (the bookmark manager's and the list window's too), the thread list's, the
// message view's order. The MessageBase window adds its own (mbw.h).
void AddBrowserTopicOpenHooks(TopicOpenHooks& hooks);
void AddBrowserWindowClasses(WindowClassProcs& procs);
void AddBrowserStateHooks(BrowserHooks& hooks);
void AddBrowserMessageViewHooks(MessageViewHooks& hooks);
// The browser's operations and questions, built from its functions;
// start-up installs the table whole (g_browserOps).
BrowserOps BrowserOperations();
// The browser's commands and questions.
void AddBrowserCommandOperations(BrowserOps& ops);
// The bookmark table loaded and saved for the user, the current set.
void AddBookmarkFileOperations(BrowserOps& ops);
// Find and Find Again (1148, 1238), Find New Messages to Me and Search Membership.
void AddFindOperations(BrowserOps& ops);
// The back-history: recorded as the browser shows messages, Previous Message
// (1469) goes back; emptied for each user who logs in.
void AddBackHistoryHooks(BrowserHooks& hooks);
void AddBackHistoryOperations(BrowserOps& ops);
// Rejoin Folders (1167) through the "Unjoined" dialog or the "Resigned" set.
void AddRejoinOperations(BrowserOps& ops);
// The Bookmark Manager window (1109) on the current set.
void AddBookmarkManagerHooks(BrowserHooks& hooks);
void AddBookmarkManagerClass(WindowClassProcs& procs);
void AddBookmarkManagerOperations(BrowserOps& ops);
// Print (1188) of the open message, the selection, a composite folder or the
// address book; Page Setup (1468) with the stored margins; Save As (1147) of
// the selected messages to the message file.
void AddPrintOperations(BrowserOps& ops);
// Prints every line of an edit control (`isListBox` false) or every row of a
// list box: a file list window's rows read from its file, else the rows'
// texts, else each row's data as a text.
void PrintListBox(HWND window, bool isListBox, bool isFileList);
// The system dialogs printing and Save As run, so that a test can answer them.
struct PrintHooks {
  BOOL(WINAPI* printDlg)(LPPRINTDLGA request);
  BOOL(WINAPI* pageSetupDlg)(LPPAGESETUPDLGA request);
  BOOL(WINAPI* saveFileName)(LPOPENFILENAMEA request);
};
extern const PrintHooks kDefaultPrintHooks;
extern PrintHooks g_printHooks;
void ClearBackHistory();
// "Clear all bookmarks in set %d ?" for the current set; on Yes the set's
// bit goes from every bookmark and the file is written. Returns IDYES, IDNO
// or IDCANCEL: a caller filling the set stops on Cancel and adds without
// clearing on No.
int ClearBookmarkSet();
// Clears the bits everywhere without asking: saved, and read back only after
// a good save.
void ClearBookmarkSetBits(uint32_t bits);
// Mark as Read (1172 and 1175) on the open topic or the MessageBase window's
// selected folders.
void AddMarkAllReadOperations(BrowserOps& ops);

// The message view as a pane: its subclass, and how often "acronyms.lst"
// was read (it is read again only when it changes).
LRESULT CALLBACK MessageViewSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SubclassMessageView(HWND view);
long AcronymFileReads();
// Toggles "Fixed Font" and makes the view again, showing the message anew.
void RecreateMessageView();

// Folder names for other windows: the folder the user works on (the
// MessageBase window's single selection while it is active, else the open
// folder; empty before start-up ends) and the folder of the selected line
// ("local" when none and a folder is open).
const char* CurFolderName();
const char* SelFolderName();
// The status bar's counts: unread messages in shown folders and in mail.
void UpdateFolderView();
// The sibling section of the open Dravenet forum whose index holds the
// number; empty when none does (a damaged index is passed over).
const char* FindMessageSection(long number);
// The number a folder's ".id" file gives for a message id, searching the
// folders whose names begin with `folder`, which becomes the name of the
// folder it was found in; 0 when none.
long FindMsgIdNumber(char* folder, size_t size, const char* messageId);
// The information file of the folder a MessageBase line names (up to its
// tab) in a list window, or the box that says it is not here yet.
void ShowFolderInformation(const char* line);

// The pane bar's text (tests read it).
const char* PaneBarText();
// The information bar's font (the "Infobar" appearance entry) and the bar's
// height: "Wg" in that font and 7 pixels, 28 in a composite folder.
HFONT InfoBarFont();
int InfoBarHeight();

// The message view until the reading subsystem provides it: creating it in
// the browser and showing a message in it. Without it the view is an empty
// pane; a create that gives no window leaves the folder unshown.
struct BrowserViewHooks {
  HWND (*create)(HWND browser);
  void (*show)(HWND view, long number);
};
extern BrowserViewHooks g_browserViewHooks;
extern const BrowserViewHooks kDefaultBrowserViewHooks;

// The browser's thread list: preparing the open folder (thread file, row
// cache, thread order), filling the VLBCLASS list, expanding and collapsing
// threads, moving between unread messages and painting the rows.
#pragma once
#include <windows.h>

#include <cstdint>

#include "browser/browser_state.h"
#include "browser/thread_row_text.h"
#include "msgbase/records.h"

// Thread order of the open folder.
int PrepareThreadOrder();
int syn_scan(int firstSlot, uint16_t hideMask, int kept);
int BuildChronoOrder(int firstSlot, uint16_t hideMask);
int SynNodeOfMessage(long number);
// The order commands IDM_ORDER_THREADS to IDM_ORDER_REVERSE_CHRONOLOGICAL.
void SetMessageOrder(int command);
int MessageOrderCommandValue(int command);  // 0 for another command
// Closes the thread file and frees the row cache.
void ReleaseThreadOrder();

// The row cache and the thread file.
constexpr int kRowCacheRows = 400;
constexpr int kRowCacheRowBytes = 130;
int BuildThreadRow(char* row, int node);  // row: 125 bytes (ThreadRecord); 1 read, 0 not
void RefreshThreadRow(long number);
int RowCacheSlotOf(int node);  // the node's cache row, -1 none
long ThreadFileReads();        // records read from the thread file so far

// The list.
void FillThreadList();
void ThreadListNotify(int code);
void ExpandThread();
void CollapseThread();
int CurrentThreadCollapsed();
void NoteCurrentMessage(const char* folder);
// The hidden window's title tells outside programs where the reader is:
// "folder,number,folder,number,", the message shown now and the one shown
// before it (the same one until a second is shown). NoteReaderPosition
// records a message shown; AnnounceReaderPosition sets the title again.
void NoteReaderPosition(const char* folder, long number);
void AnnounceReaderPosition();
void SyncCurrentMessage();
typedef void (*SelectionCallback)(bool first, int indexSlot, int node);
int ApplyToSelection(SelectionCallback callback, bool wholeThread);
// The callback for each message of the Bookmark Manager's selected lines (or,
// with wholeSet or no manager, of the current set), each folder opened
// quietly in turn and the reading position given back after; the node is -1.
// Returns the number of lines or pairs walked, 0 when none.
int ForEachBookmarkedMessage(SelectionCallback callback, bool wholeSet);
long CountUnreadInThread(long number, bool countAll);
// The messages of the number's thread not read or locked unread: by the
// index's reply links in the chronological order or without an order, else
// along the thread order.
long CountThreadUnread(long number);
// The messages of the number's thread, its root with every reply; 0 when the
// number is not in the list.
long CountThreadMessages(long number);
// Sets read on every unread message of the number's thread; how many were
// unread (0 after "Error: loop overrun").
long MarkThreadRead(long number);
unsigned ThreadSummary(long number);
void NextUnreadInFolder(unsigned flags);
void MarkReadAndAdvance(unsigned flags);
// Next Unread Message in the open folder: the message on show counts as read
// (unless locked unread) and the next unread one is selected, in this folder
// or, from its last, in the next folder with unread messages.
void SelectNextUnread();
void RefreshGhostRows();
// The rows' bookmark marks made those of the current set, and repainted.
void RefreshBookmarkMarks();
int SelectMessage(long number, const char* folder, int show);
void PaintThreadRow(HWND list, int id, int row, int32_t node, HDC dc, const RECT* rect, BOOL caretWithFocus,
                    BOOL selected);

// Flags of NextUnreadInFolder.
enum : unsigned {
  kNextUnreadMayLeaveFolder = 0x1,
  kNextUnreadLeaveFolderNow = 0x2,
};

// Bits of ThreadSummary.
enum : unsigned {
  kSummaryAllDeleted = 0x0002,
  kSummaryBookmarked = 0x0004,
  kSummaryAllKept = 0x0008,
  kSummaryDownload = 0x0010,
  kSummaryUnreadLock = 0x1000,
  kSummarySomeKept = 0x4000,
  kSummarySomeDeleted = 0x8000,
};

// The state icons.
enum StateIcon {
  kIconFolder,
  kIconOpenFolder,
  kIconDown,
  kIconHeader,
  kIconUnread,
  kIconKeep,
  kIconDelete,
  kIconMark,
  kIconGhost,
  kIconWithdraw,
  kIconUnreadThread,
  kIconFileDown,
  kIconKeepThread,
  kIconDeleteThread,
  kIconKeepDeleteThread,
  kIconDownload,
  kIconReadLock,
  kIconReadLockThread,
  kStateIconCount
};
void LoadStateIcons();
void FreeStateIcons();
HBITMAP StateIconBitmap(int icon, bool selected);
// Copies an icon to (x, y), no more than `height` pixels of it.
void DrawStateIcon(HDC dc, int icon, bool selected, int x, int y, int height);

// Files of the open folder's announcements: downloaded ones and requested
// ones, loaded when the folder opens.
void LoadDownloadedFiles();
void LoadQueuedDownloads();
// Frees both lists (the folder is closed).
void FreeDownloadLists();
bool IsFileDownloaded(long number);
bool IsDownloadQueued(long number);

// How the open folder shows its authors (thread rows, information bar);
// ReadAuthorRules takes the service settings they need when a folder opens.
void ReadAuthorRules();
AuthorShowRules OpenFolderAuthorRules();

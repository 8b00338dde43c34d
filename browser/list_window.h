// The file and library list windows "Old Thistle": a text file's lines in a
// read-only list that holds only where each line begins and reads the file
// as rows are drawn; up to three action buttons hand the selected lines to
// the window's owner.
#pragma once
#include <windows.h>

#include <string>

// Called for each selected line, last row first, when an action button is
// pressed (action 0, 1 or 2; a double click is 0). The lines come cut at 79
// characters; the previous line is empty for the first row.
using FileListCallback = int (*)(const char* line, const char* previous, void* userData, int action, HWND list,
                                 int row, HANDLE file);

// Opens `path` in a list window titled `title`. A caption that is empty
// hides its button; a first caption beginning with "~" hides the first
// button and makes the file temporary: it is erased when the window closes.
// A first button captioned "Copy" copies the selected lines instead of
// calling back. `userData` comes from std::malloc and is freed with the
// window. False, quietly, when eight list windows are open or the file
// cannot be opened.
bool OpenFileList(const char* title, const char* path, const char* caption1, const char* caption2,
                  const char* caption3, FileListCallback callback, void* userData);

// Row `row` of a list window's list box, read from its file (at most
// `limit` characters), as it is in the file or as it is drawn; false when
// `list` is not such a list.
bool FileListRowText(HWND list, int row, size_t limit, bool asDrawn, std::string* text);

// A row picture for an owner-drawn list: the bitmap resource `name`, sized
// to the font's row (at least 20 pixels wide) when `font` is given with
// `fitToFont`, else at its own size, its white pixels in the row's
// background (highlight when selected, else the window colour). The caller
// deletes it; null when there is no such bitmap.
HBITMAP DrawListBitmap(const char* name, bool selected, HFONT font, bool fitToFont);

struct FileListHooks;
struct WindowClassProcs;
// The list window's class, and its opening of a library's list and refresh
// after queued downloads in the file window's table.
void AddListWindowClass(WindowClassProcs& procs);
void AddListWindowFileListHooks(FileListHooks& hooks);

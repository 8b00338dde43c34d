// The section and library lists other dialogs show (Win32): lists filled
// from a forum's .nam file, the collection file rebuilt for a selection
// file, the libraries a search covers, the library an upload goes to.
#pragma once
#include <windows.h>

#include <cstddef>

// The section list buffers RequestLibraryListSel reads and writes hold this
// many bytes (4095 characters).
enum : size_t { kLibrarySectionsSize = 4096 };

// Fills a list box or combo box with the sections (or, for a heading
// beginning with "L", the libraries) of the folder's forum; an empty folder
// is the current one. Returns 1.
int LoadListBox(HWND control, const char* folder, const char* heading);
// As LoadListBox with the forum's message sections; another service's
// plain section list for a folder outside Dravenet.
int ChooseFolderSections(HWND control, const char* folder);
// Rebuilds confs.clt and the selection file from that file and the
// service's .nam files.
void SelectMessageSections(const char* service, const char* selectionFile);
// A resigned section is collected no more.
void EditMessageSections(const char* folder);
// "LibListsSel" over the folder's libraries (empty: the current folder);
// sections holds kLibrarySectionsSize bytes, the numbers chosen blank-
// separated, and gets the new choice on OK. The dialog's result.
int RequestLibraryListSel(const char* folder, char* sections);
// Asks for a service and loads its known libraries; true when there are any.
bool SelectLibrary();
// "SelLibrary": the chosen library ("forum/L<n>") goes to the upload's
// buffer and `out` (size bytes) becomes its local file-list name; 0 when
// cancelled.
int SelLibrary(char* out, size_t size);
// Writes libs.lst for the listed libraries.
void SaveLibraryList();
// The library the next Dravenet upload goes to; emptied after each upload.
extern char g_chosenLibrary[260];

INT_PTR CALLBACK LibListsSelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SelLibraryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct MaintenanceHooks;
// EditMessageSections for the message base's maintenance.
void AddSectionMaintenanceHooks(MaintenanceHooks& hooks);

// A dialog control's text and check state, the way every dialog reads them,
// a window's text, and the module the program's dialogs come from.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The control's whole text, however long.
std::string DlgItemString(HWND dialog, int id);
// Its first `limit` characters, for a field stored in so many.
std::string DlgItemString(HWND dialog, int id, size_t limit);
// A window's whole text; empty for no window.
std::string WindowString(HWND window);
// The program's instance, whose resources the dialogs load; the running
// module where none was given (a test's).
HINSTANCE ProgramModule();
// The text of a combo box's chosen row; empty when none is chosen.
std::string ComboSelectionText(HWND dialog, int id);
// The text of a list box's row; empty when there is no such row.
std::string ListRowText(HWND list, int index);
// Every row of a list box, top down.
std::vector<std::string> ListRows(HWND list);
// The selected rows of a multiple-selection list box go to the other list.
void MoveSelectedRows(HWND from, HWND to);
bool IsDlgChecked(HWND dialog, int id);
void SetDlgChecked(HWND dialog, int id, bool on);

// A dialog control's text and check state, the way every dialog reads them.
#pragma once
#include <windows.h>

#include <string>

// The control's whole text, however long.
std::string DlgItemString(HWND dialog, int id);
// The text of a combo box's chosen row; empty when none is chosen.
std::string ComboSelectionText(HWND dialog, int id);
// The text of a list box's row; empty when there is no such row.
std::string ListRowText(HWND list, int index);
bool IsDlgChecked(HWND dialog, int id);
void SetDlgChecked(HWND dialog, int id, bool on);

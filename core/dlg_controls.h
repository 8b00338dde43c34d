// A dialog control's text and check state, and moving a control's contents
// (edit, list box, combo box) into a string list and back, so a dialog's
// entries survive between openings.
#pragma once
#include <windows.h>

#include <string>

#include "core/str_list.h"

// Both return 1 and change nothing for a control of another class, else 0.
int SaveDlgControls(CStrList& list, HWND control, bool append);
int RestoreDlgControls(CStrList& list, HWND control, bool append);

// The control's whole text, however long.
std::string DlgItemString(HWND dialog, int id);
// The text of a combo box's chosen row; empty when none is chosen.
std::string ComboSelectionText(HWND dialog, int id);
// The text of a list box's row; empty when there is no such row.
std::string ListRowText(HWND list, int index);
bool IsDlgChecked(HWND dialog, int id);
void SetDlgChecked(HWND dialog, int id, bool on);

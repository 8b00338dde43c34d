// What the toolbox's connection dialogs share: their context property, their
// placing, the help key and the end of OK and Cancel.
#pragma once
#include <string>

#include "commkit.h"

namespace conndlg {

HINSTANCE Instance();

// Each dialog keeps its context under LPCON.
void SetContext(HWND window, void* context);
void* ContextPointer(HWND window);
template <class T>
T* Context(HWND window) {
  return static_cast<T*>(ContextPointer(window));
}
void DropContext(HWND window);

// Centred over the owner, or over the screen when it would not fit there or
// there is no owner.
void Centre(HWND dialog, bool topmost);

// A notice to a client window; 0 when there is none.
LRESULT Notify(HWND window, unsigned code, LPARAM lParam);

std::string TextOf(HWND window);

// F1 in any control of the dialog sends notice 775 to its owner.
void HelpKeyForControls(HWND dialog);

// The end the dialogs' OK and Cancel share: OK takes the dialog's result
// from `accept` (which stores what the dialog edited), Cancel ends it with
// `cancelled`; other commands are left to the dialog.
inline INT_PTR EndOnOkOrCancel(HWND dialog, WPARAM wParam, INT_PTR (*accept)(HWND dialog), INT_PTR cancelled = 0) {
  switch (LOWORD(wParam)) {
    case IDOK: EndDialog(dialog, accept(dialog)); return TRUE;
    case IDCANCEL: EndDialog(dialog, cancelled); return TRUE;
    default: return FALSE;
  }
}

}  // namespace conndlg

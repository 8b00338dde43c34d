// The control's file dialogs and the commands that open, start and save
// documents through them.
#include "wrx/wrx_block.h"
#include "wrx/wrx_dlgmodel.h"
#include "wrx/wrx_picture.h"

#include <commdlg.h>

#include <cstring>
#include <string>

const char kWrxSaveFilter[] =
    "KVQ Format(*.KVQ)|*.KVQ|Text Format(*.TXT)|*.TXT|Text with Line Breaks|*.TXT|Rich Text Format(*.RTF)|*.RTF|";
const char kWrxOpenFilter[] = "KVQ Format(*.KVQ)|*.KVQ|Text Format(*.TXT)|*.TXT|Rich Text Format(*.RTF)|*.RTF|";

const char kWrxPictureFilter[] = "Bitmap Files(*.BMP)|*.BMP|Metafiles(*.WMF)|*.WMF|";
const char kWrxBitmapFilter[] = "Bitmap Files(*.BMP)|*.BMP|";
const char kWrxMetafileFilter[] = "Windows Metafiles(*.WMF)|*.WMF|";

namespace {

// Takes the chosen name as the window's own when it fits the record, so
// that the next save goes where this one went.
void TakeName(WrxWindow* w, const char* name) {
  if (strlen(name) < sizeof w->arg.fileName) {
    strncpy(w->arg.fileName, name, sizeof w->arg.fileName - 1);
    w->arg.fileName[sizeof w->arg.fileName - 1] = 0;
  }
}

int SaveTo(WrxWindow* w, const char* name) {
  if (!WrxSaveNamed(w, name, true)) return 0;
  TakeName(w, name);
  return 1;
}

// Asks whether a modified document is saved first: 0 when the user cancels
// or the save fails.
int SaveQuestion(WrxWindow* w) {
  if (w->modified <= 0 || w->arg.readOnly) return 1;
  const int answer = WrxAsk(w, 127, "", MB_YESNOCANCEL);
  if (answer == IDCANCEL) return 0;
  if (answer != IDYES) return 1;
  // An unnamed document asks for its name in the save itself.
  return WrxSave(w, w->arg.fileName);
}

}  // namespace

int GetWrxFileName(WrxWindow* w, int open, char* name, size_t size, const char* filter) {
  const std::string filters = wrxdlg::FilterForDialog(filter);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = w->hwnd;
  ofn.lpstrFilter = filter ? filters.c_str() : nullptr;
  ofn.nFilterIndex = !filter ? 0 : open ? 1 : DWORD(wrxdlg::SaveFilterIndex(w->arg.saveType, w->plainText != 0));
  ofn.lpstrFile = name;
  ofn.nMaxFile = DWORD(size);
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_SHOWHELP;
  // Open asks for a file that is there: a missing one would otherwise reach
  // the question whose No gives up the window.
  ofn.Flags |= open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT;
  w->dialogOpen = 1;
  const BOOL ok = open ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
  w->dialogOpen = 0;
  if (ok && !open && filter) w->arg.saveType = int32_t(ofn.nFilterIndex) - 1;
  if (IsWindow(w->hwnd)) {
    SetFocus(w->hwnd);
    MSG msg;
    while (PeekMessageA(&msg, w->hwnd, WM_MOUSEFIRST, WM_MOUSEWHEEL, PM_REMOVE)) {}
  }
  return ok ? 1 : 0;
}

int WrxSaveAs(WrxWindow* w, char* name, size_t size) {
  if (w->arg.inputKind == 'B' || !name || size == 0) return 0;
  if (!GetWrxFileName(w, 0, name, size, kWrxSaveFilter)) return 0;
  return SaveTo(w, name);
}

int WrxOpenDocument(WrxWindow* w, const char* fileName) {
  if (w->arg.inputKind == 'B') return 0;
  if (!SaveQuestion(w)) return 0;
  const char* name = fileName ? fileName : "";
  // A name that cannot be read keeps the document and the window as they are.
  if (!ReadWrxFile(w->hwnd, name)) return 0;
  // The old document's fonts that no window uses any more go.
  PurgeFontCache();
  SetWindowTextA(w->hwnd, name);
  return 1;
}

int WrxFileOpen(WrxWindow* w) {
  if (w->arg.inputKind == 'B') return 0;
  char name[2048] = "";
  if (!GetWrxFileName(w, 1, name, sizeof name, kWrxOpenFilter)) return 0;
  if (wrxdlg::SameFileName(name, w->arg.fileName)) return 1;
  return WrxOpenDocument(w, name);
}

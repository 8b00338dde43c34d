// The subclass of the editor's one-line fields (To, Cc, Bcc, Subject, the
// fax fields): Enter moves on to the next field, the typing aids of the body
// (not in address fields), overwrite mode and the status timer.
#include <windows.h>

#include <string>

#include "compose/addr_book_window.h"
#include "compose/compose.h"
#include "compose/editor_internal.h"
#include "core/dlg_items.h"
#include "core/user_settings.h"

namespace {

constexpr UINT_PTR kStatusTimer = 1;
constexpr UINT kStatusDelay = 1500;
// One field timer for all editors.
bool g_fieldTimer = false;

EditorState* StateOfField(HWND field) { return EditorStateOf(GetParent(field)); }

bool IsAddressField(EditorState* s, HWND field) {
  return !s->bFaxing && (field == s->toEdit || field == s->ccEdit || field == s->bccEdit);
}

void RestartTimer(HWND field) {
  if (g_fieldTimer) KillTimer(field, kStatusTimer);
  SetTimer(field, kStatusTimer, kStatusDelay, nullptr);
  g_fieldTimer = true;
}

void OnTimer(EditorState* s, HWND field) {
  KillTimer(field, kStatusTimer);
  g_fieldTimer = false;
  if (ActiveEditorWindow() == s->window) RefreshEditorStatus(s, field);
}

// Enter: a trailing ';' of an address goes, the caret to the start, the focus
// to the next control.
void MoveToNextField(EditorState* s, HWND field) {
  if (IsAddressField(s, field)) {
    std::string text = WindowString(field);
    if (!text.empty() && text.back() == ';') {
      text.pop_back();
      SetWindowTextA(field, text.c_str());
    }
  }
  SendMessageA(field, EM_SETSEL, 0, 0);
  HWND next = GetNextDlgTabItem(s->window, field, FALSE);
  if (next) SetFocus(next);
}

// The field whose text ends in a suggested completion, selected.
HWND g_completionField = nullptr;

// Enter or ';' takes a pending completion, Escape drops it; true when the
// character was for it.
bool OnPendingCompletion(HWND field, unsigned char c) {
  if (g_completionField != field) return false;
  g_completionField = nullptr;
  if (c == '\r' || c == ';') {
    std::string text = WindowString(field) + ";";
    SetWindowTextA(field, text.c_str());
    const int end = static_cast<int>(text.size());
    SendMessageA(field, EM_SETSEL, end, end);
    return true;
  }
  if (c == 27) {
    SendMessageA(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(""));
    return true;
  }
  return false;
}

// What follows a pending completion and the address completion: typing aids
// outside the address fields, overwrite mode, Enter.
bool OnChar(EditorState* s, HWND field, WPARAM ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (!IsAddressField(s, field)) ApplyTypingAids(field, c);
  if (TypeOverwriting(s, field, c)) return true;
  if (c == '\r') {
    MoveToNextField(s, field);
    return true;
  }
  return false;
}

// The character goes in first; then the name being typed is completed.
LRESULT TypeAndComplete(WNDPROC original, HWND field, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallWindowProcA(original, field, WM_CHAR, wParam, lParam);
  DWORD from = 0, to = 0;
  SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  if (from == to && CompleteFieldNickname(field)) g_completionField = field;
  return result;
}

// The address fields have their own menu, the subject the edit control's and
// the other fields none; false leaves the click to the control.
bool OnRightButtonUp(EditorState* s, HWND field, LPARAM lParam) {
  if (IsAddressField(s, field)) {
    AddressPopupMenu(field, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    return true;
  }
  return field != s->subjectEdit;
}

LRESULT OnFieldChar(EditorState* s, WNDPROC original, HWND field, WPARAM wParam, LPARAM lParam) {
  const bool address = IsAddressField(s, field);
  if (address && OnPendingCompletion(field, static_cast<unsigned char>(wParam))) return 0;
  // Completion comes before overwrite mode: a name typed over an address is
  // still completed.
  if (address && g_user.autoComplete && wParam >= 32 && wParam != 127)
    return TypeAndComplete(original, field, wParam, lParam);
  if (OnChar(s, field, wParam)) return 0;
  // An Escape the field had no use for: the editor's Cancel goes on.
  if (wParam == 27 && address) return 1;
  return CallWindowProcA(original, field, WM_CHAR, wParam, lParam);
}

LRESULT CALLBACK FieldEditProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  EditorState* s = StateOfField(field);
  if (!s || !s->fieldEditProc[1]) return DefWindowProcA(field, message, wParam, lParam);
  auto original = reinterpret_cast<WNDPROC>(s->fieldEditProc[1]);
  switch (message) {
    case WM_SETFOCUS:
    case WM_KEYUP:
    case WM_LBUTTONUP: RestartTimer(field); break;
    case WM_TIMER:
      if (wParam == kStatusTimer) OnTimer(s, field);
      break;
    case WM_CHAR: return OnFieldChar(s, original, field, wParam, lParam);
    case WM_GETDLGCODE:
      // Enter and Tab reach the field rather than the frame's dialog keys.
      return CallWindowProcA(original, field, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_RBUTTONUP:
      if (OnRightButtonUp(s, field, lParam)) return 0;
      break;
    default: break;
  }
  return CallWindowProcA(original, field, message, wParam, lParam);
}

}  // namespace

void SubclassFieldEdit(EditorState* s, HWND edit) {
  s->fieldEditProc[0] = reinterpret_cast<void*>(FieldEditProc);
  LONG_PTR old = SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FieldEditProc));
  if (!s->fieldEditProc[1]) s->fieldEditProc[1] = reinterpret_cast<void*>(old);
}

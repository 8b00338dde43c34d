/*
 * Reads and writes dialog controls through the ANSI Windows calls and returns their text as
 * std::string. Each text read asks for the length first and sizes a buffer one larger, so no fixed
 * buffer cuts the text; a failed read or a missing row gives an empty string. ListRows and
 * MoveSelectedRows build on ListRowText. ProgramModule takes the instance from g_app and falls
 * back to the running module.
 */
#include "core/dlg_items.h"

#include <vector>

#include "core/appstate.h"

std::string DlgItemString(HWND dialog, int id) {
  std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(GetDlgItem(dialog, id))) + 1);
  GetDlgItemTextA(dialog, id, text.data(), static_cast<int>(text.size()));
  return text.data();
}

// The limit counts bytes: "abcdefghij" with limit 4 gives "abcd".
std::string DlgItemString(HWND dialog, int id, size_t limit) { return DlgItemString(dialog, id).substr(0, limit); }

std::string WindowString(HWND window) {
  std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1);
  GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
  return text.data();
}

HINSTANCE ProgramModule() { return g_app.instance ? g_app.instance : GetModuleHandleA(nullptr); }

std::string ComboSelectionText(HWND dialog, int id) {
  const LRESULT at = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return "";
  const LRESULT length = SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0);
  // A negative length leaves a one-byte buffer, so the result is empty.
  std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1);
  SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

std::string ListRowText(HWND list, int index) {
  if (index < 0) return "";
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) return "";
  std::vector<char> text(static_cast<size_t>(length) + 1);
  if (SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data())) == LB_ERR)
    return "";
  return text.data();
}

std::vector<std::string> ListRows(HWND list) {
  std::vector<std::string> rows;
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) rows.push_back(ListRowText(list, i));
  return rows;
}

void MoveSelectedRows(HWND from, HWND to) {
  // From the last up, so deleting a row moves none still to be looked at.
  for (int i = static_cast<int>(SendMessageA(from, LB_GETCOUNT, 0, 0)) - 1; i >= 0; --i) {
    if (SendMessageA(from, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
    const std::string row = ListRowText(from, i);
    SendMessageA(from, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
    SendMessageA(to, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
}

bool IsDlgChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void SetDlgChecked(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

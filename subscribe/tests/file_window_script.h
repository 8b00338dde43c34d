// What the file window's in-process program tests share: the answers their
// scripts give the program's boxes, prompts and status line, and the window's
// rows and buttons as a user sees and presses them.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "app/shell_state.h"
#include "resources/subscribe_ids.h"
#include "tests/support/frame_script.h"

namespace filewindowscript {

inline std::vector<std::string> g_boxes;
inline std::vector<std::string> g_status;
inline void (*g_programStatus)(const char*) = nullptr;

// Boxes are answered Yes and kept for the test to read.
inline int AnswerYes(HWND, const char* text, const char*, UINT) {
  g_boxes.push_back(text);
  return IDYES;
}
// Status texts are kept and still shown.
inline void RecordStatus(const char* text) {
  if (text && *text) g_status.push_back(text);
  g_programStatus(text);
}
// The prompts keep what they suggest.
inline bool KeepSuggestion(const char*, const char*, char* answer, size_t, bool) { return answer[0] != 0; }

inline HWND Child(const char* className) { return FindWindowExA(g_shell.mdiClient, nullptr, className, nullptr); }
inline HWND Window() { return Child("Tandry Ale"); }
inline HWND List() { return GetDlgItem(Window(), IDC_FILES_LIST); }

inline std::vector<std::string> Rows() {
  std::vector<std::string> rows;
  const int n = static_cast<int>(SendMessageA(List(), LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char row[400] = "";
    if (SendMessageA(List(), LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof row))
      SendMessageA(List(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
    rows.push_back(row);
  }
  return rows;
}

inline void Press(int id) {
  PostMessageA(Window(), WM_COMMAND, id, 0);
  framescript::Turns(3);
}

}  // namespace filewindowscript

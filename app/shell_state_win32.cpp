#include "app/shell_state.h"

// The program's one frame and its windows, which every part reaches.
ShellWindows g_shell;

// The message loop is one for the process: every modeless window it hands keys to.
ModelessRow g_modelessWindows[MODELESS_ROWS];

bool AddModelessWindow(HWND window) {
  for (ModelessRow& row : g_modelessWindows) {
    if (row.window) continue;
    row = {window, 0};
    return true;
  }
  return false;
}

void RemoveModelessWindow(HWND window) {
  for (ModelessRow& row : g_modelessWindows)
    if (row.window == window) row = {nullptr, 0};
}

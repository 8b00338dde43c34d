/*
 * Provides the default class table, whose owner slots are empty and whose shared-control slots
 * succeed without registering anything, except the WRX class. It also holds helpers that the MDI
 * children share, all working in g_shell.mdiClient: OpenMdiChildAt creates a child there by
 * WM_MDICREATE, FindMdiChild finds one by its class name, and DefChildProc rebuilds the main menu
 * on each activation. NextFocus cycles the focus among a window's sibling controls, and TidyMenu
 * cleans a menu recursively.
 */
#include "app/window_classes.h"

#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "core/user_settings.h"
#include "core/resstr.h"
#include "core/text1252.h"
#include "msgbase/service_config.h"
#include "wrx/wrx.h"

namespace {

BOOL NoControl(HINSTANCE) { return TRUE; }

bool IsClass(HWND window, const char* name) {
  char className[64] = "";
  GetClassNameA(window, className, sizeof className);
  return SameText1252(className, name);
}

// A pop-up's state holds its item count in the high byte, so test for a pop-up first.
bool IsSeparator(HMENU menu, int position) {
  return !GetSubMenu(menu, position) && (GetMenuState(menu, position, MF_BYPOSITION) & MF_SEPARATOR);
}

}  // namespace

// Classes whose owners are not wired in are left to them: an owner that
// registers its class itself finds the name free.
const WindowClassProcs kDefaultWindowClassProcs = {
    nullptr, nullptr, nullptr,   nullptr,   nullptr,   nullptr,   nullptr,          nullptr,
    nullptr, nullptr, nullptr,   nullptr,   nullptr,   nullptr,   nullptr,          nullptr,
    nullptr, nullptr, NoControl, NoControl, NoControl, NoControl, RegisterWrxClass,
};
// A seam for the whole process: the program installs its classes at start-up, tests theirs.
WindowClassProcs g_windowClassProcs = kDefaultWindowClassProcs;

LRESULT DefChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Both the child losing activation and the child gaining it get WM_MDIACTIVATE, so one switch
    // rebuilds the menu twice; the message still goes on to DefMDIChildProcA.
    case WM_MDIACTIVATE: g_serviceConfigHooks.rebuildMainMenu(); break;
  }
  return DefMDIChildProcA(window, message, wParam, lParam);
}

bool IsActiveChildMaximized(HWND mdiClient) {
  BOOL maximised = FALSE;
  // WM_MDIGETACTIVE reports the active child's maximized state through the BOOL; with no active
  // child the result is FALSE.
  SendMessageA(mdiClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised));
  return maximised != FALSE;
}

void NextFocus(bool forward) {
  HWND focus = GetFocus();
  if (!focus) return;
  char className[49] = "";
  GetClassNameA(focus, className, sizeof className);
  bool takeButtons = SameText1252(className, "button") || SameText1252(className, "listbox") ||
                     SameText1252(className, "combobox") || SameText1252(className, "VLBCLASS");
  HWND parent = GetParent(focus);
  HWND candidate = focus;
  for (;;) {
    HWND next = GetWindow(candidate, forward ? GW_HWNDNEXT : GW_HWNDPREV);
    // Past the last sibling the search wraps to the first child of the focus's parent (or, going
    // backward, to the last one), so the cycle stays within one window.
    if (!next) next = GetWindow(parent ? GetWindow(parent, GW_CHILD) : candidate, forward ? GW_HWNDFIRST : GW_HWNDLAST);
    candidate = next;
    // Arriving back at the focus means no other control qualifies, and the focus window itself is
    // passed to FocusIfActive.
    if (!candidate || candidate == focus) break;
    RECT client;
    GetClientRect(candidate, &client);
    if (IsClass(candidate, "static") || !IsWindowEnabled(candidate) || !IsWindowVisible(candidate) || client.right == 0)
      continue;
    if (!takeButtons && IsClass(candidate, "button")) continue;
    break;
  }
  if (!candidate) return;
  FocusIfActive(candidate);
}

int TidyMenu(HMENU menu) {
  // The count is read on every pass because each deletion shifts the later items down; i advances
  // only past an item that is kept.
  for (int i = 0; i < GetMenuItemCount(menu);) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      TidyMenu(sub);
      int n = GetMenuItemCount(sub);
      // For example, a pop-up of separator, A, separator, separator loses two separators in the
      // recursion and its last one here, which leaves just A.
      if (n > 0 && IsSeparator(sub, n - 1)) DeleteMenu(sub, n - 1, MF_BYPOSITION);
      if (GetMenuItemCount(sub) == 0) {
        DeleteMenu(menu, i, MF_BYPOSITION);
        continue;
      }
      ++i;
      continue;
    }
    if (IsSeparator(menu, i) && (i == 0 || IsSeparator(menu, i - 1))) {
      DeleteMenu(menu, i, MF_BYPOSITION);
      continue;
    }
    ++i;
  }
  return GetMenuItemCount(menu);
}

HWND FindMdiChild(const char* className) {
  return g_shell.mdiClient ? FindWindowExA(g_shell.mdiClient, nullptr, className, nullptr) : nullptr;
}

HWND OpenMdiChildAt(const char* className, const char* title, const WindowPlacement* place, LPARAM param) {
  if (!g_shell.mdiClient) return nullptr;
  // A place with zero width or height, or a left of CW_USEDEFAULT, counts as never kept and gets
  // the default placement.
  const bool kept = place && place->width > 0 && place->height > 0 && place->left != CW_USEDEFAULT;
  MDICREATESTRUCTA create = {className,
                             title,
                             GetModuleHandleA(nullptr),
                             kept ? place->left : CW_USEDEFAULT,
                             kept ? place->top : CW_USEDEFAULT,
                             kept ? place->width : CW_USEDEFAULT,
                             kept ? place->height : CW_USEDEFAULT,
                             static_cast<DWORD>(WS_CLIPCHILDREN | (kept && place->show == 3 ? WS_MAXIMIZE : 0)),
                             param};
  return reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
}

// The program's service chooser answered as the user answers it, in a program
// a test started (testproc::Program), and Comms Setup opened through it.
// Windows only.
#pragma once
#include <windows.h>

#include "resources/command_ids.h"
#include "resources/options_ids.h"
#include "tests/support/window_fixture.h"

namespace testwin {

// Picks service in the chooser titled title once it shows, and presses OK;
// false when the chooser or the service in its list was not there.
inline bool ChooseService(DWORD process, const char* title, const char* service) {
  HWND chooser = WaitForProcessDialog(process, title);
  if (!chooser) return false;
  HWND services = GetDlgItem(chooser, IDC_SELSERVICE_LIST);
  const LRESULT at =
      SendMessageA(services, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(service));
  if (at == LB_ERR) return false;
  SendMessageA(services, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  PostMessageA(chooser, WM_COMMAND, IDOK, 0);
  return true;
}

// Comms Setup from the menu: the service's setup dialog, titled title, once
// the chooser took the service; 0 when a step failed.
inline HWND OpenCommsSetup(DWORD process, HWND frame, const char* service, const char* title) {
  PostMessageA(frame, WM_COMMAND, IDM_COMMS_SETUP, 0);
  if (!ChooseService(process, "Comms Setup", service)) return nullptr;
  return WaitForProcessDialog(process, title);
}

}  // namespace testwin

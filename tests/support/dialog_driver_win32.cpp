#include "tests/support/dialog_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

namespace testwin {

namespace {

std::deque<DialogDriver>& Drivers() {
  static std::deque<DialogDriver> drivers;
  return drivers;
}

UINT_PTR s_timer = 0;
// The dialog handed on last, marked by a property that goes with its window:
// it is not handed on again while it stays the one found (its driver may
// have left it open for a dialog it opens itself); it is once another dialog
// has been driven in between.
const char kDrivenProperty[] = "testwin.driven";
HANDLE s_lastMark = nullptr;
ULONG_PTR s_marks = 0;

struct Search {
  HWND found;
};

// The last visible and enabled dialog box of this thread: the modal one a
// user could work in (a dialog that opened another one is disabled).
BOOL CALLBACK MatchDialog(HWND window, LPARAM param) {
  char name[16] = "";
  GetClassNameA(window, name, sizeof name);
  if (std::strcmp(name, "#32770") != 0 || !IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
  if (s_lastMark && GetPropA(window, kDrivenProperty) == s_lastMark) return TRUE;
  reinterpret_cast<Search*>(param)->found = window;
  return TRUE;
}

void StopTimer() {
  if (s_timer) KillTimer(nullptr, s_timer);
  s_timer = 0;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  Search search{nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchDialog, reinterpret_cast<LPARAM>(&search));
  HWND dialog = search.found;
  if (!dialog) return;
  if (Drivers().empty()) {
    StopTimer();
    ADD_FAILURE() << "a dialog no driver was queued for: \"" << WindowTitle(dialog) << "\"";
    EndDialog(dialog, IDCANCEL);
    return;
  }
  s_lastMark = reinterpret_cast<HANDLE>(++s_marks);
  SetPropA(dialog, kDrivenProperty, s_lastMark);
  DialogDriver driver = std::move(Drivers().front());
  Drivers().pop_front();
  // The last driver runs without the timer: whatever modal loop it starts
  // itself is not taken for a dialog to hand on.
  if (Drivers().empty()) StopTimer();
  driver(dialog);
}

}  // namespace

void DriveNextDialog(DialogDriver driver) { Drivers().push_back(std::move(driver)); }

void ClearDialogDrivers() {
  Drivers().clear();
  StopTimer();
  s_lastMark = nullptr;
}

void StartDialogDriver() {
  if (!s_timer) s_timer = SetTimer(nullptr, 0, 50, Tick);
}

INT_PTR DrivenDialogBox(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param) {
  StartDialogDriver();
  return DialogBoxParamA(module, name, owner, proc, param);
}

}  // namespace testwin

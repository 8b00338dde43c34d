// Drives the modal dialogs that code under test opens, from inside their own
// modal loops: a timer hands each dialog of this thread to the next queued
// driver, which reads it, fills it in and presses a button as a user would.
// Windows only.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "tests/support/window_fixture.h"

namespace testwin {

using DialogDriver = std::function<void(HWND dialog)>;

// Queues a driver for the next dialog this thread opens. A dialog that shows
// while no driver is queued is a failure of the test and is cancelled, so
// no test waits on a box nobody answers.
void DriveNextDialog(DialogDriver driver);
// Forgets the queued drivers and stops the timer (for a fixture's TearDown).
void ClearDialogDrivers();
// Starts handing dialogs to the queued drivers; for code that opens its
// dialog itself rather than through the UI seam. The timer stops when the
// last queued driver has run.
void StartDialogDriver();
// The seam's dialogBox (DialogBoxParam) with the drivers handed its dialogs.
INT_PTR DrivenDialogBox(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param);

}  // namespace testwin

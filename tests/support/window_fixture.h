// Helpers for tests that drive windows by messages under Xvfb: dispatching
// what is queued, waiting for a condition with a bound, and saving what a
// window shows as a bitmap for a person to look at.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/time_scale.h"

namespace testwin {

// Dispatches every message queued for this thread.
void PumpPending();

// Pumps messages until done() holds or timeoutMs passes; true when it held.
// Tests fail with their own message on false rather than hang.
template <typename Condition>
bool PumpUntil(Condition done, DWORD timeoutMs = 5000) {
  DWORD start = GetTickCount();
  for (;;) {
    PumpPending();
    if (done()) return true;
    if (GetTickCount() - start >= testtime::Scaled(timeoutMs)) return false;
    Sleep(5);
  }
}

// Repaints the window with its children and pumps messages until none of
// them waits to be painted; false when that did not happen within timeoutMs.
bool PaintNow(HWND window, DWORD timeoutMs = 5000);

// Saves the window as it draws itself into a bitmap as a 24-bit BMP file;
// false when the window has no area or the file could not be written.
// Convert it for viewing (convert shot.bmp shot.png).
bool SaveWindowBitmap(HWND window, const std::string& path);

// Saves the window as it stands on the screen once painted (children and
// windows on top of it included: some controls draw only on the screen, and
// a printed window shows only its own client area here) as a 24-bit BMP file;
// false as for SaveWindowBitmap.
bool SaveScreenBitmap(HWND window, const std::string& path);

// Saves the window as it stands on the screen once painted (children and
// windows on top of it included, so the test must run alone) as a PNG file
// that the file viewer shows directly; false when it has no area or the file
// could not be written.
bool SaveWindowPng(HWND window, const std::string& path);

// The window's title (the text of a window that has no title bar).
std::string WindowTitle(HWND window);
// The window's whole text, however long.
std::string WindowText(HWND window);
// Whether part stands anywhere in text, as it is.
inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// The text in lower case, as the system folds it.
std::string LowerText(std::string text);

// A path of the build tree as the program under Wine names it ("/x/y" is
// "Z:\x\y").
std::string WindowsPath(std::string path);

// This thread's dialog box (class "#32770") whose title contains titlePart
// (any title when null), or 0. Tests answer their own dialogs only: another
// program's dialog on the same display must never take the click.
HWND FindThreadDialog(const char* titlePart = nullptr);

// Another program's first visible top-level window whose class is className
// (any when null; compared as the system compares class names) and whose
// title contains titlePart (any when null), or 0.
HWND VisibleWindowOf(DWORD process, const char* className, const char* titlePart = nullptr);
// VisibleWindowOf's window other than besides, waited for up to timeoutMs
// (generous: a loaded machine opens windows slowly), else 0.
HWND WaitForWindowOf(DWORD process, const char* className, const char* titlePart = nullptr, HWND besides = nullptr,
                     DWORD timeoutMs = 30000);
// The first visible descendant of parent of the class, or 0.
HWND VisibleDescendant(HWND parent, const char* className);
// The pop-up menu this thread shows now (a visible "#32768" window), or null.
HWND ThreadPopupMenu();
// Another program's visible dialog box whose title is text or which shows a
// control whose text contains it (any dialog of the program for ""); waits
// up to timeoutMs, else 0.
HWND WaitForProcessDialog(DWORD process, const char* text, DWORD timeoutMs = 30000);
// Another program's file dialog found as WaitForProcessDialog finds it,
// answered with the name typed into its name field and OK; true once it closed.
bool AnswerFileDialog(DWORD process, const char* title, const char* name);
// Another program's print dialog ("Print"), waited for and answered with OK
// for the printer it offers; true once it closed.
bool AnswerPrintDialog(DWORD process);
// Ends the help program a program started for a topic, once it shows (no
// help file is there for it); waits up to 30 s for it.
void EndHelpProgram();

// Polls done() until it holds or timeoutMs passes, without taking this
// thread's messages: for what another process shows or writes. True when it
// held; a test fails with its own message on false rather than hang.
template <typename Condition>
bool WaitUntil(Condition done, DWORD timeoutMs = 20000) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start >= testtime::Scaled(timeoutMs)) return false;
    Sleep(50);
  }
}
// Waits for the window to be destroyed; true when it was within timeoutMs.
bool WaitUntilGone(HWND window, DWORD timeoutMs = 20000);
// Waits for the window to be hidden or destroyed.
bool WaitUntilHidden(HWND window, DWORD timeoutMs = 20000);
// Waits for the file to be there; true when it came within timeoutMs.
bool WaitForFile(const std::string& path, DWORD timeoutMs = 20000);

// Stands in for the message-box seam (g_ui.messageBox): keeps each box's text
// in RecordedBoxes() and answers it with BoxAnswer() (IDOK unless a test
// says otherwise).
int RecordBox(HWND owner, const char* text, const char* title, UINT type);
// RecordBox with BoxAnswer() set to answer, to install as the seam.
using BoxFunction = int (*)(HWND, const char*, const char*, UINT);
BoxFunction BoxRecorder(int answer);
std::vector<std::string>& RecordedBoxes();
int& BoxAnswer();
// True when the text of a recorded box contains part.
bool BoxSaid(const std::string& part);

// Saves the window, once painted, as the PNG file name in ScreenshotDirectory()
// for a person to look at; false as for SaveWindowPng.
bool Shot(HWND window, const std::string& name);

// The directory window tests save their pictures in: PELMORA_SCREENSHOTS when
// set, else the current directory; ends with a separator.
std::string ScreenshotDirectory();

}  // namespace testwin

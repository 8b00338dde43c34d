// Steps the scripted program tests share: the demo given mail of the test's
// own before the program starts, and a folder opened as the user opens it
// (through the browser, or by its row of the MessageBase window).
// Windows only; link frame_script.
#pragma once
#include <windows.h>

#include <string>

namespace framescript {

// Imports text (messages in the import program's form) into the demo's data
// directory data as a service's messages, through the import queue and a run
// of the import program import32Exe; fileName is the file the queue names,
// left in data. An empty result is success, else the failed step.
std::string ImportIntoDemo(const char* import32Exe, const std::string& data, const char* service,
                           const std::string& fileName, const std::string& text);

// Opens the folder and waits until the browser shows its list; the script
// fails (and returns) when that does not happen within half a minute.
void OpenFolder(const char* name);

// The MessageBase window's row of the folder (any case) clicked and Enter
// pressed on it, as the user opens a folder there; what the open shows is the
// caller's to wait for. The script fails (and returns) when the window lists
// no such row, naming the rows it has.
void ClickAndEnterFolderRow(const char* folder);

// The window given the keyboard as a click on it gives it: its frame the
// foreground, its MDI child the active one (a window the program opened
// meanwhile, such as the note of an urgent mail, takes the activation, and
// the frame's keys go by the active child), and the focus. The script fails
// (and returns) when that does not hold.
void FocusAsClicked(HWND window);

// A key pressed in the window as the user presses it there, once the window
// has the keyboard as FocusAsClicked gives it.
void PressKeyIn(HWND window, int key);

// A mail of 120 numbered lines, longer than the message view shows at once,
// as message `number` of mail/demo in the import program's form.
std::string LongWalkMail(long number);

// The first line the message view shows; -1 while there is no view.
long ViewFirstLine();

}  // namespace framescript

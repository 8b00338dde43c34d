// The tip pop-up (class "Haskel Dark") of the toolbar's buttons and of the
// acronyms in the message view: one at a time, gone after a few seconds.
#pragma once
#include <windows.h>

// Shows the text below the point (screen coordinates) while the frame has the focus.
void ShowToolTip(const char* text, int x, int y);
void RemoveToolTip();
// In the message loop's pre-translation: ends the tip on keys, clicks and
// when the frame is no longer in front. Never consumes the message.
void CheckToolTipMessage(const MSG* msg);
HWND ToolTipWindow();
struct WindowClassProcs;
// The tip window's class, registered with the program's others.
void AddToolTipWindowClass(WindowClassProcs& procs);

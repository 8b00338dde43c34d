// The host's notification procedure of a control window.
#pragma once
#include <windows.h>

#include "wrx/wrx.h"

// The procedure that receives every notification of this window (a
// control's or a foreign window's) instead of its parent; null gives them
// back to the parent. 1, or 0 for a window that carries no control.
int SetWrxNotifyProc(HWND hwnd, WrxNotifyProc proc);

// The program's window classes, the MDI client and its children: closing and
// querying them, and the placing of the toolbar and status bar.
#pragma once
#include <windows.h>

#include "app/window_classes.h"

BOOL RegisterWindowClasses(HINSTANCE instance);

LRESULT CALLBACK MdiClientSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Which of the program's MDI windows is the active child, by its class, and
// the window of a kind (the active one first); what the command states and
// the dispatcher ask through g_shellOps.
enum class ActiveChild;
ActiveChild ActiveChildKind();
HWND WindowOfKind(ActiveChild kind);
void CloseAllChildren();
int QueryCloseChildren();
void LayoutFrameBars();

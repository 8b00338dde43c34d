// Tip of the Day: the TIPS dialog over a random line of tips.txt, drawn in
// the tip window ("Tolvey Special"). Windows only.
#pragma once
#include <windows.h>

INT_PTR CALLBACK TipsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TipWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the dialog over the frame with the heading "Did you know...".
void ShowTips();
struct WindowClassProcs;
// The window class.
void AddTipsWindowClass(WindowClassProcs& procs);
struct ShellOps;
// The command and the start-up call, in the shell's table.
void AddTipOperations(ShellOps& ops);

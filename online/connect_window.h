// The Connect window "Corrin Pale": the services and the method a
// connection runs with. Win32.
#pragma once
#include <windows.h>

// Opens the window, or brings it forward with the current folder's service
// chosen; nothing while a connection runs.
void OpenConnectWindow(int how);
HWND ConnectWindowHandle();
// Posts the frame's connect request (Shift: wParam 1); nothing while a
// connection runs.
void PostConnectRequest();

// What the window calls in parts built elsewhere.
struct ConnectWindowHooks {
  // Hands a chosen selections file to the Dravenet section selection; true
  // when the selection was taken.
  bool (*selectMessageSections)(const char* selectionFile);
  // The open-file prompt for the selections file (tests answer it).
  bool (*promptSelectionFile)(HWND owner, char* path, size_t size);
};
extern ConnectWindowHooks g_connectWindowHooks;
extern const ConnectWindowHooks kDefaultConnectWindowHooks;

struct WindowClassProcs;
// The window's class; its operations go into g_onlineOps.
void AddConnectWindowClass(WindowClassProcs& procs);
struct OnlineOps;
void AddConnectWindowOperations(OnlineOps& ops);

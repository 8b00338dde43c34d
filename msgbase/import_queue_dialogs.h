// The import queue dialogs: "Queue" (Message Import Queue) and "AddQueue"
// (Add to Message Import Queue). Windows only.
#pragma once
#include <windows.h>

INT_PTR CALLBACK QueueProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AddQueueDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Shows "Queue" modally over the owner; the add dialog preselects the
// service of selectedFolder ("service:..."), or "local".
void ShowImportQueue(HWND owner, const char* selectedFolder);
// The open "Queue" dialog, null when none: the frame asks it to refresh
// (command 4121) when the queue changed.
HWND ImportQueueDialog();

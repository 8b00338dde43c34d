// Opening the clipboard when another program may hold it for a moment.
#pragma once
#include <windows.h>

// OpenClipboard for the owner, tried again for a short while when another
// window holds the clipboard (a clipboard viewer or another program's copy
// reading it), so that a user's copy or paste is not lost to a brief hold.
// False when it was still held at the end.
bool OpenClipboardWaiting(HWND owner);

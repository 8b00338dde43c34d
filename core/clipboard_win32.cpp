#include "core/clipboard.h"

namespace {

// Other programs hold the clipboard for milliseconds; a busy machine can
// stretch that. The wait stays short: the user's window does not answer
// while it lasts.
constexpr DWORD kClipboardWaitMs = 1000;
constexpr DWORD kClipboardRetryMs = 10;

}  // namespace

bool OpenClipboardWaiting(HWND owner) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (OpenClipboard(owner)) return true;
    if (GetTickCount() - start >= kClipboardWaitMs) return false;
    Sleep(kClipboardRetryMs);
  }
}

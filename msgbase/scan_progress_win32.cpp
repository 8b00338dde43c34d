// The progress dialog of a reindex or prune: folder, message, status, time
// taken and how much is complete, and a Cancel that asks "Abort ?".
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/dlg_items.h"
#include "core/fileio.h"
#include "core/resstr.h"
#include "core/ui_seams.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/topic_open.h"
#include "resources/msgbase_ids.h"

const ScanProgressHooks kDefaultScanProgressHooks = {[]() -> DWORD { return GetTickCount(); }};
ScanProgressHooks g_scanProgressHooks = kDefaultScanProgressHooks;

namespace {

// Asking a control for its text costs as much under Wine as setting it, so
// the dialog remembers what it set.
struct ControlText {
  int control = 0;
  std::string shown;
  std::string held;
  bool known = false;  // until the first set: what the template gave is not asked for
  bool holding = false;
};

struct ScanState {
  HWND dialog = nullptr;
  std::vector<ControlText> texts;
  DWORD lastPaced = 0;
  unsigned paceSteps = 0;
};
ScanState s_scan;

// Pumped this seldom, the queue may hold several messages (a click alone is
// two); what waits is taken, up to a bound, so Cancel is not left behind.
constexpr int kMostMessagesPerPace = 16;

ControlText& TextOf(int control) {
  for (ControlText& text : s_scan.texts)
    if (text.control == control) return text;
  s_scan.texts.push_back({});
  ControlText& added = s_scan.texts.back();
  added.control = control;
  return added;
}

void Show(ControlText& text, const std::string& value) {
  text.holding = false;
  if (text.known && text.shown == value) return;
  SetDlgItemTextA(s_scan.dialog, text.control, value.c_str());
  text.shown = value;
  text.known = true;
}

void ProgressText(long position, long range, char* text, size_t size) {
  std::snprintf(text, size, "%ld of %ld", position, range);
}

void ElapsedText(DWORD startTick, char* text, size_t size) {
  DWORD seconds = (GetTickCount() - startTick) / 1000;
  std::snprintf(text, size, "%ld:%02ld", static_cast<long>(seconds / 60), static_cast<long>(seconds % 60));
}

void OnCancel(HWND dialog) {
  if (g_app.cancelTask) return;
  char caption[64];
  lstrcpynA(caption, "%PROGRAM%", sizeof caption);
  ExpandTextMacros(caption, sizeof caption);
  if (g_ui.messageBox(dialog, "Abort ?", caption, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES) return;
  g_app.cancelTask = true;
  ScanSetText(IDC_SCAN_STATUS, "Aborting operation.  Please wait...");
}

void OnDestroy() {
  s_scan = ScanState{};
  g_rebuildPaceHooks = kDefaultRebuildPaceHooks;
  g_app.cancelTask = true;
}

INT_PTR CALLBACK ScanProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      g_app.cancelTask = false;
      // Over the main frame, before it shows: the resource places it at the
      // screen's top left.
      CentreDialog(g_app.mainWindow, dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) OnCancel(dialog);
      return TRUE;
    case WM_CLOSE: OnCancel(dialog); return TRUE;
    case WM_DESTROY: OnDestroy(); return TRUE;
    default: return FALSE;
  }
}


}  // namespace

bool CreateScanDialog(const char* title) {
  if (s_scan.dialog) DestroyWindow(s_scan.dialog);
  s_scan = ScanState{};
  HWND dialog = CreateDialogParamA(ProgramModule(), "Scan", g_app.mainWindow, ScanProc, 0);
  if (!dialog) return false;
  s_scan.dialog = dialog;
  g_app.cancelTask = false;
  SetWindowTextA(dialog, title);
  ScanSetText(IDC_SCAN_STATUS, "Please Wait...");
  ShowWindow(dialog, SW_SHOW);
  // Painted now: the work that follows pumps only at its pace, and a short
  // run would otherwise show an empty frame until it closes.
  RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  g_app.modalOwner = dialog;
  s_scan.lastPaced = g_scanProgressHooks.milliseconds();
  g_rebuildPaceHooks = RebuildPaceHooks{ScanPace};
  return true;
}

void DestroyScanDialog() {
  bool cancelled = g_app.cancelTask;
  if (s_scan.dialog) DestroyWindow(s_scan.dialog);
  s_scan = ScanState{};
  g_rebuildPaceHooks = kDefaultRebuildPaceHooks;
  g_app.cancelTask = cancelled;  // the caller reads and clears it
  g_app.modalOwner = nullptr;
}

HWND ScanDialog() { return s_scan.dialog; }

void ScanSetText(int control, const char* text) {
  if (!s_scan.dialog) return;
  // A control given its own text again would still repaint: the time taken
  // is set for every folder and changes once a second.
  Show(TextOf(control), text);
}

void ScanSetProgress(long position, long range) {
  char text[64];
  ProgressText(position, range, text, sizeof text);
  ScanSetText(IDC_SCAN_COMPLETE, text);
}

void ScanShowElapsed(DWORD startTick) {
  char text[32];
  ElapsedText(startTick, text, sizeof text);
  ScanSetText(IDC_SCAN_TIME, text);
}

void ScanHoldText(int control, const char* text) {
  if (!s_scan.dialog) return;
  ControlText& slot = TextOf(control);
  slot.held = text;
  slot.holding = !slot.known || slot.held != slot.shown;
}

void ScanHoldProgress(long position, long range) {
  char text[64];
  ProgressText(position, range, text, sizeof text);
  ScanHoldText(IDC_SCAN_COMPLETE, text);
}

void ScanHoldElapsed(DWORD startTick) {
  char text[32];
  ElapsedText(startTick, text, sizeof text);
  ScanHoldText(IDC_SCAN_TIME, text);
}

void ScanPaceNow() {
  if (!s_scan.dialog) return;
  if (g_scanProgressHooks.milliseconds() - s_scan.lastPaced < kScanPaceMilliseconds) return;
  for (ControlText& text : s_scan.texts)
    if (text.holding) Show(text, text.held);
  for (int i = 0; i < kMostMessagesPerPace && s_scan.dialog && HIWORD(GetQueueStatus(QS_ALLINPUT)); ++i) PumpMessages();
  // From after the pump: a box it ran (Cancel's "Abort ?") is not the work's time.
  s_scan.lastPaced = g_scanProgressHooks.milliseconds();
}

void ScanPace() {
  if (!s_scan.dialog || ++s_scan.paceSteps % kScanPaceSteps != 0) return;
  ScanPaceNow();
}

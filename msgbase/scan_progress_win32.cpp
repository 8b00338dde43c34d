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
// A seam for the whole process, replaced by tests.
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
// The program's one progress dialog: the work it shows reaches it through the
// functions below, which take no window. Its state is the record it holds.
HWND s_scanDialog = nullptr;

// The open dialog's record, or none while no dialog is open.
ScanState* Scan() {
  return s_scanDialog ? reinterpret_cast<ScanState*>(GetWindowLongPtrA(s_scanDialog, DWLP_USER)) : nullptr;
}

// Pumped this seldom, the queue may hold several messages (a click alone is
// two); what waits is taken, up to a bound, so Cancel is not left behind.
constexpr int kMostMessagesPerPace = 16;

ControlText& TextOf(ScanState& scan, int control) {
  for (ControlText& text : scan.texts)
    if (text.control == control) return text;
  scan.texts.push_back({});
  ControlText& added = scan.texts.back();
  added.control = control;
  return added;
}

void Show(const ScanState& scan, ControlText& text, const std::string& value) {
  text.holding = false;
  if (text.known && text.shown == value) return;
  SetDlgItemTextA(scan.dialog, text.control, value.c_str());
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

void OnInitDialog(HWND dialog) {
  auto* scan = new ScanState;
  scan->dialog = dialog;
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(scan));
  g_app.cancelTask = false;
  // Over the main frame, before it shows: the resource places it at the
  // screen's top left.
  CentreDialog(g_app.mainWindow, dialog);
}

void OnDestroy(HWND dialog) {
  delete reinterpret_cast<ScanState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  SetWindowLongPtrA(dialog, DWLP_USER, 0);
  if (s_scanDialog == dialog) s_scanDialog = nullptr;
  g_rebuildPaceHooks = kDefaultRebuildPaceHooks;
  g_app.cancelTask = true;
}

INT_PTR CALLBACK ScanProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: OnInitDialog(dialog); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) OnCancel(dialog);
      return TRUE;
    case WM_CLOSE: OnCancel(dialog); return TRUE;
    case WM_DESTROY: OnDestroy(dialog); return TRUE;
    default: return FALSE;
  }
}


}  // namespace

bool CreateScanDialog(const char* title) {
  if (s_scanDialog) DestroyWindow(s_scanDialog);
  HWND dialog = CreateDialogParamA(ProgramModule(), "Scan", g_app.mainWindow, ScanProc, 0);
  if (!dialog) return false;
  s_scanDialog = dialog;
  g_app.cancelTask = false;
  SetWindowTextA(dialog, title);
  ScanSetText(IDC_SCAN_STATUS, "Please Wait...");
  ShowWindow(dialog, SW_SHOW);
  // Painted now: the work that follows pumps only at its pace, and a short
  // run would otherwise show an empty frame until it closes.
  RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  g_app.modalOwner = dialog;
  if (ScanState* scan = Scan()) scan->lastPaced = g_scanProgressHooks.milliseconds();
  g_rebuildPaceHooks = RebuildPaceHooks{ScanPaceMessage};
  return true;
}

void DestroyScanDialog() {
  bool cancelled = g_app.cancelTask;
  if (s_scanDialog) DestroyWindow(s_scanDialog);
  g_rebuildPaceHooks = kDefaultRebuildPaceHooks;
  g_app.cancelTask = cancelled;  // the caller reads and clears it
  g_app.modalOwner = nullptr;
}

HWND ScanDialog() { return s_scanDialog; }

void ScanSetText(int control, const char* text) {
  ScanState* scan = Scan();
  if (!scan) return;
  // A control given its own text again would still repaint: the time taken
  // is set for every folder and changes once a second.
  Show(*scan, TextOf(*scan, control), text);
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
  ScanState* scan = Scan();
  if (!scan) return;
  ControlText& slot = TextOf(*scan, control);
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
  ScanState* scan = Scan();
  if (!scan) return;
  if (g_scanProgressHooks.milliseconds() - scan->lastPaced < kScanPaceMilliseconds) return;
  for (ControlText& text : scan->texts)
    if (text.holding) Show(*scan, text, text.held);
  for (int i = 0; i < kMostMessagesPerPace && s_scanDialog && HIWORD(GetQueueStatus(QS_ALLINPUT)); ++i) PumpMessages();
  // From after the pump, which may have closed the dialog: a box it ran
  // (Cancel's "Abort ?") is not the work's time.
  if ((scan = Scan())) scan->lastPaced = g_scanProgressHooks.milliseconds();
}

void ScanPace() { ScanPaceMessage(0); }

void ScanPaceMessage(long number) {
  ScanState* scan = Scan();
  if (!scan || ++scan->paceSteps % kScanPaceSteps != 0) return;
  if (number > 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", number);
    ScanHoldText(IDC_SCAN_MESSAGE, text);
  }
  ScanPaceNow();
}

#include "core/appstate.h"

#include "core/debuglog.h"
#include "core/ui_seams.h"

// The program's state, one for the process, which every part reads.
AppState g_app;

// The answer that stops, or changes nothing.
static int RefusingAnswer(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
    case MB_YESNOCANCEL:
    case MB_CANCELTRYCONTINUE: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
  }
}

// A run nobody watches ("/prune", "/build", a connection from the command
// line) never waits on a box: the box's text goes to the debug log and it
// takes the answer that stops or changes nothing.
static int WINAPI_MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  if (g_app.unattended) {
    DebugLogF("Unattended: box not shown: %s\n", text ? text : "");
    return RefusingAnswer(style);
  }
  return MessageBoxA(owner, text, caption, style);
}

INT_PTR GuardedDialogCall(DLGPROC proc, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    return proc(dialog, message, wParam, lParam);
  } catch (const CommandAbort&) {
    NoteAbortCaught();
    EndDialog(dialog, 0);
    return TRUE;
  }
}

namespace {

// Every dialog runs its procedure through the guard: the real procedure and
// its parameter travel in the creation parameter and then in a property.
struct GuardedDialog {
  DLGPROC proc;
  LPARAM param;
};
const char kGuardProp[] = "PelmoraDlgGuard";

INT_PTR StartGuarded(HWND dialog, GuardedDialog* guard, WPARAM wParam) {
  SetPropA(dialog, kGuardProp, guard);
  return GuardedDialogCall(guard->proc, dialog, WM_INITDIALOG, wParam, guard->param);
}

INT_PTR CallGuarded(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, bool last) {
  auto* guard = static_cast<GuardedDialog*>(GetPropA(dialog, kGuardProp));
  if (!guard) return FALSE;
  if (last) RemovePropA(dialog, kGuardProp);
  return GuardedDialogCall(guard->proc, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK GuardingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return StartGuarded(dialog, reinterpret_cast<GuardedDialog*>(lParam), wParam);
    case WM_NCDESTROY: return CallGuarded(dialog, message, wParam, lParam, true);
    default: return CallGuarded(dialog, message, wParam, lParam, false);
  }
}

}  // namespace

static INT_PTR DefaultDialogBox(HINSTANCE module, const char* templateName, HWND owner, DLGPROC proc, LPARAM param) {
  GuardedDialog guard = {proc, param};
  INT_PTR result = DialogBoxParamA(module, templateName, owner, GuardingDialogProc, reinterpret_cast<LPARAM>(&guard));
  ThrowIfAbortPending();
  return result;
}

static void NoStatusBar(const char*) {}

static BOOL DefaultWinHelp(HWND window, const char* file, UINT command, ULONG_PTR data) {
  return WinHelpA(window, file, command, data);
}

static void StatusPrintToLog(const char* text) { DebugLogF("%s", text); }

static void DefaultBeep(UINT type) { MessageBeep(type); }

static void NoStatusWindow() {}

const UiSeams kDefaultUiSeams = {WINAPI_MessageBox, DefaultDialogBox, NoStatusBar,   DefaultWinHelp,
                                 StatusPrintToLog,  DefaultBeep,      NoStatusWindow};
// A seam for the whole process, replaced by tests.
UiSeams g_ui = kDefaultUiSeams;
const PromptSeam kDefaultPromptSeam = {nullptr};
// A seam for the whole process, replaced by tests.
PromptSeam g_prompt = kDefaultPromptSeam;

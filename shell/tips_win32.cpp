// Tip of the Day: the TIPS dialog and the tip window ("Tolvey Special") that
// draws the picture, the heading and the tip.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "app/window_classes.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/help.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "resources/shell_ids.h"
#include "shell/splash.h"
#include "shell/tips.h"
#include "shell/tips_window.h"

namespace {

// Shared by the dialog and the tip window, as only one dialog shows at a time.
char g_heading[100] = "";
// -1 until a tip is shown; a drawn line number is never -1, so the first draw has no line to
// avoid. It outlives the dialog, so reopening it still avoids the tip shown last.
int g_lastTip = -1;

// Reads all of tips.txt in 4096-byte pieces. A path that does not fit MAX_PATH or a file that will
// not open gives an empty text, which ChooseTipLine answers with -1, so no tip is shown.
std::string ReadTipsFile() {
  char path[MAX_PATH];
  if (!JoinPath(path, sizeof path, {g_app.dataDir, "tips.txt"})) return "";
  FILE* file = fopen_r(path, FO_BINARY | FO_QUIET);
  if (!file) return "";
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  fileclose(file);
  return text;
}

// Fits std::rand to ChooseTipLine's plain function pointer; rand never returns a negative number.
int CRandom() { return std::rand(); }

// The file is read again on each Next press, so edits to tips.txt show without a restart. The tip
// lives as the tip window's own window text, which PaintTip reads back; invalidating with erase
// gets it redrawn. With no lines, the window and g_lastTip keep what they had.
void ShowNextTip(HWND dialog) {
  std::vector<std::string> lines = SplitTipLines(ReadTipsFile());
  int number = ChooseTipLine(lines, g_lastTip, CRandom);
  if (number < 0) return;
  g_lastTip = number;
  HWND tip = GetDlgItem(dialog, IDC_TIPS_WINDOW);
  SetWindowTextA(tip, TipDisplayText(lines[number]).c_str());
  InvalidateRect(tip, nullptr, TRUE);
}

// Saves the check box only when a tip was shown (the tip window has text) and its state differs
// from the stored setting, so OK with no tips file or an untouched box writes nothing; Cancel
// never saves.
void CloseTips(HWND dialog) {
  const bool shown = GetWindowTextLengthA(GetDlgItem(dialog, IDC_TIPS_WINDOW)) > 0;
  const uint32_t wanted = IsDlgButtonChecked(dialog, IDC_TIPS_AT_STARTUP) == BST_CHECKED ? 1 : 0;
  if (shown && wanted != (g_user.tipOfTheDay ? 1u : 0u)) {
    g_user.tipOfTheDay = wanted;
    WriteSettings(true);
  }
  EndDialog(dialog, IDOK);
}

void OnTipsInitDialog(HWND dialog) {
  // The first tip is drawn once the dialog shows.
  PostMessageA(dialog, WM_COMMAND, IDC_TIPS_NEXT, 0);
  CheckDlgButton(dialog, IDC_TIPS_AT_STARTUP, g_user.tipOfTheDay ? BST_CHECKED : BST_UNCHECKED);
  RestoreCursor();
}

INT_PTR OnTipsCommand(HWND dialog, int id) {
  switch (id) {
    case IDC_TIPS_NEXT: ShowNextTip(dialog); return 1;
    case IDC_TIPS_HELP: ShowHelp(HELPCTX_KEY, "Tip of the Day"); return 1;
    case IDOK: CloseTips(dialog); return 1;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
  }
  return 0;
}

INT_PTR CALLBACK TipsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: OnTipsInitDialog(dialog); return 1;
    case WM_COMMAND: return OnTipsCommand(dialog, LOWORD(wParam));
  }
  return 0;
}

// Each paint fills the client white, draws the "tip" bitmap at (2,2) when the resource loads, puts
// the heading in a band from y 22 to 46, and word-wraps the window text below it. The old brush
// and font are selected back before EndPaint.
void PaintTip(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  Rectangle(dc, client.left, client.top, client.right, client.bottom);
  SelectObject(dc, oldBrush);
  if (HBITMAP picture = LoadBitmapA(g_app.instance, "tip")) {
    DrawBitmapAt(dc, picture, 2, 2);
    DeleteObject(picture);
  }
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  RECT heading = {38, 22, client.right - 4, 46};
  DrawTextA(dc, g_heading, -1, &heading, DT_NOPREFIX | DT_SINGLELINE);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  // TipDisplayText turns each two-character "\n" into the two bytes LF CR, so a tip keeps its
  // length, and a 1023-character line from SplitTipLines fits this buffer with its terminating 0.
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  RECT body = {client.left + 14, client.top + 50, client.right - 14, client.bottom - 14};
  DrawTextA(dc, text, -1, &body, DT_NOPREFIX | DT_WORDBREAK);
  SelectObject(dc, oldFont);
  EndPaint(window, &ps);
}

LRESULT TipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: PaintTip(window); return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

INT_PTR CALLBACK TipsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardedDialogCall(TipsProc, dialog, message, wParam, lParam);
}

LRESULT CALLBACK TipWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardedWndProc<TipProc>(window, message, wParam, lParam);
}

// The heading is set before the dialog runs because PaintTip reads g_heading while the dialog is
// up; lstrcpyn keeps it within its 100 bytes.
void ShowTips() {
  lstrcpynA(g_heading, "Did you know...", sizeof g_heading);
  g_ui.dialogBox(g_app.instance, "TIPS", g_shell.frame, TipsDlgProc, 0);
}

void AddTipsWindowClass(WindowClassProcs& procs) { procs.tipOfTheDay = TipWndProc; }

void AddTipOperations(ShellOps& ops) { ops.ShowTips = ShowTips; }

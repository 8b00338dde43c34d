// The status bar "Quillon".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/browser_ops.h"
#include "app/online_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "shell/commands.h"
#include "shell/splash.h"
#include "shell/status_bar.h"

// What the frame's one status bar shows, set by the parts that know it.
unsigned long g_statusFolderFlags = 0;
long g_jpegImageSize = 0;
bool g_importWaiting = false;

namespace {

// STATUS_TEXT_MAX caps the kept text at 149 characters plus the terminator. CELL_WIDTH is the
// pixel width of each fixed icon cell on the left. The clear timer takes a text away 10 seconds
// after it was last changed. MAX_PARTS caps how many double-click regions one paint records.
enum : int {
  STATUS_TEXT_MAX = 149,
  CELL_WIDTH = 29,
  TIMER_CLEAR = 1,
  CLEAR_AFTER_MS = 10000,
  MAX_PARTS = 16,
};

// A horizontal pixel span of the bar, from left up to but not including right, and the WM_COMMAND
// id sent to the frame when that span is double-clicked.
struct Part {
  int left, right, command;
};

// These defaults hold until CreateStatusWindows and the bar's WM_CREATE measure the real fonts.
struct StatusBarState {
  char text[STATUS_TEXT_MAX + 1] = "";
  bool textShown = false;  // the text view, not the icons
  int height = 22;
  SIZE digitCell = {40, 16};
  // Rebuilt on every paint of the icon view. The text view records none, so a double click there
  // always sends the default command.
  Part parts[MAX_PARTS] = {};
  int partCount = 0;
  int animation = 0;  // import animation frame, 0 idle
  int progress = 0;   // reported percentage, 0 none
  bool made = false;  // CreateStatusWindows has run
  // What the last PollImportTool call saw of the terminal connection, so the bar is repainted only
  // when that changes.
  bool terminalShown = false;
  int terminalStateShown = 0;
};
// The frame's one status bar: its height and parts are wanted before the bar's
// window exists, which is made to fit them.
StatusBarState s_bar;

// Made on first use and kept for the program's life. OnCreate measures with this font and every
// paint draws with it, so the measured widths match the drawn text.
HFONT BarFont() {
  static HFONT font = nullptr;
  if (!font) font = CreateDialogFont();
  return font;
}

void AddPart(int left, int right, int command) {
  // Parts past the sixteenth are dropped without notice, so their spans do not react to double
  // clicks.
  if (s_bar.partCount >= MAX_PARTS) return;
  s_bar.parts[s_bar.partCount++] = {left, right, command};
}

void DrawNamedBitmap(HDC dc, const char* name, int x, int y) {
  // Loaded from the application's resources by name on every draw and deleted right after. A
  // missing resource draws nothing.
  HBITMAP bitmap = LoadBitmapA(g_app.instance, name);
  if (!bitmap) return;
  DrawBitmapAt(dc, bitmap, x, y);
  DeleteObject(bitmap);
}

void EtchedLine(HDC dc, int x, int top, int bottom) {
  RECT line = {x, top, x + 2, bottom};
  DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
}

// Draws the optional bitmap 6 pixels in and centred vertically, then records the cell as a part if
// command is nonzero. It advances x by 29 and etches a separator into the cell's last two pixels.
// Example: x = 2 gives the part 2..31, x becomes 31 and the line is drawn at 29.
void DrawCell(HDC dc, int* x, int height, const char* bitmap, int command) {
  if (bitmap) DrawNamedBitmap(dc, bitmap, *x + 6, (height - 16) / 2);
  if (command) AddPart(*x, *x + CELL_WIDTH, command);
  *x += CELL_WIDTH;
  EtchedLine(dc, *x - 2, 2, height - 2);
}

void DrawTextAt(HDC dc, const char* text, RECT rect) {
  DrawTextA(dc, text, -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
}

// The number after the last blank of the import program's title.
int ImportPercentage() {
  HWND import = FindWindowA("MsgImport", nullptr);
  // -1 when the import program has no window; DrawMiddleField then falls back to the reported
  // progress.
  if (!import) return -1;
  char title[128] = "";
  GetWindowTextA(import, title, sizeof title);
  const char* blank = std::strrchr(title, ' ');
  // With no blank, the whole title is read. A tail that is not a number gives 0. Example: "Import
  // 42" gives 42.
  return std::atoi(blank ? blank + 1 : title);
}

// After an optional 40-pixel terminal-state bitmap, draws the bookmark set when nothing animates
// and no progress is reported, and otherwise a segmented progress bar.
void DrawMiddleField(HDC dc, int left, int right, int height) {
  int x = left + 2;
  if (g_onlineOps.TerminalConnectionRuns()) {
    char name[16];
    std::snprintf(name, sizeof name, "pl_anim%d", g_onlineOps.terminalState());
    DrawNamedBitmap(dc, name, x, (height - 16) / 2);
    x += 40;
  }
  if (!s_bar.animation && !s_bar.progress) {
    DrawNamedBitmap(dc, "bmkflag", x, (height - 16) / 2);
    int set = g_browserOps.CurrentBookmarkSet();
    char text[128];
    // Sets are shown counted from 1, while CurrentBookmarkSet counts from 0.
    std::snprintf(text, sizeof text, "[%d] %s", set + 1, g_browserOps.bookmarkSetName(set));
    DrawTextAt(dc, text, {x + 20, 0, right - 2, height});
    // Only the bookmark case makes the field a double-click part.
    AddPart(left, right, 1109);
    return;
  }
  DrawNamedBitmap(dc, s_bar.animation ? "impflag" : "viewflag", x, (height - 16) / 2);
  // While an import animates, the percentage is read from the import window's title. If that fails
  // it falls back to the reported progress, and the result is clamped to 0..100.
  int percentage = s_bar.animation ? ImportPercentage() : s_bar.progress;
  if (percentage < 0) percentage = s_bar.progress;
  if (percentage < 0) percentage = 0;
  if (percentage > 100) percentage = 100;
  // The bar's full width is the field less the flag bitmap and margins, and less 40 more when the
  // terminal bitmap takes room.
  int room = (right - left) - (g_onlineOps.TerminalConnectionRuns() ? 75 : 35);
  if (room <= 0) return;
  // Example: a room of 200 at 50 percent gives a bar 100 pixels long, 8 pixels high, starting 20
  // pixels past the flag.
  RECT bar = {x + 20, height / 2 - 4, x + 20 + room * percentage / 100, height / 2 + 4};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 128));
  // Blocks are 6 pixels wide with 2-pixel gaps. The last block is cut at the bar's end.
  for (int block = bar.left; block < bar.right; block += 8) {
    RECT one = {block, bar.top, block + 6 < bar.right ? block + 6 : bar.right, bar.bottom};
    FillRect(dc, &one, blue);
  }
  DeleteObject(blue);
}

// Each count cell is the digit-cell width plus 32 pixels: a separator at its left, the bitmap 4
// pixels in, and the number from 24 pixels in. A value of -1 leaves the number blank.
void DrawCount(HDC dc, int* x, int height, const char* bitmap, long value, int command) {
  int width = s_bar.digitCell.cx + 32;
  EtchedLine(dc, *x, 2, height - 2);
  DrawNamedBitmap(dc, bitmap, *x + 4, (height - 16) / 2);
  char text[16] = "";
  if (value != -1) std::snprintf(text, sizeof text, "%ld", value);
  DrawTextAt(dc, text, {*x + 24, 0, *x + width, height});
  if (command) AddPart(*x, *x + width, command);
  *x += width;
}

// From left to right: six fixed cells, then the middle field over whatever room is left, then the
// four counts anchored to the right edge.
void DrawIconView(HDC dc, const RECT& client) {
  int height = client.bottom;
  int x = 2;
  bool admin = HasRight(RIGHT_ADMINISTRATOR);
  // Holders of the administrator right get a flag and a different double-click command from
  // everyone else.
  DrawCell(dc, &x, height, admin ? "adminflag" : nullptr, admin ? 1184 : 1101);
  DrawCell(dc, &x, height, (g_statusFolderFlags & 0x100) ? "filesflag" : nullptr, 0);
  DrawCell(dc, &x, height, (g_statusFolderFlags & 8) ? "modflag" : nullptr, 0);
  DrawCell(dc, &x, height, (g_statusFolderFlags & 0x10) ? "roflag" : nullptr, 0);
  char import[16];
  // While an import runs, the frames newmess1 to newmess5 animate. Otherwise the bitmap shows
  // whether the conference list changed without being read again.
  if (s_bar.animation)
    std::snprintf(import, sizeof import, "newmess%d", s_bar.animation);
  else
    std::strcpy(import, g_importWaiting ? "newmess" : "oldmess");
  DrawCell(dc, &x, height, import, 1472);
  const char* macro = g_shellOps.macroPlaying() ? "playflag" : g_shellOps.macroRecording() ? "recflag" : nullptr;
  DrawCell(dc, &x, height, macro, 0);

  // Example: a digit cell 40 wide gives 4 × 72 = 288 pixels of counts, so on a bar 600 wide the
  // middle field ends at 312.
  int counts = 4 * (s_bar.digitCell.cx + 32);
  int middleRight = client.right - counts;
  // The middle field is drawn only if at least 33 pixels remain. cx never starts left of the last
  // cell, so on a narrow bar the counts are clipped at the right instead of overlapping the cells.
  if (middleRight - x >= 33) DrawMiddleField(dc, x, middleRight, height);
  int cx = middleRight > x ? middleRight : x;
  DrawCount(dc, &cx, height, "threadflag", g_statusCounts.thread, 0);
  DrawCount(dc, &cx, height, "topicflag", g_statusCounts.topic, 0);
  DrawCount(dc, &cx, height, "totalflag", g_statusCounts.total, 0);
  // The mail count is the only count that reacts to a double click.
  DrawCount(dc, &cx, height, "mailflag", g_statusCounts.mail, 1870);
}

void OnCreate(HWND window) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, BarFont());
  // The width of this sample string in the bar font sizes the count cells. Its height is capped at
  // 18.
  GetTextExtentPoint32A(dc, "99g999", 6, &s_bar.digitCell);
  if (s_bar.digitCell.cy > 18) s_bar.digitCell.cy = 18;
  SelectObject(dc, old);
  ReleaseDC(window, dc);
}

void OnPaint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  PaintStatusBar(window, dc);
  EndPaint(window, &ps);
}

void OnTimer(HWND window) {
  // The timer is one-shot, so it is killed on its first tick. If the text was already replaced by
  // the icons, there is nothing to repaint.
  KillTimer(window, TIMER_CLEAR);
  if (!s_bar.textShown) return;
  s_bar.textShown = false;
  s_bar.text[0] = 0;
  InvalidateRect(window, nullptr, FALSE);
}

// Where spans overlap, the last part recorded wins. A point outside every part, or any point while
// text is shown, sends 1163. The parts come from the most recent paint.
void OnDoubleClick(int x) {
  int command = 1163;
  for (int i = 0; i < s_bar.partCount; ++i)
    if (x >= s_bar.parts[i].left && x < s_bar.parts[i].right) command = s_bar.parts[i].command;
  SendMessageA(g_shell.frame, WM_COMMAND, command, 0);
}

LRESULT StatusBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: OnCreate(window); return 0;
    case WM_SETFOCUS:
      // The bar never keeps the keyboard focus; it hands it back to the frame.
      if (g_shell.frame) SetFocus(g_shell.frame);
      return 0;
    case WM_PAINT: OnPaint(window); return 0;
    case WM_TIMER:
      if (wParam == TIMER_CLEAR) OnTimer(window);
      return 0;
    case WM_MOUSEMOVE:
      if (s_bar.textShown) InvalidateRect(window, nullptr, FALSE);
      return 0;
    // The cast to short keeps coordinates left of or above the window negative.
    case WM_LBUTTONDBLCLK: OnDoubleClick(static_cast<short>(LOWORD(lParam))); return 0;
    case WM_RBUTTONUP: {
      POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      g_browserOps.showBookmarkMenu(window, point, 1);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void StatusTextSeam(const char* text) {
  // Texts from the lower layers are dropped until CreateStatusWindows has finished.
  if (s_bar.made) SetStatusText(text);
}

}  // namespace

BOOL RegisterStatusBarClass(HINSTANCE instance) {
  WNDCLASSA wc = {};
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all.
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = GuardedWndProc<StatusBarProc>;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "Quillon";
  return RegisterClassA(&wc) != 0;
}

int StatusBarHeight() { return s_bar.height; }
bool StatusBarShowsText() { return s_bar.textShown; }
const char* StatusBarText() { return s_bar.text; }

// A null text counts as empty, and texts are cut to 149 characters. Only a changed text repaints
// and restarts the 10-second clear timer; an empty text returns to the icons at once. The closing
// UpdateWindow paints any pending change right away, even when no message loop runs.
void SetStatusText(const char* text) {
  if (!text) text = "";
  char cut[STATUS_TEXT_MAX + 1];
  StrCopyN(cut, text, STATUS_TEXT_MAX);
  if (std::strcmp(cut, s_bar.text) != 0) {
    std::strcpy(s_bar.text, cut);
    if (cut[0]) {
      s_bar.textShown = true;
      if (g_shell.statusBar) {
        InvalidateRect(g_shell.statusBar, nullptr, FALSE);
        SetTimer(g_shell.statusBar, TIMER_CLEAR, CLEAR_AFTER_MS, nullptr);
      }
    } else {
      s_bar.textShown = false;
      if (g_shell.statusBar) InvalidateRect(g_shell.statusBar, nullptr, FALSE);
    }
  }
  if (g_shell.statusBar) UpdateWindow(g_shell.statusBar);
}

void PaintStatusBar(HWND window, HDC target) {
  RECT client;
  GetClientRect(window, &client);
  // A window with no area, such as a minimized one, paints nothing.
  if (client.right <= 0 || client.bottom <= 0) return;
  // Everything is drawn into an off-screen bitmap and copied to the window with one BitBlt, so the
  // bar changes in one step without flicker.
  HDC dc = CreateCompatibleDC(target);
  HBITMAP canvas = CreateCompatibleBitmap(target, client.right, client.bottom);
  HGDIOBJ oldBitmap = SelectObject(dc, canvas);
  HGDIOBJ oldFont = SelectObject(dc, BarFont());
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // The parts are cleared before drawing, so the double-click map always matches what was last
  // drawn.
  s_bar.partCount = 0;
  if (s_bar.textShown) {
    RECT inset = {client.left + 3, client.top, client.right - 3, client.bottom};
    DrawTextAt(dc, s_bar.text, inset);
  } else {
    DrawIconView(dc, client);
  }
  BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(canvas);
  DeleteDC(dc);
}

int ImportAnimationFrame() { return s_bar.animation; }

// Each call repaints when the terminal connection started, stopped or changed state. It then
// advances the import animation while the import window's dialog item holds at least 3 characters.
// When that stops, it resets the animation to 0 with one final repaint.
void PollImportTool() {
  bool terminal = g_onlineOps.TerminalConnectionRuns();
  int state = terminal ? g_onlineOps.terminalState() : 0;
  if (terminal != s_bar.terminalShown || state != s_bar.terminalStateShown) {
    s_bar.terminalShown = terminal;
    s_bar.terminalStateShown = state;
    RepaintStatusBar();
  }
  HWND import = FindWindowA("MsgImport", nullptr);
  char text[16] = "";
  if (import) GetDlgItemTextA(import, 4292, text, sizeof text);
  if (import && std::strlen(text) >= 3) {
    // The frame cycles 1 to 5; from 0 or 5 it goes to 1.
    s_bar.animation = s_bar.animation >= 5 ? 1 : s_bar.animation + 1;
    RepaintStatusBar();
  } else if (s_bar.animation) {
    s_bar.animation = 0;
    RepaintStatusBar();
  }
}

void JpegProgress(int value) {
  // Ignored while the current image is smaller than 16385 and when the value is unchanged.
  if (g_jpegImageSize < 16385 || value == s_bar.progress) return;
  s_bar.progress = value;
  RepaintStatusBar();
  MSG msg;
  // After the repaint, removes one pending key press from the queue, or failing that one
  // left-button press.
  if (!PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
    PeekMessageA(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE);
}

void SetStatusProgress(int percent) {
  // An unchanged value does nothing. A value of 0 returns the middle field to the bookmark set
  // unless an import is animating.
  if (percent == s_bar.progress) return;
  s_bar.progress = percent;
  RepaintStatusBar();
}

void AddStatusBarSeams(UiSeams& seams) { seams.setStatusText = StatusTextSeam; }

int CreateStatusWindows() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The height is the system fixed font's height plus its external leading plus 6 pixels, with a
  // floor of 22. Example: a height of 16 with no leading gives 22.
  s_bar.height = metrics.tmHeight + metrics.tmExternalLeading + 6;
  if (s_bar.height < 22) s_bar.height = 22;
  g_shell.shadowBrush = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  RECT client;
  GetClientRect(g_shell.frame, &client);
  // The toolbar and the bar are made only when the frame's client area is over 100 pixels each
  // way. Otherwise the function still returns 1 and later texts are only stored.
  if (client.right > 100 && client.bottom > 100) {
    CreateToolbar();
    UpdateCommandStates();
    g_shell.toolbarShown = true;
    g_shell.statusBar = CreateWindowA("Quillon", "", WS_CHILD | WS_VISIBLE, 0, client.bottom - s_bar.height,
                                      client.right, s_bar.height, g_shell.frame, nullptr, g_app.instance, nullptr);
    // Returns 0 only when the bar's window could not be made. made then stays false, so the lower
    // layers' texts keep being dropped.
    if (!g_shell.statusBar) return 0;
  }
  s_bar.made = true;
  return 1;
}

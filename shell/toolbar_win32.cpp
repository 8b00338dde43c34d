// The toolbar window (class "Quenby Gold"): settings, layout, painting with
// cached glyphs, the mouse rules, and the command states it shows.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "app/window_classes.h"
#include "core/appstate.h"
#include "core/help.h"
#include "core/profile_write.h"
#include "core/resstr.h"
#include "core/text1252.h"
#include "core/user_settings.h"
#include "resources/command_ids.h"
#include "shell/author_picture_window.h"
#include "shell/commands.h"
#include "shell/commands_table.h"
#include "shell/menus.h"
#include "shell/toolbar.h"

// The frame's one toolbar's settings.
ToolbarSettings g_toolbarSettings;

namespace {
// Declared ahead so that FlushToolbarGlyphs, which is defined before the image code, can drop the
// composed picture together with the glyphs it was drawn from.
void ForgetToolbarImage();
}
// The frame's one toolbar: its buttons and the command it is running.
int* g_toolbarButtons = nullptr;
// Rows laid out by LayoutToolbar, one per entry of g_toolbarButtons, each with its command id,
// flags and client rectangle. The list ends at the first row whose id is 0, or at TOOLBAR_MAX_ROWS
// when every slot is used.
ToolbarButton* g_toolbarRows = nullptr;
// True only while SendButtonCommand's synchronous WM_COMMAND is being handled, so code run by that
// command can see that it came from the toolbar.
bool g_toolbarCommand = false;

namespace {

// RegisterToolbarClass looks this name up first, so registering a second time returns success
// instead of failing.
const char kToolbarClass[] = "Quenby Gold";

// Per-window mouse state, created at WM_CREATE and deleted at WM_NCDESTROY. In each row field, -1
// means no row.
struct ToolbarWindowState {
  int tipped = -1;  // row whose tip shows
  int held = -1;    // row pressed by the left button
  // Whether this window took the mouse capture, so that ReleaseCapture is only called for a
  // capture it set itself.
  bool capture = false;
};
// The toolbar's record, reached from its window: a new toolbar starts with
// no tip, held button or capture.
ToolbarWindowState* StateOf(HWND window) { return WindowRecord<ToolbarWindowState>(window); }

// Glyphs and faces by name and look, kept until the colours or the size change.
std::map<std::string, HBITMAP>& GlyphCache() {
  // Keys are "+" or "-" plus a glyph name (enabled or disabled glyph), or "=" plus a face name. A
  // null handle is stored when loading fails, so a missing glyph is not retried until
  // FlushToolbarGlyphs clears the map.
  static std::map<std::string, HBITMAP> cache;
  return cache;
}

// Joins the data directory, a backslash when the directory lacks one, at most 8 characters of the
// user name, and ".ini". For example, "C:\Data" with user "someone123" gives
// "C:\Data\someone1.ini".
void ToolbarIniPath(const char* user, char* out, size_t size) {
  const char* dir = g_app.dataDir;
  size_t n = std::strlen(dir);
  std::snprintf(out, size, "%s%s%.8s.ini", dir, n && dir[n - 1] != '\\' ? "\\" : "", user);
}

// Allocates both tables once, zero-filled. The button list starts from ParseToolbarButtons("") and
// is then replaced by the user's saved list when a user name is known.
bool EnsureTables() {
  if (!g_toolbarButtons) {
    g_toolbarButtons = static_cast<int*>(std::calloc(TOOLBAR_MAX_ROWS, sizeof(int)));
    if (!g_toolbarButtons) return false;
    ParseToolbarButtons("", g_toolbarButtons);
    // LoadToolbarSettings calls EnsureTables again. The button table is already set by then, so
    // that inner call only allocates the rows, and the check below finds them present.
    if (g_app.userName[0]) LoadToolbarSettings(g_app.userName);
  }
  if (!g_toolbarRows) {
    g_toolbarRows = static_cast<ToolbarButton*>(std::calloc(TOOLBAR_MAX_ROWS, sizeof(ToolbarButton)));
    if (!g_toolbarRows) return false;
  }
  return true;
}

// Scans the laid-out rows up to the id-0 end. Rectangles include left and top but exclude right
// and bottom. Separators are hit too, so callers test the result with IsButton.
int RowAt(POINT point) {
  if (!g_toolbarRows) return -1;
  for (int i = 0; i < TOOLBAR_MAX_ROWS && g_toolbarRows[i].id; ++i) {
    const ToolbarRect& r = g_toolbarRows[i].rect;
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return i;
  }
  return -1;
}

// Takes a RowAt result, which is either -1 or a valid row. Separator rows do not count as buttons.
bool IsButton(int row) { return row >= 0 && g_toolbarRows[row].id != TOOLBAR_SEPARATOR; }

// True when the focused window's top-level ancestor is the frame. Tips are only shown then, and a
// click activates the frame first when it is false.
bool FrameHasFocus() {
  HWND focus = GetFocus();
  return focus && GetAncestor(focus, GA_ROOT) == g_shell.frame;
}

// Invalidates without erasing, since WM_ERASEBKGND is swallowed and PaintToolbar covers the whole
// client area.
void Repaint() {
  if (g_shell.toolbar) InvalidateRect(g_shell.toolbar, nullptr, FALSE);
}

// A button is drawn down while it is held under the pointer. A zoom or reading-order button is
// also drawn down while the mode it selects is current, judged against ZoomMode and
// g_user.readingMode.
bool LooksDown(const ToolbarButton& row) {
  if (row.pressed) return true;
  switch (row.id) {
    case IDM_ZOOM_THREAD_VIEW: return g_browserOps.ZoomMode() == 1;
    case IDM_ZOOM_MESSAGE_VIEW: return g_browserOps.ZoomMode() == 2;
    case IDM_MIXED_VIEW: return g_browserOps.ZoomMode() == 0;
    case IDM_ORDER_THREADS: return g_user.readingMode == 4;
    case IDM_ORDER_ROOTS_ONLY: return g_user.readingMode == 5;
    case IDM_ORDER_CHRONOLOGICAL: return g_user.readingMode == 6;
    case IDM_ORDER_UNREAD_ONLY: return g_user.readingMode == 3;
    case IDM_ORDER_REVERSE_CHRONOLOGICAL: return g_user.readingMode == 7;
  }
  return false;
}

// A macro's picture: the macro file's name with ".BMP" for ".KBD".
HBITMAP MacroBitmap(int id) {
  // The slot is the id's offset from IDM_MACRO_SLOT_FIRST; ComposeToolbar only passes ids in the
  // macro range. An empty path means the macro has no picture.
  const char* path = g_menuState.macroSlots[id - IDM_MACRO_SLOT_FIRST];
  if (!*path) return nullptr;
  char bmp[MAX_PATH];
  // The path is copied, and truncated to MAX_PATH, so its extension can be replaced in place.
  std::snprintf(bmp, sizeof bmp, "%s", path);
  char* dot = std::strrchr(bmp, '.');
  // Only a path whose last extension matches ".KBD" under SameText1252 gets a picture. ".BMP" is
  // the same length as ".KBD", so the strcpy below stays within the copy.
  if (!dot || !SameText1252(dot, ".KBD")) return nullptr;
  std::strcpy(dot, ".BMP");
  return LoadBitmapFile(bmp);
}

// A copy of a bitmap resource's header, colour table and bits.
BITMAPINFOHEADER* CopyBitmapResource(HINSTANCE instance, const char* name) {
  // MAKEINTRESOURCE(2) is the RT_BITMAP resource type. The data is copied so that the colour table
  // can be edited, since resource memory is not written to.
  HRSRC found = FindResourceA(instance, name, MAKEINTRESOURCEA(2));
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(instance, found);
  DWORD size = SizeofResource(instance, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  auto* copy = static_cast<BITMAPINFOHEADER*>(std::malloc(size));
  if (!copy) return nullptr;
  std::memcpy(copy, data, size);
  // Only a plain BITMAPINFOHEADER with a palette (8 bits or fewer per pixel) is kept. The width
  // must be 1 to 256, and the height nonzero with a magnitude up to 256; a negative height means a
  // top-down image.
  if (copy->biSize != sizeof(BITMAPINFOHEADER) || copy->biBitCount > 8 || copy->biWidth <= 0 || copy->biWidth > 256 ||
      copy->biHeight == 0 || std::abs(copy->biHeight) > 256) {
    std::free(copy);
    return nullptr;
  }
  return copy;
}

// A biClrUsed of 0 means a full palette. For example, 4 bits per pixel gives 16 colours and 8 bits
// gives 256.
int ColourCount(const BITMAPINFOHEADER* info) {
  return info->biClrUsed ? static_cast<int>(info->biClrUsed) : 1 << info->biBitCount;
}

// The colour table follows the header and the pixel bits follow the table. Drawing into a
// screen-compatible bitmap gives a result in the display's format, ready for BitBlt. The caller
// owns the returned bitmap.
HBITMAP RenderDib(const BITMAPINFOHEADER* info) {
  RGBQUAD* table = reinterpret_cast<RGBQUAD*>(const_cast<BITMAPINFOHEADER*>(info) + 1);
  const void* bits = table + ColourCount(info);
  int width = info->biWidth, height = std::abs(info->biHeight);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(dc, bitmap);
  StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, bits, reinterpret_cast<const BITMAPINFO*>(info),
                DIB_RGB_COLORS, SRCCOPY);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// Each row of map is a (from, to) pair. A palette entry equal to a "from" colour is replaced by
// that row's "to" colour, then the edited DIB is rendered.
HBITMAP LoadMapped(HINSTANCE instance, const char* name, const COLORREF (*map)[2], int rows) {
  BITMAPINFOHEADER* info = CopyBitmapResource(instance, name);
  if (!info) return nullptr;
  RGBQUAD* table = reinterpret_cast<RGBQUAD*>(info + 1);
  // At most 16 entries are mapped, matching the size of the copy below. Entries past 16 in an
  // 8-bit palette are left unchanged.
  int count = ColourCount(info) < 16 ? ColourCount(info) : 16;
  // Map through a copy so a colour mapped once is not mapped again.
  RGBQUAD original[16];
  std::memcpy(original, table, count * sizeof(RGBQUAD));
  // For example, with rows black→grey and grey→white, a black entry becomes grey at row 0. Row 1
  // then compares the original black, not grey, so the entry is not turned white.
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < count; ++i)
      if (RGB(original[i].rgbRed, original[i].rgbGreen, original[i].rgbBlue) == map[r][0]) {
        table[i].rgbRed = GetRValue(map[r][1]);
        table[i].rgbGreen = GetGValue(map[r][1]);
        table[i].rgbBlue = GetBValue(map[r][1]);
      }
  HBITMAP bitmap = RenderDib(info);
  std::free(info);
  return bitmap;
}

// Falls back to the "tspare" glyph when the named one cannot be loaded. The returned handle
// belongs to the cache: callers must not delete it, and FlushToolbarGlyphs frees it.
HBITMAP CachedGlyph(const char* name, bool disabled) {
  std::string key = std::string(disabled ? "-" : "+") + name;
  auto& cache = GlyphCache();
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  HBITMAP glyph = LoadToolbarGlyph(name, disabled, false);
  if (!glyph) glyph = LoadToolbarGlyph("tspare", disabled, false);
  cache[key] = glyph;
  return glyph;
}

// Picks the large or small face, pressed or up. Faces are loaded with white mapped too, so their
// white parts take the highlight colour.
HBITMAP CachedFace(bool pressed) {
  const char* name = g_toolbarSettings.large ? (pressed ? "l95down" : "l95up") : (pressed ? "w95down" : "w95up");
  std::string key = std::string("=") + name;
  auto& cache = GlyphCache();
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  HBITMAP face = LoadSysColorBitmap(g_app.instance, name, true);
  cache[key] = face;
  return face;
}

// Copies the whole bitmap at its own size; a null bitmap draws nothing.
void DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
  if (!bitmap) return;
  BITMAP info;
  GetObject(bitmap, sizeof info, &info);
  // One source context for every glyph: making one per button costs more than the copies.
  static HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
}

// colour is a GetSysColor index, not an RGB value. A pen is made and deleted for each line.
void Line(HDC dc, int x0, int y0, int x1, int y1, int colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Does nothing without a toolbar or after a fatal error. The frame is activated first if it lacks
// focus, and SendMessage is synchronous, so g_toolbarCommand covers the whole command.
void SendButtonCommand(int id) {
  if (!g_shell.toolbar || g_app.fatalError) return;
  if (!FrameHasFocus()) SetActiveWindow(g_shell.frame);
  g_toolbarCommand = true;
  SendMessageA(g_shell.frame, WM_COMMAND, id, 0);
  g_toolbarCommand = false;
}

// Clears the pressed flag of every laid-out row.
void ClearPressed() {
  for (int i = 0; i < TOOLBAR_MAX_ROWS && g_toolbarRows[i].id; ++i) g_toolbarRows[i].pressed = 0;
}

// Works in one of two modes. While a button is held, its pressed look follows whether the pointer
// is back over it, like a push button. Otherwise this tracks the tip, keeping capture so that
// leaving the toolbar still reaches this handler.
void OnMouseMove(HWND window, ToolbarWindowState& state, POINT point) {
  if (state.held >= 0) {
    int row = RowAt(point);
    // row is -1 off the toolbar. The comparison with held, which is at least 0 here, fails before
    // the row is indexed.
    g_toolbarRows[state.held].pressed = row == state.held && g_toolbarRows[row].enabled;
    Repaint();
    return;
  }
  if (!FrameHasFocus()) return;
  int row = RowAt(point);
  POINT screen = point;
  ClientToScreen(window, &screen);
  HWND under = WindowFromPoint(screen);
  // Tips only appear when the window under the pointer is the frame or the toolbar itself, not a
  // window lying over it.
  if (IsButton(row) && (under == g_shell.frame || under == window)) {
    // The tip is shown once on entering a row, not on every move within it.
    if (row != state.tipped) {
      ShowCommandTip(g_toolbarRows[row].id, screen);
      state.tipped = row;
      SetCapture(window);
      state.capture = true;
    }
  } else {
    // Leaving a button or the toolbar clears the tip and gives back any capture taken for it.
    state.tipped = -1;
    if (state.capture) ReleaseCapture();
    state.capture = false;
    RemoveToolTip();
  }
  // Repaints on every move so the raised (hot) look follows the pointer. PaintToolbar's key turns
  // an unchanged repaint into one copy.
  Repaint();
}

void OnLeftDown(HWND window, ToolbarWindowState& state, POINT point) {
  // Presses are ignored until startup is finished. Any tip and old press are cleared first.
  if (!g_shellOps.StartupFinished()) return;
  RemoveToolTip();
  ClearPressed();
  RECT client;
  GetClientRect(window, &client);
  // A press outside the client area only clears. A disabled button beeps and is not held.
  if (PtInRect(&client, point)) {
    int row = RowAt(point);
    if (IsButton(row)) {
      if (g_toolbarRows[row].enabled) {
        g_toolbarRows[row].pressed = 1;
        state.held = row;
        SetCapture(window);
        state.capture = true;
      } else {
        MessageBeep(0);
      }
    }
  }
  Repaint();
}

// The held row is read and all state is reset before the command runs, so the command sees no held
// button or capture. It fires only if the button is released over the same enabled row it was
// pressed on.
void OnLeftUp(HWND window, ToolbarWindowState& state, POINT point) {
  int held = state.held;
  state.held = -1;
  ClearPressed();
  if (state.capture) ReleaseCapture();
  state.capture = false;
  state.tipped = -1;
  if (held >= 0 && RowAt(point) == held && g_toolbarRows[held].enabled) {
    int id = g_toolbarRows[held].id;
    // Zoom and reading-order buttons are found by id range. Other buttons get UpdateWindow so
    // their released look is painted before the command runs; a mode button's look comes from the
    // mode the command sets.
    bool modeButton = (id >= IDM_ZOOM_THREAD_VIEW && id <= IDM_MIXED_VIEW) ||
                      (id >= IDM_ORDER_THREADS && id <= IDM_ORDER_REVERSE_CHRONOLOGICAL);
    if (!modeButton) UpdateWindow(window);
    SendButtonCommand(id);
  }
  Repaint();
}

// On a button, shows help for its command. Elsewhere, including on a separator, shows the
// toolbar's popup menu.
void OnRightUp(HWND window, POINT point) {
  if (!g_shellOps.StartupFinished()) return;
  int row = RowAt(point);
  if (IsButton(row)) {
    ShowHelp(g_toolbarRows[row].id, nullptr);
    return;
  }
  HMENU menu = LoadMenuA(StringModule(), "PopToolbarMenu");
  if (!menu) return;
  POINT screen = point;
  ClientToScreen(window, &screen);
  // The frame owns the menu, so a choice reaches it as WM_COMMAND. Without TPM_RETURNCMD the call
  // returns after the menu closes, so the menu can be destroyed right away.
  TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, g_shell.frame, nullptr);
  DestroyMenu(menu);
}

// Draws the toolbar into an off-screen bitmap the size of the client area and then copies it to
// the screen in one BitBlt.
void OnPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP canvas = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, canvas);
  PaintToolbar(memory, client.right, client.bottom);
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(canvas);
  DeleteDC(memory);
  EndPaint(window, &paint);
}

void OnDestroy(HWND window) {
  delete StateOf(window);
  SetWindowRecord(window, nullptr);
}

LRESULT CALLBACK ToolbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Coordinates are read as signed 16-bit values, so a position left of or above the client area
  // under capture comes out negative rather than large.
  POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ToolbarWindowState* state = StateOf(window);
  switch (message) {
    // Messages before WM_CREATE find no record, which is why each mouse case checks state.
    case WM_CREATE: SetWindowRecord(window, new ToolbarWindowState); return 0;
    // WM_NCDESTROY is the window's last message; after OnDestroy it still goes on to
    // DefWindowProc.
    case WM_NCDESTROY: OnDestroy(window); break;
    case WM_MOUSEMOVE:
      if (state) OnMouseMove(window, *state, point);
      return 0;
    case WM_LBUTTONDOWN:
      if (state) OnLeftDown(window, *state, point);
      return 0;
    case WM_LBUTTONUP:
      if (state) OnLeftUp(window, *state, point);
      return 0;
    case WM_LBUTTONDBLCLK:
      // A double-click on empty space or a separator calls DoOptions(1). CS_DBLCLKS on the class
      // is needed for this message to arrive.
      if (!IsButton(RowAt(point))) g_shellOps.DoOptions(1);
      return 0;
    case WM_RBUTTONUP: OnRightUp(window, point); return 0;
    case WM_SETCURSOR: SetCursor(LoadCursor(nullptr, IDC_ARROW)); return TRUE;
    case WM_SYSCOLORCHANGE:
      // Glyphs and faces were mapped to the old system colours, so they are dropped and rebuilt on
      // the next paint.
      FlushToolbarGlyphs();
      Repaint();
      return 0;
    // Erasing is skipped because OnPaint covers the whole client area; erasing first would only
    // cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: OnPaint(window); return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterToolbarClass() {
  WNDCLASSA existing;
  if (GetClassInfoA(g_app.instance, kToolbarClass, &existing)) return true;
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ToolbarProc;
  wc.hInstance = g_app.instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kToolbarClass;
  return RegisterClassA(&wc) != 0;
}

}  // namespace

// Reads the [Tools] keys with defaults shown=1, totempole=0, tips=1 and large=0. An empty
// "Buttons" value gives the parser "", as in EnsureTables. The size and side are copied to the
// frame layout, and glyphs are flushed since their size may change.
void LoadToolbarSettings(const char* user) {
  if (!EnsureTables()) return;
  char ini[MAX_PATH + 16];
  ToolbarIniPath(user, ini, sizeof ini);
  g_toolbarSettings.shown = GetPrivateProfileIntA("Tools", "Toolbar", 1, ini) != 0;
  g_toolbarSettings.totempole = GetPrivateProfileIntA("Tools", "Totempole", 0, ini) != 0;
  g_toolbarSettings.tips = GetPrivateProfileIntA("Tools", "Tips", 1, ini) != 0;
  g_toolbarSettings.large = GetPrivateProfileIntA("Tools", "Large Buttons", 0, ini) != 0;
  char value[TOOLBAR_BUTTONS_VALUE_MAX + 1];
  GetPrivateProfileStringA("Tools", "Buttons", "", value, sizeof value, ini);
  ParseToolbarButtons(value, g_toolbarButtons);
  g_frameLayout.largeButtons = g_toolbarSettings.large;
  g_shell.largeButtons = g_toolbarSettings.large;
  g_shell.toolbarAtLeft = g_toolbarSettings.totempole;
  FlushToolbarGlyphs();
  // Layout and repaint only happen once the window exists; CreateToolbar lays out on its own.
  if (g_shell.toolbar && g_toolbarRows) {
    LayoutToolbar();
    Repaint();
  }
}

// Writes the four flags as "1" or "0" plus the formatted button list in one WriteProfileKeys call.
void SaveToolbarSettings(const char* user) {
  if (!g_toolbarButtons) return;
  char ini[MAX_PATH + 16];
  ToolbarIniPath(user, ini, sizeof ini);
  // The buffer holds six characters per row plus the terminator.
  char value[TOOLBAR_MAX_ROWS * 6 + 1];
  FormatToolbarButtons(g_toolbarButtons, value, sizeof value);
  const ProfileChange changes[] = {{"Tools", "Toolbar", g_toolbarSettings.shown ? "1" : "0"},
                                   {"Tools", "Totempole", g_toolbarSettings.totempole ? "1" : "0"},
                                   {"Tools", "Tips", g_toolbarSettings.tips ? "1" : "0"},
                                   {"Tools", "Large Buttons", g_toolbarSettings.large ? "1" : "0"},
                                   {"Tools", "Buttons", value}};
  WriteProfileKeys(ini, changes, sizeof changes / sizeof changes[0]);
}

void ReadToolbarSettingsOfUser() { LoadToolbarSettings(g_app.userName); }

// Rectangles come from LayoutToolbarButtons. Each row is rebuilt from its button id with the
// pressed and enabled flags set to the constants given here.
void LayoutToolbar() {
  if (!EnsureTables()) return;
  ToolbarRect rects[TOOLBAR_MAX_ROWS];
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  // The third option is true on the Windows 9x platform or on a major version of 4 or higher.
  ToolbarLayoutOptions options{g_toolbarSettings.totempole, g_toolbarSettings.large,
                               version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS || version.dwMajorVersion >= 4};
  int n = LayoutToolbarButtons(g_toolbarButtons, options, rects);
  for (int i = 0; i < n; ++i) g_toolbarRows[i] = {g_toolbarButtons[i], 0, 1, rects[i]};
  // The end marker is written only when fewer rows than slots are used.
  if (n < TOOLBAR_MAX_ROWS) g_toolbarRows[n].id = 0;
}

// Strip thickness in pixels: 37 with large buttons, 29 otherwise.
int ToolbarThickness() { return g_toolbarSettings.large ? 37 : 29; }

// The window is created at zero size; MoveToolbar gives it its place later. The order is tables,
// class, window, then layout.
void CreateToolbar() {
  if (!EnsureTables() || !g_shell.frame) return;
  if (!RegisterToolbarClass()) return;
  g_shell.toolbar = CreateWindowExA(0, kToolbarClass, "TBX2", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                    g_shell.frame, nullptr, g_app.instance, nullptr);
  if (!g_shell.toolbar) return;
  LayoutToolbar();
  ShowWindow(g_shell.toolbar, SW_SHOW);
  UpdateWindow(g_shell.toolbar);
}

// Frees both tables and all glyphs and clears the window handle. The window itself is not
// destroyed here.
void FreeToolbar() {
  std::free(g_toolbarButtons);
  std::free(g_toolbarRows);
  g_toolbarButtons = nullptr;
  g_toolbarRows = nullptr;
  g_shell.toolbar = nullptr;
  FlushToolbarGlyphs();
}

void MoveToolbar(int x, int y, int width, int height) {
  if (g_shell.toolbar) MoveWindow(g_shell.toolbar, x, y, width, height, TRUE);
}

// Scans the button list up to its first 0 for any zoom command.
bool ToolbarHasZoomButtons() {
  if (!g_toolbarButtons) return false;
  for (int i = 0; i < TOOLBAR_MAX_ROWS && g_toolbarButtons[i]; ++i)
    if (g_toolbarButtons[i] >= IDM_ZOOM_THREAD_VIEW && g_toolbarButtons[i] <= IDM_MIXED_VIEW) return true;
  return false;
}

// Updates every row carrying this id and the main menu item of the same id. It repaints only when
// a row's state actually changed.
void SetToolbarState(int id, bool enabled) {
  bool changed = false;
  if (g_toolbarRows)
    for (int i = 0; i < TOOLBAR_MAX_ROWS && g_toolbarRows[i].id; ++i)
      if (g_toolbarRows[i].id == id && g_toolbarRows[i].enabled != static_cast<int32_t>(enabled)) {
        g_toolbarRows[i].enabled = enabled;
        changed = true;
      }
  if (g_shell.mainMenu) EnableMenuItem(g_shell.mainMenu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  if (changed) Repaint();
}

// The grey levels of the resource are mapped to the button system colours. White is mapped only
// when mapWhite is set; glyphs loaded through CachedGlyph keep their white.
HBITMAP LoadSysColorBitmap(HINSTANCE instance, const char* name, bool mapWhite) {
  const COLORREF map[4][2] = {{RGB(0, 0, 0), GetSysColor(COLOR_BTNTEXT)},
                              {RGB(128, 128, 128), GetSysColor(COLOR_BTNSHADOW)},
                              {RGB(192, 192, 192), GetSysColor(COLOR_BTNFACE)},
                              {RGB(255, 255, 255), GetSysColor(COLOR_BTNHIGHLIGHT)}};
  return LoadMapped(instance, name, map, mapWhite ? 4 : 3);
}

// Builds an embossed, greyed glyph in three passes. A highlight copy (clear→face, ink→white) is
// drawn one pixel down and right. A mask (clear→white, ink→black) is ANDed over it, then an ink
// layer (clear→black, ink→shadow) is ORed on top.
HBITMAP CreateDisabledBitmap(HINSTANCE instance, const char* name) {
  BITMAPINFOHEADER* info = CopyBitmapResource(instance, name);
  if (!info) return nullptr;
  int width = info->biWidth, height = std::abs(info->biHeight);
  std::free(info);
  const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF cyan = RGB(0, 255, 255), white = RGB(255, 255, 255), light = RGB(192, 192, 192);
  const COLORREF black = RGB(0, 0, 0);
  // Every colour the glyph may hold, mapped to the pass's two colours.
  auto pass = [&](COLORREF background, COLORREF ink) {
    COLORREF map[16][2];
    const COLORREF all[16] = {black,
                              RGB(128, 0, 0),
                              RGB(0, 128, 0),
                              RGB(128, 128, 0),
                              RGB(0, 0, 128),
                              RGB(128, 0, 128),
                              RGB(0, 128, 128),
                              light,
                              RGB(128, 128, 128),
                              RGB(255, 0, 0),
                              RGB(0, 255, 0),
                              RGB(255, 255, 0),
                              RGB(0, 0, 255),
                              RGB(255, 0, 255),
                              cyan,
                              white};
    for (int i = 0; i < 16; ++i) {
      // Cyan, white and light grey count as background; the other 13 of the 16 colours count as
      // ink.
      bool clear = all[i] == cyan || all[i] == white || all[i] == light;
      map[i][0] = all[i];
      map[i][1] = clear ? background : ink;
    }
    return LoadMapped(instance, name, map, 16);
  };
  HBITMAP highlight = pass(face, white), mask = pass(white, black), ink = pass(black, shadow);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen), source = CreateCompatibleDC(screen);
  HBITMAP result = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ oldDc = SelectObject(dc, result);
  HBRUSH brush = CreateSolidBrush(face);
  RECT all = {0, 0, width, height};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  HGDIOBJ oldSource = SelectObject(source, highlight);
  // Per pixel: ink becomes black after the mask and then shadow after the OR. A clear pixel keeps
  // the face colour, or the white highlight where the shifted ink falls on it.
  BitBlt(dc, 1, 1, width - 1, height - 1, source, 0, 0, SRCCOPY);
  SelectObject(source, mask);
  BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCAND);
  SelectObject(source, ink);
  BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCPAINT);
  SelectObject(source, oldSource);
  SelectObject(dc, oldDc);
  DeleteDC(source);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DeleteObject(highlight);
  DeleteObject(mask);
  DeleteObject(ink);
  return result;
}

// With large buttons this tries "l" plus the first 8 characters of the name, so "abc" becomes
// "labc". If that fails, it falls back to the small glyph.
HBITMAP LoadToolbarGlyph(const char* name, bool disabled, bool mapWhite) {
  HINSTANCE instance = g_app.instance;
  if (g_toolbarSettings.large) {
    char large[16];
    std::snprintf(large, sizeof large, "l%.8s", name);
    HBITMAP glyph = disabled ? CreateDisabledBitmap(instance, large) : LoadSysColorBitmap(instance, large, mapWhite);
    if (glyph) return glyph;
  }
  return disabled ? CreateDisabledBitmap(instance, name) : LoadSysColorBitmap(instance, name, mapWhite);
}

// The face is drawn only when the button is pressed or raised; a flat button shows the background.
// The glyph sits 2 pixels in, or 3 when pressed, so it moves one pixel down and right.
void DrawButtonFace(HDC dc, HBITMAP glyph, int x, int y, bool pressed, bool raised) {
  if (pressed || raised) DrawBitmap(dc, CachedFace(pressed), x, y);
  int offset = pressed ? 3 : 2;
  DrawBitmap(dc, glyph, x + offset, y + offset);
}

namespace {

// Every cached glyph also sits in one strip held selected in one context:
// under Wine selecting a bitmap into a context costs about 0.1 ms, which a
// composed bar of 100 buttons would pay for each button on each change.
struct GlyphStrip {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ original = nullptr;
  int width = 0, height = 0, used = 0;
  std::map<HBITMAP, RECT> spots;  // glyph -> its place in the strip
};
// The single strip shared by every cached glyph. FlushToolbarGlyphs empties it together with the
// cache.
GlyphStrip s_strip;

// The original selection is restored before the context is deleted, so the strip bitmap is no
// longer selected when it is deleted.
void ForgetGlyphStrip() {
  if (s_strip.dc) {
    SelectObject(s_strip.dc, s_strip.original);
    DeleteDC(s_strip.dc);
  }
  if (s_strip.bitmap) DeleteObject(s_strip.bitmap);
  s_strip = GlyphStrip{};
}

// The glyph's place in the strip, copying it there the first time; false when
// there is no room to be had (the glyph is then drawn on its own).
bool StripSpot(HBITMAP glyph, RECT* spot) {
  // The lookup is by handle, which holds only while that handle names the same glyph.
  // FlushToolbarGlyphs clears the strip and the cache together.
  auto found = s_strip.spots.find(glyph);
  if (found != s_strip.spots.end()) {
    *spot = found->second;
    return true;
  }
  BITMAP info;
  if (!GetObject(glyph, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
  int width = info.bmWidth, height = static_cast<int>(std::abs(info.bmHeight));
  // The strip grows when there is none yet, when the glyph would run past its width, or when the
  // glyph is taller than the strip.
  if (!s_strip.dc || s_strip.used + width > s_strip.width || height > s_strip.height) {
    // A larger strip with what the old one held.
    int newWidth = std::max(std::max(s_strip.width * 2, 64 * width), s_strip.used + width);
    int newHeight = std::max(s_strip.height, height);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = dc ? CreateCompatibleBitmap(screen, newWidth, newHeight) : nullptr;
    ReleaseDC(nullptr, screen);
    if (!bitmap) {
      if (dc) DeleteDC(dc);
      return false;
    }
    HGDIOBJ original = SelectObject(dc, bitmap);
    // Only the used width is copied; glyphs lie side by side along the top.
    if (s_strip.dc) BitBlt(dc, 0, 0, s_strip.used, s_strip.height, s_strip.dc, 0, 0, SRCCOPY);
    GlyphStrip grown;
    grown.dc = dc;
    grown.bitmap = bitmap;
    grown.original = original;
    grown.width = newWidth;
    grown.height = newHeight;
    grown.used = s_strip.used;
    // The spots are taken before ForgetGlyphStrip resets s_strip, which would otherwise discard
    // them.
    grown.spots.swap(s_strip.spots);
    ForgetGlyphStrip();
    s_strip = std::move(grown);
  }
  // Glyphs are appended left to right at y=0, so each spot's left edge is the old used width.
  DrawBitmap(s_strip.dc, glyph, s_strip.used, 0);
  RECT placed = {s_strip.used, 0, s_strip.used + width, height};
  s_strip.used += width;
  s_strip.spots[glyph] = placed;
  *spot = placed;
  return true;
}

// DrawButtonFace for a glyph of the cache, its picture copied from the strip.
void DrawCachedButtonFace(HDC dc, HBITMAP glyph, int x, int y, bool pressed, bool raised) {
  RECT spot;
  // A null glyph, or a strip that could not be grown, falls back to drawing the glyph on its own.
  if (!glyph || !StripSpot(glyph, &spot)) {
    DrawButtonFace(dc, glyph, x, y, pressed, raised);
    return;
  }
  if (pressed || raised) DrawBitmap(dc, CachedFace(pressed), x, y);
  int offset = pressed ? 3 : 2;
  BitBlt(dc, x + offset, y + offset, spot.right - spot.left, spot.bottom - spot.top, s_strip.dc, spot.left, spot.top,
         SRCCOPY);
}

}  // namespace

// The composed image is dropped first because it shows the old glyphs. The strip goes next because
// it is keyed by handles about to be deleted, and then each cached bitmap is deleted.
void FlushToolbarGlyphs() {
  ForgetToolbarImage();
  ForgetGlyphStrip();
  for (auto& entry : GlyphCache())
    if (entry.second) DeleteObject(entry.second);
  GlyphCache().clear();
}

namespace {

// The last composed picture of the toolbar and the state it shows, so a
// repaint that changes nothing (most mouse moves) is one copy.
struct ToolbarImage {
  HDC dc = nullptr;  // holds the bitmap selected
  HBITMAP bitmap = nullptr;
  HGDIOBJ original = nullptr;
  int width = 0, height = 0;
  std::vector<int32_t> key;
};
ToolbarImage s_image;

void ForgetToolbarImage() {
  if (s_image.dc) {
    SelectObject(s_image.dc, s_image.original);
    DeleteDC(s_image.dc);
  }
  if (s_image.bitmap) DeleteObject(s_image.bitmap);
  s_image = ToolbarImage{};
}

// The first element packs large (bit 0) and totempole (bit 1). Each row then adds its id, a flags
// value (enabled, looks down, hot), and its position as left | top<<16. For example, left 30 and
// top 2 gives 30 + 2×65536 = 131102.
void ImageKey(int hot, std::vector<int32_t>& key) {
  key.clear();
  key.push_back(g_toolbarSettings.large | g_toolbarSettings.totempole << 1);
  for (int i = 0; g_toolbarRows && i < TOOLBAR_MAX_ROWS && g_toolbarRows[i].id; ++i) {
    const ToolbarButton& row = g_toolbarRows[i];
    key.push_back(row.id);
    key.push_back(row.enabled | LooksDown(row) << 1 | (i == hot) << 2);
    key.push_back(row.rect.left | row.rect.top << 16);
  }
}

// Fills the face colour and draws a shadow line and a highlight line along the top. Separators are
// drawn as etched lines, horizontal in totempole mode and vertical otherwise. Macro and tool
// pictures are loaded fresh for each button and deleted after drawing; other glyphs come from the
// cache through the strip.
void ComposeToolbar(HDC dc, int width, int height, int hot) {
  RECT all = {0, 0, width, height};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  Line(dc, 0, 0, width, 0, COLOR_BTNSHADOW);
  Line(dc, 0, 1, width, 1, COLOR_BTNHIGHLIGHT);
  if (!g_toolbarRows) return;
  for (int i = 0; i < TOOLBAR_MAX_ROWS && g_toolbarRows[i].id; ++i) {
    const ToolbarButton& row = g_toolbarRows[i];
    const ToolbarRect& r = row.rect;
    if (row.id == TOOLBAR_SEPARATOR) {
      if (g_toolbarSettings.totempole) {
        int y = r.top + 5;
        Line(dc, r.left, y, r.left + (g_toolbarSettings.large ? 30 : 24), y, COLOR_BTNSHADOW);
        Line(dc, r.left, y + 1, r.left + (g_toolbarSettings.large ? 30 : 24), y + 1, COLOR_BTNHIGHLIGHT);
      } else {
        int x = r.left + 5;
        Line(dc, x, r.top, x, r.top + (g_toolbarSettings.large ? 31 : 22), COLOR_BTNSHADOW);
        Line(dc, x + 1, r.top, x + 1, r.top + (g_toolbarSettings.large ? 31 : 22), COLOR_BTNHIGHLIGHT);
      }
      continue;
    }
    HBITMAP glyph = nullptr;
    bool owned = false;
    if (row.id >= IDM_MACRO_SLOT_FIRST && row.id <= IDM_MACRO_SLOT_LAST) {
      glyph = MacroBitmap(row.id);
      owned = true;
    } else if (row.id >= IDM_TOOL_FIRST && row.id <= IDM_TOOL_LAST) {
      char tool[128] = "";
      // The tool's picture is chosen by its menu text, read from the main menu by command id;
      // without a menu the text stays empty.
      if (g_shell.mainMenu) GetMenuStringA(g_shell.mainMenu, row.id, tool, sizeof tool, MF_BYCOMMAND);
      glyph = g_shellOps.GetToolBitmap(tool);
      owned = true;
    } else {
      glyph = CachedGlyph(ToolbarGlyphName(row.id), !row.enabled);
    }
    bool down = LooksDown(row);
    if (owned)
      DrawButtonFace(dc, glyph, r.left, r.top, down, !down && i == hot && row.enabled);
    else
      DrawCachedButtonFace(dc, glyph, r.left, r.top, down, !down && i == hot && row.enabled);
    if (owned && glyph) DeleteObject(glyph);
  }
}

}  // namespace

// The hot row comes from the current cursor position. The image is rebuilt when the size changes
// and recomposed when the key differs; either way the result is copied to dc once.
void PaintToolbar(HDC dc, int width, int height) {
  int hot = -1;
  if (g_shell.toolbar) {
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(g_shell.toolbar, &cursor);
    hot = RowAt(cursor);
  }
  // The key is static so its storage is reused on each paint.
  static std::vector<int32_t> key;
  ImageKey(hot, key);
  // A fresh image has an empty key, and ImageKey always pushes at least one element, so a resized
  // image is always composed below.
  if (!s_image.dc || s_image.width != width || s_image.height != height) {
    ForgetToolbarImage();
    s_image.dc = CreateCompatibleDC(dc);
    s_image.bitmap = CreateCompatibleBitmap(dc, width, height);
    s_image.original = SelectObject(s_image.dc, s_image.bitmap);
    s_image.width = width;
    s_image.height = height;
  }
  if (s_image.key != key) {
    ComposeToolbar(s_image.dc, width, height, hot);
    s_image.key = key;
  }
  BitBlt(dc, 0, 0, width, height, s_image.dc, 0, 0, SRCCOPY);
}

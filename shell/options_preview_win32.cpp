// The Appearance preview: a miniature of the window chosen in the page's icon
// list, each part in the font and colours of its appearance item from the
// dialog's working copy; a click on a part chooses that item on the page.
#include <windows.h>

#include <vector>

#include "app/window_classes.h"
#include "core/resstr.h"
#include "resources/options_ids.h"
#include "shell/options_preview.h"
#include "shell/options_preview_window.h"

namespace {

// The class name RegisterPreviewClass registers and the dialog template uses for the preview
// control.
constexpr char kPreviewClass[] = "Cellar Pike";
// All ones in a table entry's colour or style means "none". ItemColour then falls back to the
// system's window colours.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Set by SetPreviewFonts while an Options dialog runs. While it is null, Paint draws only the
// window background and clicks do nothing.
const FontTableEntry* s_table = nullptr;

// The item fonts of one paint or click, measured and freed together.
class ItemFonts {
 public:
  // Builds all kPreviewItemCount fonts for the DC's vertical dpi and measures each font's line
  // height. The previous font is put back after each measurement. Paint and ChooseItemAt both lay
  // out from these heights, so a click maps onto the same rects that were painted.
  explicit ItemFonts(HDC dc) {
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    for (int i = 0; i < kPreviewItemCount; ++i) {
      fonts_[i] = s_table ? MakeItemFont(s_table[i], i, dpi) : nullptr;
      HGDIOBJ old = SelectObject(dc, Font(i));
      TEXTMETRICA metrics{};
      GetTextMetricsA(dc, &metrics);
      SelectObject(dc, old);
      heights_[i] = static_cast<int>(metrics.tmHeight);
    }
  }
  // Deletes only the fonts it made. The stock fixed font that stands in for a missing face is not
  // owned by this class.
  ~ItemFonts() {
    for (HFONT font : fonts_)
      if (font) DeleteObject(font);
  }
  // A copy would delete the same fonts twice.
  ItemFonts(const ItemFonts&) = delete;
  ItemFonts& operator=(const ItemFonts&) = delete;

  // An item without a face is shown in the system's fixed font.
  HGDIOBJ Font(int item) const { return fonts_[item] ? fonts_[item] : GetStockObject(SYSTEM_FIXED_FONT); }
  const int (&Heights() const)[kPreviewItemCount] { return heights_; }

 private:
  HFONT fonts_[kPreviewItemCount] = {};
  int heights_[kPreviewItemCount] = {};
};

// The string id stored with the icon list's selection, which names the kind.
int PreviewKind(HWND window) {
  // The icon list belongs to the preview's parent. Its selected entry's data is the preview kind.
  // With no selection the kind is 0, which lays out nothing.
  HWND icons = GetDlgItem(GetParent(window), IDC_OPT_ICONS);
  const LRESULT at = icons ? SendMessageA(icons, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (at == LB_ERR) return 0;
  return static_cast<int>(SendMessageA(icons, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// The client rect starts at 0,0, so right and bottom are the width and height.
std::vector<PreviewPart> Parts(HWND window, const ItemFonts& fonts) {
  RECT client;
  GetClientRect(window, &client);
  return LayOutPreview(PreviewKind(window), client.right, client.bottom, fonts.Heights());
}

COLORREF ItemColour(int item, bool back) {
  const uint32_t colour = s_table ? (back ? s_table[item].backColour : s_table[item].textColour) : kNone;
  return colour != kNone ? static_cast<COLORREF>(colour) : GetSysColor(back ? COLOR_WINDOW : COLOR_WINDOWTEXT);
}

// The brush is created and deleted on every call, so nothing is held between paints.
void FillWith(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The arrows are drawn only when the column is at least two squares tall, e.g. 24 pixels for a
// 12-pixel bar; a shorter column is only the trough.
void DrawScrollColumn(HDC dc, RECT r) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
  const int side = r.right - r.left;
  if (r.bottom - r.top < 2 * side) return;
  RECT up = {r.left, r.top, r.right, r.top + side};
  RECT down = {r.left, r.bottom - side, r.right, r.bottom};
  DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP);
  DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN);
}

void DrawPart(HDC dc, const PreviewPart& part, const ItemFonts& fonts) {
  RECT r = {part.rect.left, part.rect.top, part.rect.right, part.rect.bottom};
  // A nonzero textId takes the resource string; otherwise the part's own text is used.
  const char* text = part.textId ? loadstr(part.textId) : part.text.c_str();
  switch (part.kind) {
    case PreviewPartKind::Backdrop: FillRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW)); return;
    case PreviewPartKind::Page: FillWith(dc, r, RGB(255, 255, 255)); return;
    case PreviewPartKind::ScrollBar: DrawScrollColumn(dc, r); return;
    case PreviewPartKind::Header:
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
      SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetTextColor(dc, RGB(0, 0, 0));
      InflateRect(&r, -3, 0);
      DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      return;
    case PreviewPartKind::Button:
      DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
      SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
      return;
    case PreviewPartKind::Text:
      // A Text part with no item draws nothing.
      if (part.item < 0) return;
      // Wrapped text is not filled. In the reading window a Fill of the same rect lies behind it,
      // and in the printer the white page does.
      if (!part.wrap) FillWith(dc, r, ItemColour(part.item, true));
      // Background blocks from Layout::Fill stop here, after their fill.
      if (!*text) return;
      SelectObject(dc, fonts.Font(part.item));
      SetTextColor(dc, ItemColour(part.item, false));
      InflateRect(&r, -2, 0);
      DrawTextA(dc, text, -1, &r,
                DT_NOPREFIX | (part.wrap ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS));
      return;
  }
}

// The whole client is painted here, because WM_ERASEBKGND does nothing. RestoreDC puts back the
// DC's original font before the ItemFonts go out of scope, so no font is deleted while it is still
// selected.
void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  if (s_table) {
    const ItemFonts fonts(dc);
    const int saved = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    for (const PreviewPart& part : Parts(window, fonts)) DrawPart(dc, part, fonts);
    RestoreDC(dc, saved);
  }
  EndPaint(window, &paint);
}

// The page shows the item as if it had been chosen in its item list.
void ChooseItemAt(HWND window, int x, int y) {
  // Lays the parts out again to find the item under the point, then chooses that item in
  // IDC_OPT_ITEM. CB_SETCURSEL sends no notification, so the CBN_SELCHANGE is sent by hand. The
  // page's handler then stores the item that was shown and shows the new one.
  if (!s_table) return;
  HDC dc = GetDC(window);
  int item = -1;
  {
    const ItemFonts fonts(dc);
    item = PreviewItemAt(Parts(window, fonts), x, y);
  }
  ReleaseDC(window, dc);
  if (item < 0) return;
  HWND dialog = GetParent(window);
  HWND items = GetDlgItem(dialog, IDC_OPT_ITEM);
  SendMessageA(items, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_OPT_ITEM, CBN_SELCHANGE), reinterpret_cast<LPARAM>(items));
}

LRESULT CALLBACK PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(window); return 0;
    // Answering 1 keeps the default erase away; Paint fills the background itself, which avoids a
    // flash between the erase and the drawing.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONUP:
      // The coordinates are cast to short, so positions left of or above the client stay negative.
      ChooseItemAt(window, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

// Converts points to a negative pixel height, which asks for character height: 10 points at 96 dpi
// gives -13. Style bits 1, 2, 4 and 8 are bold, italic, underline and strikeout, and an all-ones
// style counts as none. Entries 10 and 19 ask for fixed pitch. A face longer than lfFaceName is
// cut to fit.
HFONT MakeItemFont(const FontTableEntry& e, int entry, int dpi) {
  if (!e.face[0]) return nullptr;
  LOGFONTA font{};
  font.lfHeight = -static_cast<LONG>(static_cast<long long>(e.size) * dpi / 72);
  const uint32_t style = e.style == kNone ? 0 : e.style;
  font.lfWeight = (style & 1) ? FW_BOLD : FW_NORMAL;
  font.lfItalic = (style & 2) != 0;
  font.lfUnderline = (style & 4) != 0;
  font.lfStrikeOut = (style & 8) != 0;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfPitchAndFamily = entry == 10 || entry == 19 ? FIXED_PITCH : DEFAULT_PITCH;
  lstrcpynA(font.lfFaceName, e.face, sizeof font.lfFaceName);
  return CreateFontIndirectA(&font);
}

bool RegisterPreviewClass(HINSTANCE instance) {
  WNDCLASSA cls{};
  // An existing class counts as success, so each opening of the dialog can call this again.
  if (GetClassInfoA(instance, kPreviewClass, &cls)) return true;
  cls.lpfnWndProc = PreviewProc;
  cls.hInstance = instance;
  cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
  cls.lpszClassName = kPreviewClass;
  return RegisterClassA(&cls) != 0;
}

void AddPreviewWindowClass(WindowClassProcs& procs) { procs.fontPreview = PreviewProc; }

// Returns the table it replaces, so a nested dialog can put back the outer dialog's table when it
// closes.
const FontTableEntry* SetPreviewFonts(const FontTableEntry* table) {
  const FontTableEntry* previous = s_table;
  s_table = table;
  return previous;
}

// The format toolbar: a child dialog across the top of the control with the
// typeface and size fields, the character-style and paragraph buttons and a
// one-letter indicator. Every change goes through the control's own host
// calls; after each command the toolbar follows the cursor.
#include "wrx/wrx_block.h"
#include "core/dlg_items.h"
#include "core/text1252.h"
#include "wrx/wrx_dlgmodel.h"
#include "wrx/wrx_styles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Shows and edits the cursor's character and paragraph format in a toolbar dialog. ToolBarParam
// creates the dialog, subclasses the edit fields of the face and size combo boxes so Enter applies
// what was typed, fills the face list and clears every shown* cache to -1. Button presses and
// combo choices call the control's setters, then Refreshed records the font now shown.
// UpdateToolBar compares the cursor's font, paragraph, footnote state and edited style with those
// caches. For each part that differs, it notifies the parent and rewrites only the fields whose
// text or bits changed. ButtonDown decides from Current whether each owner-drawn button is drawn
// up or down.
struct Button {
  int id;
  const char* up;
  const char* down;
};
// ButtonDown, Press and UpdateToolBar sort buttons by numeric id ranges, so the ids from bold to
// underline and from right-align to double-space must be consecutive. A button's position in this
// table is also its row in Face's bitmap cache.
constexpr Button kButtons[] = {
    {WRX_IDC_BOLD, "WrxBoldUp", "WrxBoldDown"},
    {WRX_IDC_ITALIC, "WrxItalicUp", "WrxItalicDown"},
    {WRX_IDC_UNDERLINE, "WrxUnderUp", "WrxUnderDown"},
    {WRX_IDC_RIGHTALIGN, "WrxRightUp", "WrxRightDown"},
    {WRX_IDC_CENTRE, "WrxCentreUp", "WrxCentreDown"},
    {WRX_IDC_DOUBLESPACE, "WrxDoubleUp", "WrxDoubleDown"},
    {WRX_IDC_LEFTINDENT, "WrxLIndentUp", "WrxLIndentDown"},
    {WRX_IDC_RIGHTINDENT, "WrxRIndentUp", "WrxRIndentDown"},
    {WRX_IDC_HANGINGINDENT, "WrxHangingUp", "WrxHangingDown"},
};

// The character-style bit of the bold, italic and underline buttons and the
// paragraph flag of the right, centre and double-spacing ones.
DWORD StyleBit(int id) { return id == WRX_IDC_BOLD ? 2 : id == WRX_IDC_ITALIC ? 4 : 1; }
// Each of these returns its last value (1 for underline, 4 for double spacing) for any id it does
// not name, so it is called only after the id has passed a range check.
int32_t ParaFlag(int id) { return id == WRX_IDC_RIGHTALIGN ? 2 : id == WRX_IDC_CENTRE ? 1 : 4; }

// The pointer is the one ToolBarInitDialog stored; until then it reads null, which ToolBarProc and
// EditEnter check before use.
WrxWindow* Owner(HWND bar) { return reinterpret_cast<WrxWindow*>(GetWindowLongPtrA(bar, DWLP_USER)); }

bool EditingStyle(const WrxWindow* w) { return w->editStyle >= 0; }

int32_t CursorPara(WrxWindow* w) { return w->lines[std::clamp(w->curLine, 0, w->lineCount - 1)]->para; }

// The font the toolbar shows: the edited style's attributes or the font
// for input at the cursor.
struct Shown {
  std::string face;
  int32_t size;
  DWORD style;
  int32_t flags;
};

// While a style is edited, an empty face or a zero size falls back to font 0's. Otherwise the font
// for input at the cursor is used, and the flags are 0 when the cursor's paragraph index lies
// outside paras.
Shown Current(WrxWindow* w) {
  Shown s{};
  if (EditingStyle(w)) {
    const wrxstyle::WrxStyle item = GetStyle(w, w->editStyle);
    s.face = item.face[0] ? item.face : w->fonts[0].face;
    s.size = item.pointSize ? item.pointSize : w->fonts[0].pointSize;
    s.style = DWORD(item.style);
    s.flags = item.flags;
    return s;
  }
  const WrxFont& f = w->fonts[GetCurrentFont(w)];
  s.face = f.face;
  s.size = f.pointSize;
  s.style = f.style;
  const int32_t p = CursorPara(w);
  s.flags = p >= 0 && size_t(p) < w->paras.size() ? w->paras[size_t(p)].flags : 0;
  return s;
}

// Italic with style 6 is down because 6 & 4 is nonzero. The indent buttons never show as down.
bool ButtonDown(WrxWindow* w, int id) {
  const Shown s = Current(w);
  if (id >= WRX_IDC_BOLD && id <= WRX_IDC_UNDERLINE) return (s.style & StyleBit(id)) != 0;
  if (id >= WRX_IDC_RIGHTALIGN && id <= WRX_IDC_DOUBLESPACE) return (s.flags & ParaFlag(id)) != 0;
  return false;
}

// While a style is edited, shownFont becomes -1, so the next UpdateToolBar finds the font changed
// and refreshes the fields.
void Refreshed(WrxWindow* w) {
  w->shownFont = EditingStyle(w) ? -1 : GetCurrentFont(w);
  PostMessageA(w->hwnd, WM_USER + 10, 0, 0);
}

// Each toggle sets the opposite of the state the button is drawn in. The indent buttons always
// pass 1, and their presses also redraw the ruler.
void Press(WrxWindow* w, int id) {
  SetFocus(w->hwnd);
  // Both shown values stay -1 until UpdateToolBar records a font or paragraph. Until then a press
  // does nothing unless a style or paragraph style is being edited.
  const bool styleShown = w->shownFont >= 0 || EditingStyle(w);
  const bool paraShown = w->shownPara >= 0 || EditingParaStyle(w);
  if (id >= WRX_IDC_BOLD && id <= WRX_IDC_UNDERLINE) {
    if (!styleShown) return;
    WrxSetCharStyle(w->hwnd, StyleBit(id), !ButtonDown(w, id), 1);
  } else {
    if (!paraShown) return;
    if (id <= WRX_IDC_DOUBLESPACE) SetWrxParaFlags(w->hwnd, ParaFlag(id), !ButtonDown(w, id), 1);
    if (id == WRX_IDC_LEFTINDENT) WrxLeftIndent(w->hwnd, 1, 1);
    if (id == WRX_IDC_RIGHTINDENT) WrxRightIndent(w->hwnd, 1, 1);
    if (id == WRX_IDC_HANGINGINDENT) WrxHangingIndent(w->hwnd, 1, 1);
    w->shownPara = CursorPara(w);
    if (id >= WRX_IDC_LEFTINDENT) {
      w->rulerForced = 1;
      DrawRuler(w, 0);
    }
  }
  Refreshed(w);
}

// The faces are loaded once for every window: the buttons are drawn again
// whenever the cursor reaches another paragraph.
HBITMAP Face(size_t button, bool down) {
  // Column 0 holds the up face and column 1 the down face. A load that fails leaves null, is tried
  // again on the next draw, and makes DrawButton draw nothing.
  static HBITMAP faces[std::size(kButtons)][2];
  HBITMAP& face = faces[button][down];
  if (!face) face = LoadBitmapA(g_wrxInstance, down ? kButtons[button].down : kButtons[button].up);
  return face;
}

void DrawButton(WrxWindow* w, const DRAWITEMSTRUCT* item) {
  const Button* b = std::find_if(std::begin(kButtons), std::end(kButtons),
                                 [&](const Button& k) { return k.id == int(item->CtlID); });
  if (b == std::end(kButtons)) return;
  // A button is drawn down while its attribute is set, or while the mouse holds it pressed.
  const bool down = ButtonDown(w, b->id) || (item->itemState & ODS_SELECTED);
  HBITMAP face = Face(size_t(b - std::begin(kButtons)), down);
  if (!face) return;
  BITMAP info{};
  GetObjectA(face, sizeof info, &info);
  HDC mem = CreateCompatibleDC(item->hDC);
  // The old object is selected back before the memory DC is deleted, so the bitmap stays cached in
  // Face.
  HGDIOBJ old = SelectObject(mem, face);
  const RECT& r = item->rcItem;
  SetStretchBltMode(item->hDC, COLORONCOLOR);
  // The bitmap is stretched to whatever size the button has.
  StretchBlt(item->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, 0, 0, info.bmWidth, info.bmHeight,
             SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

std::string SelectedText(HWND bar, int id) {
  const LRESULT at = SendDlgItemMessageA(bar, id, CB_GETCURSEL, 0, 0);
  // CB_ERR (-1) means no entry is selected, so the result is empty. A failed length read gives a
  // one-byte buffer, which also yields an empty string.
  if (at < 0) return "";
  const LRESULT length = SendDlgItemMessageA(bar, id, CB_GETLBTEXTLEN, WPARAM(at), 0);
  std::vector<char> text(size_t(std::max<LRESULT>(length, 0)) + 1, 0);
  SendDlgItemMessageA(bar, id, CB_GETLBTEXT, WPARAM(at), LPARAM(text.data()));
  return text.data();
}

void FaceChosen(WrxWindow* w, const std::string& typed) {
  const std::string face = wrxdlg::FaceForEntry(TrimmedBlanks(typed).c_str());
  // Text that maps to no face, or to the face already shown, changes nothing.
  if (face.empty() || SameText1252(face.c_str(), Current(w).face.c_str())) return;
  SetFocus(w->hwnd);
  SetWrxFontFace(w->hwnd, face.c_str(), 1);
  Refreshed(w);
}

void SizeChosen(WrxWindow* w, const std::string& typed) {
  const int32_t size = wrxdlg::ParsePointSize(typed.c_str());
  // Sizes the screen cannot draw are refused as the font dialog refuses them.
  if (size < 0) return g_wrxHooks.beep(MB_OK);
  // Only a size that differs from the shown one is applied.
  if (size == Current(w).size) return;
  SetFocus(w->hwnd);
  SetWrxPointSize(w->hwnd, size, 1);
  Refreshed(w);
}

// The sizes the size list offers, the current one selected.
void FillSizes(WrxWindow* w, HWND bar) {
  const Shown s = Current(w);
  SetPointSizes(w, bar, s.face.c_str(), s.size);
}

// The distinct character heights a face comes in, while it is a raster one.
struct FaceHeights {
  // Holds distinct character heights in pixels, and scalable becomes true once any enumerated font
  // is not a raster font.
  std::vector<int32_t> heights;
  bool scalable = false;
};

int CALLBACK TakeHeight(const LOGFONTA*, const TEXTMETRICA* metrics, DWORD type, LPARAM lp) {
  FaceHeights& face = *reinterpret_cast<FaceHeights*>(lp);
  if (!(type & RASTER_FONTTYPE)) {
    face.scalable = true;  // any size it is asked for
    return 0;
  }
  // Subtracting the internal leading gives the character height that point sizes measure.
  const int32_t height = metrics->tmHeight - metrics->tmInternalLeading;
  if (height > 0 && std::find(face.heights.begin(), face.heights.end(), height) == face.heights.end())
    face.heights.push_back(height);
  // Enumeration stops after 16 distinct heights.
  return face.heights.size() < 16;
}

}  // namespace

// Uses the window's DC, or borrows and releases one when there is none. The entry equal to current
// is selected; if no entry matches, the first is. Returns how many sizes were offered.
int SetPointSizes(WrxWindow* w, HWND dialog, const char* face, int32_t current) {
  const char* name = face && *face ? face : w->fonts[0].face;
  HDC dc = w->dc ? w->dc : GetDC(w->hwnd);
  FaceHeights found;
  EnumFontsA(dc, name, TakeHeight, reinterpret_cast<LPARAM>(&found));
  // The max of 1 keeps the conversion below from dividing by zero.
  const int dpi = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
  if (dc != w->dc) ReleaseDC(w->hwnd, dc);
  std::vector<int32_t> sizes;
  if (!found.scalable && !found.heights.empty()) {
    for (int32_t height : found.heights) {
      // For example, height 13 at 96 dpi gives 13 * 72 / 96 = 9 points, since the integer division
      // drops the 0.75.
      const int32_t points = height * 72 / dpi;
      // Two heights that come to one size are one entry.
      if (points > 0 && std::find(sizes.begin(), sizes.end(), points) == sizes.end()) sizes.push_back(points);
    }
  }
  // Scalable faces, and faces with no usable heights, get this fixed list.
  if (sizes.empty()) sizes = {4, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 30, 36, 72};
  SendDlgItemMessageA(dialog, WRX_IDC_SIZE, CB_RESETCONTENT, 0, 0);
  LRESULT selected = 0;
  for (int32_t size : sizes) {
    char text[16];
    // "%2d" pads one-digit sizes with a space, as in " 8". UpdateToolBar formats sizes the same
    // way, so SetIfDifferent finds equal text equal.
    snprintf(text, sizeof text, "%2d", int(size));
    const LRESULT at = SendDlgItemMessageA(dialog, WRX_IDC_SIZE, CB_ADDSTRING, 0, LPARAM(text));
    if (size == current) selected = at;
  }
  SendDlgItemMessageA(dialog, WRX_IDC_SIZE, CB_SETCURSEL, WPARAM(selected), 0);
  // The field shows current even when the list lacks it. A current of 0 leaves the selected
  // entry's text.
  if (current) {
    char text[16];
    snprintf(text, sizeof text, "%2d", int(current));
    SetDlgItemTextA(dialog, WRX_IDC_SIZE, text);
  }
  return int(sizes.size());
}

namespace {

// The bar sits at the top of the text, as wide as it.
INT_PTR ToolBarInitDialog(HWND bar, LPARAM lp) {
  // Owner reads this pointer back for every later message.
  SetWindowLongPtrA(bar, DWLP_USER, lp);
  const WrxWindow* w = reinterpret_cast<WrxWindow*>(lp);
  RECT own;
  GetWindowRect(bar, &own);
  // The template's height is kept; only the place and width change.
  MoveWindow(bar, w->textRect.left, 0, w->textWidth, own.bottom - own.top, FALSE);
  // Returning FALSE stops the dialog manager from giving focus to a toolbar control.
  return FALSE;
}

INT_PTR ToolBarDrawItem(WrxWindow* w, const DRAWITEMSTRUCT* item) {
  // A press is acted on when an item is drawn selected, before the button is drawn with its new
  // state.
  if (item->itemAction == ODA_SELECT && (item->itemState & ODS_SELECTED)) Press(w, int(item->CtlID));
  DrawButton(w, item);
  return TRUE;
}

INT_PTR ToolBarCommand(WrxWindow* w, HWND bar, WPARAM wp) {
  const int id = LOWORD(wp), code = HIWORD(wp);
  if (id == WRX_IDC_FACE && code == CBN_SELCHANGE) FaceChosen(w, SelectedText(bar, WRX_IDC_FACE));
  // Code 2 is what EditEnter sends when Enter is pressed in the face field; the typed text is
  // applied.
  if (id == WRX_IDC_FACE && code == 2) FaceChosen(w, DlgItemString(bar, WRX_IDC_FACE, 38));
  // Each time the size list opens, it is refilled for the face now shown.
  if (id == WRX_IDC_SIZE && code == CBN_DROPDOWN) FillSizes(w, bar);
  if (id == WRX_IDC_SIZE && code == CBN_SELCHANGE) SizeChosen(w, SelectedText(bar, WRX_IDC_SIZE));
  if (id == WRX_IDC_SIZE && code == 2) {
    g_wrxHooks.beep(0);
    SizeChosen(w, DlgItemString(bar, WRX_IDC_SIZE, 15));
  }
  return TRUE;
}

INT_PTR CALLBACK ToolBarProc(HWND bar, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) return ToolBarInitDialog(bar, lp);
  WrxWindow* w = Owner(bar);
  if (!w) return FALSE;
  switch (msg) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      if (msg == WM_CTLCOLORSTATIC) SetBkMode(HDC(wp), TRANSPARENT);
      // Stock brushes need no deleting. Statics draw their text transparently over the grey.
      return INT_PTR(GetStockObject(LTGRAY_BRUSH));
    case WM_DRAWITEM: return ToolBarDrawItem(w, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
    case WM_COMMAND: return ToolBarCommand(w, bar, wp);
  }
  return FALSE;
}

// Enter in an edit field applies what was typed.
LRESULT EditEnter(HWND edit, UINT msg, WPARAM wp, LPARAM lp, int id) {
  // The edit field is a child of its combo box, which is a child of the bar.
  HWND bar = GetParent(GetParent(edit));
  WrxWindow* w = Owner(bar);
  if (!w) return DefWindowProcA(edit, msg, wp, lp);
  // These are the procedures the edits had before ToolBarParam replaced them.
  WNDPROC previous = id == WRX_IDC_FACE ? w->faceEditProc : w->sizeEditProc;
  switch (msg) {
    case WM_CHAR:
      // Enter is turned into a code-2 command and swallowed with 0; every other message goes on to
      // the edit's own procedure.
      if (wp == 13) return ToolBarProc(bar, WM_COMMAND, MAKEWPARAM(id, 2), LPARAM(GetDlgItem(bar, id))), 0;
      break;
  }
  return CallWindowProcA(previous, edit, msg, wp, lp);
}

LRESULT CALLBACK FontNameEditProc(HWND edit, UINT msg, WPARAM wp, LPARAM lp) {
  return EditEnter(edit, msg, wp, lp, WRX_IDC_FACE);
}
LRESULT CALLBACK PointSizeEditProc(HWND edit, UINT msg, WPARAM wp, LPARAM lp) {
  return EditEnter(edit, msg, wp, lp, WRX_IDC_SIZE);
}

int CALLBACK AddFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM lp) {
  HWND combo = reinterpret_cast<HWND>(lp);
  // Names that begin with '@' or run over 30 characters are skipped. Each name is added once, and
  // enumeration stops once the list holds 50.
  if (font->lfFaceName[0] == '@' || strlen(font->lfFaceName) > 30) return 1;
  if (SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(font->lfFaceName)) == CB_ERR)
    SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(font->lfFaceName));
  return SendMessageA(combo, CB_GETCOUNT, 0, 0) < 50;
}

char Indicator(WrxWindow* w) {
  char letter = 0;
  const int32_t p = CursorPara(w);
  const int32_t flags = p >= 0 && size_t(p) < w->paras.size() ? w->paras[size_t(p)].flags : 0;
  // Later tests override earlier ones: F beats H, N beats both, and S beats everything.
  if (flags & 0x1000) letter = 'H';
  if (flags & 0x2000) letter = 'F';
  const int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  // The character test applies only when the cursor stands before the end of its line.
  if (w->curCol < w->lines[line]->length && (w->fonts[GetCharFont(w, line, w->curCol)].style & 0x1C00)) letter = 'N';
  if (EditingStyle(w)) letter = 'S';
  return letter;
}

void SetIfDifferent(HWND bar, int id, const char* text) {
  if (DlgItemString(bar, id, 63) != text) SetDlgItemTextA(bar, id, text);
}

}  // namespace

// Finds the edit inside a combo box by its class name. Returns null when the control is missing or
// has no edit child.
HWND FindEditChild(HWND window, int id) {
  HWND control = GetDlgItem(window, id);
  if (!control) return nullptr;
  for (HWND child = GetWindow(control, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[16];
    if (GetClassNameA(child, name, sizeof name) && SameText1252(name, "Edit")) return child;
  }
  return nullptr;
}

// Returns 1 when no toolbar is asked for or one already exists, and 0 when the dialog cannot be
// created. In read-only mode the face, size and character-style controls are disabled, but the
// paragraph buttons are not.
int ToolBarParam(WrxWindow* w) {
  if (!w->arg.toolbar) return 1;
  if (w->toolbar) return 1;
  HWND bar = CreateDialogParamA(g_wrxInstance, "ToolBarParam", w->hwnd, ToolBarProc, reinterpret_cast<LPARAM>(w));
  if (!bar) return 0;
  w->toolbar = bar;
  RECT r;
  GetWindowRect(bar, &r);
  w->toolbarHeight = r.bottom - r.top;
  if (HWND edit = FindEditChild(bar, WRX_IDC_FACE))
    w->faceEditProc = WNDPROC(SetWindowLongPtrA(edit, GWLP_WNDPROC, LONG_PTR(FontNameEditProc)));
  if (HWND edit = FindEditChild(bar, WRX_IDC_SIZE))
    w->sizeEditProc = WNDPROC(SetWindowLongPtrA(edit, GWLP_WNDPROC, LONG_PTR(PointSizeEditProc)));
  LOGFONTA all{};
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(w->dc, &all, AddFace, reinterpret_cast<LPARAM>(GetDlgItem(bar, WRX_IDC_FACE)), 0);
  w->faceCount = int32_t(SendDlgItemMessageA(bar, WRX_IDC_FACE, CB_GETCOUNT, 0, 0));
  SetDlgItemTextA(bar, WRX_IDC_INDICATOR, " ");
  if (w->arg.readOnly)
    for (int id : {WRX_IDC_FACE, WRX_IDC_SIZE, WRX_IDC_BOLD, WRX_IDC_ITALIC, WRX_IDC_UNDERLINE})
      EnableWindow(GetDlgItem(bar, id), FALSE);
  // With every cache at -1, the forced UpdateToolBar below finds each part changed and fills every
  // field.
  w->shownFont = w->shownPara = -1;
  w->shownFootnote = w->shownStyleEdit = -1;
  w->shownStyleBits = w->shownParaBits = -1;
  SetWrxGeometry(w);
  UpdateToolBar(w, 1);
  return 1;
}

// Geometry is recomputed only while the control's window still exists and is open.
void CloseToolBar(WrxWindow* w) {
  if (w->toolbar && IsWindow(w->toolbar)) DestroyWindow(w->toolbar);
  w->toolbar = nullptr;
  w->toolbarHeight = 0;
  w->faceEditProc = w->sizeEditProc = nullptr;
  if (w->hwnd && IsWindow(w->hwnd) && w->open) SetWrxGeometry(w);
}

// Without force, works only while the text or a toolbar control has the focus. Returns 1 when any
// part changed.
int UpdateToolBar(WrxWindow* w, int force) {
  if (!w->open || w->lineCount < 1) return 0;
  const bool hadFocus = w->focused != 0;
  const bool current = hadFocus || (w->toolbar && IsChild(w->toolbar, GetFocus()));
  if (!force && !current) return 0;
  const int font = GetCurrentFont(w);
  const int32_t para = CursorPara(w);
  const int editing = EditingStyle(w) ? w->editStyle : -1;
  const char letter = Indicator(w);
  const int footnote = letter == 'N';
  HWND bar = w->toolbar;
  bool changed = false;
  // The host hears of each step that changed: the cursor's place as a whole,
  // its font, its paragraph.
  const auto notify = [&] {
    changed = true;
    NotifyWrxParent(w, WRXN_FORMAT, WPARAM(w->hwnd), 0, 0);
  };
  // A change in any of the four cursor values counts as a change of place.
  if (para != w->shownPara || font != w->shownFont || footnote != w->shownFootnote || editing != w->shownStyleEdit) {
    w->shownFootnote = footnote;
    w->shownStyleEdit = editing;
    notify();
    if (bar) {
      const char text[2] = {letter ? letter : ' ', 0};
      SetIfDifferent(bar, WRX_IDC_INDICATOR, text);
    }
  }
  // While a style is edited, this step runs on every call, because the style's attributes can
  // change without the font index changing.
  if (font != w->shownFont || editing >= 0) {
    w->shownFont = editing >= 0 ? -1 : font;
    notify();
    if (bar) {
      const Shown s = Current(w);
      SetIfDifferent(bar, WRX_IDC_FACE, s.face.c_str());
      char size[12];
      snprintf(size, sizeof size, "%2d", int(s.size));
      SetIfDifferent(bar, WRX_IDC_SIZE, size);
      // Only faces that change are drawn again.
      const int32_t bits = int32_t(s.style & 7);
      if (bits != w->shownStyleBits)
        for (int id : {WRX_IDC_BOLD, WRX_IDC_ITALIC, WRX_IDC_UNDERLINE})
          InvalidateRect(GetDlgItem(bar, id), nullptr, FALSE);
      w->shownStyleBits = bits;
    }
  }
  if (para != w->shownPara) {
    // While a paragraph style is edited, shownPara stays -1, so this step runs again on every
    // call.
    w->shownPara = EditingParaStyle(w) ? -1 : para;
    notify();
    const int32_t bits = Current(w).flags & 7;
    if (bar && bits != w->shownParaBits)
      for (int id = WRX_IDC_RIGHTALIGN; id <= WRX_IDC_DOUBLESPACE; ++id)
        InvalidateRect(GetDlgItem(bar, id), nullptr, FALSE);
    w->shownParaBits = bits;
  }
  // If the focus left the text during these steps, it is given back.
  if (hadFocus && !w->focused) SetFocus(w->hwnd);
  return changed ? 1 : 0;
}

// The tabbed-dialog control "FTTabCtrl": pages are copies of their templates'
// controls in the owning dialog; switching pages hides one set and shows another.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/appstate.h"
#include "core/text1252.h"
#include "shell/tab_ctrl.h"
#include "shell/tab_ctrl_layout.h"

namespace {

const char kTabClass[] = "FTTabCtrl";
// One font for the class, shared by every tab control.
HFONT s_classFont = nullptr;

// A page's record. ids are the owner-dialog ids of its copied controls, calloc'd and freed by
// FreePage. title is a heap copy of the page template's caption. label is the tab rectangle inset
// by 5 pixels, where the title is drawn.
struct TabPage {
  int controlCount = 0;
  RECT tab{}, label{};
  WORD* ids = nullptr;
  char* title = nullptr;
};

// Per-control state, kept in the window's extra bytes from WM_NCCREATE until WM_NCDESTROY. current
// stays -1 until the first page is added. strip is the band of tab rows at the top, page is the
// area below it, and self is the control's rectangle in the owner's client coordinates. renumbered
// counts the unnamed controls given invented ids so far, across all pages.
struct TabCtrlState {
  int current = -1;
  int tabWidth = 0, tabHeight = 0;
  int stripHeight = 0;
  int pageCount = 0;
  int rows = 0;
  int renumbered = 0;
  HWND window = nullptr;
  HWND owner = nullptr;
  bool disabledLook = false;
  RECT strip{}, page{}, self{};
  HFONT font = nullptr;
  TabPage* pages[TAB_MAX_PAGES] = {};
};

// The classes a page's controls may have, with the procedures they had.
const char* const kPageClasses[] = {"edit", "listbox", "combobox", "button", "static"};
// Each class's own procedure, the same for every page's control of that class.
WNDPROC s_savedProcs[5] = {};

// Null before WM_NCCREATE stores the pointer and after WM_NCDESTROY clears it.
TabCtrlState* State(HWND window) { return reinterpret_cast<TabCtrlState*>(GetWindowLongPtrA(window, 0)); }

// Gives the slot in kPageClasses and s_savedProcs for a control's class, or -1 for any other
// class; controls of other classes are neither subclassed nor routed through a saved procedure.
int ClassIndex(HWND control) {
  char name[32];
  GetClassNameA(control, name, sizeof name);
  for (int i = 0; i < 5; ++i)
    if (SameText1252(name, kPageClasses[i])) return i;
  return -1;
}

// Declared here because OnCtrlTab, which comes before its definition, calls it.
void StepPage(HWND tab, int step);

// Ctrl+Tab asked about by the dialog manager, which would otherwise take the
// Tab to move the focus before the control could turn the page.
bool AsksForCtrlTab(UINT message, LPARAM lParam) {
  // lParam points to the message the dialog manager is testing and may be null; a negative
  // GetKeyState means Ctrl is held.
  const MSG* asked = reinterpret_cast<const MSG*>(lParam);
  return message == WM_GETDLGCODE && asked && (asked->message == WM_KEYDOWN || asked->message == WM_CHAR) &&
         (asked->wParam == VK_TAB || asked->wParam == '\t') && GetKeyState(VK_CONTROL) < 0;
}

bool IsCtrlTab(WPARAM key) { return (key == VK_TAB || key == '\t') && GetKeyState(VK_CONTROL) < 0; }

// Ctrl+Tab turns the page on its key-down; its key-up and character are
// swallowed so the control never sees them.
LRESULT OnCtrlTab(HWND control, bool down) {
  // The tab control is found by TAB_CONTROL_ID in the control's parent, so the page controls must
  // share a dialog with it; Shift steps backwards. Returning 0 for the key-down, key-up and
  // character alike keeps all three from the control's own procedure.
  if (down)
    if (HWND tab = GetDlgItem(GetParent(control), TAB_CONTROL_ID)) StepPage(tab, GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
  return 0;
}

// The original procedure is looked up by class on each message; with none saved for that class,
// the default window procedure answers.
LRESULT CallSavedProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  int kind = ClassIndex(control);
  WNDPROC saved = kind >= 0 ? s_savedProcs[kind] : nullptr;
  return saved ? CallWindowProcA(saved, control, message, wParam, lParam)
               : DefWindowProcA(control, message, wParam, lParam);
}

// Shared by every subclassed control. Answering DLGC_WANTTAB | DLGC_WANTMESSAGE makes the dialog
// manager deliver Ctrl+Tab to the control instead of moving the focus; everything else goes to the
// class's original procedure.
LRESULT CALLBACK PageControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      if (AsksForCtrlTab(message, lParam)) return DLGC_WANTTAB | DLGC_WANTMESSAGE;
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      if (IsCtrlTab(wParam)) return OnCtrlTab(control, message == WM_KEYDOWN);
      break;
  }
  return CallSavedProc(control, message, wParam, lParam);
}

// The first control seen of each class supplies that class's saved procedure, so all controls of a
// class are taken to share one. A control already running PageControlProc is skipped; otherwise
// PageControlProc could be saved as its own original and call itself forever.
void Subclass(HWND control) {
  int kind = ClassIndex(control);
  if (kind < 0) return;
  WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control, GWLP_WNDPROC));
  if (old == PageControlProc) return;
  if (!s_savedProcs[kind]) s_savedProcs[kind] = old;
  SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PageControlProc));
}

// An index outside the pages, including current's -1, does nothing; ids no longer present in the
// owner are skipped.
void ShowPage(TabCtrlState* s, int index, int show) {
  if (index < 0 || index >= s->pageCount) return;
  TabPage* page = s->pages[index];
  for (int i = 0; i < page->controlCount; ++i)
    if (HWND control = GetDlgItem(s->owner, page->ids[i])) ShowWindow(control, show);
}

// The strip alone: the page's controls lie below the control in the z-order,
// and a repaint of its whole area would cover them. The current tab reaches
// two pixels into the page's frame.
void InvalidateStrip(TabCtrlState* s) {
  RECT strip = s->strip;
  strip.bottom += 2;
  InvalidateRect(s->window, &strip, TRUE);
}

// Recomputes every tab and label rectangle from the client width, then moves all pages' controls
// by the change in strip height. Example: 18-pixel tabs going from one row to two give shift = 36
// - 18 = 18, and every control moves 18 pixels down. The first call, from OnCreate, has no pages
// and a zero strip, so nothing moves.
void Layout(TabCtrlState* s) {
  RECT client;
  GetClientRect(s->window, &client);
  TabRect rects[TAB_MAX_PAGES];
  s->rows = LayoutTabs(client.right, s->tabWidth, s->tabHeight, s->pageCount, rects);
  s->stripHeight = s->rows * s->tabHeight;
  for (int i = 0; i < s->pageCount; ++i) {
    RECT& tab = s->pages[i]->tab;
    tab = {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
    s->pages[i]->label = {tab.left + 5, tab.top + 5, tab.right - 5, tab.bottom - 5};
  }
  s->strip = {0, 0, client.right, s->stripHeight};
  // Controls were placed below the strip as it was: a strip that grew or
  // shrank by a row moves them with it.
  const int shift = s->stripHeight - s->page.top;
  s->page = {0, s->stripHeight, client.right, client.bottom};
  for (int i = 0; shift && i < s->pageCount; ++i)
    for (int c = 0; c < s->pages[i]->controlCount; ++c) {
      HWND control = GetDlgItem(s->owner, s->pages[i]->ids[c]);
      RECT r;
      if (!control || !GetWindowRect(control, &r)) continue;
      // GetWindowRect gives screen coordinates; SetWindowPos on a child needs the owner's client
      // coordinates.
      MapWindowPoints(nullptr, s->owner, reinterpret_cast<POINT*>(&r), 2);
      SetWindowPos(control, nullptr, r.left, r.top + shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  InvalidateRect(s->window, nullptr, TRUE);
}

// A user's change of page: asked first, told after.
bool ChangePage(TabCtrlState* s, int index) {
  if (index == s->current || index < 0 || index >= s->pageCount) return false;
  HWND owner = s->owner;
  WPARAM id = GetDlgCtrlID(s->window);
  // The owner vetoes by answering zero to TAB_CHANGING, sent as WM_COMMAND with the control's id
  // in the low word; the page then stays as it was and nothing is redrawn.
  if (!SendMessageA(owner, WM_COMMAND, MAKEWPARAM(id, TAB_CHANGING), reinterpret_cast<LPARAM>(s->window))) return false;
  ShowPage(s, s->current, SW_HIDE);
  s->current = index;
  ShowPage(s, s->current, SW_SHOW);
  InvalidateStrip(s);
  SendMessageA(owner, WM_COMMAND, MAKEWPARAM(id, TAB_CHANGED), reinterpret_cast<LPARAM>(s->window));
  return true;
}

void StepPage(HWND tab, int step) {
  TabCtrlState* s = State(tab);
  if (!s || s->pageCount == 0) return;
  // Adding pageCount keeps the sum non-negative before the modulo: current 0, step -1 and 3 pages
  // give (0 - 1 + 3) % 3 = 2, the last page.
  int next = (s->current + step + s->pageCount) % s->pageCount;
  ChangePage(s, next);
}

// The page template is opened only so its controls can be read and copied; returning FALSE for
// every message leaves all handling to the dialog manager.
INT_PTR CALLBACK SilentPageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Ids are 16-bit: an unnamed static's -1 reads as 65535.
int ControlId(HWND control) { return GetDlgCtrlID(control) & 0xFFFF; }

// The 65535 of unnamed controls is never reported as taken, so any number of them may share it
// across templates.
bool IdInDialog(HWND dialog, int id) { return id != 65535 && GetDlgItem(dialog, id) != nullptr; }

// Adds a page from a dialog template: the template is created as a scratch dialog, its controls
// are checked and copied into the owner, and the scratch dialog is destroyed. Returns the new
// page's index. It returns -1 when the pages are full or creation or memory fails, -2 when the
// template lacks a placeholder with the tab control's own id, -3 when a template id is already
// used in the owner, and 0 for a null module or name.
LRESULT CopyPageControls(TabCtrlState* s, HINSTANCE module, const char* templateName) {
  if (!module || !templateName) return 0;
  if (s->pageCount >= TAB_MAX_PAGES) return -1;
  // Before the first page, the owner's own controls other than this one are subclassed too, so
  // Ctrl+Tab turns the page from them as well.
  if (s->pageCount == 0)
    for (HWND child = GetWindow(s->owner, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (child != s->window) Subclass(child);
  HWND pageDialog = CreateDialogParamA(module, templateName, s->owner, SilentPageProc, 0);
  if (!pageDialog) return -1;
  int ownId = GetDlgCtrlID(s->window);
  // The placeholder marks where the page area begins in the template; every other control keeps
  // its offset from the placeholder's top-left corner.
  HWND placeholder = GetDlgItem(pageDialog, ownId);
  if (!placeholder) {
    DestroyWindow(pageDialog);
    return -2;
  }
  int count = 0;
  // All ids are checked before anything is created, so a clash leaves the owner unchanged.
  for (HWND child = GetWindow(pageDialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child == placeholder) continue;
    if (IdInDialog(s->owner, ControlId(child))) {
      DestroyWindow(pageDialog);
      return -3;
    }
    ++count;
  }
  auto* page = new (std::nothrow) TabPage;
  if (!page) {
    DestroyWindow(pageDialog);
    return -1;
  }
  char caption[256] = "";
  GetWindowTextA(pageDialog, caption, sizeof caption);
  page->title = _strdup(caption);
  // At least one slot is allocated so an empty page still gets a non-null array, which the
  // out-of-memory check below would otherwise take as a failure.
  page->ids = static_cast<WORD*>(std::calloc(count ? count : 1, sizeof(WORD)));
  RECT holder;
  GetWindowRect(placeholder, &holder);
  MapWindowPoints(nullptr, pageDialog, reinterpret_cast<POINT*>(&holder), 2);
  bool listWithScroll = SameText1252(caption, "Toolbar") || SameText1252(caption, "Read Order");
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(s->owner, WM_GETFONT, 0, 0));
  HWND after = s->window;
  bool failed = !page->title || !page->ids;
  for (HWND child = GetWindow(pageDialog, GW_CHILD); child && !failed; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child == placeholder) continue;
    int id = ControlId(child);
    // Unnamed controls get invented ids counting down from 65534 across all pages: the first such
    // control gets 65534, the next 65533.
    if (id == 65535) id = 65535 - ++s->renumbered;
    char className[64], text[512];
    GetClassNameA(child, className, sizeof className);
    GetWindowTextA(child, text, sizeof text);
    // Copies start hidden and appear only through ShowPage; WS_EX_NOPARENTNOTIFY keeps their
    // creation and destruction from sending WM_PARENTNOTIFY to the owner.
    DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)) & ~WS_VISIBLE;
    DWORD exStyle = static_cast<DWORD>(GetWindowLongA(child, GWL_EXSTYLE)) | WS_EX_NOPARENTNOTIFY;
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, pageDialog, reinterpret_cast<POINT*>(&r), 2);
    int height = r.bottom - r.top;
    if (SameText1252(className, "edit")) style |= WS_BORDER;
    // The copy takes the dropped-down list's height rather than the closed box's, so its list has
    // room.
    if (SameText1252(className, "combobox")) {
      style |= WS_VSCROLL;
      RECT dropped;
      if (SendMessageA(child, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)))
        height = dropped.bottom - dropped.top;
    }
    if (SameText1252(className, "listbox")) style |= WS_VSCROLL | (listWithScroll ? WS_HSCROLL : 0);
    // The copy's position in the owner adds three offsets: the control's own origin there, the
    // page area's offset inside the control, and the child's offset from the placeholder. With
    // self at (10, 20), page.top 18 and a child 5 right of and 30 below the placeholder, the copy
    // goes to (15, 68).
    int x = s->self.left + s->page.left + (r.left - holder.left);
    int y = s->self.top + s->page.top + (r.top - holder.top);
    HWND copy = CreateWindowExA(exStyle, className, text, style, x, y, r.right - r.left, height, s->owner,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), module, nullptr);
    if (!copy) {
      failed = true;
      break;
    }
    page->ids[page->controlCount++] = static_cast<WORD>(id);
    Subclass(copy);
    SendMessageA(copy, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Each copy goes just behind the previous one in the z-order, starting behind the tab control,
    // so the copies keep the template's order, which the dialog manager also follows for tabbing.
    SetWindowPos(copy, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = copy;
  }
  DestroyWindow(pageDialog);
  // A failure destroys every copy made so far and frees the page, leaving the pages as they were.
  if (failed) {
    for (int i = 0; i < page->controlCount; ++i) DestroyWindow(GetDlgItem(s->owner, page->ids[i]));
    std::free(page->ids);
    std::free(page->title);
    delete page;
    return -1;
  }
  int index = s->pageCount++;
  s->pages[index] = page;
  // Layout moves every page's controls, this page's included, if the new tab added a row.
  Layout(s);
  // Only the first page added becomes current and is shown; later pages stay hidden until chosen.
  if (index == 0) {
    s->current = 0;
    ShowPage(s, 0, SW_SHOW);
  }
  return index;
}

void FreePage(TabPage* page) {
  std::free(page->ids);
  std::free(page->title);
  delete page;
}

// Destroys the page's controls, frees the page and closes the gap. current follows its page: with
// pages 0 to 3 and current 2, removing 0 makes current 1. Removing the current page leaves current
// on the page that followed it, or on the new last page. Removing the only page leaves -1. Returns
// 1, or 0 for a bad index.
LRESULT RemovePage(TabCtrlState* s, int index) {
  if (index < 0 || index >= s->pageCount) return 0;
  TabPage* page = s->pages[index];
  for (int i = 0; i < page->controlCount; ++i)
    if (HWND control = GetDlgItem(s->owner, page->ids[i])) DestroyWindow(control);
  FreePage(page);
  for (int i = index; i + 1 < s->pageCount; ++i) s->pages[i] = s->pages[i + 1];
  s->pages[--s->pageCount] = nullptr;
  if (s->current >= s->pageCount)
    s->current = s->pageCount - 1;
  else if (s->current > index)
    --s->current;
  ShowPage(s, s->current, SW_SHOW);
  Layout(s);
  return 1;
}

// A change made by code: unlike ChangePage, it sends neither TAB_CHANGING nor TAB_CHANGED, and
// choosing the current page again hides and reshows it.
LRESULT SelectPage(TabCtrlState* s, int index) {
  if (index < 0 || index >= s->pageCount) return 0;
  ShowPage(s, s->current, SW_HIDE);
  s->current = index;
  ShowPage(s, index, SW_SHOW);
  InvalidateStrip(s);
  return 1;
}

// Draws one tab as a raised outline with its title. The current tab is 2 pixels wider on each side
// and 2 higher. Its fill reaches one pixel lower, over the page frame's top edge, so it joins the
// page. The current tab uses the WM_SETFONT font when one is set; other tabs use the class font.
void DrawTab(HDC dc, TabCtrlState* s, int index, bool current) {
  TabPage* page = s->pages[index];
  RECT t = page->tab;
  if (current) InflateRect(&t, 2, 0), t.top -= 2;
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  RECT fill = {t.left + 1, t.top + 1, t.right - 1, t.bottom + (current ? 1 : 0)};
  FillRect(dc, &fill, face);
  // The pens are made and deleted for each tab, after the original pen is put back.
  HPEN white = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, white);
  MoveToEx(dc, t.left, t.bottom, nullptr);
  LineTo(dc, t.left, t.top + 2);
  LineTo(dc, t.left + 2, t.top);
  LineTo(dc, t.right - 2, t.top);
  SelectObject(dc, black);
  LineTo(dc, t.right, t.top + 2);
  LineTo(dc, t.right, t.bottom);
  SelectObject(dc, shadow);
  MoveToEx(dc, t.right - 1, t.top + 2, nullptr);
  LineTo(dc, t.right - 1, t.bottom);
  SelectObject(dc, old);
  DeleteObject(white);
  DeleteObject(black);
  DeleteObject(shadow);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, current && s->font ? s->font : s_classFont);
  RECT label = page->label;
  if (current) OffsetRect(&label, 0, -1);
  // The disabled look draws the title twice: in the highlight colour one pixel down and right,
  // then in the shadow colour in place.
  if (s->disabledLook) {
    RECT embossed = label;
    OffsetRect(&embossed, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextA(dc, page->title, -1, &embossed, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  } else {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  }
  DrawTextA(dc, page->title, -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // Only the current tab shows the focus rectangle, and only while the tab control itself has the
  // focus.
  if (current && GetFocus() == s->window) {
    RECT focus = label;
    InflateRect(&focus, 2, 1);
    DrawFocusRect(dc, &focus);
  }
  SelectObject(dc, oldFont);
  // Later tabs are drawn under the earlier ones.
  ExcludeClipRect(dc, t.left, t.top, t.right + 1, t.bottom + 1);
}

// The shown page's controls draw themselves: the control, painted after the
// siblings below it, leaves them out.
void ExcludePageControls(HDC dc, TabCtrlState* s) {
  if (s->current < 0) return;
  const TabPage* page = s->pages[s->current];
  for (int i = 0; i < page->controlCount; ++i) {
    HWND control = GetDlgItem(s->owner, page->ids[i]);
    RECT r;
    if (!control || !IsWindowVisible(control) || !GetWindowRect(control, &r)) continue;
    MapWindowPoints(nullptr, s->window, reinterpret_cast<POINT*>(&r), 2);
    ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
  }
}

// The order matters: page controls are clipped out first so the fill does not cover them, and the
// current tab is drawn before the others so its wider outline, once clipped out, is not overdrawn
// by its neighbours.
void Paint(TabCtrlState* s) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(s->window, &paint);
  ExcludePageControls(dc, s);
  RECT page = s->page;
  FillRect(dc, &page, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &page, EDGE_RAISED, BF_RECT);
  if (s->current >= 0) DrawTab(dc, s, s->current, true);
  for (int i = 0; i < s->pageCount; ++i)
    if (i != s->current) DrawTab(dc, s, i, false);
  EndPaint(s->window, &paint);
}

// Points outside the strip or in the gaps at row ends give -1; the current tab is tried before the
// rest.
int TabAt(TabCtrlState* s, POINT point) {
  if (!PtInRect(&s->strip, point)) return -1;
  if (s->current >= 0 && PtInRect(&s->pages[s->current]->tab, point)) return s->current;
  for (int i = 0; i < s->pageCount; ++i)
    if (PtInRect(&s->pages[i]->tab, point)) return i;
  return -1;
}

// Tab size is 42 by 12 dialog units, converted from the system's dialog base units: base units of
// 8 by 16 give 84 by 24 pixel tabs. Returning FALSE makes window creation fail.
BOOL OnNcCreate(HWND window, CREATESTRUCTA* create) {
  auto* state = new (std::nothrow) TabCtrlState;
  if (!state) return FALSE;
  LONG base = GetDialogBaseUnits();
  state->tabWidth = LOWORD(base) * 42 / 4;
  state->tabHeight = HIWORD(base) * 12 / 8;
  state->window = window;
  SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(state));
  create->dwExStyle |= WS_EX_TRANSPARENT;
  return TRUE;
}

// The owner and self are measured only here, and every copy added later is placed from self.
void OnCreate(TabCtrlState* s) {
  s->owner = GetParent(s->window);
  GetWindowRect(s->window, &s->self);
  MapWindowPoints(nullptr, s->owner, reinterpret_cast<POINT*>(&s->self), 2);
  Layout(s);
}

// Frees the page records but not the copied controls, which are children of the owner and go with
// it; the slot is cleared so State returns null afterwards.
void OnNcDestroy(HWND window, TabCtrlState* s) {
  if (!s) return;
  for (int i = 0; i < s->pageCount; ++i) FreePage(s->pages[i]);
  delete s;
  SetWindowLongPtrA(window, 0, 0);
}

// A null title finds nothing and gives -1.
LRESULT FindPage(const TabCtrlState* s, const char* title) {
  for (int i = 0; i < s->pageCount; ++i)
    if (title && SameText1252(s->pages[i]->title, title)) return i;
  return -1;
}

// A page index from a message: -1 (no page, as 0x8004 answers) names none.
bool IsPage(const TabCtrlState* s, int index) { return index >= 0 && index < s->pageCount; }

LRESULT TitleLength(const TabCtrlState* s, int index) { return IsPage(s, index) ? lstrlenA(s->pages[index]->title) : 0; }

// lstrcpyA copies the whole title, so the caller's buffer must hold TitleLength + 1 bytes.
LRESULT GetTitle(const TabCtrlState* s, int index, char* title) {
  if (!IsPage(s, index) || !title) return 0;
  lstrcpyA(title, s->pages[index]->title);
  return 1;
}

// A change to either side reruns Layout, which may change the number of rows and so move every
// page's controls.
void SetTabSize(TabCtrlState* s, int* side, int value) {
  *side = value;
  Layout(s);
}

// The font is only recorded, never deleted here, and is used for the current tab's title.
void OnSetFont(TabCtrlState* s, HFONT font, bool redraw) {
  s->font = font;
  if (redraw) InvalidateStrip(s);
}

void OnLButtonDown(TabCtrlState* s, LPARAM lParam) {
  SetFocus(s->window);
  // Coordinates are read through short so points left of or above the client area stay negative.
  POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  int tab = TabAt(s, point);
  if (tab >= 0) ChangePage(s, tab);
}

// Left and right, Ctrl+Tab and Ctrl+Shift+Tab step through the pages.
void OnKeyDown(HWND window, WPARAM key) {
  // Ctrl+Shift+Tab is tested first because it would also pass the plain Ctrl+Tab test.
  if (key == VK_LEFT || (key == VK_TAB && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) < 0))
    StepPage(window, -1);
  else if (key == VK_RIGHT || (key == VK_TAB && GetKeyState(VK_CONTROL) < 0))
    StepPage(window, 1);
}

void OnEnable(TabCtrlState* s, bool enabled) {
  s->disabledLook = !enabled;
  InvalidateStrip(s);
}

// Below the strip the mouse belongs to the page's controls underneath.
bool BelowStrip(HWND window, const TabCtrlState* s, LPARAM lParam) {
  POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  // WM_NCHITTEST gives screen coordinates, so the point is converted before the strip test;
  // HTTRANSPARENT lets the window beneath take the mouse.
  ScreenToClient(window, &point);
  return s && !PtInRect(&s->strip, point);
}

// s is null until WM_NCCREATE. WM_NCCREATE and WM_NCDESTROY go on to the default procedure after
// their own work, and a FALSE from OnNcCreate ends creation.
LRESULT CALLBACK TabCtrlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TabCtrlState* s = State(window);
  switch (message) {
    case WM_NCCREATE:
      if (!OnNcCreate(window, reinterpret_cast<CREATESTRUCTA*>(lParam))) return FALSE;
      break;
    case WM_CREATE: OnCreate(s); return 0;
    case WM_NCDESTROY: OnNcDestroy(window, s); break;
    case TAB_ADD_PAGE:
      return CopyPageControls(s, reinterpret_cast<HINSTANCE>(wParam), reinterpret_cast<const char*>(lParam));
    case TAB_REMOVE_PAGE: return RemovePage(s, static_cast<int>(wParam));
    case TAB_FIND_PAGE: return FindPage(s, reinterpret_cast<const char*>(lParam));
    case TAB_PAGE_COUNT: return s->pageCount;
    case TAB_CURRENT_PAGE: return s->current;
    case TAB_SELECT_PAGE: return SelectPage(s, static_cast<int>(wParam));
    case TAB_TITLE_LENGTH: return TitleLength(s, static_cast<int>(wParam));
    case TAB_GET_TITLE: return GetTitle(s, static_cast<int>(wParam), reinterpret_cast<char*>(lParam));
    case TAB_GET_WIDTH: return s->tabWidth;
    case TAB_GET_HEIGHT: return s->tabHeight;
    case TAB_SET_WIDTH: SetTabSize(s, &s->tabWidth, static_cast<int>(wParam)); return 0;
    case TAB_SET_HEIGHT: SetTabSize(s, &s->tabHeight, static_cast<int>(wParam)); return 0;
    case WM_SETFONT: OnSetFont(s, reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    // Arrows are always wanted so Left and Right reach OnKeyDown; Tab is wanted only when the
    // dialog manager asks about Ctrl+Tab.
    case WM_GETDLGCODE: return AsksForCtrlTab(message, lParam) ? DLGC_WANTARROWS | DLGC_WANTTAB : DLGC_WANTARROWS;
    case WM_NCHITTEST:
      if (BelowStrip(window, s, lParam)) return HTTRANSPARENT;
      break;
    case WM_SETFOCUS:
    // The strip is repainted so the focus rectangle on the current tab appears or goes.
    case WM_KILLFOCUS: InvalidateStrip(s); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(s, lParam); return 0;
    case WM_KEYDOWN: OnKeyDown(window, wParam); return 0;
    case WM_ENABLE: OnEnable(s, wParam != 0); return 0;
    case WM_PAINT: Paint(s); return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

// CS_GLOBALCLASS lets dialogs of any module in the process use the class, and the extra bytes hold
// the TabCtrlState pointer. The class font is 8 point at the screen's vertical DPI, as a negative
// character height: at 96 DPI, -MulDiv(8, 96, 72) = -11.
bool RegisterTabCtrlClass() {
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
  wc.lpfnWndProc = TabCtrlProc;
  wc.cbWndExtra = sizeof(void*);
  wc.hInstance = g_app.instance ? g_app.instance : GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kTabClass;
  if (!RegisterClassA(&wc)) return false;
  HDC screen = GetDC(nullptr);
  int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  s_classFont = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                            "MS Sans Serif");
  return true;
}

void UnregisterTabCtrlClass() {
  // The instance is chosen as in RegisterTabCtrlClass, since a class is unregistered under the
  // instance it was registered with.
  UnregisterClassA(kTabClass, g_app.instance ? g_app.instance : GetModuleHandleA(nullptr));
  if (s_classFont) DeleteObject(s_classFont);
  s_classFont = nullptr;
}

bool TabCtrlModule(HINSTANCE instance) {
  // An instance already set is kept; the one passed in is used only when none is set.
  if (!g_app.instance) g_app.instance = instance;
  if (RegisterTabCtrlClass()) return true;
  UnregisterTabCtrlClass();
  return false;
}

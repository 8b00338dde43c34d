// The browser window's own procedure: the caption strip over the thread list
// with its column dividers, the split bar drag, cursors, the links clicked in
// the message view, and the files written for viewing.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell_state.h"
#include "app/status_bar.h"
#include "app/window_classes.h"
#include "browser/browser.h"
#include "browser/link_target.h"
#include "browser/message_ops.h"
#include "browser/thread_list.h"
#include "browser/vlb.h"
#include "compose/attachments.h"
#include "core/clipboard.h"
#include "core/debuglog.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/ini.h"
#include "core/resstr.h"
#include "core/text1252.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "wrx/wrx.h"

namespace {

// Ten slots for viewed files: AddViewedFile fails once all ten hold a path, and PurgeViewedFiles
// empties every slot.
constexpr int kViewedFiles = 10;
// The program's one browser: files it viewed, the link text, the focus and the view's brush.
char g_viewed[kViewedFiles][260];
// Holds the link from the last WRXN_LINK notification; the popup menu's commands, which arrive
// later through WM_COMMAND, act on it. Longer text is cut by lstrcpynA to 4199 characters.
char g_linkBuffer[4200];
// Set by RememberBrowserFocus. OnSetFocus uses it only while the window still exists and is a
// child of the browser; otherwise it uses the list.
HWND g_lastFocus = nullptr;
// The brush handed back for the view's colour messages. It is kept alive until the next colour
// message replaces it or WM_DESTROY deletes it.
HBRUSH g_viewBrush = nullptr;

// The message view's parts take its colours: the "Mvw" entry's (or, with
// the fixed font, "Mvw Fixed"'s), the window's where the entry has none.
LRESULT OnViewColour(WPARAM dc) {
  const FontTableEntry& e = g_fonts[g_user.fixedFont ? 10 : 9];
  const COLORREF text = e.face[0] ? e.textColour : GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF back = e.face[0] ? e.backColour : GetSysColor(COLOR_WINDOW);
  // Each colour message makes a new brush for the current entry, so a change of font or colours
  // takes effect at once. The old brush is deleted first so only one exists.
  if (g_viewBrush) DeleteObject(g_viewBrush);
  g_viewBrush = CreateSolidBrush(back);
  SetTextColor(reinterpret_cast<HDC>(dc), text);
  SetBkColor(reinterpret_cast<HDC>(dc), back);
  return reinterpret_cast<LRESULT>(g_viewBrush);
}

// The thread list's row height, falling back to 16 when there is no list, no state, or a height of
// 0 or less. The header strip and the splitter's snapping are sized from it.
int LineHeight() {
  VlbState* s = g_browser.list ? VlbStateOf(g_browser.list) : nullptr;
  return s && s->rowHeight > 0 ? s->rowHeight : 16;
}

// The three divider positions, in the list's co-ordinates (the list sits 2
// pixels in from the window's left edge).
uint32_t* const kDividers[] = {&g_user.threadNumber, &g_user.threadFrom, &g_user.threadSubject};

// These are in list co-ordinates. For example, default 64 becomes window x 66 through DividerX.
const int kDividerDefaults[] = {64, 172, 324};

// A divider the settings leave at 0 stands where the rows are painted.
int DividerX(int i) { return (*kDividers[i] ? static_cast<int>(*kDividers[i]) : kDividerDefaults[i]) + 2; }

// The divider under x (hit zone 2 pixels left, 4 right); -1 none. The later
// two only outside composite folders.
int DividerAt(int x) {
  // In a composite folder the loop stops after divider 0. With default positions, x = 65 lies in
  // divider 0's zone 64..70, so it returns 0.
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && g_browser.composite) break;
    if (x >= DividerX(i) - 2 && x <= DividerX(i) + 4) return i;
  }
  return -1;
}

// Through the string loader, so a loaded language library names the columns.
std::string Caption(int id) { return loadstr(id); }

// The text runs from 4 pixels right of the left edge to 2 pixels left of the right edge. A column
// narrower than 6 pixels gets no text.
void CaptionAt(HDC dc, const std::string& text, int left, int right, int height) {
  RECT r = {left + 4, 0, right - 2, height};
  if (r.right > r.left) DrawTextA(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// An etched line on the divider, inset 2 pixels from the strip's top and bottom.
void Raised(HDC dc, int x, int top, int bottom) {
  RECT r = {x - 1, top + 2, x + 1, bottom - 2};
  DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
}

void OnPaint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  if (g_browser.open) {
    // The margins around the panes are the window's own to paint (the
    // background is not erased): a size change leaves nothing of the old
    // panes in them. The panes themselves are clipped out.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    const int header = BrowserHeaderHeight();
    // BrowserHeaderHeight is already 0 in zoom mode 2; the strip is drawn only when it has a
    // height.
    if (header > 0 && g_browser.zoomMode != 2) {
      RECT strip = {0, 0, client.right, header};
      FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &strip, EDGE_RAISED, BF_RECT);
      // The captions use the thread list's font, so the columns' headings match its rows.
      HGDIOBJ old = SelectObject(dc, g_browser.threadFont ? g_browser.threadFont : GetStockObject(DEFAULT_GUI_FONT));
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetBkMode(dc, OPAQUE);
      CaptionAt(dc, Caption(14118), 0, DividerX(0), header);
      if (!g_browser.composite) {
        const bool library = IsDvnLibraryFolder(g_topic.openName);
        CaptionAt(dc, library ? Caption(14115) : Caption(14114), DividerX(1), DividerX(2),
                  header);
        CaptionAt(dc, Caption(14119), DividerX(2), client.right, header);
      } else {
        // A composite folder has only divider 0, so its last caption spans from there to the right
        // edge.
        CaptionAt(dc, Caption(14119), DividerX(0), client.right, header);
      }
      for (int i = 0; i < 3; ++i)
        if (i == 0 || !g_browser.composite) Raised(dc, DividerX(i), 0, header);
      SelectObject(dc, old);
    }
    // The pane bar's screen rectangle is mapped into this window's client co-ordinates, and raised
    // edges are drawn 2 pixels above and below it.
    if (g_browser.paneBar && IsWindowVisible(g_browser.paneBar)) {
      RECT bar;
      GetWindowRect(g_browser.paneBar, &bar);
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bar), 2);
      RECT edge = {0, bar.top - 2, client.right, bar.bottom + 2};
      DrawEdge(dc, &edge, EDGE_RAISED, BF_TOP | BF_BOTTOM);
    }
  } else {
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  }
  // A window that is not maximised shows its edges.
  if (!IsZoomed(window)) DrawEdge(dc, &client, EDGE_RAISED, BF_RECT);
  EndPaint(window, &ps);
}

// Repaints synchronously (RDW_UPDATENOW). During a drag, NextDragMessage leaves WM_PAINT in the
// queue, so without this the moving divider or split would not show until the drag ends.
void RepaintPanes() {
  for (HWND pane : {g_browser.window, g_browser.list, g_browser.paneBar, g_browser.view})
    if (pane) RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
}

// The drags take only keyboard and mouse messages, so timers and paints
// wait until the drag ends.
bool NextDragMessage(MSG* msg) {
  // Other messages stay queued because of the filters. The loop returns false when the browser
  // window is gone, which ends the caller's drag loop; WaitMessage blocks until new input arrives.
  for (;;) {
    if (PeekMessageA(msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
        PeekMessageA(msg, nullptr, WM_MOUSEFIRST, WM_MOUSEWHEEL, PM_REMOVE))
      return true;
    if (!g_browser.window || !IsWindow(g_browser.window)) return false;
    WaitMessage();
  }
}

// The capture and the clip to the browser's rectangle keep mouse messages coming to the drag loop
// even over other windows. DragColumnDivider replaces the vertical cursor with a horizontal one.
void BeginDrag(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  ClipCursor(&r);
  SetCapture(window);
  SetCursor(LoadCursor(nullptr, IDC_SIZENS));
}

// PumpMessages handles the paints and timers held back during the drag. SaveSettings then stores
// the new ratio or divider held in the settings.
void EndDrag() {
  ReleaseCapture();
  ClipCursor(nullptr);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  PumpMessages();
  SaveSettings();
}

// The clipboard's owner is the frame when there is one, else the browser window.
void CopyLinkToClipboard() { CopyTextToClipboard(g_shell.frame ? g_shell.frame : g_browser.window, g_linkBuffer); }

void OnLinkCommand(int id) {
  switch (id) {
    case IDM_LINK_OPEN:
      DebugLogF("WRX_LINK: url='%s'\n", g_linkBuffer);
      FollowLink(g_linkBuffer);
      break;
    case IDM_LINK_PRINT:
      DebugLogF("WRX_LINK: url='%s'\n", g_linkBuffer);
      FollowLinkWith(g_linkBuffer, false, true);
      break;
    case IDM_LINK_COPY_SHORTCUT: CopyLinkToClipboard(); break;
    default: break;
  }
}

// Returns 0 only for a missing record. Once the record is handled, including when BrowserLinkText
// rejects it, the result is 1.
LRESULT OnLinkNotification(const WrxLinkRec* rec) {
  if (!rec) return 0;
  if (rec->code[0]) DebugLogF("WRX_LINK: code='%s'\n", rec->code);
  char link[sizeof g_linkBuffer];
  // The link is built in a local buffer, so a rejected link leaves g_linkBuffer with the previous
  // one.
  if (!BrowserLinkText(rec->code, rec->text, link, sizeof link)) return 1;
  lstrcpynA(g_linkBuffer, link, sizeof g_linkBuffer);
  if (rec->activation) {
    DebugLogF("WRX_LINK: url='%s'\n", g_linkBuffer);
    FollowLink(g_linkBuffer);
    return 1;
  }
  // The menu's choices come back to the browser window as WM_COMMAND and reach OnLinkCommand
  // through OnCommand.
  HMENU loaded = LoadMenuA(GetModuleHandleA(nullptr), "PopOpenPrint");
  if (loaded) {
    POINT p;
    GetCursorPos(&p);
    TrackPopupMenu(GetSubMenu(loaded, 0), TPM_RIGHTBUTTON, p.x, p.y, 0, g_browser.window, nullptr);
    // TrackPopupMenu returns only after the menu closes, so the loaded menu can be destroyed here.
    DestroyMenu(loaded);
  }
  return 1;
}

// True means the cursor was set and the procedure returns 1; false leaves the choice to
// DefChildProc.
bool OnSetCursor(HWND window, LPARAM lParam) {
  if (LOWORD(lParam) != HTCLIENT) return false;
  POINT p;
  GetCursorPos(&p);
  HWND under = WindowFromPoint(p);
  // The class name is cut to 15 characters. Any edit control under the cursor gets the I-beam, not
  // only the browser's.
  char className[16] = "";
  if (under) GetClassNameA(under, className, sizeof className);
  if (SameText1252(className, "edit")) {
    SetCursor(LoadCursor(nullptr, IDC_IBEAM));
    return true;
  }
  if (under != window || !g_browser.open) return false;
  ScreenToClient(window, &p);
  // The sizing cursor appears only in the header strip and inside a divider's hit zone.
  if (p.y < BrowserHeaderHeight() && DividerAt(p.x) >= 0)
    SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
  else
    RestoreCursor();  // the hourglass while the program waits
  return true;
}

void OnLeftButtonDown(HWND window, LPARAM lParam) {
  // Clicks are ignored while the window is minimised, no folder is open, or ConferencesBusy is
  // set.
  if (IsIconic(window) || !g_browser.open || ConferencesBusy) return;
  // The casts to short keep negative co-ordinates negative.
  const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  if (y >= BrowserHeaderHeight()) return;
  const int divider = DividerAt(x);
  if (divider < 0) return;
  // A divider stays at least 16 pixels right of its left neighbour. For example, with divider 0 at
  // 64 (window x 66), divider 1's lower bound is 66 - 2 + 16 = 80 in list co-ordinates.
  const int lower = divider == 0 ? 16 : DividerX(divider - 1) - 2 + 16;
  // A divider stored as 0 takes its default first. The drag then starts from, and Escape returns
  // to, the position that was painted.
  if (!*kDividers[divider]) *kDividers[divider] = static_cast<uint32_t>(kDividerDefaults[divider]);
  DragColumnDivider(kDividers[divider], lower);
}

void OnSize(HWND window, WPARAM type, LPARAM size) {
  // The placement is kept on every size change, a minimise included.
  KeepWindowPlace(window, kBrowserPlacementSlot);
  if (type == SIZE_MINIMIZED) return;
  // Layout runs only when both sides exceed 100 pixels and a folder is open.
  if (LOWORD(size) > 100 && HIWORD(size) > 100 && g_browser.open) LayoutBrowser(size);
  // The whole window is invalidated because WM_ERASEBKGND erases nothing: OnPaint repaints the
  // margins itself.
  if (size) InvalidateRect(window, nullptr, TRUE);
}

void OnSetFocus() {
  if (!g_browser.open || !g_browser.list) return;
  HWND target =
      g_lastFocus && IsWindow(g_lastFocus) && IsChild(g_browser.window, g_lastFocus) ? g_lastFocus : g_browser.list;
  FocusIfActive(target);
}

// The message text when it has the focus, the thread list otherwise.
void SelectAllInFocusedPane() {
  if (ViewHasFocus() && g_browser.view)
    SendMessageA(g_browser.view, WM_COMMAND, WRX_CMD_SELECTALL, 0);
  else if (g_browser.list)
    VlbCommand(g_browser.list, kVlbSelectAll, 0, 0);
}

LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  switch (id) {
    // Thread list commands are passed on only while a folder is open.
    case kThreadListId:
      if (g_browser.open) ThreadListNotify(HIWORD(lParam));
      return 0;
    case IDM_SELECT_ALL: SelectAllInFocusedPane(); return 0;
    case IDM_LINK_OPEN:
    case IDM_LINK_PRINT:
    case IDM_LINK_COPY_SHORTCUT: OnLinkCommand(id); return 0;
    case IDM_PASTE:
      // Pasting needs an open log; the messages go into the open folder.
      if (g_topic.log) PasteMessages(g_topic.openName, -1);
      return 0;
    default: break;
  }
  return DefChildProc(window, WM_COMMAND, wParam, lParam);
}

}  // namespace

// Row height plus 6: 22 pixels with the default 16-pixel row, and 0 when only the message is
// shown.
int BrowserHeaderHeight() { return g_browser.zoomMode == 2 ? 0 : LineHeight() + 6; }

const char* BrowserLinkBuffer() { return g_linkBuffer; }

void DragSplitter() {
  // The split can be dragged only in the mixed view of an ordinary folder.
  if (g_browser.zoomMode != 0 || g_browser.composite || !g_browser.window) return;
  HWND window = g_browser.window;
  BeginDrag(window);
  const int line = LineHeight(), header = BrowserHeaderHeight();
  MSG msg;
  while (NextDragMessage(&msg)) {
    // Escape or releasing the button ends the drag; the split stays where the last move put it.
    if ((msg.message == WM_CHAR && msg.wParam == 27) || msg.message == WM_LBUTTONUP) break;
    if (msg.message != WM_MOUSEMOVE) continue;
    POINT p = {static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
    if (msg.hwnd != window) MapWindowPoints(msg.hwnd, window, &p, 1);
    RECT client;
    GetClientRect(window, &client);
    const int y = SnapSplitY(p.y < 0 ? 40000 : p.y, 0, header, line, client.bottom);
    // The ratio is the split's share of the client height, e.g. y = 300 in a 600-pixel client
    // gives 0.5; LayoutBrowser then places the panes from it.
    if (client.bottom > 0) g_windowRatio = static_cast<double>(y) / static_cast<double>(client.bottom);
    LayoutBrowser(0);
    RepaintPanes();
    SyncCurrentMessage();
  }
  EndDrag();
}

void DragColumnDivider(uint32_t* divider, int lowerBound) {
  if (!divider || !g_browser.window) return;
  // Kept so that Escape can put the divider back.
  const uint32_t start = *divider;
  HWND window = g_browser.window;
  BeginDrag(window);
  SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
  auto place = [&](const MSG& msg) {
    POINT p = {static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
    if (msg.hwnd != window) MapWindowPoints(msg.hwnd, window, &p, 1);
    // With no list, the right bound is 0, so only the lower bound limits x.
    RECT list = {0, 0, 0, 0};
    if (g_browser.list) GetClientRect(g_browser.list, &list);
    // Subtracting 2 turns window x into list co-ordinates; e.g. the mouse at 200 stores 198, which
    // is then clamped to the list's width and then to the lower bound.
    int x = p.x - 2;
    if (x > list.right) x = list.right;
    if (x < lowerBound) x = lowerBound;
    *divider = static_cast<uint32_t>(x);
  };
  MSG msg;
  while (NextDragMessage(&msg)) {
    if (msg.message == WM_CHAR && msg.wParam == 27) {
      *divider = start;
      break;
    }
    if (msg.message == WM_MOUSEMOVE) {
      place(msg);
      RepaintPanes();
    }
    if (msg.message == WM_LBUTTONUP) {
      place(msg);
      break;
    }
  }
  EndDrag();
  // A final repaint shows the divider where it was left after EndDrag.
  RepaintPanes();
}

bool AddViewedFile(const char* path) {
  // Rejects null, empty, and paths of 260 characters or more. A path is not checked for
  // duplicates, so adding it twice takes two slots.
  if (!path || !path[0] || std::strlen(path) >= sizeof g_viewed[0]) return false;
  for (auto& entry : g_viewed)
    if (!entry[0]) {
      lstrcpynA(entry, path, sizeof entry);
      return true;
    }
  return false;
}

void ClearViewedFiles() {
  // The files are forgotten but not deleted.
  for (auto& entry : g_viewed) entry[0] = 0;
}

void PurgeViewedFiles() {
  char ini[MAX_PATH], extensions[256];
  // Without the user's ini path nothing is deleted and the slots keep their paths.
  if (!IniFilePath(g_userIniName, ini, sizeof ini)) return;
  GetPrivateProfileStringA("Main", "Viewed Delete Extensions", "", extensions, sizeof extensions, ini);
  const bool keepPictures = GetPrivateProfileIntA("Main", "Keep Viewed Pictures", 0, ini) != 0;
  const bool keepOthers = GetPrivateProfileIntA("Main", "Keep Viewed Files", 0, ini) != 0;
  for (auto& entry : g_viewed) {
    if (!entry[0]) continue;
    const char* slash = std::strrchr(entry, '\\');
    // The dot is searched for only after the last backslash, so a dot in a directory name is not
    // taken as the extension. A path with no extension is forgotten without being deleted.
    const char* dot = std::strrchr(slash ? slash : entry, '.');
    if (!dot) {
      entry[0] = 0;
      continue;
    }
    const char* extension = dot + 1;
    char list[256];
    // strtok writes into the list, so a fresh copy is split for each entry. Extensions in "Viewed
    // Delete Extensions", separated by ';' or ',', are deleted whatever the keep settings say.
    lstrcpynA(list, extensions, sizeof list);
    for (char* item = std::strtok(list, ";,"); item; item = std::strtok(nullptr, ";,"))
      if (SameText1252(strtrim(item), extension)) DeleteFileA(entry);
    // ".tmp" files always go. jpg, jpeg and bmp stay only with "Keep Viewed Pictures", and any
    // other type only with "Keep Viewed Files".
    if (SameText1252(extension, "tmp")) {
      DeleteFileA(entry);
    } else if (SameText1252(extension, "jpg") || SameText1252(extension, "jpeg") || SameText1252(extension, "bmp")) {
      if (!keepPictures) DeleteFileA(entry);
    } else if (!keepOthers) {
      DeleteFileA(entry);
    }
    // The slot is freed whether or not the delete succeeded.
    entry[0] = 0;
  }
}

namespace {

void OnClose() {
  DebugLog("DOWN: WM_CLOSE start\n");
  // The log is closed before the message reaches the default handling.
  logclose();
  DebugLog("DOWN: WM_CLOSE end\n");
}

void OnDestroy(HWND window) {
  if (g_viewBrush) DeleteObject(g_viewBrush);
  g_viewBrush = nullptr;
  // Only the program's browser window closes the folder. The handle is cleared so that browse()
  // makes a new window.
  if (g_browser.window == window) {
    CloseBrowser();
    g_browser.window = nullptr;
  }
}

// Only the message view's controls take the view's colours.
bool FromMessageView(LPARAM lParam) {
  // For WM_CTLCOLOR messages, lParam is the control asking for colours.
  HWND from = reinterpret_cast<HWND>(lParam);
  return g_browser.view && (from == g_browser.view || IsChild(g_browser.view, from));
}

}  // namespace

LRESULT CALLBACK BrowserFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE: OnClose(); break;
    case WM_DESTROY: OnDestroy(window); return 0;
    case WM_MOVE:
      KeepWindowPlace(window, kBrowserPlacementSlot);
      break;
    case WM_SIZE: OnSize(window, wParam, lParam); break;
    case WM_SETFOCUS: OnSetFocus(); return 0;
    // The background is left as it is; OnPaint fills it without a flash.
    case WM_ERASEBKGND: return 0;
    case WM_PAINT: OnPaint(window); return 0;
    case WM_SETCURSOR:
      if (OnSetCursor(window, lParam)) return 1;
      break;
    case WM_LBUTTONDOWN: OnLeftButtonDown(window, lParam); return 0;
    case WM_RBUTTONUP:
      // The zoom menu opens at the click's client co-ordinates.
      ShowZoomMenu(window, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_COMMAND: return OnCommand(window, wParam, lParam);
    case WRXN_LINK: return OnLinkNotification(reinterpret_cast<const WrxLinkRec*>(lParam));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // Controls outside the message view keep the default colours.
      if (FromMessageView(lParam)) return OnViewColour(wParam);
      break;
    default: break;
  }
  return DefChildProc(window, message, wParam, lParam);
}

// Stored without checks; OnSetFocus checks the window when it uses it.
void RememberBrowserFocus(HWND control) { g_lastFocus = control; }

// The frame's title, window placements, the session's release at the end and
// the small drawing helpers the frame and dialogs share.
#include <cstdio>
#include <cstring>

#include "app/browser_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/resstr.h"
#include "core/text1252.h"
#include "core/user_settings.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
#include "shell/commands.h"
#include "shell/login.h"
#include "shell/status_bar.h"

namespace {
// The frame's title is set once a user logs in to the process.
bool s_titleSetForUser = false;
}

// Starts from resource string 5755 and, unless the user name is empty or matches "user", "dvn" or
// "admin" (compared with SameText1252), appends ":" and the name, so "ann" gives the resource text
// followed by ":ann". Each append is limited to the room left after the text so far, keeping one
// byte of size back.
void MainTitleFor(const char* userName, char* out, size_t size) {
  StrCopyN(out, loadstr(5755), size - 1);
  if (!userName || !userName[0]) return;
  if (SameText1252(userName, "user") || SameText1252(userName, "dvn") || SameText1252(userName, "admin")) return;
  StrCatN(out, ":", size - 1 - std::strlen(out));
  StrCatN(out, userName, size - 1 - std::strlen(out));
}

// The frame's title is rewritten on every call until a user is logged in. The browser window, when
// one exists and a topic log is open, gets the open topic's name, case-fixed by FixNameCase and
// cut to 127 characters.
void SetMainTitle() {
  if (g_shell.frame && !s_titleSetForUser) {
    char title[200];
    MainTitleFor(g_app.userName, title, sizeof title);
    SetWindowTextA(g_shell.frame, title);
    // The flag is set only once UserLoggedIn is true, so a title set before login is replaced on
    // the next call.
    if (UserLoggedIn()) s_titleSetForUser = true;
  }
  HWND browser = g_browserOps.browserWindow();
  if (g_topic.log && browser) {
    char name[128];
    StrCopyN(name, g_topic.openName, sizeof name - 1);
    FixNameCase(name);
    SetWindowTextA(browser, name);
  }
}

void ReleaseSession() {
  g_app.fatalError = true;
  // Read before logclose runs, so the choice below reflects the state the session had.
  bool topicWasOpen = g_topic.log != nullptr;
  logclose();
  if (UserLoggedIn()) {
    // wtuconf runs when no topic was open or a long operation is still under way; settings and
    // bookmarks are written for any logged-in user.
    if (!topicWasOpen || g_messageBaseHooks.longOperation()) wtuconf();
    WriteSettings(true);
    g_browserOps.saveBookmarks();
  }
  if (UserLoggedIn()) ReleaseUserLock();
  FreeToolbar();
  // What is still open now was left open by mistake: it is named. A close
  // that came while a folder was being opened ends before that open has
  // unwound: its files are closed by it, not left open.
  if (!g_topic.guard) listopenfiles();
  // The user name is emptied after the lock is released and the files are listed, so those steps
  // still see it.
  g_app.userName[0] = 0;
  g_browserOps.loadBookmarks();
}

namespace {
// Draws one 1-pixel line in the given system colour. The old object is selected back before the
// pen is deleted, because a pen still selected into a DC must not be deleted. LineTo leaves out
// the end point.
void Line(HDC dc, int x1, int y1, int x2, int y2, int colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}
// Shadow on the left and top edges, highlight on the right and bottom, and button face one pixel
// inside on the right and bottom. With inner, window-frame lines are added one pixel inside on the
// left and top, giving a sunken look.
void Edges(HDC dc, const RECT* r, bool inner) {
  Line(dc, r->left, r->bottom - 1, r->left, r->top, COLOR_BTNSHADOW);
  Line(dc, r->left, r->top, r->right - 1, r->top, COLOR_BTNSHADOW);
  Line(dc, r->right - 1, r->top, r->right - 1, r->bottom - 1, COLOR_BTNHIGHLIGHT);
  Line(dc, r->right - 1, r->bottom - 1, r->left, r->bottom - 1, COLOR_BTNHIGHLIGHT);
  Line(dc, r->right - 2, r->top + 1, r->right - 2, r->bottom - 2, COLOR_BTNFACE);
  Line(dc, r->right - 2, r->bottom - 2, r->left + 1, r->bottom - 2, COLOR_BTNFACE);
  if (!inner) return;
  Line(dc, r->left + 1, r->bottom - 2, r->left + 1, r->top + 1, COLOR_WINDOWFRAME);
  Line(dc, r->left + 1, r->top + 1, r->right - 2, r->top + 1, COLOR_WINDOWFRAME);
}
}  // namespace

void Draw3dLine(HDC dc, const RECT* rect) { Edges(dc, rect, true); }
void Draw3dBorder(HDC dc, const RECT* rect) { Edges(dc, rect, false); }

// The control's screen rectangle is mapped into the parent's client coordinates and grown by 2 on
// each side, so the edge is drawn just outside the control: a control at (10,10)-(110,50) gets
// lines along (8,8)-(112,52).
void Draw3dFrameAround(HDC dc, HWND parent, HWND control) {
  if (!control) return;
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  InflateRect(&r, 2, 2);
  Draw3dLine(dc, &r);
}

// Does nothing when x lies past the rectangle's right edge. The optional divider is three 1-pixel
// columns at x, x+1 and x+2. The label starts 4 pixels right of x, is clipped at rightLimit, and
// is centred vertically on a button-face background colour.
void Draw3dGroupBox(HDC dc, const RECT* rect, int x, int rightLimit, int stringId, bool withLine) {
  if (x > rect->right) return;
  if (withLine) {
    Line(dc, x, rect->top, x, rect->bottom, COLOR_BTNSHADOW);
    Line(dc, x + 1, rect->top, x + 1, rect->bottom, COLOR_WINDOWFRAME);
    Line(dc, x + 2, rect->top, x + 2, rect->bottom, COLOR_BTNHIGHLIGHT);
  }
  RECT text = {x + 4, rect->top, rightLimit, rect->bottom};
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  DrawTextA(dc, loadstr(stringId), -1, &text, DT_SINGLELINE | DT_VCENTER);
}

// Width in pixels of the text in the font currently selected into dc; the height is discarded.
int TextWidth(HDC dc, const char* text) {
  SIZE size = {};
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  return size.cx;
}

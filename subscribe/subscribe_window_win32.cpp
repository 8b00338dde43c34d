// The subscribe window ("Harrow Mild"): a service's list in a virtual list
// box, filtered and split in two tabs, whose buttons hand the user's choices
// to the portable subscription code. At most one exists.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/shell_ops.h"
#include "app/subscribe_ops.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "app/window_classes.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/fileio.h"
#include "core/folder_paths.h"
#include "core/help.h"
#include "core/ini.h"
#include "core/resstr.h"
#include "core/service_dirs.h"
#include "core/settings.h"
#include "core/system_helpers.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/maintenance.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"
#include "online/connect.h"
#include "resources/command_ids.h"
#include "resources/subscribe_ids.h"
#include "subscribe/join.h"
#include "subscribe/subscribe_changes.h"
#include "subscribe/subscribe_lists.h"
#include "subscribe/subscribe_view.h"
#include "subscribe/subscribe_window.h"

namespace {

// The class name by which FindMdiChild finds the window; since OpenSubscribeWindow focuses an
// existing one, at most one is open.
const char kClassName[] = "Harrow Mild";
const char kTitle[] = "Subscribe/Unsubscribe";
const char kBusy[] =
    "The service is currently busy during a connection.  Please wait until the end of the connection and try again.";
const char kCollectNow[] = "Do you wish to collect the messages now ?";
// The filter edit's character limit; FilterText reads it into a buffer one larger for the
// terminator.
constexpr int kFilterMax = 4096;
// Pixels from a row's left edge to a plain row's name, leaving room for the choice and flag marks;
// a heading's text also starts here, after its node.
constexpr int kNameColumn = 38;
constexpr int kPlacementSlot = 23;  // "Subscribe" among the remembered window places
// The window's own keys: Alt+I and Alt+L.
constexpr int kFocusFilter = IDM_SUB_FOCUS_FILTER;
constexpr int kFocusService = IDM_SUB_FOCUS_SERVICE;

// A button's control id and the resource string of its caption. Layout walks kButtons in order:
// Update, Help and Close go along the bottom, the others stack down the right column in this
// order.
struct ButtonSpec {
  int id;
  int caption;
};
const ButtonSpec kButtons[] = {
    {IDC_SUB_JOIN, IDS_SUB_SUBSCRIBE}, {IDC_SUB_RESIGN, IDS_SUB_UNSUBSCRIBE}, {IDC_SUB_FULL, IDS_SUB_FULL},
    {IDC_SUB_HEADER, IDS_SUB_HEADER},  {IDC_SUB_NONE, IDS_SUB_NONE},          {IDC_SUB_POINTER, IDS_SUB_POINTER},
    {IDC_SUB_OPEN, IDS_SUB_OPEN},      {IDC_SUB_SAVE, IDS_SUB_SAVE},          {IDC_SUB_SAVE_AS, IDS_SUB_SAVE_AS},
    {IDC_SUB_UPDATE, IDS_SUB_UPDATE},  {IDC_SUB_HELP, IDS_SUB_HELP},          {IDOK, IDS_SUB_CLOSE},
};

// The window's record, created in OnCreate, stored with the window and deleted in OnDestroy.
struct SubscribeWindow {
  HWND window = nullptr;
  HWND chooser = nullptr;
  HWND filter = nullptr;
  HWND list = nullptr;
  // The chosen service's kind, directory, selection path and user id; ChooseService replaces it
  // through ContextFor whenever the chooser changes.
  SubscribeContext context{};
  // Set once a load ran, so ChooseService applies the earlier service's changes only when there is
  // one.
  bool loaded = false;
  int chosen = 0;  // the chooser's entry of the loaded service
  int tab = 0;
  // Pixels per list row, set from the font in OnCreate; used to turn a click's y into a row and to
  // size the first screenful.
  int rowHeight = 16;
  // -1 when the list file was never collected; the first tab then shows a notice instead of the
  // list.
  time_t listTime = -1;
  long shown = 0;
  long total = 0;
  // Dialog base units from GetDialogBaseUnits; Layout turns dialog units into pixels with them,
  // e.g. a button 50 units wide with baseX 8 is 50*8/4 = 100 pixels.
  int baseX = 8;
  int baseY = 8;
  // The two tab rectangles, set by Layout, drawn by Paint and hit-tested by OnTabClick.
  RECT tabs[2] = {};
  // The list's top; InvalidateStatus repaints only the area above it.
  int listTop = 0;
  bool markClick = false;  // a click left of a row's text was just taken
};
SubscribeWindow* WindowOf(HWND window) { return WindowRecord<SubscribeWindow>(window); }
// The list's and the filter's class procedures, the same for every window of
// ours; they outlive the window's record, since the children are destroyed after it.
WNDPROC s_listProc = nullptr;
WNDPROC s_filterProc = nullptr;

// The join dialog's last choices (full or headers, last messages or days, their counts, the
// handle), shown again the next time the dialog opens.
JoinChoice s_joinChoice;  // offered again for the program's run

// The sections view is the second tab of a Dravenet service; there row values index
// g_subscribeSelConf, in every other view g_subscribeList.
bool SectionsView(const SubscribeWindow* w) { return w->context.kind.isDravenet && w->tab == 1; }

// Empty when the chooser has no selection; the text is read into a 128-byte buffer.
std::string ChooserText(SubscribeWindow* w) {
  char text[128] = "";
  const LRESULT at = SendMessageA(w->chooser, CB_GETCURSEL, 0, 0);
  if (at != CB_ERR) SendMessageA(w->chooser, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  return text;
}

std::string FilterText(SubscribeWindow* w) {
  std::vector<char> text(kFilterMax + 1);
  GetWindowTextA(w->filter, text.data(), static_cast<int>(text.size()));
  return text.data();
}

// The chooser text gives the kind and its key; the lower-cased key names the service directory and
// its settings. LoadServiceSettings fills g_service, which is read right after, so the order
// matters: the selection path is the service's configured forum file, or confs.sel in the service
// directory when none is set.
SubscribeContext ContextFor(const std::string& chooserText) {
  SubscribeContext context{};
  context.kind = SubscribeKindOf(chooserText.c_str());
  const std::string key = LowerText1252(context.kind.key);
  context.serviceDir = ServiceDir(key);
  LoadServiceSettings(key.c_str());
  context.selectionPath = g_service.forumFile[0] ? std::string(g_service.forumFile) : context.serviceDir + "confs.sel";
  context.userId = g_app.userName;
  return context;
}

std::vector<uint32_t> SelectedRows(SubscribeWindow* w) { return g_subscribeListHooks.selectedValues(w->list); }

void Layout(SubscribeWindow* w, int width, int height);

// The child's own choice to be shown: while the window is still being
// created and hidden, IsWindowVisible says no for every child.
bool Shown(HWND child) { return (GetWindowLongPtrA(child, GWL_STYLE) & WS_VISIBLE) != 0; }

// Shows and enables the buttons for the view and the selection, then lays out again, because
// hidden buttons change the spacing of the right column.
void UpdateSubscribeCommands(SubscribeWindow* w) {
  const bool sections = SectionsView(w);
  const bool selection = !SelectedRows(w).empty();
  const SubscribeKind& kind = w->context.kind;
  // Open, Save, Save As and the three mode buttons exist only for the sections view.
  for (int id : {IDC_SUB_OPEN, IDC_SUB_SAVE, IDC_SUB_SAVE_AS, IDC_SUB_FULL, IDC_SUB_HEADER, IDC_SUB_NONE})
    ShowWindow(GetDlgItem(w->window, id), sections ? SW_SHOW : SW_HIDE);
  // Pointer belongs to net services outside newsgroup mode, and is enabled only for exactly one
  // selected row outside the sections view.
  ShowWindow(GetDlgItem(w->window, IDC_SUB_POINTER), kind.isNet && !kind.newsgroupMode ? SW_SHOW : SW_HIDE);
  // In the sections view Join needs no selection, since there it asks for a forum by name.
  EnableWindow(GetDlgItem(w->window, IDC_SUB_JOIN), selection || sections);
  EnableWindow(GetDlgItem(w->window, IDC_SUB_RESIGN), selection);
  // Update needs a list that has been collected at least once.
  EnableWindow(GetDlgItem(w->window, IDC_SUB_UPDATE), w->listTime != -1);
  EnableWindow(GetDlgItem(w->window, IDC_SUB_POINTER), kind.isNet && !sections && SelectedRows(w).size() == 1);
  for (int id : {IDC_SUB_FULL, IDC_SUB_HEADER, IDC_SUB_NONE})
    EnableWindow(GetDlgItem(w->window, id), sections && selection);
  RECT client;
  GetClientRect(w->window, &client);
  Layout(w, client.right, client.bottom);
}

// Only the band above the list, with the labels, status line and tabs, is repainted, so the list
// is not redrawn for a new count.
void InvalidateStatus(SubscribeWindow* w) {
  RECT r;
  GetClientRect(w->window, &r);
  r.bottom = w->listTop;
  InvalidateRect(w->window, &r, TRUE);
}

// Rebuilds the list box with redraw off: the title names the selection file in the sections view,
// the view module chooses the row values, and the counts, enabling and captions follow from the
// result.
void FillSubscribeList(SubscribeWindow* w) {
  SendMessageA(w->list, WM_SETREDRAW, FALSE, 0);
  g_subscribeListHooks.reset(w->list);
  const std::string filter = FilterText(w);
  SubscribeRows rows;
  if (SectionsView(w)) {
    SetWindowTextA(w->window, (std::string(kTitle) + " - [" + w->context.selectionPath + "]").c_str());
    // The open folder's name is passed so its forum stands expanded at the top and its section is
    // selected.
    rows = SectionHeadingRows(filter.c_str(), LowerText1252(w->context.kind.key).c_str(), g_topic.openName);
  } else {
    SetWindowTextA(w->window, kTitle);
    DebugLogF("start\n");
    // Each entry's index and name go to the debug log between two "start" lines.
    for (int i = 0; i < g_subscribeList.Count(); ++i)
      if (const auto* e = static_cast<const SubscribeEntry*>(g_subscribeList.At(i)))
        DebugLogF("%d %.*s\n", i, static_cast<int>(sizeof e->name), e->name);
    rows = PlainViewRows(w->tab, filter.c_str());
    DebugLogF("start\n");
  }
  // The row values are uint32_t and the list takes int32_t of the same size, so the vector's
  // storage is handed over as it is.
  const int32_t* values = reinterpret_cast<const int32_t*>(rows.rows.data());
  const int count = static_cast<int>(rows.rows.size());
  // A long plain list shows its first screenful at once, the rest after.
  RECT listRect;
  GetClientRect(w->list, &listRect);
  // The rows that fit the list's height, at least one: a 400-pixel list with 16-pixel rows gives
  // 25.
  const int screenful = std::max(1, static_cast<int>(listRect.bottom) / std::max(1, w->rowHeight));
  int first = 0;
  // Only a plain list longer than a screenful: its first rows are appended and painted at once
  // with redraw briefly on, then redraw goes off again while the rest are appended.
  if (!SectionsView(w) && count > screenful) {
    g_subscribeListHooks.append(w->list, values, screenful);
    SendMessageA(w->list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(w->list, nullptr, TRUE);
    UpdateWindow(w->list);
    SendMessageA(w->list, WM_SETREDRAW, FALSE, 0);
    first = screenful;
  }
  g_subscribeListHooks.append(w->list, values + first, count - first);
  // The open folder's forum at the top, its section selected.
  if (rows.top >= 0) g_subscribeListHooks.setTopRow(w->list, rows.top);
  if (rows.selected >= 0) {
    g_subscribeListHooks.setCaret(w->list, rows.selected);
    if (g_subscribeListHooks.selectRow) g_subscribeListHooks.selectRow(w->list, rows.selected);
  }
  w->shown = rows.shown;
  w->total = rows.total;
  // An empty list, or one whose selection file was busy at load, is disabled.
  EnableWindow(w->list, !rows.rows.empty() && w->context.listEnabled);
  SendMessageA(w->list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(w->list, nullptr, TRUE);
  // A never-collected list on the first tab hides the list and disables the filter, and Paint
  // draws the notice in its place; the whole window is invalidated so the notice appears or goes
  // away.
  const bool never = w->listTime == -1;
  ShowWindow(w->list, never && w->tab == 0 ? SW_HIDE : SW_SHOW);
  EnableWindow(w->filter, !(never && w->tab == 0));
  // Quorl and Dravenet take Join and Resign captions, other services Subscribe and Unsubscribe.
  const bool joins = w->context.kind.isQuorl || w->context.kind.isDravenet;
  SetDlgItemTextA(w->window, IDC_SUB_JOIN, loadstr(joins ? IDS_SUB_JOIN : IDS_SUB_SUBSCRIBE));
  SetDlgItemTextA(w->window, IDC_SUB_RESIGN, loadstr(joins ? IDS_SUB_RESIGN : IDS_SUB_UNSUBSCRIBE));
  if (never)
    InvalidateRect(w->window, nullptr, TRUE);
  else
    InvalidateStatus(w);
}

// Gathers the service's folders from Conferences, those whose names begin with "key:" without
// regard to case, loads the lists with progress on the status bar, and records the list time.
void LoadLists(SubscribeWindow* w) {
  SubscribeLoad load;
  load.kind = w->context.kind;
  load.serviceDir = w->context.serviceDir;
  load.selectionPath = w->context.selectionPath;
  load.progress = [](int percent) { g_shellOps.setStatusProgress(percent); };
  const std::string prefix = LowerText1252(w->context.kind.key) + ":";
  for (int i = 0; i < Conferences.Count(); ++i) {
    const ConfRec* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec) break;
    const std::string name(rec->name, strnlen(rec->name, sizeof rec->name));
    if (StartsWithNoCase(name.c_str(), prefix.c_str())) load.folders.push_back(name);
  }
  const SubscribeLoadResult result = LoadSubscribeLists(load);
  w->listTime = result.listTime;
  // A busy selection file disables the list until the next load and is reported in a message.
  w->context.listEnabled = !result.selectionBusy;
  w->loaded = true;
  if (result.selectionBusy) g_ui.messageBox(w->window, kBusy, g_app.programName, MB_OK | MB_ICONINFORMATION);
  // When the load asks for it, a list refresh is queued with its quiet flag set.
  if (result.queueQuietRefresh) QueueListRefresh(w->context, true);
}

// The chooser's selection changed: the old service's changes go first.
void ChooseService(SubscribeWindow* w) {
  const std::string text = ChooserText(w);
  // An apply result of 1 keeps the old service: the chooser goes back to the loaded entry and
  // nothing is loaded.
  if (w->loaded && ApplySubscribeChanges(w->context) == 1) {
    SendMessageA(w->chooser, CB_SETCURSEL, static_cast<WPARAM>(w->chosen), 0);
    return;
  }
  // The index is taken only after the check, so chosen always names the loaded service.
  w->chosen = static_cast<int>(SendMessageA(w->chooser, CB_GETCURSEL, 0, 0));
  w->context = ContextFor(text);
  SetWindowTextA(w->filter, "");
  LoadLists(w);
  FillSubscribeList(w);
  UpdateSubscribeCommands(w);
}

// Moves a child only when its place changes: the layout runs on every
// keystroke of the filter and change of selection, and a needless move of the
// chooser (whose height is its own, not the one asked for) makes the area it
// uncovers repaint unerased, the "Showing" line drawn over its old text.
void Place(HWND child, int x, int y, int width, int height) {
  // The child's current rectangle in its parent's client coordinates, to compare with the one
  // asked for.
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  const bool combo = GetDlgCtrlID(child) == IDC_SUB_SERVICE;
  // The combo box keeps its own height, so its height is left out of the comparison, or it would
  // be moved every time.
  if (r.left == x && r.top == y && r.right - r.left == width && (combo || r.bottom - r.top == height)) return;
  MoveWindow(child, x, y, width, height, TRUE);
}

// Places the children in dialog units: the chooser row when shown, the filter row, the status
// line, the tabs, the list filling the middle, the button column at the right and three buttons
// along the bottom.
void Layout(SubscribeWindow* w, int width, int height) {
  const int bx = w->baseX, by = w->baseY;
  const int buttonWidth = 50 * bx / 4, buttonHeight = 14 * by / 8, gap = 4 * by / 8;
  // Where the top controls and the list end: left of the button column and its two gaps.
  const int right = width - buttonWidth - 2 * gap;
  int y = gap;
  if (Shown(w->chooser)) {
    Place(w->chooser, 80 * bx / 4, y, right - 80 * bx / 4, 120 * by / 8);
    y += buttonHeight + gap;
  }
  Place(w->filter, 100 * bx / 4, y, right - 100 * bx / 4, 12 * by / 8);
  y += buttonHeight + gap + 10 * by / 8;  // the "Last Updated" and "Showing" line
  const int tabHeight = 12 * by / 8;
  w->tabs[0] = {gap, y, gap + 70 * bx / 4, y + tabHeight};
  w->tabs[1] = {w->tabs[0].right, y, w->tabs[0].right + 50 * bx / 4, y + tabHeight};
  y += tabHeight;
  w->listTop = y;
  Place(w->list, gap, y, right - gap, height - y - buttonHeight - 2 * gap);
  int by0 = y;
  // The column closes up rather than run under the bottom row's buttons.
  int column = 0;
  for (const ButtonSpec& b : kButtons)
    if (b.id != IDC_SUB_UPDATE && b.id != IDC_SUB_HELP && b.id != IDOK && Shown(GetDlgItem(w->window, b.id))) ++column;
  // The height from the list's top down to just above the bottom row of buttons.
  const int room = height - buttonHeight - 2 * gap - by0;
  // Each shown column button steps down a button height plus a gap, closing up when room runs
  // short but never below a button height: room 200, eight buttons, height 28, gap 8 gives 200/8 =
  // 25, min(36, 25) = 25, max(28, 25) = 28.
  const int step = column ? std::max(buttonHeight, std::min(buttonHeight + gap, room / column)) : 0;
  for (const ButtonSpec& b : kButtons) {
    HWND button = GetDlgItem(w->window, b.id);
    if (b.id == IDC_SUB_UPDATE) {
      Place(button, gap, height - buttonHeight - gap, buttonWidth, buttonHeight);
    } else if (b.id == IDC_SUB_HELP || b.id == IDOK) {
      // Close sits at the right edge, Help one button and gap to its left; Update is at the left.
      const int x = b.id == IDOK ? width - buttonWidth - gap : width - 2 * (buttonWidth + gap);
      Place(button, x, height - buttonHeight - gap, buttonWidth, buttonHeight);
    } else if (Shown(button)) {  // the column closes over hidden buttons
      Place(button, width - buttonWidth - gap, by0, buttonWidth, buttonHeight);
      by0 += step;
    }
  }
}

// Tab 0 names the service's whole list, tab 1 the entries chosen: "Subscribed" for net, "Member"
// for the rest.
const char* TabLabel(SubscribeWindow* w, int tab) {
  const SubscribeKind& kind = w->context.kind;
  if (tab == 0) return kind.isNet ? "Newsgroup List" : kind.isDravenet ? "Forum List" : "Conference List";
  return kind.isNet ? "Subscribed" : "Member";
}

// Paints on the button face: the labels left of the chooser and the filter, the status line under
// the filter, the two tabs, and the notice of a never-collected list.
void Paint(SubscribeWindow* w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->window, &ps);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  RECT r;
  if (Shown(w->chooser)) {
    GetWindowRect(w->chooser, &r);
    MapWindowPoints(nullptr, w->window, reinterpret_cast<POINT*>(&r), 2);
    // The chooser's label says service when Dravenet or Quorl is available, else news server.
    const char* label = HaveDvn() || HaveQuorl() ? "Se&lect Service:" : "Se&lect News Server:";
    RECT text = {4, r.top + 2, r.left - 4, r.bottom};
    DrawTextA(dc, label, -1, &text, DT_LEFT | DT_SINGLELINE);
  }
  GetWindowRect(w->filter, &r);
  MapWindowPoints(nullptr, w->window, reinterpret_cast<POINT*>(&r), 2);
  RECT label = {4, r.top + 2, r.left - 4, r.bottom};
  DrawTextA(dc, "D&isplay items which contain:", -1, &label, DT_LEFT | DT_SINGLELINE);
  char line[160];
  if (w->listTime == -1) {
    std::snprintf(line, sizeof line, "Last Updated On: Never");
  } else {
    char when[64] = "";
    const struct tm* local = std::localtime(&w->listTime);
    // A time that localtime cannot convert leaves the date blank.
    if (local) std::strftime(when, sizeof when, "%b %d %H:%M %Y", local);
    std::snprintf(line, sizeof line, "Last Updated On: %s", when);
  }
  // One 10-unit line under the filter holds both texts: the update time on the left, the counts on
  // the right.
  RECT status = {4, r.bottom + 4, r.right, r.bottom + 4 + 10 * w->baseY / 8};
  DrawTextA(dc, line, -1, &status, DT_LEFT | DT_SINGLELINE);
  // The counts show once the list was collected, and always in the sections view, whose rows come
  // from the selection files.
  if (w->listTime != -1 || SectionsView(w)) {
    std::snprintf(line, sizeof line, "Showing %ld of %ld items", w->shown, w->total);
    DrawTextA(dc, line, -1, &status, DT_RIGHT | DT_SINGLELINE);
  }
  for (int tab = 0; tab < 2; ++tab) {
    RECT t = w->tabs[tab];
    // The chosen tab has a full raised edge; the other sits 2 pixels lower with the outer edge
    // only.
    if (tab == w->tab) {
      DrawEdge(dc, &t, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    } else {
      t.top += 2;
      DrawEdge(dc, &t, BDR_RAISEDOUTER, BF_LEFT | BF_TOP | BF_RIGHT);
    }
    DrawTextA(dc, TabLabel(w, tab), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  // The notice takes the list's place on the first tab only; the second tab can still show the
  // chosen entries.
  if (w->listTime == -1 && w->tab == 0) {
    const char* what = w->context.kind.isDravenet ? "forum" : w->context.kind.isNet ? "newsgroup" : "conference";
    char text[400];
    std::snprintf(text, sizeof text,
                  "The %s list must be collected from the online service before it can be displayed.\nThe list will "
                  "be collected the next time you connect to the online service.",
                  what);
    RECT body;
    GetClientRect(w->window, &body);
    DrawIconEx(dc, 12, w->listTop + 12, LoadIconA(nullptr, IDI_INFORMATION), 32, 32, 0, nullptr, DI_NORMAL);
    RECT textRect = {56, w->listTop + 12, body.right - 80 * w->baseX / 4, w->listTop + 120};
    DrawTextA(dc, text, -1, &textRect, DT_LEFT | DT_WORDBREAK);
  }
  SelectObject(dc, oldFont);
  EndPaint(w->window, &ps);
}

// The mark of a section row, or of a forum's special row over its sections.
const char* SectionMark(uint32_t row) {
  // A special row is "Full" when any section of its forum has a flag of its kind (waiting,
  // headers, full or roots for the waiting row, from-you for the other), else "None". A section is
  // Full before HeaderOnly before RootOnly. The names are bitmap resources drawn by DrawMark.
  const SectionEntry* s = static_cast<const SectionEntry*>(g_subscribeSelConf.At(static_cast<int>(row & RowIndexMask)));
  if (!s) return "";
  if (row & (RowWaiting | RowFromYou)) {
    const uint32_t wanted =
        (row & RowWaiting) ? (SectionWaiting | SectionHeaders | SectionFull | SectionRoots) : SectionFromYou;
    const std::string forum = SectionForum(std::string(s->name, strnlen(s->name, sizeof s->name)).c_str());
    for (int i = 0; i < g_subscribeSelConf.Count(); ++i) {
      const SectionEntry* other = static_cast<const SectionEntry*>(g_subscribeSelConf.At(i));
      if (!other) break;
      const std::string name(other->name, strnlen(other->name, sizeof other->name));
      if ((other->flags & wanted) && SameText1252(SectionForum(name.c_str()).c_str(), forum.c_str())) return "Full";
    }
    return "None";
  }
  if (s->flags & SectionFull) return "Full";
  if (s->flags & SectionHeaders) return "HeaderOnly";
  if (s->flags & SectionRoots) return "RootOnly";
  return "None";
}

// A row's mark: a bitmap of the resources, centred on the row at x.
void DrawMark(HDC dc, const char* name, int x, const RECT& row) {
  // A name with no bitmap in StringModule draws nothing.
  HBITMAP bitmap = LoadBitmapA(StringModule(), name);
  if (!bitmap) return;
  BITMAP info = {};
  GetObjectA(bitmap, sizeof info, &info);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // The bitmap is cut to the row's height and centred in it: a 16-pixel bitmap in a 20-pixel row
  // starts 2 pixels down.
  const int height = std::min<int>(info.bmHeight, row.bottom - row.top);
  BitBlt(dc, x, row.top + (row.bottom - row.top - height) / 2, info.bmWidth, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

// The list's owner-draw callback: it clears the row, then draws either a section row (node or
// connector, mark and text) or a plain entry (choice mark, flag mark, name and description).
void DrawRow(HWND list, int, int rowIndex, int32_t value, HDC dc, const RECT* rect, BOOL, BOOL selected) {
  SubscribeWindow* w = WindowOf(GetParent(list));
  if (!w) return;
  const uint32_t row = static_cast<uint32_t>(value);
  RECT r = *rect;
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  if (SectionsView(w)) {
    const SectionEntry* s =
        static_cast<const SectionEntry*>(g_subscribeSelConf.At(static_cast<int>(row & RowIndexMask)));
    if (s) {
      const std::string shown = SectionRowText(row);
      if (row & RowForumHeading) {
        const SubscribeListHooks& h = g_subscribeListHooks;
        // A heading counts as expanded when the row after it is no heading, since an expanded
        // forum's rows follow it directly.
        const bool expanded = rowIndex + 1 < h.rowCount(list) && !(h.rowValue(list, rowIndex + 1) & RowForumHeading);
        DrawFolderNode(dc, r.left + 2, r.top + (r.bottom - r.top - 16) / 2, !expanded, true);
      } else {
        // The connector from the forum's node: down the left and across to the mark.
        const SubscribeListHooks& h = g_subscribeListHooks;
        // The last row of a forum's block ends its vertical line at the middle; the others run it
        // to the bottom to meet the next row.
        const bool last = rowIndex + 1 >= h.rowCount(list) || (h.rowValue(list, rowIndex + 1) & RowForumHeading);
        const int mid = (r.top + r.bottom) / 2;
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        MoveToEx(dc, r.left + 10, r.top, nullptr);
        LineTo(dc, r.left + 10, last ? mid : r.bottom);
        MoveToEx(dc, r.left + 10, mid, nullptr);
        LineTo(dc, r.left + 34, mid);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        DrawMark(dc, SectionMark(row), r.left + 38, r);
      }
      RECT t = r;
      // Heading text starts at kNameColumn, after the node; section text at 58, after the
      // connector and the mark.
      t.left += (row & RowForumHeading) ? kNameColumn : 58;
      // The highlight covers only the text's width plus 4 pixels, not the whole row.
      if (selected) {
        SIZE size;
        GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
        RECT mark = {t.left, t.top, t.left + size.cx + 4, t.bottom};
        FillRect(dc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
      }
      SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
      t.left += 2;
      DrawTextA(dc, shown.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  } else if (const SubscribeEntry* e = static_cast<const SubscribeEntry*>(g_subscribeList.At(static_cast<int>(row)))) {
    const std::string name(e->name, strnlen(e->name, sizeof e->name));
    const std::string description(e->description, strnlen(e->description, sizeof e->description));
    // An entry with a choice gets a mark: for net services full or headers by its state, for the
    // others the folder mark. One flag mark follows, Closed before ReadOnly before Moderated.
    if (e->state != 0)
      DrawMark(dc, w->context.kind.isNet ? (e->state == 3 ? "Full" : "HeaderOnly") : "nfolder", r.left + 2, r);
    if (const char* flag = e->closed ? "Closed" : e->readOnly ? "ReadOnly" : e->moderated ? "Moderated" : nullptr)
      DrawMark(dc, flag, r.left + 20, r);
    SIZE size;
    GetTextExtentPoint32A(dc, name.c_str(), static_cast<int>(name.size()), &size);
    // With no description the name's box is just its text width. Net services widen it by
    // kNameColumn up to two fifths of the row; other services use a fixed width of fourteen "w"s
    // plus kNameColumn, so their descriptions line up.
    int column = size.cx + 4;
    if (!description.empty()) {
      if (w->context.kind.isNet) {
        column = std::min<int>(size.cx + kNameColumn, (r.right - r.left) * 2 / 5);
      } else {
        SIZE wide;
        GetTextExtentPoint32A(dc, "wwwwwwwwwwwwww", 14, &wide);
        column = wide.cx + kNameColumn;
      }
    }
    RECT n = {r.left + kNameColumn, r.top, r.left + kNameColumn + column, r.bottom};
    if (selected) FillRect(dc, &n, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    RECT nt = n;
    nt.left += 2;
    DrawTextA(dc, name.c_str(), -1, &nt, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (!description.empty()) {
      RECT d = {n.right + 2, r.top, r.right, r.bottom};
      SetTextColor(dc, text);
      DrawTextA(dc, description.c_str(), -1, &d, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  SelectObject(dc, oldFont);
}

// Expands (0), collapses (1) or toggles (2) a forum of the sections view;
// row -1 is the forum of the caret row.
void ToggleForum(SubscribeWindow* w, int operation, int row) {
  // Works on the list box's rows directly, so expanding and collapsing never reloads the arrays.
  const SubscribeListHooks& h = g_subscribeListHooks;
  HWND list = w->list;
  if (row < 0) row = h.caret(list);
  while (row > 0 && !(h.rowValue(list, row) & RowForumHeading)) --row;
  const int count = h.rowCount(list);
  // Nothing happens when no heading is found, as with an empty list or a caret of -1.
  if (row < 0 || row >= count || !(h.rowValue(list, row) & RowForumHeading)) return;
  const bool expanded = row + 1 < count && !(h.rowValue(list, row + 1) & RowForumHeading);
  if (operation == 2) operation = expanded ? 1 : 0;
  if (operation == 1) {
    while (row + 1 < h.rowCount(list) && !(h.rowValue(list, row + 1) & RowForumHeading)) h.deleteRow(list, row + 1);
  } else if (!expanded) {
    const std::vector<uint32_t> rows = ForumRows(h.rowValue(list, row), FilterText(w).c_str());
    for (size_t i = 0; i < rows.size(); ++i) h.insertRow(list, row + 1 + static_cast<int>(i), rows[i]);
  }
  h.setCaret(list, row);
  InvalidateRect(list, nullptr, TRUE);
}

// --- the join dialogs ------------------------------------------------------------
// "Subscribe" joins the window's selected entries; "SubscribeUnlisted" a
// typed name on the service its chooser shows.
struct JoinDialogState {
  // Indexes into g_subscribeList of the rows selected when the dialog opened.
  std::vector<int> indices;  // Subscribe: the selected entries
  bool unlisted = false;
  std::string service;  // unlisted: the chooser entry to show; empty: the last used
  // Unlisted only: whether the user may change the service.
  bool chooserEnabled = true;
  std::string name;  // unlisted: the name offered
  SubscribeContext context;
};

// The chooser text of the last successful unlisted join, preselected when no service is given.
std::string s_lastUnlisted;  // the chooser entry of the last unlisted join

const char kBadJoinName[] = "Please type one name of at most 100 characters, without blanks or tabs.";
const char kJoinNotRecorded[] =
    "The subscription could not be recorded.  If a connection is running, please try again when it has ended.";

void SetCount(HWND dialog, int id, int32_t count) {
  char text[16];
  // The count is written as plain decimal for the dialog's field.
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(count));
  SetDlgItemTextA(dialog, id, text);
}

int32_t CountOf(HWND dialog, int id, int32_t fallback) {
  char text[32] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return ReadCount(text, fallback);
}

// Ticks one of the three retrieve choices. Their ids do not run in order
// ("Retrieve last" messages is the lowest), so a range check would miss it.
void CheckRetrieve(HWND dialog, int chosen) {
  // Exactly one of the three is left checked.
  for (int id : {IDC_JOIN_ALL, IDC_JOIN_LAST, IDC_JOIN_DAYS})
    CheckDlgButton(dialog, id, id == chosen ? BST_CHECKED : BST_UNCHECKED);
}

// The title, label and choices the dialog's service allows.
void SetUpForKind(HWND dialog, const SubscribeKind& kind) {
  // Dravenet and Quorl get the Join wording, other services Subscribe.
  const bool joins = kind.isDravenet || kind.isQuorl;
  SetWindowTextA(dialog, joins ? "Join" : "Subscribe");
  SetDlgItemTextA(dialog, IDC_JOIN_LABEL,
                  kind.isDravenet ? "Join Forum(s):"
                  : kind.isQuorl  ? "Join Conference(s):"
                                  : "Subscribe to Newsgroup(s):");
  // Quorl and the newsgroup list allow full messages only: both choices are disabled and full is
  // checked.
  const bool fullOnly = kind.isQuorl || kind.newsgroupMode;
  const bool full = fullOnly || s_joinChoice.full;
  EnableWindow(GetDlgItem(dialog, IDC_JOIN_FULL), !fullOnly);
  EnableWindow(GetDlgItem(dialog, IDC_JOIN_HEADERS), !fullOnly);
  // The handle button and the last-days choice and count belong to Dravenet only.
  for (int id : {IDC_JOIN_ADVANCED, IDC_JOIN_DAYS, IDC_JOIN_DAYS_COUNT})
    EnableWindow(GetDlgItem(dialog, id), kind.isDravenet);
  // For Dravenet the handle is reset to the service's mail name each time the dialog sets up for
  // it, after its settings are loaded.
  if (kind.isDravenet) {
    LoadServiceSettings(LowerText1252(kind.key).c_str());
    s_joinChoice.handle = g_service.mailName;
  }
  // The remembered choice picks the retrieve button: last days only on Dravenet, a remembered days
  // choice elsewhere becomes last messages, and otherwise all.
  int retrieve = IDC_JOIN_ALL;
  if (kind.isDravenet && s_joinChoice.lastDays)
    retrieve = IDC_JOIN_DAYS;
  else if (s_joinChoice.lastMessages || s_joinChoice.lastDays)
    retrieve = IDC_JOIN_LAST;
  CheckRetrieve(dialog, retrieve);
  CheckRadioButton(dialog, IDC_JOIN_HEADERS, IDC_JOIN_FULL, full ? IDC_JOIN_FULL : IDC_JOIN_HEADERS);
}

std::string DialogChooserText(HWND dialog) {
  char text[128] = "";
  const LRESULT at = SendDlgItemMessageA(dialog, IDC_SUB_SERVICE, CB_GETCURSEL, 0, 0);
  if (at != CB_ERR)
    SendDlgItemMessageA(dialog, IDC_SUB_SERVICE, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  return text;
}

// Fills the unlisted dialog: the service (given one, else the last used, else the first entry),
// the context of the entry shown, and the name to offer.
void InitUnlisted(HWND dialog, JoinDialogState* state) {
  HWND chooser = GetDlgItem(dialog, IDC_SUB_SERVICE);
  FillServiceCombo(chooser, nullptr);
  const std::string wanted = !state->service.empty() ? state->service : s_lastUnlisted;
  LRESULT at = CB_ERR;
  if (!wanted.empty()) {
    at = SendMessageA(chooser, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wanted.c_str()));
    // A bare service key finds its first entry.
    if (at == CB_ERR)
      at = SendMessageA(chooser, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wanted.c_str()));
  }
  // An exact match is tried first, then the first entry that begins with the text, e.g. a bare
  // service key; none found selects the first entry.
  SendMessageA(chooser, CB_SETCURSEL, at == CB_ERR ? 0 : static_cast<WPARAM>(at), 0);
  EnableWindow(chooser, state->chooserEnabled);
  state->context = ContextFor(DialogChooserText(dialog));
  // No name given: the browser view's selected text, read into 81 bytes and terminated at 80, is
  // offered instead.
  std::string name = TrimmedText(state->name);
  if (name.empty()) {
    char selected[81] = "";
    if (g_browserOps.ViewCanCopy() && g_browserOps.GetViewSelText(selected, 80)) selected[80] = 0;
    name = TrimmedText(selected);
  }
  // Outside Quorl only the part before the first slash is kept: "news/S1_Chat" offers "news".
  if (!state->context.kind.isQuorl) name = name.substr(0, name.find('/'));
  SetDlgItemTextA(dialog, IDC_JOIN_NAME, name.c_str());
}

// The open window when it shows the same list as the dialog's service.
SubscribeWindow* WindowOnService(const SubscribeKind& kind) {
  // Same service key without regard to case and the same newsgroup mode, so the window shows the
  // list the join changes.
  SubscribeWindow* w = WindowOf(FindMdiChild(kClassName));
  const bool same =
      w && SameText1252(w->context.kind.key, kind.key) && w->context.kind.newsgroupMode == kind.newsgroupMode;
  return same ? w : nullptr;
}

// The unlisted dialog's OK: false keeps the dialog open.
bool JoinUnlistedName(HWND dialog, JoinDialogState* state) {
  // 202 bytes hold the 200 characters the name field allows and the terminator.
  char typed[202] = "";
  GetDlgItemTextA(dialog, IDC_JOIN_NAME, typed, sizeof typed);
  const SubscribeKind& kind = state->context.kind;
  // The name is checked before anything changes; a bad one keeps the dialog open.
  if (!IsJoinableName(JoinName(kind, typed))) {
    g_ui.messageBox(dialog, kBadJoinName, g_app.programName, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  SubscribeWindow* w = WindowOnService(kind);
  const bool onService = w != nullptr;
  // A forum's placeholder goes to the files the window rewrites from memory:
  // its changes go first, and it reads them back after.
  if (onService && kind.isDravenet && ApplySubscribeChanges(w->context) == 1) return false;
  bool listChanged = false;
  const JoinResult result =
      JoinUnlisted(state->context, typed, s_joinChoice, onService && kind.isNet && !kind.newsgroupMode, &listChanged);
  if (result == JoinResult::BadName) {
    g_ui.messageBox(dialog, kBadJoinName, g_app.programName, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (result == JoinResult::NotRecorded) {
    g_ui.messageBox(dialog, kJoinNotRecorded, g_app.programName, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // Remembered only after a recorded join, so the next unlisted dialog offers this service.
  s_lastUnlisted = DialogChooserText(dialog);
  // After a Dravenet join the window reloads from the files the placeholder went to; a changed
  // list is refilled; otherwise the list is only repainted for its new marks.
  if (onService && kind.isDravenet) {
    LoadLists(w);
    FillSubscribeList(w);
    UpdateSubscribeCommands(w);
  } else if (onService && listChanged) {
    FillSubscribeList(w);
    UpdateSubscribeCommands(w);
  } else if (onService) {
    InvalidateRect(w->list, nullptr, TRUE);
  }
  return true;
}

INT_PTR OnJoinInit(HWND dialog, LPARAM lParam) {
  // The state lives on the caller's stack for the modal dialog's run; OnJoinCommand reads it back
  // from DWLP_USER.
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  auto* state = reinterpret_cast<JoinDialogState*>(lParam);
  SendDlgItemMessageA(dialog, IDC_JOIN_NAME, EM_LIMITTEXT, 200, 0);
  if (state->unlisted) {
    InitUnlisted(dialog, state);
  } else {
    // The listed dialog shows the selected entries' names joined by blanks; an index with no entry
    // is skipped.
    std::string names;
    for (int index : state->indices) {
      const SubscribeEntry* e = static_cast<const SubscribeEntry*>(g_subscribeList.At(index));
      if (!e) continue;
      if (!names.empty()) names += ' ';
      names.append(e->name, strnlen(e->name, sizeof e->name));
    }
    SetDlgItemTextA(dialog, IDC_JOIN_NAME, names.c_str());
  }
  // Runs after InitUnlisted, so the unlisted dialog sets up for the service its chooser shows.
  SetUpForKind(dialog, state->context.kind);
  SetCount(dialog, IDC_JOIN_LAST_COUNT, s_joinChoice.messages);
  SetCount(dialog, IDC_JOIN_DAYS_COUNT, s_joinChoice.days);
  // OK stays disabled while the name is empty; EN_CHANGE keeps this up to date.
  EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthA(GetDlgItem(dialog, IDC_JOIN_NAME)) > 0);
  return TRUE;
}

INT_PTR OnJoinCommand(HWND dialog, int id, int code) {
  auto* state = reinterpret_cast<JoinDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (id == IDC_JOIN_NAME && code == EN_CHANGE) {
    EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthA(GetDlgItem(dialog, IDC_JOIN_NAME)) > 0);
  } else if (id == IDC_SUB_SERVICE && code == CBN_SELCHANGE && state) {
    state->context = ContextFor(DialogChooserText(dialog));
    SetUpForKind(dialog, state->context.kind);
  } else if (id == IDC_JOIN_LAST_COUNT && code == EN_SETFOCUS) {
    CheckRetrieve(dialog, IDC_JOIN_LAST);
  } else if (id == IDOK && state) {
    // The choices are stored before the join, so they are offered again even when a failed
    // unlisted join keeps the dialog open; 100 and 5 are the fallbacks handed to ReadCount.
    s_joinChoice.messages = CountOf(dialog, IDC_JOIN_LAST_COUNT, 100);
    s_joinChoice.days = CountOf(dialog, IDC_JOIN_DAYS_COUNT, 5);
    s_joinChoice.lastMessages = IsDlgButtonChecked(dialog, IDC_JOIN_LAST) == BST_CHECKED;
    s_joinChoice.lastDays = IsDlgButtonChecked(dialog, IDC_JOIN_DAYS) == BST_CHECKED;
    // Full unless headers is checked, so the full-only services, where full is checked, always
    // join with full messages.
    s_joinChoice.full = IsDlgButtonChecked(dialog, IDC_JOIN_HEADERS) != BST_CHECKED;
    if (state->unlisted) {
      // A failed unlisted join returns without EndDialog, so the dialog stays open for a new name.
      if (!JoinUnlistedName(dialog, state)) return TRUE;
    } else {
      JoinSelected(state->context, state->indices, s_joinChoice);
    }
    EndDialog(dialog, IDOK);
  } else if (id == IDC_JOIN_ADVANCED) {
    char handle[80] = "";
    // The handle is edited in an 80-byte buffer; an empty answer keeps the old handle.
    CopyBounded(handle, sizeof handle, s_joinChoice.handle.data(), s_joinChoice.handle.size());
    if (askstrwnd("Your Handle", "Your Handle", handle) && handle[0]) s_joinChoice.handle = handle;
  } else if (id == IDC_JOIN_HELP) {
    ShowHelp(IDC_JOIN_HELP, nullptr);
  } else if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
  }
  return TRUE;
}

INT_PTR CALLBACK JoinDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnJoinInit(dialog, lParam);
    case WM_COMMAND: return OnJoinCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default: break;
  }
  return FALSE;
}

// "Set Message Pointer" for one newsgroup: lParam is its entry.
void OnPointerInit(HWND dialog, LPARAM lParam) {
  // The entry's pointer is shown zero-padded to ten characters with its sign: 42 as "0000000042",
  // -5 as "-000000005".
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  char text[16];
  std::snprintf(text, sizeof text, "%010ld", static_cast<long>(reinterpret_cast<SubscribeEntry*>(lParam)->pointer));
  SetDlgItemTextA(dialog, IDC_JOIN_LAST_COUNT, text);
}

void OnPointerCommand(HWND dialog, int id) {
  if (id == IDOK) {
    char text[32] = "";
    GetDlgItemTextA(dialog, IDC_JOIN_LAST_COUNT, text, sizeof text);
    // The entry in g_subscribeList takes the typed number directly; text that strtol cannot read
    // gives 0.
    reinterpret_cast<SubscribeEntry*>(GetWindowLongPtrA(dialog, DWLP_USER))->pointer =
        static_cast<int32_t>(std::strtol(text, nullptr, 10));
    EndDialog(dialog, IDOK);
  } else if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
  }
}

INT_PTR CALLBACK PointerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: OnPointerInit(dialog, lParam); return TRUE;
    case WM_COMMAND: OnPointerCommand(dialog, LOWORD(wParam)); return TRUE;
    default: return FALSE;
  }
}

// Only the first selected row is used, and never in the sections view, whose rows are no
// SubscribeEntry indexes.
void PointerCommand(SubscribeWindow* w) {
  const std::vector<uint32_t> rows = SelectedRows(w);
  if (rows.empty() || SectionsView(w)) return;
  SubscribeEntry* e = static_cast<SubscribeEntry*>(g_subscribeList.At(static_cast<int>(rows[0])));
  if (!e) return;
  DialogBoxParamA(StringModule(), "SetHMN", w->window, PointerDialogProc, reinterpret_cast<LPARAM>(e));
}

// Opens the join dialog for the selected entries, or in the sections view the unlisted dialog for
// this service.
void JoinCommand(SubscribeWindow* w) {
  if (SectionsView(w)) {
    // A forum by its name, on this window's service.
    DoSubscribeUnlisted(ChooserText(w).c_str(), nullptr, false);
    return;
  }
  JoinDialogState state;
  state.context = w->context;
  for (uint32_t row : SelectedRows(w)) state.indices.push_back(static_cast<int>(row));
  if (state.indices.empty()) return;
  // An accepted join repaints the list for its new marks; the buttons are updated either way.
  if (DialogBoxParamA(StringModule(), "Subscribe", w->window, JoinDialogProc, reinterpret_cast<LPARAM>(&state)) == IDOK)
    InvalidateRect(w->list, nullptr, TRUE);
  UpdateSubscribeCommands(w);
}

// The Dravenet selection file the sections view shows and saves.
void UseSelectionFile(SubscribeWindow* w, const char* path) {
  // The path is stored as "Forum File" under "Service key" and the settings reloaded, so g_service
  // and later contexts from ContextFor use it as the selection file.
  const std::string key = LowerText1252(w->context.kind.key);
  const std::string section = "Service " + key;
  WriteIniString(section.c_str(), "Forum File", path);
  LoadServiceSettings(key.c_str());
  w->context.selectionPath = path;
}

// Pairs of label and pattern, each ending with a null, as the file dialogs expect.
const char kSelectionFilter[] = "Selection files (*.sel)\0*.sel\0All files (*.*)\0*.*\0";

// Open: another selection file of the service becomes the one shown.
void OpenSelectionCommand(SubscribeWindow* w) {
  if (!SectionsView(w)) return;
  char path[MAX_PATH] = "";
  // The dialog starts at "dir*.sel"; the length passed is the directory's plus 5 for "*.sel".
  CopyBounded(path, sizeof path, (w->context.serviceDir + "*.sel").c_str(), w->context.serviceDir.size() + 5);
  if (!PromptOpenFileName(w->window, "Open", path, kSelectionFilter, false)) return;
  UseSelectionFile(w, path);
  // The shown sections are reloaded from the newly chosen file and the forums' list files.
  LoadSectionSelection(w->context.selectionPath.c_str(), w->context.serviceDir.c_str());
  FillSubscribeList(w);
  UpdateSubscribeCommands(w);
}

// Save As: the sections' choices go to a file of the user's naming, which
// then becomes the one shown and collected.
void SaveSelectionAsCommand(SubscribeWindow* w) {
  if (!SectionsView(w)) return;
  char path[MAX_PATH] = "";
  CopyBounded(path, sizeof path, w->context.serviceDir.data(), w->context.serviceDir.size());
  // A cancelled dialog or an empty path leaves everything as it was.
  if (!PromptSaveFileName(w->window, "Save As", path, kSelectionFilter, nullptr) || !path[0]) return;
  std::string chosen = path;
  const size_t slash = chosen.find_last_of("\\/:");
  // A name with no dot after its last separator gets ".sel": "mine" becomes "mine.sel", while
  // "mine.txt" is kept.
  if (chosen.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) chosen += ".sel";
  // The file becomes the service's selection file before it is written, so the title and later
  // saves name it.
  UseSelectionFile(w, chosen.c_str());
  FillSubscribeList(w);
  UpdateSubscribeCommands(w);
  // The current sections are written to confs.clt and the chosen file together; either failure
  // gets its own warning.
  switch (WriteCollectFile(w->context.serviceDir.c_str(), chosen.c_str(), w->context.userId.c_str())) {
    case CollectWriteResult::CollectFailed: msgwarn("Can't create CONFS.DVN"); break;
    case CollectWriteResult::SelectionFailed: msgwarn("Can't create CONFS.SEL"); break;
    case CollectWriteResult::Written: break;
  }
}

// Close, Esc and the system Close: false keeps the window open.
bool CloseWindow(SubscribeWindow* w) {
  // Applies the changes first: a result of 1 keeps the window open; a result of 2 with no
  // connection running asks whether to collect now, and yes makes the service the connect list and
  // asks the main window to connect.
  const int applied = ApplySubscribeChanges(w->context);
  if (applied == 1) return false;
  if (applied == 2 && !g_connectionRunning &&
      g_ui.messageBox(w->window, kCollectNow, g_app.programName, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    SetConnectList(LowerText1252(w->context.kind.key).c_str());
    PostMessageA(g_app.mainWindow, MSG_CONNECT, 2, 0);
  }
  // Destroying the window runs OnDestroy, which empties g_subscribeList.
  DestroyWindow(w->window);
  return true;
}

void PopMenu(SubscribeWindow* w, POINT screen);

void RefillList(SubscribeWindow* w) {
  FillSubscribeList(w);
  UpdateSubscribeCommands(w);
}

// The list's notice codes come from the list hooks, since the list belongs to another layer.
void OnListNotice(SubscribeWindow* w, int code) {
  if (code == g_subscribeListHooks.selectionChange) UpdateSubscribeCommands(w);
  if (code != g_subscribeListHooks.doubleClick) return;
  // A double click opens or closes a forum in the sections view and joins the rows in the plain
  // view.
  if (SectionsView(w))
    ToggleForum(w, 2, -1);
  else
    JoinCommand(w);
}

void ResignSelected(SubscribeWindow* w) {
  const bool sections = SectionsView(w);
  // The sections view is refilled after a resignation; the plain view only repaints, its indexes
  // still holding.
  if (RemoveSelectedChoices(SelectedRows(w), sections)) {
    // The sections' rows hold indexes into the list the resignation shortened.
    if (sections)
      FillSubscribeList(w);
    else
      InvalidateRect(w->list, nullptr, TRUE);
  }
  UpdateSubscribeCommands(w);
}

void SetSelectedSectionMode(SubscribeWindow* w, int mode) {
  // The Header button passes SectionRoots, so the view's headers mode is stored as roots.
  SetSectionMode(SelectedRows(w), mode);
  InvalidateRect(w->list, nullptr, TRUE);
}

void ReloadLists(SubscribeWindow* w) {
  LoadLists(w);
  RefillList(w);
}

void SelectAllRows(SubscribeWindow* w) {
  g_subscribeListHooks.selectAll(w->list);
  UpdateSubscribeCommands(w);
}

// Enter presses the focused button; elsewhere it closes.
void OnEnterKey(SubscribeWindow* w) {
  HWND focus = GetFocus();
  char cls[16] = "";
  if (focus) GetClassNameA(focus, cls, sizeof cls);
  // Enter clicks a focused button of this window; with focus anywhere else, the list or the filter
  // included, it closes the window.
  if (focus && GetParent(focus) == w->window && SameText1252(cls, "button"))
    SendMessageA(focus, BM_CLICK, 0, 0);
  else
    CloseWindow(w);
}

void OnCommand(SubscribeWindow* w, int id, int code) {
  switch (id) {
    case IDC_SUB_SERVICE:
      if (code == CBN_SELCHANGE) ChooseService(w);
      break;
    case IDC_SUB_FILTER:
      // Each change of the filter's text refills the list at once.
      if (code == EN_CHANGE) RefillList(w);
      break;
    case IDC_SUB_LIST: OnListNotice(w, code); break;
    case IDC_SUB_JOIN: JoinCommand(w); break;
    case IDC_SUB_RESIGN: ResignSelected(w); break;
    case IDC_SUB_UPDATE: QueueListRefresh(w->context, false); break;
    case IDC_SUB_POINTER: PointerCommand(w); break;
    case IDC_SUB_FULL: SetSelectedSectionMode(w, SectionFull); break;
    case IDC_SUB_HEADER: SetSelectedSectionMode(w, SectionRoots); break;
    case IDC_SUB_NONE: SetSelectedSectionMode(w, 0); break;
    // Save applies the changes and leaves the window open.
    case IDC_SUB_SAVE: ApplySubscribeChanges(w->context); break;
    case IDC_SUB_HELP: ShowHelp(IDC_SUB_HELP, nullptr); break;
    case IDC_SUB_OPEN: OpenSelectionCommand(w); break;
    case IDC_SUB_SAVE_AS: SaveSelectionAsCommand(w); break;
    case IDM_SUB_RELOAD: ReloadLists(w); break;
    case IDOK:
    case IDCANCEL: CloseWindow(w); break;
    case IDM_SELECT_ALL: SelectAllRows(w); break;
    case IDM_NEXT_CONTROL:
    case IDM_PREVIOUS_CONTROL: NextFocus(id == IDM_NEXT_CONTROL); break;
    case kFocusFilter: SetFocus(w->filter); break;
    case IDM_CONTEXT_MENU: PopMenu(w, {-1, -1}); break;
    case IDM_COLLAPSE_ROW:
    case IDM_EXPAND_ROW:
      if (SectionsView(w)) ToggleForum(w, id == IDM_COLLAPSE_ROW ? 1 : 0, -1);
      break;
    case kFocusService:
      if (IsWindowEnabled(w->chooser)) SetFocus(w->chooser);
      break;
    case IDM_ENTER_KEY: OnEnterKey(w); break;
  }
}

// The popup menu of the view, its items enabled as the buttons are.
void PopMenu(SubscribeWindow* w, POINT screen) {
  // The menu depends on the view and the kind: sections, net, or the rest.
  const char* name = SectionsView(w) ? "PopSubscribeDvn" : w->context.kind.isNet ? "PopSubscribeNet" : "PopSubscribe";
  HMENU menu = LoadMenuA(StringModule(), name);
  if (!menu) return;
  HMENU popup = GetSubMenu(menu, 0);
  // The buttons are brought up to date first so the menu's items mirror them; an item whose id is
  // no control of the window is grayed.
  UpdateSubscribeCommands(w);
  for (int i = GetMenuItemCount(popup) - 1; i >= 0; --i) {
    const UINT id = GetMenuItemID(popup, i);
    HWND button = GetDlgItem(w->window, static_cast<int>(id));
    EnableMenuItem(popup, id, MF_BYCOMMAND | (button && IsWindowEnabled(button) ? MF_ENABLED : MF_GRAYED));
  }
  // (-1, -1) comes from the keyboard; the menu then opens 8 pixels into the list.
  if (screen.x == -1 && screen.y == -1) {
    screen = {8, 8};
    ClientToScreen(w->list, &screen);
  }
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, w->window, nullptr);
  DestroyMenu(menu);
}

// The list's own handling: the sections view's expander and marks, the
// right button, the wheel, and typing into the filter.
// A click in the marks column of the sections view marks its row, or opens
// or closes a forum's heading; false leaves the click to the list.
bool OnListLeftButtonDown(SubscribeWindow* w, HWND list, int x, int y) {
  const SubscribeListHooks& h = g_subscribeListHooks;
  w->markClick = false;
  // Only the first 58 pixels of the sections view, the column of nodes, connectors and marks, are
  // taken from the list.
  if (!SectionsView(w) || x >= 58) return false;
  // The row under the click: top row 10, y 40, 16-pixel rows gives row 12.
  const int row = h.topRow(list) + y / std::max(1, w->rowHeight);
  if (row < 0 || row >= h.rowCount(list)) return false;
  const bool heading = (h.rowValue(list, row) & RowForumHeading) != 0;
  // A heading's click at or right of kNameColumn is on its text and goes to the list.
  if (heading && x >= kNameColumn) return false;
  // Remembered so the double click that follows in the same column is taken as well; a heading is
  // opened or closed, a section row's click only gets the focus.
  w->markClick = true;
  SetFocus(list);
  if (heading) ToggleForum(w, 2, row);
  return true;
}

// The second click of a double click in the marks column only marks again.
bool OnListDoubleClick(SubscribeWindow* w, int x) {
  // Taken only when the first click of the pair was taken; the flag is cleared either way.
  const bool marking = w->markClick && SectionsView(w) && x < 58;
  w->markClick = false;
  return marking;
}

void PopMenuAtClick(SubscribeWindow* w, HWND list, int x, int y) {
  POINT screen = {x, y};
  ClientToScreen(list, &screen);
  PopMenu(w, screen);
}

void OnListWheel(HWND list, WPARAM wParam) {
  const SubscribeListHooks& h = g_subscribeListHooks;
  int lines = GetWheelScrollLines();
  // -1 means a page per notch, here a page less one row; each 120 of delta scrolls that many rows,
  // and the top never goes below 0.
  if (lines == -1) lines = std::max(1, h.rowsPerPage(list) - 1);
  const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
  h.setTopRow(list, std::max(0, h.topRow(list) - delta * lines / WHEEL_DELTA));
}

LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  // The list's messages can arrive after its parent's record is gone; they go straight to the
  // list's own procedure.
  SubscribeWindow* w = WindowOf(GetParent(list));
  if (!w) return CallWindowProcA(s_listProc, list, message, wParam, lParam);
  // Signed coordinates from lParam; only the mouse messages below use them.
  const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  switch (message) {
    case WM_LBUTTONDOWN:
      if (OnListLeftButtonDown(w, list, x, y)) return 0;
      break;
    case WM_LBUTTONDBLCLK:
      if (OnListDoubleClick(w, x)) return 0;
      break;
    case WM_RBUTTONDOWN:
      // The right button activates this window and focuses the list without changing the
      // selection; the menu opens on release.
      SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w->window), 0);
      SetFocus(list);
      return 0;
    case WM_RBUTTONUP: PopMenuAtClick(w, list, x, y); return 0;
    case WM_MOUSEWHEEL: OnListWheel(list, wParam); return 0;
    case WM_CHAR:
      // Typing in the list goes on in the filter.
      if (wParam < 32 && wParam != VK_BACK) break;
      SetFocus(w->filter);
      // The character is sent on to the filter, whose change refills the list.
      return SendMessageA(w->filter, WM_CHAR, wParam, lParam);
    default: break;
  }
  return CallWindowProcA(s_listProc, list, message, wParam, lParam);
}
LRESULT CALLBACK FilterProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!WindowOf(GetParent(edit))) return CallWindowProcA(s_filterProc, edit, message, wParam, lParam);
  switch (message) {
    case WM_KEYDOWN:
      if (wParam != VK_TAB) break;
      // Tab moves the focus forward, Shift+Tab back; GetKeyState is negative while Shift is down.
      NextFocus(GetKeyState(VK_SHIFT) >= 0);
      return 0;
    case WM_CHAR:
      // The tab character is swallowed so it never reaches the edit.
      if (wParam == '\t') return 0;
      break;
    default: break;
  }
  return CallWindowProcA(s_filterProc, edit, message, wParam, lParam);
}

bool OnCreate(HWND window) {
  // The record is set before the children exist, so their messages during creation find it.
  SubscribeWindow* w = new SubscribeWindow;
  SetWindowRecord(window, w);
  w->window = window;
  const LONG units = GetDialogBaseUnits();
  w->baseX = LOWORD(units);
  w->baseY = HIWORD(units);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  auto make = [&](const char* cls, const char* text, DWORD style, int id) {
    HWND child = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    return child;
  };
  w->chooser = make("combobox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, IDC_SUB_SERVICE);
  w->filter = make("edit", "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, IDC_SUB_FILTER);
  SendMessageA(w->filter, EM_LIMITTEXT, kFilterMax, 0);
  // Without the list hooks the window has no list and WM_CREATE fails.
  if (!g_subscribeListHooks.setUp) return false;
  w->list = make("VLBCLASS", "", WS_BORDER | WS_VSCROLL | WS_TABSTOP, IDC_SUB_LIST);
  if (!w->list) return false;
  g_subscribeListHooks.setUp(w->list, DrawRow);
  // The saved procedures are statics shared by every window and are what ListProc and FilterProc
  // pass their messages on to.
  s_listProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(w->list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(static_cast<WNDPROC>(ListProc))));
  s_filterProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(w->filter, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(static_cast<WNDPROC>(FilterProc))));
  for (const ButtonSpec& b : kButtons) make("button", loadstr(b.caption), BS_PUSHBUTTON | WS_TABSTOP, b.id);
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  // At least 16 pixels, so the 16-pixel node DrawRow centres in a heading row fits.
  w->rowHeight = std::max<int>(16, metrics.tmHeight + metrics.tmExternalLeading);
  SendMessageA(w->list, WM_SETFONT, reinterpret_cast<WPARAM>(font), w->rowHeight);
  FillServiceCombo(w->chooser, nullptr);
  const LRESULT services = SendMessageA(w->chooser, CB_GETCOUNT, 0, 0);
  // With one service or none the chooser is hidden and disabled: Layout and Paint skip its row and
  // Alt+L does nothing.
  if (services <= 1) {
    ShowWindow(w->chooser, SW_HIDE);
    EnableWindow(w->chooser, FALSE);
  }
  SendMessageA(w->chooser, CB_SETCURSEL, 0, 0);
  // loaded is still false, so the first service loads without applying any changes.
  ChooseService(w);
  return true;
}

LRESULT OnEraseBackground(HWND window, HDC dc) {
  RECT r;
  GetClientRect(window, &r);
  // The client area is filled with the button face; returning 1 tells Windows it is erased.
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  return 1;
}
// A click on the other tab switches the view, paints the tabs and refills the list.
void OnTabClick(SubscribeWindow* w, HWND window, LPARAM lParam) {
  const POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  for (int tab = 0; tab < 2; ++tab) {
    if (!PtInRect(&w->tabs[tab], p) || tab == w->tab) continue;
    w->tab = tab;
    InvalidateRect(window, nullptr, TRUE);
    // The chosen tab is drawn before a long list refills.
    PumpMessages();
    if (WindowOf(window) != w) return;
    FillSubscribeList(w);
    UpdateSubscribeCommands(w);
    InvalidateRect(window, nullptr, TRUE);
    return;
  }
}
void SetMinimumSize(SubscribeWindow* w, MINMAXINFO* info) {
  // The window cannot shrink below 55 by 20 base units.
  info->ptMinTrackSize.x = 55 * w->baseX;
  info->ptMinTrackSize.y = 20 * w->baseY;
}
void OnDestroy(HWND window, SubscribeWindow* w) {
  // g_subscribeList is emptied when the window goes; the record is cleared before it is deleted,
  // so the children's later messages find none.
  g_subscribeList.SetSize(0, true);
  SetWindowRecord(window, nullptr);
  delete w;
}
void OnSize(SubscribeWindow* w, HWND window, WPARAM wParam, LPARAM lParam) {
  if (w) Layout(w, LOWORD(lParam), HIWORD(lParam));
  // Each size and move is recorded in the window's remembered place.
  KeepWindowPlace(window, kPlacementSlot);
}
LRESULT CALLBACK SubscribeWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SubscribeWindow* w = WindowOf(window);
  switch (message) {
    // -1 from WM_CREATE makes the window's creation fail.
    case WM_CREATE: return OnCreate(window) ? 0 : -1;
    case WM_SIZE: OnSize(w, window, wParam, lParam); break;
    case WM_MOVE:
      KeepWindowPlace(window, kPlacementSlot);
      break;
    case WM_PAINT:
      if (!w) break;
      Paint(w);
      return 0;
    case WM_ERASEBKGND: return OnEraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_MEASUREITEM:
      // List rows take the height measured from the font in OnCreate.
      if (w) reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(w->rowHeight);
      return TRUE;
    case WM_LBUTTONDOWN:
      // Left clicks on the window's own surface can only hit the tabs.
      if (w) OnTabClick(w, window, lParam);
      return 0;
    case WM_SETFOCUS:
    case WM_MDIACTIVATE:
      // The list gets the focus when the window gets it, or when WM_MDIACTIVATE's lParam names
      // this window as the one activated.
      if (w && (message == WM_SETFOCUS || reinterpret_cast<HWND>(lParam) == window)) SetFocus(w->list);
      break;
    case WM_COMMAND:
      // The list tells its news in lParam's high word.
      if (w) OnCommand(w, LOWORD(wParam), LOWORD(wParam) == IDC_SUB_LIST ? HIWORD(lParam) : HIWORD(wParam));
      return 0;
    case WM_CLOSE:
      if (w) CloseWindow(w);
      return 0;
    case WM_CONTEXTMENU:
      if (w) PopMenu(w, {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_GETMINMAXINFO:
      if (w) SetMinimumSize(w, reinterpret_cast<MINMAXINFO*>(lParam));
      break;
    case WM_DESTROY:
      if (w) OnDestroy(window, w);
      break;
    default: break;
  }
  // Everything not returned above goes to the default MDI child handling.
  return DefChildProc(window, message, wParam, lParam);
}

}  // namespace

// All null and zero; the higher layer fills g_subscribeListHooks at start-up, and while setUp is
// null no window can be created.
const SubscribeListHooks kDefaultSubscribeListHooks = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                       nullptr, nullptr, nullptr, 0,      0};
// A seam for the whole process, replaced by tests.
SubscribeListHooks g_subscribeListHooks = kDefaultSubscribeListHooks;

HWND SubscribeWindowHandle() { return FindMdiChild(kClassName); }

// The chooser can be changed only when a non-empty service is given and chooserEnabled is set; the
// dialog belongs to the open window, or to the main window when none is open.
bool DoSubscribeUnlisted(const char* service, const char* name, bool chooserEnabled) {
  JoinDialogState state;
  state.unlisted = true;
  state.service = service ? service : "";
  state.chooserEnabled = chooserEnabled && service && service[0];
  state.name = name ? name : "";
  HWND open = SubscribeWindowHandle();
  HWND owner = open ? open : g_app.mainWindow;
  return DialogBoxParamA(StringModule(), "SubscribeUnlisted", owner, JoinDialogProc,
                         reinterpret_cast<LPARAM>(&state)) == IDOK;
}

// The frame's "Join Unlisted...": the message base window's caret folder, or
// the open folder.
void MarkSelForJoining() {
  // A folder "service:name" is split at its first colon into the service and the name to offer;
  // with no colon the dialog opens on the last service with its chooser fixed.
  const char* folder = g_browserOps.SelFolderName();
  const char* colon = folder ? std::strchr(folder, ':') : nullptr;
  const std::string service = colon ? std::string(folder, static_cast<size_t>(colon - folder)) : std::string();
  const bool joined =
      colon ? DoSubscribeUnlisted(service.c_str(), colon + 1, true) : DoSubscribeUnlisted(nullptr, nullptr, false);
  if (joined) msgnote("Marked for joining");
}

void OpenSubscribeWindow() {
  // An open window is restored when minimized, activated and given the focus instead of a second
  // one being made.
  if (SubscribeWindow* w = WindowOf(SubscribeWindowHandle())) {
    if (IsIconic(w->window)) ShowWindow(w->window, SW_RESTORE);
    SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w->window), 0);
    SetFocus(w->list);
    return;
  }
  // Without the MDI client there is nowhere to open the window.
  if (!g_shell.mdiClient) return;
  // The window opens at its remembered place; the main menu is then rebuilt.
  OpenMdiChildAt(kClassName, kTitle, &g_windowPlacements[kPlacementSlot]);
  g_serviceConfigHooks.rebuildMainMenu();
}

void AddSubscribeWindowClass(WindowClassProcs& procs) { procs.subscribe = SubscribeWndProc; }

void AddSubscribeWindowOperations(SubscribeOps& ops) {
  ops.OpenSubscribeWindow = OpenSubscribeWindow;
  ops.MarkSelForJoining = MarkSelForJoining;
}

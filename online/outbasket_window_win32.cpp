/*
 * Runs the outbasket review as an MDI child window: an owner-drawn list box of queued actions,
 * grouped under one heading row per service, beside a column of buttons. Review takes the
 * connection lock and creates the window with a ReviewRequest. In preview it pumps messages itself
 * until the window is gone, then returns whether the review ended with OK. One ReviewState per
 * window, reached through the window's extra bytes and through g_review, holds the loaded
 * COutbasket, the expanded services and the editing, asking and changed flags that gate commands,
 * the timer and closing. A one-second timer merges, saves and reloads when new actions arrive, and
 * ends a preview after the user's timeout.
 */
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/online_ops.h"
#include "app/shell_state.h"
#include "app/window_classes.h"
#include "core/appstate.h"
#include "core/dlg_items.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/help.h"
#include "core/lines.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"
#include "online/comms_setup.h"
#include "online/connect.h"
#include "online/connect_window.h"
#include "online/ghosts.h"
#include "online/outbasket.h"
#include "online/outbasket_order.h"
#include "online/outbasket_window.h"
#include "online/reconstruct_service.h"
#include "online/scheduler.h"
#include "online/window_place.h"
#include "online/script_cmd.h"
#include "online/script_template.h"
#include "resources/online_ids.h"

namespace {

const char kClassName[] = "Marrowfold";
const char kAdministratorOnly[] = "Only the administrator can edit the outbasket.";
const char kLocked[] =
    "The outbasket is currently locked by another user or a connection is in progress.  Please try again later.";
const char kEditing[] = "You are editing a message.  Please finish editing the message and then close the outbasket.";
const char kAskSave[] = "You have changed the contents of the outbasket.\n\nDo you want to save the changes ?";
// The one timer OnCreate starts, ticking every second; WM_TIMER acts only on this id.
constexpr UINT_PTR kTimerId = 1;
// In list client pixels. The box DrawHeadingBox draws spans x 4 to 13 and the heading text starts
// at 18, so a click on the box or on the start of the name folds or opens the service.
constexpr int kHeadingBoxRight = 38;  // a click left of it on a heading folds it

// The default editMessage: it warns and returns null, so EditMessageAction's wait loop never runs
// and the record is only described again.
HWND NoEditor(HWND, OutbasketAction*) {
  msgwarn("Editing a queued message is not available yet.");
  return nullptr;
}
HWND FrameMdiClient() { return g_shell.mdiClient; }
// An empty folder leaves PreselectedRecord with nothing to select and opens no service in
// OnCreate.
const char* NoSelection() { return ""; }

// Small pictures of the window's own, by name: an envelope, a page of text,
// a script scroll.
void OwnPicture(HDC dc, const char* name, int x, int y) {
  // One-pixel pen in the window text colour with a white fill; the old pen and brush are selected
  // back and the pen deleted, so the caller's DC is left as it came. Each picture fits a 16 by 16
  // cell, which OnDrawItem places at x 20 and centres with mid - 8.
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  // Envelope: the body, then the flap from the top left corner down to the middle and back up to
  // the top right.
  if (!strcmp(name, "wunreadm")) {
    Rectangle(dc, x, y + 3, x + 15, y + 13);
    MoveToEx(dc, x, y + 3, nullptr);
    LineTo(dc, x + 7, y + 9);
    LineTo(dc, x + 15, y + 2);
  } else if (!strcmp(name, "wunreadn")) {
    Rectangle(dc, x + 2, y + 1, x + 13, y + 15);
    for (int line = 4; line <= 11; line += 3) {
      MoveToEx(dc, x + 4, y + line, nullptr);
      LineTo(dc, x + 11, y + line);
    }
  } else {
    Rectangle(dc, x + 3, y + 2, x + 13, y + 14);
    Ellipse(dc, x + 1, y + 1, x + 6, y + 5);
    Ellipse(dc, x + 10, y + 11, x + 15, y + 15);
    MoveToEx(dc, x + 6, y + 7, nullptr);
    LineTo(dc, x + 11, y + 7);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

struct ButtonSpec {
  int id;
  int caption;
};
// The order here is the order Layout stacks the buttons from the top and the order of
// ReviewState::buttons; kButtonCount must match the number of entries.
const ButtonSpec kButtons[] = {
    {IDOK, IDS_REVIEW_OK},          {kReviewEdit, IDS_REVIEW_EDIT}, {kReviewDelete, IDS_REVIEW_DELETE},
    {kReviewHold, IDS_REVIEW_HOLD}, {IDCANCEL, IDS_REVIEW_CANCEL},  {kReviewHelp, IDS_REVIEW_HELP}};
constexpr int kButtonCount = 6;

// What Review hands the window at its creation.
struct ReviewRequest {
  // Review builds this on its own stack and passes its address through MDICREATESTRUCT's lParam,
  // so it lives only while WM_MDICREATE is handled; OnCreate copies every field it needs.
  std::string service, fixedFile, currentFolder;
  bool preview = false;
};

// Allocated by OnCreate and freed by OnDestroy; its address sits in the window's extra bytes at
// offset 0, where StateOf reads it.
struct ReviewState {
  HWND window = nullptr;
  HWND list = nullptr;
  HWND buttons[kButtonCount] = {};
  // The list box's own procedure, which ListProc passes messages on to after OnCreate subclasses
  // the list.
  WNDPROC listProc = nullptr;
  // Starts with empty filters; OnCreate copies the request's service and fixed file into it before
  // the first load.
  COutbasket basket{"", ""};
  std::set<std::string> expanded;  // service keys, lower case
  std::string currentFolder;       // with its service key
  HBRUSH faceBrush = nullptr, windowBrush = nullptr;
  // Replaced by GetDialogBaseUnits in OnCreate; Layout and the minimum track width are measured in
  // them.
  int baseX = 8, baseY = 16;  // dialog base units
  // Seconds since the window opened, counted by OnTimer, even while an edit or question is open; a
  // preview's timeout compares them with g_user.reviewTimeout.
  int ticks = 0;
  // Record index of the first selected row's record, set by UpdateButtons; -1 with no selection.
  int firstSelected = -1;
  int editingRecord = -1;  // the record an open edit belongs to
  // Set by a single click in a heading's box; see OnListClick.
  bool swallowDoubleClick = false;
  // editing: an edit is open, so Edit, Hold and Delete are disabled and OK and closing are
  // refused. changed: holds, deletions or edits not yet saved, so closing asks first.
  bool preview = false, editing = false, changed = false;
  // A question of this window is open: the timer, OK and closing wait for
  // the answer, which acts on the rows the user chose in a window still there.
  bool asking = false;
  // Records of each service in its outbasket file as last loaded or saved;
  // what the file holds beyond them came from its append file since.
  std::vector<std::pair<std::string, size_t>> fileCounts;
};

// The record of the program's one outbasket window, which other windows refresh.
ReviewState* g_review = nullptr;

// Null before OnCreate stores the state and after OnDestroy clears it, which is why every handler
// checks it.
ReviewState* StateOf(HWND window) { return reinterpret_cast<ReviewState*>(GetWindowLongPtrA(window, 0)); }

// The lower-case service part of a "service:folder" name, for example "Abc:topic" gives "abc"; a
// name without a colon gives "".
std::string ServiceOfFolder(const std::string& folder) {
  size_t colon = folder.find(':');
  return colon == std::string::npos ? "" : LowerText1252(folder.substr(0, colon));
}

// --- The list ---------------------------------------------------------------

OutbasketAction* RecordOfRow(ReviewState* s, int row) {
  // The item data is the record index FillList stored; LB_ERR or an index out of range gives null,
  // and every caller skips such rows.
  LRESULT index = SendMessageA(s->list, LB_GETITEMDATA, row, 0);
  if (index == LB_ERR || index < 0 || static_cast<size_t>(index) >= s->basket.list.records.size()) return nullptr;
  return &s->basket.list.records[static_cast<size_t>(index)];
}

std::vector<int> SelectedRows(ReviewState* s) {
  // A negative count (LB_ERR) is taken as no selection, so the vector is never sized from it.
  int count = static_cast<int>(SendMessageA(s->list, LB_GETSELCOUNT, 0, 0));
  std::vector<int> rows(count > 0 ? count : 0);
  if (count > 0) SendMessageA(s->list, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(rows.data()));
  return rows;
}

// Each heading row starts an entry for its service, and each later action counts toward the
// entries whose service matches without regard to case. MergeNewActions reads each reloaded file
// from these counts on, so they must match the file as last loaded or saved.
void NoteFileCounts(ReviewState* s, bool afterSave) {
  s->fileCounts.clear();
  for (const OutbasketAction& a : s->basket.list.records) {
    if (a.heading) {
      s->fileCounts.push_back({a.service, 0});
      continue;
    }
    // A save leaves out dropped records; a load read them all from the file.
    if (afterSave && a.dropped) continue;
    for (auto& count : s->fileCounts)
      if (SameText1252(count.first.c_str(), a.service)) count.second++;
  }
}

// The rest of the first line that starts with key (case ignored), leading spaces removed:
// "szFolders:  abc:topic,def:x" with key "szFolders:" gives "abc:topic,def:x". An action without
// lines, or with no such line, gives "".
std::string StringOfFolderLine(const OutbasketAction& a, const char* key) {
  if (!a.lines) return "";
  size_t keyLength = strlen(key);
  for (int i = 0; i < a.lines->count(); i++) {
    const std::string& line = a.lines->line(i);
    if (StartsWithNoCase(line, key)) {
      std::string value = line.substr(keyLength);
      value.erase(0, value.find_first_not_of(' '));
      return value;
    }
  }
  return "";
}

// The edit action of the current folder to select first: the reply to the
// current message, else the first message queued for the folder.
int PreselectedRecord(ReviewState* s) {
  std::string folder = s->currentFolder;
  // Only the folder part is compared: "abc:topic" becomes "topic".
  if (folder.find(':') != std::string::npos) folder = folder.substr(folder.find(':') + 1);
  if (folder.empty()) return -1;
  // A reply is looked for only when this is above 0; otherwise the first queued message of the
  // folder wins.
  long message = g_scriptCmdHooks.currentMessage();
  int first = -1;
  for (size_t i = 0; i < s->basket.list.records.size(); i++) {
    const OutbasketAction& a = s->basket.list.records[i];
    if (a.heading || a.dropped || !a.edit) continue;
    std::string folders = StringOfFolderLine(a, "szFolders:");
    // Only the first folder in the list counts, without its service: "abc:topic,def:other" gives
    // "topic".
    folders = folders.substr(0, folders.find(','));
    if (folders.find(':') != std::string::npos) folders = folders.substr(folders.find(':') + 1);
    if (!SameText1252(folders.c_str(), folder.c_str())) continue;
    // A reply to the current message is returned at once, even when an earlier record of the same
    // folder was already noted as first.
    if (message > 0 && atol(StringOfFolderLine(a, "szReferences:").c_str()) == message) return static_cast<int>(i);
    if (first < 0) first = static_cast<int>(i);
  }
  return first;
}

// Hold and Delete need any selection; Edit needs exactly one row that is not a heading; all three
// are disabled while an edit is open. The Hold caption follows the first selected row, reading
// Release when it is held, and PopReviewMenu copies these states into its menu.
void UpdateButtons(ReviewState* s) {
  std::vector<int> rows = SelectedRows(s);
  OutbasketAction* first = rows.empty() ? nullptr : RecordOfRow(s, rows[0]);
  bool some = !rows.empty() && !s->editing;
  bool oneAction = rows.size() == 1 && first && !first->heading && !s->editing;
  EnableWindow(GetDlgItem(s->window, kReviewHold), some);
  EnableWindow(GetDlgItem(s->window, kReviewDelete), some);
  EnableWindow(GetDlgItem(s->window, kReviewEdit), oneAction);
  bool held = first && first->held;
  SetWindowTextA(GetDlgItem(s->window, kReviewHold), loadstr(held ? IDS_REVIEW_RELEASE : IDS_REVIEW_HOLD));
  s->firstSelected = first ? static_cast<int>(first - s->basket.list.records.data()) : -1;
}

// Refills the list box; the rows of the records in `select` come back selected.
void FillList(ReviewState* s, const std::set<int>& select, int caretRecord) {
  // Drawing is off while the list is emptied and refilled, and the top index is read before the
  // reset and set back after, so the scroll position stays put as far as the new row count allows.
  SendMessageA(s->list, WM_SETREDRAW, FALSE, 0);
  int top = static_cast<int>(SendMessageA(s->list, LB_GETTOPINDEX, 0, 0));
  SendMessageA(s->list, LB_RESETCONTENT, 0, 0);
  int caretRow = -1;
  for (size_t i = 0; i < s->basket.list.records.size(); i++) {
    const OutbasketAction& a = s->basket.list.records[i];
    // Dropped records never get a row; heading rows always do; actions only while their service
    // key is in expanded.
    if (a.dropped) continue;
    if (!a.heading && !s->expanded.count(LowerText1252(a.service))) continue;
    // The list is owner-drawn without LBS_HASSTRINGS and unsorted, so each row is appended in
    // record order and keeps the record index as its item data, which RecordOfRow reads back.
    int row = static_cast<int>(SendMessageA(s->list, LB_ADDSTRING, 0, static_cast<LPARAM>(i)));
    if (select.count(static_cast<int>(i))) SendMessageA(s->list, LB_SETSEL, TRUE, row);
    if (static_cast<int>(i) == caretRecord) caretRow = row;
  }
  // The caret is set only when its record got a row, that is, when its service is open.
  if (caretRow >= 0) SendMessageA(s->list, LB_SETCARETINDEX, caretRow, FALSE);
  SendMessageA(s->list, LB_SETTOPINDEX, top, 0);
  SendMessageA(s->list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(s->list, nullptr, TRUE);
  UpdateButtons(s);
}

// Record indexes survive a refill while row numbers do not, so FillList is given these to select
// again.
std::set<int> SelectedRecords(ReviewState* s) {
  std::set<int> records;
  for (int row : SelectedRows(s))
    if (OutbasketAction* a = RecordOfRow(s, row)) records.insert(static_cast<int>(a - s->basket.list.records.data()));
  return records;
}

// Keeps the selection and caret across a change of which services are open; records of a service
// just folded get no row, so they lose their selection.
void Refill(ReviewState* s) {
  int caret = static_cast<int>(SendMessageA(s->list, LB_GETCARETINDEX, 0, 0));
  OutbasketAction* a = caret >= 0 ? RecordOfRow(s, caret) : nullptr;
  FillList(s, SelectedRecords(s), a ? static_cast<int>(a - s->basket.list.records.data()) : -1);
}

// The selection is rebuilt from the preselected record alone, and that record's service is opened
// so its row exists.
void LoadAndFill(ReviewState* s) {
  s->basket.Load();
  NoteFileCounts(s, false);
  std::set<int> select;
  int preselect = PreselectedRecord(s);
  if (preselect >= 0) {
    s->expanded.insert(LowerText1252(s->basket.list.records[static_cast<size_t>(preselect)].service));
    select.insert(preselect);
  }
  FillList(s, select, preselect);
}

// A box or question shown in the window's name (see ReviewState::asking);
// question gives the answer.
template <typename Question>
int Ask(ReviewState* s, Question question) {
  s->asking = true;
  int answer = question();
  s->asking = false;
  return answer;
}

void Warn(ReviewState* s, const char* text) {
  Ask(s, [text] {
    msgwarn(text);
    return 0;
  });
}

// The counts are taken again as a save leaves the files, dropped records left out, then the ghost
// marks are refreshed.
bool SaveAll(ReviewState* s) {
  bool ok = s->basket.Save();
  if (!ok) Warn(s, kOutbasketNotSaved);
  NoteFileCounts(s, true);
  s->changed = false;
  RefreshGhosts();
  return ok;
}

// Takes the entries that reached the outbasket files from their append files
// into the list, leaving the user's unsaved holds and deletions as they are.
void MergeNewActions(ReviewState* s) {
  ActionList& list = s->basket.list;
  for (auto& count : s->fileCounts) {
    ActionList fresh;
    LoadOutbasketFile(&fresh, count.first.c_str());
    for (size_t i = count.second; i < fresh.records.size(); i++) {
      list.records.push_back(fresh.records[i]);
      fresh.records[i] = OutbasketAction{};  // the list owns its buffers now
    }
    // max keeps a count from going down when the file now holds fewer records than counted.
    count.second = std::max(count.second, fresh.records.size());
  }
  // A service that had no heading yet.
  COutbasket probe(s->basket.serviceFilter, nullptr);
  probe.Load();
  for (const OutbasketAction& a : probe.list.records) {
    if (!a.heading) continue;
    bool known = false;
    for (auto& count : s->fileCounts) known = known || SameText1252(count.first.c_str(), a.service);
    if (known) continue;
    list.records.push_back(NewHeadingRow(a.service));
    size_t added = 0;
    for (OutbasketAction& r : probe.list.records)
      if (!r.heading && SameText1252(r.service, a.service)) {
        list.records.push_back(r);
        r = OutbasketAction{};
        added++;
      }
    s->fileCounts.push_back({a.service, added});
  }
  // Appended records sit at the end of the list until this reorders it.
  OrderActions(&list);
}

// --- Drawing ------------------------------------------------------------------

// The picture a row shows for its action.
const char* PictureOf(const OutbasketAction& a) {
  // Chosen by the action's exact title, case and all: the mail kinds and faxing get the envelope,
  // message posts the page, every other title the scroll.
  const char* t = a.title;
  if (!strcmp(t, "Post New Mail") || !strcmp(t, "Reply By Mail") || !strcmp(t, "Faxing")) return "wunreadm";
  if (!strcmp(t, "Reply To Message") || !strcmp(t, "Post New Message")) return "wunreadn";
  return "wscript";
}

// A 9 by 9 box at x 4 centred on the row: for a row from 0 to 16, mid is 8 and the box spans 4 to
// 13 both ways. The minus bar is always drawn; a folded service adds the upright bar, making a
// plus.
void DrawHeadingBox(HDC dc, const RECT& r, bool expanded, COLORREF ink) {
  int mid = (r.top + r.bottom) / 2;
  RECT box = {4, mid - 4, 13, mid + 5};
  HPEN pen = CreatePen(PS_SOLID, 1, ink);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, box.left, box.top, box.right, box.bottom);
  MoveToEx(dc, box.left + 2, mid, nullptr);
  LineTo(dc, box.right - 2, mid);
  if (!expanded) {
    MoveToEx(dc, (box.left + box.right) / 2, box.top + 2, nullptr);
    LineTo(dc, (box.left + box.right) / 2, box.bottom - 2);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void OnDrawItem(ReviewState* s, const DRAWITEMSTRUCT* item) {
  // itemID is -1 when an empty list only draws its focus; nothing is painted then.
  if (item->itemID == static_cast<UINT>(-1)) return;
  OutbasketAction* a = RecordOfRow(s, static_cast<int>(item->itemID));
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  COLORREF ink = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  // Held actions draw grey, selected or not.
  if (a && a->held) ink = GetSysColor(COLOR_BTNSHADOW);
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  // The row's background is filled even when its record could not be found.
  if (!a) return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ink);
  std::string text;
  RECT textRect = r;
  if (a->heading) {
    DrawHeadingBox(dc, r, s->expanded.count(LowerText1252(a->service)) != 0, ink);
    char name[16];
    // At most 15 characters of the service fit into name; the text is lowered and then cased for
    // display.
    StrCopyN(name, a->service, sizeof name - 1);
    text = FixNameCase(StrLower1252(name));
    textRect.left = 18;
  } else {
    // Tree lines from the heading's box to the icon.
    HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(dc, pen);
    int mid = (r.top + r.bottom) / 2;
    // The vertical line at x 8 runs through the middle of the heading's box, whose centre is (4 +
    // 13) / 2.
    MoveToEx(dc, 8, r.top, nullptr);
    LineTo(dc, 8, r.bottom);
    MoveToEx(dc, 8, mid, nullptr);
    LineTo(dc, 19, mid);
    SelectObject(dc, old);
    DeleteObject(pen);
    g_outbasketWindowHooks.drawPicture(dc, PictureOf(*a), 20, mid - 8);
    text = a->description;
    // Commas in the description show as spaces.
    std::replace(text.begin(), text.end(), ',', ' ');
    // The text starts at 40, past the 16-pixel picture drawn at x 20.
    textRect.left = 40;
  }
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
}

// The default GUI font's height plus its leading, at least 16 so the pictures fit.
int RowHeight(HWND window) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return std::max<int>(16, metrics.tmHeight + metrics.tmExternalLeading);
}

// --- Layout -------------------------------------------------------------------

void Layout(ReviewState* s, int width, int height) {
  // Buttons are 8 base units wide in a column at the right; the list takes the rest. With base
  // units 8 and 16: buttons 64 by 22, and at width 480 the list is 480 - 18 - 64 = 398 wide and
  // the buttons start at x 409.
  int u = s->baseX, v = s->baseY;
  int buttonWidth = 8 * u, buttonHeight = 3 * (v / 2) - 2;
  int listWidth = std::max(0, width - (2 * u + 2) - buttonWidth);
  MoveWindow(s->list, 2, 2, listWidth, std::max(0, height - 4), TRUE);
  int x = width - buttonWidth - u + 1;
  for (int i = 0; i < kButtonCount; i++)
    MoveWindow(s->buttons[i], x, 2 + i * (buttonHeight + 2), buttonWidth, buttonHeight, TRUE);
}

// --- Commands -----------------------------------------------------------------

void ToggleService(ReviewState* s, const char* service) {
  std::string key = LowerText1252(service);
  if (s->expanded.count(key))
    s->expanded.erase(key);
  else
    s->expanded.insert(key);
  Refill(s);
}

// Acts on the service of the caret row, heading or action, so folding from an action row hides
// that row too.
void SetCaretServiceExpanded(ReviewState* s, bool expand) {
  int caret = static_cast<int>(SendMessageA(s->list, LB_GETCARETINDEX, 0, 0));
  OutbasketAction* a = caret >= 0 ? RecordOfRow(s, caret) : nullptr;
  if (!a) return;
  std::string key = LowerText1252(a->service);
  if (expand)
    s->expanded.insert(key);
  else
    s->expanded.erase(key);
  Refill(s);
}

// Every action the selection names: the selected actions and all actions of
// a selected heading's service.
std::vector<OutbasketAction*> SelectedActions(ReviewState* s) {
  std::set<std::string> services;
  std::set<OutbasketAction*> chosen;
  for (int row : SelectedRows(s)) {
    OutbasketAction* a = RecordOfRow(s, row);
    if (!a) continue;
    if (a->heading)
      services.insert(LowerText1252(a->service));
    else
      chosen.insert(a);
  }
  std::vector<OutbasketAction*> out;
  for (OutbasketAction& a : s->basket.list.records)
    if (!a.heading && !a.dropped && (chosen.count(&a) || services.count(LowerText1252(a.service)))) out.push_back(&a);
  return out;
}

void MarkChanged(ReviewState* s) { s->changed = true; }

void HoldSelection(ReviewState* s) {
  std::vector<int> rows = SelectedRows(s);
  if (rows.empty() || s->editing) return;
  OutbasketAction* first = RecordOfRow(s, rows[0]);
  // The new state is the opposite of the first selected row's and goes to every selected action: a
  // first row that is held releases them all, a mixed selection becomes uniform.
  uint32_t held = first && first->held ? 0 : 1;
  for (OutbasketAction* a : SelectedActions(s)) a->held = held;
  MarkChanged(s);
  InvalidateRect(s->list, nullptr, TRUE);
  UpdateButtons(s);
}

void DeleteSelection(ReviewState* s) {
  // Records are marked dropped, not removed, so the indexes stored as item data stay valid until
  // the save leaves them out; the selection is cleared.
  if (SelectedRows(s).empty() || s->editing || s->asking) return;
  if (!Ask(s, [] { return askyesno("Are you sure ?") ? 1 : 0; })) return;
  for (OutbasketAction* a : SelectedActions(s)) a->dropped = 1;
  MarkChanged(s);
  FillList(s, {}, -1);
}

// The dialog that edits a script action's argument lines and text block.
struct ScriptEdit {
  std::string title;
  std::vector<std::string> labels;
  std::vector<std::string> lines;  // argument lines (the command line is not shown)
  std::string text;                // the text block, CR LF line ends
  // The action has a text block; only then is the text box shown and read back.
  bool counted = false;
};

void InitScriptEdit(HWND dialog, ScriptEdit* edit) {
  SetWindowTextA(dialog, edit->title.c_str());
  // kScriptArgs rows exist in the dialog; rows past the action's lines are hidden, a row without a
  // label reads "Parameter", and each line takes at most 199 characters.
  for (int k = 0; k < kScriptArgs; k++) {
    HWND label = GetDlgItem(dialog, IDC_SCRIPT_LABEL + k), line = GetDlgItem(dialog, IDC_SCRIPT_LINE + k);
    bool used = k < static_cast<int>(edit->lines.size());
    ShowWindow(label, used ? SW_SHOW : SW_HIDE);
    ShowWindow(line, used ? SW_SHOW : SW_HIDE);
    if (!used) continue;
    SetWindowTextA(label, k < static_cast<int>(edit->labels.size()) ? edit->labels[k].c_str() : "Parameter");
    SendMessageA(line, EM_LIMITTEXT, 199, 0);
    SetWindowTextA(line, edit->lines[k].c_str());
  }
  HWND text = GetDlgItem(dialog, IDC_SCRIPT_TEXT);
  ShowWindow(text, edit->counted ? SW_SHOW : SW_HIDE);
  if (edit->counted) SetWindowTextA(text, edit->text.c_str());
  // The lines and the block an action lacks leave no gap.
  RECT unit = {0, 0, 4, 8};
  MapDialogRect(dialog, &unit);
  // A row is 14 vertical dialog units; unit.bottom is 8 units in pixels. With unit.bottom 16 and
  // two rows unused, rowHeight is 28 and shift 56, and a missing text block adds 128 more. The
  // text box, OK and Cancel move up by shift and the dialog shrinks by it.
  int rowHeight = 14 * unit.bottom / 8;
  int shift = (kScriptArgs - static_cast<int>(edit->lines.size())) * rowHeight;
  if (!edit->counted) shift += 64 * unit.bottom / 8;
  for (int id : {IDC_SCRIPT_TEXT, IDOK, IDCANCEL}) {
    HWND control = GetDlgItem(dialog, id);
    RECT r;
    GetWindowRect(control, &r);
    // Window rectangles come in screen coordinates; SetWindowPos needs the dialog's client
    // coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(control, nullptr, r.left, r.top - shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  RECT frame;
  GetWindowRect(dialog, &frame);
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top - shift,
               SWP_NOMOVE | SWP_NOZORDER);
}

INT_PTR OnScriptEditCommand(HWND dialog, ScriptEdit* edit, int id) {
  // OK copies back every line shown and, when there is one, the block, then ends the dialog;
  // Cancel leaves edit as it was.
  if (id == IDOK && edit) {
    for (size_t k = 0; k < edit->lines.size(); k++)
      edit->lines[k] = WindowString(GetDlgItem(dialog, IDC_SCRIPT_LINE + static_cast<int>(k)));
    if (edit->counted) edit->text = WindowString(GetDlgItem(dialog, IDC_SCRIPT_TEXT));
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK ScriptEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // DWLP_USER is read before WM_INITDIALOG stores it, so edit is null on earlier messages;
  // OnScriptEditCommand checks it.
  DlgInitHook(dialog, message, wParam, lParam);
  ScriptEdit* edit = reinterpret_cast<ScriptEdit*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      InitScriptEdit(dialog, reinterpret_cast<ScriptEdit*>(lParam));
      return TRUE;
    case WM_COMMAND: return OnScriptEditCommand(dialog, edit, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

std::string ReadConfigText(const char* service) {
  // The whole configuration file of the service, read in 4096-byte blocks from the path
  // DataDirPath builds; "" when it cannot be opened.
  std::string path = DataDirPath({service, (std::string(service) + ".cnf").c_str()});
  std::string text;
  if (FILE* file = fopen(path.c_str(), "rb")) {
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
    fclose(file);
  }
  return text;
}

// A text block as the edit control shows it (CR LF), and back as the record
// keeps it: every line ended, CR LF.
std::string BlockText(const OutbasketAction& a) { return a.text ? std::string(a.text, a.textLength) : ""; }
// Every line gets its CR LF, the last one included, so a block whose last line had no ending gains
// one.
std::string StoredBlock(const std::string& shown) {
  std::string out;
  for (std::string_view line : SplitLines(shown)) out.append(line).append("\r\n");
  return out;
}

void EditScriptAction(ReviewState* s, OutbasketAction* a) {
  ScriptEdit edit;
  edit.title = a->title;
  edit.counted = a->text != nullptr;
  for (int i = 1; a->lines && i < a->lines->count(); i++) edit.lines.push_back(a->lines->line(i));
  if (edit.lines.size() > static_cast<size_t>(kScriptArgs)) edit.lines.resize(kScriptArgs);
  edit.labels = ScriptEditLabels(FindEditTemplate(ReadConfigText(a->service), a->title), a->service);
  edit.text = BlockText(*a);
  if (g_ui.dialogBox(StringModule(), "PopupScript", s->window, ScriptEditProc, reinterpret_cast<LPARAM>(&edit)) != IDOK)
    return;
  ActionLines* lines = new ActionLines;
  for (int i = 0; i < a->lines->count(); i++) {
    size_t k = static_cast<size_t>(i) - 1;
    lines->add(i > 0 && k < edit.lines.size() ? edit.lines[k].c_str() : a->lines->get(i));
  }
  delete a->lines;
  a->lines = lines;
  if (edit.counted) {
    std::string block = StoredBlock(edit.text);
    // The block is replaced only when the copy could be allocated; otherwise the old one stays.
    // DescribeAction then rebuilds the row's description.
    char* text = static_cast<char*>(malloc(block.size() + 1));
    if (text) {
      memcpy(text, block.c_str(), block.size() + 1);
      free(a->text);
      a->text = text;
      a->textLength = static_cast<uint32_t>(block.size());
    }
  }
  DescribeAction(a);
  MarkChanged(s);
}

void EditMessageAction(ReviewState* s, OutbasketAction* a) {
  // Runs a message loop on this thread until the editor window is gone, so the program stays live
  // meanwhile; a WM_QUIT taken here is posted again for the main loop.
  HWND editor = g_outbasketWindowHooks.editMessage(s->window, a);
  MSG msg;
  while (editor && IsWindow(editor)) {
    int got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the main loop to end too
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (!g_review) return;  // the window went while the editor was open
  a->title[0] = 0;        // the kind of message may have changed too
  DescribeAction(a);
}

// editing and editingRecord are set before the editor opens, so the buttons are disabled, OK and
// closing are refused, and OnMarkChanged finds the edited record even if the selection changes.
void EditSelection(ReviewState* s) {
  std::vector<int> rows = SelectedRows(s);
  if (rows.size() != 1 || s->editing) return;
  OutbasketAction* a = RecordOfRow(s, rows[0]);
  if (!a || a->heading) return;
  size_t index = static_cast<size_t>(a - s->basket.list.records.data());
  s->editing = true;
  s->editingRecord = static_cast<int>(index);
  UpdateButtons(s);
  if (a->edit)
    EditMessageAction(s, a);
  else
    EditScriptAction(s, a);
  // The window may have been destroyed while the editor was open; s is then gone and must not be
  // touched.
  if (g_review != s) return;
  s->editing = false;
  s->editingRecord = -1;
  // The edited record comes back selected with the caret on it.
  FillList(s, {static_cast<int>(index)}, static_cast<int>(index));
}

void CloseWindowNow(ReviewState* s) {
  // An MDI child is destroyed through its client window, so the client can update its own
  // bookkeeping; a window without a parent is destroyed directly.
  PlaceIsFinal(s->window);
  HWND client = GetParent(s->window);
  if (client)
    SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(s->window), 0);
  else
    DestroyWindow(s->window);
}

void OnOk(ReviewState* s) {
  if (s->asking) return;
  if (s->editing) {
    Warn(s, kEditing);
    return;
  }
  // The timer is stopped first so no tick can reload between the save and the close. lastOk is
  // what a preview's Review returns, and what the next Review call reads to choose between Cancel
  // and OK.
  KillTimer(s->window, kTimerId);
  SaveAll(s);
  g_outbasketReview.lastOk = true;
  CloseWindowNow(s);
}

// False when the close is refused.
bool OnClose(ReviewState* s) {
  if (s->asking) return false;
  if (s->editing) {
    Warn(s, kEditing);
    return false;
  }
  if (s->changed) {
    int answer = Ask(s, [] { return askyesnocancel(kAskSave); });
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) {
      SaveAll(s);
      g_outbasketReview.lastOk = true;
    }
    s->changed = false;  // answered: the question is not asked again
  }
  return true;
}

void OnTimer(ReviewState* s) {
  s->ticks++;
  // An open edit or question is waited for: the timeout's OK and the reload
  // come at the first tick after it.
  if (s->editing || s->asking) return;
  // A timeout of 0 disables it; with 30, a preview saves and closes itself on the 30th tick.
  if (s->preview && g_user.reviewTimeout && s->ticks >= static_cast<int>(g_user.reviewTimeout)) {
    OnOk(s);
    return;
  }
  // HasNewActions is checked with the same service filter and fixed file the basket was loaded
  // with.
  if (!HasNewActions(s->basket.serviceFilter, s->basket.fixedFile)) return;
  // The user's holds and deletions are saved before the new actions come in,
  // so that the reload cannot lose them. Whatever reached the outbasket files
  // since the last load joins the list first, so that the save keeps it too.
  MergeNewActions(s);
  SaveAll(s);
  LoadAndFill(s);
}

// An edited action came back. The editor's Hold button bore this window's
// Hold caption, so it does what that button would: hold a live action,
// release a held one. The edited record is kept apart from the selection,
// which the user may change while the editor is open.
void OnMarkChanged(ReviewState* s, bool hold) {
  MarkChanged(s);
  if (!hold) return;
  // Argument 1 means the editor's Hold. With the edited record known, its hold is toggled;
  // otherwise every selected action is held, none released.
  if (s->editingRecord >= 0 && static_cast<size_t>(s->editingRecord) < s->basket.list.records.size()) {
    OutbasketAction& a = s->basket.list.records[static_cast<size_t>(s->editingRecord)];
    a.held = a.held ? 0 : 1;
  } else {
    for (OutbasketAction* a : SelectedActions(s)) a->held = 1;
  }
  InvalidateRect(s->list, nullptr, TRUE);
  UpdateButtons(s);
}

void OnListClick(ReviewState* s, int x, int y, bool doubleClick) {
  // Only the double-click that directly follows a click in a heading's box
  // is passed over; any other click forgets it.
  bool swallow = s->swallowDoubleClick;
  s->swallowDoubleClick = false;
  LRESULT hit = SendMessageA(s->list, LB_ITEMFROMPOINT, 0, MAKELPARAM(x, y));
  if (HIWORD(hit)) return;
  OutbasketAction* a = RecordOfRow(s, LOWORD(hit));
  if (!a) return;
  // A single click acts only in a heading's box; the double-click that Windows reports for the
  // second click of the same pair is then ignored, so it does not fold the service back.
  if (!doubleClick) {
    if (a->heading && x < kHeadingBoxRight) {
      ToggleService(s, a->service);
      s->swallowDoubleClick = true;
    }
    return;
  }
  if (swallow) return;
  // A double-click on an action edits it through EditSelection, which needs the one selected row
  // the first click made.
  if (a->heading)
    ToggleService(s, a->service);
  else
    EditSelection(s);
}

// Enter presses the focused button; on the list it is OK.
void OnEnterKey(ReviewState* s) {
  // The command is posted, so it runs after the current message. Focus on the list, or outside
  // this window, gives OK.
  HWND focus = GetFocus();
  int focused = focus && GetParent(focus) == s->window ? GetDlgCtrlID(focus) : 0;
  bool button = focused && focused != kReviewList;
  PostMessageA(s->window, WM_COMMAND, button ? focused : IDOK, 0);
}

void OnCommand(ReviewState* s, int id, int code, LPARAM lParam) {
  switch (id) {
    case kReviewList:
      if (code == LBN_SELCHANGE) UpdateButtons(s);
      return;
    case IDOK: OnOk(s); return;
    case IDCANCEL: SendMessageA(s->window, WM_CLOSE, 0, 0); return;
    case kReviewEdit: EditSelection(s); return;
    case kReviewDelete: DeleteSelection(s); return;
    case kReviewHold: HoldSelection(s); return;
    case kReviewHelp: ShowHelp(8022, nullptr); return;
    case kReviewCollapse: SetCaretServiceExpanded(s, false); return;
    case kReviewExpand: SetCaretServiceExpanded(s, true); return;
    case kReviewSelectAll:
      SendMessageA(s->list, LB_SETSEL, TRUE, -1);
      UpdateButtons(s);
      return;
    case kReviewNextControl: NextFocus(true); return;
    case kReviewPreviousControl: NextFocus(false); return;
    case kReviewEnterKey: OnEnterKey(s); return;
    case kReviewMarkChanged: OnMarkChanged(s, lParam == 1); return;
  }
  // The window's own keys that are the program's commands (Ctrl+T Connect,
  // F2 Review Outbasket) run as they do from the frame.
  if (code == 1 && g_shell.frame) SendMessageA(g_shell.frame, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

// The list selects first; the click then acts on the row it chose.
LRESULT OnListLeftButtonDown(ReviewState* s, HWND list, WPARAM wParam, LPARAM lParam) {
  // The list box handles the press first, so the selection and caret already show the clicked row
  // when OnListClick acts.
  LRESULT result = CallWindowProcA(s->listProc, list, WM_LBUTTONDOWN, wParam, lParam);
  OnListClick(s, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), false);
  return result;
}

void PopMenuAtClick(ReviewState* s, HWND list, LPARAM lParam) {
  // The click comes in the list's client coordinates; the menu needs screen coordinates.
  POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(list, &point);
  PopReviewMenu(s->window, point);
}

LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  // The state is found through the parent; once OnDestroy has cleared it, messages go to
  // DefWindowProcA instead of the list's own procedure. Double-clicks and right-button presses are
  // not passed to the list box.
  ReviewState* s = StateOf(GetParent(list));
  if (!s) return CallWindowProcA(DefWindowProcA, list, message, wParam, lParam);
  switch (message) {
    case WM_LBUTTONDOWN: return OnListLeftButtonDown(s, list, wParam, lParam);
    case WM_LBUTTONDBLCLK:
      OnListClick(s, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), true);
      return 0;
    case WM_RBUTTONDOWN: PopMenuAtClick(s, list, lParam); return 0;
    default: break;
  }
  return CallWindowProcA(s->listProc, list, message, wParam, lParam);
}

// --- Window messages -----------------------------------------------------------

bool OnCreate(HWND window, const ReviewRequest* request) {
  ReviewState* s = new ReviewState;
  SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(s));
  // g_review and the review window are published first, so other windows see this window while it
  // is being created.
  g_review = s;
  g_outbasketReview.window = window;
  s->window = window;
  s->preview = request->preview;
  s->currentFolder = request->currentFolder;
  // The service and file names are cut to fit the basket's fixed arrays.
  StrCopyN(s->basket.serviceFilter, request->service.c_str(), sizeof s->basket.serviceFilter - 1);
  StrCopyN(s->basket.fixedFile, request->fixedFile.c_str(), sizeof s->basket.fixedFile - 1);
  LONG units = GetDialogBaseUnits();
  s->baseX = LOWORD(units);
  s->baseY = HIWORD(units);
  s->faceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  s->windowBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  HINSTANCE instance = GetModuleHandleA(nullptr);
  s->list = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL |
                                LBS_NOTIFY | LBS_DISABLENOSCROLL | LBS_NOINTEGRALHEIGHT,
                            0, 0, 0, 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kReviewList)), instance,
                            nullptr);
  // A false return makes WM_CREATE answer -1, so the window's creation fails.
  if (!s->list) return false;
  // The list is subclassed so ListProc sees clicks and right-button presses before it.
  s->listProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(s->list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc)));
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SendMessageA(s->list, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  for (int i = 0; i < kButtonCount; i++) {
    s->buttons[i] = CreateWindowExA(0, "BUTTON", loadstr(kButtons[i].caption),
                                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, window,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtons[i].id)), instance, nullptr);
    SendMessageA(s->buttons[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  }
  // Only the service of the current folder (or the one asked for) starts open.
  std::string service = !request->service.empty() ? LowerText1252(request->service) : ServiceOfFolder(s->currentFolder);
  if (!service.empty()) s->expanded.insert(service);
  LoadAndFill(s);
  // Actions that could not be read are reported once, after the first load.
  if (!s->basket.problems.empty())
    msgwarn(("Some actions could not be read and are held:\n" + s->basket.problems).c_str());
  SetTimer(window, kTimerId, 1000, nullptr);
  return true;
}

// The review the frame asked for, or the whole outbasket.
const ReviewRequest& RequestOf(LPARAM createParams) {
  // An MDI child's create parameters point to the MDICREATESTRUCT; its lParam is the request.
  // Without one the whole outbasket is reviewed with no preview.
  static const ReviewRequest kWholeOutbasket{};
  auto* create = reinterpret_cast<CREATESTRUCTA*>(createParams);
  auto* mdi = static_cast<MDICREATESTRUCTA*>(create->lpCreateParams);
  const ReviewRequest* request = reinterpret_cast<const ReviewRequest*>(mdi ? mdi->lParam : 0);
  return request ? *request : kWholeOutbasket;
}

// The client area behind the buttons is painted in the button face colour; returning 1 reports it
// erased.
LRESULT OnEraseBackground(HWND window, const ReviewState* s, HDC dc) {
  RECT r;
  GetClientRect(window, &r);
  FillRect(dc, &r, s ? s->faceBrush : GetSysColorBrush(COLOR_BTNFACE));
  return 1;
}

void OnDestroy(HWND window) {
  ReviewState* s = StateOf(window);
  ForgetPlaceIsFinal(window);
  KillTimer(window, kTimerId);
  // The connection lock Review took is given back whenever the window is destroyed, even without
  // state.
  ReleaseConnectLock();
  if (g_outbasketReview.window == window) g_outbasketReview.window = nullptr;
  if (!s) return;
  DeleteObject(s->faceBrush);
  DeleteObject(s->windowBrush);
  SetWindowLongPtrA(window, 0, 0);
  if (g_review == s) g_review = nullptr;
  delete s;
}

}  // namespace

// No editor, the frame's MDI client, no folder selection and the window's own pictures.
const OutbasketWindowHooks kDefaultOutbasketWindowHooks = {NoEditor, FrameMdiClient, NoSelection, OwnPicture};
// A seam for the whole process, replaced by tests.
OutbasketWindowHooks g_outbasketWindowHooks = kDefaultOutbasketWindowHooks;

// Handled messages that break rather than return still go on to DefChildProc.
LRESULT CALLBACK OutbasketWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ReviewState* s = StateOf(window);
  switch (message) {
    case WM_CREATE: return OnCreate(window, &RequestOf(lParam)) ? 0 : -1;
    case WM_SIZE:
      if (s) Layout(s, LOWORD(lParam), HIWORD(lParam));
      KeepPlaceByKind(window, message, wParam, kReviewWindowKind);
      break;
    case WM_MOVE: KeepPlaceByKind(window, message, wParam, kReviewWindowKind); break;
    case WM_MEASUREITEM:
      // Needs no state, so it answers even while the list is being created inside OnCreate.
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(RowHeight(window));
      return TRUE;
    case WM_DRAWITEM:
      if (s) OnDrawItem(s, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_ERASEBKGND: return OnEraseBackground(window, s, reinterpret_cast<HDC>(wParam));
    case WM_SETFOCUS:
      if (s) SetFocus(s->list);
      return 0;
    case WM_COMMAND:
      if (s) OnCommand(s, LOWORD(wParam), HIWORD(wParam), lParam);
      return 0;
    case WM_CONTEXTMENU:
      if (s) PopReviewMenu(window, {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_TIMER:
      if (s && wParam == kTimerId) OnTimer(s);
      return 0;
    case WM_CLOSE:
      // A refused close returns here; otherwise DefChildProc goes on to close the window.
      if (s && !OnClose(s)) return 0;
      PlaceIsFinal(window);
      break;
    // TRUE lets the session end: no state, or OnClose agreed.
    case WM_QUERYENDSESSION: return !s || OnClose(s);
    case WM_GETMINMAXINFO:
      // The window cannot be narrowed below 40 base units, 320 pixels at a base width of 8.
      if (s) reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.x = 40 * s->baseX;
      break;
    case WM_DESTROY: OnDestroy(window); break;
    default: break;
  }
  return DefChildProc(window, message, wParam, lParam);
}

void PopReviewMenu(HWND window, POINT screen) {
  ReviewState* s = StateOf(window);
  HMENU menu = LoadMenuA(StringModule(), "PopReviewMenu");
  if (!menu || !s) return;
  HMENU popup = GetSubMenu(menu, 0);
  // The buttons' states are brought up to date first, and the menu copies them and the Hold
  // caption; the chosen item reaches the window as WM_COMMAND through OnCommand.
  UpdateButtons(s);
  for (int id : {kReviewEdit, kReviewDelete, kReviewHold})
    EnableMenuItem(popup, id, MF_BYCOMMAND | (IsWindowEnabled(GetDlgItem(window, id)) ? MF_ENABLED : MF_GRAYED));
  char hold[32];
  GetWindowTextA(GetDlgItem(window, kReviewHold), hold, sizeof hold);
  ModifyMenuA(popup, kReviewHold, MF_BYCOMMAND | MF_STRING, kReviewHold, hold);
  EnableMenuItem(popup, kReviewHold,
                 MF_BYCOMMAND | (IsWindowEnabled(GetDlgItem(window, kReviewHold)) ? MF_ENABLED : MF_GRAYED));
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, window, nullptr);
  // The popup belongs to the loaded menu, so destroying the menu destroys it too.
  DestroyMenu(menu);
}

namespace {
// What the frame's idle time does for the open folder, while the preview
// keeps the main loop waiting: ghost marks of actions saved or queued, and a
// thread list refill that waits.
void RefreshOpenFolderView() {
  if (g_topicOpenHooks.ghostsChanged()) g_topicOpenHooks.refreshGhosts();
  if (g_browserOps.threadListRefillPending()) g_browserOps.fillThreadList();
}
}  // namespace

HWND OutbasketWindow() { return g_review ? g_review->window : nullptr; }

ActionList* OutbasketWindowList() { return g_review ? &g_review->basket.list : nullptr; }

bool Review(const char* service, const char* fixedFile, int preview) {
  if (g_review) {
    // A second call answers the open window instead of opening another: Cancel when its last
    // review already ended with OK, OK otherwise.
    SendMessageA(g_review->window, WM_COMMAND, g_outbasketReview.lastOk ? IDCANCEL : IDOK, 0);
    return false;
  }
  if (!HasRight(RIGHT_ADMINISTRATOR) && !g_main.allReview) {
    msgwarn(kAdministratorOnly);
    return false;
  }
  // The lock is held for the window's whole life and given back by OnDestroy, or here when the
  // window cannot be created.
  if (!TakeConnectLock()) {
    msgwarn(kLocked);
    return false;
  }
  HWND client = g_outbasketWindowHooks.mdiClient();
  if (!client) {
    ReleaseConnectLock();
    return false;
  }
  // Reset before creation, so a preview closed without OK or a Yes to saving returns false.
  g_outbasketReview.lastOk = false;
  ReviewRequest request;
  request.service = service ? service : "";
  request.fixedFile = fixedFile ? fixedFile : "";
  request.currentFolder = g_outbasketWindowHooks.selectedFolder();
  request.preview = preview != 0;
  const char* title = preview ? "Review Outbasket - [Connection Preview]" : "Review Outbasket";
  MDICREATESTRUCTA create = {kClassName,    title,           GetModuleHandleA(nullptr),
                             CW_USEDEFAULT, CW_USEDEFAULT,   480,
                             300,           WS_CLIPCHILDREN, reinterpret_cast<LPARAM>(&request)};
  PlaceByKind(&create, kReviewWindowKind, 480, 300);
  HWND window = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
  if (!window) {
    ReleaseConnectLock();
    return false;
  }
  // A plain review returns at once with the window open.
  if (!preview) return true;
  MSG msg;
  while (IsWindow(window)) {
    // With no message waiting, the open folder's view is refreshed and the loop waits up to 100
    // milliseconds for input before looking again; a WM_QUIT is posted again for the main loop.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      RefreshOpenFolderView();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      continue;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The main loop's idle refresh has not run meanwhile.
  RefreshOpenFolderView();
  return g_outbasketReview.lastOk;
}

namespace {
// how is passed as the preview flag.
void ReviewCommand(const char* service, int how) { Review(service, nullptr, how); }
bool ReviewBeforeConnect(const char* service) { return Review(service, nullptr, 1); }
// The message-base window's first selected folder, else the open topic.
const char* MessageBaseFolder() {
  // Static, so the returned pointer stays valid after the call; the next call overwrites it. Of
  // the selection only the text before its first space is kept.
  static std::string folder;
  const char* selection = g_messageBaseHooks.selection();
  folder = selection && *selection ? std::string(selection).substr(0, std::string(selection).find(' '))
                                   : std::string(g_topic.openName);
  return folder.c_str();
}
}  // namespace

void AddOnlineWindowClasses(WindowClassProcs& procs) {
  procs.outbasket = OutbasketWndProc;
  AddConnectWindowClass(procs);
  AddSchedulerWindowClass(procs);
}

void AddOnlineConnectHooks(ConnectHooks& hooks) {
  hooks.review = ReviewBeforeConnect;
  hooks.runDueJobs = RunDueJobs;
}

// The defaults, then the program's message editor, then the message-base window's folder as the
// selected folder.
OutbasketWindowHooks ProgramOutbasketWindowHooks() {
  OutbasketWindowHooks hooks = kDefaultOutbasketWindowHooks;
  AddOutbasketEditorHooks(hooks);
  hooks.selectedFolder = MessageBaseFolder;
  return hooks;
}

void AddOutbasketOperations(OnlineOps& ops) {
  ops.Review = ReviewCommand;
}

OnlineOps OnlineOperations() {
  // Starts from the default table; each Add call fills its own entries, and an entry set twice
  // keeps the later value.
  OnlineOps ops = kDefaultOnlineOps;
  AddConnectOperations(ops);
  AddConnectWindowOperations(ops);
  AddOutbasketOperations(ops);
  AddSchedulerWindowOperations(ops);
  ops.ReconstructService = ReconstructService;
  ops.CommsSetupDialog = CommsSetupDialog;
  return ops;
}

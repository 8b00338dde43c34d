// The MessageBase window's folder list: an owner-drawn list box whose rows
// carry heap copies of their entry text ("0%s\t%d" service, "1%s\t%d"
// conference, "2%s\t%d" topic), freed when the row is deleted.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "browser/browser.h"
#include "browser/mbw.h"
#include "browser/mbw_filter.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/service_keys.h"
#include "core/text1252.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/read_state.h"
#include "msgbase/topic_open.h"

namespace {

constexpr int kMaxScanRows = 16000;

// Every list message goes through here, so with no list window each query answers LB_ERR and the
// callers below read that as "no rows".
LRESULT List(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return g_mbw.list ? SendMessageA(g_mbw.list, message, wParam, lParam) : LB_ERR;
}

// LB_ERR becomes 0, so row loops simply do not run when the list is missing.
int RowCount() {
  LRESULT n = List(LB_GETCOUNT);
  return n == LB_ERR ? 0 : static_cast<int>(n);
}

// The list is owner-drawn without stored strings, so a row's item data is the pointer InsertRow
// handed to LB_INSERTSTRING; a failed query or a zero value gives null.
const char* RowData(int row) {
  LRESULT data = List(LB_GETITEMDATA, row);
  return data == LB_ERR || data == 0 ? nullptr : reinterpret_cast<const char*>(data);
}

// The list keeps only the pointer, so the text is copied to the process heap. The window's
// WM_DELETEITEM handler frees the copy once the row goes, and this function frees it when the
// insert fails. at = -1 appends; the result is the new row or -1.
int InsertRow(int at, const char* text) {
  size_t length = std::strlen(text) + 1;
  char* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, length));
  if (!copy) return -1;
  std::memcpy(copy, text, length);
  LRESULT row = List(LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(copy));
  if (row == LB_ERR || row == LB_ERRSPACE) {
    HeapFree(GetProcessHeap(), 0, copy);
    return -1;
  }
  return static_cast<int>(row);
}

void Pump() {
  if (g_mbw.window) PumpMessages();
}

// Out-of-range indexes give null, so a stale index in a row's text cannot reach past the folder
// list.
const ConfRec* Folder(int index) {
  if (index < 0 || index >= Conferences.Count()) return nullptr;
  return static_cast<const ConfRec*>(Conferences.At(index));
}

// The row's folder index when it still names the folder the row was made for.
int RowIndex(int row, std::string* fullName = nullptr) {
  const char* data = RowData(row);
  if (!data || !data[0]) return -1;
  const char* tab = std::strchr(data, '\t');
  if (!tab) return -1;
  // Rows read "<level><full name>\t<index>": for "2local:foo\t7" the name is "local:foo" and the
  // index 7. The index counts only while record 7's full name still equals "local:foo", ignoring
  // case; fullName is filled even when it does not.
  std::string name(data + 1, tab);
  if (fullName) *fullName = name;
  int index = std::atoi(tab + 1);
  const ConfRec* rec = Folder(index);
  if (!rec) return -1;
  char full[120];
  MbwFullName(rec->name, full, sizeof full);
  return SameText1252(full, name.c_str()) ? index : -1;
}

// Keeps the name up to and including the first separator, or the final one with last, and keeps
// the whole name when there is none: "svc:conf/topic" cut at ':' gives "svc:", at '/' gives
// "svc:conf/".
std::string Cut(const std::string& name, char at, bool last = false) {
  size_t p = last ? name.rfind(at) : name.find(at);
  return p == std::string::npos ? name : name.substr(0, p + 1);
}

// The six-character prefix is matched ignoring case.
std::string WithoutLocal(const std::string& name) {
  return StartsWithNoCase(name.c_str(), "local:") ? name.substr(6) : name;
}

// The key buffer starts empty, so the result is empty unless getservice writes one.
std::string ServiceOf(const char* full) {
  char key[SERVICE_KEY_MAX + 1] = "";
  getservice(key, full);
  return key;
}

// Folders of these two services get no topic rows: their conference row stands for the folder,
// which is why selection looks for a level-1 key for them.
bool NoTopicRows(const std::string& service) { return service == "caucus" || service == "bix"; }

// A null record counts as hidden.
bool Shown(const ConfRec* rec) { return rec && !MbwResignFilter(rec); }


void AddRow(int level, const char* full, int index) {
  char text[160];
  snprintf(text, sizeof text, "%d%s\t%d", level, full, index);
  InsertRow(-1, text);
}

// The counterpart of a folder that vanished from the list: the other kind of
// Dravenet folder with the same number, or a local or Quorl folder's twin.
bool Counterpart(std::string& name) {
  std::string service = ServiceOf(name.c_str());
  size_t slash = name.find('/');
  std::string candidate;
  // On success name becomes the found record's name; on false it is left as it was. For a Dravenet
  // name the letter after the first '/' swaps between S and L, so "dvn:g/S3_ab" is sought as a
  // shown record starting "dvn:g/L3_".
  if (service == "dvn" && slash != std::string::npos && slash + 1 < name.size()) {
    candidate = name;
    char& kind = candidate[slash + 1];
    if (kind == 'S' || kind == 's')
      kind = 'L';
    else if (kind == 'L' || kind == 'l')
      kind = 'S';
    else
      return false;
    // Cut after the "_": "L3_" is a prefix of L3's names only, "L3" of L30's too.
    size_t under = candidate.find('_', slash);
    if (under != std::string::npos) candidate.resize(under + 1);
    for (int i = 0; i < Conferences.Count(); ++i) {
      const ConfRec* rec = Folder(i);
      if (Shown(rec) && StartsWithNoCase(rec->name, candidate)) {
        name = rec->name;
        return true;
      }
    }
    return false;
  }
  // Other names are paired only for the Quorl service, the local one or no service. The twin is
  // the name with a 0xFF byte appended, or, when it already holds one, the part before it; only
  // shown records count.
  if (service != "quorl" && !service.empty() && service != "local") return false;
  size_t ff = name.find('\xFF');
  candidate = ff == std::string::npos ? name + '\xFF' : name.substr(0, ff);
  for (int i = 0; i < Conferences.Count(); ++i) {
    const ConfRec* rec = Folder(i);
    if (Shown(rec) && SameText1252(rec->name, candidate.c_str())) {
      name = rec->name;
      return true;
    }
  }
  return false;
}

// The first record of that name decides; a name no record has is not shown.
bool FolderShown(const std::string& name) {
  for (int i = 0; i < Conferences.Count(); ++i) {
    const ConfRec* rec = Folder(i);
    if (rec && SameText1252(rec->name, name.c_str())) return Shown(rec);
  }
  return false;
}

// The text before the tab includes the level digit, so keys begin with it. Prefix mode finds
// "1svc:conf/" in "1svc:conf/topic\t4", while exact mode needs the whole "2svc:conf/topic". The
// first matching row wins.
int FindRowByKey(const std::string& key, bool prefix) {
  const int rows = RowCount();
  for (int row = 0; row < rows; ++row) {
    const char* data = RowData(row);
    if (!data) continue;
    const char* tab = std::strchr(data, '\t');
    std::string before(data, tab ? tab : data + std::strlen(data));
    if (prefix ? StartsWithNoCase(before, key) : SameText1252(before.c_str(), key.c_str())) return row;
  }
  return -1;
}

// The folders last chosen, handed on after the list that chose them has closed.
std::string g_selectedFolders;

// Only whole rows count; a bad row height gives 0.
int VisibleRows() {
  RECT r;
  GetClientRect(g_mbw.list, &r);
  int h = MbwRowHeight();
  return h > 0 ? r.bottom / h : 0;
}

}  // namespace

// A missing row or a first character outside '0'..'2' gives -1, which lets callers probe row + 1
// past the last row.
int MbwRowLevel(int row) {
  const char* data = RowData(row);
  return data && data[0] >= '0' && data[0] <= '2' ? data[0] - '0' : -1;
}

// The whole entry, level digit and tab index included; empty for a missing row.
std::string MbwRowText(int row) {
  const char* data = RowData(row);
  return data ? data : "";
}

// When the tab index no longer matches, the row's own name is returned with any "local:" prefix
// removed.
std::string MbwRowFolder(int row) {
  std::string full;
  const char* data = RowData(row);
  if (!data || !data[0]) return "";
  const char* tab = std::strchr(data, '\t');
  full.assign(data + 1, tab ? tab : data + std::strlen(data));
  // The row's folder as the list holds it: a local folder stored with its
  // "local:" prefix must keep it, or it is opened by a name no record has.
  if (tab) {
    const ConfRec* rec = Folder(std::atoi(tab + 1));
    char name[120];
    if (rec) {
      MbwFullName(rec->name, name, sizeof name);
      // strnlen bounds the copy to the name array.
      if (SameText1252(name, full.c_str())) return std::string(rec->name, strnlen(rec->name, sizeof rec->name));
    }
  }
  return WithoutLocal(full);
}

// 16 is the same floor OnMeasureItem sets.
int MbwRowHeight() {
  LRESULT h = List(LB_GETITEMHEIGHT, 0);
  return h == LB_ERR || h <= 0 ? 16 : static_cast<int>(h);
}

// Rebuilds all rows from the folder list in its order. Each folder gets its CONF_FILTERED flag
// from the current set, and hidden folders are skipped. A shown folder adds a service row when its
// service differs from the previous one, a conference row at depth above 0 when its conference
// differs, and a topic row at depth above 1. The caret's folder is selected again afterwards.
void MbwFillList() {
  if (!g_mbw.list) return;
  // The guard restores the earlier value on every exit, the early return included, so a nested
  // fill does not clear an outer one's flag.
  struct Filling {
    bool was = g_mbw.filling;
    Filling() { g_mbw.filling = true; }
    ~Filling() { g_mbw.filling = was; }
  } filling;
  std::string remembered;
  LRESULT caret = List(LB_GETCARETINDEX);
  if (caret != LB_ERR && caret >= 0) remembered = MbwRowFolder(static_cast<int>(caret));
  SendMessageA(g_mbw.list, WM_SETREDRAW, FALSE, 0);
  List(LB_RESETCONTENT);
  // Both start as "~", so the first shown folder gets its service and conference rows unless its
  // name begins with "~".
  std::string service = "~", conference = "~";
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<ConfRec*>(Conferences.At(i));
    if (!rec) continue;
    if (MbwFolderFilter(rec))
      rec->flags |= CONF_FILTERED;
    else
      rec->flags &= ~CONF_FILTERED;
    // Read after MbwFolderFilter, since testing the set may change the working depth for this
    // folder.
    const int depth = g_mbwFilters.workingDepth;
    if (MbwResignFilter(rec)) continue;
    char full[120];
    MbwFullName(rec->name, full, sizeof full);
    const std::string key = ServiceOf(full);
    // At depth 1, "svc:a/t1" adds a service and a conference row, "svc:a/t2" after it adds
    // nothing, and "svc:b/t" only a conference row.
    if (!StartsWithNoCase(full, service)) AddRow(0, full, i);
    if (depth > 0 && !StartsWithNoCase(full, conference)) AddRow(1, full, i);
    if (depth > 1 && !NoTopicRows(key)) AddRow(2, full, i);
    // The colon keeps "svc" from matching a following "svcx:" folder.
    service = key + ":";
    conference = Cut(full, '/');
    // A long list keeps the program answering; the guard refuses any click
    // that would start a second fill meanwhile.
    Pump();
    // Pumped messages may have destroyed the window, leaving nothing to fill.
    if (!g_mbw.list) return;
  }
  if (!remembered.empty()) {
    // When the new set hides the remembered folder its counterpart is tried; a name that is still
    // hidden is ignored by MbwSelectFolder.
    if (!FolderShown(remembered)) Counterpart(remembered);
    MbwSelectFolder(remembered.c_str());
  }
  SendMessageA(g_mbw.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(g_mbw.list, nullptr, TRUE);
}

// Opens or closes a service (level 0) or conference (level 1) row; other rows, and a row already
// in the wanted state, are left alone. Closing deletes the deeper rows that follow it. Opening
// inserts, right under it, one child row per conference or per folder whose full name starts with
// the row's prefix.
void MbwExpand(int row, bool expand) {
  const int level = MbwRowLevel(row);
  if (level != 0 && level != 1) return;
  RECT client;
  GetClientRect(g_mbw.window, &client);
  const LONG units = GetDialogBaseUnits();
  // The rows that fit the window less a margin of five half dialog units; 0 when the list already
  // fits, so no scroll reset follows.
  int perPage = (client.bottom - 5 * (HIWORD(units) / 2 + 1)) / MbwRowHeight();
  if (RowCount() <= perPage) perPage = 0;
  // A deeper next row means the children are already there.
  const bool expanded = MbwRowLevel(row + 1) > level;
  if (expanded == expand) return;
  SendMessageA(g_mbw.list, WM_SETREDRAW, FALSE, 0);
  if (!expand) {
    while (MbwRowLevel(row + 1) > level) List(LB_DELETESTRING, row + 1);
  } else {
    std::string full;
    const char* data = RowData(row);
    const char* tab = data ? std::strchr(data, '\t') : nullptr;
    if (tab) full.assign(data + 1, tab);
    const std::string prefix = Cut(full, level == 0 ? ':' : '/');
    std::string last = "~";
    int at = row + 1;
    for (int i = 0; i < Conferences.Count() && tab; ++i) {
      const ConfRec* rec = Folder(i);
      if (!Shown(rec)) continue;
      char name[120];
      MbwFullName(rec->name, name, sizeof name);
      if (!StartsWithNoCase(name, prefix)) continue;
      // last is the name inserted before, so only the first folder of each conference adds a
      // level-1 row.
      if (level == 0 && StartsWithNoCase(name, Cut(last, '/'))) continue;
      if (level == 1 && SameText1252(name, last.c_str())) continue;
      // The conference rows of these services have no children, so the walk stops at the first
      // matching folder.
      if (level == 1 && NoTopicRows(ServiceOf(name))) break;
      char text[160];
      snprintf(text, sizeof text, "%d%s\t%d", level + 1, name, i);
      if (InsertRow(at, text) < 0) break;
      ++at;
      last = name;
    }
  }
  // A list that shrank to fit one page is scrolled back to its top, leaving no blank space below.
  if (perPage && RowCount() <= perPage) List(LB_SETTOPINDEX, 0);
  SendMessageA(g_mbw.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(g_mbw.list, nullptr, TRUE);
}

// Topic rows, and conference rows of the "caucus" service, open the folder, with Shift choosing
// GotoFolder over SwitchTopic; other rows toggle open or closed. Clearing the search box raises
// EN_CHANGE, which the search handler ignores for empty text.
void MbwOpenEntry(HWND list, int row) {
  const int level = MbwRowLevel(row);
  if (level < 0) return;
  std::string full;
  RowIndex(row, &full);
  if (level == 2 || (level == 1 && ServiceOf(full.c_str()) == "caucus")) {
    if (g_mbw.search) SetWindowTextA(g_mbw.search, "");
    std::string name = MbwRowFolder(row);
    MbwOpenFolder(name.c_str(), (GetKeyState(VK_SHIFT) & 0x8000) != 0);
    return;
  }
  MbwExpand(row, MbwRowLevel(row + 1) <= level);
}

// While this holds, selection and the window's commands do nothing.
bool MbwQuiet() { return ConferencesBusy != 0 || g_messageBaseHooks.longOperation(); }

// The name is matched against record names, not full names, and the first match decides.
void MbwSelectFolder(const char* name) {
  if (!g_mbw.list || MbwQuiet() || !name || !name[0]) return;
  // A folder the set hides changes nothing, not even the place left.
  std::string wanted;
  for (int i = 0; i < Conferences.Count(); ++i) {
    const ConfRec* rec = Folder(i);
    if (rec && SameText1252(rec->name, name)) {
      if (!Shown(rec)) return;
      wanted = rec->name;
      break;
    }
  }
  if (wanted.empty()) return;
  // Tidy the place left: its conference (or service) closes again when the
  // depth shows it closed and the new folder lies elsewhere.
  if (g_mbw.previousFolder[0]) {
    // The previous folder's row is first sought by its record name, then by its full name, for
    // local folders listed with "local:".
    int old = FindRowByKey(std::string("2") + g_mbw.previousFolder, false);
    if (old < 0) {
      char key[130];
      MbwFullName(g_mbw.previousFolder, key + 1, sizeof key - 1);
      key[0] = '2';
      old = FindRowByKey(key, false);
    }
    char oldFull[120], newFull[120];
    MbwFullName(g_mbw.previousFolder, oldFull, sizeof oldFull);
    MbwFullName(name, newFull, sizeof newFull);
    // This happens only at depths below 2, where conferences fill closed, and only when the new
    // folder lies in another conference.
    if (old >= 0 && g_mbwFilters.workingDepth < 2 &&
        !SameText1252(Cut(oldFull, '/').c_str(), Cut(newFull, '/').c_str())) {
      int conference = old;
      while (conference > 0 && MbwRowLevel(conference) != 1) --conference;
      if (MbwRowLevel(conference) == 1) MbwExpand(conference, false);
    }
  }
  char full[120];
  MbwFullName(wanted.c_str(), full, sizeof full);
  const std::string service = ServiceOf(full);
  // Folders of no-topic services are listed as conference rows, so their key has level 1.
  const std::string key = (NoTopicRows(service) ? "1" : "2") + std::string(full);
  int row = FindRowByKey(key, false);
  // A missing row means its conference, or its service and then its conference, is closed. At
  // depth 0, opening "0svc:" adds "1svc:conf/…" rows, and opening that one adds "2svc:conf/topic".
  if (row < 0) {
    int conference = FindRowByKey("1" + Cut(full, '/'), true);
    if (conference >= 0) {
      MbwExpand(conference, true);
      row = FindRowByKey(key, false);
    }
  }
  if (row < 0) {
    int serviceRow = FindRowByKey("0" + Cut(full, ':'), true);
    if (serviceRow >= 0) {
      MbwExpand(serviceRow, true);
      row = FindRowByKey(key, false);
      if (row < 0) {
        int conference = FindRowByKey("1" + Cut(full, '/'), true);
        if (conference >= 0) {
          MbwExpand(conference, true);
          row = FindRowByKey(key, false);
        }
      }
    }
  }
  if (row < 0) return;
  // -1 addresses every row, clearing the whole extended selection first.
  List(LB_SETSEL, FALSE, -1);
  List(LB_SETSEL, TRUE, row);
  List(LB_SETCARETINDEX, row, FALSE);
  // The list scrolls only when the row lies below the middle, and then puts it there: with 21 rows
  // visible half is 10, so row 25 with top 0 gives top 15.
  const int half = (VisibleRows() - 1) / 2;
  const int top = static_cast<int>(List(LB_GETTOPINDEX));
  if (row - top > half) List(LB_SETTOPINDEX, row > half ? row - half : 0);
  // Remembered so the next selection can close this folder's conference again.
  lstrcpynA(g_mbw.previousFolder, wanted.c_str(), sizeof g_mbw.previousFolder);
  MbwUpdateCommands(nullptr);
}

// Rebuilds every record's selected marks from the selected rows, then the space-separated folder
// list. Mark 1 means the folder alone, mark 2 its whole conference or service. The result counts
// the selected rows but is -1 once any service row is selected: two topic rows give 2, a topic and
// a service row give -1.
int RefreshMbw() {
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<ConfRec*>(Conferences.At(i))) rec->selected = 0;
  int result = 0;
  const int rows = RowCount();
  for (int row = 0; row < rows; ++row) {
    if (List(LB_GETSEL, row) <= 0) continue;
    ++result;
    const int level = MbwRowLevel(row);
    std::string full;
    const char* data = RowData(row);
    const char* tab = data ? std::strchr(data, '\t') : nullptr;
    if (!tab) continue;
    full.assign(data + 1, tab);
    uint8_t mark = 1;
    if (level == 0) {
      full = Cut(full, ':');
      mark = 2;
      result = -1000000;
    } else if (level == 1) {
      full = Cut(full, '/');
      mark = 2;
    }
    // News folders, and any set other than "All", keep mark 1, so their folders are named one by
    // one.
    if (isnewsfolder(full.c_str()) || !MbwAllSet()) mark = 1;
    // The "local:" service row also takes records with no service.
    const bool wholeLocal = level == 0 && SameText1252(full.c_str(), "local:");
    const std::string name = WithoutLocal(full);
    for (int i = 0; i < Conferences.Count(); ++i) {
      auto* rec = static_cast<ConfRec*>(Conferences.At(i));
      if (!Shown(rec)) continue;
      bool hit;
      if (wholeLocal) {
        hit = ServiceOf(rec->name).empty() || ServiceOf(rec->name) == "local";
      } else if (level == 2) {
        hit = SameText1252(rec->name, name.c_str());
      } else {
        hit = StartsWithNoCase(rec->name, name);
      }
      if (hit) rec->selected |= mark;
    }
  }
  // The list grows as far as the selection goes: a cut list would leave
  // chosen folders out of whatever command reads it.
  g_selectedFolders.clear();
  std::string lastConference;
  for (int i = 0; i < Conferences.Count(); ++i) {
    const ConfRec* rec = Folder(i);
    if (!rec || !rec->selected) continue;
    std::string piece = rec->name;
    // A run of mark-2 records with a '/' is named once by its conference: "svc:c/a" and "svc:c/b"
    // give "svc:c/".
    if (rec->selected & 2) {
      if (std::strchr(rec->name, '/')) {
        piece = Cut(rec->name, '/');
        if (SameText1252(piece.c_str(), lastConference.c_str())) continue;
        lastConference = piece;
      }
    }
    if (!g_selectedFolders.empty()) g_selectedFolders += ' ';
    g_selectedFolders += piece;
  }
  return result < 0 ? -1 : result;
}

// Valid until the next RefreshMbw.
const char* MbwSelectedFolders() { return g_selectedFolders.c_str(); }

// Vertical and horizontal lines are dotted, every second pixel from the lower end, with the far
// end excluded; any other line is drawn solid.
void MbwTreeLine(HDC dc, int x1, int y1, int x2, int y2) {
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  if (x1 == x2) {
    if (y1 > y2) std::swap(y1, y2);
    for (int y = y1; y < y2; y += 2) SetPixel(dc, x1, y, shadow);
  } else if (y1 == y2) {
    if (x1 > x2) std::swap(x1, x2);
    for (int x = x1; x < x2; x += 2) SetPixel(dc, x, y1, shadow);
  } else {
    HPEN pen = CreatePen(PS_SOLID, 1, shadow);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

// The generation rises even when no repaint follows. Only the count column is invalidated, when
// its left edge is known, and without erasing.
void MbwRepaintList() {
  ++g_mbw.countGeneration;
  if (!g_mbw.list || !g_app.userName[0] || !g_user.messagebaseUnread || MbwQuiet()) return;
  RECT r;
  GetClientRect(g_mbw.list, &r);
  if (g_mbw.countColumnLeft > 0) r.left = g_mbw.countColumnLeft;
  InvalidateRect(g_mbw.list, &r, FALSE);
}

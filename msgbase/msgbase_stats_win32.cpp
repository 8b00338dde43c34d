// The statistics dialog: every folder of conf.ww with its numbers, message
// count and disk use, the totals, and the list saved or printed.
#include <windows.h>

#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/fileio.h"
#include "core/file_exists.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/resstr.h"
#include "core/small_text.h"
#include "core/system_helpers.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/maintenance.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/topic_index.h"
#include "msgbase/topic_log.h"
#include "resources/msgbase_ids.h"

namespace {

// The files next to a folder's log whose sizes count toward its disk use; FillStats builds each
// path from the log's with WithExtension.
const char* const kCountedExtensions[] = {".ind", ".thr", ".id", ".fil", ".mod"};

// Gives the last write time as one 64-bit FILETIME value, so two results compare in time order;
// gives -1 when the file's attributes can't be read.
long long WriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Reads at most 16 bytes and lets ReadIndexHead judge whether the count read is enough; also false
// when the index can't be opened.
bool ReadHead(const std::string& index, IndexHead* head) {
  FILE* file = std::fopen(index.c_str(), "rb");
  if (!file) return false;
  unsigned char bytes[16];
  size_t n = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  return ReadIndexHead(bytes, n, head);
}

// The folder's range and count: from its index while that is there and no
// older than the log, else from the log (a folder never opened since messages
// arrived has no index yet).
IndexHead FolderHead(const ConfRec& rec, const std::string& log) {
  IndexHead head;
  std::string index = WithExtension(log, ".ind");
  long long logTime = WriteTime(log);
  // The index is used when its write time is no earlier than the log's; when the log's time can't
  // be read (-1), any index that reads is taken.
  if (ReadHead(index, &head) && (logTime < 0 || WriteTime(index) >= logTime)) return head;
  // Clears whatever a failed or stale index read left, so a log that can't be opened gives zeros.
  head = IndexHead();
  FILE* file = fopen_rlock(log.c_str(), FO_BINARY | FO_QUIET);
  if (!file) return head;
  std::unique_ptr<LogReader> reader(new LogReader());
  LogReaderOpen(*reader, StdioSource(file), (rec.flags & CONF_SCRAMBLED) != 0);
  // rec.name need not end in a zero: at most its field's bytes are copied into a zeroed buffer one
  // longer, so a name filling the whole field still ends in one.
  char name[sizeof rec.name + 1] = {};
  std::memcpy(name, rec.name, strnlen(rec.name, sizeof rec.name));
  head = CountLogMessages(*reader, name);
  // The reader is closed before the file it reads from.
  LogReaderClose(*reader);
  fileclose(file);
  return head;
}

// ---- the dialog ----

struct StatsDialog {
  // Filled once by FillStats during OnInit, then read by drawing, saving and printing.
  std::vector<std::string> lines;
  StatsTotals totals;
};

// Null until OnInit stores the state, which is why DrawStatsLine checks it.
StatsDialog* StateOf(HWND dialog) { return reinterpret_cast<StatsDialog*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

void OnInit(HWND dialog, StatsDialog* state) {
  // Stored before the list is filled, so draw requests from then on find the lines.
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  // FillStats pumps messages while it works, so the totals stay hidden and Print and Save disabled
  // until every line and total is in place.
  for (int control : {IDC_STATS_TOTAL_FOLDERS, IDC_STATS_TOTAL_SIZE, IDC_STATS_TOTAL_MESSAGES})
    ShowWindow(GetDlgItem(dialog, control), SW_HIDE);
  EnableWindow(GetDlgItem(dialog, IDC_STATS_PRINT), FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_STATS_SAVE), FALSE);
  FillStats(&state->lines, &state->totals);
  HWND list = GetDlgItem(dialog, IDC_STATS_LIST);
  for (const std::string& line : state->lines)
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  // The statics' own texts are the formats.
  char format[128], text[160];
  // The static's text is used as a printf format. Its conversions must match the arguments given:
  // int folders, unsigned long K, and long messages.
  GetDlgItemTextA(dialog, IDC_STATS_TOTAL_FOLDERS, format, sizeof format);
  std::snprintf(text, sizeof text, format, state->totals.folders);
  SetDlgItemTextA(dialog, IDC_STATS_TOTAL_FOLDERS, text);
  ShowWindow(GetDlgItem(dialog, IDC_STATS_TOTAL_FOLDERS), SW_SHOW);
  GetDlgItemTextA(dialog, IDC_STATS_TOTAL_SIZE, format, sizeof format);
  std::snprintf(text, sizeof text, format, static_cast<unsigned long>(state->totals.bytes / 1024));
  SetDlgItemTextA(dialog, IDC_STATS_TOTAL_SIZE, text);
  ShowWindow(GetDlgItem(dialog, IDC_STATS_TOTAL_SIZE), SW_SHOW);
  GetDlgItemTextA(dialog, IDC_STATS_TOTAL_MESSAGES, format, sizeof format);
  std::snprintf(text, sizeof text, format, state->totals.messages);
  SetDlgItemTextA(dialog, IDC_STATS_TOTAL_MESSAGES, text);
  ShowWindow(GetDlgItem(dialog, IDC_STATS_TOTAL_MESSAGES), SW_SHOW);
  EnableWindow(GetDlgItem(dialog, IDC_STATS_PRINT), TRUE);
  EnableWindow(GetDlgItem(dialog, IDC_STATS_SAVE), TRUE);
}

// The left edge of a header static, in the list's client coordinates.
int ColumnOf(HWND dialog, HWND list, int header, bool right) {
  RECT rect;
  GetWindowRect(GetDlgItem(dialog, header), &rect);
  POINT point = {right ? rect.right : rect.left, rect.top};
  ScreenToClient(list, &point);
  return point.x;
}

void DrawStatsLine(HWND dialog, const DRAWITEMSTRUCT* item) {
  StatsDialog* state = StateOf(dialog);
  // itemID is -1 when the list is empty and only the focus is drawn; an index past the lines draws
  // nothing.
  if (!state || item->itemID == static_cast<UINT>(-1) || item->itemID >= state->lines.size()) return;
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  HDC dc = item->hDC;
  FillRect(dc, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  std::string line = state->lines[item->itemID];
  std::vector<std::string> fields;
  size_t at = 0;
  // Splits at most five fields, so a fifth keeps any later tabs; a line with fewer tabs gives
  // fewer fields, and the loop below draws only those it has.
  while (fields.size() < 5) {
    size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) break;
    at = tab + 1;
  }
  char name[120];
  // Cut to 119 characters plus the terminator.
  lstrcpynA(name, fields[0].c_str(), sizeof name);
  if (isnewsfolder(name)) {
    while (char* dotted = std::strstr(name, "/.")) std::memmove(dotted, dotted + 2, std::strlen(dotted + 2) + 1);
    strtr(name, '/', '.');
  }
  FixNameCase(name);
  HWND list = item->hwndItem;
  RECT cell = item->rcItem;
  cell.left = ColumnOf(dialog, list, IDC_STATS_FOLDER, false);
  DrawTextA(dc, name, -1, &cell, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  const int headers[] = {IDC_STATS_FIRST, IDC_STATS_LAST, IDC_STATS_MESSAGES, IDC_STATS_SIZE};
  for (size_t i = 1; i < fields.size() && i <= 4; ++i) {
    RECT number = item->rcItem;
    // Field i is drawn right-aligned in an 80-pixel cell ending at the right edge of header i-1.
    number.right = ColumnOf(dialog, list, headers[i - 1], true);
    number.left = number.right - 80;
    DrawTextA(dc, fields[i].c_str(), -1, &number, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &item->rcItem);
}

void SaveLines(HWND dialog) {
  StatsDialog* state = StateOf(dialog);
  char path[MAX_PATH] = "";
  if (!PromptSaveFileName(dialog, "Save As", path, "All Files\0*.*\0", nullptr)) return;
  FILE* file = fopen_w(path, 0);
  if (!file) {
    WarnBoxF("Can't open '%s'", path);
    return;
  }
  bool ok = true;
  // The write runs before the && so every line is still tried after one fails; each line writes at
  // least its "\n", so success is more than zero.
  for (const std::string& line : state->lines) ok = std::fprintf(file, "%s\n", line.c_str()) > 0 && ok;
  // A flush error is caught here because fileclose's result is not checked.
  ok = std::fflush(file) == 0 && ok;
  fileclose(file);
  if (!ok) WarnBoxF("Unable to write '%s'", path);
}

void PrintLines(HWND dialog) {
  StatsDialog* state = StateOf(dialog);
  PRINTDLGA print = {};
  print.lStructSize = sizeof print;
  print.hwndOwner = dialog;
  // PD_RETURNDC makes the dialog return a printer DC, which is deleted below along with the
  // devmode and devnames handles.
  print.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
  if (!PrintDlgA(&print) || !print.hDC) return;
  HDC dc = print.hDC;
  DOCINFOA doc = {};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "MessageBase Statistics";
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
  int pageHeight = GetDeviceCaps(dc, VERTRES);
  // A tab stop every eight average character widths.
  int tab = metrics.tmAveCharWidth * 8;
  if (StartDocA(dc, &doc) > 0) {
    // Starting at the page height makes the first line open a page; an empty list starts and ends
    // no page and gives an empty document.
    int y = pageHeight;
    for (const std::string& line : state->lines) {
      if (y + lineHeight > pageHeight) {
        if (y != pageHeight) EndPage(dc);
        StartPage(dc);
        y = 0;
      }
      TabbedTextOutA(dc, 0, y, line.c_str(), static_cast<int>(line.size()), 1, &tab, 0);
      y += lineHeight;
    }
    if (y != pageHeight) EndPage(dc);
    EndDoc(dc);
  }
  DeleteDC(dc);
  if (print.hDevMode) GlobalFree(print.hDevMode);
  if (print.hDevNames) GlobalFree(print.hDevNames);
}

INT_PTR OnCommand(HWND dialog, int id) {
  switch (id) {
    case IDOK:
    // Both Close and Escape end the dialog with IDOK.
    case IDCANCEL: EndDialog(dialog, IDOK); return TRUE;
    case IDC_STATS_SAVE: SaveLines(dialog); return TRUE;
    case IDC_STATS_PRINT: PrintLines(dialog); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK ShowStatsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: OnInit(dialog, reinterpret_cast<StatsDialog*>(lParam)); return TRUE;
    // Every list item is 16 pixels high.
    case WM_MEASUREITEM: reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 16; return TRUE;
    case WM_DRAWITEM: DrawStatsLine(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_COMMAND: return OnCommand(dialog, LOWORD(wParam));
    default: return FALSE;
  }
}

}  // namespace

void FillStats(std::vector<std::string>* lines, StatsTotals* totals) {
  // The outputs are cleared first, so a missing conf.ww or a failed read leaves no lines and zero
  // totals.
  lines->clear();
  *totals = StatsTotals();
  FILE* file = fopen_rlock(DataDirPath("conf.ww").c_str(), FO_BINARY | FO_QUIET);
  if (!file) return;
  // Paired with the EndWait below on every path after the file opened.
  BeginWait();
  VirtualArray list("Statistics", sizeof(ConfRec));
  uint32_t header = 0;
  ConfFileResult result = ReadConfList(file, list, &header);
  fileclose(file);
  if (result == CONFFILE_OK) {
    for (int i = 0; i < list.Count(); ++i) {
      const ConfRec* rec = static_cast<ConfRec*>(list.At(i));
      char name[sizeof rec->name + 1] = {};
      std::memcpy(name, rec->name, strnlen(rec->name, sizeof rec->name));
      FixNameCase(name);
      uint64_t bytes = 0;
      IndexHead head;
      std::string log = FolderLog(rec->baseName);
      // A folder without a log path still gets a line and counts in the totals, with zero numbers
      // and a size of CountedFolderBytes(0).
      if (!log.empty()) {
        long long size = FileLength(log);
        // A zero or negative length, as for a missing file, adds nothing.
        if (size > 0) bytes += static_cast<uint64_t>(size);
        for (const char* extension : kCountedExtensions) {
          std::string path = WithExtension(log, extension);
          size = FileLength(path);
          if (size > 0) bytes += static_cast<uint64_t>(size);
        }
        head = FolderHead(*rec, log);
      }
      uint64_t counted = CountedFolderBytes(bytes);
      // The totals add the counted size, so the total K matches the sum of the lines rather than
      // the raw bytes.
      totals->Add(counted, head.count);
      lines->push_back(
          StatsLine(name, static_cast<uint32_t>(head.first), static_cast<uint32_t>(head.last), head.count, counted));
      PumpMessages();
      // Pumping between folders lets a cancel set g_app.cancelTask; the break keeps the lines made
      // so far.
      if (g_app.cancelTask) break;
    }
  }
  EndWait();
}

void ShowStats() {
  // The state lives on this stack frame and reaches WM_INITDIALOG as the lParam below, so the
  // dialog must be done with it before dialogBox returns.
  StatsDialog state;
  HINSTANCE module = g_app.instance ? g_app.instance : GetModuleHandleA(nullptr);
  g_ui.dialogBox(module, "ShowStats", g_app.mainWindow, ShowStatsProc, reinterpret_cast<LPARAM>(&state));
}

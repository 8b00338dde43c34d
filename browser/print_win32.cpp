// Print: the open message, the thread list's selection or the address book's
// report, laid into one hidden print document and sent to the printer; the
// printer and page set-up kept between jobs; Save As of messages.
#include <windows.h>
// After <windows.h>: the dialog records need its types.
#include <commdlg.h>
#include <cderr.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "app/browser_state.h"
#include "browser/browser.h"
#include "browser/list_window.h"
#include "browser/print_margins.h"
#include "browser/thread_list.h"
#include "compose/addr_book_window.h"
#include "compose/message_view.h"
#include "core/debuglog.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/resstr.h"
#include "compose/editor_internal.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/message_ops.h"
#include "msgbase/records.h"
#include "msgbase/topic_log.h"
#include "online/review_text.h"
#include "msgbase/topic_open.h"
#include "resources/browser_ids.h"
#include "resources/command_ids.h"
#include "wrx/wrx.h"

namespace {

// The print document lives in a hidden window of its own, so that a job
// never shows on the screen.
HWND g_printHost = nullptr;
HWND g_printDocument = nullptr;
std::vector<long> g_printNumbers;

void CollectForPrint(bool, int indexSlot, int) {
  if (auto* rec = static_cast<MsgIndexRec*>(LogCva.At(indexSlot))) g_printNumbers.push_back(rec->number);
}

// The printer and paper chosen last, shared by Print and Page Setup.
PRINTDLGA g_printSetup;
bool g_printSetupUsed = false;

void FreeHandle(HGLOBAL& handle) {
  if (handle) GlobalFree(handle);
  handle = nullptr;
}

// Asks for a printer in the print dialog, or, for Page Setup (getDefaults),
// takes the one held (the system's default the first time) without a
// dialog. Non-zero when one is chosen.
int printsetup(bool getDefaults) {
  DebugLogF("printsetup: firsttime=%s\n", g_printSetupUsed ? "FALSE" : "TRUE");
  if (!g_printSetupUsed) {
    std::memset(&g_printSetup, 0, sizeof g_printSetup);
    g_printSetup.lStructSize = sizeof g_printSetup;
    g_printSetupUsed = true;
  }
  g_printSetup.hwndOwner = g_shell.frame;
  g_printSetup.Flags = PD_NOSELECTION | PD_NOPAGENUMS;
  if (getDefaults) {
    DebugLogF("printsetup: get defaults || toolbar invoked\n");
    if (g_printSetup.hDevNames) return 1;
    g_printSetup.Flags |= PD_RETURNDEFAULT;
    // The default printer's handles are new ones.
    FreeHandle(g_printSetup.hDevMode);
  }
  DebugLogF("printsetup: PrintDlg()\n");
  const BOOL chosen = g_printHooks.printDlg(&g_printSetup);
  DebugLogF("printsetup: PrintDlg(), returned %d\n", chosen);
  if (!chosen) {
    const DWORD code = CommDlgExtendedError();
    if (code) {
      char text[96];
      std::snprintf(text, sizeof text, "PrintDlg failed, CommDlgExtendedErrorCode=0x%08lx", static_cast<unsigned long>(code));
      DebugLogF("%s\n", text);
      msgwarn(text);
    }
  }
  DebugLogF("printsetup: end\n");
  return chosen;
}

// The printer names held, read from the names block.
bool HeldPrinter(std::string* driver, std::string* device, std::string* port) {
  if (!g_printSetup.hDevNames) return false;
  const auto* names = static_cast<const DEVNAMES*>(GlobalLock(g_printSetup.hDevNames));
  if (!names) return false;
  const char* base = reinterpret_cast<const char*>(names);
  *driver = base + names->wDriverOffset;
  *device = base + names->wDeviceOffset;
  *port = base + names->wOutputOffset;
  GlobalUnlock(g_printSetup.hDevNames);
  return !device->empty();
}

// The paper and its orientation held for the printer, given to the print
// document; false when none is held.
bool SetHeldPaper() {
  const auto* mode = g_printSetup.hDevMode ? static_cast<const DEVMODEA*>(GlobalLock(g_printSetup.hDevMode)) : nullptr;
  if (!mode) return false;
  const int paper = mode->dmPaperSize, orientation = mode->dmOrientation;
  GlobalUnlock(g_printSetup.hDevMode);
  WrxSetPaperSize(g_printDocument, paper, orientation, 0);
  return true;
}

// The print document's state word (its window's first long): 0 once the
// control has let its state go, and the window is then made anew.
LONG_PTR PrintDocumentState() { return IsWindow(g_printDocument) ? GetWindowLongPtrA(g_printDocument, 0) : 0; }

bool printstart() {
  if (!printsetup(false)) return false;
  DebugLogF("printstart: #0 - Start\n");
  if (!IsWindow(g_printHost))
    g_printHost = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 640, 480, g_shell.frame, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
  if (!g_printHost) return false;
  if (!PrintDocumentState()) {
    if (IsWindow(g_printDocument)) DestroyWindow(g_printDocument);
    g_printDocument = ResetMessageView(g_printHost);
  }
  DebugLogF("printstart: #1 - GetWindowLong(0)==%lu\n", static_cast<unsigned long>(PrintDocumentState()));
  if (!g_printDocument) return false;
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1);
  SetWrxBuffer(g_printDocument, empty, 0, nullptr, 0);
  if (empty) GlobalFree(empty);
  // The emptied document holds none of the fonts an earlier job made: the
  // next markup makes its own, or its links fall back to the plain font.
  ++g_viewBuildCount;
  DebugLogF("printstart: #2\n");
  std::string driver, device, port;
  if (HeldPrinter(&driver, &device, &port)) {
    WrxSetPrinter(g_printDocument, device.c_str(), driver.c_str(), port.c_str(), g_printSetup.hDevMode);
    DebugLogF("printstart: #4\n");
  } else {
    WrxSetPrinter(g_printDocument, "", "", "", nullptr);
    DebugLogF("printstart: #3\n");
  }
  if (!WrxHasPrinter(g_printDocument)) {
    msgwarnid(IDS_NO_PRINTER);
    return false;
  }
  if (SetHeldPaper()) DebugLogF("printstart: #5\n");
  int m[4];
  if (printmargins::Parse(g_user.printerMargin, m)) {
    SetWrxMargins(g_printDocument, m[0], m[1], m[2], m[3], 0);
    DebugLogF("printstart: #6 - lm=%d, rm=%d, tm=%d, bm=%d\n", m[0], m[1], m[2], m[3]);
  }
  DebugLogF("printstart: #7\n");
  return true;
}

void PrintOrSaveFolder(bool toPrinter);

// The filled print document to paper.
void printterm() {
  DebugLogF("printterm: #8 - GetWindowLong(0)==%lu\n", static_cast<unsigned long>(PrintDocumentState()));
  WrxPrint(g_printDocument, 0);
}

// The message file opened for appending, no one else writing it meanwhile;
// told and null when it cannot be.
FILE* OpenMessageFile() {
  const char* path = g_user.messageFile;
  HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  FILE* file = nullptr;
  if (h != INVALID_HANDLE_VALUE) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_BINARY);
    file = fd >= 0 ? _fdopen(fd, "ab") : nullptr;
    if (!file && fd >= 0) _close(fd);
    else if (fd < 0) CloseHandle(h);
  }
  if (!file) {
    char text[MAX_PATH + 32];
    std::snprintf(text, sizeof text, "Can't open '%s'", path);
    msgwarn(text);
  }
  return file;
}

long DocumentLines() {
  WrxFieldRec field{};
  field.size = sizeof field;
  return GetWrxField(g_printDocument, &field) ? field.lineCount : 0;
}

std::string DocumentLine(long line, unsigned char* firstFont) {
  char text[512] = "";
  unsigned char ids[1] = {0};
  if (GetWrxLine(g_printDocument, line, text, sizeof text, ids, sizeof ids) < 0) return std::string();
  if (firstFont) *firstFont = ids[0];
  return text;
}

bool Blank(const std::string& line) { return line.find_first_not_of(" \t\r\n") == std::string::npos; }
// A header line as the display lays it out for print: a label ending in a
// colon (padded with blanks in the editor's review), then tabs.
bool HeaderLine(const std::string& line) {
  const size_t tab = line.find('\t');
  if (tab == std::string::npos || tab == 0) return false;
  const size_t end = line.find_last_not_of(' ', tab - 1);
  return end != std::string::npos && line[end] == ':';
}

// How wide a header label prints in the document's font `fontId`, in twips,
// measured on the printer the job goes to (the screen without one).
class LabelRuler {
 public:
  explicit LabelRuler(int fontId) {
    std::string driver, device, port;
    if (HeldPrinter(&driver, &device, &port)) {
      const auto* mode = g_printSetup.hDevMode ? static_cast<const DEVMODEA*>(GlobalLock(g_printSetup.hDevMode)) : nullptr;
      dc_ = CreateICA(driver.c_str(), device.c_str(), port.c_str(), mode);
      if (mode) GlobalUnlock(g_printSetup.hDevMode);
    }
    if (!dc_) {
      dc_ = GetDC(nullptr);
      screen_ = true;
    }
    char face[32] = "";
    int size = 10;
    DWORD style = 0;
    if (!dc_ || !GetWrxFontInfo(g_printDocument, fontId, face, &size, &style)) return;
    font_ = CreateFontA(-MulDiv(size > 0 ? size : 10, GetDeviceCaps(dc_, LOGPIXELSY), 72), 0, 0, 0,
                        (style & 2) ? FW_BOLD : FW_NORMAL, (style & 4) ? TRUE : FALSE, 0, 0, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face[0] ? face : "Arial");
    if (font_) old_ = SelectObject(dc_, font_);
  }
  ~LabelRuler() {
    if (old_) SelectObject(dc_, old_);
    if (font_) DeleteObject(font_);
    if (dc_ && screen_) ReleaseDC(nullptr, dc_);
    else if (dc_) DeleteDC(dc_);
  }
  int Twips(const char* label) const {
    SIZE extent{};
    if (!font_ || !GetTextExtentPoint32A(dc_, label, lstrlenA(label), &extent)) return 0;
    return MulDiv(extent.cx, 1440, std::max(1, GetDeviceCaps(dc_, LOGPIXELSX)));
  }
  LabelRuler(const LabelRuler&) = delete;
  LabelRuler& operator=(const LabelRuler&) = delete;

 private:
  HDC dc_ = nullptr;
  bool screen_ = false;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// A printed header turns a label's ": " into three, two or one tabs by the
// label's length, which lines the values up only where tab stops lie about
// three characters apart: the header lines from `from` get stops so spaced,
// measured in their own font.
void AlignHeaderValues(long from) {
  const long lines = DocumentLines();
  // The empty lines before the header are set too: the header's first line
  // may carry on the paragraph an empty line opened.
  const long start = from;
  while (from < lines && Blank(DocumentLine(from, nullptr))) ++from;
  unsigned char font = 0;
  if (from >= lines || !HeaderLine(DocumentLine(from, &font))) return;
  long last = from;
  while (last + 1 < lines && HeaderLine(DocumentLine(last + 1, nullptr))) ++last;
  const LabelRuler ruler(font);
  // The labels as they stand, each with the tabs after it; where no spacing
  // serves them all (a long label), the usual ones.
  std::vector<printmargins::HeaderLabel> labels;
  for (long line = from; line <= last; ++line) {
    const std::string text = DocumentLine(line, nullptr);
    const size_t tab = text.find('\t');
    const size_t value = text.find_first_not_of('\t', tab);
    labels.push_back({ruler.Twips(text.substr(0, tab).c_str()), static_cast<int>(std::min<size_t>(value, text.size()) - tab)});
  }
  int step = printmargins::HeaderTabStep(labels);
  if (step <= 0) {
    labels.clear();
    for (const char* label : printmargins::kAlignedLabels)
      labels.push_back({ruler.Twips(label), printmargins::TabsAfter(label)});
    step = printmargins::HeaderTabStep(labels);
  }
  if (step <= 0) return;
  // From the last line up: setting a paragraph's stops rewraps it, and the
  // lines after it may be numbered anew.
  for (long line = last; line >= start; --line) {
    SelectWrxText(g_printDocument, line, 0, line, 0x7fffffff, 0);
    for (int k = 1; k <= 3; ++k) WrxSetTab(g_printDocument, 0, step * k, 0);
  }
  DeselectWrxText(g_printDocument, 0);
}

void printmsg(long number) {
  const char* folder = g_topic.openName;
  const long from = std::max(0L, DocumentLines() - 1);
  BuildMessageDisplay(g_printDocument, sameservice(folder, "dvn"), MessagesHaveOwnHeader(folder), number, true, false);
  AlignHeaderValues(from);
  DebugLogF("printmsg: #8 - GetWindowLong(0)==%lu\n", static_cast<unsigned long>(PrintDocumentState()));
}

// Each message of the current set as the walk opens its folder.
void PrintSetMessage(bool, int indexSlot, int) {
  if (auto* rec = static_cast<MsgIndexRec*>(LogCva.At(indexSlot))) printmsg(rec->number);
}

void PrintActive() {
  // The print document is built as the view is: not while the view's build waits.
  if (RunAfterViewBuild(PrintActive)) return;
  if (g_browser.open && g_browser.composite && g_shellOps.ActiveChildKind() != ActiveChild::BookmarkManager) {
    PrintOrSaveFolder(true);
    return;
  }
  if (!printstart()) return;
  // The print dialog's closing paints the windows it covered before the job
  // takes the program's time.
  PumpMessages();
  switch (g_shellOps.ActiveChildKind()) {
    case ActiveChild::AddressBook: AddressBookReport(g_printDocument); break;
    case ActiveChild::BookmarkManager: ForEachBookmarkedMessage(PrintSetMessage, true); break;
    case ActiveChild::Editor:
      if (EditorState* editor = EditorStateOf(g_shellOps.WindowOf(ActiveChild::Editor))) {
        BuildReviewText(editor, g_printDocument);
        AlignHeaderValues(0);
      }
      break;
    default:
      if (!g_browser.open || !g_topic.log) break;
      g_printNumbers.clear();
      ApplyToSelection(CollectForPrint, false);
      for (long number : g_printNumbers) printmsg(number);
      break;
  }
  printterm();
}

}  // namespace

void PrintListBox(HWND window, bool isListBox, bool isFileList) {
  if (!IsWindow(window) || !printstart()) return;
  auto add = [](const std::string& line) { WrxInsertString(g_printDocument, (line + "\r\n").c_str(), -1, -1, 0); };
  if (!isListBox) {
    // An edit control's lines whole, not cut at a fixed length.
    const int count = static_cast<int>(SendMessageA(window, EM_GETLINECOUNT, 0, 0));
    for (int k = 0; k < count; ++k) {
      const LRESULT start = SendMessageA(window, EM_LINEINDEX, static_cast<WPARAM>(k), 0);
      const LRESULT length = start < 0 ? 0 : SendMessageA(window, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
      // The first word of the buffer tells the control its size.
      std::string line(std::max<size_t>(static_cast<size_t>(length), sizeof(WORD)) + 1, '\0');
      *reinterpret_cast<WORD*>(line.data()) = static_cast<WORD>(std::min<LRESULT>(length, 0xFFFF));
      const LRESULT got =
          length ? SendMessageA(window, EM_GETLINE, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(line.data())) : 0;
      line.resize(static_cast<size_t>(got));
      add(line);
    }
  } else {
    const int rows = static_cast<int>(SendMessageA(window, LB_GETCOUNT, 0, 0));
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    const bool strings = (style & LBS_HASSTRINGS) || !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE));
    for (int row = 0; row < rows; ++row) {
      std::string text;
      if (isFileList && FileListRowText(window, row, 99, true, &text)) {
      } else if (strings) {
        const LRESULT length = SendMessageA(window, LB_GETTEXTLEN, row, 0);
        std::vector<char> buffer(length > 0 ? static_cast<size_t>(length) + 1 : 1, 0);
        if (length > 0) SendMessageA(window, LB_GETTEXT, row, reinterpret_cast<LPARAM>(buffer.data()));
        text = buffer.data();
      } else if (const auto* data = reinterpret_cast<const char*>(SendMessageA(window, LB_GETITEMDATA, row, 0));
                 data && data != reinterpret_cast<const char*>(LB_ERR)) {
        text = data;
      }
      add(text);
    }
  }
  printterm();
}

namespace {

// "iMeasure" 1 is inches; anything else metric.
bool MetricUnits() { return GetProfileIntA("Intl", "iMeasure", 1) != 1; }

int PageSetup() {
  DebugLogF("printsetup: start\n");
  const bool metric = MetricUnits();
  if (!printsetup(true)) return 0;
  PAGESETUPDLGA page{};
  page.lStructSize = sizeof page;
  page.hwndOwner = g_shell.frame;
  page.Flags = PSD_DISABLEPRINTER | (metric ? PSD_INHUNDREDTHSOFMILLIMETERS : PSD_INTHOUSANDTHSOFINCHES);
  page.hDevMode = g_printSetup.hDevMode;
  page.hDevNames = g_printSetup.hDevNames;
  int stored[4];
  const bool haveMargins = printmargins::Parse(g_user.printerMargin, stored);
  if (haveMargins) {
    page.Flags |= PSD_MARGINS;
    page.rtMargin.left = printmargins::ToDialog(stored[0], metric);
    page.rtMargin.right = printmargins::ToDialog(stored[1], metric);
    page.rtMargin.top = printmargins::ToDialog(stored[2], metric);
    page.rtMargin.bottom = printmargins::ToDialog(stored[3], metric);
  }
  const BOOL ok = g_printHooks.pageSetupDlg(&page);
  // The dialog may hand back new handles for the printer it kept.
  g_printSetup.hDevMode = page.hDevMode;
  g_printSetup.hDevNames = page.hDevNames;
  if (!ok) {
    if (const DWORD code = CommDlgExtendedError()) {
      char text[96];
      std::snprintf(text, sizeof text, "PageSetupDlg failed, CommDlgExtendedErrorCode=0x%08lx", static_cast<unsigned long>(code));
      DebugLogF("%s\n", text);
      msgwarn(text);
    }
    return 0;
  }
  const long shown[4] = {page.rtMargin.left, page.rtMargin.right, page.rtMargin.top, page.rtMargin.bottom};
  int margins[4];
  for (int k = 0; k < 4; ++k)
    margins[k] = printmargins::FromDialog(int(shown[k]), haveMargins ? stored[k] : -1, metric);
  std::snprintf(g_user.printerMargin, sizeof g_user.printerMargin, "%s", printmargins::Format(margins).c_str());
  SaveSettings();
  DebugLogF("PageSetup: margins set\n");
  return 1;
}

void PageSetupCommand() { PageSetup(); }

// Every message of the open composite folder, one line each, to the printer
// or appended to the message file.
void PrintOrSaveFolder(bool toPrinter) {
  FILE* file = nullptr;
  if (toPrinter) {
    if (!printstart()) return;
    // Each entry goes in as a message line does, its links styled.
    SetMessageFonts(g_printDocument, true);
  } else if (!(file = OpenMessageFile())) {
    return;
  }
  for (int slot = 0; slot < LogCva.Count(); ++slot) {
    const auto* rec = static_cast<MsgIndexRec*>(LogCva.At(slot));
    if (!rec || !scanmsg(rec->number) || g_logReader.remaining < 1) continue;
    const long n = readmsgline(g_logReader);
    if (n <= 0) continue;
    std::string line(g_logReader.line, g_logReader.lineLength);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (toPrinter) {
      g_messageViewHooks.markupMessageText(g_printDocument, line.c_str(), false);
    } else {
      std::fprintf(file, "%s\n", line.c_str());
    }
  }
  if (toPrinter) {
    printterm();
  } else {
    std::fclose(file);
  }
}

int g_saveForm = 0;  // 0 the original form, 1 the log's own form
void WriteSelected(bool, int indexSlot, int) {
  if (auto* rec = static_cast<MsgIndexRec*>(LogCva.At(indexSlot))) WriteBatchMessage(rec->number, g_saveForm == 1);
}

void SaveAsCommand() {
  if (g_shellOps.ActiveChildKind() == ActiveChild::AddressBook) {
    if (HWND book = g_shellOps.WindowOf(ActiveChild::AddressBook)) SendMessageA(book, WM_COMMAND, IDM_SAVE_AS, 0);
    return;
  }
  if (!g_browser.open || !g_topic.log) return;
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s", g_user.messageFile);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = g_shell.frame;
  ofn.lpstrFilter = "Original Message Format\0*.*\0PL Message Format\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrTitle = "Save As";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!g_printHooks.saveFileName(&ofn)) return;
  if (std::strcmp(path, g_user.messageFile) != 0) {
    std::snprintf(g_user.messageFile, sizeof g_user.messageFile, "%s", path);
    SaveSettings();
  }
  // The manager's lines come from their own folders, whatever the browser shows.
  if (g_browser.composite && g_shellOps.ActiveChildKind() != ActiveChild::BookmarkManager) {
    PrintOrSaveFolder(false);
    return;
  }
  FILE* file = OpenMessageFile();
  if (!file) return;
  g_saveForm = ofn.nFilterIndex == 2 ? 1 : 0;
  g_batchFile = file;
  ApplyToSelection(WriteSelected, false);
  g_batchFile = nullptr;
  std::fclose(file);
}

}  // namespace

const PrintHooks kDefaultPrintHooks = {PrintDlgA, PageSetupDlgA, GetSaveFileNameA};
// A seam for the whole process, replaced by tests.
PrintHooks g_printHooks = kDefaultPrintHooks;

void AddPrintOperations(BrowserOps& ops) {
  ops.PrintActive = PrintActive;
  ops.PageSetup = PageSetupCommand;
  ops.SaveAsCommand = SaveAsCommand;
}

// Print: the open message, the thread list's selection or the address book's
// report, laid into one hidden print document and sent to the printer.
#include <windows.h>

#include <vector>

#include "app/commands_hooks.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/thread_list.h"
#include "compose/addr_book_window.h"
#include "compose/message_view.h"
#include "core/debuglog.h"
#include "core/folder_names.h"
#include "core/resstr.h"
#include "msgbase/records.h"
#include "msgbase/topic_open.h"
#include "resources/browser_ids.h"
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

bool printstart() {
  DebugLogF("printstart: #0 - Start\n");
  if (!IsWindow(g_printHost))
    g_printHost = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 640, 480, g_shell.frame, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
  if (!g_printHost) return false;
  if (!IsWindow(g_printDocument)) g_printDocument = ResetMessageView(g_printHost);
  DebugLogF("printstart: #1 - GetWindowLong(0)==%lu\n", static_cast<unsigned long>(g_printDocument != nullptr));
  if (!g_printDocument) return false;
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1);
  SetWrxBuffer(g_printDocument, empty, 0, nullptr, 0);
  if (empty) GlobalFree(empty);
  DebugLogF("printstart: #2\n");
  WrxSetPrinter(g_printDocument, "", "", "", nullptr);
  DebugLogF("printstart: #3\n");
  if (!WrxHasPrinter(g_printDocument)) {
    msgwarnid(IDS_NO_PRINTER);
    return false;
  }
  DebugLogF("printstart: #7\n");
  return true;
}

void printmsg(long number) {
  const char* folder = g_topic.openName;
  BuildMessageDisplay(g_printDocument, sameservice(folder, "dvn"), MessagesHaveOwnHeader(folder), number, true, false);
  DebugLogF("printmsg: #8 - GetWindowLong(0)==%lu\n", static_cast<unsigned long>(IsWindow(g_printDocument) != 0));
}

// Each message of the current set as the walk opens its folder.
void PrintSetMessage(bool, int indexSlot, int) {
  if (auto* rec = static_cast<MsgIndexRec*>(LogCva.At(indexSlot))) printmsg(rec->number);
}

void PrintActive() {
  if (!printstart()) return;
  switch (g_commandHooks.ActiveChildKind()) {
    case ActiveChild::AddressBook: AddressBookReport(g_printDocument); break;
    case ActiveChild::BookmarkManager: ForEachBookmarkedMessage(PrintSetMessage, true); break;
    default:
      if (!g_browser.open || !g_topic.log) break;
      g_printNumbers.clear();
      ApplyToSelection(CollectForPrint, false);
      for (long number : g_printNumbers) printmsg(number);
      break;
  }
  DebugLogF("printterm: #8 - GetWindowLong(0)==%lu\n", static_cast<unsigned long>(IsWindow(g_printDocument) != 0));
  WrxPrint(g_printDocument, 0);
}

}  // namespace

void InstallPrinting() { g_commandHooks.PrintActive = PrintActive; }

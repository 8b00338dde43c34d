// The address book as a printable document: a heading and one row per entry
// in the store's current order, in three tabbed columns.
#include <windows.h>

#include <string>

#include "compose/addr_book.h"
#include "compose/addr_book_window.h"
#include "compose/message_view.h"
#include "wrx/wrx.h"

namespace {

int LineCount(HWND control) {
  WrxFieldRec field{};
  field.size = sizeof field;
  return GetWrxField(control, &field) ? field.lineCount : 0;
}

// Styles columns [from, to) of a line.
void StyleSpan(HWND control, long line, int from, int to, DWORD style) {
  SelectWrxText(control, line, from, line, to, 0);
  WrxSetCharStyle(control, style, 1, 0);
}

}  // namespace

void AddressBookReport(HWND control) {
  if (!IsWindow(control)) return;
  SetMessageFonts(control, true);
  // Every line goes in as a message line does, so addresses show as links;
  // what a line carries to the next starts afresh.
  ++g_viewBuildCount;
  auto put = [control](const std::string& line) { g_messageViewHooks.markupMessageText(control, line.c_str(), false); };
  // The heading's words are bold and underlined, the gaps between them not.
  constexpr DWORD kHeadingStyle = 3;
  const char* const words[] = {"Name", "Email Address", "Notes"};
  std::string heading;
  for (const char* word : words) heading += (heading.empty() ? "" : "\t") + std::string(word);
  put(heading);
  const long headingLine = LineCount(control) - 1;
  int column = 0;
  for (const char* word : words) {
    const int length = lstrlenA(word);
    StyleSpan(control, headingLine, column, column + length, kHeadingStyle);
    column += length + 1;
  }
  DeselectWrxText(control, 0);
  put("");
  VirtualArray& store = AddressBookStore();
  for (int i = 0; i < store.Count(); ++i) {
    const AddrBookEntry* e = AddressEntryAt(i);
    if (!e) break;
    put(AddressReportLine(*e));
  }
  // Every row of the report gets the two column stops and no others.
  SelectWrxText(control, headingLine, 0, LineCount(control) - 1, 0, 0);
  ClearParaFlags(control, 0);
  WrxSetTab(control, 0, 3100, 0);
  WrxSetTab(control, 0, 7800, 0);
  DeselectWrxText(control, 1);
}

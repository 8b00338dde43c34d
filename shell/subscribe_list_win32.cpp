// The subscribe window's list is the browser's virtual list box; the window
// sits below the browser, so it reaches the list through this table.
#include <windows.h>

#include <cstring>
#include <vector>

#include "browser/vlb.h"
#include "shell/subscribe_list.h"
#include "subscribe/subscribe_window.h"

namespace {
// Multiple-selection mode is set before the row drawer is installed. The drawer reaches the list
// box through lParam after a function-pointer cast, which relies on SubscribeDrawRow and
// VlbDrawCallback having the same signature.
void SetUp(HWND list, SubscribeDrawRow draw) {
  VlbCommand(list, kVlbModeMultiple, 0, 0);
  VlbCommand(list, kVlbSetDrawCallback, 0, reinterpret_cast<LPARAM>(reinterpret_cast<VlbDrawCallback>(draw)));
}
void Reset(HWND list) { VlbCommand(list, kVlbReset, 0, 0); }
void Append(HWND list, const int32_t* values, int count) { VlbAppendRows(list, values, count); }
// The list answers kVlbSelectedRows with -1, -2 or 0 when it has no block to give. Otherwise the
// result is a global memory handle of int32 row numbers, which this function frees. The row count
// comes from the block's size, so a 12-byte block gives 3 rows, and each row is then turned into
// its stored value.
std::vector<uint32_t> SelectedValues(HWND list) {
  std::vector<uint32_t> values;
  const LRESULT result = VlbCommand(list, kVlbSelectedRows, 0, 0);
  if (result == -1 || result == -2 || result == 0) return values;
  HGLOBAL block = reinterpret_cast<HGLOBAL>(result);
  std::vector<int32_t> rows(GlobalSize(block) / sizeof(int32_t));
  if (const void* p = GlobalLock(block)) {
    std::memcpy(rows.data(), p, rows.size() * sizeof(int32_t));
    GlobalUnlock(block);
  }
  GlobalFree(block);
  for (int32_t row : rows) values.push_back(static_cast<uint32_t>(VlbCommand(list, kVlbRowValue, 0, row)));
  return values;
}
void SelectAll(HWND list) { VlbCommand(list, kVlbSelectAll, 0, 0); }
int RowCount(HWND list) { return static_cast<int>(VlbCommand(list, kVlbRowCount, 0, 0)); }
uint32_t RowValue(HWND list, int row) { return static_cast<uint32_t>(VlbCommand(list, kVlbRowValue, 0, row)); }
// The row and the value travel together as a two-int array behind lParam; the value is carried as
// a signed int32 and read back unsigned by RowValue.
void InsertRow(HWND list, int row, uint32_t value) {
  const int32_t pair[2] = {row, static_cast<int32_t>(value)};
  VlbCommand(list, kVlbInsertRow, 0, reinterpret_cast<LPARAM>(pair));
}
void DeleteRow(HWND list, int row) { VlbCommand(list, kVlbDeleteRow, 0, row); }
int Caret(HWND list) { return static_cast<int>(VlbCommand(list, kVlbCaret, 0, 0)); }
void SetCaret(HWND list, int row) { VlbCommand(list, kVlbSetCaretRow, 0, row); }
int TopRow(HWND list) { return static_cast<int>(VlbCommand(list, kVlbTopRow, 0, 0)); }
void SetTopRow(HWND list, int row) { VlbCommand(list, kVlbSetTopRow, 0, row); }
int RowsPerPage(HWND list) { return static_cast<int>(VlbCommand(list, kVlbRowsPerPage, 0, 0)); }
void SelectRow(HWND list, int row) { VlbCommand(list, kVlbSelectRow, 0, row); }
}  // namespace

// The entries follow the order of SubscribeListHooks' fields, since this is aggregate
// initialisation; the last two are the list's notification codes for double-click and selection
// change.
SubscribeListHooks ProgramSubscribeListHooks() {
  return {SetUp,
          Reset,
          Append,
          SelectedValues,
          SelectAll,
          RowCount,
          RowValue,
          InsertRow,
          DeleteRow,
          Caret,
          SetCaret,
          TopRow,
          SetTopRow,
          RowsPerPage,
          SelectRow,
          kVlbNotifyDoubleClick,
          kVlbNotifySelChange};
}

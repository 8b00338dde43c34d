// The subscribe window's list is the browser's virtual list box; the window
// sits below the browser, so it reaches the list through this table.
#include <windows.h>

#include <cstring>
#include <vector>

#include "browser/vlb.h"
#include "shell/subscribe_list.h"
#include "subscribe/subscribe_window.h"

namespace {
void SetUp(HWND list, SubscribeDrawRow draw) {
  VlbCommand(list, kVlbModeMultiple, 0, 0);
  VlbCommand(list, kVlbSetDrawCallback, 0, reinterpret_cast<LPARAM>(reinterpret_cast<VlbDrawCallback>(draw)));
}
void Reset(HWND list) { VlbCommand(list, kVlbReset, 0, 0); }
void Append(HWND list, const int32_t* values, int count) { VlbAppendRows(list, values, count); }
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
}  // namespace

void InstallSubscribeList() {
  g_subscribeListHooks = {SetUp, Reset, Append, SelectedValues, SelectAll, kVlbNotifyDoubleClick, kVlbNotifySelChange};
}

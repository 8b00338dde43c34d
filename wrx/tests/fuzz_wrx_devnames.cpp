// An arbitrary printer names block as a printer dialog might hand it back:
// read only inside its size, and names built from what was read read back
// the same.
#include <cstdint>
#include <string>
#include <vector>

#include "wrx/wrx_dlgmodel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string driver, device, port;
  if (!wrxdlg::ReadDevNames(data, size, &driver, &device, &port)) return 0;
  const std::vector<uint8_t> block = wrxdlg::DevNamesBlock(driver + ".drv", device, port);
  if (block.empty()) return 0;
  std::string d2, v2, p2;
  if (!wrxdlg::ReadDevNames(block.data(), block.size(), &d2, &v2, &p2)) __builtin_trap();
  if (d2 != driver || v2 != device || p2 != port) __builtin_trap();
  return 0;
}

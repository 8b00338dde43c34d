// Feeds arbitrary "security.ww" contents to the rights reader.
#include "core/rights.h"
#include "tests/support/temp_stream.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = testfs::TempStream();
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);  // no bytes may come with no buffer
  std::rewind(file);
  ReadUserRightsFrom(file, "joe");
  std::rewind(file);
  ReadUserRightsFrom(file, "");
  std::fclose(file);
  return 0;
}

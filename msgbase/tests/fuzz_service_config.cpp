// Feeds arbitrary bytes to the service configuration reader as a service
// file, as special.cnf and as a forum name list.
#include <cstdint>
#include <cstdio>

#include "msgbase/service_config.h"
#include "tests/support/temp_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = testfs::TempStream();
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);  // no bytes may come with no buffer
  AllocServiceConfig();
  ResetScriptCommands();
  g_hconf.forumFirstKind = g_hconf.forumOtherKind = false;
  ServiceConfigContext context;
  context.administratorMode = size % 2 == 0;
  context.moderatedFolder = size % 3 == 0;
  context.delnewsFolder = size % 5 == 0;
  std::rewind(file);
  ReadForumKind(file);
  std::rewind(file);
  ReadServiceConfigLines(file, static_cast<int>(size & 1), context);
  std::rewind(file);
  ReadScriptCommandLines(file, 0, context);
  std::fclose(file);
  FreeServiceConfig();
  return 0;
}

// Any bytes as a session INI: a load, the connection list, a save and a
// delete never crash or read out of bounds, and what a save writes reads
// back to the same text.
#include <cstdlib>
#include <cstring>
#include <string>

#include "commkit/session/conn_store.h"
#include "commkit/session/ini_text.h"

namespace {
std::string g_file;
std::string g_written;

bool Read(const char*, std::string* bytes, bool* exists) {
  *exists = true;
  *bytes = g_file;
  return true;
}
bool Replace(const char*, const std::string& bytes) {
  g_written = bytes;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_file.assign(reinterpret_cast<const char*>(data), size);
  g_storeHooks = kDefaultStoreHooks;
  g_storeHooks.readFile = Read;
  g_storeHooks.replaceFile = Replace;

  static ConnSession session;
  std::memset(&session, 0, sizeof session);
  ConnLoadSettings(&session, "fuzz.ini", "fuzz", nullptr, 1, 0, 0);
  ConnFreeList(ConnListConnections("fuzz.ini", "fuzz.ini"));
  if (ConnSaveAll(&session, "fuzz.ini", "Saved", 1)) {
    IniText again = IniText::Parse(g_written);
    if (again.Serialise() != g_written) abort();
  }
  ConnDeleteConnection(&session, "Saved", "fuzz.ini");
  BpSys().memFree(session.iniFile);
  return 0;
}

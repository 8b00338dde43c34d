// Macro files of any bytes, read in both platforms' forms; what loads saves
// and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/macros.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  for (bool nt : {true, false}) {
    MacroFile file = ParseMacroFile(bytes, nt);
    if (file.events.size() > MACRO_MAX_EVENTS || file.link.size() > MACRO_LINK_MAX) std::abort();
    if (file.kind != MacroFileKind::Events || file.events.empty()) continue;
    MacroFile again = ParseMacroFile(SerializeMacroFile(file.events, nt), nt);
    if (again.events.size() != file.events.size()) std::abort();
    for (size_t i = 0; i < file.events.size(); ++i)
      if (again.events[i].message != file.events[i].message || again.events[i].paramL != file.events[i].paramL ||
          again.events[i].time != file.events[i].time)
        std::abort();
  }
  return 0;
}

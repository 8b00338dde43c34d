#include "tests/support/tool_skip.h"

#include <cstdio>
#include <cstdlib>

namespace testtools {

std::string SkipLogPath() {
  const char* path = std::getenv("PELMORA_SKIP_LOG");
  if (!path || !*path) return "";
  std::string named = path;
#ifdef _WIN32
  // The script names a Unix path; Wine's Z: drive is the machine's root.
  if (named[0] == '/') named = "Z:" + named;
#endif
  return named;
}

bool NoteMissingTool(const std::string& tool, const std::string& test) {
  const std::string path = SkipLogPath();
  if (!path.empty()) {
    // Binary: the script reads the lines on Linux, without carriage returns.
    if (FILE* log = std::fopen(path.c_str(), "ab")) {
      std::fprintf(log, "%s\t%s\n", tool.c_str(), test.c_str());
      std::fclose(log);
    }
  }
  const char* required = std::getenv("PELMORA_TOOLS_REQUIRED");
  return required && *required && std::string(required) != "0";
}

}  // namespace testtools

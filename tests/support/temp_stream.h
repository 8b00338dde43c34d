// An anonymous temporary file for a test, removed when it is closed.
// std::tmpfile() of the Windows runtime is not safe while several test
// programs run at once (they reach for the same names and can get none, or
// each other's), so there the name carries the process and a count and is
// taken only if nobody has it.
#pragma once
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#endif

namespace testfs {

inline FILE* TempStream() {
#ifdef _WIN32
  static unsigned count = 0;
  const char* dir = std::getenv("TEMP");
  if (!dir || !*dir) dir = std::getenv("TMP");
  std::string base = dir && *dir ? std::string(dir) + "\\" : std::string(".\\");
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string name =
        base + "pl_stream_" + std::to_string(_getpid()) + "_" + std::to_string(++count) + ".tmp";
    const int fd = _open(name.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) continue;
    if (FILE* file = _fdopen(fd, "w+b")) return file;
    _close(fd);
  }
  return nullptr;
#else
  return std::tmpfile();
#endif
}

}  // namespace testfs

// Replacing a stored-connection file where a rename replaces its target.
#include <cstdio>
#include <string>

#include "commkit/session/conn_store.h"

bool StoreReplaceFile(const char* path, const std::string& bytes) {
  std::string temporary = std::string(path) + ".new";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  bool good = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  good = std::fflush(f) == 0 && good;
  good = std::fclose(f) == 0 && good;
  if (good && std::rename(temporary.c_str(), path) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}

std::string StoreInstalledEntry() { return {}; }

char StorePathSeparator() { return '/'; }

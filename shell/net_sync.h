// Keeping several Internet service directories in step: the newest
// configuration file and list.ini are copied into the others. Portable: the
// plan of copies, from what each directory holds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct NetDirFile {
  bool exists = false;
  uint64_t time = 0;  // modification time
};
struct NetDirFiles {
  std::string dir;   // full path, without a trailing separator
  std::string name;  // the directory's own name
  NetDirFile intConfig, config, list;
};
struct NetCopy {
  std::string from, to;
};

// "<name>int" cut to 8 characters, then ".cnf".
std::string NetIntConfigName(const std::string& name);
std::vector<NetCopy> PlanNetSync(const std::vector<NetDirFiles>& dirs);

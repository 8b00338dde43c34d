// The copies that bring every Internet service directory to the newest
// configuration and list.ini.
#include "shell/net_sync.h"

// Appends "int" before cutting to eight characters, so long names lose part or all of the suffix:
// "net" gives "netint.cnf" and "netcom" gives "netcomin.cnf".
std::string NetIntConfigName(const std::string& name) { return (name + "int").substr(0, 8) + ".cnf"; }

std::vector<NetCopy> PlanNetSync(const std::vector<NetDirFiles>& dirs) {
  std::string newestConfig, newestList;
  uint64_t configTime = 0, listTime = 0;
  bool haveConfig = false, haveList = false;
  for (const NetDirFiles& d : dirs) {
    const std::string intPath = d.dir + "\\" + NetIntConfigName(d.name);
    const std::string cnfPath = d.dir + "\\" + d.name + ".cnf";
    // The int-named configuration is examined before the plain one. Only a strictly newer time
    // replaces the candidate, so on equal times the int file and the earlier directory win.
    for (const auto& [file, path] : {std::pair<const NetDirFile&, const std::string&>{d.intConfig, intPath},
                                     std::pair<const NetDirFile&, const std::string&>{d.config, cnfPath}}) {
      if (!file.exists || (haveConfig && file.time <= configTime)) continue;
      haveConfig = true;
      configTime = file.time;
      newestConfig = path;
    }
    if (d.list.exists && (!haveList || d.list.time > listTime)) {
      haveList = true;
      listTime = d.list.time;
      newestList = d.dir + "\\list.ini";
    }
  }
  std::vector<NetCopy> copies;
  for (const NetDirFiles& d : dirs) {
    const std::string intPath = d.dir + "\\" + NetIntConfigName(d.name);
    const std::string cnfPath = d.dir + "\\" + d.name + ".cnf";
    // A directory that holds the newest file gets no copy. Each other directory receives it under
    // its int-named file when that exists, else under the plain name.
    if (haveConfig && newestConfig != intPath && newestConfig != cnfPath)
      copies.push_back({newestConfig, d.intConfig.exists ? intPath : cnfPath});
    const std::string listPath = d.dir + "\\list.ini";
    // list.ini is only replaced, never created, so directories without one are left alone.
    if (haveList && newestList != listPath && d.list.exists) copies.push_back({newestList, listPath});
  }
  return copies;
}

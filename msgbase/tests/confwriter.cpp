// The other instance of the conference-list locking test: takes the list for
// update (waiting while another instance holds it), adds one folder and
// writes the list back. Usage: confwriter <data directory> <folder name>
// With "race <count>" instead of a folder name it is a writer that tries
// without a pause: it takes the list's lock and then conf.ww the moment each
// is free, adds "q:other/<n>" and writes the list in place, <count> times,
// a little apart.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/appstate.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/user_folders.h"

namespace {

int OpenAsSoonAsFree(const std::string& path, int flags) {
  for (;;) {
    int fd = _sopen(path.c_str(), flags | _O_RDWR | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
    if (fd >= 0) return fd;
    if (errno != EACCES) return -1;
  }
}

int Race(const std::string& dir, int count) {
  for (int n = 0; n < count; ++n) {
    Sleep(120);
    int lock = OpenAsSoonAsFree(dir + kConfListLock, _O_CREAT);
    int fd = lock < 0 ? -1 : OpenAsSoonAsFree(dir + "conf.ww", 0);
    FILE* file = fd < 0 ? nullptr : _fdopen(fd, "r+b");
    if (!file) return 5;
    VirtualArray list("race", sizeof(ConfRec), CompareConfEntries);
    uint32_t header = 0;
    if (ReadConfList(file, list, &header) != CONFFILE_OK) return 6;
    ConfRec rec = {};
    std::snprintf(rec.name, sizeof rec.name, "q:other/%d", n);
    std::strncpy(rec.baseName, "other.log", sizeof rec.baseName - 1);
    list.InsertSorted(&rec);
    std::fseek(file, 0, SEEK_SET);
    const bool written = WriteConfList(file, list, header);
    std::fclose(file);
    _close(lock);
    if (!written) return 7;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  if (argc >= 4 && !std::strcmp(argv[2], "race")) return Race(std::string(argv[1]) + "\\", std::atoi(argv[3]));
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDOK; };
  g_ui.setStatusText = [](const char*) {};
  // The directory comes without its trailing backslash, which would quote the
  // closing quote of the command line.
  wsprintfA(g_app.dataDir, "%s\\", argv[1]);
  if (!rdconf(1)) return 3;
  ConfRec rec = {};
  std::strncpy(rec.name, argv[2], sizeof rec.name - 1);
  std::strncpy(rec.baseName, "other.log", sizeof rec.baseName - 1);
  Conferences.InsertSorted(&rec);
  return wtconf() ? 0 : 4;
}

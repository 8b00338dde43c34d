// Holds a file open with a given share mode until told to let go: the other
// process of the locking tests. It sets the event named <held> once it has
// the file and closes it when the event named <release> is set.
// Usage: filehold <path> <excl|denywrite|write> <held> <release>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  int share = _SH_DENYRW;
  if (!std::strcmp(argv[2], "denywrite")) share = _SH_DENYWR;
  HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
  HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[4]);
  if (!held || !release) return 3;
  int fd = _sopen(argv[1], _O_RDWR | _O_CREAT | _O_BINARY, share, _S_IREAD | _S_IWRITE);
  if (fd < 0) return 1;
  SetEvent(held);
  // Bounded, so a test that failed before letting go leaves no process behind.
  WaitForSingleObject(release, 120000);
  _close(fd);
  return 0;
}

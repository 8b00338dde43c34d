// Platform services of the virtual array for host builds: an anonymous stdio
// temporary file, errors on stderr, and a machine of ample memory.
#include "core/virtual_array.h"

#include <cstdlib>
#include <cstring>

namespace {

void ShowError(const char* text) { fprintf(stderr, "%s\n", text); }

void* CreateSwap() { return tmpfile(); }

// Succeeds only when the position is not negative, the seek works and every requested byte
// arrives; a short read counts as failure.
bool ReadSwap(void* file, int32_t pos, void* data, size_t bytes) {
  FILE* f = static_cast<FILE*>(file);
  return pos >= 0 && fseek(f, pos, SEEK_SET) == 0 && fread(data, 1, bytes, f) == bytes;
}

bool WriteSwap(void* file, int32_t pos, const void* data, size_t bytes) {
  FILE* f = static_cast<FILE*>(file);
  // The flush makes a write error that stdio would otherwise hold in its buffer show up in this
  // call's result.
  return pos >= 0 && fseek(f, pos, SEEK_SET) == 0 && fwrite(data, 1, bytes, f) == bytes && fflush(f) == 0;
}

int64_t SwapSize(void* file) {
  FILE* f = static_cast<FILE*>(file);
  // Leaves the file positioned at its end; -1 when the seek fails.
  if (fseek(f, 0, SEEK_END) != 0) return -1;
  return ftell(f);
}

void CloseSwap(void* file) { fclose(static_cast<FILE*>(file)); }

// Reports a fixed 4 GiB (4 << 30 bytes) instead of asking the machine.
uint64_t PhysicalMemory() { return uint64_t(4) << 30; }

void* AllocateBuffer(size_t bytes) { return malloc(bytes); }

}  // namespace

const VirtualArrayHooks kDefaultVirtualArrayHooks = {ShowError, CreateSwap,     ReadSwap,      WriteSwap,
                                                     SwapSize,  CloseSwap,      PhysicalMemory, AllocateBuffer};
VirtualArrayHooks g_virtualArrayHooks = kDefaultVirtualArrayHooks;

void VirtualArray::CreateTempFile(char* out) {
  const char* dir = getenv("TEMP");
  if (!dir || !*dir) dir = getenv("TMP");
  // An unset or empty TEMP falls to TMP, then to /tmp.
  if (!dir || !*dir) dir = "/tmp";
  // The directory is cut to 240 characters, so with "/msw", five digits and ".tmp" the name fits
  // in 260 bytes; rand() % 100000 gives 0 to 99999, zero-padded.
  snprintf(out, 260, "%.240s/msw%05d.tmp", dir, rand() % 100000);
}

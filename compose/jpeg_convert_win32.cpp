// The djpeg front end, built into the program as a library (its entry
// djpeg_main; its exit, fopen, fclose and jpeg_std_error renamed to the
// pl_djpeg_* functions here), run under a guard: a fatal error or an exit
// comes back here instead of ending the program, and the files it opened are
// closed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compose/picture_view.h"

#ifdef PELMORA_HAVE_DJPEG
extern "C" {
#include <jpeglib.h>
int djpeg_main(int argc, char** argv);
}

namespace {

constexpr long kMaxPixels = 16L * 1024 * 1024;

struct Guard {
  void* jump[5];
  int code;
  FILE* open[8];
};
// The decoder's error exit has no argument to carry it; one conversion at a time.
Guard* g_guard = nullptr;

[[noreturn]] void Leave(int code) {
  g_guard->code = code;
  __builtin_longjmp(g_guard->jump, 1);
}

void Quiet(j_common_ptr) {}
void FatalError(j_common_ptr cinfo) {
  jpeg_destroy(cinfo);
  Leave(1);
}

void CloseOpenFiles() {
  for (FILE*& f : g_guard->open)
    if (f) {
      std::fclose(f);
      f = nullptr;
    }
}

// The picture's size from its header, by the library under the same guard.
bool ReadSize(const char* path, long* width, long* height) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  static jpeg_decompress_struct cinfo;
  static jpeg_error_mgr err;
  g_guard->open[0] = f;
  cinfo.err = jpeg_std_error(&err);
  err.error_exit = FatalError;
  err.output_message = Quiet;
  if (__builtin_setjmp(g_guard->jump)) {
    CloseOpenFiles();
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  *width = static_cast<long>(cinfo.image_width);
  *height = static_cast<long>(cinfo.image_height);
  jpeg_destroy_decompress(&cinfo);
  CloseOpenFiles();
  return true;
}

int RunFrontEnd(int argc, char** argv) {
  if (__builtin_setjmp(g_guard->jump)) return g_guard->code;
  return djpeg_main(argc, argv);
}

}  // namespace

extern "C" {
void pl_djpeg_exit(int code) {
  if (!g_guard) std::abort();
  Leave(code);
}
FILE* pl_djpeg_fopen(const char* name, const char* mode) {
  FILE* f = std::fopen(name, mode);
  if (f && g_guard)
    for (FILE*& slot : g_guard->open)
      if (!slot) {
        slot = f;
        break;
      }
  return f;
}
int pl_djpeg_fclose(FILE* f) {
  if (g_guard)
    for (FILE*& slot : g_guard->open)
      if (slot == f) slot = nullptr;
  return std::fclose(f);
}
jpeg_error_mgr* pl_djpeg_std_error(jpeg_error_mgr* err) {
  jpeg_std_error(err);
  err->error_exit = FatalError;
  err->output_message = Quiet;
  return err;
}
}

bool ConvertJpegToBitmap(const char* jpeg, const char* bitmap, bool integerDct) {
  if (g_guard) return false;  // the front end's state is its own: one at a time
  Guard guard{};
  g_guard = &guard;
  long width = 0, height = 0;
  bool ok = ReadSize(jpeg, &width, &height) && width > 0 && height > 0 && width <= kMaxPixels / height;
  if (ok) {
    char program[] = "djpeg.exe", bmp[] = "-bmp", colors[] = "-colors", count[] = "256", dct[] = "-dct";
    char intDct[] = "int", floatDct[] = "float";
    char in[MAX_PATH], out[MAX_PATH];
    lstrcpynA(in, jpeg, sizeof in);
    lstrcpynA(out, bitmap, sizeof out);
    char* argv[] = {program, bmp, colors, count, dct, integerDct ? intDct : floatDct, in, out, nullptr};
    const int code = RunFrontEnd(8, argv);
    // Warnings (2) come from damaged data, such as a truncated file: the
    // picture is made all the same (partly grey); only a fatal error fails.
    ok = code == 0 || code == 2;
    CloseOpenFiles();
  }
  g_guard = nullptr;
  return ok;
}
#else
bool ConvertJpegToBitmap(const char*, const char*, bool) { return false; }
#endif

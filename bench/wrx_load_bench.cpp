// Loads and saves a 20 MB document in a hidden rich-text control, beside
// plain reads and writes of the same bytes in the same run, and prints the
// ratios (the goal for loading: within 3x the raw read). With "repeat N
// file|buffer" it only loads the document N times that way, for a sampling
// profiler.
#include "wrx/wrx.h"
#include "wrx/wrx_block.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "bench/bench_check.h"
#include "bench/bench_clock.h"
#include "bench/bench_dir.h"

namespace {

// Creates or truncates the file and writes it in one WriteFile. It succeeds only if every byte was
// written and the handle closed.
bool RawWrite(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  return CloseHandle(h) && ok;
}

// Reads the whole file in one call into a buffer of its size and returns the count read, or 0 if
// the file cannot be opened. The bytes themselves are discarded.
size_t RawRead(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  std::vector<char> buffer(GetFileSize(h, nullptr));
  DWORD got = 0;
  ReadFile(h, buffer.data(), DWORD(buffer.size()), &got, nullptr);
  CloseHandle(h);
  return got;
}

// The control holds the document's lines, text for text (a last empty line
// after the final line end is allowed).
bool HoldsText(const WrxWindow* w, const std::string& bytes) {
  // Walks the CRLF-separated pieces of `bytes`; each must match the line of the same index in
  // length and text. "ab\r\ncd\r\n" gives "ab" and "cd" and ends with line = 2, so the control may
  // hold two lines, or three with an empty third.
  size_t at = 0;
  int32_t line = 0;
  for (; at < bytes.size(); ++line) {
    const size_t end = bytes.find("\r\n", at);
    const size_t stop = end == std::string::npos ? bytes.size() : end;
    // More pieces than lines fails here, before the line array is indexed.
    if (line >= w->lineCount) return false;
    const WrxLine* l = w->lines[line];
    // memcmp is skipped for empty lines, whose text may be null.
    if (size_t(l->length) != stop - at || (l->length && memcmp(l->text, bytes.data() + at, stop - at) != 0))
      return false;
    at = end == std::string::npos ? bytes.size() : end + 2;
  }
  return w->lineCount == line || (w->lineCount == line + 1 && w->lines[line]->length == 0);
}

void Report(const char* what, double control, double raw) {
  std::printf("%-34s %8.3f s   raw %8.3f s   ratio %6.2f\n", what, control, raw, raw > 0 ? control / raw : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  // "repeat" with a count that atoi reads as 0 falls back to the normal run.
  const int repeats = argc > 2 && strcmp(argv[1], "repeat") == 0 ? atoi(argv[2]) : 0;
  const bool repeatBuffer = repeats > 0 && argc > 3 && strcmp(argv[3], "buffer") == 0;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterWrxClass(instance);
  SetWrxSharedFlags(WRXF_SILENT);
  const std::string tempDir = BenchTempPrefix();
  const std::string text = std::string(tempDir) + "wrxbench.txt";
  const std::string native = std::string(tempDir) + "wrxbench.kvq";

  std::string bytes;
  bytes.reserve(21 << 20);
  const char* words[] = {"message ", "conference ", "topic ", "reply ", "the ", "of ", "offline ", "reader "};
  // The document's size in megabytes: 20 unless given (not with "repeat").
  const double megabytes = argc > 1 && repeats == 0 ? std::max(0.1, atof(argv[1])) : 20;
  // Lines are built until the text reaches `megabytes` MiB; atof's result is raised to at least
  // 0.1.
  for (unsigned i = 0; bytes.size() < size_t(megabytes * (1 << 20)); ++i) {
    std::string line;
    for (unsigned k = 0; line.size() < 64; ++k) line += words[(i * 7 + k * 3) % 8];
    bytes += line;
    bytes += "\r\n";
  }
  std::printf("document: %zu bytes\n", bytes.size());

  // Each figure is the best of three runs, so a busy machine disturbs both
  // sides of a ratio alike.
  auto best = [](auto&& run) {
    double fastest = 1e9;
    for (int i = 0; i < 3; ++i) {
      const double t0 = Now();
      run();
      fastest = std::min(fastest, Now() - t0);
    }
    return fastest;
  };
  size_t expectedLines = 0;
  // One line for each CRLF pair; the search resumes after the pair found.
  for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++expectedLines;
  bool wrote = true;
  // `wrote` stays false once any round fails.
  const double rawWrite = best([&] { wrote = RawWrite(text, bytes) && wrote; });
  size_t readBytes = 0;
  const double rawRead = best([&] { readBytes = RawRead(text); });
  // The ratios below divide by these raw times, so the run stops if the raw write or read failed.
  if (!BenchCheck(wrote && readBytes == bytes.size(), "the raw write and read moved %zu of %zu bytes", readBytes,
                  bytes.size()))
    return BenchExitCode();
  size_t lines = 0;
  Report("split lines only (memory)", best([&] {
           lines = 0;
           // Splits the text in memory without the control. The callback only counts lines and
           // returns true on each call.
           wrxfmt::SplitTextSection(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, 13,
                                    [&lines](const char*, size_t, bool) { return ++lines != 0; });
         }),
         rawRead);
  // One extra line is allowed, for the empty piece after the final CRLF.
  BenchCheck(lines == expectedLines || lines == expectedLines + 1, "split %zu lines, not %zu", lines, expectedLines);

  WrxArgList a{};
  a.width = 600, a.height = 400, a.initialLine = 1, a.inputKind = 'F', a.lineDelimiter = 13, a.saveType = 4;
  a.instance = instance;
  a.style = WRX_HIDDEN;
  strcpy(a.typeface, "Arial");
  a.pointSize = 12;
  HWND hwnd = CreateWrxWindow(&a);
  WrxWindow* w = GetWrxWindow(hwnd);
  // Writes the file, fills a block and loads the document N times from one source. It prints the
  // wall and thread CPU time per load, then checks only the last load.
  if (repeats > 0) {
    if (!RawWrite(text, bytes)) return 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    const double t0 = Now(), cpu0 = ThreadCpuNow();
    for (int i = 0; i < repeats; ++i)
      repeatBuffer ? SetWrxBuffer(hwnd, h, long(bytes.size()), nullptr, 0) : ReadWrxFile(hwnd, text.c_str());
    std::printf("%d loads from a %s: %.3f s each, CPU %.3f s each\n", repeats, repeatBuffer ? "buffer" : "file",
                (Now() - t0) / repeats, (ThreadCpuNow() - cpu0) / repeats);
    BenchCheck(HoldsText(w, bytes), "the document loaded is not the document (%d lines)", int(w->lineCount));
    GlobalFree(h);
    SetWrxModify(hwnd, 0);
    CloseWrx(hwnd, 0);
    DeleteFileA(text.c_str());
    return BenchExitCode();
  }

  // Each load replaces the previous one, and the check below sees the third.
  Report("load plain text (file)", best([&] { ReadWrxFile(hwnd, text.c_str()); }), rawRead);
  std::printf("  lines: %d\n", int(w->lineCount));
  if (BenchPlant()) SetWrxLine(hwnd, 0, "", nullptr);  // the first line's text dropped from the load
  BenchCheck(HoldsText(w, bytes), "the text file loaded is not the document (%d lines)", int(w->lineCount));

  // The native file is written with saveType 0 and read back through the same ReadWrxFile used for
  // plain text.
  w->arg.saveType = 0;
  Report("save native (file)", best([&] { WrxSave(w, native.c_str()); }), rawWrite);
  size_t nativeSize = 0;
  // The native file's own raw read is the baseline, because its size differs from the text.
  const double rawReadNative = best([&] { nativeSize = RawRead(native); });
  Report("load native (file)", best([&] { ReadWrxFile(hwnd, native.c_str()); }), rawReadNative);
  std::printf("  native bytes: %zu\n", nativeSize);
  BenchCheck(nativeSize > 0 && HoldsText(w, bytes), "the native file loaded is not the document (%d lines)",
             int(w->lineCount));

  w->arg.saveType = 1;
  // saveType 1 overwrites the text file the document came from. The block below reads it back and
  // compares it with `bytes`.
  Report("save plain text (file)", best([&] { WrxSave(w, text.c_str()); }), rawWrite);
  {
    // The text saved is the text loaded, byte for byte.
    std::string back;
    HANDLE in = CreateFileA(text.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in != INVALID_HANDLE_VALUE) {
      back.resize(GetFileSize(in, nullptr));
      DWORD got = 0;
      // A failed or short read empties `back`, so the comparison fails.
      if (!ReadFile(in, back.data(), DWORD(back.size()), &got, nullptr) || got != back.size()) back.clear();
      CloseHandle(in);
    }
    BenchCheck(back == bytes, "the saved text file differs from the document (%zu bytes, not %zu)", back.size(),
               bytes.size());
  }

  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  std::vector<char> copy(bytes.size());
  // The buffer load is measured against a plain memcpy of the same bytes.
  const double rawCopy = best([&] { memcpy(copy.data(), bytes.data(), bytes.size()); });
  Report("load plain text (buffer) vs copy", best([&] { SetWrxBuffer(hwnd, h, long(bytes.size()), nullptr, 0); }),
         rawCopy);
  BenchCheck(HoldsText(w, bytes), "the buffer loaded is not the document (%d lines)", int(w->lineCount));
  GlobalFree(h);

  SetWrxModify(hwnd, 0);
  CloseWrx(hwnd, 0);
  DeleteFileA(text.c_str());
  DeleteFileA(native.c_str());
  // The ".BU" file, named like the test files, is removed as well.
  DeleteFileA((std::string(tempDir) + "wrxbench.BU").c_str());
  return BenchExitCode();
}

// Search, replace and saving as RTF in a hidden rich-text control, each beside
// a plain operation over the same bytes in the same run: a missing string
// against a memchr/memcmp scan (goal: within 5x), replacing 1,000 and 10,000
// hits (the time grows with the hits, not hits x document), a 1 MB block
// deleted with its undo step and a 5 MB formatted document saved as RTF, each
// against writing as many bytes (goal: 4x). "delete" runs the delete alone.
#include "wrx/wrx.h"
#include "wrx/wrx_block.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "bench/bench_check.h"
#include "bench/bench_clock.h"
#include "bench/bench_dir.h"

namespace {

// Runs `run` three times and returns the shortest wall time, so each round must repeat the whole
// job (a rewritten file, a fresh scan) for the rounds to be comparable.
template <typename Run>
double Best(Run&& run) {
  double fastest = 1e9;
  for (int i = 0; i < 3; ++i) {
    const double t0 = Now();
    run();
    fastest = std::min(fastest, Now() - t0);
  }
  return fastest;
}

void Report(const char* what, double control, double raw) {
  // The ratio is printed as 0 when the plain time is 0, which avoids a division by zero.
  std::printf("%-36s %8.4f s   plain %8.4f s   ratio %6.2f\n", what, control, raw, raw > 0 ? control / raw : 0.0);
}

std::string Document(size_t bytes, int hits) {
  std::string text;
  const char* words[] = {"message ", "conference ", "topic ", "reply ", "the ", "of ", "offline ", "reader "};
  int placed = 0;
  for (unsigned i = 0; text.size() < bytes; ++i) {
    std::string line;
    for (unsigned k = 0; line.size() < 64; ++k) line += words[(i * 7 + k * 3) % 8];
    // The comma keeps the append and the count in one statement, and both stop once `hits` words
    // are placed.
    if (placed < hits && i % 7 == 0) line += "needle ", ++placed;
    text += line + "\r\n";
  }
  return text;
}

// Input kind 'B' hands the control the text in a movable global block, together with its byte
// count.
HWND Load(HINSTANCE instance, const std::string& text) {
  WrxArgList a{};
  a.width = 600, a.height = 400, a.initialLine = 1, a.inputKind = 'B', a.lineDelimiter = 13, a.saveType = 4;
  a.instance = instance;
  a.style = WRX_HIDDEN;
  strcpy(a.typeface, "Arial");
  a.pointSize = 12;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  memcpy(GlobalLock(h), text.data(), text.size());
  GlobalUnlock(h);
  a.bufferHandle = h;
  a.bufferSize = int32_t(text.size());
  return CreateWrxWindow(&a);
}

}  // namespace

int main(int argc, char** argv) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterWrxClass(instance);
  SetWrxSharedFlags(WRXF_SILENT);
  // With "delete" the search, replace and RTF sections are skipped, and only the block delete
  // runs.
  const bool deleteOnly = argc > 1 && strcmp(argv[1], "delete") == 0;

  if (!deleteOnly) {
    const std::string big = Document(10u << 20, 0);
    HWND hwnd = Load(instance, big);
    std::printf("document: %zu bytes, %d lines\n", big.size(), GetWrxWindow(hwnd)->lineCount);
    // None of the eight words contains a 'z', so the pattern is absent. The control must search
    // all 10 MB, and the memchr baseline below finds no 'z' at all, which makes it a single pass.
    char pattern[] = "zebra crossing";
    long pos = 0, length = 0;
    // Starts as "found" and is set again in each round, so the check passes only if the control
    // reports the string missing.
    int found = 1;
    const double search = Best([&] { found = WrxFindText(hwnd, pattern, nullptr, 0x12, 0, &pos, &length); });
    size_t scanHits = 0;
    const double scan = Best([&] {
      scanHits = 0;
      const char* p = big.data();
      const char* end = p + big.size();
      while ((p = static_cast<const char*>(memchr(p, 'z', size_t(end - p)))) != nullptr) {
        // The length test keeps memcmp from reading past the end of the text for a 'z' near the
        // end.
        if (size_t(end - p) >= strlen(pattern) && memcmp(p, pattern, strlen(pattern)) == 0) ++scanHits;
        ++p;
      }
    });
    BenchCheck(!found && scanHits == 0, "the missing string was found");
    Report("search a missing string (10 MB)", search, scan);
    CloseWrx(hwnd, 0);

    // The per-hit time for 10,000 hits is divided by that for 1,000 hits in the same 10 MB. A
    // ratio near 1 means each replacement costs about the same as the hits grow tenfold.
    double perHit[2] = {};
    const int counts[2] = {1000, 10000};
    for (int k = 0; k < 2; ++k) {
      const std::string text = Document(10u << 20, counts[k]);
      HWND h = Load(instance, text);
      const double t0 = Now();
      const int replaced = ReplaceParam(h, "needle", "thread", 0, 0);
      const double t = Now() - t0;
      // Document placed exactly counts[k] "needle" words, so any other count is an error.
      BenchCheck(replaced == counts[k], "%d replacements, not %d", replaced, counts[k]);
      perHit[k] = t / counts[k];
      std::printf("replace %5d hits in 10 MB          %8.4f s   %8.2f us per hit\n", counts[k], t, perHit[k] * 1e6);
      SetWrxModify(h, 0);
      CloseWrx(h, 0);
    }
    std::printf("per-hit cost, 10,000 against 1,000 hits: ratio %6.2f\n", perHit[1] / perHit[0]);
  }

  // A 1 MB block of many lines deleted (its undo step kept), beside writing
  // as many bytes to a file.
  {
    // 4 MB is used, so a 1 MB block taken from the top leaves most of the document behind.
    const std::string text = Document(4u << 20, 0);
    double deleted = 1e9;
    long blockBytes = 0;
    for (int run = 0; run < 3; ++run) {
      HWND d = Load(instance, text);
      WrxWindow* v = GetWrxWindow(d);
      int32_t last = 0;
      // Counts whole lines from the top until they reach 1 MB, adding 2 bytes per line for the
      // CRLF. If every line held 70 bytes, 14,564 lines would give 1,048,608 bytes, and `last`
      // would be 14,564. The count stops before the final line.
      for (blockBytes = 0; blockBytes < (1l << 20) && last < v->lineCount - 1; ++last)
        blockBytes += v->lines[last]->length + 2;
      SelectWrxText(d, 0, 0, last, 0, 0);
      const int32_t before = v->lineCount;
      // Every line is copied before the delete, with a null text taken as empty, so the undo can
      // be compared line for line.
      std::vector<std::string> kept;
      for (int32_t i = 0; i < v->lineCount; ++i)
        kept.emplace_back(v->lines[i]->text ? v->lines[i]->text : "", size_t(v->lines[i]->length));
      const double t0 = Now();
      WrxDeleteBlock(d);
      deleted = std::min(deleted, Now() - t0);
      BenchCheck(v->lineCount == before - last && !v->undo.empty(), "%d lines left of %d, undo %zu", v->lineCount,
                 before, v->undo.size());
      // Undo (not timed) brings the block back line for line.
      const double u0 = Now();
      // Only the first run prints the undo time. The delete is the only part timed.
      Undo(v);
      if (run == 0) std::printf("undo of the block took %.4f s\n", Now() - u0);
      bool same = v->lineCount == int32_t(kept.size());
      for (int32_t i = 0; same && i < v->lineCount; ++i)
        same = kept[size_t(i)] == std::string(v->lines[i]->text ? v->lines[i]->text : "", size_t(v->lines[i]->length));
      BenchCheck(same, "undo did not restore the deleted text (%d lines)", v->lineCount);
      SetWrxModify(d, 0);
      CloseWrx(d, 0);
    }
    const std::string name = BenchTempPrefix() + "wrxbench.del";
    // blockBytes comes from the last run, and it is the same in every run because each run loads
    // the same text.
    const std::string same(size_t(blockBytes), 'x');
    const double written = Best([&] {
      if (FILE* out = fopen(name.c_str(), "wb")) {
        fwrite(same.data(), 1, same.size(), out);
        fclose(out);
      }
    });
    DeleteFileA(name.c_str());
    Report("delete a 1 MB block with its undo", deleted, written);
  }
  if (deleteOnly) return BenchExitCode();

  // 5 MB with runs in three fonts and tab stops, saved as RTF.
  const std::string five = Document(5u << 20, 0);
  HWND f = Load(instance, five);
  WrxWindow* w = GetWrxWindow(f);
  // The ids these calls return are stored as single bytes in the per-character id arrays below.
  const int bold = SetWrxFont(f, -1, 1, "Arial", 12, 2, 0, 0xFFFFFF, 0, 0);
  const int italic = SetWrxFont(f, -1, 1, "Times New Roman", 14, 4, 0xFF, 0xFFFFFF, 0, 0);
  for (int32_t i = 0; i < w->lineCount; i += 3) {
    std::string line(w->lines[i]->text ? w->lines[i]->text : "", size_t(w->lines[i]->length));
    std::vector<unsigned char> ids(line.size(), 0);
    // Every third line gets 8-character runs that cycle: characters 0–7 plain (id 0), 8–15 `bold`,
    // 16–23 `italic`, then plain again.
    for (size_t c = 0; c < ids.size(); ++c) ids[c] = uint8_t((c / 8) % 3 == 1 ? bold : (c / 8) % 3 == 2 ? italic : 0);
    SetWrxLine(f, i, line.c_str(), ids.data());
  }
  const std::string tempDir = BenchTempPrefix();
  const std::string rtfName = std::string(tempDir) + "wrxbench.rtf", rawName = std::string(tempDir) + "wrxbench.raw";
  size_t rtfBytes = 0;
  std::string saved;
  const double save = Best([&] {
    // Each save switches to saveType 3 and input kind 'F', then restores 'B'. All three rounds
    // overwrite the same file.
    w->arg.saveType = 3;
    w->arg.inputKind = 'F';
    WrxSave(w, rtfName.c_str());
    w->arg.inputKind = 'B';
  });
  {
    FILE* in = fopen(rtfName.c_str(), "rb");
    if (in) {
      fseek(in, 0, SEEK_END);
      rtfBytes = size_t(ftell(in));
      fseek(in, 0, SEEK_SET);
      saved.resize(rtfBytes);
      // A short read empties `saved`, so the byte-for-byte check below fails instead of comparing
      // a partial file.
      if (fread(saved.data(), 1, rtfBytes, in) != rtfBytes) saved.clear();
      fclose(in);
    }
  }
  const std::string same(rtfBytes, 'x');
  const double raw = Best([&] {
    FILE* out = fopen(rawName.c_str(), "wb");
    if (out) {
      fwrite(same.data(), 1, same.size(), out);
      fclose(out);
    }
  });
  // The RTF adds control words to the plain text, so it cannot be shorter than the text itself.
  BenchCheck(rtfBytes >= five.size(), "the RTF file is short (%zu bytes)", rtfBytes);
  Report("save 5 MB formatted as RTF", save, raw);
  // The clipboard and the window's buffer take the same bytes in memory.
  std::string bytes;
  // The RTF built in memory must match the saved file byte for byte.
  const double build = Best([&] { RtfDocumentBytes(w, 0, bytes); });
  if (BenchPlant() && !saved.empty()) saved[saved.size() / 2] ^= 1;  // a byte of the saved file spoilt
  BenchCheck(bytes == saved, "the saved file is not the RTF the document makes in memory");
  Report("the same RTF in memory", build, raw);
  SetWrxModify(f, 0);
  CloseWrx(f, 0);
  DeleteFileA(rtfName.c_str());
  DeleteFileA(rawName.c_str());
  // A file named like the RTF, with ".BU" in place of the last four characters ".rtf", is removed
  // as well.
  std::string bu = rtfName.substr(0, rtfName.size() - 4) + ".BU";
  DeleteFileA(bu.c_str());
  return BenchExitCode();
}

// Wraps a 5 MB document (ordinary paragraphs and one 50,000-character
// paragraph without a space) with real fonts, at new widths (every line
// changes) and again at the same width (every line stays), and maps a
// million positions to pixels and back, beside a line split of the same text
// at the machine's speed (SSE2, 16 bytes a step, compiled into the bench; the
// Windows C runtime's memchr under Wine is several times slower), in the same
// run. At the same width the first rewrap stamps the lines and the later ones
// pass them by. The wrapped lines must give back the document's text.
// Usage: wrx_wrap_bench [megabytes] (5 unless given)
#include <emmintrin.h>

#include "bench/bench_check.h"
#include "wrx/wrx.h"
#include "wrx/wrx_block.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "bench/bench_clock.h"

namespace {

// Every timing is the best of this many runs, the line split's as the
// wrap's: a loaded machine slows single runs by a third and more.
constexpr int kRuns = 9;

template <typename F>
double Best(F&& run) {
  double fastest = 1e9;
  for (int i = 0; i < kRuns; ++i) {
    const double t0 = Now();
    run();
    fastest = std::min(fastest, Now() - t0);
  }
  return fastest;
}

// The offsets where each line starts: what a line split produces, found 16
// bytes at a time. Out of line and aligned, so that its code lies the same
// way in every build of the bench, whatever the control's code around it.
__attribute__((target("sse2"), aligned(64), noinline)) void SplitLines(const std::string& text,
                                                                       std::vector<uint32_t>& starts) {
  starts.clear();
  starts.push_back(0);
  const char* base = text.data();
  const size_t size = text.size();
  const __m128i newline = _mm_set1_epi8('\n');
  size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    unsigned mask = unsigned(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i)), newline)));
    while (mask) {
      starts.push_back(uint32_t(i + __builtin_ctz(mask) + 1));
      mask &= mask - 1;
    }
  }
  for (; i < size; ++i)
    if (base[i] == '\n') starts.push_back(uint32_t(i + 1));
}

// The document's text lines as the wrapped lines give them back, one "\n"
// after each line that ends one.
std::string TextFromLines(const WrxWindow* w) {
  std::string out;
  for (int32_t i = 0; i < w->lineCount; ++i) {
    const WrxLine* line = w->lines[i];
    size_t length = line->text && line->length > 0 ? size_t(line->length) : 0;
    // A line that ends a paragraph or breaks keeps its mark character last.
    bool ends = line->flags & (LF_PARAEND | LF_LINEBREAK);
    if (ends && length > 0 && (line->text[length - 1] == WRX_PARAEND || line->text[length - 1] == WRX_LINEBREAK))
      --length;
    out.append(line->text ? line->text : "", length);
    if (ends) out += '\n';
  }
  return out;
}

std::string ParagraphsOf(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // "--profile N [same]": only N rewraps at new widths (or at the same
  // width) after the load, for a profiler to see the rewrap alone.
  const int profileRuns = argc > 2 && strcmp(argv[1], "--profile") == 0 ? atoi(argv[2]) : 0;
  const bool sameWidth = argc > 3 && strcmp(argv[3], "same") == 0;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterWrxClass(instance);
  SetWrxSharedFlags(WRXF_SILENT);
  std::string text;
  const char* words[] = {"message ", "conference ", "topic ", "reply ", "the ", "of ", "offline ", "reader "};
  std::mt19937 rng(7);
  // The document's size in megabytes: 5 unless given.
  const double megabytes = argc > 1 && profileRuns == 0 ? std::max(0.1, atof(argv[1])) : 5;
  while (text.size() < size_t(megabytes * (1 << 20))) {
    const int n = 20 + int(rng() % 120);
    for (int k = 0; k < n; ++k) text += words[rng() % 8];
    text += "\r\n";
    if (text.size() > (2u << 20) && text.size() < (2u << 20) + 2000) text += std::string(50000, 'x') + "\r\n";
  }
  const double mb = double(text.size()) / (1 << 20);

  std::vector<uint32_t> starts;
  starts.reserve(text.size() / 40);
  const double split = Best([&] { SplitLines(text, starts); });
  const size_t lines = starts.size() - 1;  // the text ends with a line end
  size_t plainLines = size_t(std::count(text.begin(), text.end(), '\n'));
  if (!BenchCheck(lines == plainLines, "the line split found %zu lines, a plain count %zu", lines, plainLines))
    return BenchExitCode();

  WrxArgList a{};
  a.width = 640, a.height = 480, a.initialLine = 1, a.inputKind = 'B', a.lineDelimiter = 13, a.saveType = 4;
  a.wordWrap = 1;
  a.instance = instance;
  a.style = WRX_HIDDEN | WRX_WORDWRAP;
  strcpy(a.typeface, "Arial");
  a.pointSize = 10;
  HWND hwnd = CreateWrxWindow(&a);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size());
  memcpy(GlobalLock(h), text.data(), text.size());
  GlobalUnlock(h);
  SetWrxBuffer(hwnd, h, long(text.size()), nullptr, 0);
  GlobalFree(h);
  WrxWindow* w = GetWrxWindow(hwnd);
  w->textRect = RECT{0, 0, 600, 400};
  // Every line changes when the width does: the rewrap at a new width (500
  // and 600 pixels by turns) breaks every paragraph again; at the same width
  // it finds the same lines.
  const std::string paragraphs = ParagraphsOf(text);
  if (profileRuns > 0) {
    double best = 1e9;
    for (int i = 0; i < profileRuns; ++i) {
      w->textRect.right = sameWidth || i % 2 ? 600 : 500;
      const double t0 = Now();
      WrxRewrap(hwnd);
      best = std::min(best, Now() - t0);
    }
    std::printf("best rewrap %.3f ms\n", best * 1e3);
    const bool kept = TextFromLines(w) == paragraphs;
    SetWrxModify(hwnd, 0);
    CloseWrx(hwnd, 0);
    return kept ? 0 : 1;
  }
  bool textKept = true;
  // Each checked outside its timing; one run more than the others, as the
  // first follows the load.
  double changed = 1e9;
  for (int i = 0; i < kRuns + 1; ++i) {
    w->textRect.right = i % 2 ? 600 : 500;
    const double t0 = Now();
    WrxRewrap(hwnd);
    changed = std::min(changed, Now() - t0);
    textKept &= TextFromLines(w) == paragraphs;
  }
  // The first rewrap at a width that repeats stamps the lines it stores;
  // later ones pass by the paragraphs that nothing changed.
  const double t1 = Now();
  WrxRewrap(hwnd);
  const double stamping = Now() - t1;
  textKept &= TextFromLines(w) == paragraphs;
  const double same = Best([&] { WrxRewrap(hwnd); });
  std::string back = TextFromLines(w);
  if (BenchPlant() && !back.empty()) back.pop_back();  // the last line end lost from the wrap
  textKept &= back == paragraphs;
  std::printf("document: %.1f MB, %zu text lines, %d wrapped lines at 600 pixels\n", mb, lines, int(w->lineCount));
  std::printf("SSE2 line split                 %8.1f MB/s\n", mb / split);
  std::printf("word wrap at a new width        %8.1f MB/s\n", mb / changed);
  std::printf("ratio word wrap at a new width / line split: %.2f (goal within 20)\n", changed / split);
  std::printf("word wrap at the same width, stamping (a cache being filled) %6.1f MB/s, ratio %.2f\n",
              mb / stamping, stamping / split);
  std::printf("word wrap again at the same width (a cache pass: no paragraph is wrapped) %6.1f MB/s, ratio %.2f\n",
              mb / same, same / split);
  if (!BenchCheck(textKept, "the wrapped lines do not give back the document's text")) return BenchExitCode();
  int32_t tooWide = 0;
  const int32_t width = w->textRect.right - w->textRect.left;
  for (int32_t i = 0; i < w->lineCount; ++i) {
    const WrxLine* line = w->lines[i];
    // Only a run without a space may be cut anywhere; it still fits.
    if (line->length > 1 && GetColumnX(w, line->length - 1, i, 0) > width) ++tooWide;
  }
  if (!BenchCheck(tooWide == 0, "%d wrapped lines run past the width", int(tooWide))) return BenchExitCode();

  std::vector<std::pair<int32_t, int32_t>> positions(1000000);
  for (auto& p : positions) {
    p.first = int32_t(rng() % uint32_t(w->lineCount));
    p.second = int32_t(rng() % uint32_t(std::max(1, w->lines[p.first]->length)));
  }
  int32_t mismatches = 0;
  const double t0 = Now();
  for (const auto& p : positions) {
    const int32_t x = GetColumnX(w, p.second, p.first, 0);
    mismatches += XToColumn(w, x, p.first) != p.second;
  }
  const double mapping = Now() - t0;
  std::printf("1,000,000 positions to pixels and back: %.3f s (%.0f ns each), %d mismatches\n", mapping, mapping * 1e3,
              int(mismatches));
  SetWrxModify(hwnd, 0);
  CloseWrx(hwnd, 0);
  return BenchExitCode();
}

// Reads a 2 MB HTML page (paragraphs, links, lists, entities) with HtmlRead
// into a hidden attached control, beside reading the same file with plain
// ReadFile calls of 64 KB, and prints the ratio. Checks that the text arrived and that
// the control's font and paragraph tables stay the same size for a page a
// quarter as long (no lookup table grows with the document). Given the
// native parse's time of the same page (html_parse_bench prints it), also the
// whole read against it: like with like, the same parser and page natively.
// Splits each read by the reader's steps: the pass (the parse and the
// formats of its runs), the insertion of its text into the control, and the
// first wrap; insertion and wrap together are set against the parse.
//
//   html_read_bench [megabytes] [native parse in ms]
#include <windows.h>

#include <algorithm>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_check.h"
#include "bench/html_pages.h"
#include "bench/bench_dir.h"
#include "wrx/html/html.h"
#include "wrx/html/html_parser.h"
#include "wrx/wrx.h"

namespace {

std::string Page(size_t bytes) { return HtmlBenchPage(bytes); }

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

HWND HiddenControl() {
  WrxArgList a = {};
  a.width = 800;
  a.height = 600;
  a.initialLine = 1;
  a.inputKind = 'B';
  a.lineDelimiter = 13;
  a.wordWrap = 1;
  a.readOnly = 1;
  a.instance = GetModuleHandleA(nullptr);
  a.style = WRX_WORDWRAP | WRX_READONLY | WRX_HIDDEN;
  lstrcpynA(a.typeface, "Arial", sizeof a.typeface);
  a.pointSize = 12;
  static HWND host = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  a.parent = host;
  HWND control = CreateWrxWindow(&a);
  if (control) HtmlAttach(control, host);
  return control;
}

// Where a read's time went, by the steps the reader marks.
struct StepTimes {
  double pass = 0, insertion = 0, wrap = 0;
  LARGE_INTEGER passBegins{}, storeBegins{}, wrapBegins{};
};
StepTimes g_steps;

void NoteReadStep(HtmlReadStep step) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  switch (step) {
    case HTML_STEP_PASS_BEGINS: g_steps = StepTimes(), g_steps.passBegins = now; break;
    case HTML_STEP_STORE_BEGINS: g_steps.storeBegins = now; break;
    case HTML_STEP_STORE_ENDS: g_steps.insertion += Seconds(g_steps.storeBegins, now); break;
    case HTML_STEP_WRAP_BEGINS:
      g_steps.wrapBegins = now;
      g_steps.pass = Seconds(g_steps.passBegins, now) - g_steps.insertion;
      break;
    case HTML_STEP_WRAP_ENDS: g_steps.wrap = Seconds(g_steps.wrapBegins, now); break;
  }
}

struct Result {
  double seconds;
  double relayout;  // laying the read text out once more
  long lines;
  int fonts, paragraphs;
  bool lastSeen;
  StepTimes steps;
};

Result ReadWithHtml(const std::string& path) {
  HWND control = HiddenControl();
  LARGE_INTEGER t0, t1;
  QueryPerformanceCounter(&t0);
  HtmlRead(control, 0, path.c_str(), nullptr, 0, nullptr);
  QueryPerformanceCounter(&t1);
  const StepTimes steps = g_steps;
  WrxFieldRec* f = new WrxFieldRec();
  f->size = sizeof *f;
  GetWrxField(control, f);
  LARGE_INTEGER t2;
  WrxRepaginate(control, 0);
  QueryPerformanceCounter(&t2);
  Result r{Seconds(t0, t1), Seconds(t1, t2), f->lineCount, f->fontCount, f->paragraphCount, false, steps};
  char text[4096];
  unsigned char ids[4096];
  for (long line = std::max(0L, long(f->lineCount) - 4); line < f->lineCount; ++line) {
    text[0] = 0;
    GetWrxLine(control, line, text, sizeof text, ids, sizeof ids);
    if (std::string(text).find("THE LAST PARAGRAPH") != std::string::npos) r.lastSeen = true;
  }
  delete f;
  SetWrxModify(control, 0);
  CloseWrx(control, 0);
  return r;
}

// Where HtmlRead's time goes: the pass with every run handed to the control
// one InsertWrxText call at a time in one font, and then the first wrap.
struct Split {
  double insert = 1e9, wrap = 1e9;
  long lines = 0;
};

struct PerRunContext {
  HWND control;
  std::string text;
  std::vector<WrxTextRun> runs;
};

bool PerRunText(void* c, const std::string& run, const html::RunFormat&) {
  return InsertWrxText(static_cast<PerRunContext*>(c)->control, run.c_str(), 0, 0, -1, -1, 0) != 0;
}

bool BatchText(void* cv, const std::string& run, const html::RunFormat&) {
  auto& c = *static_cast<PerRunContext*>(cv);
  c.runs.push_back({int32_t(c.text.size()), int32_t(run.size()), 0, 0});
  c.text += run;
  if (c.text.size() < 32 * 1024) return true;
  const int ok = AppendWrxRuns(c.control, c.text.data(), c.runs.data(), int(c.runs.size()));
  c.text.clear();
  c.runs.clear();
  return ok != 0;
}

void TimeSplit(const std::string& bytes, bool batched, Split& best) {
  HWND control = HiddenControl();
  SetWrxLine(control, 0, "", nullptr);
  PerRunContext context{control, {}, {}};
  html::HtmlOutput out = html::NullHtmlOutput();
  out.context = &context;
  out.text = batched ? BatchText : PerRunText;
  html::FormTable forms;
  LARGE_INTEGER t0, t1, t2;
  QueryPerformanceCounter(&t0);
  html::HtmlParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, html::ReaderSettings(), forms);
  if (!context.runs.empty()) AppendWrxRuns(control, context.text.data(), context.runs.data(), int(context.runs.size()));
  QueryPerformanceCounter(&t1);
  WrxFieldRec* f = new WrxFieldRec();
  f->size = sizeof *f;
  GetWrxField(control, f);
  best.lines = f->lineCount;
  delete f;
  WrxRepaginate(control, 0);
  QueryPerformanceCounter(&t2);
  best.insert = std::min(best.insert, Seconds(t0, t1));
  best.wrap = std::min(best.wrap, Seconds(t1, t2));
  SetWrxModify(control, 0);
  CloseWrx(control, 0);
}

double ReadPlain(const std::string& path) {
  LARGE_INTEGER t0, t1;
  QueryPerformanceCounter(&t0);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  std::vector<char> block(64 * 1024);
  DWORD got = 0, total = 0;
  while (ReadFile(h, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) && got) total += got;
  CloseHandle(h);
  QueryPerformanceCounter(&t1);
  return total ? Seconds(t0, t1) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::max(0.1, atof(argv[1])) : 2;
  const double nativeMs = argc > 2 ? atof(argv[2]) : 0;
  RegisterWrxClass(GetModuleHandleA(nullptr));
  HtmlInit(GetModuleHandleA(nullptr));
  g_htmlHooks.readStep = NoteReadStep;
  const std::string dir = BenchTempPrefix();
  const std::string big = dir + "html_bench_big.html", small = dir + "html_bench_small.html";
  for (const auto& [path, size] : {std::make_pair(big, megabytes), std::make_pair(small, megabytes / 4)}) {
    const std::string page = Page(size_t(size * 1024 * 1024));
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(page.data(), 1, page.size(), f);
    std::fclose(f);
  }
  const Result quarter = ReadWithHtml(small);
  // The best of seven: on a shared machine single reads vary twofold.
  std::vector<Result> reads;
  for (int i = 0; i < 7; ++i) reads.push_back(ReadWithHtml(big));
  Result html = *std::min_element(reads.begin(), reads.end(),
                                  [](const Result& a, const Result& b) { return a.seconds < b.seconds; });
  // The pass alone, with an output that keeps nothing: what the reader
  // costs before the control stores and lays out the text.
  const std::string bytes = Page(size_t(megabytes * 1024 * 1024));
  double pass = 1e9;
  for (int i = 0; i < 3; ++i) {
    html::FormTable forms;
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    html::HtmlParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), html::NullHtmlOutput(),
                    html::ReaderSettings(), forms);
    QueryPerformanceCounter(&t1);
    pass = std::min(pass, Seconds(t0, t1));
  }
  Split split, batched;
  for (int i = 0; i < 3; ++i) TimeSplit(bytes, false, split);
  for (int i = 0; i < 3; ++i) TimeSplit(bytes, true, batched);
  double plain = 1e9;
  for (int i = 0; i < 5; ++i) plain = std::min(plain, std::max(ReadPlain(big), 1e-6));
  if (BenchPlant()) html.lastSeen = false;  // the page's last paragraph lost
  bool ok = html.lastSeen && quarter.lastSeen && html.fonts == quarter.fonts && html.paragraphs == quarter.paragraphs;
  std::printf("HtmlRead of %.1f MB: %.1f ms, %ld lines, %d fonts, %d paragraph records\n", megabytes,
              html.seconds * 1000, html.lines, html.fonts, html.paragraphs);
  std::printf("a quarter of it: %d fonts, %d paragraph records\n", quarter.fonts, quarter.paragraphs);
  std::printf("the pass alone (no control): %.1f ms; laying the text out again: %.1f ms\n", pass * 1000,
              html.relayout * 1000);
  std::printf("the pass into the control a run per InsertWrxText call: %.1f ms (%ld lines); its first wrap: %.1f ms\n",
              split.insert * 1000, split.lines, split.wrap * 1000);
  std::printf("the pass into the control by AppendWrxRuns: %.1f ms (%ld lines); its first wrap: %.1f ms\n",
              batched.insert * 1000, batched.lines, batched.wrap * 1000);
  std::printf("ReadFile of the same file in 64 KB blocks: %.2f ms\n", plain * 1000);
  std::printf("ratio HtmlRead / ReadFile: %.1f\n", html.seconds / plain);
  // The split of the first three reads, then of the best read, with the
  // insertion and first wrap against the parse: the native parse when given,
  // else the pass alone here.
  const double parseMs = nativeMs > 0 ? nativeMs : pass * 1000;
  const char* parseName = nativeMs > 0 ? "the native parse" : "the pass alone";
  auto printSplit = [&](const char* name, const StepTimes& t) {
    const double storeAndWrap = (t.insertion + t.wrap) * 1000;
    std::printf("%s: pass %.1f ms, insertion %.1f ms, first wrap %.1f ms; insertion and wrap %.1f ms = %.2f x %s "
                "(%.1f ms; goal 2)\n",
                name, t.pass * 1000, t.insertion * 1000, t.wrap * 1000, storeAndWrap, storeAndWrap / parseMs,
                parseName, parseMs);
  };
  for (int i = 0; i < 3; ++i) printSplit(("HtmlRead " + std::to_string(i + 1)).c_str(), reads[size_t(i)].steps);
  printSplit("the best HtmlRead", html.steps);
  if (nativeMs > 0)
    std::printf("ratio HtmlRead under Wine / our native parse of the same page (%.1f ms): %.2f (goal 3)\n", nativeMs,
                html.seconds * 1000 / nativeMs);
  else
    std::printf("(give the native parse's time, printed by html_parse_bench, for the ratio against it)\n");
  BenchCheck(ok, "the text did not arrive whole or the tables grew with the page");
  DeleteFileA(big.c_str());
  DeleteFileA(small.c_str());
  return BenchExitCode();
}

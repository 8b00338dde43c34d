// Loads a 5 MB RTF document (several fonts and sizes, bold and italic runs,
// tab stops, a style sheet) in a hidden rich-text control, saves it as native
// and, in the same run, loads the native file of the same content; prints
// both times and their ratio (the goal: RTF within 5x of native), without and
// with word wrap. A second document has 200 sections, 50 styles, a header
// and a footer with a page number in each section and a framed paragraph;
// it is also saved as RTF beside writing as many bytes (the goal: 4x).
// Each load must give the source's text, character for character, and each
// word of the formatted document the font, size, bold and italic the file
// gives it; the native load must give what the RTF load gave.
// Usage: wrx_rtf_load_bench [megabytes] (5 unless given).
// With "repeat N formatted|sectioned [save]" it only loads that document N
// times (or loads it once and saves it as RTF N times), for a sampling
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

// A word of the formatted document as the file formats it: where it starts
// in the document's text, its length, and its face, size and style.
struct ExpectedRun {
  size_t at, length;
  const char* face;
  int halfPoints;
  bool bold, italic;
};

// `text` gets the document's characters as a reader must give them, in
// order, without paragraph ends and marks.
std::string MakeRtf(size_t size, std::string* text = nullptr, std::vector<ExpectedRun>* runs = nullptr) {
  std::string t;
  std::string r =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}{\\f2\\fmodern Courier "
      "New;}}\r\n{\\colortbl;\\red200\\green0\\blue0;\\red0\\green0\\blue160;}\r\n"
      "{\\stylesheet{\\fs24 Normal;}{\\s1\\sb240\\sa60\\f1\\fs32\\b heading 1;}{\\s2\\li720\\i quote;}"
      "{\\*\\cs10 \\additive Default Paragraph Font;}{\\*\\cs11 \\additive\\f2\\fs20 code;}}\r\n";
  r.reserve(size + 4096);
  const char* words[] = {"message", "conference", "topic", "reply", "the", "of", "offline", "reader", "caf\\'e9"};
  const char* wordTexts[] = {"message", "conference", "topic", "reply", "the", "of", "offline", "reader", "caf\xE9"};
  // Each paragraph kind's face, size, bold and italic, as "\\plain" and the
  // words after it set them; \\plain gives the document's default font.
  static const ExpectedRun kParagraph[4] = {{0, 0, "Arial", 32, true, false},
                                            {0, 0, "Times New Roman", 24, false, false},
                                            {0, 0, "Times New Roman", 24, false, true},
                                            {0, 0, "Times New Roman", 20, false, false}};
  for (unsigned p = 0; r.size() < size; ++p) {
    if (p % 4 == 0) {
      if (runs) runs->push_back({t.size(), 7, "Arial", 32, true, false});
      t += "Heading ";
    }
    switch (p % 4) {
      case 0: r += "\\pard\\plain\\s1\\sb240\\sa60\\f1\\fs32\\b Heading "; break;
      case 1: r += "\\pard\\plain\\tx1440\\tqr\\tx4320\\tqc\\tx6480\\fs24 "; break;
      case 2: r += "\\pard\\plain\\s2\\li720\\i\\fs24 "; break;
      default: r += "\\pard\\plain\\qj\\fs20 "; break;
    }
    for (unsigned k = 0; k < 40; ++k) {
      const unsigned n = p * 13 + k * 7;
      if (n % 11 == 0) r += "{\\b ";
      if (n % 13 == 0) r += "{\\i\\cf1 ";
      if (n % 17 == 0) r += "{\\cs11\\f2\\fs20 ";
      r += words[n % 9];
      if (runs) {
        ExpectedRun run = kParagraph[p % 4];
        run.at = t.size();
        run.length = std::strlen(wordTexts[n % 9]);
        if (n % 11 == 0) run.bold = true;
        if (n % 13 == 0) run.italic = true;
        if (n % 17 == 0) run.face = "Courier New", run.halfPoints = 20;
        runs->push_back(run);
      }
      t += wordTexts[n % 9];
      if (n % 17 == 0) r += "}";
      if (n % 13 == 0) r += "}";
      if (n % 11 == 0) r += "}";
      r += (p % 4 == 1 && k % 10 == 9) ? "\\tab " : " ";
      t += (p % 4 == 1 && k % 10 == 9) ? '\t' : ' ';
    }
    r += "\\par\r\n";
  }
  r += "}";
  if (text) *text = std::move(t);
  return r;
}

// 200 sections in turn upright and in two columns, each with its header,
// its footer's page field, a framed paragraph and body paragraphs in 50
// styles.
std::string MakeStructuredRtf(size_t size, std::string* text = nullptr) {
  std::string t;
  std::string r =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}\r\n{\\stylesheet{\\fs24 "
      "Normal;}";
  for (int k = 1; k <= 50; ++k)
    r += "{\\s" + std::to_string(k) + "\\li" + std::to_string(k * 36) + (k % 3 ? "\\f1" : "\\b") + "\\fs" +
         std::to_string(20 + k % 8 * 2) + " style " + std::to_string(k) + ";}";
  r += "}\r\n\\paperw11906\\paperh16838\\margl1440\\margr1440\r\n";
  const char* words[] = {"message", "conference", "topic", "reply", "the", "of", "offline", "reader"};
  const size_t perSection = size / 200;
  for (int section = 0; section < 200; ++section) {
    if (section) r += "\\sect";
    r += "\\sectd\\marglsxn1440\\margrsxn1440" + std::string(section % 2 ? "\\sbknone\\cols2\\colsx360" : "\\sbkpage");
    r += "{\\header\\pard\\qc\\f1 Section " + std::to_string(section) + " header\\par}";
    r += "{\\footer\\pard Page {\\field{\\*\\fldinst PAGE }{\\fldrslt 1}} of the report\\par}\r\n";
    r += "\\pard\\posx1440\\posy720\\absw2880\\absh1000\\box\\brdrs A framed note\\par\r\n";
    // The control holds 100 sections: the later ones run on in the last,
    // which keeps its own header and footer.
    if (section < 100) t += "Section " + std::to_string(section) + " header" + "Page 1 of the report";
    t += "A framed note";
    const size_t start = r.size();
    for (unsigned p = 0; r.size() - start < perSection; ++p) {
      r += "\\pard\\plain\\s" + std::to_string(1 + (p + unsigned(section)) % 50) + " ";
      for (unsigned k = 0; k < 30; ++k) {
        const unsigned n = p * 13 + k * 7 + unsigned(section);
        if (n % 11 == 0) r += "{\\b ";
        r += words[n % 8];
        t += words[n % 8];
        if (n % 11 == 0) r += "}";
        r += ' ';
        t += ' ';
      }
      r += "\\par\r\n";
    }
  }
  r += "}";
  if (text) *text = std::move(t);
  return r;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  return CloseHandle(h) && ok;
}

// The document's characters as loaded, without paragraph ends, breaks and
// the lines that mark headers, footers and sections.
std::string LoadedText(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  std::string text;
  for (int32_t line = 0; line < w->lineCount; ++line) {
    const WrxLine* l = w->lines[line];
    for (int32_t c = 0; c < l->length; ++c) {
      const uint8_t b = uint8_t(l->text[c]);
      if (b >= 32 || b == '\t') text += char(b);
    }
  }
  return text;
}

// Whether the load gave the source's text; says where it first differs.
bool SameText(const std::string& loaded, const std::string& source, const char* what) {
  if (loaded == source) return true;
  size_t at = 0;
  while (at < loaded.size() && at < source.size() && loaded[at] == source[at]) ++at;
  return BenchCheck(false,
                    "%s: the loaded text (%zu characters) differs from the source's (%zu) at %zu: \"%s\" for \"%s\"",
                    what, loaded.size(), source.size(), at, loaded.substr(at, 30).c_str(),
                    source.substr(at, 30).c_str());
}

// Whether each word was loaded in the face, size, bold and italic the file
// gives it; says where the first differs and how many do. With `noBold`, the
// loaded fonts are read as a reader that ignores bold would have made them.
bool SameFormatting(HWND hwnd, const std::vector<ExpectedRun>& runs, bool noBold, const char* what) {
  WrxWindow* w = GetWrxWindow(hwnd);
  size_t at = 0, next = 0, wrong = 0, checked = 0;
  std::string first;
  for (int32_t line = 0; line < w->lineCount; ++line) {
    const WrxLine* l = w->lines[line];
    for (int32_t c = 0; c < l->length; ++c) {
      const uint8_t b = uint8_t(l->text[c]);
      if (b < 32 && b != '\t') continue;  // as LoadedText leaves them out
      const size_t here = at++;
      while (next < runs.size() && runs[next].at + runs[next].length <= here) ++next;
      if (next == runs.size() || here < runs[next].at) continue;
      const ExpectedRun& run = runs[next];
      const WrxFont& f = w->fonts[GetCharFont(w, line, c)];
      const DWORD style = noBold ? f.style & ~DWORD{2} : f.style;
      ++checked;
      if (std::strcmp(f.face, run.face) == 0 && f.pointSize * 2 == run.halfPoints && bool(style & 2) == run.bold &&
          bool(style & 4) == run.italic)
        continue;
      if (wrong++ == 0) {
        char note[300];
        std::snprintf(note, sizeof note, "at %zu: %s %d pt%s%s where the file gives %s %d pt%s%s", here, f.face, int(f.pointSize),
                      style & 2 ? " bold" : "", style & 4 ? " italic" : "", run.face, run.halfPoints / 2,
                      run.bold ? " bold" : "", run.italic ? " italic" : "");
        first = note;
      }
    }
  }
  const size_t expected = [&] {
    size_t n = 0;
    for (const ExpectedRun& run : runs) n += run.length;
    return n;
  }();
  return BenchCheck(wrong == 0 && checked == expected,
                    "%s: %zu of %zu formatted characters (%zu checked) loaded in another font than the file's; "
                    "the first %s",
                    what, wrong, expected, checked, first.c_str());
}

// A digest of the document as loaded: its text and font attributes.
unsigned long long Digest(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  unsigned long long h = 1469598103934665603ull;
  auto mix = [&h](unsigned long long v) { h = (h ^ v) * 1099511628211ull; };
  for (int32_t line = 0; line < w->lineCount; ++line) {
    const WrxLine* l = w->lines[line];
    for (int32_t c = 0; c < l->length; ++c) {
      const WrxFont& f = w->fonts[GetCharFont(w, line, c)];
      mix(uint8_t(l->text[c]));
      mix(f.style * 131 + f.pointSize);
      for (const char* face = f.face; *face; ++face) mix(uint8_t(*face));
    }
  }
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterWrxClass(instance);
  SetWrxSharedFlags(WRXF_SILENT);
  const std::string tempDir = BenchTempPrefix();
  const std::string rtfPath = std::string(tempDir) + "wrxrtfbench.rtf";
  const std::string nativePath = std::string(tempDir) + "wrxrtfbench.kvq";
  if (argc > 3 && strcmp(argv[1], "repeat") == 0) {
    const int repeats = std::max(1, atoi(argv[2]));
    const bool structured = strcmp(argv[3], "sectioned") == 0;
    const bool save = argc > 4 && strcmp(argv[4], "save") == 0;
    if (!WriteAll(rtfPath, structured ? MakeStructuredRtf(5u << 20) : MakeRtf(5u << 20))) return 1;
    WrxArgList a{};
    a.width = 800, a.height = 600, a.initialLine = 1, a.inputKind = 'F', a.lineDelimiter = 13;
    a.instance = instance;
    a.style = WRX_HIDDEN | uint32_t{WRX_WORDWRAP};
    strcpy(a.typeface, "Arial");
    a.pointSize = 12;
    HWND hwnd = CreateWrxWindow(&a);
    WrxWindow* w = GetWrxWindow(hwnd);
    const std::string savedPath = std::string(tempDir) + "wrxrtfbench2.rtf";
    if (save) ReadWrxFile(hwnd, rtfPath.c_str());
    const double t0 = Now(), cpu0 = ThreadCpuNow();
    for (int i = 0; i < repeats; ++i) {
      if (!save) {
        ReadWrxFile(hwnd, rtfPath.c_str());
        continue;
      }
      w->arg.saveType = 3;
      w->arg.inputKind = 'F';
      WrxSave(w, savedPath.c_str());
    }
    std::printf("%d %s of the %s document: %.3f s each, CPU %.3f s each, %d lines\n", repeats,
                save ? "saves" : "loads", structured ? "sectioned" : "formatted", (Now() - t0) / repeats,
                (ThreadCpuNow() - cpu0) / repeats, int(w->lineCount));
    const bool loaded = w->lineCount > 1;
    SetWrxModify(hwnd, 0);
    CloseWrx(hwnd, 0);
    DeleteFileA(rtfPath.c_str());
    DeleteFileA(savedPath.c_str());
    DeleteFileA((std::string(tempDir) + "wrxrtfbench2.BU").c_str());
    return loaded ? 0 : 1;
  }
  // The documents' size in megabytes, 5 unless given.
  const size_t size = argc > 1 ? size_t(std::max(0.05, atof(argv[1])) * (1 << 20)) : 5u << 20;
  for (const bool structured : {false, true}) {
    std::string sourceText;
    std::vector<ExpectedRun> runs;
    const std::string rtf = structured ? MakeStructuredRtf(size, &sourceText) : MakeRtf(size, &sourceText, &runs);
    if (!WriteAll(rtfPath, rtf)) return std::printf("cannot write %s\n", rtfPath.c_str()), 1;
    std::printf("%s RTF document: %zu bytes\n", structured ? "Sectioned" : "Formatted", rtf.size());

    auto best = [](auto&& run, int runs = 3) {
      double fastest = 1e9;
      for (int i = 0; i < runs; ++i) {
        const double t0 = Now();
        run();
        fastest = std::min(fastest, Now() - t0);
      }
      return fastest;
    };
    for (const bool wrap : {false, true}) {
      WrxArgList a{};
      a.width = 800, a.height = 600, a.initialLine = 1, a.inputKind = 'F', a.lineDelimiter = 13;
      a.instance = instance;
      a.style = WRX_HIDDEN | (wrap ? uint32_t{WRX_WORDWRAP} : 0u);
      strcpy(a.typeface, "Arial");
      a.pointSize = 12;
      HWND hwnd = CreateWrxWindow(&a);
      WrxWindow* w = GetWrxWindow(hwnd);
      const double rtfTime = best([&] { ReadWrxFile(hwnd, rtfPath.c_str()); });
      const int32_t rtfLines = w->lineCount;
      const unsigned long long rtfDigest = Digest(hwnd);
      // The native round trip below only repeats what the RTF load gave.
      std::string loadedText = LoadedText(hwnd);
      if (BenchPlant()) loadedText.erase(loadedText.size() / 2, 1);  // a character the load dropped
      SameText(loadedText, sourceText, wrap ? "with word wrap" : "without word wrap");
      // The runs as the file gives them: the native round trip would repeat
      // any the reader lost. The plant reads them as a reader that ignores
      // bold would have made them.
      if (!structured) SameFormatting(hwnd, runs, BenchPlant(), wrap ? "with word wrap" : "without word wrap");
      w->arg.saveType = 0;
      BenchCheck(WrxSave(w, nativePath.c_str()), "saving native failed");
      const double nativeTime = best([&] { ReadWrxFile(hwnd, nativePath.c_str()); });
      const bool same = w->lineCount == rtfLines && Digest(hwnd) == rtfDigest;
      BenchCheck(same, "the native load differs from the RTF load");
      std::printf("%-18s RTF %7.3f s   native %7.3f s   ratio %5.2f   lines %d, styles %zu%s\n",
                  wrap ? "with word wrap" : "without word wrap", rtfTime, nativeTime,
                  nativeTime > 0 ? rtfTime / nativeTime : 0.0, int(rtfLines), w->styles.size(),
                  same ? "" : "   (the native load differs!)");
      if (structured && wrap) {
        // Saved as RTF again, beside writing as many bytes.
        ReadWrxFile(hwnd, rtfPath.c_str());
        const std::string savedPath = std::string(tempDir) + "wrxrtfbench2.rtf";
        // A save and a plain write take some milliseconds, which a loaded
        // machine doubles now and then: the best of nine each.
        const double saveTime = best(
            [&] {
              w->arg.saveType = 3;
              w->arg.inputKind = 'F';
              WrxSave(w, savedPath.c_str());
            },
            9);
        std::string saved;
        if (FILE* in = fopen(savedPath.c_str(), "rb")) {
          char buffer[65536];
          size_t n;
          while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) saved.append(buffer, n);
          fclose(in);
        }
        const std::string same(saved.size(), 'x');
        const std::string rawPath = std::string(tempDir) + "wrxrtfbench.raw";
        const double rawTime = best([&] { WriteAll(rawPath, same); }, 9);
        if (BenchPlant()) saved.resize(saved.size() / 3);  // a save that stopped early
        BenchCheck(saved.size() >= rtf.size() / 2 && saved.find("\\sect") != std::string::npos,
                   "the saved RTF lacks the document (%zu bytes)", saved.size());
        std::printf("%-18s save as RTF %7.3f s   plain writes %7.3f s   ratio %5.2f   sections %zu\n", "", saveTime,
                    rawTime, rawTime > 0 ? saveTime / rawTime : 0.0, w->sections.size());
        // Where the save's time goes: the RTF made and dropped, no file.
        const double buildTime = best([&] { RtfDocumentTo(w, 0, [](const char*, size_t) { return true; }); }, 9);
        std::printf("%-18s   of which making the RTF %7.3f s, the file's part %7.3f s\n", "", buildTime,
                    saveTime - buildTime);
        DeleteFileA(savedPath.c_str());
        DeleteFileA(rawPath.c_str());
        DeleteFileA((std::string(tempDir) + "wrxrtfbench2.BU").c_str());
      }
      SetWrxModify(hwnd, 0);
      CloseWrx(hwnd, 0);
    }
  }
  DeleteFileA(rtfPath.c_str());
  DeleteFileA(nativePath.c_str());
  DeleteFileA((std::string(tempDir) + "wrxrtfbench.BU").c_str());
  return BenchExitCode();
}

// Marking up a 1 MB message full of links, quotes and emphasis against the
// log's line reader over the same message: the view's markup should cost no
// more than a few times the read. Prints the ratio, and beside it what a
// scanner pays that looks each byte up once in a table: the read with one
// look-up a byte (the markup finds the bytes links and phrases are looked
// for from sixteen at a time, and looks up only those). Builds in both
// presets. With "repeat N" it only marks the message up N times, for a
// sampling profiler.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_check.h"
#include "compose/markup_text.h"
#include "msgbase/topic_log.h"

namespace {

struct Memory {
  const std::string* text;
  size_t at = 0;
  static long Read(void* c, char* buffer, size_t size) {
    Memory& m = *static_cast<Memory*>(c);
    size_t n = std::min(size, m.text->size() - m.at);
    std::memcpy(buffer, m.text->data() + m.at, n);
    m.at += n;
    return static_cast<long>(n);
  }
  static long Seek(void* c, long offset) {
    Memory& m = *static_cast<Memory*>(c);
    if (offset < 0 || static_cast<size_t>(offset) > m.text->size()) return -1;
    m.at = static_cast<size_t>(offset);
    return offset;
  }
};

const char* const kLines[] = {
    "> On Monday you wrote about www.example.com/page and http://host.example.org/a?b=c;",
    "Please write to someone@example.net, or see FILE://\"C:\\Program Files\\x.txt\" for *more* detail.",
    "This is an _underlined phrase_ and a /slanted one/ beside ftp://files.example.com/pub.",
    "Plain text of an ordinary line that holds no link at all, only words and numbers 2*3*4.",
    ": a colon quote with mailto:bob@example.org and PL:net:comp.misc#12 in it",
    "GO PELMORA or join chatter, then <URL:http://www.example.com/x> and Quorl:main/1.",
};

std::string Message() {
  std::string text = "==========\r\nnet:comp.misc #1, from a@b.c, 1000000 chars, Mon, 1 Jan 2001 00:00\r\n"
                     "----------\r\n";
  for (size_t i = 0; text.size() < 1024 * 1024; ++i) {
    text += kLines[i % (sizeof kLines / sizeof *kLines)];
    text += "\r\n";
  }
  return text;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool Known(void*, const char* link) { return std::strcmp(link, "GO PELMORA") == 0; }

LogSource SourceOver(Memory& m) {
  LogSource source;
  source.context = &m;
  source.read = Memory::Read;
  source.seek = Memory::Seek;
  return source;
}

// The view's options: quotes highlighted, emphasis shown, one known forum.
MarkupOptions ViewOptions() {
  MarkupOptions options;
  options.highlightQuotes = options.fontStyles = true;
  options.knownForum = Known;
  return options;
}

const char* StyleName(MarkupStyle style) {
  switch (style) {
    case MarkupStyle::Line: return "line";
    case MarkupStyle::Link: return "link";
    case MarkupStyle::Hidden: return "hidden";
    case MarkupStyle::Bold: return "bold";
    case MarkupStyle::Underline: return "underline";
    case MarkupStyle::Italic: return "italic";
    case MarkupStyle::Hit: return "hit";
  }
  return "?";
}

// A marked line as "style:text|" for each run that is not the line's own.
std::string Described(const MarkedLine& out) {
  std::string d = out.quoted ? "quoted|" : "";
  for (const MarkupRun& r : out.runs)
    if (r.style != MarkupStyle::Line) d += std::string(StyleName(r.style)) + ":" + std::string(out.text().substr(r.start, r.length)) + "|";
  return d;
}

// What each line of the message must look like, worked out by hand from the
// rules of the view: its links, its emphasis with the hidden markers, and
// whether it is a quote.
struct Expected {
  const char* line;
  const char* marked;
};

const Expected kExpected[] = {
    {kLines[0], "quoted|link:www.example.com/page|link:http://host.example.org/a?b=c|"},
    {kLines[1],
     "link:someone@example.net|link:FILE://C:\\Program Files\\x.txt|hidden:*|bold:more|hidden:*|"},
    {kLines[2],
     "hidden:_|underline:underlined phrase|hidden:_|hidden:/|italic:slanted one|hidden:/|"
     "link:ftp://files.example.com/pub|"},
    {kLines[3], ""},  // "2*3*4" is no emphasis
    {kLines[4], "quoted|link:mailto:bob@example.org|link:PL:net:comp.misc#12|"},
    // "join chatter" names no known conference: no link.
    {kLines[5], "link:GO PELMORA|link:http://www.example.com/x|link:Quorl:main/1|"},
};

// The characters after which a link or a phrase may start.
struct Delimiters {
  bool is[256] = {};
  Delimiters() {
    for (unsigned char c : {' ', '\t', ';', '(', ')', '[', ']', '"', '\'', '<', '>', ',', '.', ':', '{', '}', '*', '/', '_'})
      is[c] = true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string text = Message();
  static LogReader reader;
  static const Delimiters delimiters;
  if (argc > 2 && std::strcmp(argv[1], "repeat") == 0) {
    Memory m{&text};
    const LogSource source = SourceOver(m);
    const MarkupOptions options = ViewOptions();
    MarkupState state;
    MarkedLine out;
    size_t runs = 0;
    const int repeats = std::max(1, std::atoi(argv[2]));
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < repeats; ++round) {
      m.at = 0;
      LogReaderOpen(reader, source, false);
      while (readmsgline(reader) > 0) {
        markupMessageText(reader.line, reader.lineLength, options, state, &out);
        runs += out.runs.size();
      }
      LogReaderClose(reader);
    }
    std::printf("%d markups: %.2f ms each, %zu runs\n", repeats, Seconds(start) * 1000 / repeats, runs / repeats);
    return runs ? 0 : 1;
  }
  double readBest = 1e9, markBest = 1e9, lookBest = 1e9;
  long lines = 0;
  size_t shown = 0, delimited = 0, delimitedOnce = 0;
  for (int round = 0; round < 5; ++round) {
    Memory m{&text};
    const LogSource source = SourceOver(m);
    BenchPartBegin();
    auto start = std::chrono::steady_clock::now();
    LogReaderOpen(reader, source, false);
    lines = 0;
    while (readmsgline(reader) > 0) ++lines;
    readBest = std::min(readBest, Seconds(start));
    LogReaderClose(reader);
    BenchPartEnd("readmsgline");

    m.at = 0;
    const MarkupOptions options = ViewOptions();
    MarkupState state;
    MarkedLine out;
    BenchPartBegin();
    start = std::chrono::steady_clock::now();
    LogReaderOpen(reader, source, false);
    shown = 0;
    while (readmsgline(reader) > 0) {
      markupMessageText(reader.line, reader.lineLength, options, state, &out);
      shown += out.runs.size();
    }
    markBest = std::min(markBest, Seconds(start));
    LogReaderClose(reader);
    BenchPartEnd("readmsgline + markup", "readmsgline");

    m.at = 0;
    BenchPartBegin();
    start = std::chrono::steady_clock::now();
    LogReaderOpen(reader, source, false);
    delimited = 0;
    while (readmsgline(reader) > 0)
      for (size_t i = 0; i < reader.lineLength; ++i) delimited += delimiters.is[static_cast<unsigned char>(reader.line[i])];
    lookBest = std::min(lookBest, Seconds(start));
    LogReaderClose(reader);
    BenchPartEnd("readmsgline + one look-up a byte", "readmsgline");
    if (round == 0) delimitedOnce = delimited;
    if (delimited != delimitedOnce || delimited == 0) {
      std::fprintf(stderr, "the look-up pass counted %zu delimiters, then %zu\n", delimitedOnce, delimited);
      return 1;
    }
  }
  if (lines < 12000 || shown < 70000) {
    std::fprintf(stderr, "read %ld lines and %zu runs: too few\n", lines, shown);
    return 1;
  }
  // Counting runs misses a markup that gives them the wrong style: every
  // line of the message, marked up once more outside the timing, must look
  // as worked out by hand.
  {
    Memory m{&text};
    const MarkupOptions options = ViewOptions();
    MarkupState state;
    MarkedLine out;
    LogReaderOpen(reader, SourceOver(m), false);
    long checked = 0, wrong = 0;
    while (readmsgline(reader) > 0) {
      std::string line(reader.line, reader.lineLength);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      markupMessageText(reader.line, reader.lineLength, options, state, &out);
      if (BenchPlant()) out.quoted = !out.quoted;  // a line's quoting marked wrongly
      for (const Expected& e : kExpected) {
        if (line != e.line) continue;
        ++checked;
        const std::string got = Described(out);
        if (got != e.marked && wrong++ < 6)
          std::fprintf(stderr, "line \"%s\"\n  marked %s\n  wanted %s\n", e.line, got.c_str(), e.marked);
      }
    }
    LogReaderClose(reader);
    if (!BenchCheck(!wrong && checked + 3 >= lines, "%ld of %ld lines marked up wrongly, %ld of %ld lines checked",
                    wrong, checked, checked, lines))
      return BenchExitCode();
  }
  std::printf("message: %zu bytes, %ld lines, %zu runs\n", text.size(), lines, shown);
  std::printf("readmsgline alone:        %.2f ms\n", readBest * 1000);
  std::printf("readmsgline + markup:     %.2f ms\n", markBest * 1000);
  std::printf("readmsgline + one look-up a byte: %.2f ms (%zu delimiters)\n", lookBest * 1000, delimited);
  std::printf("ratio (markup / read):    %.2f (goal 3)\n", markBest / readBest);
  std::printf("floor (look-up / read):   %.2f, markup / floor %.2f\n", lookBest / readBest, markBest / lookBest);
  return 0;
}

#include "msgbase/topic_log.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "msgbase/tests/line_walks.h"
#include "msgbase/tests/memory_log.h"

namespace {

std::vector<std::string> g_boxes;
std::vector<std::string> g_status;
void RecordBox(const char* text) { g_boxes.push_back(text); }
void RecordStatus(const char* text) { g_status.push_back(text); }

class TopicLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    g_status.clear();
  }
  std::unique_ptr<LogReader> Open(MemoryLog& log, bool scrambled = false) {
    auto r = OpenReader(log, scrambled);
    r->notices.box = RecordBox;
    r->notices.status = RecordStatus;
    return r;
  }
  // Two readers of the same bytes, reading blocks of blockSize (0: the
  // reader's own), for a walk held against the plain one.
  struct ReaderPair {
    MemoryLog plainLog, otherLog;
    std::unique_ptr<LogReader> a, b;
    std::vector<char> bufferA, bufferB;
  };
  void OpenPair(ReaderPair& pair, const std::string& bytes, long blockSize) {
    pair.plainLog.bytes = pair.otherLog.bytes = bytes;
    pair.a = Open(pair.plainLog);
    pair.b = Open(pair.otherLog);
    pair.bufferA.resize(static_cast<size_t>(blockSize) + 1);
    pair.bufferB.resize(static_cast<size_t>(blockSize) + 1);
    if (blockSize) {
      LogReaderUseBlock(*pair.a, pair.bufferA.data(), blockSize);
      LogReaderUseBlock(*pair.b, pair.bufferB.data(), blockSize);
    }
  }
  // Every line of the log with its count.
  std::vector<std::pair<long, std::string>> AllLines(LogReader& r) {
    std::vector<std::pair<long, std::string>> lines;
    for (long n; (n = readmsgline(r)) > 0;) lines.emplace_back(n, r.line);
    return lines;
  }
  void ExpectBulkWalksAsPlain(const std::vector<std::string>& logs);
};

TEST_F(TopicLogTest, LinesAreSplitCountedAndCleaned) {
  MemoryLog log;
  log.bytes = std::string(5000, 'x') + "\n" + std::string("\tA") + '\0' + "B\r\n" + "last line without LF";
  auto r = Open(log);
  auto lines = AllLines(*r);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].first, 4095);
  EXPECT_EQ(lines[0].second, std::string(4095, 'x'));
  EXPECT_EQ(lines[1].first, 906);  // the rest of the long line and its LF
  EXPECT_EQ(lines[2].first, 5);    // CR is not counted
  EXPECT_EQ(lines[2].second, " A B\r\n");
  EXPECT_EQ(lines[3].second, "last line without LF");
  EXPECT_EQ(readmsgline(*r), 0);
  EXPECT_TRUE(g_boxes.empty());
}

// The line rules byte by byte, as the reader's copying in runs must give them.
std::vector<std::pair<long, std::string>> LinesByTheRules(const std::string& bytes) {
  std::vector<std::pair<long, std::string>> lines;
  std::string line;
  long count = 0, crs = 0;
  for (char ch : bytes) {
    if (ch == '\r') {
      if (crs < 4096) ++crs, line += '\r';
      continue;
    }
    if (ch == '\0' || ch == '\t') ch = ' ';
    line += ch;
    if (ch == '\n' || ++count >= kMaxLineCount) {
      lines.emplace_back(ch == '\n' ? count + 1 : count, line);
      line.clear();
      count = crs = 0;
    }
  }
  if (count) lines.emplace_back(count, line);
  return lines;
}

TEST_F(TopicLogTest, LinesCopiedInRunsFollowTheRulesByteByByte) {
  // Runs of ordinary bytes of every length about the copy's 16-byte steps
  // and the line limit, bytes above 127, control bytes and CRs between them,
  // read whole and in reads that put block edges everywhere.
  std::mt19937 random(17);
  for (int round = 0; round < 30; ++round) {
    std::string bytes;
    while (bytes.size() < 40000) {
      const int kind = static_cast<int>(random() % 10);
      const size_t run = kind == 0 ? 4080 + random() % 40 : random() % 70;
      for (size_t i = 0; i < run; ++i)
        bytes += static_cast<char>(kind == 1 ? 0x80 + random() % 128 : 'a' + random() % 26);
      const char controls[] = {'\n', '\n', '\r', '\t', '\0', '\x0e', '\x01'};
      bytes += controls[random() % sizeof controls];
    }
    const auto expected = LinesByTheRules(bytes);
    for (size_t maxRead : {size_t(0), size_t(8192), size_t(4099), size_t(17)}) {
      MemoryLog log;
      log.bytes = bytes;
      log.maxRead = maxRead;
      auto r = Open(log);
      ASSERT_EQ(AllLines(*r), expected) << "round " << round << ", reads of " << maxRead;
    }
  }
}

TEST_F(TopicLogTest, RunsOfCarriageReturnsNeverOverrunTheLine) {
  for (size_t run : {size_t(4095), size_t(8192), size_t(100000)}) {
    MemoryLog log;
    log.bytes = "a" + std::string(run, '\r') + "b\n" + std::string(run, '\r') + "\nnext\n";
    auto r = Open(log);
    auto lines = AllLines(*r);
    ASSERT_EQ(lines.size(), 3u) << run;
    EXPECT_EQ(lines[0].first, 3) << run;  // a, b, LF
    EXPECT_EQ(lines[0].second.front(), 'a');
    EXPECT_EQ(lines[0].second.substr(lines[0].second.size() - 2), "b\n");
    EXPECT_LE(lines[0].second.size(), sizeof r->line - 1);
    EXPECT_EQ(lines[1].first, 1);
    EXPECT_EQ(lines[2].second, "next\n");
  }
}

TEST_F(TopicLogTest, ScrambledLogReadsLikeThePlainOne) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + " of the log\r\n";
  text += std::string("with a NUL") + '\0' + " inside\n";
  MemoryLog plain, scrambled;
  plain.bytes = text;
  scrambled.bytes = Scramble(text);
  auto a = Open(plain);
  auto b = Open(scrambled, true);
  auto linesA = AllLines(*a);
  EXPECT_EQ(linesA, AllLines(*b));
  EXPECT_EQ(linesA.back().second, "with a NUL  inside\n");
}

TEST_F(TopicLogTest, SeekAndTellFollowTheBytes) {
  MemoryLog log;
  for (int i = 0; i < 3000; ++i) log.bytes += "row " + std::to_string(i) + "\n";
  auto r = Open(log);
  for (long offset : {0L, 5L, 8191L, 8192L, 8193L, 20000L}) {
    ASSERT_GE(msgseek(*r, offset), 0) << offset;
    EXPECT_EQ(msgtell(*r), offset);
    size_t expectedEnd = log.bytes.find('\n', static_cast<size_t>(offset));
    readmsgline(*r);
    EXPECT_EQ(r->line, log.bytes.substr(static_cast<size_t>(offset), expectedEnd - offset + 1)) << offset;
  }
  EXPECT_EQ(msgseek(*r, -1), -1);
  // Past the end: nothing to read, no report.
  EXPECT_GE(msgseek(*r, 10000000), 0);
  EXPECT_EQ(readmsgline(*r), 0);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(TopicLogTest, ReadErrorIsReportedOnceAndReturnsNothing) {
  MemoryLog log;
  log.bytes = "text\n";
  log.failReads = true;
  auto r = Open(log);
  EXPECT_EQ(readmsgline(*r), 0);
  EXPECT_EQ(readmsgline(*r), 0);
  EXPECT_EQ(msgseek(*r, 0), -1);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Unable to read message file.  Possible index file error.");
  log.failReads = false;
  ASSERT_EQ(msgseek(*r, 0), 0);
  EXPECT_EQ(readmsgline(*r), 5);
  // Reading works again, so a later failure is reported again.
  log.failReads = true;
  msgseek(*r, 100000);
  EXPECT_EQ(g_boxes.size(), 2u);
}

TEST_F(TopicLogTest, NoLogOpenReadsNothing) {
  LogReader* r = new LogReader();
  EXPECT_EQ(readmsgline(*r), 0);
  EXPECT_EQ(msgtell(*r), 0);
  EXPECT_EQ(msgseek(*r, 0), -1);
  delete r;
}

struct StartCase {
  const char* name;
  std::string log;
  long number;  // 0: not a message start
  long parent;
  long size;
  const char* author;
  const char* folder;
};

TEST_F(TopicLogTest, MessageStartsAndHeaders) {
  const std::string body = "Body text\n";
  const StartCase cases[] = {
      {"separator form", SeparatorMessage("quorl:conf/topic", 12, "jdoe", "12-Mar-1996 14:05", body), 12, 0, 10, "jdoe",
       "quorl:conf/topic"},
      {"comment to", SeparatorMessage("quorl:conf/topic", 13, "jdoe", "x", body, "Comment to 12"), 13, 12, 10, "jdoe",
       "quorl:conf/topic"},
      {"long comment line", SeparatorMessage("bix:c/t", 14, "ann", "x", body, "This is a comment to message 9"), 14, 9,
       10, "ann", "bix:c/t"},
      {"comment to 0 is an unknown parent", SeparatorMessage("bix:c/t", 15, "ann", "x", body, "Comment to 0"), 15, -1,
       10, "ann", "bix:c/t"},
      {"number 0 becomes -1", SeparatorMessage("bix:c/t", 0, "ann", "x", body), -1, 0, 10, "ann", "bix:c/t"},
      {"pattern without from", "=========\nnet:news/comp.lang #7, bob, 10 chars, date\n-\n" + body, 7, 0, 10, "bob",
       "net:news/comp.lang"},
      {"nine equals is enough", "=========\nnet:a/b #3, from x, 1 chars, d\n-\n" + body, 3, 0, 1, "x", "net:a/b"},
      {"single-line form", ">>>quorl:conf/topic 44 jdoe(120)5Mar96 14:07 c40\n" + body, 44, 40, 120, "jdoe",
       "quorl:conf/topic"},
      {"single-line form, no parent", ">>>quorl:conf/topic 45 jdoe(12)15Mar01 9:07\n" + body, 45, 0, 12, "jdoe",
       "quorl:conf/topic"},
      {"eight equals is not a start", "========\nnet:a/b #3, from x, 1 chars, d\n-\n", 0, 0, 0, "", ""},
      {"folder without slash", SeparatorMessage("quorl:conf", 5, "jdoe", "d", body), 0, 0, 0, "", ""},
      {"folder ending in slash", SeparatorMessage("quorl:conf/", 5, "jdoe", "d", body), 0, 0, 0, "", ""},
      {"empty author", "==========\nquorl:c/t #5, from , 10 chars, d\n-\n" + body, 0, 0, 0, "", ""},
      {"number 99999999 rejected", SeparatorMessage("quorl:c/t", 99999999, "jdoe", "d", body), 0, 0, 0, "", ""},
      {"negative number rejected", SeparatorMessage("quorl:c/t", -4, "jdoe", "d", body), 0, 0, 0, "", ""},
      {"single line with three fields", ">>>quorl:c/t 44 jdoe(120)\n", 0, 0, 0, "", ""},
      {"header line garbage", "==========\nnothing useful here\n-\n", 0, 0, 0, "", ""},
      {"log ends in the separator", "==========", 0, 0, 0, "", ""},
      {"log ends inside the header", "==========\nquorl:c/t #5, from a, 10 chars, d\nComment to 4\n", 0, 0, 0, "", ""},
      {"plain text", "Hello\n", 0, 0, 0, "", ""},
  };
  for (const StartCase& c : cases) {
    MemoryLog log;
    log.bytes = c.log;
    auto r = Open(log);
    ASSERT_GT(readmsgline(*r), 0) << c.name;
    std::string first = r->line;
    long afterFirst = msgtell(*r);
    MessageHeader h;
    long number = IsMessageStart(*r, &h);
    EXPECT_EQ(number, c.number) << c.name;
    if (number) {
      EXPECT_EQ(h.parent, c.parent) << c.name;
      EXPECT_EQ(h.size, c.size) << c.name;
      EXPECT_EQ(r->remaining, c.size) << c.name;
      EXPECT_STREQ(h.author, c.author) << c.name;
      EXPECT_STREQ(h.folder, c.folder) << c.name;
      // The reader stands on the body, and the line holds the whole header.
      EXPECT_EQ(r->line, log.bytes.substr(0, log.bytes.size() - body.size())) << c.name;
      readmsgline(*r);
      EXPECT_EQ(r->line, body) << c.name;
    } else {
      EXPECT_EQ(r->line, first) << c.name;
      EXPECT_EQ(msgtell(*r), afterFirst) << c.name;
    }
  }
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(TopicLogTest, DatesOfBothForms) {
  MemoryLog log;
  log.bytes = ">>>quorl:conf/topic 44 jdoe(120)5Mar96 14:07 c40\n" +
              SeparatorMessage("quorl:c/t", 5, "a", "Tue, 5 Mar 1996 14:07:33 -0500", "");
  auto r = Open(log);
  readmsgline(*r);
  MessageHeader h;
  ASSERT_EQ(IsMessageStart(*r, &h), 44);
  EXPECT_STREQ(h.dateText, "05-Mar-1996 14:07");
  for (const char* line : {">>>q:c/t 1 a(1)5Mar69 1:02", ">>>q:c/t 1 a(1)5Mar70 1:02"}) {
    MemoryLog one;
    one.bytes = std::string(line) + "\n";
    auto r1 = Open(one);
    readmsgline(*r1);
    MessageHeader h1;
    ASSERT_EQ(IsMessageStart(*r1, &h1), 1);
    EXPECT_EQ(h1.year, line[19] == '6' ? 2069 : 1970);
  }
  readmsgline(*r);
  ASSERT_EQ(IsMessageStart(*r, &h), 5);
  EXPECT_STREQ(h.dateText, "Tue, 5 Mar 1996 14:07:33 -0500");
}

// The folder a log's first message states, read from the start whatever the
// reader stood on: lines before it and a separator too short are passed over.
TEST_F(TopicLogTest, FirstMessageFolderIsTheFirstValidHeaders) {
  struct Case {
    std::string bytes;
    bool found;
    const char* folder;
  } cases[] = {
      {"junk\n========\nquorl:no/start #1, from a, 1 chars, d\n-\nx\n" +
           SeparatorMessage("Quorl:Chat/First", 7, "a", "d", "x\n") + SeparatorMessage("quorl:chat/second", 8, "b", "d", ""),
       true, "Quorl:Chat/First"},
      {">>>q:c/single 3 a(1)5Mar96 1:02\nx\n", true, "q:c/single"},
      {"no message at all\n", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    MemoryLog log;
    log.bytes = c.bytes;
    auto r = Open(log);
    AllLines(*r);  // the reader at the end of the log
    char folder[101] = "x";
    EXPECT_EQ(FirstMessageFolder(*r, folder, sizeof folder), c.found) << c.bytes;
    EXPECT_STREQ(folder, c.folder) << c.bytes;
    char tiny[6] = "";
    if (c.found) {
      EXPECT_TRUE(FirstMessageFolder(*r, tiny, sizeof tiny));
      EXPECT_EQ(std::string(tiny), std::string(c.folder).substr(0, 5));
    }
  }
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(TopicLogTest, OversizedHeaderIsCorruptAndWarnsOnce) {
  std::string header = "==========\nquorl:conf/topic #31, from jdoe, 5 chars, d\n";
  for (int i = 0; header.size() < 10 * 1024; ++i) header += "X-Filler-" + std::to_string(i) + ": padding padding\n";
  MemoryLog log;
  log.bytes = header + "-\nbody\n";
  for (bool quiet : {false, true}) {
    g_boxes.clear();
    auto r = Open(log);
    r->suppressHeaderWarning = quiet;
    readmsgline(*r);
    MessageHeader h;
    EXPECT_EQ(IsMessageStart(*r, &h), 0);
    EXPECT_STREQ(r->line, "==========\n");
    if (quiet) {
      EXPECT_TRUE(g_boxes.empty());
    } else {
      ASSERT_EQ(g_boxes.size(), 1u);
      EXPECT_EQ(g_boxes[0], "\nCorrupted header in message 31\n");
    }
  }
}

TEST_F(TopicLogTest, HeaderJustBelowTheLimitStillParses) {
  std::string header = "==========\nquorl:conf/topic #32, from jdoe, 5 chars, d\n";
  while (header.size() < 8150) header += "X: y\n";
  MemoryLog log;
  log.bytes = header + "-\nbody\n";
  auto r = Open(log);
  readmsgline(*r);
  MessageHeader h;
  EXPECT_EQ(IsMessageStart(*r, &h), 32);
  // Large enough to warn, small enough to be a header.
  EXPECT_EQ(g_boxes.size(), 1u);
}

}  // namespace

namespace {

// The header line's fields must come out exactly as the library's formatted
// input reads the two patterns.
int LibraryScan(const char* text, char* folder, long* number, char* author, long* size) {
  int fields = std::sscanf(text, "%100s #%ld, from %200s %ld", folder, number, author, size);
  if (fields == 2) fields = std::sscanf(text, "%100s #%ld, %200s %ld", folder, number, author, size);
  return fields < 0 ? 0 : fields;
}

TEST(HeaderLineScan, ReadsAsTheFormattedInputPatterns) {
  std::vector<std::string> lines = {
      "quorl:conf/topic #12, from jdoe, 10 chars, 12-Mar-1996 14:05",
      "net:news/comp.lang #7, bob, 10 chars, date",
      "a/b #7,bob, 10",
      "a/b #7 , from x, 1",
      "a/b#7, from x, 1",
      "a/b # 7, from x, 1",
      "a/b #+7, from x, -1",
      "a/b #-, from x, 1",
      "a/b #7, fromx, 1",
      "a/b #7, from\tx,\t1",
      "a/b #7, from ",
      "a/b #7, from x,",
      "a/b #7",
      "a/b",
      "",
      "   \t  ",
      std::string(150, 'f') + " #1, from a, 2",
      "a/b #1, from " + std::string(250, 'a') + " 3",
      "a/b #99999999999999999999, from a, 2",
  };
  // Seeded variations: every line cut at every length, and with bytes changed.
  std::vector<std::string> all = lines;
  for (const std::string& line : lines)
    for (size_t cut = 0; cut < line.size(); cut += 3) all.push_back(line.substr(0, cut));
  unsigned seed = 7;
  for (int i = 0; i < 3000; ++i) {
    std::string line = lines[i % lines.size()];
    if (line.empty()) continue;
    seed = seed * 1103515245u + 12345u;
    line[(seed >> 8) % line.size()] = " #,-+0123456789fromx\t"[(seed >> 16) % 21];
    all.push_back(line);
  }
  for (const std::string& line : all) {
    char f1[101] = "", a1[201] = "", f2[101] = "", a2[201] = "";
    long n1 = 0, s1 = 0, n2 = 0, s2 = 0;
    int mine = ScanHeaderLine(line.c_str(), f1, sizeof f1, &n1, a1, sizeof a1, &s1);
    int library = LibraryScan(line.c_str(), f2, &n2, a2, &s2);
    ASSERT_EQ(mine, library) << line;
    if (mine >= 1) {
      EXPECT_STREQ(f1, f2) << line;
    }
    // Out-of-range numbers differ between C libraries; only the count matters.
    if (mine >= 2 && n1 != LONG_MAX && n1 != LONG_MIN) {
      EXPECT_EQ(n1, n2) << line;
    }
    if (mine >= 3) {
      EXPECT_STREQ(a1, a2) << line;
    }
    if (mine >= 4) {
      EXPECT_EQ(s1, s2) << line;
    }
  }
}

// Numbers near and past the limits of a long come out as strtol gives them:
// the nearest limit, never a wrapped value.
TEST(HeaderLineScan, NumbersAtTheLimitsReadAsStrtolReadsThem) {
  const char* const numbers[] = {"0", "7", "999999999", "2147483647", "2147483648", "-2147483648", "-2147483649",
                                 "4294967296", "999999999999999999", "9223372036854775807", "9223372036854775808",
                                 "-9223372036854775808", "-9223372036854775809", "18446744073709551616",
                                 "00000000000000000000000042", "-00000000000000000000000042", "+12345678901234567890"};
  for (const char* number : numbers) {
    const std::string line = std::string("a/b #") + number + ", from a, " + number;
    char folder[101], author[201];
    long n = 0, size = 0;
    ASSERT_EQ(ScanHeaderLine(line.c_str(), folder, sizeof folder, &n, author, sizeof author, &size), 4) << line;
    EXPECT_EQ(n, std::strtol(number, nullptr, 10)) << line;
    EXPECT_EQ(size, std::strtol(number, nullptr, 10)) << line;
  }
}

// The header line of a message start reads as the general scan reads it,
// with the walk's own rules after it: a folder with a "/" before its end,
// an author, a number in range, the date after the first " chars, " to the
// first CR, at most 90 bytes. Words and numbers of every length, bytes
// below a blank inside words, and dates cut in every way.
TEST_F(TopicLogTest, MessageStartHeaderLinesReadAsTheGeneralScan) {
  const std::string ctrl = "\x01";
  std::vector<std::string> lines = {
      "net:comp.lang.c/all #12, from poster12@example.com, 2897 chars, Tue, 5 Mar 1996 14:07:33 -0500",
      "a/b #7, bob, 10 chars, date",
      "a/b #000000007, from x, +000000012 chars, d",
      "a/b #123456789, from x, 1234567890 chars, d",
      "a/b #99999998, from x, 5 chars, d",
      "a/b #99999999, from x, 5 chars, d",
      "a/b #-1, from x, 5 chars, d",
      "long.folder.name.of.many.bytes:with/a.slash.late #5, from an.author.name.past.sixteen.bytes, 5 chars, d",
      "folder.with.a" + ctrl + "control.byte/x #5, from author.with.a" + ctrl + "control.byte.late, 5 chars, d",
      std::string(120, 'f') + "/g #1, from a, 2 chars, d",
      std::string(90, 'f') + "/g #1, from a, 2 chars, d",
      "a/b #1, from " + std::string(250, 'a') + " 3 chars, d",
      "nofolderslash #1, from a, 2 chars, d",
      "a/ #1, from a, 2 chars, d",
      "a/b #1, from chars, 3 chars, early",
      "a/b #1, from a, 3 chars,  wide",
      "a/b #1, from a, 3 characters, date",
      "a/b #1, from a, 3 chars, date\rwith a CR inside",
      "a/b #1, from a, 3 chars, " + std::string(120, 'd'),
      "a/b #1, from a, 3, chars, later",
      "a/b #1, from a, 3",
  };
  std::vector<std::string> all = lines;
  for (const std::string& line : lines)
    for (size_t cut = 10; cut < line.size(); cut += 7) all.push_back(line.substr(0, cut));
  // And with a byte changed, separators among them (not to a TAB, which
  // the reader gives as a blank).
  unsigned seed = 11;
  for (int i = 0; i < 1500; ++i) {
    std::string line = lines[i % lines.size()];
    seed = seed * 1103515245u + 12345u;
    line[(seed >> 8) % std::min<size_t>(line.size(), 60)] = " #,-+0123456789fromx"[(seed >> 16) % 20];
    all.push_back(line);
  }
  for (const std::string& line : all)
    for (const char* end : {"\n", "\r\n"}) {
      MemoryLog log;
      log.bytes = "==========\n" + line + end + "----------\nbody\n";
      auto r = Open(log);
      ASSERT_GT(readmsgline(*r), 0);
      MessageHeader h;
      const long number = IsMessageStart(*r, &h);
      char folder[101] = "", author[201] = "";
      long n = 0, size = 0;
      const bool four = ScanHeaderLine(line.c_str(), folder, sizeof folder, &n, author, sizeof author, &size) == 4;
      const char* slash = std::strchr(folder, '/');
      // The author's last byte (its comma) is cut off before it is checked.
      const bool valid = four && slash && slash[1] && author[0] && author[1] && n >= 0 && n < kMaxMessageNumber;
      ASSERT_EQ(number, valid ? (n == 0 ? -1 : n) : 0) << line;
      if (!valid) continue;
      author[std::strlen(author) - 1] = 0;  // the comma after it
      EXPECT_STREQ(h.folder, folder) << line;
      EXPECT_STREQ(h.author, author) << line;
      EXPECT_EQ(h.size, size < 0 ? 0 : size) << line;
      const size_t chars = line.find(" chars, ");
      const std::string date = chars == std::string::npos ? "" : line.substr(chars + 8, 90);
      EXPECT_EQ(h.dateText, date.substr(0, date.find('\r'))) << line;
    }
}

// A walk parses each header into the same record: what a header that was
// no message's left there never shows in the next one's.
TEST_F(TopicLogTest, AFailedHeaderLeavesNothingInTheNext) {
  MemoryLog log;
  log.bytes = ">>>quorl:conf/topic 44 jdoe(120)5Mar96 14:07 c40\n" +
              SeparatorMessage("nofolderslash", 5, "someone", "Tue, 5 Mar 1996 14:07:33 -0500", "x\n") +
              "==========\nnet:a/b #6, from b, 7\n----------\nbody\n";
  auto r = Open(log);
  MessageHeader h;
  readmsgline(*r);
  ASSERT_EQ(IsMessageStart(*r, &h), 44);
  long number = 0;
  while (readmsgline(*r) > 0 && !(number = IsMessageStart(*r, &h))) {}
  ASSERT_EQ(number, 6);
  EXPECT_STREQ(h.folder, "net:a/b");
  EXPECT_STREQ(h.author, "b");
  EXPECT_STREQ(h.dateText, "");
  EXPECT_EQ(h.parent, 0);
  EXPECT_FALSE(h.singleLine);
  EXPECT_EQ(h.day + h.month + h.year + h.hour + h.minute, 0);
}

TEST(HeaderLineScan, CutsFieldsAtTheCallersBuffers) {
  struct {
    char folder[6];
    char guard1[4];
    char author[5];
    char guard2[4];
  } b;
  std::memset(&b, '#', sizeof b);
  long number = 0, size = 0;
  EXPECT_EQ(ScanHeaderLine("f/t #12, from someone.long, 34 chars, date", b.folder, sizeof b.folder, &number, b.author,
                           sizeof b.author, &size),
            3);  // the size no longer follows the cut author
  EXPECT_STREQ(b.folder, "f/t");
  EXPECT_STREQ(b.author, "some");
  EXPECT_EQ(ScanHeaderLine("a/very/long #1, from x, 2 chars", b.folder, sizeof b.folder, &number, b.author,
                           sizeof b.author, &size),
            1);  // as the pattern reads it: the number no longer follows
  EXPECT_STREQ(b.folder, "a/ver");
  EXPECT_EQ(std::string(b.guard1, 4), "####");
  EXPECT_EQ(std::string(b.guard2, 4), "####");
  char none[1];
  EXPECT_EQ(ScanHeaderLine("f #1, from a, 2 chars, d", none, sizeof none, &number, b.author, sizeof b.author, &size),
            0);
}

// A log of lines that are hard on a reader: candidates of every kind, CR
// runs and lone CRs, TAB and NUL first bytes, lines about the line limit,
// empty lines, chosen by seed; with final false the last line has no LF.
std::string TrickyLog(unsigned seed, size_t size, bool final) {
  static const std::string kLines[] = {
      "ordinary text of a message body\r\n",
      "Only the header of this message was collected\r\n",
      "*** Header Only ***\n",
      "==========\r\n",
      ">>>bix:c/t 5 ann(3)5Mar96 14:07\n",
      "--boundary\r\n",
      "\r\r\r\r\r\n",
      "a lone\rcarriage return\n",
      "\tOnly the header of this message was collected\n",
      std::string("\0*** Header Only ***\n", 21),
      "\n",
      "\r\n",
      "Other line beginning with O\n",
  };
  std::string log;
  while (log.size() < size) {
    seed = seed * 1103515245u + 12345u;
    unsigned pick = (seed >> 16) % 20;
    if (pick < 13) {
      log += kLines[pick];
    } else if (pick < 18) {
      static const size_t kLong[] = {4093, 4094, 4095, 4096, 5000};
      size_t n = kLong[pick - 13];
      std::string line(n, 'x');
      line[0] = (seed >> 8) & 1 ? 'O' : 'x';
      if ((seed >> 9) & 1) line[n - 2] = '\r';
      line[n - 1] = '\n';
      log += line;
    } else {
      log += std::string((seed >> 4) % 300, (seed >> 12) & 1 ? '\r' : 'y') + "\n";
    }
  }
  if (!final) log += "Only the header of this message was collected, without a line end";
  return log;
}

// Long runs of ordinary body text, where whole stretches are passed at once:
// a rare wanted line (right after a LF, or after a CR that does not end the
// line), CR runs and lone CRs inside the runs, and lines growing to the line
// limit and past it, which must be handed back whole to be split.
std::string ProseLog(unsigned seed, size_t size) {
  std::string log;
  while (log.size() < size) {
    seed = seed * 1103515245u + 12345u;
    unsigned pick = (seed >> 16) % 64;
    size_t n = 1 + (seed >> 8) % 120;
    std::string line(n, 'p');
    if (pick == 0) line[0] = 'O';
    if (pick == 1) line[0] = '=';
    if (pick == 2) line[0] = '*';
    if (pick == 3) line = "\r*** Header Only ***";
    if (pick == 4) line += std::string((seed >> 4) % 700, '\r');
    if (pick == 5) line[n / 2] = '\r';
    if (pick == 6) {
      // Split by the plain reader at the limit; the piece after it may look wanted.
      line = std::string(4030 + (seed >> 4) % 140, 'L');
      if (line.size() > 4095) line[4095] = 'O';
    }
    if (pick == 7) line = std::string((seed >> 4) % 3, '-') + "--";
    // First bytes that share their low half with a wanted byte, from 0x80
    // up too, and a wanted byte from 0x80 up.
    if (pick == 8) line[0] = '_';
    if (pick == 9) line[0] = '\xCF';
    if (pick == 10) line[0] = '\xD6';
    log += line + ((seed >> 12) & 1 ? "\r\n" : "\n");
  }
  return log;
}

// Each log walked with and without wanted bytes, over the whole log and
// bodies that end anywhere, with both block sizes: the bulk walk ends on the
// lines the plain reader reads.
void TopicLogTest::ExpectBulkWalksAsPlain(const std::vector<std::string>& logs) {
  for (size_t i = 0; i < logs.size(); ++i) {
    for (long blockSize : {0L, 65536L}) {
      // The whole log, and bodies that end anywhere: inside a run, at a
      // line end and one character on.
      for (long size : {0L, 63L, 64L, 65L, 777L, 4159L, 8191L, 33333L, 65536L, 65600L, 100000L}) {
        // The plain walk is read once and held against every passing walk:
        // each wanted set, with both vector widths (a processor may have either).
        ReaderPair plain;
        OpenPair(plain, logs[i], blockSize);
        const LineWalk lines = WalkLines(*plain.a, nullptr, size);
        for (bool wide : {true, false}) {
          for (const char* wanted : {"O*", "=>", "O*-", "O", "O_", "\xD6*"}) {
            ReaderPair pair;
            OpenPair(pair, logs[i], blockSize);
            const bool before = SetLogWideVectors(wide);
            std::string difference = CompareWalks(lines, WalkLines(*pair.b, wanted, size), wanted);
            SetLogWideVectors(before);
            ASSERT_EQ(difference, "") << "log " << i << " block " << blockSize << " wanted " << wanted << " size "
                                      << size << (wide ? "" : " (16-byte vectors)");
          }
        }
      }
    }
  }
}

// The prose logs in three tests, each walk being long.
TEST_F(TopicLogTest, LongBodiesPassedInBulkEndOnTheLinesThePlainReaderReads) {
  std::vector<std::string> logs;
  for (unsigned seed = 1; seed <= 4; ++seed) logs.push_back(ProseLog(seed, 70000 + seed * 2111));
  ExpectBulkWalksAsPlain(logs);
}

TEST_F(TopicLogTest, LongerBodiesPassedInBulkEndOnTheLinesThePlainReaderReads) {
  std::vector<std::string> logs;
  for (unsigned seed = 5; seed <= 8; ++seed) logs.push_back(ProseLog(seed, 70000 + seed * 2111));
  ExpectBulkWalksAsPlain(logs);
}

TEST_F(TopicLogTest, LongestBodiesPassedInBulkEndOnTheLinesThePlainReaderReads) {
  std::vector<std::string> logs;
  for (unsigned seed = 9; seed <= 12; ++seed) logs.push_back(ProseLog(seed, 70000 + seed * 2111));
  ExpectBulkWalksAsPlain(logs);
}

TEST_F(TopicLogTest, BodiesEndingAtABlockEdgePassedInBulkEndOnThePlainReadersLines) {
  std::vector<std::string> logs;
  // A body of plain lines only, with the wanted line alone at the end, just
  // after the first block edge, and right after the step the bulk takes.
  for (size_t at : {size_t{kLogBlockSize} - 1, size_t{kLogBlockSize}, size_t{kLogBlockSize} + 1, size_t{64 * 7 + 1},
                    size_t{65536} - 1, size_t{65536}, size_t{65537}}) {
    std::string log;
    while (log.size() + 40 < at) log += "plain line of body text, all ordinary\r\n";
    log += std::string(at - log.size() - 1, 'q') + "\n";
    logs.push_back(log + "Only the header of this message was collected\r\n==========\n" + log);
  }
  ExpectBulkWalksAsPlain(logs);
}

// A line at the limit or just past it, after a short line of every length
// from `from` up to `to` (less one): passed whole or split, as the plain
// reader does. The lengths run up to a step and more, in three tests.
std::vector<std::string> LinesAtTheLimit(size_t from, size_t to) {
  std::vector<std::string> logs;
  for (size_t before = from; before < to; ++before)
    for (size_t bytes : {4095, 4096, 4097}) {
      std::string log = before ? std::string(before - 1, 'b') + "\n" : "";
      std::string line(bytes - 1, 'L');
      if (line.size() > 4095) line[4095] = 'O';
      logs.push_back(log + line + "\n" + std::string(200, 'c') + "\n");
    }
  return logs;
}

TEST_F(TopicLogTest, LinesAtTheLimitPassedInBulkAreReadAsThePlainReaderReadsThem) {
  ExpectBulkWalksAsPlain(LinesAtTheLimit(0, 24));
}

TEST_F(TopicLogTest, LinesAtTheLimitAfterLongerLinesAreReadAsThePlainReaderReadsThem) {
  ExpectBulkWalksAsPlain(LinesAtTheLimit(24, 47));
}

TEST_F(TopicLogTest, LinesAtTheLimitAfterAStepAreReadAsThePlainReaderReadsThem) {
  ExpectBulkWalksAsPlain(LinesAtTheLimit(47, 70));
}

// Quoted passages: runs of "> " lines of every length, quoted lines that
// reach the line limit or pass it, CRs inside and in runs, and a quoted
// line that ends the log without a line end.
std::string QuotedLog(unsigned seed, size_t size) {
  std::string log;
  while (log.size() < size) {
    seed = seed * 1103515245u + 12345u;
    const unsigned pick = (seed >> 16) % 16;
    std::string line = pick < 10 ? "> " + std::string((seed >> 4) % 90, 'q') : std::string((seed >> 4) % 40, 't');
    if (pick == 10) line = ">" + std::string(4090 + (seed >> 4) % 12, '>');
    if (pick == 11) line = "> " + std::string((seed >> 4) % 300, '\r');
    if (pick == 12) line = "> a lone\rreturn";
    if (pick == 13) line = "";
    if (pick == 14) line = std::string(1, '\0') + "> hidden";
    log += line + ((seed >> 12) & 1 ? "\r\n" : "\n");
  }
  return log + "> no line end";
}

TEST_F(TopicLogTest, PassedQuotedRunsAreExactlyTheLinesThePlainReaderReadsAsQuoted) {
  std::vector<std::string> logs;
  for (unsigned seed = 1; seed <= 16; ++seed) logs.push_back(QuotedLog(seed, 20000 + seed * 733));
  for (unsigned seed = 1; seed <= 4; ++seed) logs.push_back(TrickyLog(seed, 20000, seed % 2 == 0));
  for (size_t i = 0; i < logs.size(); ++i) {
    for (long size : {0L, 1L, 15L, 16L, 17L, 100L, 4095L, 8192L, 12345L}) {
      MemoryLog plainLog, passingLog;
      plainLog.bytes = passingLog.bytes = logs[i];
      auto a = Open(plainLog);
      auto b = Open(passingLog);
      const std::string difference =
          CompareRunWalks(WalkLines(*a, nullptr, size), WalkLinesPassingRuns(*b, '>', size), '>');
      ASSERT_EQ(difference, "") << "log " << i << " size " << size;
    }
  }
}

// Header blocks: field lines with names of every length (past a vector's
// width too), values holding TABs, NULs and lone CRs, names ended by a
// blank, a TAB or the line's end, lines a stop byte begins, folded lines,
// blank lines and lines at the line limit.
std::string FieldLog(unsigned seed, size_t size) {
  std::string log;
  while (log.size() < size) {
    seed = seed * 1103515245u + 12345u;
    const unsigned pick = (seed >> 16) % 12;
    std::string name = "X" + std::string((seed >> 4) % 24, 'n');
    std::string line = name + ": value " + std::string((seed >> 8) % 60, 'v');
    if (pick == 1) line = name + ":\tvalue\twith tabs";
    if (pick == 2) line = name + ": a lone\rreturn";
    if (pick == 3) line = name + std::string(": a NUL\0inside", 15);
    if (pick == 4) line = name + " ends in a blank: not a field";
    if (pick == 5) line = name + "\tends in a tab: not a field";
    if (pick == 6) line = name;
    if (pick == 7) line = "From: a stop byte first";
    if (pick == 8) line = "\tfolded: continuation";
    if (pick == 9) line = "";
    if (pick == 10) line = name + ": " + std::string(4080 + (seed >> 4) % 20, 'l');
    log += line + ((seed >> 12) & 1 ? "\r\n" : "\n");
  }
  return log;
}

TEST_F(TopicLogTest, PassedFieldLinesAreExactlyTheFieldLinesThePlainReaderReads) {
  LineStarts stops = {};
  for (const char* c = "FfO*-"; *c; ++c) stops.at[static_cast<unsigned char>(*c)] = true;
  std::vector<std::string> logs;
  for (unsigned seed = 1; seed <= 12; ++seed) logs.push_back(FieldLog(seed, 20000 + seed * 977));
  for (unsigned seed = 1; seed <= 3; ++seed) logs.push_back(TrickyLog(seed, 20000, seed % 2 == 0));
  for (size_t i = 0; i < logs.size(); ++i) {
    for (long blockSize : {0L, 1000L}) {
      for (long size : {0L, 1L, 30L, 4095L, 12345L}) {
        ReaderPair pair;
        OpenPair(pair, logs[i], blockSize);
        const std::string difference = CompareFieldWalks(WalkLines(*pair.a, nullptr, size),
                                                         WalkLinesPassingFields(*pair.b, stops, size), stops);
        ASSERT_EQ(difference, "") << "log " << i << " block " << blockSize << " size " << size;
      }
    }
  }
}

// A walk parses every header into the same record: what an earlier header
// left past the end of a field never counts in the next one.
TEST_F(TopicLogTest, HeadersParsedOverEarlierOnesReadAsFreshOnes) {
  const std::string lines[] = {
      "abcdefghijkl/xyz #1, from an.author.of.some.length, 5 chars, a date of some length",
      "nofold #2, from a, 2 chars, d",
      "a/ #3, from a, 2 chars, d",
      std::string(40, 'f') + "/" + std::string(40, 'g') + " #4, from a, 2 chars, d",
      std::string(41, 'f') + " #5, from a, 2 chars, d",
      "x/y #6, from b, 3 chars, e",
  };
  MessageHeader reused;
  for (const std::string& before : lines)
    for (const std::string& line : lines) {
      MemoryLog first, second;
      first.bytes = "==========\n" + before + "\n----------\nbody\n";
      second.bytes = "==========\n" + line + "\n----------\nbody\n";
      auto a = Open(first);
      ASSERT_GT(readmsgline(*a), 0);
      IsMessageStart(*a, &reused);
      auto b = Open(second);
      ASSERT_GT(readmsgline(*b), 0);
      const long number = IsMessageStart(*b, &reused);
      auto c = Open(second);
      ASSERT_GT(readmsgline(*c), 0);
      MessageHeader fresh;
      ASSERT_EQ(number, IsMessageStart(*c, &fresh)) << before << " then " << line;
      if (!number) continue;
      EXPECT_STREQ(reused.folder, fresh.folder) << before << " then " << line;
      EXPECT_STREQ(reused.author, fresh.author) << before << " then " << line;
      EXPECT_STREQ(reused.dateText, fresh.dateText) << before << " then " << line;
      EXPECT_EQ(reused.size, fresh.size) << before << " then " << line;
    }
}

// A body whose size is spent passes nothing more, however long the run of
// passable lines ahead, in either vector width.
TEST_F(TopicLogTest, ASpentBodyPassesNoLine) {
  // A first line read loads the block the passes look at.
  std::string quoted = "In article <1@example.com>, ann wrote:\r\n", prose = "Hello,\r\n";
  for (int i = 0; i < 200; ++i) {
    quoted += "> a quoted line of the earlier message\r\n";
    prose += "plain text of a body that goes on\r\n";
  }
  for (bool wide : {true, false}) {
    const bool before = SetLogWideVectors(wide);
    for (long spent : {0L, -1L, -4000L}) {
      MemoryLog quotedLog, proseLog;
      quotedLog.bytes = quoted;
      proseLog.bytes = prose;
      auto q = Open(quotedLog);
      auto p = Open(proseLog);
      ASSERT_GT(readmsgline(*q), 0);
      ASSERT_GT(readmsgline(*p), 0);
      const long quotedAt = msgtell(*q), proseAt = msgtell(*p);
      long remaining = spent;
      EXPECT_EQ(SkipLinesStartingWith(*q, '>', &remaining), 0) << spent << (wide ? "" : " (16-byte vectors)");
      EXPECT_EQ(SkipUnwantedLines(*p, "O*", &remaining), 0) << spent << (wide ? "" : " (16-byte vectors)");
      EXPECT_EQ(remaining, spent);
      EXPECT_EQ(msgtell(*q), quotedAt);
      EXPECT_EQ(msgtell(*p), proseAt);
    }
    SetLogWideVectors(before);
  }
}

TEST_F(TopicLogTest, SkippedLinesAreExactlyTheOnesThePlainReaderWouldPassOver) {
  std::vector<std::string> logs;
  for (unsigned seed = 1; seed <= 40; ++seed) logs.push_back(TrickyLog(seed, 30000 + seed * 517, seed % 3 != 0));
  // A wanted line starting at every place around the first block edge, and
  // separators split across it.
  for (int shift = -4; shift <= 4; ++shift) {
    std::string before(static_cast<size_t>(static_cast<long>(kLogBlockSize) + shift), 'z');
    for (size_t i = 80; i < before.size(); i += 81) before[i] = '\n';
    before.back() = '\n';
    logs.push_back(before + "Only the header of this message was collected\r\nafter\n");
    logs.push_back(before + "==========\r\nmore\n");
    logs.push_back(before + "\r\r\r\r\r\r\r\r\r\r\nend\n");
  }
  logs.push_back("");
  logs.push_back("no line end at all");
  for (size_t i = 0; i < logs.size(); ++i) {
    for (bool scrambled : {false, true}) {
      for (const char* wanted : {"O*", "=>", "O*-"}) {
        MemoryLog plainLog, skippingLog;
        plainLog.bytes = skippingLog.bytes = scrambled ? Scramble(logs[i]) : logs[i];
        auto a = Open(plainLog, scrambled);
        auto b = Open(skippingLog, scrambled);
        std::string difference = CompareWalks(WalkLines(*a, nullptr, 0), WalkLines(*b, wanted, 0), wanted);
        ASSERT_EQ(difference, "") << "log " << i << " wanted " << wanted << " scrambled " << scrambled;
        // Bodies of every size end on the same line either way.
        for (long size : {1L, 2L, 100L, 4095L, 8191L, 8192L, 8193L, 20000L}) {
          auto c = Open(plainLog, scrambled);
          auto d = Open(skippingLog, scrambled);
          difference = CompareWalks(WalkLines(*c, nullptr, size), WalkLines(*d, wanted, size), wanted);
          ASSERT_EQ(difference, "") << "log " << i << " size " << size << " wanted " << wanted;
        }
      }
    }
  }
  EXPECT_TRUE(g_boxes.empty());
}

}  // namespace

/*
 * Tests the line handling of the file lister. A RowScanner fed in blocks records where each row
 * begins, and LineText copies one line up to a length limit. DrawnText turns a line into what is
 * drawn, and ContainsNoCase matches text without regard to letter case. Each file's rows are
 * checked with the file split into blocks of 1, 2 and 4096 bytes, so a line end split across two
 * Feed calls must still count only once.
 */
#include "browser/list_lines.h"
#include "core/text1252.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The rows' texts of a whole file, fed in blocks of `block` bytes.
std::vector<std::string> Rows(const std::string& file, size_t block) {
  listlines::RowScanner scanner;
  std::vector<uint32_t> starts;
  // Each block's offset is passed along, so the recorded starts are offsets into the whole file
  // and can be used below without adjustment.
  for (size_t at = 0; at < file.size(); at += block)
    scanner.Feed(file.data() + at, std::min(block, file.size() - at), static_cast<uint32_t>(at), &starts);
  std::vector<std::string> rows;
  for (uint32_t s : starts) rows.push_back(listlines::LineText(file.data() + s, file.size() - s, 4095));
  return rows;
}

TEST(ListLines, RowsBeginWhereLinesBeginWhateverTheLineEnds) {
  struct Case {
    const char* file;
    std::vector<std::string> rows;
  };
  // A CR LF pair and an LF CR pair each end one line, while two CRs end two lines: "a\r\rb" gives
  // a, an empty row, then b.
  const Case cases[] = {
      {"", {}},
      {"last line without end", {"last line without end"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"\r\n\r\n\r\n", {"", "", ""}},  // blank lines, one row each
      {"a\r\n\r\n\r\nb", {"a", "", "", "b"}},
      {"a\n\n\nb\n", {"a", "", "", "b"}},
      {"a\n\rb\n\r\n\rc", {"a", "b", "", "c"}},
      {"a\r\rb", {"a", "", "b"}},
      {"\nx", {"", "x"}},
  };
  for (const Case& c : cases) {
    for (size_t block : {size_t{1}, size_t{2}, size_t{4096}}) {
      EXPECT_EQ(Rows(c.file, block), c.rows) << "'" << c.file << "' in blocks of " << block;
    }
  }
}

TEST(ListLines, DrawnTextIsCutExpandedAndCleaned) {
  const std::string longLine = std::string(150, 'x') + "\r\nnext";
  struct Case {
    std::string line;
    std::string drawn;
  };
  // Tabs stop every eight columns: after "a" a tab fills seven spaces, and after "12345678" it
  // fills a full eight.
  const Case cases[] = {
      {longLine, std::string(101, 'x')},
      {"a\tb\r\n", "a       b"},
      {"12345678\tb", "12345678        b"},
      {"\x1bY  \x1bJtitle\x1b[?2l\x1brest\n", "titlerest"},
      {"\x1bY  \x1b", "\x1bY  \x1b"},  // a cut sequence is not one
      {"\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(listlines::DrawnText(c.line.data(), c.line.size()), c.drawn) << c.line;
}

TEST(ListLines, LineTextStopsAtTheLineEndOrTheLimit) {
  const std::string file = "first line\r\nsecond";
  EXPECT_EQ(listlines::LineText(file.data(), file.size(), 4095), "first line");
  EXPECT_EQ(listlines::LineText(file.data(), file.size(), 5), "first");
  EXPECT_EQ(listlines::LineText(file.data() + 12, file.size() - 12, 79), "second");
}

TEST(ListLines, FindComparesLettersWithoutCase) {
  EXPECT_TRUE(ContainsNoCase("README.TXT  1234 Read me", "read me"));
  EXPECT_TRUE(ContainsNoCase("Caf\xC9", "caf\xE9"));
  EXPECT_FALSE(ContainsNoCase("abc", "abcd"));
  EXPECT_FALSE(ContainsNoCase("a.zip", "b.zip"));
}

}  // namespace

// The report, key list, version and argument rules of the outside
// encryption program.
#include "compose/pgp_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each case shows the rule by example: a bell becomes a blank, the text is cut at the first CR or
// LF, and "\r\n" is always appended, so "a\x07b\r\nrest" gives "a b\r\n" and "" gives "\r\n".
TEST(PgpText, CleanLineCutsAtTheLineEndAndBlanksBells) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain\r\n"},
      {"a\x07" "b\r\nrest", "a b\r\n"},
      {"lf\nrest", "lf\r\n"},
      {"", "\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanPgpLine(c.in), c.out) << c.in;
}

// A three-part version packs as major*10000 + minor*100 + patch with trailing letters ignored, so
// "2.6.3i" is 20603; "5.0" gives 500; a line with no version, or with no blank before "PGP", gives
// 0.
TEST(PgpText, HelpVersionReadsTheFirstTwoDotsAsZeros) {
  const struct {
    const char* line;
    long version;
  } cases[] = {
      {"Help for PGP 2.6.3i, of ours", 20603},
      {"Help for PGP 2.6.2", 20602},
      {"Help for PGP 5.0", 500},
      {"No version here", 0},
      {"PGP 2.6.3 without a blank before", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PgpHelpVersion(c.line), c.version) << c.line;
}

// The TZ warning and its continuation are skipped up to the blank line; an error keeps its
// following lines up to the blank line, without the bell; the pass-phrase lines are replaced by
// the caller's bad-phrase text.
TEST(PgpText, ReportCollectsErrorsAndWarningsButNotTimeZones) {
  const char* bad = "Error: You have entered a bad key phrase.";
  const struct {
    std::vector<std::string> lines;
    std::string collected;
    bool failed;
  } cases[] = {
      {{"Clear signature file: stdout"}, "", false},
      {{"WARNING: Environmental variable TZ is not defined, so GMT timestamps", "may be wrong.", "", "done"}, "", false},
      {{"\x07" "Error: File not found.", "next line", "", "after"}, "Error: File not found.\nnext line\n", true},
      {{"WARNING: Bad signature, doesn't match file contents!", ""},
       "WARNING: Bad signature, doesn't match file contents!\n", false},
      {{"You need a pass phrase.", "secret key unavailable."}, std::string(bad) + "\n", true},
  };
  for (const auto& c : cases) {
    std::string got = CollectPgpReport(c.lines, bad);
    EXPECT_EQ(got, c.collected) << c.lines[0];
    // Failure is judged from the collected text alone, so a bad-signature warning is reported but
    // does not count as failed.
    EXPECT_EQ(PgpReportFailed(got), c.failed) << c.lines[0];
  }
}

// One error line plus 200 lines of 60 characters is about 12,000 characters, far more than the
// collected report may hold.
TEST(PgpText, ReportStaysUnderItsLimit) {
  std::vector<std::string> lines = {"Error: many"};
  for (int i = 0; i < 200; ++i) lines.push_back(std::string(60, 'x'));
  EXPECT_LT(CollectPgpReport(lines, "bad").size(), 4095u);
}

// One reader serves every case in order: "pub" lines count only after the column header, so
// reordering the cases changes the results.
TEST(PgpText, KeyListTakesKeysAfterTheHeaderOnly) {
  PgpKeyListReader reader;
  const struct {
    const char* line;
    const char* id;  // null: not a key
    const char* user;
  } cases[] = {
      {"pub  1024/1A2B3C4D 1996/01/02 Before the header", nullptr, nullptr},
      {"Key ring: 'pubring.pgp'", nullptr, nullptr},
      {"Type bits/keyID    Date       User ID", nullptr, nullptr},
      {"pub  1024/1A2B3C4D 1996/01/02 Alice <a@x>", "1A2B3C4D", "Alice <a@x>"},
      {"pub   512/5E6F7A8B 1997/03/04 Bob", "5E6F7A8B", "Bob"},
      {"pub  1024/11112222 96/01/02  Short date", "11112222", "Short date"},
      {"pub  1024/33334444 1996/01/02", "33334444", ""},
      {"pub  1024/3333", nullptr, nullptr},
      {"pub  1", nullptr, nullptr},
      {"          Alice's second user id", nullptr, nullptr},
      {"2 matching keys found.", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    std::string id, user;
    bool key = reader.Line(c.line, &id, &user);
    EXPECT_EQ(key, c.id != nullptr) << c.line;
    if (key && c.id) {
      EXPECT_EQ(id, c.id) << c.line;
      EXPECT_EQ(user, c.user) << c.line;
    }
  }
}

// Each result is wrapped in double quotes, a quote gets a backslash, and backslashes are doubled
// only before a quote or at the end ("a\\b" stays as it is).
TEST(PgpText, QuotedArgumentsReadBackWhole) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"two words", "\"two words\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"\"&|> <", "\"\\\"&|> <\""},
      {"end\\", "\"end\\\\\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"a\\b", "\"a\\b\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuotePgpArgument(c.in), c.out) << c.in;
}

}  // namespace

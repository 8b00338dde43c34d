/*
 * Pins the text helpers behind a topic's file library and its service actions without touching
 * disk. Each test hands strings to a free function, plus a FileSizeOf size lookup for file lists,
 * and compares the exact text returned. A mod line is type|name|comment: FormatFileListLine makes
 * it a display row, FileListFromMod keeps the rows readers see, and ParseModLine and BuildModLine
 * carry it to and from the edit dialog.
 */
#include "subscribe/file_library.h"

#include "online/action_file.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {
// Stands in for the library directory: a.zip and x.txt exist, and any other name answers -1, which
// the rows show as "n/a".
const FileSizeOf kSizes = [](const std::string& name) -> int64_t {
  static const std::map<std::string, int64_t> sizes = {{"a.zip", 1234}, {"x.txt", 5}};
  auto it = sizes.find(name);
  return it == sizes.end() ? -1 : it->second;
};

// Name on the left and size on the right fill 24 columns, then a blank and the comment: "a.zip",
// 15 blanks and "1234" make 24. A "#" note gets "NOTE:", a "." continuation is indented 25 blanks,
// and lines of no known type pass unchanged.
TEST(FileListTest, ModLinesShowAsRowsAndOnlyPresentFilesReachTheReadersList) {
  const std::vector<std::string> mod = {"#||check sizes", "f|a.zip|first", "f|b.zip|second", "||Text comment",
                                        ".||more about a", "c|x.txt|pooled", "other line", ""};
  std::vector<std::string> rows;
  for (const std::string& line : mod) rows.push_back(FormatFileListLine(line, kSizes));
  EXPECT_EQ(rows, (std::vector<std::string>{"NOTE: check sizes", "a.zip               1234 first",
                                            "b.zip                n/a second", "Text comment",
                                            std::string(25, ' ') + "more about a", "x.txt                  5 pooled",
                                            "other line", ""}));
  // Notes and files of unknown size are left out, so of these three lines only a.zip remains.
  EXPECT_EQ(FileListFromMod({mod[0], mod[1], mod[2]}, kSizes), "a.zip               1234 first\n");
  // Text comments and continuations stay, the continuation indented here by 26 blanks, while
  // "other line" and the empty line are dropped.
  EXPECT_EQ(FileListFromMod(mod, kSizes), "a.zip               1234 first\nText comment\n" + std::string(26, ' ') +
                                              "more about a\nx.txt                  5 pooled\n");
}

// The recording lookup shows that the name checks come first: backslash and slash paths, a drive,
// ".." and an empty name all show "n/a" without any size query.
TEST(FileListTest, NamesThatLeaveTheLibraryAreNeverExamined) {
  std::vector<std::string> asked;
  const FileSizeOf record = [&asked](const std::string& name) -> int64_t {
    asked.push_back(name);
    return 1;
  };
  for (const char* line : {"f|..\\..\\boot.ini|x", "f|c:\\autoexec.bat|x", "f|sub/a|x", "f|..|x", "c||empty"})
    EXPECT_NE(FormatFileListLine(line, record).find("n/a"), std::string::npos) << line;
  EXPECT_EQ(FileListFromMod({"f|..\\secret|x"}, record), "");
  EXPECT_TRUE(asked.empty());
}

// An unknown type with only two fields reads as an 'f' line with an empty comment, so its rebuilt
// line gains a trailing "|".
TEST(FileListTest, TheEditDialogReadsAndBuildsEachLineType) {
  struct Case {
    const char* line;
    char type;
    const char* name;
    const char* comment;
    const char* rebuilt;
  } cases[] = {
      {"f|a.zip|first one", 'f', "a.zip", "first one", "f|a.zip|first one"},
      {"c|pool.exe|pooled", 'c', "pool.exe", "pooled", "c|pool.exe|pooled"},
      {".||more", '.', "", "more", ".||more"},
      {"||text", '|', "", "text", "||text"},
      {"#||note", '#', "", "note", "#||note"},
      {"x|odd", 'f', "odd", "", "f|odd|"},
  };
  for (const Case& c : cases) {
    const ModLine mod = ParseModLine(c.line);
    EXPECT_EQ(mod.type, c.type) << c.line;
    EXPECT_EQ(mod.name, c.name) << c.line;
    EXPECT_EQ(mod.comment, c.comment) << c.line;
    EXPECT_EQ(BuildModLine(mod), c.rebuilt) << c.line;
  }
  // A typed line break or a "|" in a name cannot split or shift the line.
  EXPECT_EQ(BuildModLine({'f', "a|b", "two\r\nlines"}), "f|a_b|two  lines");
}

// Dot files are skipped, names are cut to 12 characters and followed by two blanks and the size,
// and the flag right-aligns names within those 12 columns.
TEST(FileListTest, LocalListingsLeaveOutDotFilesAndAlignNames) {
  const std::vector<LocalFile> files = {{".hidden", 3}, {"x.txt", 5}, {"averyverylongname.txt", 7}};
  EXPECT_EQ(LocalListing("Stuff", files, false),
            "Local File Directory 'Stuff'\n\nx.txt         5\naveryverylon  7\n");
  EXPECT_EQ(LocalListing("Stuff", files, true),
            "Local File Directory 'Stuff'\n\n       x.txt  5\naveryverylon  7\n");
}

// Only the last path part loses its extension, so "local.d" keeps its dot, and an empty topic
// gives an empty stem.
TEST(FileListTest, StemsAndExtensions) {
  EXPECT_EQ(TopicFileStem("C:\\data\\", "local\\stuff.log"), "C:\\data\\local\\stuff");
  EXPECT_EQ(TopicFileStem("C:\\data\\", "local.d\\stuff"), "C:\\data\\local.d\\stuff");
  EXPECT_EQ(TopicFileStem("C:\\data\\", ""), "");
  EXPECT_STREQ(FileListExtension(kModList), ".mod");
  EXPECT_STREQ(FileListExtension(kFileDir), ".dir");
  EXPECT_STREQ(FileListExtension(7), "");
}

// The 15-character name and the one with a blank are plain yet refused by the service, which takes
// the 14-character one. Path forms are the reverse, and an empty name passes neither check.
TEST(TransferNamesTest, NamesOfTransfers) {
  struct Case {
    const char* name;
    bool plain, serviceTakes;
  } cases[] = {{"report.zip", true, true},    {"fifteen_chars.z", true, false}, {"has blank.txt", true, false},
               {"..\\boot.ini", false, true}, {"c:x", false, true},             {"\\abs", false, true},
               {"", false, false},            {"..", false, true},              {"fourteen_chr.z", true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
    EXPECT_EQ(ServiceTakesFileName(c.name), c.serviceTakes) << c.name;
  }
  EXPECT_EQ(FileNameOfPath("C:\\up\\file.zip"), "file.zip");
  EXPECT_EQ(FileNameOfPath("file.zip"), "file.zip");
}

// The cases set the order of sources: an existing buffer first, then the filename field. Next
// comes a name after a label or colon in the subject, with a trailing dot cut, then the first
// dotted word of the first line, and last the subject itself. Path text passes through unchanged.
TEST(TransferNamesTest, AMessageSuggestsItsFileName) {
  struct Case {
    const char* buffer;
    const char* filename;
    const char* subject;
    const char* firstLine;
    const char* expected;
  } cases[] = {
      {"", "report.zip", "ignored.txt", "", "report.zip"},
      {"", "", "Filename: tools.zip the new ones", "", "tools.zip"},
      {"", "", "FILE NAME:   pack.arj", "", "pack.arj"},
      {"", "", "You have binmail: data.bin", "", "data.bin"},
      {"", "", "Title: readme.", "", "readme"},
      {"", "", "x", "Get notes.txt today", "notes.txt"},
      {"", "", "New upload", "The file is up2.zip today", "up2.zip"},
      {"kept.dat", "other.zip", "", "", "kept.dat"},
      {"", "", ":  lead.txt", "", "lead.txt"},
      {"", "", "nodot", "no dot either", "nodot"},
      {"", "", "..\\..\\evil.exe", "", "..\\..\\evil.exe"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SuggestedFileName(c.buffer, c.filename, c.subject, c.firstLine), c.expected) << c.subject;
  // What reaches a path must still be refused by the caller.
  EXPECT_FALSE(IsPlainFileName(SuggestedFileName("", "", "..\\..\\evil.exe", "")));
}

// Headers count only when a blank line ends them, and the third case shows that a line with a
// colon before a blank line can still be text. A body of headers alone gives an empty line.
TEST(NamesTest, TheFirstLineIsTheTextPastAnEndedHeaderBlock) {
  struct Case {
    const char* body;
    const char* expected;
  };
  const Case cases[] = {
      {"Subject: x\r\nFilename: a.zip\r\n\r\nGet a.zip today.\r\n", "Get a.zip today."},
      {"Plain: text without a blank line\nsecond\n", "Plain: text without a blank line"},
      {"Note this: it is text\n\nafter\n", "Note this: it is text"},
      {"Subject: only a header\n\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageFirstLine(c.body), c.expected) << c.body;
}

// The library is the lowercased forum name, then "/L" and the number in its single pair of
// parentheses: "GARDEN ... (3)" gives "garden/L3". The file comes from the "File:" line exactly
// two lines below. A path, a colon in the name or a second parenthesis group empties both fields.
TEST(NamesTest, AFinderMessageNamesItsLibraryAndFileOrNothing) {
  struct Case {
    const char* body;
    const char* library;
    const char* file;
  };
  const Case cases[] = {
      {"Found:\nForum Name: GARDEN               Garden Club (3)\nTitle: Tools\n      File: TOOLS.ZIP  12345\n",
       "garden/L3", "TOOLS.ZIP"},
      // The file line must be two lines further.
      {"Forum Name: garden (3)\n      File: tools.zip\n", "", ""},
      {"Forum Name: garden (3)\nx\n      File: ..\\..\\evil\n", "", ""},
      {"Forum Name: garden (3)\nx\n      File: a:b\n", "", ""},
      {"Forum Name: garden (3) (x)\nx\n      File: a.zip\n", "", ""},
      {"Forum Name: garden\nx\n      File: a.zip\n", "garden/L", "a.zip"},
      {"No forum here\n      File: a.zip\n", "", ""},
  };
  for (const Case& c : cases) {
    const FinderFile found = ParseFinderMessage(c.body);
    EXPECT_EQ(found.library, c.library) << c.body;
    EXPECT_EQ(found.file, c.file) << c.body;
  }
}

// For mail the originator is the From user with any "service:" prefix and the "@" part removed, or
// the whole text when there is no "@". Otherwise it is the author with a leading "!" removed.
TEST(NamesTest, AResumesOriginatorIsTheMailUserOrTheAuthor) {
  struct Case {
    bool mail;
    const char* from;
    const char* author;
    const char* expected;
  };
  const Case cases[] = {
      {true, "dora@mail.quorl.com", "Dora", "dora"},
      {true, "quorl:dora@mail.quorl.com", "x", "dora"},
      {true, "plain", "x", "plain"},
      {false, "dora@mail.quorl.com", "!bob", "bob"},
      {false, "", "carl", "carl"},
      {false, "", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResumeAuthor(c.mail, c.from, c.author), c.expected) << c.from << c.author;
}

// The description is cut at 80 characters, so 85 w become 80 and 5. Lines starting with "/" or "."
// get an extra ".", so the typed "/EXIT" cannot end the block; the real end is a blank line and
// "/EXIT". The tab in the keywords becomes a blank.
TEST(ActionTextTest, AnUploadKeepsEachDescriptionLineInsideItsBlock) {
  DvnUpload u;
  u.user = "demo";
  u.library = UploadLibraryName("dvn:garden/L3", "L3 Garden Tools");
  u.path = "C:\\up\\tools.zip";
  u.keywords = "rake\thoe";
  u.title = "Tools";
  u.description = std::string(85, 'w') + "\n/EXIT\n.\nlast words";
  EXPECT_EQ(u.library, "garden/L3_Garden_Tools");
  const std::string action = DvnUploadAction(u);
  EXPECT_EQ(action,
            ";-; id:\tdemo type:\tscript script:\tUpload file priority:\t50 #:\tgarden/L3_Garden_Tools #:\t"
            "C:\\up\\tools.zip #:\t1 #:\trake hoe #:\tTools\n"
            "6UploadFile\ngarden/L3_Garden_Tools\nC:\\up\\tools.zip\n1\nrake hoe\nTools\n" +
                std::string(80, 'w') + "\n" + std::string(5, 'w') + "\n./EXIT\n..\nlast words\n\n/EXIT\n");
  EXPECT_EQ(UnescapeBlockLine("./EXIT", 6), "/EXIT");
}

// Every field gets its own script line, empty ones too, so positions stay fixed. The line break
// becomes a blank, and the title "." is escaped to ".." only in the script lines, not in the
// header.
TEST(ActionTextTest, ALibrarySearchWritesOneLinePerField) {
  LibrarySearch s;
  s.user = "demo";
  s.forum = "garden";
  s.sections = "1 3";
  s.accesses = LibraryAccessesArg("12");
  s.description = "two\nlines";
  s.title = ".";
  const std::string action = LibrarySearchAction(s);
  EXPECT_EQ(action,
            ";-; id:\tdemo type:\tscript script:\tRefresh Library List priority:\t40 #:\tgarden #:\t #:\t1 3 #:\t #:\t"
            " #:\t #:\t12: #:\t #:\t. #:\ttwo lines #:\ty #:\tn\n"
            "NewSearchLibrary\ngarden\n\n1 3\n\n\n\n12:\n\n..\ntwo lines\ny\nn\n");
}

TEST(ActionTextTest, AccessesAndAgeStamps) {
  struct Case {
    const char* in;
    const char* out;
  } accesses[] = {{"0", ""}, {"12", "12:"}, {"", ""}, {"abc", ""}, {"007", "7:"}};
  for (const Case& c : accesses) EXPECT_EQ(LibraryAccessesArg(c.in), c.out) << c.in;
  struct tm local = {};
  local.tm_year = 126;
  local.tm_mon = 2;
  local.tm_mday = 15;
  local.tm_hour = 10;
  local.tm_min = 5;
  local.tm_isdst = -1;
  // tm_year counts from 1900, tm_mon from zero, and a tm_isdst of -1 lets mktime decide daylight
  // time. Seven days back, the 11-character stamp starts "260308" as YYMMDD and ends with ':'.
  const time_t now = mktime(&local);
  const std::string stamp = LibraryAgeStamp("7", now);
  ASSERT_EQ(stamp.size(), 11u);
  EXPECT_EQ(stamp.substr(0, 6), "260308");
  EXPECT_EQ(stamp.back(), ':');
  EXPECT_EQ(LibraryAgeStamp("0", now), "");
  EXPECT_EQ(LibraryAgeStamp("x", now), "");
  EXPECT_EQ(LibraryAgeStamp("-3", now), "");
}

// The age is the whole days back to today plus one, so today gives 1 and yesterday 2, and with
// both December stamps the older one's 8 is expected. A stamp ahead of today or one that does not
// parse gives 0, and year 124 reads as years since 1900.
TEST(ActionTextTest, LibraryAgesCountCalendarDays) {
  struct tm today = {};
  today.tm_year = 125;  // 1 January 2025
  today.tm_mon = 0;
  today.tm_mday = 1;
  today.tm_yday = 0;
  struct Case {
    std::vector<std::string> stamps;
    long age;
  } cases[] = {
      {{"2025 0 1 0 3"}, 1},                 // updated today
      {{"2024 11 31 365 2"}, 2},             // 31 December of a leap year is yesterday
      {{"2024 11 31 365 2", "2024 11 25 359 3"}, 8},
      {{"2025 0 2 1 4"}, 0},                 // ahead of today
      {{"garbage", ""}, 0},
      {{"124 11 30 364 1"}, 3},              // years since 1900
  };
  for (const Case& c : cases) EXPECT_EQ(LibraryAge(c.stamps, today), c.age) << c.stamps[0];
}

// Names longer than eight characters try their first eight, then the first seven with a digit from
// 0 to 8, which makes ten stems for "abcdefghij". An empty name has none.
TEST(ResumeTest, LongNamesTryTheirStemThenTheEighthCharacterReplaced) {
  EXPECT_EQ(ResumeStems("alice"), (std::vector<std::string>{"alice"}));
  const std::vector<std::string> stems = ResumeStems("abcdefghij");
  ASSERT_EQ(stems.size(), 10u);
  EXPECT_EQ(stems[0], "abcdefgh");
  EXPECT_EQ(stems[1], "abcdefg0");
  EXPECT_EQ(stems[9], "abcdefg8");
  EXPECT_TRUE(ResumeStems("").empty());
  // Each '.', '\\', ':' and '/' becomes '_', so the eight characters map one to one.
  EXPECT_EQ(SafeResumeStem("..\\x:y/z"), "___x_y_z");
}

// Stems of eight or more characters take the capitalised first word of the file's first line, with
// '_' read as a blank. When that line is empty or says "No resume found", the stem itself is used;
// shorter stems always name the user themselves.
TEST(ResumeTest, ListNames) {
  struct Case {
    const char* file;
    const char* firstLine;
    const char* name;
  } cases[] = {{"alice.res", "whatever", "Alice"},
               {"abcdefg0.res", "abcdefghij rest", "Abcdefghij"},  // 12 characters: the first line names the user
               {"abcdefghi.res", "Abcdefghijk_Long more", "Abcdefghijk Long"},
               {"abcdefghi.res", "No resume found", "Abcdefghi"},
               {"abcdefghi.res", "", "Abcdefghi"}};
  for (const Case& c : cases) EXPECT_EQ(ResumeListName(c.file, c.firstLine), c.name) << c.file;
}
}  // namespace

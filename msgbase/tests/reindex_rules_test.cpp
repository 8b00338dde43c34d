/*
 * Table tests for the pure rules behind reindexing: which directory and file names count as
 * message logs and of which kind, how a log's path becomes a folder name, which base names stay
 * inside the data directory, and what CheckIndexRecords reports for the first fault in an index.
 * Most tests are driven by a case table.
 */
#include "msgbase/reindex_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/folder_names.h"

namespace {

// Per the table, only a directory of exactly two parts gives a log, and a part starting with % or
// holding a dot rules the directory out; no extension or .R makes a plain log, .C or .rc a
// scrambled one.
TEST(LogKind, OnlyConferenceDirectoriesAndLogExtensions) {
  struct Case {
    const char* dir;
    const char* name;
    LogKind kind;
  } cases[] = {
      {"quorl\\chat", "general", kPlainLog},
      {"quorl\\chat", "general.R", kPlainLog},
      {"quorl\\chat", "general.C", kScrambledLog},
      {"quorl\\chat", "general.rc", kScrambledLog},
      {"quorl\\chat", "general.txt", kNotALog},
      {"quorl\\chat", "general.ind", kNotALog},
      {"quorl", "general", kNotALog},
      {"quorl\\chat\\deeper", "general", kNotALog},
      {"%temp\\chat", "general", kNotALog},
      {"quorl\\%x", "general", kNotALog},
      {"quorl\\my.ui", "general", kNotALog},
      {"", "general", kNotALog},
  };
  for (const Case& c : cases) EXPECT_EQ(LogKindOf(c.dir, c.name), c.kind) << c.dir << " " << c.name;
}

TEST(LogKind, EntryBecomesFolderName) {
  // The name is lowercased, the first part becomes the service prefix with a colon, and the
  // extension is dropped.
  EXPECT_EQ(FolderNameOfEntry("QUORL\\Chat\\General.c"), "quorl:chat/general");
  EXPECT_EQ(FolderNameOfEntry("net\\comp.lang\\all"), "net:comp.lang/all");
  // Local folders carry no service prefix, also in a local directory of
  // another name.
  EXPECT_EQ(FolderNameOfEntry("Local\\Mail\\demo"), "mail/demo");
  // The configured local directory name is saved and put back, so later tests see the setting they
  // started with.
  const char* const configured = g_folderNameSettings.localDirName;
  g_folderNameSettings.localDirName = "lcl";
  EXPECT_EQ(FolderNameOfEntry("lcl\\notes\\demo.R"), "notes/demo");
  // "localx" is not taken for the local directory "lcl", so it keeps its prefix.
  EXPECT_EQ(FolderNameOfEntry("localx\\notes\\demo"), "localx:notes/demo");
  g_folderNameSettings.localDirName = configured;
}

TEST(SafeBaseName, NothingOutsideTheDataDirectory) {
  for (const char* good : {"quorl\\chat\\general", "net\\a.b\\c.R", "x"}) EXPECT_TRUE(IsSafeBaseName(good)) << good;
  // Refused: empty names, parent parts with either slash, drive and rooted paths, doubled
  // separators, and dot parts, even with a space inside.
  for (const char* bad : {"", "..\\x", "quorl\\..\\..\\x", "c:\\windows\\x", "\\root", "quorl\\\\x", "a\\.\\b",
                          "a/../b", "quorl\\. .\\x"})
    EXPECT_FALSE(IsSafeBaseName(bad)) << bad;
}

TEST(CheckIndex, FirstFaultIsReported) {
  // First field is the message number and second the message it comments on, as the error texts
  // show; numbers must rise through the file.
  std::vector<MsgIndexRec> sound = {{1, 0, 0}, {2, 1, 0}, {5, 2, 0}};
  EXPECT_EQ(CheckIndexRecords(sound.data(), sound.size(), 1, 5), "");
  std::vector<MsgIndexRec> order = {{1, 0, 0}, {4, 1, 0}, {3, 1, 0}};
  EXPECT_EQ(CheckIndexRecords(order.data(), order.size(), 1, 3),
            "Index error: message 3 is earlier than message 4 in the file\r\n");
  std::vector<MsgIndexRec> comment = {{1, 0, 0}, {2, 2, 0}};
  EXPECT_EQ(CheckIndexRecords(comment.data(), comment.size(), 1, 2),
            "Index error: message 2 claims to be a comment to message 2\r\n");
  // Error 2 gives the expected first number and then the index's, here 0 and 1; error 3 gives the
  // expected last and the index's last, 9 and 5.
  EXPECT_EQ(CheckIndexRecords(sound.data(), sound.size(), 0, 5), "Index error 2: 0 1\r\n");
  EXPECT_EQ(CheckIndexRecords(sound.data(), sound.size(), 1, 9), "Index error 3: 9 5\r\n");
}

}  // namespace

// A document saved over its file keeps the old one as the backup; a save
// killed at any point leaves the old or the new document under its name.
#include "wrx/wrx_docwrite.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/killed_write.h"

namespace {

using testkill::KillAt;

// A short extension is swapped for .BU, and .BU is added when there is none; dots in directories
// don't count, and the five-letter suffix of report.draft stays part of the name.
TEST(WrxDocWrite, BackupNames) {
  const struct {
    const char* name;
    const char* backup;
  } cases[] = {
      {"C:\\docs\\letter.txt", "C:\\docs\\letter.BU"}, {"C:\\docs\\notes", "C:\\docs\\notes.BU"},
      {"C:\\my.docs\\notes", "C:\\my.docs\\notes.BU"}, {"a.b", "a.BU"},
      {"report.draft", "report.draft.BU"},              {"/tmp/x.rtf", "/tmp/x.BU"},
  };
  for (const auto& c : cases) EXPECT_EQ(wrxdoc::BackupName(c.name), c.backup) << c.name;
}

// Saves letter.rtf through the temporary letter.rtf.~WX with letter.BU as the backup, and the
// writer succeeds only when every byte of text went out.
struct Saver {
  const testfs::TempDir& dir;
  std::string text;
  bool operator()(const SafeWriteHooks& hooks) const {
    return wrxdoc::WriteWithBackup(dir.Path("letter.rtf"), dir.Path("letter.rtf.~WX"), dir.Path("letter.BU"),
                                   [&](FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); },
                                   hooks);
  }
};

TEST(WrxDocWrite, SavesOverTheFileAndKeepsTheOldAsBackup) {
  testfs::TempDir dir{"wrxdoc"};
  Saver save{dir, "{\\rtf1 new}"};
  // No file yet: no backup.
  ASSERT_TRUE(save(kStdioSafeWriteHooks));
  EXPECT_EQ(dir.Read("letter.rtf"), "{\\rtf1 new}");
  EXPECT_FALSE(dir.Exists("letter.BU"));
  // With an old document and an older backup in place, the next save must move the old document
  // into the backup.
  ASSERT_TRUE(dir.Write("letter.rtf", "old"));
  ASSERT_TRUE(dir.Write("letter.BU", "older"));
  ASSERT_TRUE(save(kStdioSafeWriteHooks));
  EXPECT_EQ(dir.Read("letter.rtf"), "{\\rtf1 new}");
  EXPECT_EQ(dir.Read("letter.BU"), "old");
  EXPECT_FALSE(dir.Exists("letter.rtf.~WX"));
  // The backup's own temporary must be gone too.
  EXPECT_FALSE(dir.Exists("letter.BU.~BU"));
}

TEST(WrxDocWrite, AFailedWriteKeepsTheDocumentAndLeavesNoTemporary) {
  testfs::TempDir dir{"wrxdoc"};
  ASSERT_TRUE(dir.Write("letter.rtf", "old"));
  // The writer fails at once; the save must report it and leave the old document under its name.
  EXPECT_FALSE(wrxdoc::WriteWithBackup(dir.Path("letter.rtf"), dir.Path("letter.rtf.~WX"), dir.Path("letter.BU"),
                                       [](FILE*) { return false; }, kStdioSafeWriteHooks));
  EXPECT_EQ(dir.Read("letter.rtf"), "old");
  EXPECT_FALSE(dir.Exists("letter.rtf.~WX"));
}

TEST(WrxDocWrite, AKilledSaveLeavesTheOldOrTheNewDocumentWhole) {
  // Kills need a forked child, so the test is skipped where that isn't available.
  if (!testkill::HasKilledWrites()) GTEST_SKIP() << "the kill runs in a forked child";
  testfs::TempDir dir{"wrxdockill"};
  std::string old = "{\\rtf1 old", now = "{\\rtf1 new";
  // 800 lines make each text several kilobytes, so each write spans more than a few bytes.
  for (int i = 0; i < 800; ++i) old += " old line " + std::to_string(i) + "\\par", now += " new " + std::to_string(i) + "\\par";
  old += "}", now += "}";
  Saver save{dir, now};
  // Rewrite 1 is the backup's copy, 2 the document itself.
  const struct {
    int which;
    KillAt at;
    bool documentIsNew;
  } kills[] = {
      {1, KillAt::MidWrite, false},      {1, KillAt::BeforeReplace, false}, {1, KillAt::AfterReplace, false},
      {2, KillAt::MidWrite, false},      {2, KillAt::BeforeReplace, false}, {2, KillAt::AfterReplace, true},
  };
  for (const auto& k : kills) {
    SCOPED_TRACE(std::to_string(k.which) + " " + testkill::KillPointName(k.at));
    ASSERT_TRUE(dir.Write("letter.rtf", old));
    ASSERT_TRUE(dir.Write("letter.BU", "older"));
    // Runs the save with hooks that kill it at point k.at of rewrite k.which.
    ASSERT_TRUE(testkill::KilledAt(k.at, k.which, [&](const SafeWriteHooks& h) { save(h); }));
    const std::string document = dir.Read("letter.rtf");
    // Only a kill after the document's own replace leaves the new text; any earlier kill leaves
    // the old one.
    EXPECT_TRUE(document == (k.documentIsNew ? now : old)) << document.size() << " bytes under the name";
    const std::string backup = dir.Read("letter.BU");
    // The backup is either untouched or a whole copy of the old document, never a partial one.
    EXPECT_TRUE(backup == "older" || backup == old) << backup.size() << " bytes in the backup";
    // A clean save must still succeed over whatever the killed one left behind.
    ASSERT_TRUE(save(kStdioSafeWriteHooks)) << "over the killed save's leftovers";
    EXPECT_TRUE(dir.Read("letter.rtf") == now);
    // The backup then holds what the document held before this save.
    EXPECT_TRUE(dir.Read("letter.BU") == (k.documentIsNew ? now : old));
  }
}

}  // namespace

namespace {

// A native document's text section and formatting section are written in
// turn; a failure is told by the part that failed.
TEST(WrxDocWrite, AFailedWriteNamesThePartThatFailed) {
  // The text section ends in CRLF lines, and the formatting section follows it in the same buffer,
  // split at text.size().
  const std::string text = "line\r\n~`marker\r\n", formatting = "\xBF formatting";
  const std::string bytes = text + formatting;
  const struct {
    const char* name;
    size_t room;  // bytes the file takes before its writes fail
    int result;
  } cases[] = {
      {"nothing can be written", 0, 31},
      {"the text is cut", text.size() - 1, 31},
      {"the formatting section is cut", text.size() + 3, 126},
      {"everything fits", bytes.size(), 0},
  };
  for (const auto& c : cases) {
    std::string written;
    const auto put = [&](const uint8_t* p, size_t n) {
      // Refuses any write that would go past c.room bytes, so each case fails in the text, in the
      // formatting section or not at all.
      if (written.size() + n > c.room) return false;
      written.append(reinterpret_cast<const char*>(p), n);
      return true;
    };
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // 31 marks a failure in the text, 126 one in the formatting section, and 0 success.
    EXPECT_EQ(wrxdoc::WriteNativeDocument(put, data, text.size(), bytes.size()), c.result) << c.name;
    if (!c.result) {
      EXPECT_EQ(written, bytes) << c.name;
    }
  }
  // A plain-text save is all text.
  const auto failing = [&](const uint8_t*, size_t) { return false; };
  // A text size of SIZE_MAX makes the whole buffer text, so its failure gives the text's code.
  EXPECT_EQ(wrxdoc::WriteNativeDocument(failing, reinterpret_cast<const uint8_t*>(text.data()), SIZE_MAX, text.size()),
            31);
}

}  // namespace

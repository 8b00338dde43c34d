/*
 * Tests WriteFileSafely and WriteFileSafelyVia, which write a temporary beside the target and move
 * it over, and TempPathBeside, which names that temporary. A fixture gives each test its own
 * directory with folders.cnf as the target and folders.new as the expected temporary. Hook sets
 * that swap one stdio step for a failing one make each kind of failure happen on demand.
 */
#include "core/safe_write.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

class SafeWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name joins the run's random seed and the test's name so tests and runs keep apart. Any
    // directory left from an earlier run is removed first.
    dir_ = fs::temp_directory_path() /
           ("pelmora_safe_write_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "folders.cnf").string();
    temp_ = (dir_ / "folders.new").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode, so contents are written and compared with no line-end translation.
  void Put(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The writer handed to WriteFileSafely; it fails exactly when fputs does.
  static bool WriteNew(FILE* f) { return std::fputs("new contents", f) >= 0; }

  fs::path dir_;
  std::string path_, temp_;
};

// Hooks that fail one step, over the C library's calls.
bool FailingMove(const char*, const char*) { return false; }
// Really closes the stream, so the temporary is released and can be removed, yet reports failure
// as a close whose buffered bytes never landed would.
bool FailingClose(FILE* file) {
  std::fclose(file);
  return false;
}
FILE* FailingCreate(const char*) { return nullptr; }

}  // namespace

TEST_F(SafeWrite, ReplacesTheFileAndLeavesNoTemporary) {
  Put("old contents that are longer");
  ASSERT_TRUE(WriteFileSafely(path_.c_str(), WriteNew, kStdioSafeWriteHooks));
  EXPECT_EQ(Contents(), "new contents");
  EXPECT_FALSE(fs::exists(temp_));
  // A file not there before is made.
  fs::remove(path_);
  ASSERT_TRUE(WriteFileSafely(path_.c_str(), WriteNew, kStdioSafeWriteHooks));
  EXPECT_EQ(Contents(), "new contents");
}

TEST_F(SafeWrite, AnyFailedStepKeepsTheOldFileAndRemovesTheTemporary) {
  struct Case {
    const char* name;
    SafeWriteHooks hooks;
    bool writerSucceeds;
  };
  // Each copy differs from the stdio hooks in one step only.
  SafeWriteHooks noMove = kStdioSafeWriteHooks, badClose = kStdioSafeWriteHooks, noTemp = kStdioSafeWriteHooks;
  noMove.moveOver = FailingMove;
  badClose.closeTemp = FailingClose;
  noTemp.createTemp = FailingCreate;
  const Case cases[] = {
      {"writer fails", kStdioSafeWriteHooks, false},
      {"close reports a failed write", badClose, true},
      {"move fails", noMove, true},
      {"no temporary file", noTemp, true},
  };
  for (const Case& c : cases) {
    Put("old contents");
    // The writer writes first and then fails when writerSucceeds is false, so a temporary with
    // contents exists and must be removed.
    bool ok = WriteFileSafely(
        path_.c_str(), [&](FILE* f) { return WriteNew(f) && c.writerSucceeds; }, c.hooks);
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ(Contents(), "old contents") << c.name;
    EXPECT_FALSE(fs::exists(temp_)) << c.name;
  }
}

TEST_F(SafeWrite, NamedTemporaryAndOneThatWouldBeTheFileItself) {
  Put("old");
  const std::string named = path_ + ".tmp";
  ASSERT_TRUE(WriteFileSafelyVia(path_.c_str(), named.c_str(), WriteNew, kStdioSafeWriteHooks));
  EXPECT_EQ(Contents(), "new contents");
  EXPECT_FALSE(fs::exists(named));
  // A file already named ".new" is its own temporary name: writing it so
  // would empty it first, so the rewrite is refused and the file kept.
  path_ = temp_;
  Put("kept");
  EXPECT_FALSE(WriteFileSafely(path_.c_str(), WriteNew, kStdioSafeWriteHooks));
  EXPECT_EQ(Contents(), "kept");
}

TEST(TempPathBeside, ReplacesTheExtensionOfTheNameOnly) {
  struct Case {
    const char* path;
    size_t size;
    const char* temp;
  } cases[] = {
      {"C:\\data\\folders.cnf", 64, "C:\\data\\folders.new"},
      {"C:\\data.d\\folders", 64, "C:\\data.d\\folders.new"},
      {"data.d/folders", 64, "data.d/folders.new"},
      {"a.cnf", 6, "a.new"},
      {"a.cnf", 5, ""},  // a cut name would be another file's
  };
  // out starts as "junk" so an expected "" proves an empty string was written. "a.new" needs 6
  // bytes with its terminator, so a size of 5 gives "".
  for (const Case& c : cases) {
    char out[64] = "junk";
    TempPathBeside(c.path, out, c.size);
    EXPECT_STREQ(out, c.temp) << c.path;
  }
}

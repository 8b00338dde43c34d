#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <string>

#include "tests/support/files.h"
#include "tests/support/png.h"
#include "tests/support/tool_skip.h"

TEST(TempDir, HoldsFilesAndGoesWithThem) {
  std::string kept;
  {
    testfs::TempDir dir("support");
    kept = dir.path();
    ASSERT_TRUE(testfs::FileExists(kept));
    std::string bytes("a\0b\r\n", 5);
    ASSERT_TRUE(dir.MakeDir("sub"));
    ASSERT_TRUE(dir.Write("sub/file.bin", bytes));
    EXPECT_EQ(dir.Read("sub/file.bin"), bytes);
    testfs::TempDir other("support");
    EXPECT_NE(other.path(), dir.path());
  }
  EXPECT_FALSE(testfs::FileExists(kept));
  EXPECT_EQ(testfs::ReadWholeFile(kept + "missing"), "");
}

// The picture is what a viewer reads back: signature, size, the stored
// rows behind each filter byte, and sums a reader checks.
TEST(Png, StoresTheRowsAReaderExpects) {
  testfs::TempDir dir("png");
  std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_TRUE(testfs::WritePng(dir.Path("p.png"), 2, 2, rgb));
  EXPECT_FALSE(testfs::WritePng(dir.Path("bad.png"), 3, 2, rgb));
  std::string png = dir.Read("p.png");
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x02\0\0\0\x02", 8));
  // IHDR's CRC over "IHDR" and its 13 bytes.
  EXPECT_EQ(png.substr(29, 4), std::string("\xfd\xd4\x9a\x73", 4));
  size_t idat = png.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  // zlib header, one final stored block of 14 bytes, the rows, Adler-32.
  std::string stored = png.substr(idat + 4, 2 + 5 + 14 + 4);
  std::string rows("\0\x01\x02\x03\x04\x05\x06\0\x07\x08\x09\x0a\x0b\x0c", 14);
  EXPECT_EQ(stored.substr(0, 7), std::string("\x78\x01\x01\x0e\x00\xf1\xff", 7));
  EXPECT_EQ(stored.substr(7, 14), rows);
  EXPECT_EQ(stored.substr(21, 4), std::string("\x01\x8f\x00\x4f", 4));
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

namespace {

void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  if (value.empty()) unsetenv(name); else setenv(name, value.c_str(), 1);
#endif
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void NeedsAToolThatIsMissing() { SKIP_WITHOUT_TOOL("the stand-in tool"); }

}  // namespace

// A missing tool is written down for the closing line; under CI it fails the
// test instead of skipping it.
TEST(ToolSkip, AMissingToolIsLoggedAndFailsUnderCi) {
  const std::string runLog = Variable("PELMORA_SKIP_LOG"), runRequired = Variable("PELMORA_TOOLS_REQUIRED");
  testfs::TempDir dir("skips");
  SetVariable("PELMORA_SKIP_LOG", dir.Path("skips.txt"));
  SetVariable("PELMORA_TOOLS_REQUIRED", "");
  EXPECT_FALSE(testtools::NoteMissingTool("pandoc", "Suite.One"));
  SetVariable("PELMORA_TOOLS_REQUIRED", "1");
  EXPECT_TRUE(testtools::NoteMissingTool("the print queue", "Suite.Two"));
  EXPECT_FATAL_FAILURE(NeedsAToolThatIsMissing(), "missing the stand-in tool");
  SetVariable("PELMORA_TOOLS_REQUIRED", runRequired);
  SetVariable("PELMORA_SKIP_LOG", runLog);
  EXPECT_EQ(dir.Read("skips.txt"),
            "pandoc\tSuite.One\nthe print queue\tSuite.Two\n"
            "the stand-in tool\tToolSkip.AMissingToolIsLoggedAndFailsUnderCi\n");
}

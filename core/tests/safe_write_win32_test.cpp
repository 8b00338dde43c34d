#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/safe_write.h"

namespace {

// A device that is always full (Wine maps the root of the Unix side to Z:):
// a small file's bytes wait in the stream's buffer and meet the full disk only
// as the stream is closed.
FILE* OpenFullDevice() { return std::fopen("Z:\\dev\\full", "wb"); }

TEST(SafeWriteWin32, ClosingATemporaryOnAFullDiskFails) {
  for (auto close : {CloseTemp, StdioCloseTemp}) {
    FILE* file = OpenFullDevice();
    if (!file) GTEST_SKIP() << "no full device here";
    const std::string bytes(100, 'x');
    ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), file));
    EXPECT_FALSE(close(file)) << "the write that never reached the disk was reported as done";
  }
}

}  // namespace

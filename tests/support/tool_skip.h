// A test that needs an outside tool the machine may lack (the print queue,
// pandoc, ImageMagick's pictures, a raster face, a second processor) leaves
// through SKIP_WITHOUT_TOOL. Under CI (scripts/test.sh sets
// PELMORA_TOOLS_REQUIRED) every tool is installed, so a missing one fails the
// test; elsewhere the test skips, and the skip goes into the file
// PELMORA_SKIP_LOG names, which scripts/test.sh counts in its closing line.
#pragma once
#include <gtest/gtest.h>

#include <string>

namespace testtools {

// Writes "<tool>\t<test>" to the skip log, if one is named; true when a
// missing tool fails the test instead.
bool NoteMissingTool(const std::string& tool, const std::string& test);

// The file the skips go to (Wine's name for it on Windows), or empty.
std::string SkipLogPath();

}  // namespace testtools

#define SKIP_WITHOUT_TOOL(tool)                                                                              \
  do {                                                                                                       \
    const ::testing::TestInfo* skipInfo_ = ::testing::UnitTest::GetInstance()->current_test_info();           \
    const std::string skipTest_ = skipInfo_ ? std::string(skipInfo_->test_suite_name()) + "." + skipInfo_->name() \
                                            : std::string();                                                 \
    if (::testtools::NoteMissingTool(tool, skipTest_))                                                       \
      GTEST_FAIL() << "missing " << (tool) << ", which CI installs (scripts/setup.sh, scripts/test.sh)";      \
    GTEST_SKIP() << "no " << (tool);                                                                         \
  } while (0)

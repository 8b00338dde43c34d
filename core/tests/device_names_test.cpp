/*
 * Checks IsDeviceFileName against reserved device words with any extension, case, trailing blanks
 * or dots, and against look-alikes, the empty name and null.
 */
#include "core/device_names.h"

#include <gtest/gtest.h>

TEST(IsDeviceFileName, DeviceWordsWithAnyExtensionCaseAndTrailingBlanks) {
  const char* devices[] = {"nul",      "NUL",  "nul.txt", "Nul.tar.gz", "aux",  "con",   "prn",     "lpt1",
                           "LPT9.log", "com1", "com9.x",  "conin$",     "CONOUT$.txt", "clock$", "nul ",
                           "con .txt", "aux.", "nul..",   "com\xb9",    "lpt\xb2.a",   "com\xb3"};
  for (const char* name : devices) EXPECT_TRUE(IsDeviceFileName(name)) << name;
  // com0 and com10 refused: one digit 1 to 9 only; some bytes above 127 count as digits, others
  // not.
  const char* files[] = {"", "nu", "null", "nul_.txt", "com0", "com10", "lpt", "xcon", "con_", "conin",
                         ".nul", "a.nul", "comx", "com1x.txt", "com\xb4", "readme.txt", nullptr};
  for (const char* name : files) EXPECT_FALSE(IsDeviceFileName(name)) << (name ? name : "(null)");
}

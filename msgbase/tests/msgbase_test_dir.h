// A data directory for the message-base list tests, made fresh per test.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/appstate.h"
#include "core/settings.h"
#include "core/tests/ui_recorder.h"
#include "msgbase/conf_list.h"
#include "tests/support/files.h"

using testfs::FileExists;
using testfs::ReadWholeFile;
using testfs::WriteWholeFile;

class DataDirTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallConferenceList();  // as the program's start-up does
    GetCurrentDirectoryA(sizeof savedDirectory_, savedDirectory_);
    dir_ = MakeTempDir("msgbase");
    lstrcpynA(g_app.dataDir, dir_.c_str(), sizeof g_app.dataDir);
    InitDefaults();
    lstrcpynA(g_main.messagePathExpanded, dir_.c_str(), sizeof g_main.messagePathExpanded);
  }
  // Reading a service's configuration moves the process into the data
  // directory, as the program runs in it; the next test, and every program a
  // test starts, must not find itself in this test's files.
  void TearDown() override {
    SetCurrentDirectoryA(savedDirectory_);
    UiTest::TearDown();
  }
  std::string Path(const char* name) const { return dir_ + name; }
  std::string dir_;
  char savedDirectory_[MAX_PATH] = "";
};

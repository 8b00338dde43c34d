// The program's seams once it has started: every member of every hook table
// the program holds differs from its default, unless its absence is marked
// legitimate, and no function is the operation of two members. The whole
// program runs in this process on a fresh demo (see frame_script.h); the
// audit runs once the frame is idle.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "shell/frame.h"
#include "shell/tests/hook_audit.h"
#include "tests/support/frame_script.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

std::string g_data;
std::vector<std::string> g_unwired, g_markedButWired, g_shared;
bool g_audited = false;

std::string Lines(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += name + "\n";
  return list;
}

void Script() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && GetMenu(g_shell.frame) && g_frame.idle; }));
  Turns(3);
  g_unwired = UnwiredHooks();
  g_markedButWired = WiredButMarkedKept();
  g_shared = SharedFunctions();
  g_audited = true;
}

class HookAudit : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string failed = framescript::MakeDemoBesideProgram(MKDEMO_EXE, IMPORT32_EXE, &g_data);
    ASSERT_TRUE(failed.empty()) << failed;
  }
  void TearDown() override {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(g_data, error))
      std::filesystem::remove_all(entry.path(), error);
  }
};

TEST_F(HookAudit, EveryHookOfTheStartedProgramIsWiredOrKeptByNameAndHoldsItsOwnFunction) {
  EXPECT_TRUE(StaleMarks().empty()) << "a mark names no member:\n" << Lines(StaleMarks());
  ASSERT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
  ASSERT_TRUE(g_audited);
  // The lists go out whole, so a run shows every dead or doubled member at once.
  std::printf("%d of %d hook members left at their default:\n%s", static_cast<int>(g_unwired.size()),
              AuditedHookCount(), Lines(g_unwired).c_str());
  std::printf("%d functions in two members:\n%s", static_cast<int>(g_shared.size()), Lines(g_shared).c_str());
  EXPECT_TRUE(g_unwired.empty()) << Lines(g_unwired);
  EXPECT_TRUE(g_markedButWired.empty()) << "marked kept at the default, yet set:\n" << Lines(g_markedButWired);
  EXPECT_TRUE(g_shared.empty()) << Lines(g_shared);
}

}  // namespace

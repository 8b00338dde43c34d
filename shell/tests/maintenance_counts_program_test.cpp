// Counts after the maintenance commands, in the whole program (see
// frame_script.h): Reindex of every folder and Prune of every folder, each
// given from the menu and answered as a user answers: the status bar and the
// folder list count every folder at once, as opening the folder counts it.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "browser/browser.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "resources/msgbase_ids.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

std::string g_boxes;

// Every folder's unread count, as the folder list shows it.
std::map<std::string, long> Counts() {
  std::map<std::string, long> counts;
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i)); rec && !(rec->flags & CONF_RESIGNED))
      counts[rec->name] = rec->waiting;
  return counts;
}

std::string Describe(const std::map<std::string, long>& counts) {
  std::string out;
  for (const auto& [name, count] : counts) out += " " + name + "=" + std::to_string(count);
  return out;
}

HWND VisibleDialog(const char* title) {
  HWND found = FindWindowA("#32770", title);
  return found && IsWindowVisible(found) ? found : nullptr;
}

// The command from the menu; its "Which ?" question answered "All", and
// the run waited for until the frame is idle again.
void RunOnAll(int command, const char* question) {
  PostMessageA(g_shell.frame, WM_COMMAND, command, 0);
  HWND which = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (which = VisibleDialog(question)) != nullptr; }, 20000))
      << question << "; boxes: " << g_boxes;
  CheckRadioButton(which, IDC_WHICH_CURRENT, IDC_WHICH_ALL, IDC_WHICH_ALL);
  PostMessageA(which, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(which) && !ScanDialog() && g_frame.idle; }, 120000));
  Turns(20);
}

void Script() {
  g_ui.messageBox = [](HWND, const char* text, const char*, UINT) {
    g_boxes += std::string(text ? text : "") + "\n";
    return IDYES;
  };
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  framescript::AnswerStartupBox();
  SwitchTopic("mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && lstrcmpiA(g_topic.openName, "mail/demo") == 0; }, 30000));
  Turns(10);
  const std::map<std::string, long> before = Counts();
  const long total = g_statusCounts.total, mail = g_statusCounts.mail;
  ASSERT_GT(total, 0);

  RunOnAll(IDM_REINDEX_FOLDERS, "Reindex Messages");
  EXPECT_EQ(g_statusCounts.total, total) << "after Reindex";
  EXPECT_EQ(g_statusCounts.mail, mail) << "after Reindex";
  EXPECT_EQ(Describe(Counts()), Describe(before)) << "after Reindex";
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "counts_after_reindex.png"));

  // Prune takes the demo's old messages: each folder counts what it keeps,
  // the count its opening finds, before it is opened.
  RunOnAll(IDM_PRUNE_UNWANTED, "Prune Unwanted Messages");
  const std::map<std::string, long> pruned = Counts();
  long sum = 0;
  for (const auto& [name, count] : pruned) sum += count;
  EXPECT_EQ(g_statusCounts.total, sum) << "after Prune:" << Describe(pruned);
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "counts_after_prune.png"));
  for (const auto& [name, count] : pruned) {
    SwitchTopic(name.c_str());
    ASSERT_TRUE(TurnUntil([&] { return g_browser.open && lstrcmpiA(g_topic.openName, name.c_str()) == 0; }, 30000));
    Turns(10);
    EXPECT_EQ(Counts()[name], count) << name << " counted otherwise once opened";
  }
  framescript::CloseAnsweringNo();
}

class MaintenanceCounts : public framescript::DemoTest {
 protected:
  void SetUp() override { MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE); }
  void TearDown() override {
    g_ui = kDefaultUiSeams;
    DemoTest::TearDown();
  }
};

TEST_F(MaintenanceCounts, ReindexAndPruneLeaveEveryCount) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace

// Counts after the maintenance commands, in the whole program (see
// frame_script.h): Reindex of every folder and Prune of every folder, each
// given from the menu and answered as a user answers: the status bar and the
// folder list count every folder at once, as opening the folder counts it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "browser/browser.h"
#include "browser/mbw.h"
#include "browser/mbw_filter.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/read_state.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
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

// The total of the folders' counts, the open folder's as its window shows
// it, from its index.
long ShownTotal() {
  long total = 0;
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec || (rec->flags & CONF_RESIGNED)) continue;
    if (g_topic.log && !lstrcmpiA(rec->name, g_topic.openName)) {
      UnreadCountOptions options;
      options.folderName = g_topic.openName;
      options.last = g_topic.last;
      total += countunread(LogCva, options, nullptr);
    } else {
      total += rec->waiting > 0 ? rec->waiting : 0;
    }
  }
  return total;
}

// The MessageBase window's rows that no longer find their folder (each row
// keeps the index of its folder in the list): they show no count.
std::string RowsWithoutTheirFolder() {
  std::string out;
  const int rows = g_mbw.list ? static_cast<int>(SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0)) : 0;
  for (int row = 0; row < rows; ++row) {
    const std::string text = MbwRowText(row);
    const size_t tab = text.find('\t');
    if (MbwRowLevel(row) < 0 || tab == std::string::npos) continue;
    const std::string full = text.substr(1, tab - 1);
    const int index = std::atoi(text.c_str() + tab + 1);
    auto* rec = index < Conferences.Count() ? static_cast<const ConfRec*>(Conferences.At(index)) : nullptr;
    char name[120] = "";
    if (rec) MbwFullName(rec->name, name, sizeof name);
    if (!rec || lstrcmpiA(name, full.c_str()) != 0) out += " " + full;
  }
  return out;
}

HWND VisibleDialog(const char* title) {
  HWND found = FindWindowA("#32770", title);
  return found && IsWindowVisible(found) ? found : nullptr;
}

// The command from the menu; its "Which ?" question answered with the
// scope's button ("All" unless given), and the run waited for until the
// frame is idle again.
void RunOnAll(int command, const char* question, int scopeButton = IDC_WHICH_ALL) {
  PostMessageA(g_shell.frame, WM_COMMAND, command, 0);
  HWND which = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (which = VisibleDialog(question)) != nullptr; }, 20000))
      << question << "; boxes: " << g_boxes;
  CheckRadioButton(which, IDC_WHICH_CURRENT, IDC_WHICH_ALL, scopeButton);
  PostMessageA(which, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(which) && !ScanDialog() && g_frame.idle; }, 120000));
  Turns(20);
}

// The counts the folder list and the MessageBase window show keep through
// one maintenance step of one folder: every other folder keeps its count,
// and the totals follow.
void ExpectOthersKeepTheirCounts(const char* what, int command, const char* question, int scopeButton,
                                 const char* folder) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(g_userFoldersMerged);
  std::map<std::string, long> others = Counts();
  others.erase(folder);
  long sum = 0;
  for (const auto& [name, count] : others) sum += count;
  ASSERT_GT(sum, 0);
  RunOnAll(command, question, scopeButton);
  EXPECT_TRUE(g_userFoldersMerged) << "the MessageBase window shows no counts";
  EXPECT_EQ(RowsWithoutTheirFolder(), "") << "rows of the MessageBase window without a count";
  std::map<std::string, long> after = Counts();
  after.erase(folder);
  EXPECT_EQ(Describe(after), Describe(others)) << "the other folders' counts";
  EXPECT_EQ(g_statusCounts.total, ShownTotal()) << Describe(Counts());
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "counts_after_one_" +
                                                        std::string(what) + ".png"));
}

// As a user does first thing: in the MessageBase window, Prune of the
// selected folder; then with a folder open, Prune and Reindex of it alone.
void OneFolderSteps() {
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MESSAGEBASE, 0);
  ASSERT_TRUE(TurnUntil([] { return g_mbw.list && SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0) > 0; }, 20000));
  Turns(10);
  MbwSelectFolder("quorl:chat/general");
  Turns(5);
  ASSERT_NO_FATAL_FAILURE(ExpectOthersKeepTheirCounts("prune-selected", IDM_PRUNE_UNWANTED, "Prune Unwanted Messages",
                                                      IDC_WHICH_SELECTED, "quorl:chat/general"));
  SwitchTopic("mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && lstrcmpiA(g_topic.openName, "mail/demo") == 0; }, 30000));
  Turns(10);
  ASSERT_NO_FATAL_FAILURE(ExpectOthersKeepTheirCounts("prune-current", IDM_PRUNE_UNWANTED, "Prune Unwanted Messages",
                                                      IDC_WHICH_CURRENT, "mail/demo"));
  ASSERT_NO_FATAL_FAILURE(ExpectOthersKeepTheirCounts("reindex-current", IDM_REINDEX_FOLDERS, "Reindex Messages",
                                                      IDC_WHICH_CURRENT, "mail/demo"));
}

void Script() {
  g_ui.messageBox = [](HWND, const char* text, const char*, UINT) {
    g_boxes += std::string(text ? text : "") + "\n";
    return IDYES;
  };
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  framescript::AnswerStartupBox();
  ASSERT_NO_FATAL_FAILURE(OneFolderSteps());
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
  EXPECT_EQ(g_statusCounts.total, ShownTotal()) << "after Prune:" << Describe(pruned);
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

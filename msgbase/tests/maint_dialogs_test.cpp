// The maintenance dialogs driven by messages, each saved as a screenshot.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/rights.h"
#include "msgbase/maintenance.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/tests/maint_fixture.h"
#include "resources/msgbase_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/window_fixture.h"

namespace {

const char kGeneral[] = "quorl:chat/general";

// The window as it is on the screen, saved as a BMP beside the test program
// (SCREENSHOT_DIR when set) for a person to look at.
void SaveScreenshot(HWND window, const char* name) {
  char dir[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("SCREENSHOT_DIR", dir, sizeof dir)) {
    GetModuleFileNameA(nullptr, dir, sizeof dir);
    *std::strrchr(dir, '\\') = 0;
  }
  EXPECT_TRUE(testwin::SaveScreenBitmap(window, std::string(dir) + "\\" + name + ".bmp")) << name;
}

void Click(HWND dialog, int control) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
}

std::string Text(HWND dialog, int control) {
  char text[256] = "";
  GetDlgItemTextA(dialog, control, text, sizeof text);
  return text;
}

std::vector<std::string> ListLines(HWND list) {
  std::vector<std::string> lines;
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[256] = "";
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    lines.push_back(text);
  }
  return lines;
}

class MaintDialogTest : public MaintFixture {
 protected:
  void SetUp() override {
    MaintFixture::SetUp();
    testwin::ClearDialogDrivers();
    g_ui.dialogBox = testwin::DrivenDialogBox;
    g_app.unattended = false;
    MakeDir("quorl\\chat");
    WriteLog("quorl\\chat\\general", LogOf(kGeneral, {{1, 40}, {2, 3, 1}, {3, 1}}));
    WriteLog("quorl\\chat\\other", LogOf("quorl:chat/other", {{7, 1}}));
    WriteConf(
        {MakeConf(kGeneral, "quorl\\chat\\general", 0, 0), MakeConf("quorl:chat/other", "quorl\\chat\\other", 0, 0)});
    ASSERT_EQ(rdconf(0), 1);
  }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    g_messageBaseHooks.windowExists = kDefaultMessageBaseHooks.windowExists;
    g_messageBaseHooks.windowActive = kDefaultMessageBaseHooks.windowActive;
    g_messageBaseHooks.selection = kDefaultMessageBaseHooks.selection;
    MaintFixture::TearDown();
  }
};

TEST_F(MaintDialogTest, WhichDialogsOfferTheOpenFolderAndTheSelection) {
  lstrcpynA(g_topic.openName, kGeneral, sizeof g_topic.openName);
  ASSERT_EQ(logopen(), 1);
  g_messageBaseHooks.windowExists = [] { return true; };
  g_messageBaseHooks.windowActive = [] { return true; };
  testwin::DriveNextDialog([](HWND d) {
    EXPECT_EQ(Text(d, IDC_WHICH_CURRENT), "&Quorl:Chat/General");
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_WHICH_SELECTED), BST_CHECKED);
    SaveScreenshot(d, "maint_which_build");
    Click(d, IDC_WHICH_ALL);
    Click(d, IDOK);
  });
  EXPECT_EQ(AskScope("WhichBuild"), kScopeAll);

  logclose();
  g_messageBaseHooks.windowExists = kDefaultMessageBaseHooks.windowExists;
  testwin::DriveNextDialog([](HWND d) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_WHICH_CURRENT)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_WHICH_SELECTED)));
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_WHICH_ALL), BST_CHECKED);
    SaveScreenshot(d, "maint_which_prune");
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(AskScope("WhichPrune"), 0);
}

// &Help of "Reindex Messages" and "Prune Unwanted Messages" opens help once
// and leaves the dialog open.
TEST_F(MaintDialogTest, WhichDialogsHelpOpensHelp) {
  static int helpCalls;
  const auto winHelp = g_ui.winHelp;
  g_ui.winHelp = [](HWND, const char*, UINT, ULONG_PTR) -> BOOL {
    ++helpCalls;
    return TRUE;
  };
  for (const char* name : {"WhichBuild", "WhichPrune"}) {
    SCOPED_TRACE(name);
    helpCalls = 0;
    testwin::DriveNextDialog([](HWND d) {
      Click(d, IDC_HELP_BUTTON);
      EXPECT_EQ(helpCalls, 1);
      EXPECT_TRUE(IsWindowVisible(d));
      Click(d, IDC_WHICH_ALL);
      Click(d, IDOK);
    });
    EXPECT_EQ(AskScope(name), kScopeAll);
  }
  g_ui.winHelp = winHelp;
}

TEST_F(MaintDialogTest, ProgressAsksBeforeItAborts) {
  ASSERT_TRUE(CreateScanDialog("Reindexing Message Base"));
  HWND scan = ScanDialog();
  // Centred (no frame here: on the screen), never at the top left.
  RECT r{};
  GetWindowRect(scan, &r);
  EXPECT_NEAR((r.left + r.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  ScanSetText(IDC_SCAN_FOLDER, "Quorl:Chat/General");
  ScanSetText(IDC_SCAN_MESSAGE, "12 messages removed");
  ScanSetProgress(3, 8);
  ScanShowElapsed(GetTickCount());
  SaveScreenshot(scan, "maint_scan");
  EXPECT_EQ(Text(scan, IDC_SCAN_COMPLETE), "3 of 8");
  Recorded().answer = IDNO;
  SendMessageA(scan, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(g_app.cancelTask);
  Recorded().answer = IDYES;
  SendMessageA(scan, WM_CLOSE, 0, 0);
  EXPECT_TRUE(g_app.cancelTask);
  EXPECT_EQ(Recorded().boxes.back(), "Abort ?");
  EXPECT_EQ(Text(scan, IDC_SCAN_STATUS), "Aborting operation.  Please wait...");
  DestroyScanDialog();
  g_app.cancelTask = false;
}

// The progress dialog's pacing clock, moved by the test.
DWORD& ScanNow() {
  static DWORD now;
  return now;
}

struct ManualScanClock {
  ManualScanClock() {
    ScanNow() = 5000;
    g_scanProgressHooks.milliseconds = [] { return ScanNow(); };
  }
  ~ManualScanClock() { g_scanProgressHooks = kDefaultScanProgressHooks; }
};

TEST_F(MaintDialogTest, PacedTextsWaitForTheirPeriodWhileSetTextsShowAtOnce) {
  ManualScanClock clock;
  // Without the dialog (a topic opened outside maintenance) nothing is pumped.
  PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
  ScanNow() += 10 * kScanPaceMilliseconds;
  for (unsigned i = 0; i < kScanPaceSteps; ++i) ScanPace();
  ScanPaceNow();
  MSG waiting;
  EXPECT_TRUE(PeekMessageA(&waiting, nullptr, WM_APP, WM_APP, PM_REMOVE));

  ASSERT_TRUE(CreateScanDialog("Reindexing Message Base"));
  HWND scan = ScanDialog();
  // Centred (no frame here: on the screen), never at the top left.
  RECT r{};
  GetWindowRect(scan, &r);
  EXPECT_NEAR((r.left + r.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  ScanHoldText(IDC_SCAN_FOLDER, "Quorl:Chat/General");
  ScanHoldProgress(3, 8);
  ScanNow() += kScanPaceMilliseconds - 1;
  ScanPaceNow();
  EXPECT_EQ(Text(scan, IDC_SCAN_FOLDER), "");
  EXPECT_EQ(Text(scan, IDC_SCAN_COMPLETE), "");

  // A text set outright shows at once, and a text held for its control
  // before it must not cover it later.
  ScanSetText(IDC_SCAN_COMPLETE, "0 of 8");
  EXPECT_EQ(Text(scan, IDC_SCAN_COMPLETE), "0 of 8");
  ScanHoldText(IDC_SCAN_FOLDER, "Quorl:Chat/Other");
  ScanNow() += 1;
  ScanPaceNow();
  EXPECT_EQ(Text(scan, IDC_SCAN_FOLDER), "Quorl:Chat/Other");
  EXPECT_EQ(Text(scan, IDC_SCAN_COMPLETE), "0 of 8");

  // A loop over messages paces through ScanPace: once the period has passed,
  // its held text shows and a Cancel waiting in the queue is answered.
  ScanHoldText(IDC_SCAN_FOLDER, "Quorl:Chat/Third");
  ScanNow() += kScanPaceMilliseconds;
  Recorded().answer = IDYES;
  PostMessageA(scan, WM_COMMAND, IDCANCEL, 0);
  for (unsigned i = 0; i < kScanPaceSteps; ++i) ScanPace();
  EXPECT_EQ(Text(scan, IDC_SCAN_FOLDER), "Quorl:Chat/Third");
  EXPECT_TRUE(g_app.cancelTask);
  EXPECT_EQ(Text(scan, IDC_SCAN_STATUS), "Aborting operation.  Please wait...");
  // The dialog's own texts go through the same memory as the callers'.
  ScanSetText(IDC_SCAN_STATUS, "Please Wait...");
  EXPECT_EQ(Text(scan, IDC_SCAN_STATUS), "Please Wait...");
  DestroyScanDialog();
  g_app.cancelTask = false;

  // A new dialog remembers nothing of the last one's texts.
  ASSERT_TRUE(CreateScanDialog("Searching"));
  ScanSetText(IDC_SCAN_FOLDER, "Quorl:Chat/Third");
  EXPECT_EQ(Text(ScanDialog(), IDC_SCAN_FOLDER), "Quorl:Chat/Third");
  DestroyScanDialog();
  g_app.cancelTask = false;
}

// Cancel pressed while a reindex works on the first folder: the paced pump
// before the next folder answers it, and the reindex stops there with the
// old list.
TEST_F(MaintDialogTest, CancelStopsAReindexThroughTheProgressDialog) {
  ManualScanClock clock;
  const std::string before = ReadWholeFile(Path("conf.ww"));
  g_maintenanceHooks.dieAt = [](const char* point) {
    if (std::strcmp(point, "scan") || !ScanDialog()) return;
    PostMessageA(ScanDialog(), WM_COMMAND, IDCANCEL, 0);
    ScanNow() += kScanPaceMilliseconds;
  };
  Recorded().answer = IDYES;
  EXPECT_EQ(RebuildMessageBase(false), 0);
  ASSERT_GE(Recorded().boxes.size(), 2u);
  EXPECT_EQ(Recorded().boxes.front(), "Abort ?");
  EXPECT_NE(Recorded().boxes.back().find("Reindexing halted"), std::string::npos) << Recorded().boxes.back();
  EXPECT_EQ(ReadWholeFile(Path("conf.ww")), before);
  // The folder after the one the cancel came in was not begun.
  EXPECT_NE(FileExists(Path("quorl\\chat\\general.ind")), FileExists(Path("quorl\\chat\\other.ind")));
}

TEST_F(MaintDialogTest, PruneOptionsEditTheListAndTheSettings) {
  WriteWholeFile(Path("conf.pru"), "!mail 7\nquorl:chat/general 5\n");
  testwin::DriveNextDialog([](HWND d) {
    HWND list = GetDlgItem(d, IDC_PRUNE_LIST);
    EXPECT_EQ(ListLines(list), (std::vector<std::string>{"* Default *\t30", "* All Mail Folders (default) *\t7",
                                                         "Quorl:Chat/General\t5"}));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_PRUNE_REMOVE)));
    SendMessageA(list, LB_SETCURSEL, 2, 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_PRUNE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(Text(d, IDC_PRUNE_NUM_DAYS), "5");
    SetDlgItemTextA(d, IDC_PRUNE_NUM_DAYS, "0");  // 0 leaves the entry as it was
    EXPECT_EQ(ListLines(list)[2], "Quorl:Chat/General\t5");
    Click(d, IDC_PRUNE_NEVER);
    EXPECT_EQ(ListLines(list)[2], "Quorl:Chat/General\tNever");
    // &Add: the picker lists what has no entry yet.
    testwin::DriveNextDialog([](HWND topics) {
      HWND picks = GetDlgItem(topics, IDC_TOPICS_LIST);
      std::vector<std::string> lines = ListLines(picks);
      EXPECT_EQ(std::count(lines.begin(), lines.end(), "* All Mail Folders (default) *"), 0);
      SaveScreenshot(topics, "maint_topics");
      LRESULT at =
          SendMessageA(picks, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Quorl:Chat"));
      ASSERT_NE(at, LB_ERR);
      SendMessageA(picks, LB_SETCURSEL, at, 0);
      Click(topics, IDOK);
    });
    Click(d, IDC_PRUNE_ADD);
    EXPECT_EQ(ListLines(list).size(), 4u);
    SetDlgItemTextA(d, IDC_PRUNE_ARCHIVE, "arc_%s.txt");
    CheckDlgButton(d, IDC_PRUNE_PURGE, BST_CHECKED);
    SaveScreenshot(d, "maint_set_prune");
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_PRUNE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    Click(d, IDC_PRUNE_REMOVE);
    Click(d, IDOK);
  });
  SetPrune();
  EXPECT_EQ(ReadWholeFile(Path("conf.pru")), "quorl:chat/general -2\nQuorl:Chat 30\n");
  ReadPruneSettings();
  EXPECT_TRUE(g_pruneSettings.purge);
  EXPECT_STREQ(g_pruneSettings.fileName, "arc_%s.txt");
  EXPECT_FALSE(FileExists(Path("confpru.lck")));
}

TEST_F(MaintDialogTest, DeleteResignDeletesTheSelectedFolders) {
  g_messageBaseHooks.selection = [] { return "quorl:chat/other"; };
  g_userRights.administratorMode = true;  // deleting takes the right to moderate
  ASSERT_EQ(wtconf(), 1);
  ASSERT_EQ(rdconf(0), 1);
  testwin::DriveNextDialog([](HWND d) {
    EXPECT_EQ(ListLines(GetDlgItem(d, IDC_DELRESIGN_LIST)), (std::vector<std::string>{"Quorl:Chat/Other"}));
    Click(d, IDC_DELRESIGN_DELETE);
    CheckDlgButton(d, IDC_DELRESIGN_DELETE, BST_CHECKED);
    Click(d, IDC_DELRESIGN_DELETE);
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_DELRESIGN_HIDE), BST_CHECKED);
    SaveScreenshot(d, "maint_del_resign");
    Click(d, IDOK);
  });
  DoDelResign();
  auto conf = ReadConf();
  EXPECT_EQ(conf.count("quorl:chat/other"), 0u);
  EXPECT_EQ(conf.count(kGeneral), 1u);
  EXPECT_FALSE(FileExists(Path("quorl\\chat\\other")));
  g_userRights.administratorMode = false;
}

// Deleting re-reads the folder list: the folder being read closes and opens
// again at the message the browser showed, its record found anew, so what is
// read there afterwards reaches the list and the user's files.
long g_shownAgain = 0;
TEST_F(MaintDialogTest, DeleteResignKeepsTheOpenFolderAtItsMessage) {
  g_messageBaseHooks.selection = [] { return "quorl:chat/other"; };
  g_userRights.administratorMode = true;
  g_app.unattended = false;
  ASSERT_EQ(wtconf(), 1);
  ASSERT_EQ(rdconf(0), 1);
  SwitchTopic(kGeneral);
  ASSERT_TRUE(g_topic.log);
  g_shownAgain = 0;
  g_maintenanceHooks.browserMessage = [] { return 2L; };
  g_maintenanceHooks.showMessage = [](long number) { g_shownAgain = number; };
  testwin::DriveNextDialog([](HWND d) {
    CheckDlgButton(d, IDC_DELRESIGN_DELETE, BST_CHECKED);
    Click(d, IDC_DELRESIGN_DELETE);
    Click(d, IDOK);
  });
  DoDelResign();
  EXPECT_FALSE(FileExists(Path("quorl\\chat\\other")));
  ASSERT_TRUE(g_topic.log) << "the folder being read is open again";
  EXPECT_STREQ(g_topic.openName, kGeneral);
  ASSERT_TRUE(CurrentFolder.Bound()) << "the open folder has no record: its reading would be lost";
  EXPECT_STREQ(static_cast<const ConfRec*>(CurrentFolder.element)->name, kGeneral);
  EXPECT_EQ(g_shownAgain, 2) << "the browser shows the message it showed";
  logclose();
  g_userRights.administratorMode = false;
}

TEST_F(MaintDialogTest, StatisticsListEveryFolderWithTotals) {
  for (const char* name : {kGeneral, "quorl:chat/other"}) {
    lstrcpynA(g_topic.openName, name, sizeof g_topic.openName);
    ASSERT_EQ(logopen(), 1);
    logclose();
  }
  ASSERT_EQ(wtconf(), 1);
  testwin::DriveNextDialog([](HWND d) {
    EXPECT_EQ(SendDlgItemMessageA(d, IDC_STATS_LIST, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(Text(d, IDC_STATS_TOTAL_FOLDERS), "(Total: 2)");
    EXPECT_EQ(Text(d, IDC_STATS_TOTAL_MESSAGES), "(4 messages)");
    EXPECT_EQ(Text(d, IDC_STATS_TOTAL_SIZE), "Total disk usage: 2 KBytes");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_STATS_SAVE)));
    SaveScreenshot(d, "maint_stats");
    Click(d, IDOK);
  });
  ShowStats();
}

}  // namespace

namespace {

TEST(FolderNode, DrawsTheBoxAndTheFolderPicture) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 20);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, 40, 20};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawFolderNode(dc, 0, 0, true, true);
  EXPECT_EQ(GetPixel(dc, 4, 7), RGB(0, 0, 0));       // the plus sign's crossing
  EXPECT_EQ(GetPixel(dc, 4, 5), RGB(0, 0, 0));       // its vertical stroke: the node is closed
  EXPECT_EQ(GetPixel(dc, 15 + 0, 3), RGB(0, 0, 0));  // the folder picture's outline
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace

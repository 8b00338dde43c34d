// The outbasket window and the connection run together, in the whole program
// (see frame_script.h) with our engine beside it: holds made in the window
// are saved before newly queued actions are loaded; a connection closes an
// open window first, saving what it shows; a lock held by someone else makes
// the run ask whether to go on; the engine learns the settings set the user
// signed in with; an open subscribe window's changes are saved before the run;
// a news run clears old spool files and leaves the data directory current;
// a preview whose time runs out under Delete's question waits for the answer;
// a reply queued elsewhere marks its message in the open topic.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "core/ini.h"
#include "core/settings.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/records.h"
#include "msgbase/topic_open.h"
#include "online/connect.h"
#include "online/ghosts.h"
#include "online/outbasket.h"
#include "online/outbasket_window.h"
#include "resources/command_ids.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {
using framescript::EngineStarts;
using framescript::Turns;
using framescript::TurnUntil;
using testfs::ReadWholeFile;

std::string g_data;
std::vector<std::string>& g_boxes = testwin::RecordedBoxes();
int& g_answer = (testwin::BoxAnswer() = IDYES);

std::string Action(const char* title, const char* command, const char* arg) {
  return std::string(";-; id:\tdemo type:\tscript script:\t") + title + " priority:\t50 #:\t" + arg + "\r\n" + command +
         "\r\n" + arg + "\r\n";
}

HWND ReviewWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Marrowfold", nullptr); }
HWND ReviewList() { return GetDlgItem(ReviewWindow(), kReviewList); }

// The window's row showing the action whose argument is arg (or the heading
// of the service when arg is empty); -1 when none shows.
int RowOf(const std::string& service, const std::string& arg) {
  ActionList* list = OutbasketWindowList();
  if (!list) return -1;
  const int rows = static_cast<int>(SendMessageA(ReviewList(), LB_GETCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    const LRESULT index = SendMessageA(ReviewList(), LB_GETITEMDATA, row, 0);
    if (index < 0 || static_cast<size_t>(index) >= list->records.size()) continue;
    const OutbasketAction& a = list->records[static_cast<size_t>(index)];
    if (service != a.service) continue;
    if (arg.empty() ? a.heading != 0 : std::string(a.description).find(arg) != std::string::npos) return row;
  }
  return -1;
}

bool Listed(const char* title) {
  ActionList* list = OutbasketWindowList();
  if (!list) return false;
  for (const OutbasketAction& a : list->records)
    if (std::string(a.title) == title) return true;
  return false;
}

// The row chosen as a click chooses it, then a button of the window pressed.
void ChooseAndPress(int row, int button) {
  ASSERT_GE(row, 0);
  SendMessageA(ReviewList(), LB_SETSEL, FALSE, -1);
  SendMessageA(ReviewList(), LB_SETSEL, TRUE, row);
  SendMessageA(ReviewList(), LB_SETCARETINDEX, row, FALSE);
  SendMessageA(ReviewWindow(), WM_COMMAND, MAKEWPARAM(kReviewList, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(ReviewList()));
  PostMessageA(GetDlgItem(ReviewWindow(), button), BM_CLICK, 0, 0);
  Turns(3);
}

// Connect in the Connect window for the service, as a user presses it; the engine
// starts it has counted so far in *startsBefore.
bool StartConnect(size_t* startsBefore, const char* service = "Quorl") {
  constexpr int kServices = 4187;
  auto window = [] { return FindWindowExA(g_shell.mdiClient, nullptr, "Corrin Pale", nullptr); };
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_CONNECT, 0);
  if (!TurnUntil([&] { return window() != nullptr; })) return false;
  HWND list = GetDlgItem(window(), kServices);
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  const LRESULT row =
      SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(service));
  if (row == LB_ERR) return false;
  SendMessageA(list, LB_SETSEL, TRUE, row);
  SendMessageA(window(), WM_COMMAND, MAKEWPARAM(kServices, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  *startsBefore = EngineStarts(g_data);
  PostMessageA(GetDlgItem(window(), IDOK), BM_CLICK, 0, 0);
  return true;
}

// A connection preview, when one opens, is accepted; a window opened before
// is left to the run. True once the engine has started and the run is over.
bool ConnectQuorl(size_t* startsBefore, const char* service = "Quorl") {
  if (!StartConnect(startsBefore, service)) return false;
  return TurnUntil(
      [&] {
        if (HWND review = ReviewWindow()) {
          char title[128] = "";
          GetWindowTextA(review, title, sizeof title);
          if (std::string(title).find("[Connection Preview]") != std::string::npos)
            PostMessageA(review, WM_COMMAND, IDOK, 0);
        }
        return EngineStarts(g_data) > *startsBefore && !g_connectionRunning && ImportQueueEmpty() && g_frame.idle;
      },
      180000);
}

std::string LastEngineStart() {
  std::string log = ReadWholeFile(g_data + "host\\engine.log");
  while (!log.empty() && (log.back() == '\n' || log.back() == '\r')) log.pop_back();
  return log.substr(log.find_last_of('\n') + 1);
}

void WindowAndRunScript() {
  // A question start-up asked before the script began (the shared debug
  // report grown large) is answered first.
  Turns(3);
  framescript::AnswerStartupBox();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = testwin::RecordBox;
  g_user.showPostIts = 0;

  // Review Outbasket, as the menu sends it; the Quorl heading opened as its
  // box is clicked open, the first action held.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_REVIEW_OUTBASKET, 0);
  ASSERT_TRUE(TurnUntil([] { return ReviewWindow() && OutbasketWindowList(); }));
  if (RowOf("quorl", "alpha.group") < 0) {
    SendMessageA(ReviewList(), LB_SETCARETINDEX, RowOf("quorl", ""), FALSE);
    PostMessageA(ReviewWindow(), WM_COMMAND, kReviewExpand, 0);
    ASSERT_TRUE(TurnUntil([] { return RowOf("quorl", "alpha.group") >= 0; }));
  }
  ASSERT_NO_FATAL_FAILURE(ChooseAndPress(RowOf("quorl", "alpha.group"), kReviewHold));

  // Another instance queues an action meanwhile: it shows within a few
  // seconds, and the hold was saved first.
  ASSERT_TRUE(
      testfs::AppendToFile(g_data + "quorl\\quorl.bsc", Action("Refresh Library List", "LibList", "gamma.group")));
  ASSERT_TRUE(TurnUntil([] { return Listed("Refresh Library List"); }, 20000)) << "the new action never showed";
  std::string saved = ReadWholeFile(g_data + "quorl.bsc");
  EXPECT_NE(saved.find(";#; id:\tdemo type:\tscript script:\tDownload messages priority:\t50 #:\talpha.group"),
            std::string::npos)
      << "the hold made before the reload is saved: " << saved;
  EXPECT_NE(saved.find("gamma.group"), std::string::npos) << saved;

  // A second hold, not saved, then Connect with the window still open: the
  // run closes it first (OK saves the hold), so only the live action goes.
  ASSERT_NO_FATAL_FAILURE(ChooseAndPress(RowOf("quorl", "beta.group"), kReviewHold));
  g_boxes.clear();
  size_t before = 0;
  ASSERT_TRUE(ConnectQuorl(&before)) << "the run did not end with an engine: " << ::testing::PrintToString(g_boxes)
                                     << ReadWholeFile(g_data + "host\\engine.log");
  EXPECT_EQ(ReviewWindow(), nullptr) << "the outbasket window was closed by the run";
  const std::string sent = ReadWholeFile(g_data + "host\\quorl\\sent.log");
  EXPECT_NE(sent.find("gamma.group"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("alpha.group"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("beta.group"), std::string::npos) << "the unsaved hold was kept: " << sent;
  const std::string after = ReadWholeFile(g_data + "quorl.bsc");
  EXPECT_NE(after.find("#:\talpha.group"), std::string::npos) << after;
  EXPECT_NE(after.find(";#; id:\tdemo type:\tscript script:\tDownload headers priority:\t50 #:\tbeta.group"),
            std::string::npos)
      << after;
  EXPECT_EQ(after.find("gamma.group"), std::string::npos) << "what the engine sent left the outbasket: " << after;
  // The user signed in with settings set 2; the terminal engine is told.
  EXPECT_NE(LastEngineStart().find(" /USER=demo /UID=2"), std::string::npos) << LastEngineStart();
}

// Someone else holds the connect lock: the run asks; No ends it before the
// engine, Yes goes on without the lock and leaves the holder's file alone.
void LockedScript() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = testwin::RecordBox;
  g_user.showPostIts = 0;
  // The preview would itself be refused by the lock.
  g_user.reviewBeforeConnect = 0;
  const std::string lockPath = g_data + "connect.lck";
  HANDLE lock = CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  const char kQuestion[] = "Another connection or review may be in progress.\n\nWould you like to continue ?";
  ASSERT_TRUE(
      testfs::AppendToFile(g_data + "quorl\\quorl.bsc", Action("Refresh Library List", "LibList", "delta.group")));

  g_boxes.clear();
  g_answer = IDNO;
  size_t before = 0;
  ASSERT_TRUE(StartConnect(&before));
  ASSERT_TRUE(TurnUntil([] { return !g_boxes.empty() && g_frame.idle && !g_connectionRunning; }));
  Turns(20);
  EXPECT_EQ(g_boxes, std::vector<std::string>{kQuestion});
  EXPECT_EQ(EngineStarts(g_data), before);
  EXPECT_NE((ReadWholeFile(g_data + "quorl.bsc") + ReadWholeFile(g_data + "quorl\\quorl.bsc")).find("delta.group"),
            std::string::npos)
      << "the actions wait for the next run";

  g_boxes.clear();
  g_answer = IDYES;
  EXPECT_TRUE(ConnectQuorl(&before)) << ::testing::PrintToString(g_boxes);
  EXPECT_EQ(g_boxes, std::vector<std::string>{kQuestion});
  EXPECT_NE(ReadWholeFile(g_data + "host\\quorl\\sent.log").find("delta.group"), std::string::npos);
  EXPECT_TRUE(testfs::FileExists(lockPath)) << "the holder's lock stays";
  CloseHandle(lock);
}

class OutbasketConnectProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE));
    ASSERT_TRUE(CopyFileA(testwin::WindowsPath(INET32_EXE).c_str(),
                          (framescript::TestProgramDirectory() + "inet32.exe").c_str(), FALSE));
    g_data = data_;
    g_boxes.clear();
    g_answer = IDYES;
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "quorl.bsc", Action("Download messages", "Download", "alpha.group") +
                                                                Action("Download headers", "Headers", "beta.group")));
    // Settings set 2 starts as the user's own settings.
    const std::string ini = data_ + "demo.ini";
    std::vector<char> section(32768);
    const DWORD size =
        GetPrivateProfileSectionA("Main", section.data(), static_cast<DWORD>(section.size()), ini.c_str());
    if (size) {
      ASSERT_TRUE(WritePrivateProfileSectionA("Main/2", section.data(), ini.c_str()));
    }
  }
};

// A newsgroup subscribed to in the subscribe window, not yet saved, when the
// user connects: the run saves the window's changes first, so the Internet
// engine is asked for the group's articles.
void SubscribeScript() {
  constexpr int kSubscribeCommand = 1231, kServiceChooser = 4138, kFilterEdit = 14673, kList = 4084,
                kJoinButton = 14674, kRetrieveLast = 14681, kLastCount = 4407;
  char ini[MAX_PATH] = "";
  ASSERT_TRUE(IniFilePath("fenwold.ini", ini, sizeof ini));
  ASSERT_TRUE(WritePrivateProfileStringA("Service net", "Nntp Enabled", "1", ini));
  auto window = [] { return FindWindowExA(g_shell.mdiClient, nullptr, "Harrow Mild", nullptr); };
  PostMessageA(g_shell.frame, WM_COMMAND, kSubscribeCommand, 0);
  ASSERT_TRUE(TurnUntil([&] { return window() != nullptr; }));
  HWND chooser = GetDlgItem(window(), kServiceChooser);
  const LRESULT at =
      SendMessageA(chooser, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Net (Newsgroups)"));
  ASSERT_NE(at, CB_ERR);
  SendMessageA(chooser, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  SendMessageA(window(), WM_COMMAND, MAKEWPARAM(kServiceChooser, CBN_SELCHANGE), reinterpret_cast<LPARAM>(chooser));
  SendMessageA(GetDlgItem(window(), kFilterEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("lang.c"));
  HWND list = GetDlgItem(window(), kList);
  PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 4));
  PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(60, 4));
  ASSERT_TRUE(TurnUntil([&] { return IsWindowEnabled(GetDlgItem(window(), kJoinButton)) != 0; }));
  PostMessageA(window(), WM_COMMAND, MAKEWPARAM(kJoinButton, BN_CLICKED), 0);
  auto dialog = [] {
    HWND found = FindWindowA("#32770", "Subscribe");
    return found && IsWindowVisible(found) ? found : nullptr;
  };
  ASSERT_TRUE(TurnUntil([&] { return dialog() != nullptr; }));
  SendMessageA(GetDlgItem(dialog(), kRetrieveLast), BM_CLICK, 0, 0);
  SetDlgItemTextA(dialog(), kLastCount, "50");
  PostMessageA(dialog(), WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([&] { return dialog() == nullptr; }));
  EXPECT_EQ(ReadWholeFile(g_data + "net\\confs.sel").find("comp.lang.c"), std::string::npos)
      << "the subscription waits in the window";

  // Old spool files are cleared after the run; the program run after the
  // connection (a command of the user's, which writes where it stands) and
  // the program itself work in the data directory, not in the spool.
  const std::string spool = g_data + "spool\\";
  ASSERT_TRUE(CreateDirectoryA(spool.c_str(), nullptr));
  ASSERT_TRUE(testfs::WriteWholeFile(spool + "news1.dat", "old"));
  HANDLE file = CreateFileA((spool + "news1.dat").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME old = {0x7c3c8000, 0x01c50000};  // in 2005
  SetFileTime(file, nullptr, nullptr, &old);
  CloseHandle(file);
  ASSERT_TRUE(WritePrivateProfileStringA("Service net", "Archive Delete Age", "5", ini));
  ASSERT_TRUE(WritePrivateProfileStringA("Service net", "Spool Path", spool.c_str(), ini));
  const std::string afterRun = g_main.virus;
  lstrcpynA(g_main.virus, "cmd /c cd > afterrun.txt", sizeof g_main.virus);

  size_t before = 0;
  ASSERT_TRUE(ConnectQuorl(&before, "Net")) << ::testing::PrintToString(g_boxes);
  lstrcpynA(g_main.virus, afterRun.c_str(), sizeof g_main.virus);
  EXPECT_NE(ReadWholeFile(g_data + "net\\confs.sel").find("comp.lang.c -000000050 f"), std::string::npos);
  const std::string sent = ReadWholeFile(g_data + "host\\net\\sent.log");
  EXPECT_NE(sent.find("GetGroupArticles \"1\", \"comp.lang.c\""), std::string::npos) << sent;

  EXPECT_FALSE(testfs::FileExists(spool + "news1.dat"));
  EXPECT_FALSE(testfs::FileExists(spool + "afterrun.txt"));
  std::string where = ReadWholeFile(g_data + "afterrun.txt");
  while (!where.empty() && (where.back() == '\n' || where.back() == '\r' || where.back() == '\\')) where.pop_back();
  std::string data = g_data;
  while (!data.empty() && data.back() == '\\') data.pop_back();
  EXPECT_EQ(lstrcmpiA(where.c_str(), data.c_str()), 0) << where;
  char current[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof current, current);
  EXPECT_EQ(lstrcmpiA(current, data.c_str()), 0) << current;
}

// Delete's question, answered after a few seconds as a user answers it: the
// box's own loop goes on meanwhile, as a modal box's does, so the preview's
// timer ticks under it.
bool g_previewThereAtTheAnswer = false;
int AnswerDeleteAfterAWhile(HWND, const char* text, const char*, UINT) {
  g_boxes.push_back(text);
  if (std::string(text) != "Are you sure ?") return IDYES;
  HWND review = ReviewWindow();
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 3000) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  g_previewThereAtTheAnswer = review && IsWindow(review) && ReviewWindow() == review;
  return IDYES;
}

// A connection preview whose time runs out while Delete's question is up
// waits for the answer: Yes deletes the action chosen, which is not sent,
// and the preview then goes on by itself.
void PreviewScript() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  ASSERT_TRUE(testfs::AppendToFile(g_data + "quorl\\quorl.bsc",
                                   Action("Download messages", "Download", "epsilon.group") +
                                       Action("Refresh Library List", "LibList", "zeta.group")));
  g_user.reviewBeforeConnect = 1;
  g_user.reviewTimeout = 1;
  g_boxes.clear();
  g_previewThereAtTheAnswer = false;
  g_ui.messageBox = AnswerDeleteAfterAWhile;
  size_t before = 0;
  ASSERT_TRUE(StartConnect(&before));
  auto preview = [] {
    HWND review = ReviewWindow();
    char title[128] = "";
    if (review) GetWindowTextA(review, title, sizeof title);
    return std::string(title).find("[Connection Preview]") != std::string::npos && RowOf("quorl", "epsilon.group") >= 0;
  };
  ASSERT_TRUE(TurnUntil(preview)) << "no preview";
  ChooseAndPress(RowOf("quorl", "epsilon.group"), kReviewDelete);
  ASSERT_TRUE(TurnUntil(
      [&] { return EngineStarts(g_data) > before && !g_connectionRunning && ImportQueueEmpty() && g_frame.idle; },
      180000))
      << ::testing::PrintToString(g_boxes);
  g_ui.messageBox = testwin::RecordBox;
  g_user.reviewBeforeConnect = 0;
  g_user.reviewTimeout = 0;
  EXPECT_EQ(g_boxes, std::vector<std::string>{"Are you sure ?"});
  EXPECT_TRUE(g_previewThereAtTheAnswer) << "the preview was gone when the question was answered";
  const std::string sent = ReadWholeFile(g_data + "host\\quorl\\sent.log");
  EXPECT_EQ(sent.find("epsilon.group"), std::string::npos) << sent;
  EXPECT_NE(sent.find("zeta.group"), std::string::npos) << sent;
}

// The program runs once in a test's process: one sign-in for both parts.
TEST_F(OutbasketConnectProgram, HoldsSavedBeforeAReloadTheWindowClosedByARunAndTheLockQuestion) {
  auto script = [] {
    WindowAndRunScript();
    if (!::testing::Test::HasFatalFailure()) LockedScript();
    if (!::testing::Test::HasFatalFailure()) SubscribeScript();
    if (!::testing::Test::HasFatalFailure()) PreviewScript();
    framescript::CloseAnsweringNo();
  };
  EXPECT_TRUE(framescript::RunScripted("demo/2 secret /NOBMP", script)) << "the program ended first";
}
}  // namespace

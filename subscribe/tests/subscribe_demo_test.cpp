// Subscribing on the demo as a user does: the subscribe window over the
// host's 5,000 newsgroups, two of them filtered out and subscribed to for
// their last 50 messages, the window closed with Yes to collecting now. The
// frame connects, our engine hands down the last 50 of each, and our import
// program makes the two folders.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_text.h"
#include "tests/support/demo.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"

namespace {

using testfs::FileExists;
using testfs::ReadWholeFile;

constexpr int kSubscribeCommand = 1231;
constexpr int kServiceChooser = 4138;
constexpr int kFilterEdit = 14673;
constexpr int kList = 4084;
constexpr int kJoinButton = 14674;
constexpr int kRetrieveLast = 14681;
constexpr int kLastCount = 4407;

using testwin::WaitForProcessDialog;

int CountFiles(const std::string& pattern) {
  int n = 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do n++;
  while (FindNextFileA(search, &found));
  FindClose(search);
  return n;
}

// The program's visible windows with their controls' texts (below).
std::string ProgramWindows(DWORD process);

class SubscribeDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallConferenceList();
    const testdemo::DemoPrograms programs = {PL32_EXE, MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE, INET32_EXE};
    ASSERT_EQ(testdemo::LayOut(dir_, programs, "demo\nnews\n", &program_, &data_), "");
    savedDataDir_ = g_app.dataDir;
    lstrcpynA(g_app.dataDir, data_.c_str(), sizeof g_app.dataDir);
  }
  void TearDown() override {
    run_.Stop();
    Conferences.SetSize(0);
    lstrcpynA(g_app.dataDir, savedDataDir_.c_str(), sizeof g_app.dataDir);
  }

  HWND StartProgram() { return run_.Start(program_, "demo secret /NOBMP"); }

  // The subscribe window, reopened by the menu's command until start-up has
  // finished taking commands.
  HWND OpenWindow(HWND frame) {
    HWND window = nullptr;
    for (int attempt = 0; attempt < 20 && !window; ++attempt) {
      PostMessageA(frame, WM_COMMAND, kSubscribeCommand, 0);
      run_.WaitFor(
          [&] {
            HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
            return (window = client ? FindWindowExA(client, nullptr, "Harrow Mild", nullptr) : nullptr) != nullptr;
          },
          2000);
    }
    // Listed from its creation on, the window is whole once the program
    // answers again: the command that creates it is over.
    DWORD_PTR answer = 0;
    if (window) SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, testtime::Scaled(5000), &answer);
    return window;
  }

  // The outbasket's review, once the connection shows it.
  static HWND ReviewWindow(HWND frame) {
    HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
    for (HWND child = client ? GetWindow(client, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT))
      if (testwin::WindowTitle(child).rfind("Review Outbasket", 0) == 0) return child;
    return nullptr;
  }

  // The first row of the list clicked as the mouse clicks it; true once the
  // window has taken the choice (Join offered).
  bool ClickFirstRow(HWND window) {
    HWND list = GetDlgItem(window, kList);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 4));
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(60, 4));
    return run_.WaitFor([&] { return IsWindowEnabled(GetDlgItem(window, kJoinButton)) != FALSE; }, 10000);
  }

  // Chooses a service in the window's chooser.
  static bool Choose(HWND window, const char* service) {
    HWND chooser = GetDlgItem(window, kServiceChooser);
    const LRESULT at = SendMessageA(chooser, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(service));
    if (at == CB_ERR) return false;
    SendMessageA(chooser, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kServiceChooser, CBN_SELCHANGE), reinterpret_cast<LPARAM>(chooser));
    return true;
  }

  // Waits for the connection's end and the import program's.
  bool WaitForRunAndImport(const std::string& doneFile) {
    return run_.WaitFor(
        [&] { return FileExists(data_ + doneFile) && !FileExists(data_ + "connect.lck") && ImportQueueEmpty(); },
        120000);
  }

  // What a wait that ran out saw: which of its conditions held, and the
  // windows the program showed (a question nobody answered stops a run).
  std::string RunState(const std::string& doneFile) {
    std::string state = doneFile + (FileExists(data_ + doneFile) ? " is there" : " is missing");
    state += FileExists(data_ + "connect.lck") ? ", the connection's lock stays" : ", no lock";
    state += ImportQueueEmpty() ? ", the import queue is empty" : ", the import queue holds files";
    return state + "\n" + ProgramWindows(run_.id()) + "the engines' log:\n" +
           ReadWholeFile(data_ + "host\\engine.log") + "\nthe engine sent:\n" +
           ReadWholeFile(data_ + "host\\quorl\\sent.log");
  }

  // Filters the list down to one newsgroup and subscribes to its last 50.
  bool SubscribeToLast50(HWND window, const char* group) {
    SendMessageA(GetDlgItem(window, kFilterEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(group));
    if (!ClickFirstRow(window)) return false;
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(kJoinButton, BN_CLICKED), 0);
    HWND dialog = WaitForProcessDialog(run_.id(), "Subscribe to Newsgroup(s):");
    if (!dialog) return false;
    char name[128] = "";
    GetDlgItemTextA(dialog, 5828, name, sizeof name);
    if (std::string(name) != group) return false;
    SendMessageA(GetDlgItem(dialog, kRetrieveLast), BM_CLICK, 0, 0);
    SetDlgItemTextA(dialog, kLastCount, "50");
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    testwin::WaitUntilGone(dialog, 5000);
    return !IsWindow(dialog);
  }

  // The outbasket's review shows before a run that sends what the user asked
  // for: OK lets it go. Waits until the run is over and imported.
  bool RunReviewedAndImported(HWND frame, const std::function<bool()>& done) {
    return run_.WaitFor(
        [&] {
          if (done() && !FileExists(data_ + "connect.lck") && ImportQueueEmpty()) return true;
          if (HWND review = ReviewWindow(frame)) PostMessageA(review, WM_COMMAND, IDOK, 0);
          return false;
        },
        120000);
  }

  const ConfRec* Folder(const char* name) {
    for (int i = 0; i < Conferences.Count(); ++i) {
      auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
      if (rec && lstrcmpiA(rec->name, name) == 0) return rec;
    }
    return nullptr;
  }

  testfs::TempDir dir_{"subdemo"};
  std::string program_, data_, savedDataDir_;
  testproc::Program run_;  // after the directory: the program ends before it goes
};

TEST_F(SubscribeDemoTest, TwoNewsgroupsSubscribedForTheirLast50ArriveAfterCollectingNow) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << "pl32.exe showed no frame";
  HWND window = OpenWindow(frame);
  ASSERT_TRUE(window);
  HWND chooser = GetDlgItem(window, kServiceChooser);
  const LRESULT net =
      SendMessageA(chooser, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Net (Newsgroups)"));
  ASSERT_NE(net, CB_ERR);
  SendMessageA(chooser, CB_SETCURSEL, static_cast<WPARAM>(net), 0);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(kServiceChooser, CBN_SELCHANGE), reinterpret_cast<LPARAM>(chooser));
  ASSERT_TRUE(SubscribeToLast50(window, "comp.lang.c"));
  ASSERT_TRUE(SubscribeToLast50(window, "comp.lang.rust"));
  testwin::PaintNow(frame);
  EXPECT_TRUE(testwin::SaveScreenBitmap(frame, testwin::ScreenshotDirectory() + "subscribe_demo.bmp"));

  PostMessageA(window, WM_COMMAND, IDOK, 0);  // Close
  HWND ask = WaitForProcessDialog(run_.id(), "Do you wish to collect the messages now ?");
  ASSERT_TRUE(ask);
  PostMessageA(ask, WM_COMMAND, IDYES, 0);
  EXPECT_EQ(ReadWholeFile(data_ + "net\\confs.sel"), "comp.lang.c -000000050 f\ncomp.lang.rust -000000050 f\n");
  // The demo user reviews the outbasket before a connection: OK lets it go.
  HWND review = nullptr;
  run_.WaitFor([&] { return (review = ReviewWindow(frame)) != nullptr; }, 30000);
  ASSERT_TRUE(review) << "the connection shows what it will send";
  PostMessageA(review, WM_COMMAND, IDOK, 0);

  // The run is over when both groups' messages went down and the import
  // program emptied its queue.
  const bool done = run_.WaitFor(
      [&] {
        return CountFiles(data_ + "host\\net\\folders\\comp.lang.rust\\delivered\\*.txt") == 50 &&
               !FileExists(data_ + "connect.lck") && ImportQueueEmpty() && !FileExists(data_ + "net.rep");
      },
      120000);
  ASSERT_TRUE(done) << ReadWholeFile(data_ + "host\\engine.log") << ReadWholeFile(data_ + "host\\net\\sent.log");
  EXPECT_EQ(CountFiles(data_ + "host\\net\\folders\\comp.lang.c\\delivered\\*.txt"), 50);
  EXPECT_EQ(CountFiles(data_ + "host\\net\\folders\\comp.lang.c\\*.txt"), 10) << "the first ten stay on the host";
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(run_.handle(), testtime::Scaled(60000)), WAIT_OBJECT_0);

  InitDefaults();
  lstrcpynA(g_main.messagePathExpanded, data_.c_str(), sizeof g_main.messagePathExpanded);
  ASSERT_EQ(rdconf(0), 1);
  for (const char* name : {"net:comp/lang/c", "net:comp/lang/rust"}) {
    const ConfRec* folder = Folder(name);
    ASSERT_TRUE(folder) << name;
    EXPECT_EQ(folder->last, 50) << name;
  }
}

// Quorl's conference list was never collected: opening the window asks for
// it quietly, a connection brings it, and the window shows it. A conference
// joined from it brings its messages with the next connection.
TEST_F(SubscribeDemoTest, ANeverCollectedConferenceListArrivesAndAJoinBringsItsMessages) {
  EXPECT_FALSE(FileExists(data_ + "quorl\\conf.lis"));
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << "pl32.exe showed no frame";
  HWND window = OpenWindow(frame);
  ASSERT_TRUE(window);
  ASSERT_TRUE(Choose(window, "Quorl (Conferences)"));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, kList))) << "never collected: the text says so";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, 14677))) << "Update waits for a list";
  testwin::PaintNow(frame);
  EXPECT_TRUE(testwin::SaveScreenBitmap(frame, testwin::ScreenshotDirectory() + "subscribe_never.bmp"));
  PostMessageA(window, WM_COMMAND, IDOK, 0);  // nothing to apply: no question
  testwin::WaitUntilGone(window, 5000);
  ASSERT_FALSE(IsWindow(window));

  PostMessageA(frame, WM_COMMAND, 1888, 0);  // Connect to All
  ASSERT_TRUE(WaitForRunAndImport("quorl\\conf.lis")) << RunState("quorl\\conf.lis");
  EXPECT_EQ(ReadWholeFile(data_ + "quorl\\conf.lis"), ReadWholeFile(data_ + "host\\quorl\\conf.lis"));

  window = OpenWindow(frame);
  ASSERT_TRUE(window);
  ASSERT_TRUE(Choose(window, "Quorl (Conferences)"));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, kList)));
  SendMessageA(GetDlgItem(window, kFilterEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("rust"));
  ASSERT_TRUE(ClickFirstRow(window)) << ProgramWindows(run_.id());
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(kJoinButton, BN_CLICKED), 0);
  HWND dialog = WaitForProcessDialog(run_.id(), "Join Conference(s):");
  ASSERT_TRUE(dialog);
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(dialog, 5000);
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  HWND ask = WaitForProcessDialog(run_.id(), "Do you wish to collect the messages now ?");
  ASSERT_TRUE(ask);
  PostMessageA(ask, WM_COMMAND, IDYES, 0);
  HWND review = nullptr;
  run_.WaitFor([&] { return (review = ReviewWindow(frame)) != nullptr; }, 30000);
  ASSERT_TRUE(review);
  PostMessageA(review, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitForRunAndImport("host\\quorl\\folders\\rust\\delivered\\003.txt"))
      << RunState("host\\quorl\\folders\\rust\\delivered\\003.txt");
  EXPECT_NE(ReadWholeFile(data_ + "host\\quorl\\sent.log").find("RecentJoin"), std::string::npos);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(run_.handle(), testtime::Scaled(60000)), WAIT_OBJECT_0);

  InitDefaults();
  lstrcpynA(g_main.messagePathExpanded, data_.c_str(), sizeof g_main.messagePathExpanded);
  ASSERT_EQ(rdconf(0), 1);
  const ConfRec* folder = Folder("quorl:rust/general");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->last, 3);
}

BOOL CALLBACK CollectTexts(HWND child, LPARAM texts) {
  char text[4096] = "";
  GetWindowTextA(child, text, sizeof text);
  *reinterpret_cast<std::string*>(texts) += std::string(text) + "|";
  return TRUE;
}

// The program's visible windows with their controls' texts, for a failure's message.
struct Shown {
  DWORD process;
  std::string text;
};
BOOL CALLBACK DescribeWindow(HWND window, LPARAM shown) {
  auto* s = reinterpret_cast<Shown*>(shown);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != s->process || !IsWindowVisible(window)) return TRUE;
  s->text += "[" + testwin::WindowTitle(window) + "] ";
  EnumChildWindows(window, CollectTexts, reinterpret_cast<LPARAM>(&s->text));
  s->text += "\n";
  return TRUE;
}
std::string ProgramWindows(DWORD process) {
  Shown shown{process, ""};
  EnumWindows(DescribeWindow, reinterpret_cast<LPARAM>(&shown));
  return shown.text;
}

// Eleven Quorl conferences whose messages came down with a connection are
// resigned in the window's second tab: closing asks about deleting their
// folders, naming ten and "..."; Yes deletes them all, and the next
// connection resigns each on the host.
TEST_F(SubscribeDemoTest, ResigningElevenConferencesAsksWithTenNamesAndYesDeletesTheirFolders) {
  ASSERT_TRUE(testfs::WriteWholeFile(data_ + "quorl\\conf.lis", ReadWholeFile(data_ + "host\\quorl\\conf.lis")));
  std::string members;
  std::vector<std::string> names;
  for (int i = 10; i <= 20; ++i) {
    const std::string name = "conf" + std::to_string(i);
    names.push_back(name);
    members += name + "\n";
    const std::string folder = "quorl:" + name + "/general";
    ASSERT_TRUE(testfs::WriteWholeFile(
        data_ + "host\\quorl\\waiting\\" + name + ".txt",
        ImportMessageText({folder, 0, "host", "Sat, 12 Dec 2026 10:00", 0},
                          "Subject: Welcome to " + name + "\r\n\r\nThe first message.\r\n")));
  }
  ASSERT_TRUE(testfs::AppendToFile(data_ + "host\\quorl\\member.lis", members));
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << "pl32.exe showed no frame";
  // The window opens once start-up takes commands; closed unchanged, it asks nothing.
  HWND window = OpenWindow(frame);
  ASSERT_TRUE(window);
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(window, 5000);
  ASSERT_FALSE(IsWindow(window)) << ProgramWindows(run_.id());
  PostMessageA(frame, WM_COMMAND, 1888, 0);  // Connect to All brings the eleven folders
  ASSERT_TRUE(RunReviewedAndImported(
      frame, [&] { return FileExists(data_ + "host\\quorl\\delivered\\conf20.txt"); }))
      << ReadWholeFile(data_ + "host\\engine.log") << ProgramWindows(run_.id());
  // A new start reads the folders the import made at once (a running program
  // takes them in when it next looks, which may come after the window opens).
  PostMessageA(frame, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(run_.handle(), testtime::Scaled(60000)), WAIT_OBJECT_0);
  run_.Stop();
  frame = StartProgram();
  ASSERT_TRUE(frame);

  window = OpenWindow(frame);
  ASSERT_TRUE(window);
  ASSERT_TRUE(Choose(window, "Quorl (Conferences)"));
  // The second tab: the conferences joined, of which the filter keeps ours.
  RECT list;
  GetWindowRect(GetDlgItem(window, kList), &list);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&list), 2);
  const int x = list.left + 70 * LOWORD(GetDialogBaseUnits()) / 4 + 8;
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, list.top - 4));
  SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, list.top - 4));
  SendMessageA(GetDlgItem(window, kFilterEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("conf"));
  PostMessageA(window, WM_COMMAND, 1319, 0);  // Select All, as Ctrl+A gives it
  testwin::WaitUntil([&] { return IsWindowEnabled(GetDlgItem(window, 14675)); }, 5000);
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(window, 14675))) << "the rows are chosen" << ProgramWindows(run_.id());
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(14675, BN_CLICKED), 0);  // Resign
  HWND sure = WaitForProcessDialog(run_.id(), "Are you sure ?");
  ASSERT_TRUE(sure);
  PostMessageA(sure, WM_COMMAND, IDYES, 0);
  testwin::WaitUntilGone(sure, 5000);

  PostMessageA(window, WM_COMMAND, IDOK, 0);  // Close
  HWND ask = WaitForProcessDialog(run_.id(), "You have resigned from some conferences.");
  ASSERT_TRUE(ask);
  std::string question;
  EnumChildWindows(ask, CollectTexts, reinterpret_cast<LPARAM>(&question));
  testwin::PaintNow(ask);
  EXPECT_TRUE(testwin::SaveScreenBitmap(ask, testwin::ScreenshotDirectory() + "subscribe_resign.bmp"));
  std::string listed;
  for (int i = 0; i < 10; ++i) listed += "quorl:" + names[static_cast<size_t>(i)] + "/*\n";
  EXPECT_NE(question.find("Do you wish to delete the following local folders from your messagebase ?\n\n" + listed +
                          "..."),
            std::string::npos)
      << question;
  EXPECT_EQ(question.find("conf20"), std::string::npos) << "the eleventh is not named";
  PostMessageA(ask, WM_COMMAND, IDYES, 0);
  HWND collect = WaitForProcessDialog(run_.id(), "Do you wish to collect the messages now ?");
  ASSERT_TRUE(collect);
  PostMessageA(collect, WM_COMMAND, IDYES, 0);
  ASSERT_TRUE(RunReviewedAndImported(frame, [&] {
    const std::string left = ReadWholeFile(data_ + "host\\quorl\\member.lis");
    return left.find("conf10") == std::string::npos && left.find("conf20") == std::string::npos;
  })) << ReadWholeFile(data_ + "host\\quorl\\sent.log");
  const std::string sent = ReadWholeFile(data_ + "host\\quorl\\sent.log");
  int resigned = 0;
  for (size_t at = sent.find("ResignConf"); at != std::string::npos; at = sent.find("ResignConf", at + 1)) ++resigned;
  EXPECT_EQ(resigned, 11) << sent;
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(run_.handle(), testtime::Scaled(60000)), WAIT_OBJECT_0);

  InitDefaults();
  lstrcpynA(g_main.messagePathExpanded, data_.c_str(), sizeof g_main.messagePathExpanded);
  ASSERT_EQ(rdconf(0), 1);
  for (const std::string& name : names) EXPECT_FALSE(Folder(("quorl:" + name + "/general").c_str())) << name;
  EXPECT_TRUE(Folder("quorl:chat/general")) << "other folders stay";
}

}  // namespace

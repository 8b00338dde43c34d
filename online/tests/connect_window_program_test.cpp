// The Connect window in the real program on a fresh demo: opened by the
// frame's Connect command, services chosen in its list, a connection started
// by each of its buttons, and what our engines and the settings show
// afterwards. Our dial-up library sits beside the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/folder_lookup.h"
#include "core/password_scramble.h"
#include "msgbase/conf_list.h"
#include "tests/support/demo.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"

namespace {

using testfs::FileExists;
using testfs::ReadWholeFile;
using testfs::WriteWholeFile;
using testwin::WindowsPath;

constexpr UINT kConnectCommand = 1103;
constexpr int kServices = 4187, kMethods = 4188, kActionsOnly = 4420, kManual = 4415, kSetup = 4416, kCloseOnConnect = 5767,
              kForumFile = 4174, kChange = 5812;
constexpr int kEnterKey = 4403;  // the command the window's Enter key sends

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Another process's list texts come through the wide messages, which the
// system carries across whole.
std::vector<std::string> Rows(HWND list) {
  std::vector<std::string> rows;
  int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    wchar_t text[256] = L"";
    SendMessageW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
    char narrow[256] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    rows.push_back(narrow);
  }
  return rows;
}

std::string IniValue(const std::string& path, const char* section, const char* key) {
  char value[512] = "";
  GetPrivateProfileStringA(section, key, "<none>", value, sizeof value, path.c_str());
  return value;
}

class ConnectWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallConferenceList();
    const testdemo::DemoPrograms programs = {PL32_EXE, MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE, INET32_EXE};
    ASSERT_EQ(testdemo::LayOut(dir_, programs, "demo\nreply\nmessage\n", &program_, &data_), "");
    ASSERT_TRUE(CopyFileA(WindowsPath(RASAPI32_DLL).c_str(), (program_ + "rasapi32.dll").c_str(), FALSE));
    std::string book;
    for (int i = 1; i <= 12; ++i) {
      char line[128];
      std::snprintf(line, sizeof line, "Line %02d|555-01%02d|modem|user%02d|pass%02d\r\n", i, i, i, i);
      book += line;
    }
    ASSERT_TRUE(WriteWholeFile(data_ + "phonebook.txt", book));
    SetEnvironmentVariableA("RAS_STANDIN_BOOK", (data_ + "phonebook.txt").c_str());
    SetEnvironmentVariableA("RAS_STANDIN_LOG", (data_ + "ras.log").c_str());
    savedDataDir_ = g_app.dataDir;
    lstrcpynA(g_app.dataDir, data_.c_str(), sizeof g_app.dataDir);
  }

  void TearDown() override {
    run_.Stop();
    SetEnvironmentVariableA("RAS_STANDIN_BOOK", nullptr);
    SetEnvironmentVariableA("RAS_STANDIN_LOG", nullptr);
    Conferences.SetSize(0);
    lstrcpynA(g_app.dataDir, savedDataDir_.c_str(), sizeof g_app.dataDir);
  }

  HWND StartProgram() { return run_.Start(program_, "demo secret /NOBMP"); }

  // Start-up drops commands that come before the frame is ready: Connect
  // goes again until the window is there.
  HWND OpenConnectWindow(HWND frame) {
    for (int attempt = 0; attempt < 40; ++attempt) {
      PostMessageA(frame, WM_COMMAND, kConnectCommand, 0);
      for (int i = 0; i < 20; ++i) {
        if (HWND window = testwin::VisibleDescendant(frame, "Corrin Pale")) return window;
        if (WaitForSingleObject(run_.handle(), 50) != WAIT_TIMEOUT) return nullptr;
      }
    }
    return nullptr;
  }

  void Choose(HWND window, const std::vector<std::string>& names) {
    HWND list = GetDlgItem(window, kServices);
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    std::vector<std::string> rows = Rows(list);
    for (const std::string& name : names) {
      bool found = false;
      for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row] == name) {
          SendMessageA(list, LB_SETSEL, TRUE, static_cast<LPARAM>(row));
          found = true;
        }
      ASSERT_TRUE(found) << name;
    }
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kServices, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  }

  // The program started with the Internet service dialing through the
  // entry "Line 05", and its Connect window open on that service.
  void OpenOnDialUpNet(HWND* frame, HWND* window) {
    const std::string ini = data_ + "fenwold.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("Service net", "Ras Dial", "1", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Service net", "Ras Entry", "Line 05", ini.c_str()));
    *frame = StartProgram();
    ASSERT_TRUE(*frame) << "pl32.exe showed no frame";
    *window = OpenConnectWindow(*frame);
    ASSERT_TRUE(*window) << "Connect opened no window";
    Choose(*window, {"Net"});
  }

  std::vector<std::string> EngineLines() { return Lines(ReadWholeFile(data_ + "host\\engine.log")); }

  // A run is over when the engines have written their lines and the connect
  // lock is gone.
  // Connect shows the outbasket for review first, which the user accepts.
  bool WaitForRun(HWND frame, size_t lines) {
    for (int i = 0; i < 1200; ++i) {
      if (HWND review = testwin::VisibleDescendant(frame, "Marrowfold")) PostMessageA(review, WM_COMMAND, IDOK, 0);
      if (EngineLines().size() >= lines && !FileExists(data_ + "connect.lck")) return true;
      if (WaitForSingleObject(run_.handle(), 250) != WAIT_TIMEOUT) return false;
    }
    return false;
  }

  bool WaitUntilGone(HWND window) {
    testwin::WaitUntilGone(window, 20000);
    return !IsWindow(window);
  }

  testfs::TempDir dir_{"connectwindow"};
  std::string program_, data_, savedDataDir_;
  testproc::Program run_;  // after the directory: the program ends before it goes
};

TEST_F(ConnectWindowTest, EachButtonRunsTheChosenServicesThroughTheEngines) {
  // Quorl's quit commands: "Bye" ends a connection, "Quit" an actions-only one.
  ASSERT_TRUE(testfs::AppendToFile(data_ + "quorl\\quorl.cnf", "qBye\r\nnQuit\r\n"));
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << "pl32.exe showed no frame";
  HWND window = OpenConnectWindow(frame);
  ASSERT_TRUE(window) << "Connect opened no window";
  EXPECT_EQ(testwin::WindowTitle(window), "Connect");
  // Local folders never connect.
  EXPECT_EQ(Rows(GetDlgItem(window, kServices)), (std::vector<std::string>{"Net", "Quorl"}));
  Choose(window, {"Quorl"});
  EXPECT_EQ(Rows(GetDlgItem(window, kMethods)), (std::vector<std::string>{"Quorl Connection"}));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, kForumFile))) << "the forum file is Dravenet's";
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, kChange)));
  Choose(window, {"Quorl", "Net"});
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kManual))) << "Manual runs one service";
  SendMessageA(GetParent(window), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  testwin::SaveWindowPng(frame, testwin::ScreenshotDirectory() + "connect-window-two-services.png");

  struct Run {
    std::vector<std::string> services;
    int button;
    bool closeWindow;
    std::vector<std::string> engineLines;  // the starts of the new engine.log lines
    bool netMessagesFetched;
    const char* quorlQuit;  // Quorl's last statement; "" for none at all
  };
  const Run runs[] = {
      // Enter, as the window's keys send it, with no button focused is
      // Connect: the Internet service's waiting messages come down.
      {{"Net"}, kEnterKey, false, {"net /INI="}, true, ""},
      // Manual: the terminal with the session's number, and no actions.
      {{"Quorl"}, kManual, false, {"quorl manual 1 /INI="}, false, ""},
      // Actions Only on two services: both engines, no waiting messages
      // asked; neither dials, so the first keeps the line for the second.
      // The window is closed first.
      {{"Quorl", "Net"}, kActionsOnly, true, {"net /INI=", "quorl 1 /INI="}, false, "Quit"},
  };
  const std::string waiting = data_ + "host\\net\\waiting\\";
  for (const Run& run : runs) {
    SCOPED_TRACE(run.engineLines.front());
    ASSERT_TRUE(IsWindow(window));
    // A message waits on the Internet host for every run.
    if (!FileExists(waiting + "01-gardening.txt")) {
      ASSERT_TRUE(CopyFileA((data_ + "host\\net\\delivered\\01-gardening.txt").c_str(),
                            (waiting + "02-probe.txt").c_str(), FALSE));
    }
    Choose(window, run.services);
    SendDlgItemMessageA(window, kCloseOnConnect, BM_SETCHECK, run.closeWindow ? BST_CHECKED : BST_UNCHECKED, 0);
    const size_t before = EngineLines().size();
    const size_t sentBefore = ReadWholeFile(data_ + "host\\quorl\\sent.log").size();
    if (run.button == kEnterKey)
      PostMessageA(window, WM_COMMAND, kEnterKey, 0);
    else
      PostMessageA(GetDlgItem(window, run.button), BM_CLICK, 0, 0);
    if (!WaitForRun(frame, before + run.engineLines.size())) {
      testwin::SaveWindowPng(frame, testwin::ScreenshotDirectory() + "connect-window-stuck.png");
      std::string debug = ReadWholeFile(data_.substr(0, 3) + "debug.txt");
      FAIL() << ReadWholeFile(data_ + "host\\engine.log") << debug.substr(debug.size() > 3000 ? debug.size() - 3000 : 0);
    }
    std::vector<std::string> lines = EngineLines();
    ASSERT_EQ(lines.size(), before + run.engineLines.size()) << ReadWholeFile(data_ + "host\\engine.log");
    for (size_t i = 0; i < run.engineLines.size(); ++i)
      EXPECT_EQ(lines[before + i].find(run.engineLines[i]), 0u) << lines[before + i];
    if (run.services.size() == 2) {
      EXPECT_NE(lines[before].find(" /nodisconnect"), std::string::npos) << lines[before];
      EXPECT_NE(lines[before + 1].find(" /disconnect"), std::string::npos) << lines[before + 1];
    }
    const bool stillWaiting = FileExists(waiting + "01-gardening.txt") || FileExists(waiting + "02-probe.txt");
    EXPECT_EQ(!stillWaiting, run.netMessagesFetched);
    EXPECT_EQ(IsWindow(window) == FALSE, run.closeWindow);
    // Actions Only ends with its own quit command, after the actions.
    const std::string sent = ReadWholeFile(data_ + "host\\quorl\\sent.log").substr(sentBefore);
    const std::vector<std::string> statements = Lines(sent);
    if (!run.quorlQuit[0]) {
      EXPECT_EQ(sent, "");
    } else {
      ASSERT_FALSE(statements.empty());
      EXPECT_EQ(statements.back().find(std::string(run.quorlQuit) + " \""), 0u) << sent;
      EXPECT_EQ(sent.find("Bye"), std::string::npos) << sent;
    }
  }
  EXPECT_TRUE(WaitUntilGone(window));
}

// Escape closes the window as Cancel does, from the control that has the
// focus, and no connection starts.
TEST_F(ConnectWindowTest, EscapeClosesTheWindow) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << "pl32.exe showed no frame";
  HWND window = OpenConnectWindow(frame);
  ASSERT_TRUE(window) << "Connect opened no window";
  run_.Idle();
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // The focus comes with the window's activation, after it shows: on a
  // loaded or emulated machine the gap is seen.
  const bool focused = run_.WaitFor([&] {
    return GetGUIThreadInfo(run_.threadId(), &info) && info.hwndFocus && IsChild(window, info.hwndFocus);
  }, 10000);
  ASSERT_TRUE(focused) << "the focus is not in the Connect window";
  PostMessageA(info.hwndFocus, WM_KEYDOWN, VK_ESCAPE, 1);
  PostMessageA(info.hwndFocus, WM_KEYUP, VK_ESCAPE, 0xC0000001);
  EXPECT_TRUE(WaitUntilGone(window)) << "the Connect window stayed open";
  EXPECT_TRUE(EngineLines().empty());
  EXPECT_TRUE(IsWindow(frame));
}

TEST_F(ConnectWindowTest, TheInternetMethodsAreTheDialUpEntriesAChoiceIsStoredAndSetupOpens) {
  const std::string ini = data_ + "fenwold.ini";
  HWND frame = nullptr, window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenOnDialUpNet(&frame, &window));
  HWND methods = GetDlgItem(window, kMethods);
  std::vector<std::string> rows = Rows(methods);
  ASSERT_EQ(rows.size(), 12u) << "every entry, past the first buffer's size";
  EXPECT_EQ(rows.front(), "Line 01");
  EXPECT_EQ(rows.back(), "Line 12");
  EXPECT_EQ(SendMessageA(methods, LB_GETCURSEL, 0, 0), 4) << "the configured entry is chosen";
  SendMessageA(GetParent(window), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  testwin::SaveWindowPng(frame, testwin::ScreenshotDirectory() + "connect-window-dialup.png");

  SendMessageA(methods, LB_SETCURSEL, 8, 0);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(kMethods, LBN_SELCHANGE), reinterpret_cast<LPARAM>(methods));
  EXPECT_EQ(IniValue(ini, "Service net", "Ras Entry"), "Line 09");
  EXPECT_EQ(IniValue(ini, "Service net", "Ras Username"), "user09");
  char scrambled[256] = "";
  ASSERT_TRUE(ScrambleIniPassword("pass09", scrambled, sizeof scrambled));
  EXPECT_EQ(IniValue(ini, "Service net", "Ras Password"), scrambled);

  // Setup opens the chosen service's communication settings.
  Choose(window, {"Quorl"});
  PostMessageA(GetDlgItem(window, kSetup), BM_CLICK, 0, 0);
  HWND setup = testwin::WaitForProcessDialog(run_.id(), "Quorl Setup - Quorl");
  ASSERT_TRUE(setup) << "Setup opened no settings";
  PostMessageA(setup, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(WaitUntilGone(setup));
}

// Without the system's dial-up library the Internet service offers no
// methods, and choosing it or connecting it still works. Its own ctest entry
// runs it with the library disabled for the program, so that loading it fails
// as on a machine that lacks it (our stand-in beside the program included).
class ConnectWindowWithoutDialUp : public ConnectWindowTest {};

TEST_F(ConnectWindowWithoutDialUp, TheInternetMethodsAreEmptyAndARunStillGoes) {
  const std::string ini = data_ + "fenwold.ini";
  HWND frame = nullptr, window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenOnDialUpNet(&frame, &window));
  HWND methods = GetDlgItem(window, kMethods);
  EXPECT_EQ(Rows(methods), std::vector<std::string>{}) << "run with WINEDLLOVERRIDES=rasapi32=d";
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDOK)));
  SendMessageA(GetParent(window), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  testwin::SaveWindowPng(frame, testwin::ScreenshotDirectory() + "connect-window-no-dialup.png");
  // The other services' methods do not depend on the library.
  Choose(window, {"Quorl"});
  EXPECT_EQ(Rows(methods), (std::vector<std::string>{"Quorl Connection"}));

  Choose(window, {"Net"});
  const size_t before = EngineLines().size();
  PostMessageA(GetDlgItem(window, kActionsOnly), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitForRun(frame, before + 1)) << ReadWholeFile(data_ + "host\\engine.log");
  EXPECT_EQ(EngineLines().back().find("net /INI="), 0u) << EngineLines().back();
  EXPECT_EQ(IniValue(ini, "Service net", "Ras Entry"), "Line 05");
  EXPECT_EQ(IniValue(ini, "Service net", "Ras Username"), "<none>") << "no library, no entry's user";
  EXPECT_EQ(WaitForSingleObject(run_.handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the program ended";
}

// A connection of the Internet service whose settings name a dial-up entry
// but lack its user or password takes both from the entry when it dials
// through the system's dial-up, and writes the time zone the engine reads.
TEST_F(ConnectWindowTest, AnInternetRunFillsTheEntrysUserAndPasswordAndTheTimeZone) {
  const std::string ini = data_ + "fenwold.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("Service net", "Ras Entry", "Line 07", ini.c_str()));
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << "pl32.exe showed no frame";
  char scrambled[256] = "";
  ASSERT_TRUE(ScrambleIniPassword("pass07", scrambled, sizeof scrambled));
  const struct {
    const char* rasDial;
    std::string user, password;
  } runs[] = {
      {"0", "<none>", "<none>"},
      {"1", "user07", scrambled},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.rasDial);
    ASSERT_TRUE(WritePrivateProfileStringA("Service net", "Ras Dial", run.rasDial, ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Timezone", nullptr, ini.c_str()));
    // A run may close the window: it is opened again for the next.
    HWND window = OpenConnectWindow(frame);
    ASSERT_TRUE(window) << "Connect opened no window";
    Choose(window, {"Net"});
    EXPECT_EQ(IniValue(ini, "Service net", "Ras Username"), "<none>") << "choosing the service stores nothing";
    const size_t before = EngineLines().size();
    PostMessageA(GetDlgItem(window, kActionsOnly), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitForRun(frame, before + 1)) << ReadWholeFile(data_ + "host\\engine.log");
    EXPECT_EQ(IniValue(ini, "Service net", "Ras Username"), run.user);
    EXPECT_EQ(IniValue(ini, "Service net", "Ras Password"), run.password);
    const std::string zone = IniValue(ini, "Main", "Timezone");
    EXPECT_NE(zone, "<none>");
    EXPECT_FALSE(zone.empty());
  }
}

// A run the scheduler starts asks nobody: a refusal reaches the user as a
// message of the information folder, which the import program takes in.
TEST_F(ConnectWindowTest, AScheduledRunThatIsRefusedSaysWhyInTheInformationFolder) {
  const std::string ini = data_ + "fenwold.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("Service quorl", "Name", nullptr, ini.c_str()));
  // As the scheduler starts it: from its directory, as the user "sched".
  const testproc::Exit run = testproc::Run(WindowsPath(program_ + "pl32.exe").c_str(),
                                           "\"" + program_ + "pl32.exe\" sched sched /connect=quorl", program_.c_str());
  ASSERT_TRUE(run.started) << run.error;
  EXPECT_EQ(run.code, 0u);
  // The import program the run started takes the notice in; rerun here, it
  // finishes what may be left.
  ASSERT_GE(testproc::RunAndWait(WindowsPath(program_ + "import32.exe").c_str(), "import32.exe sched", data_.c_str()), 0)
      << ReadWholeFile(data_ + "import.log");
  ASSERT_EQ(rdconf(0), 1);
  SmartPointer record;
  ASSERT_TRUE(findconf(record, "local:actions/information")) << ReadWholeFile(data_ + "import.log");
  const ConfRec* folder = static_cast<const ConfRec*>(record.element);
  const std::string log =
      ReadWholeFile(data_ + std::string(folder->baseName, strnlen(folder->baseName, sizeof folder->baseName)));
  EXPECT_NE(log.find("Service name and password have not been setup correctly"), std::string::npos) << log;
  EXPECT_EQ(ReadWholeFile(data_ + "import.log").find("!end"), std::string::npos) << ReadWholeFile(data_ + "import.log");
}

}  // namespace

// The scheduler on the demo as it runs unattended: our scheduler program
// starts the program as "sched" at a job's time; the program connects,
// queues the service's due routine jobs, and the engine carries them out.
// A second run that day queues nothing new.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/mbw_filter.h"
#include "core/appstate.h"
#include "core/settings.h"
#include "msgbase/conf_list.h"
#include "resources/command_ids.h"
#include "tests/support/comms_setup.h"
#include "tests/support/demo.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"

namespace {

using testfs::FileExists;
using testfs::ReadWholeFile;
using testfs::WriteWholeFile;
using testwin::WindowsPath;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

class DemoSchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const testdemo::DemoPrograms programs = {PL32_EXE, MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE, INET32_EXE};
    ASSERT_EQ(testdemo::LayOut(dir_, programs, "demo\nreply\nmessage\n", &program_, &data_), "");
    ASSERT_TRUE(CopyFileA(WindowsPath(SCHEDULER_EXE).c_str(), (program_ + "plschd32.exe").c_str(), FALSE));
  }
  void TearDown() override {
    if (scheduler_.hProcess) {
      WriteWholeFile(data_ + "plschd.ctl", "quit\n");
      if (WaitForSingleObject(scheduler_.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(scheduler_.hProcess, 9);
      CloseHandle(scheduler_.hProcess);
      CloseHandle(scheduler_.hThread);
    }
  }

  bool StartScheduler() {
    std::string command = "\"" + program_ + "plschd32.exe\" \"/INI=" + data_ + "fenwold.ini\" /ADMINMODE=0";
    return testproc::Launch(nullptr, command, 0, program_.c_str(), &scheduler_).empty();
  }

  // Waits for the scheduler's log to hold `what` n times.
  bool WaitForLog(const std::string& what, int n) {
    for (int i = 0; i < 1200; ++i) {
      if (Count(ReadWholeFile(program_ + "plschd32.log"), what) >= n) return true;
      if (WaitForSingleObject(scheduler_.hProcess, 100) != WAIT_TIMEOUT) return false;
    }
    return false;
  }

  testfs::TempDir dir_{"demosched"};
  std::string program_, data_;
  PROCESS_INFORMATION scheduler_ = {};
  testproc::Program run_;  // after dir_: the program ends before its directory goes
};

TEST_F(DemoSchedulerTest, AJobAtItsTimeQueuesTheDueRoutineJobsOnce) {
  // The demo's job, its routine job and the user the scheduler starts.
  std::string ini = data_ + "fenwold.ini";
  char title[64] = "";
  GetPrivateProfileStringA("Scheduler Job1", "Title", "", title, sizeof title, ini.c_str());
  EXPECT_STREQ(title, "Morning mail");
  EXPECT_EQ(ReadWholeFile(data_ + "quorl\\schedule.lis"), "Refresh Mail Directory\tDaily\n");
  EXPECT_TRUE(FileExists(data_ + "sched.usr"));
  ASSERT_TRUE(
      WriteWholeFile(data_ + "quorl\\schedule.lis", "Refresh Mail Directory\tDaily\nUser defined DAILY.SCX\tDaily\n"));
  // Stamped long ago: due. The job file holds one script action.
  WritePrivateProfileStringA("Last Updated", "Refresh Mail Directory", "2026 0 5 4 1",
                             (data_ + "quorl\\sched.ini").c_str());
  ASSERT_TRUE(WriteWholeFile(data_ + "quorl\\DAILY.SCX",
                             ";-; id:\tdemo type:\tscript script:\tDaily look priority:\t0\r\nMailCheck\r\n"));
  ASSERT_TRUE(WriteWholeFile(data_ + "plschd.ctl", "now=06:00\n"));

  ASSERT_TRUE(StartScheduler());
  ASSERT_TRUE(WaitForLog("run Morning mail (at 06:00)", 1)) << ReadWholeFile(program_ + "plschd32.log");
  std::string log = ReadWholeFile(program_ + "plschd32.log");
  EXPECT_NE(log.find("sched sched /connect=quorl exit 0"), std::string::npos) << log;

  // The engine ran and carried out both actions; nothing waits.
  std::string sent = ReadWholeFile(data_ + "host\\quorl\\sent.log");
  EXPECT_EQ(Count(sent, "MailDir"), 1) << sent;
  EXPECT_EQ(Count(sent, "MailCheck"), 1) << sent;
  EXPECT_EQ(ReadWholeFile(data_ + "quorl.bsc"), "");
  EXPECT_NE(ReadWholeFile(data_ + "quorl\\sched.ini").find("User defined DAILY.SCX="), std::string::npos);
  // The engine stamped the built-in job it carried out.
  char stamp[64] = "";
  GetPrivateProfileStringA("Last Updated", "Refresh Mail Directory", "", stamp, sizeof stamp,
                           (data_ + "quorl\\sched.ini").c_str());
  SYSTEMTIME today;
  GetLocalTime(&today);
  EXPECT_EQ(std::string(stamp).substr(0, 5), std::to_string(today.wYear) + " ") << stamp;
  EXPECT_STRNE(stamp, "2026 0 5 4 1");

  // A run now, taken from the run-now file: both jobs are stamped today, so
  // this second run of the day queues nothing.
  ASSERT_TRUE(WriteWholeFile(data_ + "plschd.dat", "Morning mail\n"));
  ASSERT_TRUE(WaitForLog("run Morning mail (now)", 1)) << ReadWholeFile(program_ + "plschd32.log");
  sent = ReadWholeFile(data_ + "host\\quorl\\sent.log");
  EXPECT_EQ(Count(sent, "MailDir"), 1) << sent;
  EXPECT_EQ(Count(sent, "MailCheck"), 1) << sent;
  EXPECT_EQ(ReadWholeFile(data_ + "plschd.dat"), "");
}

// The Jobs menu's job hands its title to the running scheduler; with none
// running the program asks before it starts one, and No writes nothing.
TEST_F(DemoSchedulerTest, AJobOfTheJobsMenuGoesToTheRunningScheduler) {
  HWND frame = run_.Start(program_, "demo secret /NOBMP");
  ASSERT_TRUE(frame);
  const UINT kFirstJob = 1859;

  // A running scheduler holds its lock file alone.
  HANDLE lock = CreateFileA((data_ + "plschd.lck").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  // Commands before the frame is ready are dropped: the job is asked for
  // again until it is queued.
  for (int i = 0; i < 40 && ReadWholeFile(data_ + "plschd.dat").empty(); ++i) {
    if (i % 10 == 0) PostMessageA(frame, WM_COMMAND, kFirstJob, 0);
    Sleep(250);
  }
  std::string queued = ReadWholeFile(data_ + "plschd.dat");
  EXPECT_EQ(queued.substr(0, queued.find('\n') + 1), "Morning mail\n");
  CloseHandle(lock);

  ASSERT_TRUE(WriteWholeFile(data_ + "plschd.dat", ""));
  PostMessageA(frame, WM_COMMAND, kFirstJob, 0);
  HWND box = testwin::WaitForWindowOf(run_.id(), "#32770", nullptr, nullptr, 10000);
  ASSERT_TRUE(box) << "no question";
  HWND text = FindWindowExA(box, nullptr, "Static", nullptr);
  std::string shown;
  for (; text; text = FindWindowExA(box, text, "Static", nullptr)) shown += testwin::WindowTitle(text);
  EXPECT_NE(shown.find("The Scheduler isn't currently running."), std::string::npos) << shown;
  PostMessageA(box, WM_COMMAND, IDNO, 0);
  testwin::WaitUntilGone(box);
  run_.Idle();  // the job's command has ended with the No
  EXPECT_EQ(ReadWholeFile(data_ + "plschd.dat"), "");
  EXPECT_FALSE(FileExists(program_ + "plschd32.log"));

  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(run_.handle(), 60000), WAIT_OBJECT_0);
}

// Set Routine on the open Quorl folder: the window lists the service's jobs
// with the demo's recurrence; a job given Weekly by its button and another
// Monthly by its key are saved on OK.
TEST_F(DemoSchedulerTest, SetRoutineGivesJobsTheirRecurrences) {
  HWND frame = run_.Start(program_, "demo secret /go=pl:quorl:chat/general /NOBMP");
  ASSERT_TRUE(frame);
  HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
  ASSERT_TRUE(client);
  HWND window = nullptr;
  for (int i = 0; i < 60 && !window; ++i) {
    if (i % 10 == 0) PostMessageA(frame, WM_COMMAND, 1326, 0);
    Sleep(250);
    window = FindWindowExA(client, nullptr, "Kestle Gold", nullptr);
  }
  ASSERT_TRUE(window) << "Set Routine opened no window";
  EXPECT_EQ(testwin::WindowTitle(window), "Set Routine - Quorl");
  HWND list = GetDlgItem(window, 4187);
  ASSERT_TRUE(list);
  // Read as wide text: the list's text crosses to this process so whole.
  auto item = [&](int index) {
    wchar_t wide[256] = L"";
    SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(wide));
    char text[256] = "";
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return std::string(text);
  };
  EXPECT_EQ(item(0), "Refresh Mail Directory\tDaily");
  EXPECT_EQ(item(1), "Clear Read Mail");
  EXPECT_EQ(item(4), "User defined ALWAYS.SCX\tAlways");

  // The button: Clear Read Mail becomes Weekly.
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, 1);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(4187, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  SendMessageA(GetDlgItem(window, 4459), BM_CLICK, 0, 0);
  EXPECT_EQ(item(1), "Clear Read Mail\tWeekly");
  EXPECT_EQ(SendMessageA(GetDlgItem(window, 4459), BM_GETCHECK, 0, 0), BST_CHECKED);
  // A user-defined job keeps its own recurrence: its buttons are off, Add and Edit on.
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, 4);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(4187, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, 4459)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, 4010)));
  // A click on Check for FTP, then Alt+M to the focus, through the program's loop.
  SetForegroundWindow(frame);
  int row = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, row * 2 + row / 2));
  PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(10, row * 2 + row / 2));
  run_.WaitFor([&] { return SendMessageA(list, LB_GETSEL, 2, 0) > 0; }, 4000);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetGUIThreadInfo(run_.threadId(), &info));
  EXPECT_EQ(info.hwndFocus, list);
  // Typed: the key tables see Alt only in the keyboard's own state.
  INPUT keys[4] = {};
  const WORD order[4] = {VK_MENU, 'M', 'M', VK_MENU};
  for (int k = 0; k < 4; ++k) {
    keys[k].type = INPUT_KEYBOARD;
    keys[k].ki.wVk = order[k];
    keys[k].ki.dwFlags = k >= 2 ? KEYEVENTF_KEYUP : 0;
  }
  SendInput(4, keys, sizeof(INPUT));
  run_.WaitFor([&] { return item(2) == "Check for FTP\tMonthly"; }, 4000);
  EXPECT_EQ(item(2), "Check for FTP\tMonthly");
  testwin::Shot(window, "scheduler-window.png");

  PostMessageA(window, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(window, 4000);
  EXPECT_FALSE(IsWindow(window));
  std::string saved = ReadWholeFile(data_ + "quorl\\schedule.lis");
  EXPECT_EQ(saved.find("Refresh Mail Directory\tDaily\nClear Read Mail\tWeekly\nCheck for FTP\tMonthly\n"), 0u)
      << saved;
  EXPECT_NE(saved.find("User defined SUNDAY.SCX\tSunday\n"), std::string::npos) << saved;

  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(run_.handle(), 60000), WAIT_OBJECT_0);
}

// The row of the MessageBase window that shows the folder, its groups all
// open as the demo shows them: a service row, a group row, then the group's
// folders, in the order of the folder list; -1 when it has none.
int MbwRowOf(const std::string& data, const char* folder) {
  const std::string savedDataDir = g_app.dataDir;
  lstrcpynA(g_app.dataDir, data.c_str(), sizeof g_app.dataDir);
  InitDefaults();
  lstrcpynA(g_main.messagePathExpanded, data.c_str(), sizeof g_main.messagePathExpanded);
  const bool read = rdconf(0) == 1;
  lstrcpynA(g_app.dataDir, savedDataDir.c_str(), sizeof g_app.dataDir);
  if (!read) return -1;
  std::string service = "~", group = "~";
  int row = 0, found = -1;
  for (int i = 0; i < Conferences.Count() && found < 0; ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec || (rec->flags & CONF_RESIGNED)) continue;
    char full[120];
    MbwFullName(rec->name, full, sizeof full);
    std::string name = full;
    CharLowerBuffA(name.data(), static_cast<DWORD>(name.size()));
    if (name.compare(0, service.size(), service) != 0) ++row;
    if (name.compare(0, group.size(), group) != 0) ++row;
    if (lstrcmpiA(rec->name, folder) == 0) found = row;
    ++row;
    service = name.substr(0, name.find(':') + 1);
    group = name.substr(0, name.find('/') + 1);
  }
  Conferences.SetSize(0);
  return found;
}

// Tools > Scheduler > Start Scheduler, then at once a double-click on a
// folder of the MessageBase window: the scheduler runs (its window says so)
// and the folder opens while it does, long before the half minute a start
// that waited for the scheduler took.
TEST_F(DemoSchedulerTest, StartSchedulerLeavesTheProgramListening) {
  HWND frame = run_.Start(program_, "demo secret /NOBMP");
  ASSERT_TRUE(frame);
  HWND client = run_.client();
  HWND mbw = nullptr, list = nullptr;
  ASSERT_TRUE(run_.WaitFor([&] {
    mbw = FindWindowExA(client, nullptr, "Old Harl", nullptr);
    list = mbw ? testwin::VisibleDescendant(mbw, "ListBox") : nullptr;
    return list && SendMessageA(list, LB_GETCOUNT, 0, 0) > 0;
  })) << "the MessageBase window opens at start-up";
  const int row = MbwRowOf(data_, "notes/demo");
  ASSERT_GE(row, 0);
  ASSERT_FALSE(FileExists(program_ + "plschd32.log"));
  // The scheduler's clock is stopped where no job is due.
  ASSERT_TRUE(WriteWholeFile(data_ + "plschd.ctl", "now=--:--\n"));

  // Commands before the frame is ready are dropped: Start Scheduler is given
  // again until the scheduler has started.
  for (int i = 0; i < 40 && !FileExists(program_ + "plschd32.log"); ++i) {
    run_.Idle();
    if (i % 10 == 0) PostMessageA(frame, WM_COMMAND, IDM_START_SCHEDULER, 0);
    Sleep(250);
  }
  ASSERT_TRUE(FileExists(program_ + "plschd32.log")) << "no scheduler started";
  SendMessageA(list, LB_SETTOPINDEX, row, 0);
  RECT r = {};
  SendMessageA(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM(r.left + 60, (r.top + r.bottom) / 2);
  PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(list, WM_LBUTTONUP, 0, at);
  PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageA(list, WM_LBUTTONUP, 0, at);
  auto opened = [&] {
    HWND browser = FindWindowExA(client, nullptr, "Lindle Cask", nullptr);
    return browser && testwin::LowerText(testwin::WindowTitle(browser)).find("notes/demo") != std::string::npos;
  };
  EXPECT_TRUE(run_.WaitFor(opened, 8000)) << "the folder did not open while the scheduler started";

  // The scheduler runs, with its window, and holds its lock.
  HWND window = nullptr;
  EXPECT_TRUE(testwin::WaitUntil([&] { return (window = FindWindowA("Plschd Scheduler", "Scheduler")) != nullptr; }));
  HANDLE lock = CreateFileA((data_ + "plschd.lck").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(lock, INVALID_HANDLE_VALUE) << "the scheduler does not hold its lock";
  if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
  EXPECT_NE(ReadWholeFile(program_ + "plschd32.log").find("/ADMINMODE="), std::string::npos);
  if (window) testwin::Shot(window, "scheduler-running.png");

  // Closing its window ends the scheduler.
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(testwin::WaitUntil([&] { return ReadWholeFile(program_ + "plschd32.log").find("ended") != std::string::npos; }));
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(run_.handle(), 60000), WAIT_OBJECT_0);
}

// As the demo starts, on its local mail folder: a local folder is no service
// with routine jobs, so Set Routine opens no window and asks nothing.
TEST_F(DemoSchedulerTest, SetRoutineFromALocalFolderOpensNothing) {
  HWND frame = run_.Start(program_, "demo secret /go=pl:mail/demo /NOBMP");
  ASSERT_TRUE(frame);
  HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
  auto browserOnMail = [&] {
    HWND browser = FindWindowExA(client, nullptr, "Lindle Cask", nullptr);
    return browser && testwin::LowerText(testwin::WindowTitle(browser)).find("mail/demo") != std::string::npos;
  };
  ASSERT_TRUE(run_.WaitFor(browserOnMail, 60000)) << "the demo's folder did not open";
  // Posted a few times: a command that arrives while the start-up still runs is not taken.
  for (int i = 0; i < 3; ++i) {
    PostMessageA(frame, WM_COMMAND, 1326, 0);
    run_.WaitFor([] { return false; }, 1500);
  }
  EXPECT_EQ(testwin::VisibleWindowOf(run_.id(), "#32770"), nullptr) << "no service is asked for";
  EXPECT_EQ(FindWindowExA(client, nullptr, "Kestle Gold", nullptr), nullptr);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(run_.handle(), 60000), WAIT_OBJECT_0);
}

}  // namespace

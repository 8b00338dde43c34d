// pl32.exe as a user starts it: log-in and the user lock, the hand-off to a
// running instance, the sign-in dialog's three attempts, unattended jobs and
// the shutdown trace. Each test starts the real program on a small data
// directory of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/virtual_array.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue_file.h"
#include "msgbase/import_text.h"
#include "msgbase/tests/memory_log.h"
#include "msgbase/topic_index.h"
#include "msgbase/user_folders.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/user_files.h"
#include "tests/support/tool_log.h"
#include "tests/support/window_fixture.h"

namespace {

using testfs::FileExists;
using testfs::ReadWholeFile;
using testwin::WindowsPath;

void WriteText(const std::string& path, const std::string& text) {
  ASSERT_TRUE(testfs::WriteWholeFile(path, text)) << path;
}

HWND WindowOf(DWORD process, const char* className, const std::string& titlePart) {
  return testwin::VisibleWindowOf(process, className, titlePart.c_str());
}

// An answered dialog may stay up a while under load; counting it again
// would answer the next one before it is there.
void WaitUntilGone(HWND window, HANDLE process) {
  for (int i = 0; i < testtime::ScaledCount(200) && IsWindow(window) && IsWindowVisible(window); ++i) {
    if (WaitForSingleObject(process, 0) != WAIT_TIMEOUT) return;
    Sleep(50);
  }
}

BOOL CALLBACK FindStatic(HWND child, LPARAM lParam) {
  auto* text = reinterpret_cast<std::string*>(lParam);
  char buffer[512] = "";
  GetWindowTextA(child, buffer, sizeof buffer);
  *text += buffer;
  return TRUE;
}

std::string TextOfChildren(HWND window) {
  std::string text;
  EnumChildWindows(window, FindStatic, reinterpret_cast<LPARAM>(&text));
  return text;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path();
    program_ = root_ + "program\\";
    data_ = root_ + "data\\";
    CreateDirectoryA(program_.c_str(), nullptr);
    CreateDirectoryA(data_.c_str(), nullptr);
    CreateDirectoryA((data_ + "quorl").c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(WindowsPath(PL32_EXE).c_str(), (program_ + "pl32.exe").c_str(), FALSE));
    WriteText(program_ + "fenwold.ini", "[Fenwold]\r\nPath=" + data_ + "\r\n");
    WriteText(data_ + "fenwold.ini", "[Main]\r\nDebug Log=1\r\nNew Users=0\r\n");
    WriteText(data_ + "quorl\\quorl.cnf", "; quorl\r\n");
    WriteText(data_ + "security.ww", "demo 0x1\r\n");
    WriteText(data_ + "demo.ini",
              "[Main]\r\nStatus Bar=1\r\nTip Of The Day=0\r\nCheck Default Mail and News=0\r\nWarn On Replys=0\r\n");

    VirtualArray list("conf", sizeof(ConfRec));
    ConfRec rec = {};
    std::strcpy(rec.name, "quorl:chat/main");
    std::strcpy(rec.baseName, "quorl\\chat\\main");
    rec.first = rec.last = 0;
    list.Append(&rec);
    ASSERT_TRUE(testdemo::WriteDemoFolders(data_, list));

    // The trace lies in the root of the data directory's drive.
    logPath_ = data_.substr(0, 3) + "debug.txt";
    testproc::KeepDebugReportSmall(data_);
    logStart_ = ReadWholeFile(logPath_).size();
  }

  void TearDown() override {
    for (PROCESS_INFORMATION& p : started_) testproc::EndProgram(&p);
  }

  PROCESS_INFORMATION Start(const std::string& args) {
    std::string command = "\"" + program_ + "pl32.exe\" " + args;
    PROCESS_INFORMATION process = {};
    EXPECT_EQ(testproc::Launch(nullptr, command, 0, program_.c_str(), &process), "");
    started_.push_back(process);
    return process;
  }

  HWND WaitForFrame(const PROCESS_INFORMATION& process, const char* title) {
    HWND frame = nullptr;
    testwin::WaitUntil(
        [&] {
          return (frame = WindowOf(process.dwProcessId, "PL", title)) ||
                 WaitForSingleObject(process.hProcess, 0) != WAIT_TIMEOUT;
        },
        30000);
    return frame;
  }

  // The user's lock held as the program of a user logged in holds it.
  HANDLE HoldUserLock(const std::string& user) {
    return CreateFileA((data_ + user + ".ulk").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0,
                       nullptr);
  }

  // The dialog a menu command of the frame opens, once it shows, or 0.
  HWND OpenDialog(const PROCESS_INFORMATION& process, HWND frame, int command, const char* title) {
    PostMessageA(frame, WM_COMMAND, command, 0);
    return testwin::WaitForWindowOf(process.dwProcessId, "#32770", title);
  }

  // The program's box (captioned with its name, unlike the progress dialog)
  // once one shows; null when the program ended or the time ran out first.
  HWND WaitForBoxOrEnd(const PROCESS_INFORMATION& process, DWORD ms) {
    HWND box = nullptr;
    testwin::WaitUntil(
        [&] {
          return WaitForSingleObject(process.hProcess, 0) != WAIT_TIMEOUT ||
                 (box = WindowOf(process.dwProcessId, "#32770", "Pelmora"));
        },
        ms);
    return box;
  }

  // An unattended run ends by itself: a box it shows is a wait nobody answers. The run's exit code (12345 when it did not end), and the text of
  // every box it showed, answered here so that the test goes on.
  DWORD RunUnattended(const PROCESS_INFORMATION& process, std::vector<std::string>* boxes) {
    for (;;) {
      HWND box = WaitForBoxOrEnd(process, 60000);
      if (!box) return WaitForExit(process, 1000);
      boxes->push_back(TextOfChildren(box));
      for (int button : {IDNO, IDCANCEL, IDOK}) PostMessageA(box, WM_COMMAND, button, 0);
      WaitUntilGone(box, process.hProcess);
    }
  }

  DWORD WaitForExit(const PROCESS_INFORMATION& process, DWORD ms = 30000) {
    if (WaitForSingleObject(process.hProcess, testtime::Scaled(ms)) != WAIT_OBJECT_0) return 12345;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
  }

  // One folder, quorl:chat/main, holding one message by "ann".
  void WriteChatFolder() {
    CreateDirectoryA((data_ + "quorl\\chat").c_str(), nullptr);
    WriteText(data_ + "quorl\\chat\\main", SeparatorMessage("quorl:chat/main", 1, "ann", "Thu, 10 Dec 2026 14:00",
                                                            "Subject: Words\n\nbody\n"));
    VirtualArray list("conf", sizeof(ConfRec));
    ConfRec rec = {};
    std::strcpy(rec.name, "quorl:chat/main");
    std::strcpy(rec.baseName, "quorl\\chat\\main");
    rec.first = rec.last = 1;
    list.Append(&rec);
    ASSERT_TRUE(testdemo::WriteDemoFolders(data_, list));
  }
  // The folder's index is written once the program has opened it.
  void WaitForChatFolderOpen() {
    testwin::WaitUntil([&] { return FileExists(data_ + "quorl\\chat\\main.ind"); }, 30000);
  }

  std::string NewLog() {
    std::string all = ReadWholeFile(logPath_);
    return all.size() > logStart_ ? all.substr(logStart_) : std::string();
  }

  // Removed with the program's copy and its data once the programs are ended.
  testfs::TempDir dir_{"pls"};
  std::string root_, program_, data_, logPath_;
  size_t logStart_ = 0;
  std::vector<PROCESS_INFORMATION> started_;
};

TEST_F(ProgramTest, LogsInHoldsTheLockAndClosesWithItsTrace) {
  PROCESS_INFORMATION first = Start("demo secret /nowin /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  ASSERT_TRUE(frame) << NewLog();
  char title[64] = "";
  GetWindowTextA(frame, title, sizeof title);
  EXPECT_STREQ(title, "Pelmora:demo");
  EXPECT_NE(GetFileAttributesA((data_ + "demo.ulk").c_str()), INVALID_FILE_ATTRIBUTES);
  HANDLE held = CreateFileA((data_ + "demo.ulk").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(held, INVALID_HANDLE_VALUE) << "the running instance holds the user's lock";
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  EXPECT_TRUE(FindWindowExA(frame, nullptr, "MDIClient", nullptr) ||
              FindWindowExA(frame, nullptr, "mdiclient", nullptr));
  EXPECT_TRUE(FindWindowExA(frame, nullptr, "Quillon", nullptr));

  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
  std::string log = NewLog();
  // The frame is destroyed inside its close: WM_DESTROY's lines come before the last close line.
  const char* lines[] = {"DOWN: WindProc - WM_CLOSE #1",   "DOWN: WindProc - WM_DESTROY #1",
                         "DOWN: WindProc - WM_DESTROY #5", "DOWN: WindProc - WM_CLOSE #8",
                         "DOWN: End of message loop",      "DOWN: End of program"};
  size_t at = 0;
  for (const char* line : lines) {
    size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(GetFileAttributesA((data_ + "demo.ulk").c_str()), INVALID_FILE_ATTRIBUTES) << "the lock goes at the end";
}

TEST_F(ProgramTest, ASecondStartHandsItsSwitchesToTheRunningInstance) {
  PROCESS_INFORMATION first = Start("demo secret /nowin /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  ASSERT_TRUE(frame);
  PROCESS_INFORMATION second = Start("demo secret /go=pl:quorl:chat/main /NOBMP");
  EXPECT_EQ(WaitForExit(second), 0u) << "the second start ends after the hand-off";
  EXPECT_EQ(WaitForSingleObject(first.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_NE(NewLog().find("WM_COPYDATA: go='pl:quorl:chat/main'"), std::string::npos) << NewLog();
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
}

// A second start that signs in through the dialog, as one from a mail link
// does: once the reply is handed to the running instance it ends, without
// asking to sign in again.
TEST_F(ProgramTest, ASecondStartSignedInByTheDialogEndsAfterHandingOver) {
  PROCESS_INFORMATION first = Start("demo secret /nowin /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  ASSERT_TRUE(frame) << NewLog();
  PROCESS_INFORMATION second = Start("/NOBMP /reply=5");
  int signIns = 0;
  std::string others;
  for (int i = 0; i < testtime::ScaledCount(600) && WaitForSingleObject(second.hProcess, 0) == WAIT_TIMEOUT; ++i) {
    Sleep(100);
    // Whatever the running instance asks while it takes the reply is
    // answered too, so the second start never waits on it.
    if (HWND box = WindowOf(first.dwProcessId, "#32770", "")) {
      others += "running instance: " + TextOfChildren(box) + "\n";
      PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
      WaitUntilGone(box, first.hProcess);
    }
    HWND dialog = WindowOf(second.dwProcessId, "#32770", "");
    if (!dialog) continue;
    char title[256] = "";
    GetWindowTextA(dialog, title, sizeof title);
    if (std::strstr(title, "Sign In") && ++signIns == 1) {
      SetDlgItemTextA(dialog, 4102, "demo");
      SetDlgItemTextA(dialog, 4108, "secret");
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    } else {
      if (signIns < 2) others += std::string(title) + ": " + TextOfChildren(dialog) + "\n";
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    WaitUntilGone(dialog, second.hProcess);
  }
  EXPECT_EQ(WaitForExit(second, 1000), 0u);
  EXPECT_EQ(signIns, 1) << "the second start asked to sign in again after handing over";
  EXPECT_EQ(others, "");
  std::string log = NewLog();
  EXPECT_NE(log.find("WM_COPYDATA: go='' readmail=0 readnews=0 compose=4 '5'"), std::string::npos) << log;
  EXPECT_EQ(WaitForSingleObject(first.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
}

// A second start while the first instance is closing (here held at its
// question about the outbasket): the closing instance would take the
// switches and then end, losing the start. The new start comes up itself
// once the old one is gone.
TEST_F(ProgramTest, ASecondStartWhileTheFirstClosesComesUpItself) {
  WriteText(data_ + "demo.ini",
            "[Main]\r\nStatus Bar=1\r\nTip Of The Day=0\r\nCheck Default Mail and News=0\r\nWarn On Replys=1\r\n");
  WriteText(data_ + "quorl\\quorl.bsc", ";-; id:\tdemo type:\tedit\r\nQueued\r\n");
  PROCESS_INFORMATION first = Start("demo secret /nowin /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  ASSERT_TRUE(frame) << NewLog();
  PostMessageA(frame, WM_CLOSE, 0, 0);
  HWND question = nullptr;
  for (int i = 0; i < testtime::ScaledCount(300) && !question; ++i) {
    Sleep(100);
    HWND box = WindowOf(first.dwProcessId, "#32770", "");
    if (box && TextOfChildren(box).find("items in your outbasket") != std::string::npos) question = box;
  }
  ASSERT_TRUE(question) << NewLog();

  PROCESS_INFORMATION second = Start("demo secret /readnews /nowin /NOBMP");
  for (int i = 0; i < testtime::ScaledCount(600) && NewLog().find("WM_COPYDATA") == std::string::npos; ++i) {
    if (WaitForSingleObject(second.hProcess, 0) != WAIT_TIMEOUT) break;
    Sleep(100);
  }
  PostMessageA(question, WM_COMMAND, IDNO, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
  HWND secondFrame = WaitForFrame(second, "Pelmora:demo");
  ASSERT_TRUE(secondFrame) << "the second start was lost\n" << NewLog();
  EXPECT_NE(NewLog().find("WM_COPYDATA: refused while closing"), std::string::npos) << NewLog();
  DeleteFileA((data_ + "quorl\\quorl.bsc").c_str());
  PostMessageA(secondFrame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(second), 0u);
}

TEST_F(ProgramTest, ThreeWrongPasswordsInTheSignInDialogEndWithZero) {
  PROCESS_INFORMATION process = Start("/NOBMP");
  int dialogs = 0, boxes = 0;
  std::string others;
  for (int i = 0; i < testtime::ScaledCount(600) && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; ++i) {
    Sleep(100);
    // One lookup per round: the sign-in dialog may come up between two
    // lookups, and answering it as a message box would cancel the sign-in.
    HWND dialog = WindowOf(process.dwProcessId, "#32770", "");
    if (!dialog) continue;
    char title[256] = "";
    GetWindowTextA(dialog, title, sizeof title);
    if (std::strstr(title, "Sign In")) {
      SetDlgItemTextA(dialog, 4102, "demo");
      SetDlgItemTextA(dialog, 4108, "wrong");
      ++dialogs;
    } else if (TextOfChildren(dialog).find("Incorrect login") != std::string::npos) {
      ++boxes;
    } else {
      others += std::string(title) + ": " + TextOfChildren(dialog) + "\n";
    }
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    WaitUntilGone(dialog, process.hProcess);
  }
  EXPECT_EQ(WaitForExit(process, 1000), 0u);
  EXPECT_EQ(dialogs, 3) << others;
  EXPECT_EQ(boxes, 3) << others;
  EXPECT_EQ(others, "");
}

// The chat folder quorl:chat/main with three messages in its log, listed
// in the folder list of `list`.
void WriteMainChat(const std::string& data, VirtualArray& list) {
  const char* folder = "quorl:chat/main";
  std::string log;
  for (long n = 1; n <= 3; ++n)
    log += SeparatorMessage(folder, n, "bob", "Thu, 10 Dec 2026 14:00", "Early " + std::to_string(n) + "\nbody\n");
  CreateDirectoryA((data + "quorl\\chat").c_str(), nullptr);
  WriteText(data + "quorl\\chat\\main", log);
  ConfRec rec = {};
  std::strcpy(rec.name, folder);
  std::strcpy(rec.baseName, "quorl\\chat\\main");
  rec.first = 1;
  rec.last = 3;
  list.Append(&rec);
}

// Two instances on one data directory, one user each. The first has the
// folder open (its index rebuilt) while the import program appends to it,
// sees the change and opens the folder again; then the second opens it. The
// index left when both have closed lists every message.
TEST_F(ProgramTest, AnImportWhileAnotherInstanceHasTheFolderOpenStaysListed) {
  const char* folder = "quorl:chat/main";
  {
    VirtualArray list("conf", sizeof(ConfRec));
    WriteMainChat(data_, list);
    ASSERT_TRUE(testdemo::WriteFolderList(data_, list));
    for (const char* user : {"demo", "eve"}) {
      ASSERT_TRUE(testdemo::WriteUserFile(data_, user, list, "secret")) << user;
    }
  }
  WriteText(data_ + "security.ww", "demo 0x1\r\neve 0x1\r\n");
  WriteText(data_ + "eve.ini",
            "[Main]\r\nStatus Bar=1\r\nTip Of The Day=0\r\nCheck Default Mail and News=0\r\nWarn On Replys=0\r\n");
  const std::string index = data_ + "quorl\\chat\\main.ind";
  auto waitForIndex = [&](const PROCESS_INFORMATION& process) {
    for (int i = 0; i < testtime::ScaledCount(300) && GetFileAttributesA(index.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
      if (WaitForSingleObject(process.hProcess, 0) != WAIT_TIMEOUT) break;
      Sleep(100);
    }
    return GetFileAttributesA(index.c_str()) != INVALID_FILE_ATTRIBUTES;
  };

  PROCESS_INFORMATION first = Start("demo secret /go=pl:quorl:chat/main /NOBMP");
  HWND firstFrame = WaitForFrame(first, "Pelmora:demo");
  ASSERT_TRUE(firstFrame) << NewLog();
  ASSERT_TRUE(waitForIndex(first)) << "the folder did not open\n" << NewLog();

  // The import program appends five messages and deletes the index.
  std::string batch;
  for (long n = 4; n <= 8; ++n)
    batch += ImportMessageText({folder, 0, "ann", "Thu, 10 Dec 2026 15:00", 0},
                               "Late " + std::to_string(n) + "\r\nbody\r\n");
  WriteText(data_ + "batch.tmp", batch);
  {
    VirtualArray queue("q", sizeof(ImportQueueEntry));
    ImportQueueEntry e = {};
    std::strcpy(e.path, (data_ + "batch.tmp").c_str());
    std::strcpy(e.service, "quorl");
    std::strcpy(e.kind, "messages");
    queue.Append(&e);
    FILE* dat = std::fopen((data_ + "import.dat").c_str(), "w+b");
    ASSERT_TRUE(dat);
    ASSERT_TRUE(WriteImportQueue(dat, queue));
    std::fclose(dat);
  }
  // The instance may notice the change while the import still runs: what it
  // logs is looked for from before the import starts.
  size_t before = ReadWholeFile(logPath_).size();
  std::string command = "import32.exe \"" + data_.substr(0, data_.size() - 1) + "\"";
  PROCESS_INFORMATION import = {};
  ASSERT_EQ(testproc::Launch(WindowsPath(IMPORT32_EXE).c_str(), command, 0, nullptr, &import), "");
  started_.push_back(import);
  EXPECT_EQ(WaitForExit(import, 60000), 0u);
  ASSERT_NE(ReadWholeFile(data_ + "quorl\\chat\\main").find("Late 8"), std::string::npos)
      << ReadWholeFile(data_ + "import.log");

  // The first instance sees the change, closes the folder and opens it again.
  // The folder list's new time is what starts the refresh: the folder's own
  // time can equal the one it was opened with when the test wrote it in the
  // same second as the import appended.
  auto openedSince = [&](size_t from) {
    std::string all = ReadWholeFile(logPath_);
    size_t changed = all.find("confchanged(): ", from);
    return changed != std::string::npos && all.find("logopen() close", changed) != std::string::npos;
  };
  testwin::WaitUntil([&] { return openedSince(before); }, 30000);
  ASSERT_TRUE(openedSince(before)) << "the first instance did not refresh the folder\n" << NewLog();

  // Then the second instance opens the folder.
  before = ReadWholeFile(logPath_).size();
  PROCESS_INFORMATION second = Start("eve secret /go=pl:quorl:chat/main /NOBMP");
  HWND secondFrame = WaitForFrame(second, "Pelmora:eve");
  ASSERT_TRUE(secondFrame) << NewLog();
  for (int i = 0; i < testtime::ScaledCount(300) && ReadWholeFile(logPath_).find("logopen() close", before) == std::string::npos; ++i)
    Sleep(100);

  PostMessageA(secondFrame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(second), 0u);
  PostMessageA(firstFrame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);

  // The index left behind lists all eight messages, or is gone so that the
  // next open builds it from the log.
  if (GetFileAttributesA(index.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  FILE* file = std::fopen(index.c_str(), "rb");
  ASSERT_TRUE(file);
  VirtualArray indexArray("index", sizeof(IndexRec)), logCva("log cva", sizeof(MsgIndexRec));
  TopicIndexHeader header;
  int read = ReadTopicIndex(StdioSource(file), TopicIndexArrays{&indexArray, &logCva, nullptr}, &header);
  std::fclose(file);
  ASSERT_EQ(read, kIndexRead);
  EXPECT_EQ(header.last, 8);
  EXPECT_EQ(logCva.Count(), 8) << "messages of the folder are hidden from every user";
}

// A box of the program's process, as its text; "" when none is up.
struct BoxSearch {
  DWORD process;
  std::string text;
};
BOOL CALLBACK FindProcessBox(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<BoxSearch*>(lParam);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char name[16] = "";
  GetClassNameA(window, name, sizeof name);
  if (owner != search->process || std::strcmp(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  search->text = TextOfChildren(window);
  if (search->text.empty()) search->text = "(a box)";
  return FALSE;
}
std::string ProcessBoxText(const PROCESS_INFORMATION& process) {
  BoxSearch search{process.dwProcessId, ""};
  EnumWindows(FindProcessBox, reinterpret_cast<LPARAM>(&search));
  return search.text;
}

// Another instance rewriting a folder's thread file holds it (here the test
// holds it as a rewrite in place does). The instance that opens the folder
// meanwhile waits for the file without a box and shows the folder once the
// file is free.
TEST_F(ProgramTest, AThreadFileBeingRewrittenIsWaitedForWhenTheFolderOpens) {
  {
    VirtualArray list("conf", sizeof(ConfRec));
    WriteMainChat(data_, list);
    ASSERT_TRUE(testdemo::WriteDemoFolders(data_, list));
  }
  auto logHas = [&](const char* text, size_t from) { return ReadWholeFile(logPath_).find(text, from) != std::string::npos; };
  // A first run builds the folder's index and thread file.
  PROCESS_INFORMATION builder = Start("demo secret /go=pl:quorl:chat/main /NOBMP");
  HWND frame = WaitForFrame(builder, "Pelmora:demo");
  ASSERT_TRUE(frame) << NewLog();
  ASSERT_TRUE(testwin::WaitUntil([&] { return logHas("browse() done", logStart_); }, 30000))
      << "the folder did not open\n" << NewLog();
  PostMessageA(frame, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForExit(builder), 0u);

  PROCESS_INFORMATION first = Start("demo secret /NOBMP");
  frame = WaitForFrame(first, "Pelmora:demo");
  ASSERT_TRUE(frame) << NewLog();
  const std::string thread = data_ + "quorl\\chat\\main.thr";
  HANDLE held = CreateFileA(thread.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << thread;
  // A second start hands the folder to the running instance, which opens it.
  const size_t before = ReadWholeFile(logPath_).size();
  PROCESS_INFORMATION second = Start("demo secret /go=pl:quorl:chat/main /NOBMP");
  EXPECT_EQ(WaitForExit(second), 0u);

  std::string box;
  const bool waiting = testwin::WaitUntil(
      [&] { return !(box = ProcessBoxText(first)).empty() || logHas("is held, waiting", before); }, 60000);
  EXPECT_EQ(box, "") << "a box while the thread file is only being rewritten";
  EXPECT_TRUE(waiting) << "the folder was not opened\n" << NewLog();
  CloseHandle(held);
  ASSERT_TRUE(testwin::WaitUntil(
      [&] { return !(box = ProcessBoxText(first)).empty() || logHas("browse() done", before); }, 30000))
      << "the folder did not open once the file was free\n" << NewLog();
  EXPECT_EQ(box, "");
  const std::string trace = ReadWholeFile(logPath_).substr(before);
  EXPECT_EQ(trace.find("browse() isunread"), trace.rfind("browse() isunread")) << "the folder opened once";

  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u) << ProcessBoxText(first);
}

TEST_F(ProgramTest, BuildAndPruneRunUnattendedAndEnd) {
  for (const char* job : {"/build", "/prune"}) {
    PROCESS_INFORMATION process = Start(std::string("demo secret ") + job + " /NOBMP");
    EXPECT_EQ(WaitForExit(process), 0u) << job;
    EXPECT_NE(NewLog().rfind("DOWN: End of program"), std::string::npos) << job;
    logStart_ = ReadWholeFile(logPath_).size();
  }
}

// "/prune" that skips every folder for lack of room has pruned nothing: its
// exit code fails and the log names each folder it skipped. The folder's log
// is a sparse file larger than the free space, so the disk need not be full.
TEST_F(ProgramTest, AnUnattendedPruneThatSkipsEveryFolderFails) {
  CreateDirectoryA((data_ + "quorl\\chat").c_str(), nullptr);
  ULARGE_INTEGER free = {};
  ASSERT_TRUE(GetDiskFreeSpaceExA(data_.c_str(), &free, nullptr, nullptr));
  HANDLE log = CreateFileA((data_ + "quorl\\chat\\main").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(log, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  size.QuadPart = static_cast<LONGLONG>(free.QuadPart) + (1LL << 30);
  const bool sparse = SetFilePointerEx(log, size, nullptr, FILE_BEGIN) && SetEndOfFile(log);
  CloseHandle(log);
  if (!sparse) GTEST_SKIP() << "this disk makes no sparse file larger than its free space";

  PROCESS_INFORMATION process = Start("demo secret /prune /NOBMP");
  std::vector<std::string> boxes;
  EXPECT_EQ(RunUnattended(process, &boxes), 1u) << "the skipped folder was reported as success\n" << NewLog();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  const std::string trace = NewLog();
  EXPECT_NE(trace.find("quorl:chat/main - insufficient disk space: skipped"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Prune: 1 folder(s) were not pruned"), std::string::npos) << trace;
  DeleteFileA((data_ + "quorl\\chat\\main").c_str());
}

// A write that fails (here a file whose place a directory takes, as a full
// disk fails it) shows no box in "/prune" or "/build": the run ends by itself,
// its exit code fails and the log says what it could not write.
TEST_F(ProgramTest, UnattendedPruneAndBuildThatCannotWriteWaitOnNoBox) {
  CreateDirectoryA((data_ + "quorl\\chat").c_str(), nullptr);
  WriteText(data_ + "quorl\\chat\\main",
            "==========\nquorl:chat/main #1, from ann, 6 chars, Tue, 01 Dec 2020 12:00:00 +0000\n----------\nHello\n"
            "==========\nquorl:chat/main #2, from ann, 6 chars, Wed, 02 Dec 2020 12:00:00 +0000\n----------\nHello\n");
  const struct {
    const char* job;
    const char* blocked;
  } runs[] = {{"/prune", "prune.tmp"}, {"/build", "confww.bak"}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.job);
    ASSERT_TRUE(CreateDirectoryA((data_ + run.blocked).c_str(), nullptr));
    PROCESS_INFORMATION process = Start(std::string("demo secret ") + run.job + " /NOBMP");
    std::vector<std::string> boxes;
    EXPECT_EQ(RunUnattended(process, &boxes), 1u) << NewLog();
    EXPECT_TRUE(boxes.empty()) << "a box waited: " << boxes.front();
    const std::string trace = NewLog();
    EXPECT_NE(trace.find(std::string("box not shown: Can't ")), std::string::npos) << trace;
    EXPECT_NE(trace.find(run.blocked), std::string::npos) << trace;
    RemoveDirectoryA((data_ + run.blocked).c_str());
    logStart_ = ReadWholeFile(logPath_).size();
  }
}

// A bookmark file with damaged lines is read without them, and the next save
// (at the latest at exit) writes it without them, or erases it: the file as it
// was is kept aside first and the user is told where.
TEST_F(ProgramTest, ADamagedBookmarkFileIsKeptAsideAndTheUserTold) {
  const std::string damaged = "quorl:chat/main 1 2\nthis line is no bookmark\n";
  WriteText(data_ + "demo.bmk", damaged);
  PROCESS_INFORMATION process = Start("demo secret /nowin /NOBMP");
  HWND box = WaitForBoxOrEnd(process, 30000);
  ASSERT_TRUE(box) << "nothing told the user\n" << NewLog();
  const std::string told = TextOfChildren(box);
  EXPECT_NE(told.find("demo.bmk.bad"), std::string::npos) << told;
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  WaitUntilGone(box, process.hProcess);
  HWND frame = WaitForFrame(process, "Pelmora:demo");
  ASSERT_TRUE(frame) << NewLog();
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(process), 0u);
  EXPECT_EQ(ReadWholeFile(data_ + "demo.bmk.bad"), damaged);
}

// A damaged folder list is what "/build" mends: it runs before the log-in
// (which cannot read that list), lists every log on disk, and keeps the
// damaged file.
TEST_F(ProgramTest, BuildRebuildsADamagedFolderListAndKeepsTheDamagedFile) {
  CreateDirectoryA((data_ + "quorl\\chat").c_str(), nullptr);
  auto message = [](const char* folder, int number) {
    return std::string("==========\n") + folder + " #" + std::to_string(number) +
           ", from ann, 6 chars, Tue, 01 Dec 2026 12:00:00 +0000\n----------\nHello\n";
  };
  WriteText(data_ + "quorl\\chat\\main", message("quorl:chat/main", 1) + message("quorl:chat/main", 2));
  WriteText(data_ + "quorl\\chat\\other", message("quorl:chat/other", 7));
  std::string good = ReadWholeFile(data_ + "conf.ww");
  ASSERT_EQ(good.size(), 170u);
  // Nine folders counted, one there.
  std::string damaged = good.substr(0, 6) + std::string("\x09\x00\x00\x00", 4) + good.substr(10);
  WriteText(data_ + "conf.ww", damaged);

  PROCESS_INFORMATION process = Start("demo secret /build /NOBMP");
  ASSERT_EQ(WaitForExit(process), 0u) << NewLog();
  EXPECT_EQ(ReadWholeFile(data_ + "conf.bad"), damaged);
  FILE* conf = std::fopen((data_ + "conf.ww").c_str(), "rb");
  ASSERT_TRUE(conf);
  VirtualArray list("rebuilt", sizeof(ConfRec));
  uint32_t header = 0;
  ASSERT_EQ(ReadConfList(conf, list, &header), CONFFILE_OK);
  std::fclose(conf);
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) {
    const auto* rec = static_cast<const ConfRec*>(list.At(i));
    names.push_back(std::string(rec->name) + " " + std::to_string(rec->first) + "-" + std::to_string(rec->last));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"quorl:chat/main 1-2", "quorl:chat/other 7-7"}));
  EXPECT_NE(NewLog().find("DOWN: End of program"), std::string::npos);
}

#if defined(MAINTRUNNER_EXE)
// The folders' names conf.ww lists, sorted; "(none)" without a readable list.
std::vector<std::string> ListedFolders(const std::string& data) {
  FILE* conf = std::fopen((data + "conf.ww").c_str(), "rb");
  if (!conf) return {"(none)"};
  VirtualArray list("listed", sizeof(ConfRec));
  std::fseek(conf, 0, SEEK_END);
  const bool empty = std::ftell(conf) == 0;  // as the log-in makes it for a new base
  std::rewind(conf);
  const bool read = empty || ReadConfList(conf, list, nullptr) == CONFFILE_OK;
  std::fclose(conf);
  if (!read) return {"(damaged)"};
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(static_cast<const ConfRec*>(list.At(i))->name);
  std::sort(names.begin(), names.end());
  return names;
}

// A data directory with logs and no folder list yet (a restored backup): the
// first reindex is stopped dead at each of its steps, before and after each
// write of the list, and then the user starts the program. Every folder is
// listed; an empty list is never taken for a fresh installation. The topic
// whose index fails the check is handed to the import program, and comes
// back with its next run when the stop fell while it had it.
TEST_F(ProgramTest, AFirstReindexStoppedAtEachStepHidesNoFolderAtTheNextStart) {
  ASSERT_TRUE(CopyFileA(WindowsPath(IMPORT32_EXE).c_str(), (program_ + "import32.exe").c_str(), FALSE));
  const std::vector<std::string> folders = {"quorl:chat/jumbled", "quorl:chat/main", "quorl:chat/other",
                                            "quorl:chat/third"};
  auto layOut = [&] {
    for (const char* f : {"conf.ww", "confww.bak", "confnew.ww", "import.dat", "import.ok", "import.log", "usrlock"})
      DeleteFileA((data_ + f).c_str());
    CreateDirectoryA((data_ + "quorl\\chat").c_str(), nullptr);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((data_ + "quorl\\chat\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do DeleteFileA((data_ + "quorl\\chat\\" + found.cFileName).c_str());
      while (FindNextFileA(search, &found));
      FindClose(search);
    }
    for (const std::string& folder : folders) {
      const std::string topic = folder.substr(folder.find('/') + 1);
      std::string log;
      if (topic == "jumbled") {
        // A comment to a later message: its index fails the check.
        log = SeparatorMessage(folder, 8, "bob", "Thu, 10 Dec 2026 14:00", "Eight\n", "Comment to 9") +
              SeparatorMessage(folder, 9, "bob", "Thu, 10 Dec 2026 14:01", "Nine\n");
      } else {
        for (long n = 1; n <= 3; ++n)
          log += SeparatorMessage(folder, n, "ann", "Thu, 10 Dec 2026 14:00", topic + " " + std::to_string(n) + "\n");
      }
      WriteText(data_ + "quorl\\chat\\" + topic, log);
    }
  };
  auto runImport = [&] {
    const std::string command = "import32.exe \"" + data_.substr(0, data_.size() - 1) + "\"";
    PROCESS_INFORMATION import = {};
    ASSERT_EQ(testproc::Launch((program_ + "import32.exe").c_str(), command, 0, data_.c_str(), &import), "");
    started_.push_back(import);
    EXPECT_EQ(WaitForExit(import, 60000), 0u);
  };

  struct Stop {
    const char* point;
    int count;
  } stops[] = {{"scan", 1}, {"scan", 3}, {"list before hand-over", 1}, {"log move", 1}, {"folder-list write", 1}};
  for (const Stop& stop : stops) {
    SCOPED_TRACE(std::string(stop.point) + " #" + std::to_string(stop.count));
    layOut();
    SetEnvironmentVariableA("MAINT_DIE_AT", stop.point);
    SetEnvironmentVariableA("MAINT_DIE_COUNT", std::to_string(stop.count).c_str());
    const std::string runner = WindowsPath(MAINTRUNNER_EXE);
    const testproc::Exit killed =
        testproc::Run(runner.c_str(),
                      "maintrunner \"" + data_.substr(0, data_.size() - 1) + "\" reindex \"" + program_ +
                          "import32.exe\"",
                      program_.c_str());
    SetEnvironmentVariableA("MAINT_DIE_AT", nullptr);
    ASSERT_TRUE(killed.started) << killed.error;
    EXPECT_EQ(killed.code, 99u) << "the reindex did not stop there";
    const std::vector<std::string> afterStop = ListedFolders(data_);

    // The user starts the program: a rebuild it makes asks only which
    // folders (all); any other box is a question the user should not meet.
    logStart_ = ReadWholeFile(logPath_).size();
    PROCESS_INFORMATION process = Start("demo secret /NOBMP");
    std::vector<std::string> boxes;
    HWND frame = nullptr;
    testwin::WaitUntil(
        [&] {
          if (WaitForSingleObject(process.hProcess, 0) != WAIT_TIMEOUT) return true;
          if (HWND which = WindowOf(process.dwProcessId, "#32770", "Reindex Messages")) {
            PostMessageA(which, WM_COMMAND, IDOK, 0);
            WaitUntilGone(which, process.hProcess);
          }
          if (HWND box = WindowOf(process.dwProcessId, "#32770", "Pelmora")) {
            boxes.push_back(TextOfChildren(box));
            PostMessageA(box, WM_COMMAND, IDYES, 0);
            WaitUntilGone(box, process.hProcess);
          }
          return (frame = WindowOf(process.dwProcessId, "PL", "Pelmora:demo")) != nullptr;
        },
        120000);
    ASSERT_TRUE(frame) << "the program did not come up\n" << NewLog();
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(process, 60000), 0u);
    EXPECT_EQ(boxes, std::vector<std::string>()) << "conf.ww after the stop: " << afterStop.size() << " folders";
    runImport();
    EXPECT_EQ(ListedFolders(data_), folders) << "conf.ww after the stop named " << afterStop.size() << " folders";
  }
}
#endif

}  // namespace

// The list of users at work names each held lock's user, the program's own
// user among them, and never the import program's lock or a lock nobody holds.
TEST_F(ProgramTest, CurrentlyUsingListsTheHoldersOfUserLocks) {
  WriteText(data_ + "security.ww", "demo 0x8001\r\n");
  VirtualArray none("conf", sizeof(ConfRec));
  for (const char* name : {"bob", "carol", "import"}) {
    ASSERT_TRUE(testdemo::WriteUserFile(data_, name, none, "pw")) << name;
  }
  WriteText(data_ + "carol.ulk", "");
  HANDLE bobLock = HoldUserLock("bob");
  HANDLE importLock = HoldUserLock("import");
  ASSERT_NE(bobLock, INVALID_HANDLE_VALUE);
  ASSERT_NE(importLock, INVALID_HANDLE_VALUE);

  // Started under another name, which the list's caption takes.
  PROCESS_INFORMATION first = Start("demo secret /nowin /NOBMP /name=Tansy");
  HWND frame = WaitForFrame(first, "Tansy:demo");
  ASSERT_TRUE(frame) << NewLog();
  HWND dialog = OpenDialog(first, frame, 1235, "List of Tansy Users");
  ASSERT_TRUE(dialog) << NewLog();
  HWND list = GetDlgItem(dialog, 4159);
  std::vector<std::string> names;
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // Wide: another process's list hands its text over as it keeps it.
    wchar_t line[256] = L"";
    if (SendMessageW(list, LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof line / sizeof line[0]))
      SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
    std::string text;
    for (const wchar_t* c = line; *c; ++c) text.push_back(static_cast<char>(*c));
    EXPECT_NE(text.find('\t'), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    names.push_back(text.substr(0, text.find('\t')));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bob", "demo"}));
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  WaitUntilGone(dialog, first.hProcess);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
  CloseHandle(bobLock);
  CloseHandle(importLock);
}

// Administration log-in takes the held password in another case and nothing
// else: after a wrong one an administrator's command stays refused, after the
// right one it runs.
TEST_F(ProgramTest, AdministratorLogInComparesThePasswordAsLogInDoes) {
  PROCESS_INFORMATION first = Start("demo secret /nowin /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  ASSERT_TRUE(frame) << NewLog();
  auto nextDialog = [&] {
    return testwin::WaitForWindowOf(first.dwProcessId, "#32770", "");
  };
  // "qwibrel": "w" nibble-swapped is "u" swapped in another case.
  for (const char* typed : {"qwibrel", "quibrem", "QUIBREL"}) {
    PostMessageA(frame, WM_COMMAND, 1101, 0);
    HWND prompt = nextDialog();
    ASSERT_TRUE(prompt) << NewLog();
    ASSERT_NE(TextOfChildren(prompt).find("Administrator Password"), std::string::npos) << TextOfChildren(prompt);
    SetDlgItemTextA(prompt, 2005, typed);
    PostMessageA(prompt, WM_COMMAND, IDOK, 0);
    WaitUntilGone(prompt, first.hProcess);
    // Posted in order: a refused list leaves the next dialog to be the prompt.
    PostMessageA(frame, WM_COMMAND, 1235, 0);
  }
  HWND who = nextDialog();
  ASSERT_TRUE(who);
  char title[128] = "";
  GetWindowTextA(who, title, sizeof title);
  EXPECT_STREQ(title, "List of Pelmora Users");
  PostMessageA(who, WM_COMMAND, IDOK, 0);
  WaitUntilGone(who, first.hProcess);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
}

// Another user's new password is in that user's file, whole, after the
// dialog; while that user is logged in the file stays as it was.
TEST_F(ProgramTest, UserManagementChangesAnotherUsersPassword) {
  WriteText(data_ + "security.ww", "demo 0x8001\r\n");
  VirtualArray none("conf", sizeof(ConfRec));
  for (const char* name : {"bob", "carol"}) {
    ASSERT_TRUE(testdemo::WriteUserFile(data_, name, none, "oldpw")) << name;
  }
  HANDLE carolLock = HoldUserLock("carol");
  ASSERT_NE(carolLock, INVALID_HANDLE_VALUE);
  std::string carolBefore = ReadWholeFile(data_ + "carol.usr");

  PROCESS_INFORMATION first = Start("demo secret /nowin /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  ASSERT_TRUE(frame) << NewLog();
  HWND users = OpenDialog(first, frame, 1144, "User Management");
  ASSERT_TRUE(users) << NewLog();
  HWND list = GetDlgItem(users, 4159);
  for (const wchar_t* name : {L"bob", L"carol"}) {
    LRESULT at = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
    ASSERT_GE(at, 0);
    SendMessageW(list, LB_SETCURSEL, at, 0);
    PostMessageA(users, WM_COMMAND, 4192, 0);
    HWND prompt = testwin::WaitForWindowOf(first.dwProcessId, "#32770", "", users);
    ASSERT_TRUE(prompt);
    SetDlgItemTextA(prompt, 2005, "newpw");
    PostMessageA(prompt, WM_COMMAND, IDOK, 0);
    WaitUntilGone(prompt, first.hProcess);
  }
  // Carol's refusal is a box.
  HWND box = testwin::WaitForWindowOf(first.dwProcessId, "#32770", "", users);
  ASSERT_TRUE(box);
  EXPECT_NE(TextOfChildren(box).find("logged in"), std::string::npos) << TextOfChildren(box);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  WaitUntilGone(box, first.hProcess);
  PostMessageA(users, WM_COMMAND, IDOK, 0);
  WaitUntilGone(users, first.hProcess);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
  CloseHandle(carolLock);

  std::string bob = ReadWholeFile(data_ + "bob.usr");
  ASSERT_GE(bob.size(), 64u);
  std::string password;
  for (size_t i = 40; i < 60 && bob[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(bob[i]);
    password.push_back(static_cast<char>((c << 4 | c >> 4) & 0xff));
  }
  EXPECT_EQ(password, "newpw");
  EXPECT_EQ(ReadWholeFile(data_ + "carol.usr"), carolBefore);
  EXPECT_EQ(GetFileAttributesA((data_ + "bob.new").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Remove takes every file of a user, the information tree too; a user whose
// lock another process holds, and oneself, keep every file.
TEST_F(ProgramTest, UserManagementRemovesAUserWhoIsNotLoggedIn) {
  WriteText(data_ + "security.ww", "demo 0x8001\r\n");
  VirtualArray none("conf", sizeof(ConfRec));
  for (const char* name : {"bob", "carol"}) {
    ASSERT_TRUE(testdemo::WriteUserFile(data_, name, none, "pw")) << name;
    for (const char* ext : {".ini", ".adr", ".bmk"}) WriteText(data_ + name + ext, "x");
  }
  CreateDirectoryA((data_ + "bob.ui").c_str(), nullptr);
  CreateDirectoryA((data_ + "bob.ui\\quorl").c_str(), nullptr);
  WriteText(data_ + "bob.ui\\quorl\\chat.ui", "x");
  HANDLE carolLock = HoldUserLock("carol");
  ASSERT_NE(carolLock, INVALID_HANDLE_VALUE);

  PROCESS_INFORMATION first = Start("demo secret /nowin /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  ASSERT_TRUE(frame) << NewLog();
  HWND users = OpenDialog(first, frame, 1144, "User Management");
  ASSERT_TRUE(users) << NewLog();
  HWND list = GetDlgItem(users, 4159);
  auto other = [&] {
    return testwin::WaitForWindowOf(first.dwProcessId, "#32770", "", users);
  };
  struct Step {
    const wchar_t* name;
    bool asked;  // the question comes before the refusal
    const char* says;
  } steps[] = {{L"demo", false, "delete yourself"}, {L"carol", true, "probably logged on"}, {L"bob", true, nullptr}};
  for (const Step& step : steps) {
    LRESULT at = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(step.name));
    ASSERT_GE(at, 0);
    SendMessageW(list, LB_SETCURSEL, at, 0);
    PostMessageA(users, WM_COMMAND, 4128, 0);
    if (step.asked) {
      HWND question = other();
      ASSERT_TRUE(question);
      EXPECT_NE(TextOfChildren(question).find("Remove '"), std::string::npos) << TextOfChildren(question);
      PostMessageA(question, WM_COMMAND, IDYES, 0);
      WaitUntilGone(question, first.hProcess);
    }
    if (step.says) {
      HWND box = other();
      ASSERT_TRUE(box);
      EXPECT_NE(TextOfChildren(box).find(step.says), std::string::npos) << TextOfChildren(box);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      WaitUntilGone(box, first.hProcess);
    }
  }
  LRESULT bobLeft = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"bob"));
  EXPECT_EQ(bobLeft, LB_ERR);
  PostMessageA(users, WM_COMMAND, IDOK, 0);
  WaitUntilGone(users, first.hProcess);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
  CloseHandle(carolLock);

  for (const char* ext : {".usr", ".ini", ".adr", ".bmk", ".ulk", ".ui"})
    EXPECT_EQ(GetFileAttributesA((data_ + "bob" + ext).c_str()), INVALID_FILE_ATTRIBUTES) << ext;
  for (const char* ext : {".usr", ".ini", ".adr", ".bmk"})
    EXPECT_NE(GetFileAttributesA((data_ + "carol" + ext).c_str()), INVALID_FILE_ATTRIBUTES) << ext;
  EXPECT_NE(GetFileAttributesA((data_ + "demo.usr").c_str()), INVALID_FILE_ATTRIBUTES);
}

namespace {

// The head and folders of a user folder file; false when it does not read.
bool ReadUser(const std::string& path, UserFileHead* head, std::vector<std::string>* folders,
              std::vector<uint32_t>* flags = nullptr) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  VirtualArray list("user", sizeof(ConfRec));
  UserFileResult result = ReadUserFolders(file, list, head);
  std::fclose(file);
  for (int i = 0; i < list.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(list.At(i));
    folders->push_back(rec->name);
    if (flags) flags->push_back(rec->flags);
  }
  return result == USERFILE_OK;
}

std::string IniValue(const std::string& path, const char* key) {
  char value[64] = "";
  GetPrivateProfileStringA("Main", key, "", value, sizeof value, path.c_str());
  return value;
}

// Answers the program's prompts and boxes above one dialog, in order: each
// step waits for a dialog other than `under` whose text holds `says`, types
// `answer` into the prompt's field when there is one, and presses OK.
struct Answer {
  const char* says;
  std::string answer;  // empty: a box, only OK
};
void AnswerInTurn(DWORD process, HANDLE handle, HWND under, const std::vector<Answer>& answers) {
  for (const Answer& step : answers) {
    HWND dialog = nullptr;
    for (int i = 0; i < testtime::ScaledCount(300) && !dialog; ++i) {
      HWND top = testwin::VisibleWindowOf(process, "#32770", "");
      if (top && top != under && TextOfChildren(top).find(step.says) != std::string::npos) dialog = top;
      if (!dialog) Sleep(50);
    }
    ASSERT_TRUE(dialog) << "no dialog saying " << step.says;
    if (!step.answer.empty()) SetDlgItemTextA(dialog, 2005, step.answer.c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    WaitUntilGone(dialog, handle);
  }
}

BOOL CALLBACK DescribeWindow(HWND window, LPARAM lParam) {
  auto* found = reinterpret_cast<std::pair<DWORD, std::string>*>(lParam);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != found->first || !IsWindowVisible(window)) return TRUE;
  char title[256] = "", cls[64] = "";
  GetWindowTextA(window, title, sizeof title);
  GetClassNameA(window, cls, sizeof cls);
  found->second += std::string("\n[") + cls + "] " + title + ": " + TextOfChildren(window);
  return TRUE;
}

// The process's visible windows and their texts, for a failure's message.
std::string WindowsOf(DWORD process) {
  std::pair<DWORD, std::string> found = {process, ""};
  EnumWindows(DescribeWindow, reinterpret_cast<LPARAM>(&found));
  return found.second;
}

BOOL CALLBACK FindMessageBaseWindow(HWND child, LPARAM lParam) {
  char cls[32] = "";
  GetClassNameA(child, cls, sizeof cls);
  if (std::strcmp(cls, "Old Harl") != 0) return TRUE;
  *reinterpret_cast<HWND*>(lParam) = child;
  return FALSE;
}

// The message-base window opened from the menu, its only folder selected
// (with its service and conference rows) and Modify Participants asked for;
// the dialog, or null.
HWND OpenParticipants(DWORD process, HWND frame) {
  PostMessageA(frame, WM_COMMAND, 1163, 0);
  HWND mbw = nullptr, rows = nullptr;
  for (int i = 0; i < testtime::ScaledCount(200) && !rows; ++i) {
    EnumChildWindows(frame, FindMessageBaseWindow, reinterpret_cast<LPARAM>(&mbw));
    if (mbw) rows = testwin::VisibleDescendant(mbw, "ListBox");
    if (!rows || SendMessageA(rows, LB_GETCOUNT, 0, 0) <= 0) {
      rows = nullptr;
      Sleep(50);
    }
  }
  if (!rows) return nullptr;
  SendMessageA(rows, LB_SETSEL, TRUE, -1);
  PostMessageA(frame, WM_COMMAND, 4502, 0);
  return testwin::WaitForWindowOf(process, "#32770", "Modify Participants");
}

bool ListHolds(HWND list, const wchar_t* name) {
  for (int i = 0; i < 200; ++i) {
    if (SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name)) >= 0)
      return true;
    Sleep(50);
  }
  return false;
}

}  // namespace

// A new password, one's own or another user's, is the one the next log-in
// takes: one's own survives the user file's write at shutdown.
TEST_F(ProgramTest, NewPasswordsHoldForTheNextLogIn) {
  WriteText(data_ + "security.ww", "demo 0x8001\r\n");
  VirtualArray none("conf", sizeof(ConfRec));
  ASSERT_TRUE(testdemo::WriteUserFile(data_, "bob", none, "oldpw"));

  PROCESS_INFORMATION first = Start("demo secret /nowin /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  ASSERT_TRUE(frame) << NewLog();
  HWND users = OpenDialog(first, frame, 1144, "User Management");
  ASSERT_TRUE(users) << NewLog();
  HWND list = GetDlgItem(users, 4159);
  struct Change {
    const wchar_t* user;
    const char* password;
  } changes[] = {{L"demo", "fresh"}, {L"bob", "bobnew"}};
  for (const Change& c : changes) {
    LRESULT at = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(c.user));
    ASSERT_GE(at, 0);
    SendMessageW(list, LB_SETCURSEL, at, 0);
    PostMessageA(users, WM_COMMAND, 4192, 0);
    AnswerInTurn(first.dwProcessId, first.hProcess, users, {{"", c.password}});
  }
  PostMessageA(users, WM_COMMAND, IDOK, 0);
  WaitUntilGone(users, first.hProcess);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);

  for (const char* login : {"demo fresh", "bob bobnew"}) {
    std::string name = login;
    name = name.substr(0, name.find(' '));
    PROCESS_INFORMATION next = Start(std::string(login) + " /nowin /NOBMP");
    HWND theirs = WaitForFrame(next, ("Pelmora:" + name).c_str());
    ASSERT_TRUE(theirs) << login << WindowsOf(next.dwProcessId) << NewLog();
    PostMessageA(theirs, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(next), 0u);
  }
}

// Add makes a user from default.usr with the template's folders, the auto-join
// flag and no older notes; names that would clash or make bad files are
// refused first. Copy makes one from the selected user. Both new users log in.
TEST_F(ProgramTest, UserManagementAddsAndCopiesUsers) {
  WriteText(data_ + "security.ww", "demo 0x8001\r\n");
  {
    VirtualArray list("conf", sizeof(ConfRec));
    ConfRec rec = {};
    std::strcpy(rec.name, "quorl:chat/main");
    std::strcpy(rec.baseName, "quorl\\chat\\main");
    list.Append(&rec);
    ASSERT_TRUE(testdemo::WriteUserFile(data_, "default", list, "quibrel"));
  }
  WriteText(data_ + "default.ini", "[Main]\r\nUser Flags=4\r\nStatus Bar=1\r\nTip Of The Day=0\r\n");
  WriteText(data_ + "postits.log", std::string(37, 'n'));
  std::string demoBefore = ReadWholeFile(data_ + "demo.usr");

  PROCESS_INFORMATION first = Start("demo secret /nowin /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  ASSERT_TRUE(frame) << NewLog();
  HWND users = OpenDialog(first, frame, 1144, "User Management");
  ASSERT_TRUE(users) << NewLog();
  HWND list = GetDlgItem(users, 4159);
  PostMessageA(users, WM_COMMAND, 4018, 0);
  AnswerInTurn(first.dwProcessId, first.hProcess, users,
               {{"User Name", "fenwold2"},
                {"reserved", ""},
                {"User Name", "bo/b"},
                {"cannot hold", ""},
                {"User Name", std::string(20, 'b')},
                {"at most 19", ""},
                {"User Name", "Demo"},
                {"must be unique", ""},
                {"User Name", "bob"},
                {"Password", "bobpw"}});
  ASSERT_TRUE(ListHolds(list, L"bob")) << NewLog();
  SendMessageW(list, LB_SETCURSEL, SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(L"bob")), 0);
  PostMessageA(users, WM_COMMAND, 4191, 0);
  AnswerInTurn(first.dwProcessId, first.hProcess, users, {{"User Name", "carol"}, {"Password", "carolpw"}});
  ASSERT_TRUE(ListHolds(list, L"carol")) << NewLog();
  testwin::SaveWindowPng(users, testwin::ScreenshotDirectory() + "user_management.png");
  PostMessageA(users, WM_COMMAND, IDOK, 0);
  WaitUntilGone(users, first.hProcess);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);

  struct Made {
    const char* name;
    const char* password;
  } made[] = {{"bob", "bobpw"}, {"carol", "carolpw"}};
  for (const Made& m : made) {
    UserFileHead head = {};
    std::vector<std::string> folders;
    ASSERT_TRUE(ReadUser(data_ + m.name + ".usr", &head, &folders)) << m.name;
    EXPECT_STREQ(head.name, m.name);
    EXPECT_STREQ(head.password, m.password);
    EXPECT_EQ(folders, std::vector<std::string>{"quorl:chat/main"}) << m.name;
    EXPECT_EQ(IniValue(data_ + m.name + ".ini", "User Flags"), "1") << m.name;
    EXPECT_EQ(IniValue(data_ + m.name + ".ini", "Last Post It"), "37") << m.name;
  }
  UserFileHead own = {};
  std::vector<std::string> ownFolders;
  ASSERT_TRUE(ReadUser(data_ + "demo.usr", &own, &ownFolders));
  EXPECT_STREQ(own.name, "demo");
  EXPECT_STREQ(own.password, "secret");
  EXPECT_EQ(GetFileAttributesA((data_ + "fenwold2.usr").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((data_ + "bbbbbbbb.usr").c_str()), INVALID_FILE_ATTRIBUTES);

  for (const Made& m : made) {
    PROCESS_INFORMATION next = Start(std::string(m.name) + " " + m.password + " /nowin /NOBMP");
    HWND theirs = WaitForFrame(next, (std::string("Pelmora:") + m.name).c_str());
    ASSERT_TRUE(theirs) << m.name << NewLog();
    PostMessageA(theirs, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(next), 0u);
  }
}

// Modify Participants from the message-base window: users move between the
// lists; OK joins and removes them in their own files, passes over a user who
// is logged in, and the report reaches the local folder "actions/admin"
// through the import program.
TEST_F(ProgramTest, ModifyParticipantsJoinsAndRemovesUsersAndReportsIt) {
  WriteText(data_ + "security.ww", "demo 0x0801\r\n");  // the right to change participants
  ASSERT_TRUE(CopyFileA(WindowsPath(IMPORT32_EXE).c_str(), (program_ + "import32.exe").c_str(), FALSE));
  ConfRec main = {};
  std::strcpy(main.name, "quorl:chat/main");
  std::strcpy(main.baseName, "quorl\\chat\\main");
  struct Fixture {
    const char* name;
    int folders;  // 0 none, 1 joined, 2 resigned
  } fixtures[] = {{"bob", 0}, {"carol", 1}, {"dave", 1}, {"eve", 2}};
  for (const Fixture& f : fixtures) {
    VirtualArray list("user", sizeof(ConfRec));
    ConfRec rec = main;
    rec.flags = f.folders == 2 ? 1 : 0;
    if (f.folders) list.Append(&rec);
    ASSERT_TRUE(testdemo::WriteUserFile(data_, f.name, list, "pw")) << f.name;
  }
  HANDLE daveLock = HoldUserLock("dave");
  ASSERT_NE(daveLock, INVALID_HANDLE_VALUE);
  std::string daveBefore = ReadWholeFile(data_ + "dave.usr");

  PROCESS_INFORMATION first = Start("demo secret /nowin /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  ASSERT_TRUE(frame) << NewLog();
  HWND dialog = OpenParticipants(first.dwProcessId, frame);
  ASSERT_TRUE(dialog) << WindowsOf(first.dwProcessId) << NewLog();
  HWND out = GetDlgItem(dialog, 4187), in = GetDlgItem(dialog, 4188);
  auto names = [](HWND list) {
    std::vector<std::string> all;
    int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t line[64] = L"";
      if (SendMessageW(list, LB_GETTEXTLEN, i, 0) < 64) SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
      std::string text;
      for (const wchar_t* c = line; *c; ++c) text.push_back(static_cast<char>(*c));
      all.push_back(text);
    }
    return all;
  };
  EXPECT_EQ(names(out), (std::vector<std::string>{"bob", "eve"}));
  EXPECT_EQ(names(in), (std::vector<std::string>{"carol", "dave", "demo"}));
  auto pick = [](HWND list, const wchar_t* name) {
    LRESULT at = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
    SendMessageW(list, LB_SETSEL, TRUE, at);
    return at >= 0;
  };
  ASSERT_TRUE(pick(out, L"bob"));
  SendMessageA(dialog, WM_COMMAND, 4010, 0);
  ASSERT_TRUE(pick(in, L"carol"));
  SendMessageA(dialog, WM_COMMAND, 4054, 0);
  EXPECT_EQ(names(out), (std::vector<std::string>{"carol", "eve"}));
  EXPECT_EQ(names(in), (std::vector<std::string>{"bob", "dave", "demo"}));
  testwin::SaveWindowPng(dialog, testwin::ScreenshotDirectory() + "modify_participants.png");
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  WaitUntilGone(dialog, first.hProcess);

  // The report is imported into a folder of its own.
  std::string log;
  for (int i = 0; i < testtime::ScaledCount(600) && log.find("dave") == std::string::npos; ++i) {
    VirtualArray list("conf", sizeof(ConfRec));
    if (FILE* conf = std::fopen((data_ + "conf.ww").c_str(), "rb")) {
      ReadConfList(conf, list, nullptr);
      std::fclose(conf);
    }
    for (int r = 0; r < list.Count(); ++r) {
      auto* rec = static_cast<const ConfRec*>(list.At(r));
      if (lstrcmpiA(rec->name, "actions/admin") == 0) log = ReadWholeFile(data_ + rec->baseName);
    }
    if (log.find("dave") == std::string::npos) Sleep(100);
  }
  log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
  EXPECT_NE(log.find("User 'bob' has been joined to:\n   Quorl:Chat/Main\n"), std::string::npos) << log;
  EXPECT_NE(log.find("User 'carol' has been removed from:\n   Quorl:Chat/Main\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Unable to join user 'dave' because they were logged in."), std::string::npos) << log;
  EXPECT_EQ(log.find("User 'eve'"), std::string::npos) << log;
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
  CloseHandle(daveLock);

  struct Outcome {
    const char* name;
    uint32_t resigned;
  } outcomes[] = {{"bob", 0}, {"carol", 1}, {"eve", 1}};
  for (const Outcome& o : outcomes) {
    UserFileHead head = {};
    std::vector<std::string> folders;
    std::vector<uint32_t> flags;
    ASSERT_TRUE(ReadUser(data_ + o.name + ".usr", &head, &folders, &flags)) << o.name;
    EXPECT_STREQ(head.name, o.name);
    EXPECT_STREQ(head.password, "pw");
    ASSERT_EQ(folders, std::vector<std::string>{"quorl:chat/main"}) << o.name;
    EXPECT_EQ(flags[0] & 1, o.resigned) << o.name;
  }
  EXPECT_EQ(ReadWholeFile(data_ + "dave.usr"), daveBefore);
}

// The program killed while it rewrites participants' files, at a different
// moment each round: every user's file reads whole, with the folders it had
// or with the new one joined as well.
TEST_F(ProgramTest, AKillDuringModifyParticipantsLeavesEachUserFileWhole) {
  WriteText(data_ + "security.ww", "demo 0x0801\r\n");
  const std::string joinedName = "quorl:chat/main";
  std::vector<std::string> users, before;
  for (int n = 0; n < 24; ++n) users.push_back("user" + std::to_string(10 + n));
  {
    // Enough folders that each rewrite takes a while.
    VirtualArray list("user", sizeof(ConfRec));
    for (int f = 0; f < 600; ++f) {
      ConfRec rec = {};
      std::snprintf(rec.name, sizeof rec.name, "quorl:aa/f%04d", f);
      std::snprintf(rec.baseName, sizeof rec.baseName, "quorl\\aa\\f%04d", f);
      list.Append(&rec);
      before.push_back(rec.name);
    }
    for (const std::string& user : users) {
      ASSERT_TRUE(testdemo::WriteUserFile(data_, user, list, "pw")) << user;
    }
  }
  std::vector<std::string> after = before;
  after.push_back(joinedName);
  std::sort(after.begin(), after.end());
  std::vector<std::string> originals;
  for (const std::string& user : users) originals.push_back(ReadWholeFile(data_ + user + ".usr"));

  int changedSeen = 0;
  for (int round = 0; round < 4; ++round) {
    for (size_t u = 0; u < users.size(); ++u) WriteText(data_ + users[u] + ".usr", originals[u]);
    PROCESS_INFORMATION run = Start("demo secret /nowin /NOBMP");
    HWND frame = WaitForFrame(run, "Pelmora:demo");
    ASSERT_TRUE(frame) << NewLog();
    HWND dialog = OpenParticipants(run.dwProcessId, frame);
    ASSERT_TRUE(dialog) << WindowsOf(run.dwProcessId) << NewLog();
    HWND out = GetDlgItem(dialog, 4187);
    SendMessageA(out, LB_SETSEL, TRUE, -1);
    SendMessageA(dialog, WM_COMMAND, 4010, 0);
    ASSERT_EQ(SendMessageA(out, LB_GETCOUNT, 0, 0), 0);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    // Once the first file has changed, the kill comes a little later each round.
    bool started = false;
    for (int i = 0; i < testtime::ScaledCount(600) && !started; ++i) {
      for (size_t u = 0; u < users.size() && !started; ++u)
        started = ReadWholeFile(data_ + users[u] + ".usr") != originals[u];
      if (!started) Sleep(5);
    }
    EXPECT_TRUE(started) << "round " << round << ": no user file changed" << NewLog();
    Sleep(static_cast<DWORD>(round * 40));
    TerminateProcess(run.hProcess, 9);
    WaitForSingleObject(run.hProcess, testtime::Scaled(10000));

    for (const std::string& user : users) {
      UserFileHead head = {};
      std::vector<std::string> folders;
      ASSERT_TRUE(ReadUser(data_ + user + ".usr", &head, &folders)) << "round " << round << ": " << user;
      EXPECT_STREQ(head.name, user.c_str());
      EXPECT_STREQ(head.password, "pw");
      std::sort(folders.begin(), folders.end());
      EXPECT_TRUE(folders == before || folders == after) << "round " << round << ": " << user << " holds "
                                                         << folders.size() << " folders";
      changedSeen += folders == after;
    }
  }
  EXPECT_GT(changedSeen, 0) << "no rewrite finished before a kill";
}

namespace {

using testfs::ToolCall;

// Waits until the log holds `count` calls.
std::vector<ToolCall> WaitForToolCalls(const std::string& logPath, size_t count) {
  std::vector<ToolCall> calls;
  testwin::WaitUntil([&] { return (calls = testfs::ReadToolCalls(logPath)).size() >= count; }, 30000);
  return calls;
}

}  // namespace

// The installed tools are called at log-in, start-up and shutdown with the
// eleven words; the Tools menu's first item and F9 start the first tool that
// has a menu item, tools without one passed over; an administrator's tool is
// refused to others. The program's path holds a blank and reaches the tool
// whole.
TEST_F(ProgramTest, ToolsAreCalledAtTheirEventsAndFromTheMenuAndKeys) {
  std::string toolDir = root_ + "my tools\\";
  CreateDirectoryA(toolDir.c_str(), nullptr);
  std::string tool = toolDir + "addtool.exe";
  ASSERT_TRUE(CopyFileA(WindowsPath(ADDTOOL_EXE).c_str(), tool.c_str(), FALSE));
  std::string log = root_ + "calls.log";
  SetEnvironmentVariableA("ADDTOOL_LOG", log.c_str());
  WriteText(data_ + "fenwold.ini",
            "[Main]\r\nDebug Log=1\r\nNew Users=0\r\nAddons= quiet , , second,boss\r\n"
            "[Addon.quiet]\r\nProgram=" + tool + "\r\nFlags=32\r\nDescription=Quiet\r\n"
            "[Addon.second]\r\nProgram=" + tool + "\r\nFlags=65\r\nMenu=Second Tool\r\nHotKey=F9\r\n"
            "[Addon.boss]\r\nProgram=" + tool + "\r\nFlags=17\r\nMenu=Boss\r\n");

  PROCESS_INFORMATION first = Start("demo secret /nowin /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  SetEnvironmentVariableA("ADDTOOL_LOG", nullptr);
  ASSERT_TRUE(frame) << NewLog();
  // Start-up tells the tool that asks.
  std::vector<ToolCall> calls = WaitForToolCalls(log, 1);
  ASSERT_EQ(calls.size(), 1u) << NewLog();
  PostMessageA(frame, WM_COMMAND, 1013, 0);
  calls = WaitForToolCalls(log, 2);
  PostMessageA(frame, WM_COMMAND, 1012, 0);  // F9 as the accelerator sends it
  calls = WaitForToolCalls(log, 3);
  PostMessageA(frame, WM_COMMAND, 1014, 0);
  AnswerInTurn(first.dwProcessId, first.hProcess, nullptr, {{"Administrator only!", ""}});
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
  calls = WaitForToolCalls(log, 4);
  ASSERT_EQ(calls.size(), 4u);

  const std::string toolWord = "\"" + tool + "\"";
  struct Expected {
    const char* tool;
    const char* event;
  } expected[] = {{"quiet", "6"}, {"second", "3"}, {"second", "3"}, {"second", "7"}};
  for (size_t i = 0; i < calls.size(); ++i) {
    const ToolCall& call = calls[i];
    ASSERT_EQ(call.words.size(), 11u) << call.line;
    EXPECT_EQ(call.line.rfind(toolWord + " UNIQUE#", 0), 0u) << call.line;
    EXPECT_EQ(call.words[0].rfind("UNIQUE#", 0), 0u) << call.line;
    EXPECT_EQ(call.words[1], expected[i].tool) << call.line;
    EXPECT_EQ(call.words[2], expected[i].event) << call.line;
    EXPECT_EQ(std::vector<std::string>(call.words.begin() + 3, call.words.end()),
              (std::vector<std::string>{"0", "~", "~", "~", "~", "0", "demo", "VAZIDI"}))
        << call.line;
  }
}

// With a folder open, the menu's tool and the hot key's are told the folder's
// service, conference and topic and the current message's author and number.
TEST_F(ProgramTest, ToolsAreToldTheOpenFolderAndTheCurrentMessage) {
  std::string tool = root_ + "addtool.exe";
  ASSERT_TRUE(CopyFileA(WindowsPath(ADDTOOL_EXE).c_str(), tool.c_str(), FALSE));
  std::string log = root_ + "calls.log";
  WriteText(data_ + "fenwold.ini", "[Main]\r\nDebug Log=1\r\nNew Users=0\r\nAddons=viewer\r\n"
                                   "[Addon.viewer]\r\nProgram=" + tool + "\r\nFlags=1\r\nMenu=Viewer\r\nHotKey=F9\r\n");
  ASSERT_NO_FATAL_FAILURE(WriteChatFolder());
  SetEnvironmentVariableA("ADDTOOL_LOG", log.c_str());
  PROCESS_INFORMATION first = Start("demo secret /go=pl:quorl:chat/main /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  SetEnvironmentVariableA("ADDTOOL_LOG", nullptr);
  ASSERT_TRUE(frame) << NewLog();
  WaitForChatFolderOpen();
  std::vector<ToolCall> calls;
  for (int command : {1013, 1012}) {  // the menu item, then F9 as its accelerator sends it
    PostMessageA(frame, WM_COMMAND, command, 0);
    calls = WaitForToolCalls(log, calls.size() + 1);
  }
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
  ASSERT_EQ(calls.size(), 2u) << NewLog();
  for (const ToolCall& call : calls) {
    ASSERT_EQ(call.words.size(), 11u) << call.line;
    EXPECT_EQ(std::vector<std::string>(call.words.begin() + 1, call.words.end()),
              (std::vector<std::string>{"viewer", "3", "0", "quorl", "chat", "main", "ann", "1", "demo",
                                        "VAZIDI"}))
        << call.line;
  }
}

// The Tool Manager installs a tool that registers itself, gives it a key and
// removes it again; the tools hear of each change.
TEST_F(ProgramTest, ToolManagerInstallsKeysAndRemovesATool) {
  WriteText(data_ + "security.ww", "demo 0x8001\r\n");
  std::string tool = root_ + "addtool.exe";
  ASSERT_TRUE(CopyFileA(WindowsPath(ADDTOOL_EXE).c_str(), tool.c_str(), FALSE));
  std::string log = root_ + "calls.log";
  SetEnvironmentVariableA("ADDTOOL_LOG", log.c_str());
  WriteText(data_ + "fenwold.ini",
            "[Main]\r\nDebug Log=1\r\nNew Users=0\r\nAddons=quiet\r\n"
            "[Addon.quiet]\r\nProgram=" + tool + "\r\nFlags=32\r\nDescription=Quiet\r\n");

  PROCESS_INFORMATION first = Start("demo secret /nowin /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  SetEnvironmentVariableA("ADDTOOL_LOG", nullptr);
  ASSERT_TRUE(frame) << NewLog();
  ASSERT_EQ(WaitForToolCalls(log, 1).size(), 1u);  // start-up
  DeleteFileA(log.c_str());
  HWND manager = OpenDialog(first, frame, 1004, "Tool Manager");
  ASSERT_TRUE(manager) << WindowsOf(first.dwProcessId);
  HWND list = GetDlgItem(manager, 4014);
  PostMessageA(manager, WM_COMMAND, 4012, 0);
  HWND locate = testwin::WaitForProcessDialog(first.dwProcessId, "Locate Tools");
  ASSERT_TRUE(locate) << WindowsOf(first.dwProcessId);
  for (int id : {1148, 1152})  // the name's field, in either style
    if (HWND field = GetDlgItem(locate, id)) SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(tool.c_str()));
  PostMessageA(locate, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(ListHolds(list, L"The stand-in tool")) << WindowsOf(first.dwProcessId);
  EXPECT_EQ(WaitForToolCalls(log, 3).size(), 3u);

  SendMessageW(list, LB_SETCURSEL, SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(L"The stand-in tool")), 0);
  SendMessageA(manager, WM_COMMAND, MAKEWPARAM(4014, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(manager, 4013)));
  PostMessageA(manager, WM_COMMAND, 4013, 0);
  HWND keys = testwin::WaitForWindowOf(first.dwProcessId, "#32770", "Set Tool Hotkey");
  ASSERT_TRUE(keys) << WindowsOf(first.dwProcessId);
  HWND choices = GetDlgItem(keys, 4013);
  EXPECT_EQ(SendMessageW(choices, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(choices, LB_GETCURSEL, 0, 0), 2);  // the F9 the tool chose
  SendMessageW(choices, LB_SETCURSEL, 1, 0);
  testwin::SaveWindowPng(keys, testwin::ScreenshotDirectory() + "set_tool_hotkey.png");
  PostMessageA(keys, WM_COMMAND, IDOK, 0);
  WaitUntilGone(keys, first.hProcess);
  char key[16] = "";
  GetPrivateProfileStringA("Addon.addtool", "HotKey", "", key, sizeof key, (data_ + "fenwold.ini").c_str());
  EXPECT_STREQ(key, "F4");
  testwin::SaveWindowPng(manager, testwin::ScreenshotDirectory() + "tool_manager.png");

  PostMessageA(manager, WM_COMMAND, 4015, 0);
  for (int i = 0; i < testtime::ScaledCount(200) && SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(L"The stand-in tool")) >= 0;
       ++i)
    Sleep(50);
  std::vector<ToolCall> calls = WaitForToolCalls(log, 5);
  PostMessageA(manager, WM_COMMAND, IDOK, 0);
  WaitUntilGone(manager, first.hProcess);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);

  char addons[64] = "";
  GetPrivateProfileStringA("Main", "Addons", "", addons, sizeof addons, (data_ + "fenwold.ini").c_str());
  EXPECT_STREQ(addons, "quiet");
  struct Expected {
    const char* tool;
    const char* event;
  } expected[] = {{"~", "8"}, {"quiet", "4"}, {"addtool", "4"}, {"addtool", "5"}, {"quiet", "4"}};
  ASSERT_EQ(calls.size(), 5u);
  for (size_t i = 0; i < calls.size(); ++i) {
    ASSERT_EQ(calls[i].words.size(), 11u) << calls[i].line;
    EXPECT_EQ(calls[i].words[1], expected[i].tool) << calls[i].line;
    EXPECT_EQ(calls[i].words[2], expected[i].event) << calls[i].line;
    EXPECT_EQ(calls[i].words[8], "~") << calls[i].line;
  }
}

// A tool installed while a folder is open gives that folder's service its
// outbasket file; the manager has its Help button.
TEST_F(ProgramTest, ToolManagerInstallCreatesTheOpenServicesOutbasket) {
  WriteText(data_ + "security.ww", "demo 0x8001\r\n");
  std::string tool = root_ + "addtool.exe";
  ASSERT_TRUE(CopyFileA(WindowsPath(ADDTOOL_EXE).c_str(), tool.c_str(), FALSE));
  WriteText(data_ + "fenwold.ini", "[Main]\r\nDebug Log=1\r\nNew Users=0\r\n");
  ASSERT_NO_FATAL_FAILURE(WriteChatFolder());
  PROCESS_INFORMATION first = Start("demo secret /go=pl:quorl:chat/main /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  ASSERT_TRUE(frame) << NewLog();
  WaitForChatFolderOpen();
  ASSERT_FALSE(FileExists(data_ + "quorl.bsc"));

  HWND manager = OpenDialog(first, frame, 1004, "Tool Manager");
  ASSERT_TRUE(manager) << WindowsOf(first.dwProcessId);
  HWND help = GetDlgItem(manager, 4078);
  ASSERT_TRUE(help) << "the manager has a Help button";
  EXPECT_TRUE(IsWindowEnabled(help));
  PostMessageA(manager, WM_COMMAND, 4012, 0);
  HWND locate = testwin::WaitForProcessDialog(first.dwProcessId, "Locate Tools");
  ASSERT_TRUE(locate) << WindowsOf(first.dwProcessId);
  for (int id : {1148, 1152})
    if (HWND field = GetDlgItem(locate, id)) SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(tool.c_str()));
  PostMessageA(locate, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(ListHolds(GetDlgItem(manager, 4014), L"The stand-in tool")) << WindowsOf(first.dwProcessId);
  EXPECT_TRUE(FileExists(data_ + "quorl.bsc")) << NewLog();

  PostMessageA(manager, WM_COMMAND, IDOK, 0);
  WaitUntilGone(manager, first.hProcess);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
}

// Each rules command calls its entry of the rules library beside the program
// with the folder, the current message's sender or subject (the other one
// null) and the window it belongs to; each call is modal.
TEST_F(ProgramTest, RulesCommandsCallTheLibraryWithTheCurrentMessage) {
  ASSERT_TRUE(CopyFileA(WindowsPath(INTDLG32_DLL).c_str(), (program_ + "INTDLG32.dll").c_str(), FALSE));
  const char* folder = "quorl:chat/main";
  CreateDirectoryA((data_ + "quorl\\chat").c_str(), nullptr);
  WriteText(data_ + "quorl\\chat\\main",
            SeparatorMessage(folder, 1, "ann", "Thu, 10 Dec 2026 14:00",
                             "From: Ann Smith <ann@example.com>\nSubject: Rules test\n\nbody\n"));
  {
    VirtualArray list("conf", sizeof(ConfRec));
    ConfRec rec = {};
    std::strcpy(rec.name, folder);
    std::strcpy(rec.baseName, "quorl\\chat\\main");
    rec.first = rec.last = 1;
    list.Append(&rec);
    ASSERT_TRUE(testdemo::WriteDemoFolders(data_, list));
  }
  std::string log = root_ + "rules.log";
  SetEnvironmentVariableA("INTDLG32_LOG", log.c_str());
  PROCESS_INFORMATION first = Start("demo secret /go=pl:quorl:chat/main /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  SetEnvironmentVariableA("INTDLG32_LOG", nullptr);
  ASSERT_TRUE(frame) << NewLog();
  for (int i = 0; i < testtime::ScaledCount(300) && GetFileAttributesA((data_ + "quorl\\chat\\main.ind").c_str()) == INVALID_FILE_ATTRIBUTES;
       ++i)
    Sleep(100);

  const std::string dataText = "\"" + data_ + "\" \"demo\" \"" + program_ + "fenwold.ini\" \"chat/main\" ";
  struct Case {
    int command;
    const char* expected;  // after the data, user, INI and folder words
  } cases[] = {
      {1721, "ordinal 1: (null) \"Rules test\" \"quorl\" 0 PL"},
      {1856, "ordinal 1: \"ann@example.com\" (null) \"quorl\" 0 PL"},
      {1857, "ordinal 5: (null) \"Rules test\" \"quorl\" 0 PL"},
      {1858, "ordinal 5: \"ann@example.com\" (null) \"quorl\" 0 PL"},
      {1997, "ordinal 13: (null) \"Rules test\" \"quorl\" 0 PL"},
      {1998, "ordinal 13: \"ann@example.com\" (null) \"quorl\" 0 PL"},
      {1724, "ordinal 2: \"ann@example.com\" \"Rules test\" \"quorl\" 0 Old Harl"},  // the message-base window's
  };
  size_t done = 0;
  for (const Case& c : cases) {
    if (c.command == 1724) PostMessageA(frame, WM_COMMAND, 1163, 0);  // the rule editor belongs to it
    PostMessageA(frame, WM_COMMAND, c.command, 0);
    std::string expected = c.expected;
    std::string head = expected.substr(0, expected.find(": ") + 2);
    HWND box = testwin::WaitForProcessDialog(first.dwProcessId, ("Message Rules " + head.substr(8, head.size() - 10)).c_str());
    ASSERT_TRUE(box) << c.command << WindowsOf(first.dwProcessId);
    if (done == 0) testwin::SaveWindowPng(box, testwin::ScreenshotDirectory() + "rules_dialog.png");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    WaitUntilGone(box, first.hProcess);
    ++done;
    std::string lines = ReadWholeFile(log);
    std::vector<std::string> all;
    for (size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
      all.push_back(lines.substr(at, end - at));
    ASSERT_EQ(all.size(), done) << lines;
    std::string got = all.back();
    EXPECT_EQ(got, head + dataText + expected.substr(head.size())) << c.command;
  }
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
}

// An administrator's rules for a mail folder are the rules for "Mail"; in a
// local folder only Edit Message Rules reaches the library.
TEST_F(ProgramTest, RulesCommandsInAMailFolderAndALocalOne) {
  ASSERT_TRUE(CopyFileA(WindowsPath(INTDLG32_DLL).c_str(), (program_ + "INTDLG32.dll").c_str(), FALSE));
  struct Folder {
    const char* name;
    const char* base;
  } folders[] = {{"quorl:mail/demo", "quorl\\mail\\demo"}, {"notes/kept", "local\\notes\\kept"}};
  CreateDirectoryA((data_ + "local").c_str(), nullptr);
  WriteText(data_ + "local\\localint.cnf", "; local\r\n");
  VirtualArray list("conf", sizeof(ConfRec));
  for (const Folder& f : folders) {
    std::string base = f.base;
    std::string dir = data_ + base.substr(0, base.find('\\'));
    CreateDirectoryA(dir.c_str(), nullptr);
    CreateDirectoryA((data_ + base.substr(0, base.rfind('\\'))).c_str(), nullptr);
    WriteText(data_ + base, SeparatorMessage(f.name, 1, "ann", "Thu, 10 Dec 2026 14:00",
                                             "From: Ann Smith <ann@example.com>\nSubject: Kept\n\nbody\n"));
    ConfRec rec = {};
    std::strcpy(rec.name, f.name);
    std::strcpy(rec.baseName, f.base);
    rec.first = rec.last = 1;
    list.Append(&rec);
  }
  {
    ASSERT_TRUE(testdemo::WriteDemoFolders(data_, list));
  }
  std::string log = root_ + "rules.log";
  const std::string words = "\"" + data_ + "\" \"demo\" \"" + program_ + "fenwold.ini\" ";
  struct Case {
    int command;           // 1101: the administration log-in
    const char* expected;  // the line after the data, user and INI words; null: no call
  };
  struct Run {
    const char* folder;
    std::vector<Case> cases;
  } runs[] = {
      {"quorl:mail/demo",
       {{1856, "ordinal 1: \"mail/demo\" \"ann@example.com\" (null) \"quorl\" 0 PL"},
        {1101, nullptr},
        {1856, "ordinal 1: \"Mail\" \"ann@example.com\" (null) \"quorl\" 1 PL"}}},
      {"notes/kept",
       {{1721, nullptr},
        {1858, nullptr},
        {1724, "ordinal 2: \"notes/kept\" \"ann@example.com\" \"Kept\" \"local\" 0 Old Harl"}}},
  };
  size_t calls = 0;
  for (const Run& run : runs) {
    SCOPED_TRACE(run.folder);
    SetEnvironmentVariableA("INTDLG32_LOG", log.c_str());
    PROCESS_INFORMATION first = Start(std::string("demo secret /go=pl:") + run.folder + " /NOBMP");
    HWND frame = WaitForFrame(first, "Pelmora:demo");
    SetEnvironmentVariableA("INTDLG32_LOG", nullptr);
    ASSERT_TRUE(frame) << NewLog();
    const std::string index = data_ + (std::string(run.folder) == folders[0].name ? folders[0].base : folders[1].base) + ".ind";
    testwin::WaitForFile(index, 30000);
    for (const Case& c : run.cases) {
      PostMessageA(frame, WM_COMMAND, c.command, 0);
      if (c.command == 1101) {
        AnswerInTurn(first.dwProcessId, first.hProcess, nullptr, {{"Administrator Password", "quibrel"}});
        continue;
      }
      if (!c.expected) continue;  // a call here would show before the next case's
      std::string expected = c.expected;
      std::string head = expected.substr(0, expected.find(": ") + 2);
      HWND box = testwin::WaitForProcessDialog(first.dwProcessId,
                                               ("Message Rules " + head.substr(8, head.size() - 10)).c_str());
      ASSERT_TRUE(box) << c.command << WindowsOf(first.dwProcessId);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      WaitUntilGone(box, first.hProcess);
      ++calls;
      std::string lines = ReadWholeFile(log);
      std::vector<std::string> all;
      for (size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
        all.push_back(lines.substr(at, end - at));
      ASSERT_EQ(all.size(), calls) << lines;
      EXPECT_EQ(all.back(), head + words + expected.substr(head.size())) << c.command;
    }
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(first), 0u);
  }
}

namespace {

void TypeKeys(const std::vector<WORD>& keys) {
  std::vector<INPUT> inputs;
  for (WORD key : keys)
    for (DWORD up : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
      INPUT input = {};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = key;
      input.ki.dwFlags = up;
      inputs.push_back(input);
    }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

std::string EditText(HWND edit) {
  char text[256] = "";
  SendMessageA(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

bool WaitForText(HWND edit, const std::string& wanted) {
  testwin::WaitUntil([&] { return EditText(edit) == wanted; }, 15000);
  return EditText(edit) == wanted;
}

}  // namespace

// Keys typed into the program after F7 are recorded through the journal hook
// until Start/Stop Record, saved in the NT form without F7, and played back by
// F8 and by the Macros menu's item for the file: each time Alt+C takes the
// focus to the message-base window's search field and "abc" lands there again.
TEST_F(ProgramTest, KeyboardMacrosRecordSaveAndPlayTypedKeys) {
  WriteText(data_ + "demo.ini",
            "[Main]\r\nStatus Bar=1\r\nTip Of The Day=0\r\nCheck Default Mail and News=0\r\nWarn On Replys=0\r\n"
            "Hide Buttons=NO\r\n");
  PROCESS_INFORMATION first = Start("demo secret /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  ASSERT_TRUE(frame) << NewLog();
  PostMessageA(frame, WM_COMMAND, 1163, 0);
  HWND mbw = nullptr, search = nullptr;
  for (int i = 0; i < testtime::ScaledCount(200) && !(search && IsWindowVisible(search)); ++i) {
    EnumChildWindows(frame, FindMessageBaseWindow, reinterpret_cast<LPARAM>(&mbw));
    search = mbw ? GetDlgItem(mbw, 4098) : nullptr;
    Sleep(50);
  }
  ASSERT_TRUE(search && IsWindowVisible(search)) << WindowsOf(first.dwProcessId);
  auto focused = [&](HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    for (int i = 0; i < 200; ++i) {
      if (GetGUIThreadInfo(first.dwThreadId, &info) && info.hwndFocus == window) return true;
      Sleep(50);
    }
    return false;
  };
  // Keys reach the window's key table from the window or any control of it
  // but the search field, which takes plain keys as text.
  auto focusWindow = [&] {
    SetForegroundWindow(frame);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    for (int i = 0; i < 200; ++i) {
      if (GetGUIThreadInfo(first.dwThreadId, &info) && info.hwndFocus == search) TypeKeys({VK_TAB});
      if (info.hwndFocus && info.hwndFocus != search && (info.hwndFocus == mbw || GetParent(info.hwndFocus) == mbw))
        return true;
      Sleep(50);
    }
    return false;
  };
  auto logSays = [&](const char* text) {
    for (int i = 0; i < 200; ++i) {
      if (NewLog().find(text) != std::string::npos) return true;
      Sleep(50);
    }
    return false;
  };
  auto altC = [] {
    INPUT keys[4] = {};
    const WORD order[4] = {VK_MENU, 'C', 'C', VK_MENU};
    for (int k = 0; k < 4; ++k) {
      keys[k].type = INPUT_KEYBOARD;
      keys[k].ki.wVk = order[k];
      keys[k].ki.dwFlags = k >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(4, keys, sizeof(INPUT));
  };

  ASSERT_TRUE(focusWindow());
  TypeKeys({VK_F7});
  ASSERT_TRUE(logSays("Macro: recording started")) << NewLog();
  altC();
  ASSERT_TRUE(focused(search));
  TypeKeys({'A', 'B', 'C'});
  ASSERT_TRUE(WaitForText(search, "abc"));
  PostMessageA(frame, WM_COMMAND, 1259, 0);
  ASSERT_TRUE(logSays("Macro: recorded")) << NewLog();
  PostMessageA(frame, WM_COMMAND, 1262, 0);
  HWND save = testwin::WaitForProcessDialog(first.dwProcessId, "Save Keyboard Macro");
  ASSERT_TRUE(save) << WindowsOf(first.dwProcessId);
  const std::string file = data_ + "typed.kbd";
  for (int id : {1148, 1152})
    if (HWND field = GetDlgItem(save, id)) SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
  PostMessageA(save, WM_COMMAND, IDOK, 0);
  std::string bytes;
  testwin::WaitUntil([&] { return !(bytes = ReadWholeFile(file)).empty(); }, 10000);
  ASSERT_EQ(bytes.size(), 4u + 10 * 20) << NewLog();
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x04\x00\x0a\x00", 4));
  std::string pressed;
  for (size_t at = 4; at < bytes.size(); at += 20) {
    uint32_t message = 0, paramL = 0;
    std::memcpy(&message, &bytes[at], 4);
    std::memcpy(&paramL, &bytes[at + 4], 4);
    EXPECT_TRUE(message >= WM_KEYDOWN && message <= WM_SYSKEYUP) << message;
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) pressed.push_back(static_cast<char>(paramL & 0xff));
  }
  EXPECT_EQ(pressed, "\x12" "CABC");

  for (int command : {1260, 1264}) {  // F8, then the Macros menu's first file
    SendMessageA(search, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    ASSERT_TRUE(focusWindow());
    if (command == 1260)
      TypeKeys({VK_F8});
    else
      PostMessageA(frame, WM_COMMAND, command, 0);
    EXPECT_TRUE(WaitForText(search, "abc")) << command << ": " << EditText(search) << NewLog();
    ASSERT_TRUE(logSays("Macro: played")) << NewLog();
    logStart_ = ReadWholeFile(logPath_).size();
  }
  testwin::SaveWindowPng(frame, testwin::ScreenshotDirectory() + "macro_played.png");
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
}

namespace {

// A macro file in the NT form holding one press of each key.
std::string MacroOfKeys(const std::vector<WORD>& keys) {
  std::string bytes("\x04\x00", 2);
  uint16_t count = static_cast<uint16_t>(keys.size() * 2);
  bytes.append(reinterpret_cast<const char*>(&count), 2);
  for (WORD key : keys)
    for (uint32_t message : {uint32_t(WM_KEYDOWN), uint32_t(WM_KEYUP)}) {
      uint32_t record[5] = {message, key | (MapVirtualKeyA(key, 0) << 8), 1, 0, 0};
      bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
  return bytes;
}

}  // namespace

// The start-up macro plays once the program is up (F9 starts the tool on
// it) and the frame hears that playback ended; a macro file holding a line
// of text, chosen in More Macros, is followed as a link and leaves the macro
// in memory as it was. A start-up macro that is gone is reported and
// forgotten.
TEST_F(ProgramTest, TheStartupMacroPlaysAndATextMacroIsALink) {
  std::string tool = root_ + "addtool.exe";
  ASSERT_TRUE(CopyFileA(WindowsPath(ADDTOOL_EXE).c_str(), tool.c_str(), FALSE));
  std::string log = root_ + "calls.log";
  WriteText(data_ + "fenwold.ini", "[Main]\r\nDebug Log=1\r\nNew Users=0\r\nAddons=keyed\r\n"
                                   "[Addon.keyed]\r\nProgram=" + tool + "\r\nFlags=1\r\nMenu=Keyed\r\nHotKey=F9\r\n");
  const std::string startup = data_ + "start.kbd";
  WriteText(startup, MacroOfKeys({VK_F9}));
  WriteText(data_ + "link.kbd", "pl:quorl:chat/main\r\nnot this line\r\n");
  CreateDirectoryA((data_ + "quorl\\chat").c_str(), nullptr);
  WriteText(data_ + "quorl\\chat\\main",
            SeparatorMessage("quorl:chat/main", 1, "ann", "Thu, 10 Dec 2026 14:00", "Subject: Linked\n\nbody\n"));
  {
    VirtualArray list("conf", sizeof(ConfRec));
    ConfRec rec = {};
    std::strcpy(rec.name, "quorl:chat/main");
    std::strcpy(rec.baseName, "quorl\\chat\\main");
    rec.first = rec.last = 1;
    list.Append(&rec);
    ASSERT_TRUE(testdemo::WriteFolderList(data_, list));
  }
  const std::string settings = "[Main]\r\nStatus Bar=1\r\nTip Of The Day=0\r\nCheck Default Mail and News=0\r\n"
                               "Warn On Replys=0\r\nFull Menus=1\r\nStartup Macro=" + startup + "\r\n";
  WriteText(data_ + "demo.ini", settings);
  auto logSays = [&](const char* text) {
    for (int i = 0; i < 300; ++i) {
      if (NewLog().find(text) != std::string::npos) return true;
      Sleep(50);
    }
    return false;
  };

  SetEnvironmentVariableA("ADDTOOL_LOG", log.c_str());
  PROCESS_INFORMATION first = Start("demo secret /NOBMP");
  HWND frame = WaitForFrame(first, "Pelmora:demo");
  SetEnvironmentVariableA("ADDTOOL_LOG", nullptr);
  ASSERT_TRUE(frame) << NewLog();
  std::vector<ToolCall> calls = WaitForToolCalls(log, 1);
  ASSERT_EQ(calls.size(), 1u) << NewLog();
  EXPECT_EQ(calls[0].words[2], "3");
  ASSERT_TRUE(logSays("Frame: macro ended (2)")) << NewLog();

  PostMessageA(frame, WM_COMMAND, 1283, 0);
  HWND more = testwin::WaitForProcessDialog(first.dwProcessId, "More Macros");
  ASSERT_TRUE(more) << WindowsOf(first.dwProcessId);
  HWND list = testwin::VisibleDescendant(more, "ListBox");
  ASSERT_TRUE(list);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
  LRESULT link = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>((data_ + "link.kbd").c_str()));
  ASSERT_GE(link, 0);
  SendMessageA(list, LB_SETCURSEL, link, 0);
  testwin::SaveWindowPng(more, testwin::ScreenshotDirectory() + "more_macros.png");
  PostMessageA(more, WM_COMMAND, IDOK, 0);
  WaitUntilGone(more, first.hProcess);
  bool opened = false;
  for (int i = 0; i < testtime::ScaledCount(300) && !opened; ++i) {
    opened = GetFileAttributesA((data_ + "quorl\\chat\\main.ind").c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!opened) Sleep(100);
  }
  EXPECT_TRUE(opened) << "the link's folder did not open" << NewLog();
  // The macro in memory is still the start-up one.
  SetForegroundWindow(frame);
  PostMessageA(frame, WM_COMMAND, 1260, 0);
  calls = WaitForToolCalls(log, 2);
  EXPECT_EQ(calls.size(), 2u) << NewLog();
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);

  DeleteFileA(startup.c_str());
  PROCESS_INFORMATION second = Start("demo secret /NOBMP");
  AnswerInTurn(second.dwProcessId, second.hProcess, nullptr, {{"Unable to load keyboard macro", ""}});
  HWND again = WaitForFrame(second, "Pelmora:demo");
  ASSERT_TRUE(again) << NewLog();
  PostMessageA(again, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(second), 0u);
  EXPECT_EQ(IniValue(data_ + "demo.ini", "Startup Macro"), "");
}

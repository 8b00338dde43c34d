// The subscribe window in the real program: opened by the menu's command,
// a newsgroup chosen through the filter and subscribed to for its last
// messages, and the choice written to the service's selection file on close.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/virtual_array.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_text.h"
#include "msgbase/user_folders.h"
#include "resources/subscribe_ids.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/user_files.h"
#include "tests/support/window_fixture.h"

namespace {

using testfs::ReadWholeFile;
using testwin::WindowsPath;

constexpr int kSubscribeCommand = 1231;  // the menu's "Subscribe/Unsubscribe..."
constexpr int kServiceChooser = 4138;
constexpr int kFilterEdit = 14673;
constexpr int kList = 4084;
constexpr int kJoinButton = 14674;
constexpr int kRetrieveLast = 14681;
constexpr int kLastCount = 4407;
constexpr int kJoinUnlistedCommand = 1203;  // the menu's "Join Unlisted..."
constexpr int kJoinName = 5828;
constexpr int kConnectToAll = 1888;
const char kNewForumSections[] =
    "#forum newforum\nMessage Sections Available:\n 0 General\n 1 Help\nLibraries Available:\n 0 Files\n";

void WriteText(const std::string& path, const std::string& text) {
  ASSERT_TRUE(testfs::WriteWholeFile(path, text)) << path;
}

using testwin::AnswerFileDialog;
using testwin::WaitForProcessDialog;

// A pixel of a saved 24-bit bitmap file (bottom-up rows), counted from its top left.
COLORREF PixelOf(const std::string& file, int x, int y) {
  if (file.size() < 54) return CLR_INVALID;
  auto word = [&](size_t at) {
    return static_cast<int32_t>(static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8 |
                                static_cast<uint8_t>(file[at + 2]) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(file[at + 3])) << 24);
  };
  const int32_t offset = word(10), width = word(18), height = word(22);
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  const size_t at =
      static_cast<size_t>(offset) + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * 3;
  if (x < 0 || y < 0 || x >= width || y >= height || at + 3 > file.size()) return CLR_INVALID;
  return RGB(static_cast<uint8_t>(file[at + 2]), static_cast<uint8_t>(file[at + 1]), static_cast<uint8_t>(file[at]));
}

std::string ProgramWindows(DWORD process);

class SubscribeProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = root_.path() + "program\\";
    data_ = root_.path() + "data\\";
    for (const std::string& dir : {program_, data_, data_ + "net", data_ + "dvn"})
      CreateDirectoryA(dir.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(WindowsPath(PL32_EXE).c_str(), (program_ + "pl32.exe").c_str(), FALSE));
    WriteText(program_ + "fenwold.ini", "[Fenwold]\r\nPath=" + data_ + "\r\n");
    WriteText(data_ + "fenwold.ini", "[Main]\r\nNew Users=0\r\nExe Path=" + program_ +
                                         "\r\n[Service net]\r\nNntp Enabled=1\r\n[Service dvn]\r\nName=demo\r\n");
    WriteText(data_ + "net\\net.cnf", "; net\r\n");
    WriteText(data_ + "dvn\\dvn.cnf", "; dvn\r\n");
    WriteText(data_ + "dvn\\conf.lis", "FORUMS.LST\n" + std::string(40, '-') + "\n" +
                                           "General chat about things          general\n" +
                                           "Programs and programming           pelmora\n");
    WriteText(data_ + "net\\conf.lis",
              "alt.test 0 0 y Testing\ncomp.lang.c 0 0 y The C language\nrec.food 0 0 y Cooking\n");
    WriteText(data_ + "security.ww", "demo 0x21\r\n");
    // The user and the program's folder list, with one folder of a service not installed here.
    VirtualArray list("conf", sizeof(ConfRec));
    ConfRec rec = {};
    std::strcpy(rec.name, "quorl:chat/main");
    std::strcpy(rec.baseName, "quorl\\chat\\main");
    list.Append(&rec);
    ASSERT_TRUE(testdemo::WriteDemoFolders(data_, list));
    WriteText(data_ + "demo.ini", "[Main]\r\nStatus Bar=1\r\nTip Of The Day=0\r\nWarn On Replys=0\r\n");
  }

  HWND StartProgram() { return run_.Start(program_, "demo secret /nowin /NOBMP"); }

  // Our engines and import program beside the program, found through the
  // settings, and the Dravenet host's answer to a forum join.
  void CopyEngines() {
    for (const char* exe : {TERM32_EXE, INET32_EXE, IMPORT32_EXE}) {
      const std::string from = WindowsPath(exe);
      ASSERT_TRUE(CopyFileA(from.c_str(), (program_ + from.substr(from.find_last_of('\\') + 1)).c_str(), FALSE));
    }
    for (const std::string& dir : {data_ + "host", data_ + "host\\dvn", data_ + "host\\dvn\\info"})
      CreateDirectoryA(dir.c_str(), nullptr);
    WriteText(data_ + "host\\dvn\\info\\newforum.nam", kNewForumSections);
  }

  // Closes the frame as the user does; the program ends.
  void CloseProgram(HWND frame) {
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(run_.handle(), 30000), static_cast<DWORD>(WAIT_OBJECT_0))
        << ProgramWindows(run_.id());
  }

  testfs::TempDir root_{"subprog"};
  std::string program_, data_;
  testproc::Program run_;  // after the directory: the program ends before it goes
};

BOOL CALLBACK AddChildText(HWND child, LPARAM lParam) {
  char text[256] = "";
  GetWindowTextA(child, text, sizeof text);
  *reinterpret_cast<std::string*>(lParam) += std::string(" ") + text;
  return TRUE;
}

BOOL CALLBACK Describe(HWND window, LPARAM lParam) {
  auto* s = reinterpret_cast<std::pair<DWORD, std::string>*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != s->first || !IsWindowVisible(window)) return TRUE;
  char cls[64] = "", title[256] = "";
  GetClassNameA(window, cls, sizeof cls);
  GetWindowTextA(window, title, sizeof title);
  s->second += std::string("[") + cls + "] " + title + ":";
  EnumChildWindows(window, AddChildText, reinterpret_cast<LPARAM>(&s->second));
  s->second += "\n";
  return TRUE;
}

// The program's visible windows and their texts, for a failure's message.
std::string ProgramWindows(DWORD process) {
  std::pair<DWORD, std::string> s = {process, ""};
  EnumWindows(Describe, reinterpret_cast<LPARAM>(&s));
  return s.second;
}

// The frame's MDI child of the class once the program made it whole. The
// child is listed from the moment it is created, before its controls are
// (under a slow emulator a test found it so, and then set up a service
// chooser that did not exist yet); the program answers a sent message only
// once the command that creates it is over.
HWND WaitForChild(HWND frame, const char* className) {
  for (int i = 0; i < 300; ++i) {
    HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
    if (HWND child = client ? FindWindowExA(client, nullptr, className, nullptr) : nullptr) {
      DWORD_PTR answer = 0;
      SendMessageTimeoutA(child, WM_NULL, 0, 0, SMTO_NORMAL, testtime::Scaled(5000), &answer);
      return child;
    }
    Sleep(100);
  }
  return nullptr;
}

// Opens the window by the menu's command on the service, leaves one entry
// through the filter and selects it.
HWND OpenOnOneEntry(HWND frame, const char* service, const char* filterText) {
  PostMessageA(frame, WM_COMMAND, kSubscribeCommand, 0);  // as the menu bar sends it
  HWND window = WaitForChild(frame, "Harrow Mild");
  if (!window) return nullptr;
  HWND chooser = GetDlgItem(window, kServiceChooser);
  const LRESULT at = SendMessageA(chooser, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(service));
  if (at == CB_ERR) return nullptr;
  SendMessageA(chooser, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(kServiceChooser, CBN_SELCHANGE), reinterpret_cast<LPARAM>(chooser));
  // The window keeps its old service when it could not leave it.
  if (SendMessageA(chooser, CB_GETCURSEL, 0, 0) != at) return nullptr;
  HWND filter = GetDlgItem(window, kFilterEdit);
  HWND list = GetDlgItem(window, kList);
  SendMessageA(filter, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(filterText));
  PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 4));
  PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(60, 4));
  HWND join = GetDlgItem(window, kJoinButton);
  testwin::WaitUntil([&] { return IsWindowEnabled(join); }, 5000);
  return IsWindowEnabled(join) ? window : nullptr;
}

// Closes the window, answering No to collecting now.
void CloseDecliningCollection(DWORD process, HWND window) {
  PostMessageA(window, WM_COMMAND, IDOK, 0);  // Close
  HWND ask = WaitForProcessDialog(process, "Do you wish to collect the messages now ?");
  ASSERT_TRUE(ask) << "closing after a change offers to collect";
  PostMessageA(ask, WM_COMMAND, IDNO, 0);
  testwin::WaitUntilGone(window, 5000);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(SubscribeProgramTest, SubscribingToTheLastMessagesOfANewsgroupWritesItsSelection) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << ProgramWindows(run_.id());
  const DWORD process = run_.id();
  HWND window = OpenOnOneEntry(frame, "Net (Newsgroups)", "lang.c");
  ASSERT_TRUE(window) << "the command opens the subscribe window, where a row can be chosen";
  EXPECT_EQ(testwin::WindowTitle(window), "Subscribe/Unsubscribe");

  PostMessageA(window, WM_COMMAND, MAKEWPARAM(kJoinButton, BN_CLICKED), 0);
  HWND dialog = WaitForProcessDialog(process, "Subscribe");
  ASSERT_TRUE(dialog);
  char names[256] = "";
  GetDlgItemTextA(dialog, 5828, names, sizeof names);
  EXPECT_STREQ(names, "comp.lang.c");
  SendMessageA(GetDlgItem(dialog, kRetrieveLast), BM_CLICK, 0, 0);
  SetDlgItemTextA(dialog, kLastCount, "50");
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(dialog, 5000);

  testwin::PaintNow(frame);
  EXPECT_TRUE(testwin::SaveScreenBitmap(frame, testwin::ScreenshotDirectory() + "subscribe_window.bmp"));
  // The row shows the full messages' mark, green within its frame.
  const std::string rowPicture = testwin::ScreenshotDirectory() + "subscribe_list.bmp";
  ASSERT_TRUE(testwin::SaveScreenBitmap(GetDlgItem(window, kList), rowPicture));
  EXPECT_EQ(PixelOf(ReadWholeFile(rowPicture), 2 + 2 + 6, 9), RGB(0, 128, 0)) << "inside the mark's frame";
  CloseDecliningCollection(process, window);

  EXPECT_EQ(ReadWholeFile(data_ + "net\\confs.sel"), "comp.lang.c -000000050 f\n");
  CloseProgram(frame);
}

// A forum joined from the list has no sections yet: the connection collects
// its list, and the selection holds its placeholder sections meanwhile.
TEST_F(SubscribeProgramTest, JoiningAForumWritesItsCollectionAndSelection) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << ProgramWindows(run_.id());
  const DWORD process = run_.id();
  HWND window = OpenOnOneEntry(frame, "Dvn (Forums)", "pelmora");
  ASSERT_TRUE(window);
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(kJoinButton, BN_CLICKED), 0);
  HWND dialog = WaitForProcessDialog(process, "Join");
  ASSERT_TRUE(dialog);
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(dialog, 5000);
  CloseDecliningCollection(process, window);

  const std::string collect = ReadWholeFile(data_ + "dvn\\confs.clt");
  const std::string selection = ReadWholeFile(data_ + "dvn\\confs.sel");
  EXPECT_NE(collect.find("pelmora"), std::string::npos) << collect;
  EXPECT_NE(selection.find("pelmora/"), std::string::npos) << selection;
  CloseProgram(frame);
}

// In the open window, the one entry the filter leaves chosen, and Join
// pressed on it: the dialog it opens.
HWND JoinOnly(DWORD process, HWND window, const char* filterText, const char* title) {
  SendMessageA(GetDlgItem(window, kFilterEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(filterText));
  HWND list = GetDlgItem(window, kList);
  PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 4));
  PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(60, 4));
  HWND join = GetDlgItem(window, kJoinButton);
  testwin::WaitUntil([&] { return IsWindowEnabled(join); }, 5000);
  if (!IsWindowEnabled(join)) return nullptr;
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(kJoinButton, BN_CLICKED), 0);
  return WaitForProcessDialog(process, title);
}

// Which of the three retrieve choices are ticked: all, last N messages, last N days.
std::string Ticked(HWND dialog) {
  std::string ticked;
  for (int id : {IDC_JOIN_ALL, IDC_JOIN_LAST, IDC_JOIN_DAYS})
    ticked += IsDlgButtonChecked(dialog, id) == BST_CHECKED ? '1' : '0';
  return ticked;
}

// The last N messages chosen once are ticked again in the next join, and a
// click into the count field chooses them; a newsgroup already subscribed
// keeps its message pointer when a join only changes its mode.
TEST_F(SubscribeProgramTest, TheLastMessagesChoiceIsOfferedAgainAndAJoinKeepsASubscribedPointer) {
  WriteText(data_ + "net\\confs.sel", "alt.test -000000200 f\n");
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << ProgramWindows(run_.id());
  const DWORD process = run_.id();
  HWND window = OpenOnOneEntry(frame, "Net (Newsgroups)", "lang.c");
  ASSERT_TRUE(window);
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(kJoinButton, BN_CLICKED), 0);
  HWND dialog = WaitForProcessDialog(process, "Subscribe");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(Ticked(dialog), "100");
  SendMessageA(GetDlgItem(dialog, kRetrieveLast), BM_CLICK, 0, 0);
  SetDlgItemTextA(dialog, kLastCount, "50");
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(dialog, 5000);

  // The subscribed group: the dialog offers the last 50 again; only its mode changes.
  dialog = JoinOnly(process, window, "alt.test", "Subscribe");
  ASSERT_TRUE(dialog) << ProgramWindows(process);
  EXPECT_EQ(Ticked(dialog), "010") << "the last messages, as chosen before";
  SendMessageA(GetDlgItem(dialog, IDC_JOIN_HEADERS), BM_CLICK, 0, 0);
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(dialog, 5000);

  // Everything ticked, then a click into the count field: the last N again.
  dialog = JoinOnly(process, window, "rec.food", "Subscribe");
  ASSERT_TRUE(dialog) << ProgramWindows(process);
  SendMessageA(GetDlgItem(dialog, IDC_JOIN_ALL), BM_CLICK, 0, 0);
  SendMessageA(GetDlgItem(dialog, IDC_JOIN_FULL), BM_CLICK, 0, 0);
  EXPECT_EQ(Ticked(dialog), "100");
  HWND count = GetDlgItem(dialog, kLastCount);
  SendMessageA(count, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  SendMessageA(count, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  EXPECT_EQ(Ticked(dialog), "010") << "the count field chooses its line";
  // The buttons repaint in the program's own loop: the picture waits for it.
  for (int id : {IDC_JOIN_ALL, IDC_JOIN_LAST})
    testwin::WaitUntil([&] { return !GetUpdateRect(GetDlgItem(dialog, id), nullptr, FALSE); }, 5000);
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, testtime::Scaled(5000), &answer);
  EXPECT_TRUE(testwin::SaveScreenBitmap(dialog, testwin::ScreenshotDirectory() + "subscribe_join_last.bmp"));
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(dialog, 5000);
  CloseDecliningCollection(process, window);

  EXPECT_EQ(ReadWholeFile(data_ + "net\\confs.sel"),
            "alt.test -000000200 h\ncomp.lang.c -000000050 f\nrec.food -000000050 f\n");
  CloseProgram(frame);
}

// A forum's join asks for the last N messages or the last N days, not both:
// the two lines are one group of choices.
TEST_F(SubscribeProgramTest, AForumJoinTakesTheLastDaysOrTheLastMessagesNotBoth) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << ProgramWindows(run_.id());
  const DWORD process = run_.id();
  HWND window = OpenOnOneEntry(frame, "Dvn (Forums)", "pelmora");
  ASSERT_TRUE(window);
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(kJoinButton, BN_CLICKED), 0);
  HWND dialog = WaitForProcessDialog(process, "Join");
  ASSERT_TRUE(dialog);
  SendMessageA(GetDlgItem(dialog, kRetrieveLast), BM_CLICK, 0, 0);
  EXPECT_EQ(Ticked(dialog), "010");
  SendMessageA(GetDlgItem(dialog, IDC_JOIN_DAYS), BM_CLICK, 0, 0);
  EXPECT_EQ(Ticked(dialog), "001") << "the days' line takes the tick from the messages' line";
  SetDlgItemTextA(dialog, IDC_JOIN_DAYS_COUNT, "7");
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(dialog, 5000);
  CloseDecliningCollection(process, window);

  const std::string queued = ReadWholeFile(data_ + "dvn\\dvn.bsc");
  const size_t join = queued.find("script:\tJoin forum priority:\t50 #:\tpelmora #:");
  ASSERT_NE(join, std::string::npos) << queued;
  const std::string header = queued.substr(join, queued.find_first_of("\r\n", join) - join);
  const std::string counts = " #:\t #:\t7";  // no count of messages, 7 days
  EXPECT_EQ(header.substr(header.size() - std::min(header.size(), counts.size())), counts) << header;
  CloseProgram(frame);
}

// The second tab, clicked where the window draws it above the list.
void ClickSecondTab(HWND window) {
  RECT list;
  GetWindowRect(GetDlgItem(window, kList), &list);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&list), 2);
  const int x = list.left + 70 * LOWORD(GetDialogBaseUnits()) / 4 + 8;
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, list.top - 4));
  SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, list.top - 4));
}

int CountText(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// A forum typed by name in the sections view is joined at once: its
// placeholder sections, its collection and the join itself; closing the
// window afterwards keeps them.
TEST_F(SubscribeProgramTest, AForumJoinedByNameInTheSectionsViewOutlivesTheWindow) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << ProgramWindows(run_.id());
  const DWORD process = run_.id();
  HWND window = OpenOnOneEntry(frame, "Dvn (Forums)", "");
  ASSERT_TRUE(window);
  ClickSecondTab(window);
  EXPECT_NE(testwin::WindowTitle(window).find("Subscribe/Unsubscribe - ["), std::string::npos)
      << "the sections view names its selection file";

  PostMessageA(window, WM_COMMAND, MAKEWPARAM(kJoinButton, BN_CLICKED), 0);
  HWND dialog = WaitForProcessDialog(process, "&Select Service:");
  ASSERT_TRUE(dialog) << ProgramWindows(process);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kServiceChooser))) << "the window's service only";
  char service[64] = "";
  GetDlgItemTextA(dialog, kServiceChooser, service, sizeof service);
  EXPECT_STREQ(service, "Dvn (Forums)");
  EXPECT_EQ(testwin::WindowTitle(dialog), "Join");
  SetDlgItemTextA(dialog, kJoinName, "dvn:Newforum/some topic");
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(dialog, 5000);
  ASSERT_FALSE(IsWindow(dialog)) << ProgramWindows(process);

  testwin::PaintNow(frame);
  EXPECT_TRUE(testwin::SaveScreenBitmap(frame, testwin::ScreenshotDirectory() + "subscribe_sections.bmp"));
  PostMessageA(window, WM_COMMAND, IDOK, 0);  // Close: nothing is left to apply
  testwin::WaitUntilGone(window, 5000);
  EXPECT_FALSE(IsWindow(window)) << ProgramWindows(process);

  const std::string collect = ReadWholeFile(data_ + "dvn\\confs.clt");
  const std::string selection = ReadWholeFile(data_ + "dvn\\confs.sel");
  const std::string queued = ReadWholeFile(data_ + "dvn\\dvn.bsc");
  EXPECT_NE(collect.find("Download messages"), std::string::npos) << collect;
  EXPECT_NE(collect.find("DownMessages\nnewforum\n"), std::string::npos) << collect;
  EXPECT_EQ(CountText(selection, "newforum/S"), 25) << selection;
  EXPECT_NE(queued.find("script:\tJoin forum priority:\t50 #:\tnewforum #:"), std::string::npos) << queued;
  EXPECT_NE(ReadWholeFile(data_ + "dvn\\newforum.nam").find("#forum newforum"), std::string::npos);

  // A connection joins the forum on the host, which sends its section list;
  // the sections view then shows those names, with the join's choice. The
  // run is over once its last service, whose engine hangs up, let go of the
  // connect lock: between two services the lock is free while a connection
  // still runs, and a close then is refused.
  CopyEngines();
  PostMessageA(frame, WM_COMMAND, kConnectToAll, 0);
  bool joined = false;
  for (int i = 0; i < 480 && !joined; ++i) {
    joined = ReadWholeFile(data_ + "host\\dvn\\member.lis").find("newforum") != std::string::npos &&
             ReadWholeFile(data_ + "host\\engine.log").find(" /disconnect") != std::string::npos &&
             !testfs::FileExists(data_ + "connect.lck");
    if (!joined) Sleep(250);
  }
  ASSERT_TRUE(joined) << ReadWholeFile(data_ + "host\\engine.log") << ProgramWindows(process);
  EXPECT_EQ(ReadWholeFile(data_ + "dvn\\newforum.nam"), kNewForumSections);
  window = OpenOnOneEntry(frame, "Dvn (Forums)", "");
  ASSERT_TRUE(window);
  ClickSecondTab(window);
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(window, 5000);
  EXPECT_EQ(ReadWholeFile(data_ + "dvn\\confs.sel"), "newforum/S0_General 3072\nnewforum/S1_Help 3072\n");
  CloseProgram(frame);
}

// The frame's "Join Unlisted..." without a folder: the chooser shows a
// service and cannot be changed; a name with a blank is refused and the
// dialog stays for a better one.
TEST_F(SubscribeProgramTest, JoinUnlistedFromTheMenuRefusesNamesWithBlanks) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << ProgramWindows(run_.id());
  const DWORD process = run_.id();
  PostMessageA(frame, WM_COMMAND, kJoinUnlistedCommand, 0);
  HWND dialog = WaitForProcessDialog(process, "&Select Service:");
  ASSERT_TRUE(dialog) << ProgramWindows(process);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kServiceChooser)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK))) << "no name yet";
  SetDlgItemTextA(dialog, kJoinName, "two words");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  HWND refusal = WaitForProcessDialog(process, "without blanks");
  ASSERT_TRUE(refusal) << ProgramWindows(process);
  PostMessageA(refusal, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(refusal, 5000);
  EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open";
  testwin::PaintNow(dialog);
  EXPECT_TRUE(testwin::SaveScreenBitmap(dialog, testwin::ScreenshotDirectory() + "subscribe_unlisted.bmp"));

  SetDlgItemTextA(dialog, kJoinName, "chat");
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(dialog, 5000);
  ASSERT_FALSE(IsWindow(dialog)) << ProgramWindows(process);
  EXPECT_NE(ReadWholeFile(data_ + "dvn\\dvn.bsc").find("script:\tJoin forum priority:\t50 #:\tchat #:"),
            std::string::npos);
  EXPECT_EQ(CountText(ReadWholeFile(data_ + "dvn\\confs.sel"), "chat/S"), 25);
  CloseProgram(frame);
}

// The sections' choices saved under a new name become the file shown and
// collected; Open brings the first one back.
TEST_F(SubscribeProgramTest, SavedAsSelectionsBecomeTheForumFileAndOpenReturns) {
  WriteText(data_ + "dvn\\general.nam",
            "#forum general\nMessage Sections Available:\n 0 General\n 1 Help\n"
            "Libraries Available:\n 0 Files\n");
  WriteText(data_ + "dvn\\confs.sel", "general/S0_General 1024\n");
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << ProgramWindows(run_.id());
  const DWORD process = run_.id();
  HWND window = OpenOnOneEntry(frame, "Dvn (Forums)", "");
  ASSERT_TRUE(window);
  ClickSecondTab(window);
  const int saveAs = 14680, open = 14678;
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, saveAs)));

  PostMessageA(window, WM_COMMAND, MAKEWPARAM(saveAs, BN_CLICKED), 0);
  ASSERT_TRUE(AnswerFileDialog(process, "Save As", "mine")) << ProgramWindows(process);
  // The title names the new file before the files are written: both are waited for.
  for (int i = 0; i < 200 && (testwin::WindowTitle(window).find("mine.sel") == std::string::npos ||
                              ReadWholeFile(data_ + "dvn\\mine.sel").empty());
       ++i)
    Sleep(50);
  EXPECT_NE(testwin::WindowTitle(window).find("mine.sel]"), std::string::npos) << testwin::WindowTitle(window);
  EXPECT_EQ(ReadWholeFile(data_ + "dvn\\mine.sel"), "general/S0_General 3072\ngeneral/S1_Help 2048\n");
  EXPECT_NE(ReadWholeFile(data_ + "dvn\\confs.clt").find("DownMessages\ngeneral\n 0\n"), std::string::npos)
      << ReadWholeFile(data_ + "dvn\\confs.clt");
  EXPECT_NE(ReadWholeFile(data_ + "fenwold.ini").find("mine.sel"), std::string::npos);

  PostMessageA(window, WM_COMMAND, MAKEWPARAM(open, BN_CLICKED), 0);
  ASSERT_TRUE(AnswerFileDialog(process, "Open", "confs.sel")) << ProgramWindows(process);
  testwin::WaitUntil([&] { return testwin::WindowTitle(window).find("confs.sel") != std::string::npos; }, 5000);
  EXPECT_NE(testwin::WindowTitle(window).find("confs.sel]"), std::string::npos) << testwin::WindowTitle(window);
  CloseProgram(frame);
}

// The list's row height as the window measures it.
int RowHeight() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return std::max<int>(16, metrics.tmHeight + metrics.tmExternalLeading);
}

void Click(HWND list, int x, int y) {
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// In the sections view a click on a forum's expander opens it without
// selecting, a click on a row's mark selects nothing, a click on its text
// selects it for Full; typing in the list goes to the filter.
TEST_F(SubscribeProgramTest, TheSectionsViewExpandsByItsExpanderAndTypingFilters) {
  WriteText(data_ + "dvn\\general.nam",
            "#forum general\nMessage Sections Available:\n 0 General\n 1 Help\n"
            "Libraries Available:\n 0 Files\n");
  WriteText(data_ + "dvn\\confs.sel", "general/S0_General 0\n");
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << ProgramWindows(run_.id());
  HWND window = OpenOnOneEntry(frame, "Dvn (Forums)", "");
  ASSERT_TRUE(window);
  ClickSecondTab(window);
  HWND list = GetDlgItem(window, kList);
  HWND full = GetDlgItem(window, 14691);
  const int row = RowHeight();
  Click(list, 10, row / 2);  // the expander of "general"
  EXPECT_FALSE(IsWindowEnabled(full)) << "the expander selects nothing";
  Click(list, 30, 4 * row + row / 2);  // the mark of section 1
  EXPECT_FALSE(IsWindowEnabled(full)) << "a mark selects nothing";
  Click(list, 100, 4 * row + row / 2);  // the name of section 1
  ASSERT_TRUE(IsWindowEnabled(full)) << "the forum opened, and its section was chosen";
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(14691, BN_CLICKED), reinterpret_cast<LPARAM>(full));
  testwin::PaintNow(frame);
  EXPECT_TRUE(testwin::SaveScreenBitmap(frame, testwin::ScreenshotDirectory() + "subscribe_sections_open.bmp"));

  for (char c : std::string("gen")) SendMessageA(list, WM_CHAR, static_cast<WPARAM>(c), 1);
  char filter[32] = "";
  GetDlgItemTextA(window, kFilterEdit, filter, sizeof filter);
  EXPECT_STREQ(filter, "gen");
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(window, 5000);
  EXPECT_EQ(ReadWholeFile(data_ + "dvn\\confs.sel"), "general/S0_General 2048\ngeneral/S1_Help 3072\n");
  CloseProgram(frame);
}

// A joined forum's sections in the sections view: Full on its heading, then
// Header and None on two of its sections, give the collection file its
// actions; a connection asks our engine for exactly those and the forum's
// waiting messages come down. None on the heading leaves nothing to collect.
// The window's Header asks for the sections' roots (a join's headers-only
// choice asks for their headers).
TEST_F(SubscribeProgramTest, FullHeaderAndNoneGiveTheCollectionAndAConnectionAsksForIt) {
  WriteText(data_ + "dvn\\general.nam",
            "#forum general\nMessage Sections Available:\n 0 General\n 1 Help\n 2 News\n"
            "Libraries Available:\n 0 Files\n");
  WriteText(data_ + "dvn\\confs.sel", "general/S0_General 2048\ngeneral/S1_Help 2048\ngeneral/S2_News 2048\n");
  CopyEngines();
  WriteText(data_ + "host\\dvn\\member.lis", "general\n");
  CreateDirectoryA((data_ + "host\\dvn\\folders").c_str(), nullptr);
  CreateDirectoryA((data_ + "host\\dvn\\folders\\general").c_str(), nullptr);
  for (const char* name : {"001.txt", "002.txt"})
    WriteText(data_ + "host\\dvn\\folders\\general\\" + name,
              ImportMessageText({"dvn:general/general", 0, "host", "Sat, 12 Dec 2026 10:00", 0},
                                "Subject: Waiting " + std::string(name) + "\r\n\r\nA message of the forum.\r\n"));
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << ProgramWindows(run_.id());
  const DWORD process = run_.id();
  const int row = RowHeight();
  auto openSections = [&]() -> HWND {
    HWND window = OpenOnOneEntry(frame, "Dvn (Forums)", "");
    if (!window) return nullptr;
    ClickSecondTab(window);
    Click(GetDlgItem(window, kList), 10, row / 2);  // the forum's expander
    return window;
  };
  auto button = [](HWND window, int id) {
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
  };
  constexpr int kFull = 14691, kHeader = 14692, kNone = 14693;
  HWND window = openSections();
  ASSERT_TRUE(window) << ProgramWindows(process);
  HWND list = GetDlgItem(window, kList);
  // Rows: the heading, its two special rows, then the sections.
  Click(list, 100, row / 2);
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(window, kFull))) << "the heading is chosen";
  button(window, kFull);
  Click(list, 100, 4 * row + row / 2);
  button(window, kHeader);
  Click(list, 100, 5 * row + row / 2);
  button(window, kNone);
  testwin::PaintNow(frame);
  EXPECT_TRUE(testwin::SaveScreenBitmap(frame, testwin::ScreenshotDirectory() + "subscribe_modes.bmp"));
  PostMessageA(window, WM_COMMAND, IDOK, 0);  // Close
  testwin::WaitUntilGone(window, 5000);
  ASSERT_FALSE(IsWindow(window)) << ProgramWindows(process);

  // Full on the heading also asks for the waiting messages and the user's
  // own (0x1100); the sections keep those when their mode changes.
  EXPECT_EQ(ReadWholeFile(data_ + "dvn\\confs.sel"),
            "general/S0_General 7424\ngeneral/S1_Help 14592\ngeneral/S2_News 6400\n");
  const std::string collect = ReadWholeFile(data_ + "dvn\\confs.clt");
  EXPECT_EQ(collect,
            ";-; id:\tdemo type:\tscript script:\tDownload roots priority:\t90 #:\tgeneral #:\t 1 y\n"
            "DownRoots\ngeneral\n 1 y\n"
            ";-; id:\tdemo type:\tscript script:\tDownload messages priority:\t90 #:\tgeneral #:\t 0 y\n"
            "DownMessages\ngeneral\n 0 y\n");

  PostMessageA(frame, WM_COMMAND, kConnectToAll, 0);
  // Connect to All runs each service in turn, the last one's engine told to
  // hang up; the run is over once that service let go of the connect lock
  // (a close meanwhile is refused: a connection runs).
  bool collected = false;
  for (int i = 0; i < 480 && !collected; ++i) {
    collected = testfs::FileExists(data_ + "host\\dvn\\folders\\general\\delivered\\002.txt") &&
                ReadWholeFile(data_ + "host\\engine.log").find(" /disconnect") != std::string::npos &&
                !testfs::FileExists(data_ + "connect.lck");
    if (!collected) Sleep(250);
  }
  ASSERT_TRUE(collected) << ReadWholeFile(data_ + "host\\engine.log") << ProgramWindows(process);
  const std::string sent = ReadWholeFile(data_ + "host\\dvn\\sent.log");
  EXPECT_NE(sent.find("DownRoots \"1\", \"general\", \" 1 y\""), std::string::npos) << sent;
  EXPECT_NE(sent.find("DownMessages \"2\", \"general\", \" 0 y\""), std::string::npos) << sent;
  EXPECT_EQ(CountText(sent, "DownHeaders") + CountText(sent, "DownMessages") + CountText(sent, "DownRoots"), 2)
      << "one request per mode: " << sent;

  // None on the heading clears every choice of the forum.
  window = openSections();
  ASSERT_TRUE(window) << ProgramWindows(process);
  Click(GetDlgItem(window, kList), 100, row / 2);
  button(window, kNone);
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(window, 5000);
  ASSERT_FALSE(IsWindow(window)) << ProgramWindows(process);
  EXPECT_EQ(ReadWholeFile(data_ + "dvn\\confs.sel"),
            "general/S0_General 2048\ngeneral/S1_Help 2048\ngeneral/S2_News 2048\n");
  EXPECT_EQ(ReadWholeFile(data_ + "dvn\\confs.clt"), "");
  CloseProgram(frame);
}

// A child's place in its parent's client area.
RECT PlaceOf(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The window as it stands on the screen once it has painted what it had to,
// without asking it to paint anything again: one colour a pixel, by rows.
std::vector<COLORREF> ScreenAsLeft(HWND window, RECT* client) {
  testwin::WaitUntil([&] { return !GetUpdateRect(window, nullptr, FALSE); }, 5000);
  // The region empties as the paint begins; the program answers a sent
  // message only once the paint has drawn.
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, testtime::Scaled(5000), &answer);
  GetClientRect(window, client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  const int width = client->right, height = client->bottom;
  std::vector<COLORREF> pixels;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  if (BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY)) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(memory, x, y));
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Opened from the menu on a data directory with two services, the window's
// first paint already has the service chooser above the filter and the
// command buttons in their column beside the list.
TEST_F(SubscribeProgramTest, TheFirstPaintHoldsTheServiceRowAndTheButtons) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << ProgramWindows(run_.id());
  PostMessageA(frame, WM_COMMAND, kSubscribeCommand, 0);
  HWND window = WaitForChild(frame, "Harrow Mild");
  ASSERT_TRUE(window);
  RECT client;
  ScreenAsLeft(window, &client);
  HWND chooser = GetDlgItem(window, kServiceChooser);
  ASSERT_TRUE(IsWindowVisible(chooser)) << "two services: the chooser is offered";
  const RECT service = PlaceOf(chooser), filter = PlaceOf(GetDlgItem(window, kFilterEdit));
  const RECT list = PlaceOf(GetDlgItem(window, kList)), join = PlaceOf(GetDlgItem(window, kJoinButton));
  EXPECT_LE(service.bottom, filter.top) << "the service row stands above the filter";
  EXPECT_GE(service.right - service.left, filter.right - filter.left) << "the chooser reaches the filter's right";
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, kJoinButton)));
  EXPECT_GE(join.left, list.right) << "the buttons stand right of the list";
  EXPECT_EQ(join.top, list.top);
  EXPECT_GT(join.right - join.left, 40);
  EXPECT_TRUE(testwin::SaveWindowPng(window, testwin::ScreenshotDirectory() + "subscribe_first_paint.png"));
  CloseProgram(frame);
}

// Typing a filter changes the "Showing" line: what the window leaves on the
// screen is what it draws when painted whole, not the new count over the old.
TEST_F(SubscribeProgramTest, TheShowingLineIsRedrawnCleanAfterAFilter) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << ProgramWindows(run_.id());
  HWND window = OpenOnOneEntry(frame, "Net (Newsgroups)", "");
  ASSERT_TRUE(window) << ProgramWindows(run_.id());
  HWND filter = GetDlgItem(window, kFilterEdit);
  RECT client;
  ScreenAsLeft(window, &client);
  const RECT edit = PlaceOf(filter), list = PlaceOf(GetDlgItem(window, kList));
  // A click in the filter, then the keys, through the program's own loop.
  PostMessageA(filter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  PostMessageA(filter, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  for (char c : std::string("lang")) PostMessageA(filter, WM_CHAR, static_cast<WPARAM>(c), 1);
  char typed[32] = "";
  for (int i = 0; i < 100 && std::string(typed) != "lang"; ++i) {
    Sleep(50);
    GetDlgItemTextA(window, kFilterEdit, typed, sizeof typed);
  }
  ASSERT_STREQ(typed, "lang");
  const std::vector<COLORREF> left = ScreenAsLeft(window, &client);
  testwin::PaintNow(window);
  const std::vector<COLORREF> whole = ScreenAsLeft(window, &client);
  ASSERT_EQ(left.size(), whole.size());
  ASSERT_FALSE(left.empty());
  int differing = 0;
  for (int y = edit.bottom; y < list.top; ++y)
    for (int x = 0; x < client.right; ++x)
      if (left[static_cast<size_t>(y) * client.right + x] != whole[static_cast<size_t>(y) * client.right + x])
        ++differing;
  EXPECT_EQ(differing, 0) << "pixels of the status line left from before the filter";
  EXPECT_TRUE(testwin::SaveWindowPng(window, testwin::ScreenshotDirectory() + "subscribe_filtered.png"));
  CloseProgram(frame);
}

// The Subscribed tab of a newsgroup service lists the groups of its
// selection file, one the list no longer offers included; each row's pointer
// dialog shows that group's pointer.
TEST_F(SubscribeProgramTest, TheSubscribedTabListsTheSelectedNewsgroups) {
  WriteText(data_ + "net\\confs.sel", "comp.lang.c -000000050 f\nnews.gone 0000000007 h\n");
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << ProgramWindows(run_.id());
  const DWORD process = run_.id();
  HWND window = OpenOnOneEntry(frame, "Net (Newsgroups)", "");
  ASSERT_TRUE(window) << ProgramWindows(process);
  RECT list = PlaceOf(GetDlgItem(window, kList));
  const int x = list.left + 70 * LOWORD(GetDialogBaseUnits()) / 4 + 8;
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, list.top - 4));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, list.top - 4));
  const int row = RowHeight();
  HWND pointer = GetDlgItem(window, 14694);
  auto pointerOfRow = [&](int at) -> std::string {
    HWND listWindow = GetDlgItem(window, kList);
    // Posted after the tab's click, the row's click finds the tab's rows.
    // The button is read once the program took both clicks: until the tab's
    // click it still shows the other tab's choice, and after a dialog the
    // row chosen before.
    PostMessageA(listWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, at * row + row / 2));
    PostMessageA(listWindow, WM_LBUTTONUP, 0, MAKELPARAM(60, at * row + row / 2));
    run_.Idle();
    if (!IsWindowEnabled(pointer)) return "no row";
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(14694, BN_CLICKED), reinterpret_cast<LPARAM>(pointer));
    HWND dialog = WaitForProcessDialog(process, "Messages posted after the message pointer");
    if (!dialog) return "no dialog";
    char text[32] = "";
    GetDlgItemTextA(dialog, kLastCount, text, sizeof text);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    testwin::WaitUntilGone(dialog, 5000);
    return text;
  };
  EXPECT_EQ(pointerOfRow(0), "-000000050");
  EXPECT_EQ(pointerOfRow(1), "0000000007");
  EXPECT_TRUE(testwin::SaveWindowPng(window, testwin::ScreenshotDirectory() + "subscribe_subscribed.png"));
  CloseProgram(frame);
}

// The window opens where the user last left it, in this run and the next.
TEST_F(SubscribeProgramTest, TheWindowKeepsItsPlace) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << ProgramWindows(run_.id());
  PostMessageA(frame, WM_COMMAND, kSubscribeCommand, 0);
  HWND window = WaitForChild(frame, "Harrow Mild");
  ASSERT_TRUE(window);
  SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  MoveWindow(window, 30, 40, 520, 380, TRUE);
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(window, 5000);
  ASSERT_FALSE(IsWindow(window));

  PostMessageA(frame, WM_COMMAND, kSubscribeCommand, 0);
  window = WaitForChild(frame, "Harrow Mild");
  ASSERT_TRUE(window);
  RECT r;
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right - r.left, 520);
  EXPECT_EQ(r.bottom - r.top, 380);
  CloseProgram(frame);
  EXPECT_NE(ReadWholeFile(data_ + "demo.ini").find("Subscribe=30 40 520 380"), std::string::npos)
      << ReadWholeFile(data_ + "demo.ini");
}

// Update List on the Internet service asks what to collect and queues the
// collection as chosen.
TEST_F(SubscribeProgramTest, UpdateListAsksWhatToCollectAndQueuesIt) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame) << ProgramWindows(run_.id());
  const DWORD process = run_.id();
  HWND window = OpenOnOneEntry(frame, "Net (Newsgroups)", "lang.c");
  ASSERT_TRUE(window);
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_SUB_UPDATE, BN_CLICKED), 0);
  HWND dialog = WaitForProcessDialog(process, "Update Newsgroups");
  ASSERT_TRUE(dialog) << ProgramWindows(process);
  // The list holds groups: both pairs offered; new only takes names only.
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_REFRESH_NEW)));
  SendMessageA(GetDlgItem(dialog, IDC_REFRESH_NEW), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_REFRESH_DESCRIPTIONS)));
  SendMessageA(GetDlgItem(dialog, IDC_REFRESH_ALL), BM_CLICK, 0, 0);
  SendMessageA(GetDlgItem(dialog, IDC_REFRESH_DESCRIPTIONS), BM_CLICK, 0, 0);
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  HWND told = WaitForProcessDialog(process, "The list will be updated on the next connection.");
  ASSERT_TRUE(told) << ProgramWindows(process);
  PostMessageA(told, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(told, 5000);
  const std::string queued = ReadWholeFile(data_ + "net\\net.bsc");
  EXPECT_NE(queued.find("RefreshNewsgroups"), std::string::npos) << queued;
  EXPECT_NE(queued.find("desc.lis"), std::string::npos) << "descriptions asked for\n" << queued;
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(window, 5000);
  CloseProgram(frame);
}

}  // namespace

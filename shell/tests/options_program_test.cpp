// The Options dialog in the real program: opened by the menu's command
// through the frame, a few settings changed on their pages, OK, and the
// user's INI file and the frame showing the change.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/virtual_array.h"
#include "msgbase/conf_list.h"
#include "msgbase/user_folders.h"
#include "shell/options_preview.h"
#include "tests/support/comms_setup.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/user_files.h"
#include "tests/support/window_fixture.h"

namespace {

using testfs::ReadWholeFile;
using testwin::WindowsPath;

constexpr int kOptionsCommand = 1692;  // the menu's "Options..."
constexpr int kTabs = 4391;
constexpr UINT kTabSelectPage = 0x8005, kTabPageCount = 0x8003;
constexpr int kEditorWidth = 4389;
constexpr int kStatusBarBox = 4494;
constexpr int kToolbarButtons = 4188;
constexpr int kToolbarRemove = 4413;
constexpr int kOldPassword = 4106, kNewPassword = 4104, kVerifyPassword = 4482;

void WriteText(const std::string& path, const std::string& text) {
  ASSERT_TRUE(testfs::WriteWholeFile(path, text)) << path;
}

using testwin::WaitForProcessDialog;

using testwin::WaitUntilGone;
using testwin::WaitUntilHidden;

class OptionsProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = root_.path() + "program\\";
    data_ = root_.path() + "data\\";
    for (const std::string& dir : {program_, data_, data_ + "net", data_ + "dvn"})
      CreateDirectoryA(dir.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(WindowsPath(PL32_EXE).c_str(), (program_ + "pl32.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(WindowsPath(IMPORT32_EXE).c_str(), (program_ + "import32.exe").c_str(), FALSE));
    WriteText(program_ + "fenwold.ini", "[Fenwold]\r\nPath=" + data_ + "\r\n");
    WriteText(data_ + "fenwold.ini", "[Main]\r\nNew Users=0\r\nPoll Period=17\r\n");
    WriteText(data_ + "net\\net.cnf", "; net\r\n");
    WriteText(data_ + "dvn\\dvn.cnf", "; dvn\r\n");
    WriteText(data_ + "security.ww", "demo 0x9021\r\n");
    // The user and the program's folder list, whose folders the Read Order page offers.
    VirtualArray list("conf", sizeof(ConfRec));
    ConfRec rec = {};
    std::strcpy(rec.name, "quorl:chat/main");
    std::strcpy(rec.baseName, "quorl\\chat\\main");
    list.Append(&rec);
    ASSERT_TRUE(testdemo::WriteDemoFolders(data_, list));
    WriteText(data_ + "demo.ini",
              "[Main]\r\nStatus Bar=1\r\nTip Of The Day=0\r\nWarn On Replys=0\r\nRight Margin=72\r\n"
              "[Tools]\r\nButtons=1692 1453 1135\r\n");
  }

  HWND StartProgram(const std::string& user = "demo", const std::string& password = "secret") {
    return run_.Start(program_, user + " " + password + " /nowin /NOBMP");
  }

  HWND OpenOptions(HWND frame) {
    PostMessageA(frame, WM_COMMAND, kOptionsCommand, 0);  // as the menu bar sends it
    return WaitForProcessDialog(run_.id(), "Options");
  }

  void Close(HWND frame) {
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(run_.handle(), testtime::Scaled(30000)), static_cast<DWORD>(WAIT_OBJECT_0));
  }

  testfs::TempDir root_{"optprog"};
  std::string program_, data_;
  testproc::Program run_;  // after the directory: the program ends before it goes
};

std::string IniValue(const std::string& path, const char* section, const char* key) {
  char value[512] = "";
  GetPrivateProfileStringA(section, key, "<none>", value, sizeof value, path.c_str());
  return value;
}

int StatusBarHeight(HWND frame) {
  HWND bar = FindWindowExA(frame, nullptr, "Quillon", nullptr);
  RECT r{};
  if (bar) GetWindowRect(bar, &r);
  return bar ? static_cast<int>(r.bottom - r.top) : -1;
}

TEST_F(OptionsProgramTest, SettingsChangedOnThePagesAreStoredAndShownOnOk) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  ASSERT_GT(StatusBarHeight(frame), 0);
  HWND dialog = OpenOptions(frame);
  ASSERT_TRUE(dialog) << "the menu's command opens Options";
  HWND tabs = GetDlgItem(dialog, kTabs);
  const LRESULT pages = SendMessageA(tabs, kTabPageCount, 0, 0);
  EXPECT_EQ(pages, 11) << "the administrator sees the System page too";
  for (LRESULT page = 0; page < pages; ++page) {
    SendMessageA(tabs, kTabSelectPage, static_cast<WPARAM>(page), 0);
    testwin::PaintNow(dialog);
    char name[64];
    std::snprintf(name, sizeof name, "options_page_%02d.bmp", static_cast<int>(page));
    EXPECT_TRUE(testwin::SaveScreenBitmap(dialog, testwin::ScreenshotDirectory() + name));
  }

  // Editor: a width beyond the range; Display: no status bar; Toolbar: the
  // first button removed.
  SetDlgItemTextA(dialog, kEditorWidth, "120");
  SendMessageA(GetDlgItem(dialog, kStatusBarBox), BM_SETCHECK, BST_UNCHECKED, 0);
  HWND buttons = GetDlgItem(dialog, kToolbarButtons);
  const LRESULT count = SendMessageA(buttons, LB_GETCOUNT, 0, 0);
  ASSERT_GE(count, 2);
  std::string kept;  // the list as stored after its first button goes
  for (LRESULT i = 1; i < count; ++i)
    kept +=
        (kept.empty() ? "" : " ") + std::to_string(SendMessageA(buttons, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  SendMessageA(buttons, LB_SETCURSEL, 0, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kToolbarRemove, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, kToolbarRemove)));
  EXPECT_EQ(SendMessageA(buttons, LB_GETCOUNT, 0, 0), count - 1);
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  WaitUntilGone(dialog);
  EXPECT_FALSE(IsWindow(dialog));

  const std::string ini = data_ + "demo.ini";
  EXPECT_EQ(IniValue(ini, "Main", "Right Margin"), "80");
  EXPECT_EQ(IniValue(ini, "Main", "Status Bar"), "NO");
  EXPECT_EQ(IniValue(ini, "Tools", "Buttons"), kept);
  EXPECT_EQ(IniValue(data_ + "fenwold.ini", "Main", "Poll Period"), "17");
  EXPECT_EQ(StatusBarHeight(frame), 0) << "the frame is laid out without its status bar";
  Close(frame);
}

// The "[Service ...]" section names of a settings file, in order.
std::vector<std::string> ServiceSections(const std::string& text) {
  std::vector<std::string> names;
  for (size_t at = text.find("[Service "); at != std::string::npos; at = text.find("[Service ", at + 1))
    names.push_back(text.substr(at, text.find(']', at) - at + 1));
  return names;
}

// OK with nothing changed writes no section for a service whose fields the
// pages only showed (the Editor page's quoting service, the Users page's
// service), a mail system beside the others included.
TEST_F(OptionsProgramTest, OkWithNothingChangedAddsNoServiceSection) {
  CreateDirectoryA((data_ + "ccmail").c_str(), nullptr);
  WriteText(data_ + "ccmail\\ccmail.cnf", "; ccmail\r\n");
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  HWND dialog = OpenOptions(frame);
  ASSERT_TRUE(dialog);
  const std::string before = ReadWholeFile(data_ + "demo.ini");
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  WaitUntilGone(dialog);
  EXPECT_FALSE(IsWindow(dialog));
  const std::string after = ReadWholeFile(data_ + "demo.ini");
  EXPECT_EQ(ServiceSections(after), ServiceSections(before)) << after;
  Close(frame);
}

// A wrong old password is refused before anything is stored, and the dialog
// stays open for another try.
TEST_F(OptionsProgramTest, AWrongOldPasswordStoresNothingAndKeepsTheDialog) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  HWND dialog = OpenOptions(frame);
  ASSERT_TRUE(dialog);
  const std::string before = ReadWholeFile(data_ + "demo.ini");
  SetDlgItemTextA(dialog, kEditorWidth, "50");
  SetDlgItemTextA(dialog, kOldPassword, "wrong");
  SetDlgItemTextA(dialog, kNewPassword, "new");
  SetDlgItemTextA(dialog, kVerifyPassword, "new");
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  HWND box = WaitForProcessDialog(run_.id(), "That is not your current password");
  ASSERT_TRUE(box);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  WaitUntilHidden(box);
  EXPECT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog));
  EXPECT_EQ(ReadWholeFile(data_ + "demo.ini"), before);

  // The old password in other letters is not the password: refused as well.
  SetDlgItemTextA(dialog, kOldPassword, "SECRET");
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  box = WaitForProcessDialog(run_.id(), "That is not your current password");
  ASSERT_TRUE(box) << "case counts in the old password";
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  WaitUntilHidden(box);
  EXPECT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog));
  EXPECT_EQ(ReadWholeFile(data_ + "demo.ini"), before);

  // Exactly as held: the change goes through.
  SetDlgItemTextA(dialog, kOldPassword, "secret");
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  WaitUntilGone(dialog);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(IniValue(data_ + "demo.ini", "Main", "Right Margin"), "50");
  Close(frame);
}

// Proxy Setup from the menu: a type brings its usual port, and OK writes the
// program's keys with the password scrambled.
TEST_F(OptionsProgramTest, ProxySetupWritesTheProgramsKeys) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  PostMessageA(frame, WM_COMMAND, 1995, 0);
  HWND dialog = WaitForProcessDialog(run_.id(), "Proxy Setup");
  ASSERT_TRUE(dialog);
  HWND type = GetDlgItem(dialog, 14753);
  EXPECT_EQ(SendMessageA(type, CB_GETCURSEL, 0, 0), 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 14754)));
  SendMessageA(type, CB_SETCURSEL, 2, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(14753, CBN_SELCHANGE), reinterpret_cast<LPARAM>(type));
  char port[16] = "";
  GetDlgItemTextA(dialog, 14755, port, sizeof port);
  EXPECT_STREQ(port, "1080");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 14757)));
  SetDlgItemTextA(dialog, 14754, "gate.example");
  SetDlgItemTextA(dialog, 14757, "hidden");
  testwin::PaintNow(dialog);
  EXPECT_TRUE(testwin::SaveScreenBitmap(dialog, testwin::ScreenshotDirectory() + "proxy_setup.bmp"));
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  WaitUntilGone(dialog);
  const std::string ini = data_ + "fenwold.ini";
  EXPECT_EQ(IniValue(ini, "Main", "Proxy Type"), "2");
  EXPECT_EQ(IniValue(ini, "Main", "Proxy Server"), "gate.example");
  EXPECT_EQ(IniValue(ini, "Main", "Proxy Port"), "1080");
  const std::string password = IniValue(ini, "Main", "Proxy Password");
  EXPECT_EQ(password[0], '$');
  EXPECT_EQ(password.find("hidden"), std::string::npos);
  Close(frame);
}

bool FileHolds(const std::string& path, const std::string& text) {
  std::string bytes = ReadWholeFile(path);
  for (char& c : bytes) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return bytes.find(text) != std::string::npos;
}

// New Folder from the menu: a blank of the group becomes "_", the import
// program makes the folder, and the same name again is refused.
TEST_F(OptionsProgramTest, NewFolderIsMadeByTheImportProgram) {
  // A local folder "old/fld" beside the fixture's.
  VirtualArray list("conf", sizeof(ConfRec));
  for (const char* name : {"quorl:chat/main", "old/fld"}) {
    ConfRec rec = {};
    std::strcpy(rec.name, name);
    std::strcpy(rec.baseName, std::strcmp(name, "old/fld") == 0 ? "old\\fld" : "quorl\\chat\\main");
    list.Append(&rec);
  }
  ASSERT_TRUE(testdemo::WriteDemoFolders(data_, list));
  WritePrivateProfileStringA("Main", "User Flags", "1", (data_ + "demo.ini").c_str());  // new folders joined
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  // The MessageBase window, whose list shows the folders.
  PostMessageA(frame, WM_COMMAND, 1163, 0);
  HWND mbwList = nullptr;
  for (int i = 0; i < testtime::ScaledCount(200) && !mbwList; ++i) {
    HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
    HWND mbw = client ? FindWindowExA(client, nullptr, "Old Harl", nullptr) : nullptr;
    mbwList = mbw ? GetDlgItem(mbw, 4084) : nullptr;
    if (!mbwList) Sleep(50);
  }
  ASSERT_TRUE(mbwList);
  const LRESULT linesBefore = SendMessageA(mbwList, LB_GETCOUNT, 0, 0);
  // A command that reaches the frame while the new window is still being set
  // up can go unheard under load: once the program is idle, and only while
  // none of its dialogs is open, it is sent again.
  run_.Idle();
  PostMessageA(frame, WM_COMMAND, 1874, 0);
  HWND dialog = WaitForProcessDialog(run_.id(), "Create New Folder", 10000);
  for (int again = 0; again < 2 && !dialog; ++again) {
    run_.Idle();
    if (!WaitForProcessDialog(run_.id(), "", 500)) PostMessageA(frame, WM_COMMAND, 1874, 0);
    dialog = WaitForProcessDialog(run_.id(), "Create New Folder", 10000);
  }
  ASSERT_TRUE(dialog);
  HWND services = GetDlgItem(dialog, 4138);
  const LRESULT local =
      SendMessageA(services, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("local"));
  ASSERT_NE(local, CB_ERR);
  SendMessageA(services, CB_SETCURSEL, static_cast<WPARAM>(local), 0);
  SetDlgItemTextA(dialog, 4292, "old");
  SetDlgItemTextA(dialog, 4157, "fld");
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  HWND refusal = WaitForProcessDialog(run_.id(), "A folder already exists with the name you have chosen.");
  ASSERT_TRUE(refusal) << "an existing name is refused";
  PostMessageA(refusal, WM_COMMAND, IDOK, 0);
  WaitUntilHidden(refusal);
  char typed[16] = "";
  GetDlgItemTextA(dialog, 4157, typed, sizeof typed);
  EXPECT_STREQ(typed, "fld") << "nothing was queued: the name stays for another try";
  SetDlgItemTextA(dialog, 4292, "my group");
  SetDlgItemTextA(dialog, 4157, "fld");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
  testwin::PaintNow(dialog);
  EXPECT_TRUE(testwin::SaveScreenBitmap(dialog, testwin::ScreenshotDirectory() + "new_folder.bmp"));
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  // The import program takes the queued line and adds the folder to the list.
  bool made = false;
  for (int i = 0; i < testtime::ScaledCount(300) && !made; ++i) {
    made = FileHolds(data_ + "conf.ww", "my_group/fld");
    if (!made) Sleep(100);
  }
  EXPECT_TRUE(made) << "the folder list never got my_group/fld";
  char folder[16] = "x";
  for (int i = 0; i < testtime::ScaledCount(100) && folder[0]; ++i) {  // the import may finish before the dialog has gone on
    GetDlgItemTextA(dialog, 4157, folder, sizeof folder);
    if (folder[0]) Sleep(50);
  }
  EXPECT_STREQ(folder, "") << "the dialog stays for further folders";
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(dialog);
  bool listed = false;
  for (int i = 0; i < testtime::ScaledCount(300) && !listed; ++i) {
    listed = SendMessageA(mbwList, LB_GETCOUNT, 0, 0) > linesBefore;
    if (!listed) Sleep(100);
  }
  EXPECT_TRUE(listed) << "the MessageBase window lists the new folder, joined";
  if (HWND import = FindWindowA("PLCheckClass", nullptr)) PostMessageA(import, WM_CLOSE, 0, 0);
  Close(frame);
}

// Comms Setup from the menu asks for the service first, among the services
// that have connection settings.
TEST_F(OptionsProgramTest, CommsSetupAsksForTheService) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  PostMessageA(frame, WM_COMMAND, 1135, 0);
  HWND dialog = WaitForProcessDialog(run_.id(), "Comms Setup");
  ASSERT_TRUE(dialog);
  HWND list = GetDlgItem(dialog, 4138);
  ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
  // dvn and net (another process's list texts do not cross; their lengths do).
  EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 0, 0), 3);
  EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 1, 0), 3);
  testwin::PaintNow(dialog);
  EXPECT_TRUE(testwin::SaveScreenBitmap(dialog, testwin::ScreenshotDirectory() + "select_service.bmp"));
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(dialog);
  EXPECT_FALSE(IsWindow(dialog));
  Close(frame);
}

// Apply stores at once and Cancel afterwards takes nothing back; an emptied
// reading order removes the order file.
TEST_F(OptionsProgramTest, ApplyThenCancelKeepsWhatWasAppliedAndAnEmptyOrderGoes) {
  WriteText(data_ + "demo.odr", "quorl:chat/*\r\n");
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  HWND dialog = OpenOptions(frame);
  ASSERT_TRUE(dialog);
  HWND order = GetDlgItem(dialog, 4497);
  ASSERT_EQ(SendMessageA(order, LB_GETCOUNT, 0, 0), 1);
  SendMessageA(order, LB_SETSEL, TRUE, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(4190, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 4190)));
  EXPECT_EQ(SendMessageA(order, LB_GETCOUNT, 0, 0), 0);
  SetDlgItemTextA(dialog, kEditorWidth, "25");
  HWND apply = GetDlgItem(dialog, 14246);
  EXPECT_TRUE(IsWindowEnabled(apply)) << "a change enables Apply";
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(14246, BN_CLICKED), reinterpret_cast<LPARAM>(apply));
  EXPECT_FALSE(IsWindowEnabled(apply));
  EXPECT_EQ(IniValue(data_ + "demo.ini", "Main", "Right Margin"), "40");
  EXPECT_EQ(GetFileAttributesA((data_ + "demo.odr").c_str()), INVALID_FILE_ATTRIBUTES);
  SetDlgItemTextA(dialog, kEditorWidth, "66");
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(dialog);
  EXPECT_EQ(IniValue(data_ + "demo.ini", "Main", "Right Margin"), "40");
  Close(frame);
}

}  // namespace

namespace {

// The "net" service's settings as a user left them, with the dial-up
// entry and a MIME choice that the IMAP dialog has no box for.
void WriteNetSection(const std::string& ini) {
  const char* lines[][2] = {{"Pop3 Enabled", "YES"}, {"Pop3 Server", "pop.example"},
                            {"Ras Dial", "YES"},     {"Ras Entry", "Entry07"},
                            {"Mime", "YES"},         {"Auto Terminate Time", "0"},
                            {"Real Name", "Ann"},    {"Email Address", "ann@example.org"}};
  for (const auto& line : lines) WritePrivateProfileStringA("Service net", line[0], line[1], ini.c_str());
}

int SectionKeyCount(const std::string& ini, const char* section) {
  std::vector<char> keys(32768);
  const DWORD length = GetPrivateProfileSectionA(section, keys.data(), static_cast<DWORD>(keys.size()), ini.c_str());
  int count = 0;
  for (DWORD i = 0; i < length; i += static_cast<DWORD>(std::strlen(keys.data() + i)) + 1) ++count;
  return count;
}

}  // namespace

// Comms Setup for the Internet service opens Internet Setup: the dial-up
// page lists the phone book's twelve entries (more than the first call has
// room for), selects the stored entry with its user from the book, the IMAP
// dialog's OK leaves MIME alone, and OK writes the whole table.
TEST_F(OptionsProgramTest, CommsSetupForNetEditsTheInternetSettings) {
  ASSERT_TRUE(CopyFileA(WindowsPath(RASAPI32_DLL).c_str(), (program_ + "rasapi32.dll").c_str(), FALSE));
  std::string book;
  for (int i = 1; i <= 12; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "Entry%02d|555-01%02d|modem|%s|%s\r\n", i, i, i == 7 ? "dialer" : "",
                  i == 7 ? "pw7" : "");
    book += line;
  }
  WriteText(root_.path() + "book.txt", book);
  SetEnvironmentVariableA("RAS_STANDIN_BOOK", (root_.path() + "book.txt").c_str());
  SetEnvironmentVariableA("RAS_STANDIN_LOG", (root_.path() + "ras.log").c_str());
  const std::string ini = data_ + "fenwold.ini";
  WriteNetSection(ini);
  HWND frame = StartProgram();
  SetEnvironmentVariableA("RAS_STANDIN_BOOK", nullptr);
  SetEnvironmentVariableA("RAS_STANDIN_LOG", nullptr);
  ASSERT_TRUE(frame);
  HWND dialog = testwin::OpenCommsSetup(run_.id(), frame, "net", "Internet Setup - net");
  ASSERT_TRUE(dialog) << "net's setup, through the chooser";

  HWND entries = GetDlgItem(dialog, 5855);
  EXPECT_EQ(SendMessageA(entries, CB_GETCOUNT, 0, 0), 12);
  EXPECT_EQ(SendMessageA(entries, CB_GETCURSEL, 0, 0), 6) << "the stored entry";
  char text[64] = "";
  GetDlgItemTextA(dialog, 5857, text, sizeof text);
  EXPECT_STREQ(text, "dialer") << "the phone book's user";
  EXPECT_EQ(IsDlgButtonChecked(dialog, 5856), BST_CHECKED);
  EXPECT_TRUE(IsWindowEnabled(entries));
  HWND type = GetDlgItem(dialog, 14351);
  EXPECT_EQ(SendMessageA(type, CB_GETCURSEL, 0, 0), 1) << "POP3";
  GetDlgItemTextA(dialog, 14353, text, sizeof text);
  EXPECT_STREQ(text, "pop.example");
  for (int page = 0; page < 5; ++page) {
    SendDlgItemMessageA(dialog, kTabs, kTabSelectPage, static_cast<WPARAM>(page), 0);
    testwin::PaintNow(dialog);
    EXPECT_TRUE(
        testwin::SaveScreenBitmap(dialog, testwin::ScreenshotDirectory() + "net_page" + std::to_string(page) + ".bmp"));
  }
  SendDlgItemMessageA(dialog, kTabs, kTabSelectPage, 0, 0);

  // IMAP's advanced dialog: OK there keeps MIME as it was.
  SendMessageA(type, CB_SETCURSEL, 0, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(14351, CBN_SELCHANGE), reinterpret_cast<LPARAM>(type));
  PostMessageA(dialog, WM_COMMAND, 14354, 0);
  HWND advanced = WaitForProcessDialog(run_.id(), "Advanced Mail Options");
  ASSERT_TRUE(advanced);
  testwin::PaintNow(advanced);
  EXPECT_TRUE(testwin::SaveScreenBitmap(advanced, testwin::ScreenshotDirectory() + "net_advanced_imap.bmp"));
  GetDlgItemTextA(advanced, 14361, text, sizeof text);
  EXPECT_STREQ(text, "143");
  PostMessageA(advanced, WM_COMMAND, IDOK, 0);
  WaitUntilGone(advanced);

  // SMTP receiving with a server; the outgoing field says it uses the incoming one.
  SendMessageA(type, CB_SETCURSEL, 2, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(14351, CBN_SELCHANGE), reinterpret_cast<LPARAM>(type));
  GetDlgItemTextA(dialog, 14352, text, sizeof text);
  EXPECT_STREQ(text, "<Using Incoming Server Address>");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 5774)));
  SetDlgItemTextA(dialog, 14353, "mx.example");
  SetDlgItemTextA(dialog, 4308, "staff");
  PostMessageA(dialog, WM_COMMAND, 14354, 0);
  advanced = WaitForProcessDialog(run_.id(), "Advanced Mail Options");
  ASSERT_TRUE(advanced);
  testwin::PaintNow(advanced);
  EXPECT_TRUE(testwin::SaveScreenBitmap(advanced, testwin::ScreenshotDirectory() + "net_advanced_smtp.bmp"));
  GetDlgItemTextA(advanced, 5791, text, sizeof text);
  EXPECT_STREQ(text, "0");
  PostMessageA(advanced, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(advanced);
  PostMessageA(dialog, WM_COMMAND, 14639, 0);
  HWND news = WaitForProcessDialog(run_.id(), "Advanced news options");
  ASSERT_TRUE(news);
  testwin::PaintNow(news);
  EXPECT_TRUE(testwin::SaveScreenBitmap(news, testwin::ScreenshotDirectory() + "net_advanced_news.bmp"));
  SetDlgItemTextA(news, 14360, "563");
  PostMessageA(news, WM_COMMAND, IDOK, 0);
  WaitUntilGone(news);
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  WaitUntilGone(dialog);
  ASSERT_FALSE(IsWindow(dialog));

  EXPECT_EQ(SectionKeyCount(ini, "Service net"), 59);
  EXPECT_EQ(IniValue(ini, "Service net", "Smtp Rx Enabled"), "YES");
  EXPECT_EQ(IniValue(ini, "Service net", "Smtp Mail Gateway"), "mx.example");
  EXPECT_EQ(IniValue(ini, "Service net", "Pop3 Enabled"), "NO");
  EXPECT_EQ(IniValue(ini, "Service net", "Auto Terminate Time"), "10");
  EXPECT_EQ(IniValue(ini, "Service net", "Group Names"), "staff;");
  EXPECT_EQ(IniValue(ini, "Service net", "Mime"), "YES") << "the IMAP dialog has no box for it";
  EXPECT_EQ(IniValue(ini, "Service net", "Nntp Socket"), "563");
  EXPECT_EQ(IniValue(ini, "Service net", "Ras Entry"), "Entry07");
  EXPECT_EQ(IniValue(ini, "Service net", "Ras Username"), "dialer");
  const std::string password = IniValue(ini, "Service net", "Ras Password");
  EXPECT_EQ(password[0], '$');
  EXPECT_EQ(password.size(), 4u);
  EXPECT_EQ(password.find("pw7"), std::string::npos);
  EXPECT_EQ(IniValue(ini, "Service net", "Forum File"), data_ + "net\\confs.sel");
  const std::string log = ReadWholeFile(root_.path() + "ras.log");
  size_t enumerations = 0;
  for (size_t at = log.find("RasEnumEntriesA"); at != std::string::npos; at = log.find("RasEnumEntriesA", at + 1))
    ++enumerations;
  EXPECT_EQ(enumerations, 2u) << "asked again with the size the first answer gave";
  Close(frame);
}

// Without dial-up networking the page has nothing to show, and OK keeps
// the stored choice of dialling and its entry.
TEST_F(OptionsProgramTest, InternetSetupWithoutDialUpKeepsTheEntry) {
  const std::string ini = data_ + "fenwold.ini";
  WriteNetSection(ini);
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  HWND dialog = testwin::OpenCommsSetup(run_.id(), frame, "net", "Internet Setup - net");
  ASSERT_TRUE(dialog) << "net's setup, through the chooser";
  EXPECT_EQ(SendDlgItemMessageA(dialog, 5855, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 5856), BST_UNCHECKED);
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  WaitUntilGone(dialog);
  ASSERT_FALSE(IsWindow(dialog));
  EXPECT_EQ(IniValue(ini, "Service net", "Ras Dial"), "YES");
  EXPECT_EQ(IniValue(ini, "Service net", "Ras Entry"), "Entry07");
  EXPECT_EQ(IniValue(ini, "Service net", "Pop3 Enabled"), "YES");
  EXPECT_EQ(IniValue(ini, "Service net", "Pop3 Password"), "$");
  Close(frame);
}

namespace {

constexpr int kItemList = 14258, kIconList = 4084, kForeground = 4419, kPreview = 14249;
constexpr int kRed = 4;  // the foreground list's entries: the 16 colours, then "user"
constexpr int kUserColour = 16;

// The reading window's items in one face and size, red on white.
void WriteAppearance(const std::string& ini) {
  for (int i = 0; i < 24; ++i) {
    static const char* const keys[24] = {
        "Thread",           "Thread Involved", "Thread Group",    "Thread Ignored", "Current",
        "Current Involved", "Current Group",   "Current Ignored", "Infobar",        "Mvw",
        "Mvw Fixed",        "Mvw Url",         "Mvw Quoted",      "Mvw Highlight",  "Mbw",
        "Mbw Files",        "Mbw Info",        "Editor",          "Printer",        "Terminal",
        "Tool Tips",        "Review",          "Addressbook",     "Subscribe"};
    WritePrivateProfileStringA("Appearance", keys[i], "<Arial> 10 0 255 16777215", ini.c_str());
  }
}

void Choose(HWND dialog, int id, LRESULT index, WORD notification) {
  HWND control = GetDlgItem(dialog, id);
  SendMessageA(control, id == kIconList ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, notification), reinterpret_cast<LPARAM>(control));
}

bool WaitForSelection(HWND control, UINT message, LRESULT wanted) {
  for (int i = 0; i < 200; ++i) {
    if (SendMessageA(control, message, 0, 0) == wanted) return true;
    Sleep(50);
  }
  return false;
}

// The items' font of WriteAppearance (Arial 10) made as the program makes it
// on this display, selected into the screen's context while the object
// lives, and the reading window's miniature laid out for it in the preview.
class ReadingMiniature {
 public:
  explicit ReadingMiniature(HWND preview) : screen_(GetDC(nullptr)) {
    LOGFONTA want{};
    want.lfHeight = -(10 * GetDeviceCaps(screen_, LOGPIXELSY) / 72);
    want.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(want.lfFaceName, "Arial");
    font_ = CreateFontIndirectA(&want);
    old_ = SelectObject(screen_, font_);
    TEXTMETRICA metrics{};
    GetTextMetricsA(screen_, &metrics);
    int heights[kPreviewItemCount];
    for (int& h : heights) h = static_cast<int>(metrics.tmHeight);
    RECT client{};
    GetClientRect(preview, &client);
    parts_ = LayOutPreview(kPreviewReadingWindow, client.right, client.bottom, heights);
  }
  ~ReadingMiniature() {
    SelectObject(screen_, old_);
    DeleteObject(font_);
    ReleaseDC(nullptr, screen_);
  }
  ReadingMiniature(const ReadingMiniature&) = delete;
  ReadingMiniature& operator=(const ReadingMiniature&) = delete;
  HDC dc() const { return screen_; }
  const std::vector<PreviewPart>& parts() const { return parts_; }

 private:
  HDC screen_;
  HFONT font_;
  HGDIOBJ old_;
  std::vector<PreviewPart> parts_;
};

// Where the ignored thread's line lies in the reading window's miniature,
// for fonts made as the program makes them on this display.
POINT IgnoredThreadLine(HWND preview) {
  const ReadingMiniature miniature(preview);
  for (const PreviewPart& part : miniature.parts())
    if (part.textId == 14296) return {(part.rect.left + part.rect.right) / 2, (part.rect.top + part.rect.bottom) / 2};
  return {-1, -1};
}

// The thread and message texts of the reading window's miniature, each in its
// font and wrapped in its part as the preview draws it, that need more room
// than the part gives them.
std::string CutReadingTexts(HWND preview) {
  const ReadingMiniature miniature(preview);
  std::string cut;
  HMODULE program = LoadLibraryExA(testwin::WindowsPath(PL32_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!program) return "the program's texts cannot be read";
  for (const PreviewPart& part : miniature.parts()) {
    if (part.textId < 14293 || part.textId > 14305) continue;
    char text[128] = "";
    LoadStringA(program, static_cast<UINT>(part.textId), text, sizeof text);
    RECT need = {part.rect.left, part.rect.top, part.rect.right, part.rect.top};
    DrawTextA(miniature.dc(), text, -1, &need, DT_CALCRECT | DT_NOPREFIX | (part.wrap ? DT_WORDBREAK : DT_SINGLELINE));
    if (!text[0] || need.right > part.rect.right || need.bottom > part.rect.bottom)
      cut += " \"" + std::string(text) + "\" (" + std::to_string(part.textId) + ")";
  }
  FreeLibrary(program);
  return cut;
}

}  // namespace

// The Appearance page: each icon shows its window's miniature, a click on
// the ignored thread's line chooses that item, the "user" colour cancelled
// leaves the colour as it was, and OK stores the fonts.
TEST_F(OptionsProgramTest, AppearancePreviewChoosesItemsAndACancelledColourKeepsTheOld) {
  WriteAppearance(data_ + "demo.ini");
  const std::string before = IniValue(data_ + "demo.ini", "Appearance", "Thread");
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  HWND dialog = OpenOptions(frame);
  ASSERT_TRUE(dialog);
  HWND icons = GetDlgItem(dialog, kIconList);
  ASSERT_EQ(SendMessageA(icons, LB_GETCOUNT, 0, 0), 7);
  EXPECT_EQ(SendMessageA(icons, LB_GETCURSEL, 0, 0), 0) << "the reading window, item 0's";
  const int mapped[7] = {0, 14, 17, 19, 22, 21, 18};
  for (int icon = 6; icon >= 0; --icon) {
    Choose(dialog, kIconList, icon, LBN_SELCHANGE);
    EXPECT_TRUE(WaitForSelection(GetDlgItem(dialog, kItemList), CB_GETCURSEL, mapped[icon])) << icon;
    testwin::PaintNow(dialog);
    char name[64];
    std::snprintf(name, sizeof name, "options_preview_%d.bmp", icon);
    EXPECT_TRUE(testwin::SaveScreenBitmap(dialog, testwin::ScreenshotDirectory() + name));
  }

  HWND preview = GetDlgItem(dialog, kPreview);
  EXPECT_EQ(CutReadingTexts(preview), "") << "the reading window's texts show whole";
  const POINT at = IgnoredThreadLine(preview);
  ASSERT_GE(at.y, 0);
  PostMessageA(preview, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  EXPECT_TRUE(WaitForSelection(GetDlgItem(dialog, kItemList), CB_GETCURSEL, 3)) << "the ignored thread";

  HWND foreground = GetDlgItem(dialog, kForeground);
  Choose(dialog, kIconList, 0, LBN_SELCHANGE);
  ASSERT_TRUE(WaitForSelection(GetDlgItem(dialog, kItemList), CB_GETCURSEL, 0));
  EXPECT_EQ(SendMessageA(foreground, CB_GETCURSEL, 0, 0), kRed);
  Choose(dialog, kForeground, kUserColour, CBN_SELCHANGE);
  HWND chooser = WaitForProcessDialog(run_.id(), "Color");
  ASSERT_TRUE(chooser) << "the \"user\" entry opens the colour chooser";
  PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(chooser);
  EXPECT_TRUE(WaitForSelection(foreground, CB_GETCURSEL, kRed)) << "the colour as it was";
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  WaitUntilGone(dialog);
  ASSERT_FALSE(IsWindow(dialog));
  EXPECT_EQ(IniValue(data_ + "demo.ini", "Appearance", "Thread"), before);
  Close(frame);
}

// Typed values go through their pages' rules on Apply and again on OK.
TEST_F(OptionsProgramTest, PagesStoreTypedValuesByTheirRules) {
  for (const char* lexicon : {"sornam1.clx", "sornbr1.clx"}) WriteText(data_ + lexicon, "");
  const std::string user = data_ + "demo.ini", program = data_ + "fenwold.ini";
  struct Case {
    int control;
    const char* text;  // typed; null: the list entry `entry` chosen
    int entry;
    const std::string* file;
    const char* key;
    std::string stored;
  };
  const std::vector<std::vector<Case>> rounds = {
      // Apply
      {{kEditorWidth, "25", 0, &user, "Right Margin", "40"},
       {4310, "", 0, &user, "Editor Tab Size", "0"},
       {4111, "0", 0, &program, "Poll Period", "17"},
       {5916, "C:\\dl", 0, &user, "Decode Path", "C:\\dl\\"},
       {5837, nullptr, 1, &user, "Dictionary 1", "2057"},
       {5838, nullptr, 2, &user, "Dictionary 2", "0"}},  // "*None*", then as the main list
      // OK
      {{kEditorWidth, "120", 0, &user, "Right Margin", "80"},
       {4111, "30", 0, &program, "Poll Period", "30"},
       {5916, "", 0, &user, "Decode Path", data_},
       {5838, nullptr, 1, &user, "Dictionary 2", "1033"}},
  };
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  HWND dialog = OpenOptions(frame);
  ASSERT_TRUE(dialog);
  for (size_t round = 0; round < rounds.size(); ++round) {
    for (const Case& c : rounds[round]) {
      if (c.text)
        SetDlgItemTextA(dialog, c.control, c.text);
      else
        SendDlgItemMessageA(dialog, c.control, CB_SETCURSEL, static_cast<WPARAM>(c.entry), 0);
    }
    if (round == 0) {
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(14246, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, 14246)));
    } else {
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      WaitUntilGone(dialog);
      ASSERT_FALSE(IsWindow(dialog));
    }
    for (const Case& c : rounds[round])
      EXPECT_EQ(IniValue(*c.file, "Main", c.key), c.stored) << "round " << round << ", control " << c.control;
  }
  Close(frame);
}

// The Users page names the Internet service's mail account by its mail type,
// which the Internet settings store as a flag ("YES"/"NO").
TEST_F(OptionsProgramTest, TheUsersPageNamesTheMailAccountByItsType) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  const struct {
    const char* imap;
    const char* account;
    const char* password;
  } cases[] = {{"YES", "IMAP4 &Account", "IMAP4 &Password"}, {"NO", "POP3 &Account", "POP3 &Password"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(WritePrivateProfileStringA("Service net", "Imap Enabled", c.imap, (data_ + "fenwold.ini").c_str()));
    HWND dialog = OpenOptions(frame);
    ASSERT_TRUE(dialog);
    SendMessageA(GetDlgItem(dialog, kTabs), kTabSelectPage, 9, 0);  // Users
    HWND services = GetDlgItem(dialog, 4138);
    const LRESULT net =
        SendMessageA(services, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("net"));
    ASSERT_NE(net, CB_ERR);
    SendMessageA(services, CB_SETCURSEL, static_cast<WPARAM>(net), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(4138, CBN_SELCHANGE), reinterpret_cast<LPARAM>(services));
    char account[64] = "", password[64] = "";
    GetDlgItemTextA(dialog, 4026, account, sizeof account);
    GetDlgItemTextA(dialog, 4027, password, sizeof password);
    EXPECT_STREQ(account, c.account) << "Imap Enabled=" << c.imap;
    EXPECT_STREQ(password, c.password) << "Imap Enabled=" << c.imap;
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    WaitUntilGone(dialog);
    ASSERT_FALSE(IsWindow(dialog));
  }
  Close(frame);
}

namespace {

constexpr int kQuoteService = 14387, kAttribution = 5889, kUsersService = 4138, kEmail = 5778;

// The service of a page's combo chosen as the user chooses it.
void ChooseService(HWND dialog, int id, const char* service) {
  HWND list = GetDlgItem(dialog, id);
  const LRESULT at =
      SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(service));
  ASSERT_NE(at, CB_ERR) << service;
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

std::string ItemText(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

}  // namespace

// What is typed for one service on the Editor and Users pages waits while
// another service is shown: Cancel drops it, OK stores it.
TEST_F(OptionsProgramTest, AServiceLeftOnTheEditorOrUsersPageIsStoredOnlyByOk) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  const std::string ini = data_ + "demo.ini";
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    HWND dialog = OpenOptions(frame);
    ASSERT_TRUE(dialog);
    SendMessageA(GetDlgItem(dialog, kTabs), kTabSelectPage, 3, 0);  // Editor
    ChooseService(dialog, kQuoteService, "net");
    SetDlgItemTextA(dialog, kAttribution, "Net said:");
    ChooseService(dialog, kQuoteService, "dvn");
    SendMessageA(GetDlgItem(dialog, kTabs), kTabSelectPage, 9, 0);  // Users
    ChooseService(dialog, kUsersService, "net");
    SetDlgItemTextA(dialog, kEmail, "me@example.net");
    ChooseService(dialog, kUsersService, "dvn");
    EXPECT_EQ(IniValue(ini, "Service net", "Attribution"), "<none>") << "nothing is written before OK";
    EXPECT_EQ(IniValue(ini, "Service net", "Email Address"), "<none>") << "nothing is written before OK";
    // Back on the service: what was typed is shown again.
    ChooseService(dialog, kUsersService, "net");
    EXPECT_EQ(ItemText(dialog, kEmail), "me@example.net");
    ChooseService(dialog, kUsersService, "dvn");
    SendMessageA(GetDlgItem(dialog, kTabs), kTabSelectPage, 3, 0);
    ChooseService(dialog, kQuoteService, "net");
    EXPECT_EQ(ItemText(dialog, kAttribution), "Net said:");
    ChooseService(dialog, kQuoteService, "dvn");
    PostMessageA(dialog, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
    WaitUntilGone(dialog);
    ASSERT_FALSE(IsWindow(dialog));
    EXPECT_EQ(IniValue(ini, "Service net", "Attribution"), ok ? "Net said:" : "<none>");
    EXPECT_EQ(IniValue(ini, "Service net", "Email Address"), ok ? "me@example.net" : "<none>");
  }
  Close(frame);
}

// "Advanced..." on the Spell page opens its dialog as every dialog of the
// program opens: centred on the main window; Cancel there changes nothing.
TEST_F(OptionsProgramTest, AdvancedSpellOpensCentredOnTheMainWindow) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  HWND dialog = OpenOptions(frame);
  ASSERT_TRUE(dialog);
  SendMessageA(GetDlgItem(dialog, kTabs), kTabSelectPage, 4, 0);  // Spell
  PostMessageA(GetDlgItem(dialog, 5787), BM_CLICK, 0, 0);
  HWND advanced = WaitForProcessDialog(run_.id(), "Advanced Spell Check Options");
  ASSERT_TRUE(advanced);
  RECT f{}, a{};
  GetWindowRect(frame, &f);
  GetWindowRect(advanced, &a);
  EXPECT_LE(std::abs((f.left + f.right) / 2 - (a.left + a.right) / 2), 1);
  EXPECT_LE(std::abs((f.top + f.bottom) / 2 - (a.top + a.bottom) / 2), 1);
  PostMessageA(advanced, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(advanced);
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(dialog);
  EXPECT_FALSE(IsWindow(dialog));
  Close(frame);
}

// A user who is not the administrator sees ten pages and cannot set the
// administrator's automatic log-in.
TEST_F(OptionsProgramTest, AUserSeesTenPagesAndNoAutoLogin) {
  VirtualArray list("conf", sizeof(ConfRec));
  ASSERT_TRUE(testdemo::WriteUserFile(data_, "ann", list, "pw"));
  WriteText(data_ + "security.ww", "demo 0x9021\r\nann 0x1021\r\n");
  WriteText(data_ + "ann.ini", "[Main]\r\nUser Flags=1\r\nTip Of The Day=0\r\nWarn On Replys=0\r\n");
  HWND frame = StartProgram("ann", "pw");
  ASSERT_TRUE(frame);
  HWND dialog = OpenOptions(frame);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(SendDlgItemMessageA(dialog, kTabs, kTabPageCount, 0, 0), 10);
  HWND autoLogin = GetDlgItem(dialog, 4019);
  EXPECT_FALSE(IsWindowEnabled(autoLogin));
  SendMessageA(autoLogin, BM_SETCHECK, BST_CHECKED, 0);
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  WaitUntilGone(dialog);
  ASSERT_FALSE(IsWindow(dialog));
  EXPECT_EQ(IniValue(data_ + "ann.ini", "Main", "User Flags"), "1");
  Close(frame);
}

// Every refused password change stores nothing, the user's folder file
// included, and leaves the dialog open.
TEST_F(OptionsProgramTest, EachRefusedPasswordChangeStoresNothing) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  HWND dialog = OpenOptions(frame);
  ASSERT_TRUE(dialog);
  const std::string settings = ReadWholeFile(data_ + "demo.ini");
  const std::string folders = ReadWholeFile(data_ + "demo.usr");
  const struct {
    const char *old, *typed, *verify, *refusal;
  } cases[] = {
      {"wrong", "new", "new", "That is not your current password"},
      {"secret", "", "", "Passwords cannot be empty passwords"},
      {"secret", "one", "two", "Your first and second entries of your new passwords are not the same."},
  };
  for (const auto& c : cases) {
    SetDlgItemTextA(dialog, kEditorWidth, "50");
    SetDlgItemTextA(dialog, kOldPassword, c.old);
    SetDlgItemTextA(dialog, kNewPassword, c.typed);
    SetDlgItemTextA(dialog, kVerifyPassword, c.verify);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    HWND box = WaitForProcessDialog(run_.id(), c.refusal);
    ASSERT_TRUE(box) << c.refusal;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    WaitUntilHidden(box);
    EXPECT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog)) << c.refusal;
    EXPECT_EQ(ReadWholeFile(data_ + "demo.ini"), settings) << c.refusal;
    EXPECT_EQ(ReadWholeFile(data_ + "demo.usr"), folders) << c.refusal;
  }
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(dialog);
  Close(frame);
}

// A right click on a toolbar command list shows the help of the selected
// command (the help trace names its topic).
TEST_F(OptionsProgramTest, ARightClickOnACommandShowsItsHelp) {
  SetEnvironmentVariableA("HLPTRACE", "1");
  HWND frame = StartProgram();
  SetEnvironmentVariableA("HLPTRACE", nullptr);
  ASSERT_TRUE(frame);
  HWND dialog = OpenOptions(frame);
  ASSERT_TRUE(dialog);
  HWND buttons = GetDlgItem(dialog, kToolbarButtons);
  const LRESULT count = SendMessageA(buttons, LB_GETCOUNT, 0, 0);
  SendMessageA(buttons, LB_SETCURSEL, 1, 0);
  ASSERT_EQ(SendMessageA(buttons, LB_GETITEMDATA, 1, 0), 1135);
  PostMessageA(buttons, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  HWND box = WaitForProcessDialog(run_.id(), "Help Context = 1135");
  ASSERT_TRUE(box);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  WaitUntilHidden(box);
  testwin::EndHelpProgram();
  EXPECT_EQ(SendMessageA(buttons, LB_GETCOUNT, 0, 0), count) << "the list is as it was";
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(dialog);
  Close(frame);
}

namespace {

HWND PortraitWindow(HWND frame) {
  HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
  return client ? FindWindowExA(client, nullptr, "Old Wendle", nullptr) : nullptr;
}

bool WaitForPortrait(HWND frame, bool shown) {
  for (int i = 0; i < 200; ++i) {
    if ((PortraitWindow(frame) != nullptr) == shown) return true;
    Sleep(50);
  }
  return false;
}

}  // namespace

// "Show Portraits window" opens the author picture window on OK and closes it
// again when cleared.
TEST_F(OptionsProgramTest, ThePortraitsBoxOpensAndClosesThePictureWindow) {
  constexpr int kPortraitBox = 4495;
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  ASSERT_FALSE(PortraitWindow(frame));
  for (const bool shown : {true, false}) {
    HWND dialog = OpenOptions(frame);
    ASSERT_TRUE(dialog);
    SendDlgItemMessageA(dialog, kPortraitBox, BM_SETCHECK, shown ? BST_CHECKED : BST_UNCHECKED, 0);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    WaitUntilGone(dialog);
    ASSERT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(WaitForPortrait(frame, shown)) << shown;
    EXPECT_EQ(IniValue(data_ + "demo.ini", "Main", "Portrait Window"), shown ? "YES" : "NO");
  }
  Close(frame);
}

// The communication settings of the dial-up services in the real program:
// Comms Setup from the frame's command, the service chosen, the pages and
// sub-dialogs driven by messages, and what OK leaves in the INI files.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/password_scramble.h"
#include "core/virtual_array.h"
#include "msgbase/conf_list.h"
#include "msgbase/user_folders.h"
#include "tests/support/comms_setup.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/user_files.h"
#include "tests/support/window_fixture.h"

namespace {

using testwin::WaitForProcessDialog;
using testwin::WindowsPath;

// The Set Routine menu command, the tab control, and the message the tests send that control to
// switch pages, with the page index in wParam.
constexpr int kSetRoutine = 1326;
constexpr int kTabs = 4391;
constexpr UINT kTabSelectPage = 0x8005;
// The dialog's controls.
constexpr int kApply = 34300, kName = 34310, kPass = 34311, kDownload = 34314, kFetchmail = 34320, kDeleteMail = 34321,
              kHmnLocal = 34326, kHmnService = 34327, kSession = 34330, kNew = 34331, kDelete = 34332, kPort = 34333,
              kPhone = 4110, kPhoneDir = 34334, kBaud = 34335, kModem = 34343, kDialUp = 34344, kZmodem = 34345,
              kModemList = 34350, kModemInit = 34351, kModemHangup = 34352, kModemTone = 34354, kRasDial = 34360,
              kRasEntry = 34362, kRasUser = 34363, kRasPassword = 34364, kZmodemOld = 34370, kNewName = 34380;
// Controls of the phone directory dialog and of its entry sub-dialog; kEntryNumber has the same
// value as kPhone.
constexpr int kPhoneList = 4084, kPhoneAdd = 4010, kPhoneEdit = 4060, kPhoneDelete = 4054, kEntryDescription = 4098,
              kEntryNumber = 4110;

// Fails the current test, naming the path, when the file cannot be written. ASSERT in a helper
// returns only from the helper, so the caller carries on.
void WriteText(const std::string& path, const std::string& text) {
  ASSERT_TRUE(testfs::WriteWholeFile(path, text)) << path;
}

std::string IniValue(const std::string& path, const char* section, const char* key) {
  char value[512] = "";
  GetPrivateProfileStringA(section, key, "<none>", value, sizeof value, path.c_str());
  return value;
}

bool SectionExists(const std::string& path, const char* section) {
  char keys[256] = "";
  // A section counts as present only when it has at least one key, since an empty section copies
  // no bytes.
  return GetPrivateProfileSectionA(section, keys, sizeof keys, path.c_str()) > 0;
}

std::string Text(HWND dialog, int id) {
  char text[512] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Another process's list texts come through the wide messages, which the
// system carries across whole.
std::string Narrow(const wchar_t* text) {
  char out[512] = "";
  WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return out;
}

std::string ComboSelection(HWND dialog, int id) {
  HWND box = GetDlgItem(dialog, id);
  const LRESULT at = SendMessageW(box, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return "<none>";
  wchar_t text[256] = L"";
  SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  return Narrow(text);
}

void ChooseInCombo(HWND dialog, int id, const char* item) {
  HWND box = GetDlgItem(dialog, id);
  // CB_SETCURSEL sends no notification, so CBN_SELCHANGE is sent by hand to make the dialog react
  // as if the user had chosen the item. An item that is not in the list fails the test before
  // anything is selected.
  const LRESULT at = SendMessageA(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item));
  ASSERT_NE(at, CB_ERR) << item;
  SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
}

void Type(HWND dialog, int id, const char* text) {
  // Sets the control's text as if it were typed. The message is sent rather than posted, so the
  // text is in place before the next step reads or clicks anything.
  SendDlgItemMessageA(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

using testwin::WaitUntilGone;

class CommsProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = root_.path() + "program\\";
    data_ = root_.path() + "data\\";
    ini_ = data_ + "fenwold.ini";
    for (const std::string& dir : {program_, data_, data_ + "quorl", data_ + "dvn", data_ + "scripts"})
      CreateDirectoryA(dir.c_str(), nullptr);
    // Each copy must succeed or the test stops; the program then runs from this test's own
    // directory.
    ASSERT_TRUE(CopyFileA(WindowsPath(PL32_EXE).c_str(), (program_ + "pl32.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(WindowsPath(IMPORT32_EXE).c_str(), (program_ + "import32.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(WindowsPath(RASAPI32_DLL).c_str(), (program_ + "rasapi32.dll").c_str(), FALSE));
    WriteText(program_ + "fenwold.ini", "[Fenwold]\r\nPath=" + data_ + "\r\n");
    WriteText(ini_, "[Main]\r\nNew Users=0\r\nPoll Period=17\r\n");
    WriteText(data_ + "quorl\\quorl.cnf", "; quorl\r\n");
    WriteText(data_ + "dvn\\dvn.cnf", "; dvn\r\n");
    WriteText(data_ + "security.ww", "demo 0x9021\r\n");
    // Folders marked for the scheduler's file lists (Quorl) and libraries (Dravenet).
    VirtualArray list("conf", sizeof(ConfRec));
    // The names ending in the 0xFF byte are marked: files/tools is one the Set Routine test
    // expects offered without that byte, and mail/demo is marked but never offered. The dvn names
    // differ in their L3_ and L4_[sysop] parts, and the test requires that no [sysop] one is
    // offered.
    const char* folders[][2] = {{"quorl:chat/main", "quorl\\chat\\main"},
                                {"quorl:files/tools\xFF", "quorl\\files\\tools"},
                                {"quorl:mail/demo\xFF", "quorl\\mail\\demo"},
                                {"dvn:games/L3_Arcade", "dvn\\games\\l3"},
                                {"dvn:games/L4_[sysop] tools", "dvn\\games\\l4"}};
    for (const auto& folder : folders) {
      ConfRec rec = {};
      std::strcpy(rec.name, folder[0]);
      std::strcpy(rec.baseName, folder[1]);
      list.Append(&rec);
    }
    // The folder list must be written or the test stops, since the Set Routine tests read these
    // folders.
    ASSERT_TRUE(testdemo::WriteDemoFolders(data_, list));
    WriteText(data_ + "demo.ini", "[Main]\r\nStatus Bar=1\r\nTip Of The Day=0\r\nWarn On Replys=0\r\n");
  }

  // Returns the frame window; callers check it before going on.
  HWND StartProgram() { return run_.Start(program_, "demo secret /nowin /NOBMP"); }

  HWND OpenCommsSetup(HWND frame, const char* service, const char* title) {
    return testwin::OpenCommsSetup(run_.id(), frame, service, title);
  }

  // Set Routine from the menu with no folder open: the window, once the
  // chooser took the service, or 0.
  HWND OpenSetRoutine(HWND frame, const char* service) {
    // Posted, so this thread is free to find and answer the service chooser that the command
    // opens.
    PostMessageA(frame, WM_COMMAND, kSetRoutine, 0);
    if (!testwin::ChooseService(run_.id(), "Set Routine Events", service)) return nullptr;
    HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
    HWND window = nullptr;
    // Polls up to 200 times at 100 ms, about 20 seconds, for the MDI child window of the class
    // named there.
    for (int i = 0; i < 200 && !window; ++i) {
      window = FindWindowExA(client, nullptr, "Kestle Gold", nullptr);
      if (!window) Sleep(100);
    }
    return window;
  }

  HWND OpenSub(HWND dialog, int button, const char* title) {
    // Posts the button and waits for a dialog with that title from the program's process; the
    // result is null when none appears.
    PostMessageA(dialog, WM_COMMAND, button, 0);
    return WaitForProcessDialog(run_.id(), title);
  }

  void Shot(HWND window, const std::string& name) { EXPECT_TRUE(testwin::Shot(window, name + ".png")) << name; }

  void Close(HWND frame) {
    PostMessageA(frame, WM_CLOSE, 0, 0);
    // Waits up to 30 seconds for the process to end after WM_CLOSE; a timeout fails the test but
    // does not stop it.
    EXPECT_EQ(WaitForSingleObject(run_.handle(), 30000), static_cast<DWORD>(WAIT_OBJECT_0));
  }

  testfs::TempDir root_{"commsprog"};
  std::string program_, data_, ini_;
  testproc::Program run_;  // after the directory: the program ends before it goes
};

// Dravenet from a fenwold.ini without its sections but an old session whose
// Port is "5": the defaults on the pages, WINSOCK shown, the dial-up entries
// listed past the library's "too small", a modem taken from modems.ini, and
// OK storing the passwords scrambled even when the download directory cannot
// be made.
TEST_F(CommsProgramTest, DravenetSettingsFromDefaultsToTheFile) {
  // Session 1 stores only a description and the Port 5, so everything else on the pages must come
  // from defaults.
  WritePrivateProfileStringA("Comms dvn 1", "Description", "Home", ini_.c_str());
  WritePrivateProfileStringA("Comms dvn 1", "Port", "5", ini_.c_str());
  // Init is quoted, and Hangup and Tone lack the AT prefix; the modem dialog must strip the quotes
  // and add the prefix.
  WriteText(data_ + "modems.ini", "[Fast Modem]\r\nInit=\"AT&F1\"\r\nHangup=H1\r\nTone=DT\r\nFlow Control=1\r\n");
  std::string book;
  // Twelve dial-up entries, Entry01 to Entry12, named to the program through an environment
  // variable that is set only around StartProgram.
  for (int i = 1; i <= 12; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "Entry%02d|555-01%02d|modem||\r\n", i, i);
    book += line;
  }
  WriteText(root_.path() + "book.txt", book);
  SetEnvironmentVariableA("RAS_STANDIN_BOOK", (root_.path() + "book.txt").c_str());
  HWND frame = StartProgram();
  SetEnvironmentVariableA("RAS_STANDIN_BOOK", nullptr);
  ASSERT_TRUE(frame);
  HWND dialog = OpenCommsSetup(frame, "dvn", "Dravenet Setup - Dvn");
  ASSERT_TRUE(dialog);

  EXPECT_EQ(Text(dialog, kDownload), data_ + "download\\");
  EXPECT_EQ(IsDlgButtonChecked(dialog, kFetchmail), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kDeleteMail), BST_CHECKED) << "on for Dravenet";
  EXPECT_EQ(IsDlgButtonChecked(dialog, kHmnService), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kHmnLocal), BST_UNCHECKED);
  EXPECT_EQ(ComboSelection(dialog, kSession), "Home");
  EXPECT_EQ(ComboSelection(dialog, kPort), "WINSOCK") << "an old Port 5";
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kDialUp)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kModem)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kBaud)));
  // Apply stays disabled until something changes, so its state shows whether a step marked the
  // dialog changed.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kApply))) << "until the first change";
  // Each of the three pages is switched by the tab message and captured.
  for (int page = 0; page < 3; ++page) {
    SendDlgItemMessageA(dialog, kTabs, kTabSelectPage, static_cast<WPARAM>(page), 0);
    Shot(dialog, "dvn_comms_page" + std::to_string(page));
  }

  HWND ras = OpenSub(dialog, kDialUp, "Dial-Up Networking");
  ASSERT_TRUE(ras);
  // Twelve entries although the library first answered 603, the dial-up API's buffer-too-small
  // error, so the dialog must ask again with room for all of them.
  EXPECT_EQ(SendDlgItemMessageA(ras, kRasEntry, CB_GETCOUNT, 0, 0), 12) << "after the library's 603";
  Shot(ras, "dvn_comms_ras");
  ChooseInCombo(ras, kRasEntry, "Entry05");
  CheckDlgButton(ras, kRasDial, BST_CHECKED);
  Type(ras, kRasUser, "dialer");
  Type(ras, kRasPassword, "ras pw");
  PostMessageA(ras, WM_COMMAND, IDOK, 0);
  WaitUntilGone(ras);
  // OK in the dial-up dialog counts as a change and enables Apply.
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kApply)));

  // A COM port makes Modem and Baud usable, where WINSOCK left them disabled.
  ChooseInCombo(dialog, kPort, "COM2");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kModem)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kBaud)));
  HWND modem = OpenSub(dialog, kModem, "Hang up");
  ASSERT_TRUE(modem);
  ChooseInCombo(modem, kModemList, "Fast Modem");
  EXPECT_EQ(Text(modem, kModemInit), "AT&F1") << "quotes removed";
  EXPECT_EQ(Text(modem, kModemHangup), "ATH1");
  EXPECT_EQ(Text(modem, kModemTone), "ATDT");
  Shot(modem, "dvn_comms_modem");
  PostMessageA(modem, WM_COMMAND, IDOK, 0);
  WaitUntilGone(modem);

  Type(dialog, kName, "ann");
  Type(dialog, kPass, "Secret 1");
  // A path under directories that do not exist, so creating it fails at OK.
  Type(dialog, kDownload, (root_.path() + "no\\such\\download\\").c_str());
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  // The failure is reported in a box; after it is dismissed the dialog still closes, and its
  // settings are stored.
  HWND error = WaitForProcessDialog(run_.id(), "Cannot create download directory");
  ASSERT_TRUE(error);
  PostMessageA(error, WM_COMMAND, IDOK, 0);
  WaitUntilGone(dialog);

  // Stored passwords begin with $ and must unscramble to the typed text.
  const std::string pass = IniValue(ini_, "Service dvn", "Pass");
  ASSERT_EQ(pass[0], '$');
  char plain[64] = "";
  ASSERT_TRUE(UnscrambleIniPassword(pass.c_str(), plain, sizeof plain));
  EXPECT_STREQ(plain, "Secret 1");
  EXPECT_EQ(IniValue(ini_, "Service dvn", "Name"), "ann");
  // The trailing backslash typed in the field is dropped in the stored value.
  EXPECT_EQ(IniValue(ini_, "Service dvn", "Download Directory"), root_.path() + "no\\such\\download");
  EXPECT_EQ(IniValue(ini_, "Service dvn", "Local HMN"), "NO");
  // Keys of the quorl table must not be written for dvn.
  EXPECT_EQ(IniValue(ini_, "Service dvn", "Thread By Subject"), "<none>") << "Quorl's table";
  EXPECT_EQ(IniValue(ini_, "Comms dvn 1", "Port"), "COM2");
  EXPECT_EQ(IniValue(ini_, "Comms dvn 1", "Init"), "AT&F1");
  EXPECT_EQ(IniValue(ini_, "Comms dvn 1", "Modem"), "Fast Modem");
  EXPECT_EQ(IniValue(ini_, "Comms dvn 1", "Flow Control"), "1");
  // The speed is stored although the test never chose one.
  EXPECT_EQ(IniValue(ini_, "Comms dvn 1", "Speed"), "19200");
  EXPECT_EQ(IniValue(ini_, "Comms dvn 1", "Ras Entry"), "Entry05");
  EXPECT_EQ(IniValue(ini_, "Comms dvn 1", "Ras Dial"), "YES");
  const std::string rasPass = IniValue(ini_, "Comms dvn 1", "Ras Password");
  ASSERT_TRUE(UnscrambleIniPassword(rasPass.c_str(), plain, sizeof plain));
  EXPECT_STREQ(plain, "ras pw");
  EXPECT_NE(rasPass, "ras pw");
  EXPECT_EQ(IniValue(ini_, "Comms dvn 1", "Block Write"), "<none>") << "Quorl's table";

  // Opened again, the stored settings come back.
  dialog = OpenCommsSetup(frame, "dvn", "Dravenet Setup - Dvn");
  ASSERT_TRUE(dialog);
  // The scrambled password is shown again in plain form.
  EXPECT_EQ(Text(dialog, kPass), "Secret 1");
  EXPECT_EQ(ComboSelection(dialog, kPort), "COM2");
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(dialog);
  Close(frame);
}

// Quorl's sessions: a section without a description is the free number New
// takes (and its stale values go), nineteen sessions leave New disabled,
// Delete removes the whole section, and the Zmodem flags are stored.
TEST_F(CommsProgramTest, QuorlSessionsNewDeleteAndZmodem) {
  // Two scripts give the script combo a choice, and quorl.scr must be the one selected.
  WriteText(data_ + "scripts\\quorl.scr", "");
  WriteText(data_ + "scripts\\other.scr", "");
  WritePrivateProfileStringA("Comms quorl 1", "Description", "First", ini_.c_str());
  WritePrivateProfileStringA("Comms quorl 2", "Description", "Second", ini_.c_str());
  // Section 3 has values but no Description, so it is not listed as a session and is the free
  // number New will take.
  WritePrivateProfileStringA("Comms quorl 3", "Phone", "999", ini_.c_str());
  WritePrivateProfileStringA("Comms quorl 3", "Ras Password", "$stale", ini_.c_str());
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  HWND dialog = OpenCommsSetup(frame, "quorl", "Quorl Setup - Quorl");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kDeleteMail), BST_UNCHECKED) << "off for Quorl";
  // Only the two described sessions are listed.
  EXPECT_EQ(SendDlgItemMessageA(dialog, kSession, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(ComboSelection(dialog, kPort), "COM1");
  EXPECT_EQ(ComboSelection(dialog, 34342), "quorl.scr");
  for (int page = 0; page < 3; ++page) {
    SendDlgItemMessageA(dialog, kTabs, kTabSelectPage, static_cast<WPARAM>(page), 0);
    Shot(dialog, "quorl_comms_page" + std::to_string(page));
  }

  HWND zmodem = OpenSub(dialog, kZmodem, "Old Zmodem");
  ASSERT_TRUE(zmodem);
  CheckDlgButton(zmodem, kZmodemOld, BST_CHECKED);
  Shot(zmodem, "quorl_comms_zmodem");
  PostMessageA(zmodem, WM_COMMAND, IDOK, 0);
  WaitUntilGone(zmodem);
  HWND modem = OpenSub(dialog, kModem, "Hang up");
  ASSERT_TRUE(modem);
  Shot(modem, "quorl_comms_modem");
  PostMessageA(modem, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(modem);
  ChooseInCombo(dialog, kPort, "WINSOCK");
  // Switching to WINSOCK puts the host name in the phone field in place of a number.
  EXPECT_EQ(Text(dialog, kPhone), "quorl.example.net");
  HWND ras = OpenSub(dialog, kDialUp, "Dial-Up Networking");
  ASSERT_TRUE(ras);
  Shot(ras, "quorl_comms_ras");
  PostMessageA(ras, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(ras);

  // Second is already taken, so the name is refused and the count stays at 2.
  HWND ask = OpenSub(dialog, kNew, "New Session Name");
  ASSERT_TRUE(ask);
  Type(ask, kNewName, "Second");
  PostMessageA(ask, WM_COMMAND, IDOK, 0);
  WaitUntilGone(ask);
  EXPECT_EQ(SendDlgItemMessageA(dialog, kSession, CB_GETCOUNT, 0, 0), 2) << "a taken name is refused";
  ask = OpenSub(dialog, kNew, "New Session Name");
  ASSERT_TRUE(ask);
  Type(ask, kNewName, "Office");
  PostMessageA(ask, WM_COMMAND, IDOK, 0);
  WaitUntilGone(ask);
  EXPECT_EQ(ComboSelection(dialog, kSession), "Office");
  // New took section 3: it wrote the description and dropped the stale values, so the phone field
  // shows the default number rather than 999.
  EXPECT_EQ(IniValue(ini_, "Comms quorl 3", "Description"), "Office");
  EXPECT_EQ(IniValue(ini_, "Comms quorl 3", "Ras Password"), "<none>") << "the stale section went";
  EXPECT_EQ(Text(dialog, kPhone), "555-0170") << "the default, not the stale 999";
  // Before switching, New stored session 1 with the WINSOCK port, the default Init and the Old
  // Zmodem flag set earlier.
  EXPECT_EQ(IniValue(ini_, "Comms quorl 1", "Port"), "WINSOCK") << "New saved the session it left";
  EXPECT_EQ(IniValue(ini_, "Comms quorl 1", "Init"), "ATS1002=1");
  EXPECT_EQ(IniValue(ini_, "Comms quorl 1", "Old Zmodem"), "YES");

  // Deleting the new session removes the whole of section 3, and the selection falls back to
  // First.
  HWND confirm = OpenSub(dialog, kDelete, "Delete this session setting?");
  ASSERT_TRUE(confirm);
  PostMessageA(confirm, WM_COMMAND, IDYES, 0);
  WaitUntilGone(confirm);
  EXPECT_FALSE(SectionExists(ini_, "Comms quorl 3"));
  EXPECT_EQ(ComboSelection(dialog, kSession), "First");
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(dialog);

  // With nineteen sessions New is not offered (session 20 would not exist).
  for (int n = 1; n <= 19; ++n)
    WritePrivateProfileStringA(("Comms quorl " + std::to_string(n)).c_str(), "Description",
                               ("Line " + std::to_string(n)).c_str(), ini_.c_str());
  // Reopened so the dialog reads the nineteen described sections; New is disabled while Delete
  // stays enabled.
  dialog = OpenCommsSetup(frame, "quorl", "Quorl Setup - Quorl");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(SendDlgItemMessageA(dialog, kSession, CB_GETCOUNT, 0, 0), 19);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kNew)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kDelete)));
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(dialog);
  Close(frame);
}

// Modem... on a TELEPHONY line hands the modem settings to the system's
// control panel instead of our modem dialog. A recording program named
// control.exe beside pl32.exe is found before the system's.
TEST_F(CommsProgramTest, TelephonyModemStartsTheControlPanelsModemPage) {
  // control.exe here is a recording tool: it writes the command line it received to the file named
  // by ADDTOOL_LOG, followed by an end line.
  ASSERT_TRUE(CopyFileA(WindowsPath(ADDTOOL_EXE).c_str(), (program_ + "control.exe").c_str(), FALSE));
  const std::string log = root_.path() + "control.log";
  SetEnvironmentVariableA("ADDTOOL_LOG", log.c_str());
  HWND frame = StartProgram();
  SetEnvironmentVariableA("ADDTOOL_LOG", nullptr);
  ASSERT_TRUE(frame);
  HWND dialog = OpenCommsSetup(frame, "dvn", "Dravenet Setup - Dvn");
  ASSERT_TRUE(dialog);
  // With no stored session, dvn's port defaults to TELEPHONY.
  EXPECT_EQ(ComboSelection(dialog, kPort), "TELEPHONY") << "Dravenet's default line";
  PostMessageA(dialog, WM_COMMAND, kModem, 0);
  std::string called;
  // Polls every 50 ms, for up to 30 seconds, until the log holds its end line, so the whole
  // command line has been written.
  for (int i = 0; i < 600 && called.find("\nend\n") == std::string::npos; ++i) {
    Sleep(50);
    called = testfs::ReadWholeFile(log);
  }
  EXPECT_NE(called.find("line: control.exe modem.cpl\n"), std::string::npos) << called;

  // On a COM port the same button opens our dialog and starts nothing.
  ChooseInCombo(dialog, kPort, "COM3");
  HWND modem = OpenSub(dialog, kModem, "Hang up");
  ASSERT_TRUE(modem);
  PostMessageA(modem, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(modem);
  // The unchanged log shows that the COM3 modem dialog started nothing and control.exe ran only
  // once.
  EXPECT_EQ(testfs::ReadWholeFile(log), called) << "one start only";
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(dialog);
  Close(frame);
}

std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  // Reads each item through the wide message so that text from the other process is not mangled,
  // then narrows it to the ANSI code page.
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[320] = L"";
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.push_back(Narrow(text));
  }
  return items;
}

// The phone directory from the button beside the phone field: a file whose
// third line has no tab, an entry that cannot be made without a number,
// Edit, Delete of the last entry, a directory that cannot be written (said,
// and the dialog stays), and OK filling the phone field.
TEST_F(CommsProgramTest, PhoneDirectoryPicksTheNumber) {
  // Each line holds a description and a number separated by a tab. Only the two entries before the
  // untabbed line are listed: that line and everything after it are dropped.
  WriteText(data_ + "phone.dir", "Home\t555-0001\nWork\t555-0002\nbroken line\nLater\t555-0003\n");
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  HWND dialog = OpenCommsSetup(frame, "quorl", "Quorl Setup - Quorl");
  ASSERT_TRUE(dialog);
  // The phone field is on page 2.
  SendDlgItemMessageA(dialog, kTabs, kTabSelectPage, 2, 0);
  HWND directory = OpenSub(dialog, kPhoneDir, "Phone Directory");
  ASSERT_TRUE(directory);
  HWND list = GetDlgItem(directory, kPhoneList);
  EXPECT_EQ(ListItems(list), (std::vector<std::string>{"Home\t555-0001", "Work\t555-0002"}));
  // The first entry starts out selected.
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);

  HWND entry = OpenSub(directory, kPhoneAdd, "Enter a phone number and description");
  ASSERT_TRUE(entry);
  Type(entry, kEntryDescription, "Office");
  // OK stays disabled until a number has been typed.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(entry, IDOK))) << "no number yet";
  Type(entry, kEntryNumber, "555-0009");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(entry, IDOK)));
  Shot(entry, "phone_editdir");
  PostMessageA(entry, WM_COMMAND, IDOK, 0);
  WaitUntilGone(entry);
  // The new entry is appended as index 2 and selected.
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2) << "the new entry is selected";

  SendMessageA(list, LB_SETCURSEL, 1, 0);
  entry = OpenSub(directory, kPhoneEdit, "Enter a phone number and description");
  ASSERT_TRUE(entry);
  EXPECT_EQ(Text(entry, kEntryDescription), "Work");
  EXPECT_EQ(Text(entry, kEntryNumber), "555-0002");
  Type(entry, kEntryNumber, "555-0222");
  PostMessageA(entry, WM_COMMAND, IDOK, 0);
  WaitUntilGone(entry);
  Shot(directory, "phone_tvornex");

  SendMessageA(list, LB_SETCURSEL, 2, 0);
  // Sent, so the delete has finished before the list is read; removing the last entry moves the
  // selection to the one before it.
  SendMessageA(directory, WM_COMMAND, kPhoneDelete, 0);
  EXPECT_EQ(ListItems(list), (std::vector<std::string>{"Home\t555-0001", "Work\t555-0222"}));
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1) << "the entry before the deleted last one";

  // A directory in the file's place cannot be replaced: said, and nothing lost.
  ASSERT_TRUE(DeleteFileA((data_ + "phone.dir").c_str()));
  ASSERT_TRUE(CreateDirectoryA((data_ + "phone.dir").c_str(), nullptr));
  PostMessageA(directory, WM_COMMAND, IDOK, 0);
  HWND error = WaitForProcessDialog(run_.id(), "phone directory could not be saved");
  ASSERT_TRUE(error);
  PostMessageA(error, WM_COMMAND, IDOK, 0);
  WaitUntilGone(error);
  ASSERT_TRUE(IsWindow(directory));
  EXPECT_EQ(ListItems(list).size(), 2u);
  // Removed so that the next OK can write the file.
  ASSERT_TRUE(RemoveDirectoryA((data_ + "phone.dir").c_str()));

  PostMessageA(directory, WM_COMMAND, IDOK, 0);
  WaitUntilGone(directory);
  // OK put the selected entry's number, Work's edited one, into the phone field, wrote the
  // directory with LF line ends, and marked the dialog changed.
  EXPECT_EQ(Text(dialog, kPhone), "555-0222");
  EXPECT_EQ(testfs::ReadWholeFile(data_ + "phone.dir"), "Home\t555-0001\nWork\t555-0222\n");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kApply)));
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  WaitUntilGone(dialog);
  // OK on the setup dialog stores the picked number for session 1.
  EXPECT_EQ(IniValue(ini_, "Comms quorl 1", "Phone"), "555-0222");
  Close(frame);
}

// Without phone.dir the directory starts from the phone field; deleting the
// only entry and OK writes an empty file and leaves the field as it was.
TEST_F(CommsProgramTest, PhoneDirectoryWithoutAFile) {
  WritePrivateProfileStringA("Comms quorl 1", "Phone", "555-4444", ini_.c_str());
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  HWND dialog = OpenCommsSetup(frame, "quorl", "Quorl Setup - Quorl");
  ASSERT_TRUE(dialog);
  HWND directory = OpenSub(dialog, kPhoneDir, "Phone Directory");
  ASSERT_TRUE(directory);
  HWND list = GetDlgItem(directory, kPhoneList);
  // With no phone.dir, the directory starts with a single Default entry taken from the stored
  // phone.
  EXPECT_EQ(ListItems(list), std::vector<std::string>{"Default\t555-4444"});
  SendMessageA(directory, WM_COMMAND, kPhoneDelete, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
  PostMessageA(directory, WM_COMMAND, IDOK, 0);
  WaitUntilGone(directory);
  // With no entries, OK writes an empty file and leaves the phone field as it was.
  EXPECT_EQ(Text(dialog, kPhone), "555-4444");
  EXPECT_EQ(testfs::ReadWholeFile(data_ + "phone.dir"), "");
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  WaitUntilGone(dialog);
  Close(frame);
}

// Set Routine with no folder open asks for the service; Quorl's folder
// marked for file lists is offered without its mark (a marked mail folder
// is not), takes a weekday by its button, and OK writes it to schedule.lis.
TEST_F(CommsProgramTest, SetRoutineGivesAMarkedFolderAWeekday) {
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  HWND window = OpenSetRoutine(frame, "quorl");
  ASSERT_TRUE(window) << "the service chooser, then the Set Routine window";
  EXPECT_EQ(testwin::WindowTitle(window), "Set Routine - Quorl");
  HWND list = GetDlgItem(window, 4187);
  const std::vector<std::string> items = ListItems(list);
  int folder = -1;
  // Looks for the marked file-list folder, shown without its mark byte, and checks that no mail
  // folder is listed.
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == "quorl:files/tools") folder = static_cast<int>(i);
    EXPECT_EQ(items[i].find("mail/demo"), std::string::npos) << "a mail folder is no file list";
  }
  ASSERT_GE(folder, 0);
  // Clears every selection (index -1), then selects the folder. LB_SETSEL sends no notification,
  // so LBN_SELCHANGE is sent by hand.
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, folder);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(4187, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  // BM_CLICK presses the weekday button as a user would, giving the selected folder that
  // recurrence.
  SendMessageA(GetDlgItem(window, 4463), BM_CLICK, 0, 0);  // Tuesday
  EXPECT_EQ(ListItems(list)[static_cast<size_t>(folder)], "quorl:files/tools\tTuesday");
  Shot(window, "scheduler_quorl_folder");
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  // Waits up to 10 seconds for the window to go after OK.
  testwin::WaitUntilGone(window, 10000);
  // Beside the user-defined jobs, which always carry their own recurrence.
  const std::string saved = testfs::ReadWholeFile(data_ + "quorl\\schedule.lis");
  // The saved entry must be a whole line: the name, a tab, the weekday and a newline.
  EXPECT_NE(saved.find("\nquorl:files/tools\tTuesday\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("mail/demo"), std::string::npos) << saved;
  Close(frame);
}

// Dravenet's window offers the host's What's New lists up to "All What's
// New" and its library folders, not the sysop's, each with the recurrence
// schedule.lis gives it.
TEST_F(CommsProgramTest, SetRoutineOffersDravenetLibraries) {
  // Only the lists before All What's New are offered, so entry 4, which comes after it, must not
  // appear.
  WriteText(data_ + "dvn\\userlist.ini",
            "[Which Whats New:]\r\n1=Dravenet What's New\r\n2=Games What's New\r\n3=All What's New\r\n"
            "4=Not offered\r\n");
  // The stored recurrences: each offered item shows its schedule after a tab.
  WriteText(data_ + "dvn\\schedule.lis", "Games What's New\tDaily\ndvn:games/L3_Arcade\tMonday\n");
  HWND frame = StartProgram();
  ASSERT_TRUE(frame);
  HWND window = OpenSetRoutine(frame, "dvn");
  ASSERT_TRUE(window) << "the service chooser, then the Set Routine window";
  const std::vector<std::string> items = ListItems(GetDlgItem(window, 4187));
  // The library folder comes after the What's New lists, with Monday from schedule.lis.
  EXPECT_EQ(items.back(), "dvn:games/L3_Arcade\tMonday");
  auto has = [&](const std::string& item) { return std::find(items.begin(), items.end(), item) != items.end(); };
  EXPECT_TRUE(has("Dravenet What's New"));
  EXPECT_TRUE(has("Games What's New\tDaily"));
  EXPECT_FALSE(has("All What's New")) << "the list ends before it";
  EXPECT_FALSE(has("Not offered"));
  // No [sysop] library may be offered.
  for (const std::string& item : items) EXPECT_EQ(item.find("[sysop]"), std::string::npos) << item;
  Shot(window, "scheduler_dvn");
  PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  testwin::WaitUntilGone(window, 10000);
  // The file is compared whole to show that Cancel left it unchanged.
  EXPECT_EQ(testfs::ReadWholeFile(data_ + "dvn\\schedule.lis"),
            "Games What's New\tDaily\ndvn:games/L3_Arcade\tMonday\n")
      << "Cancel writes nothing";
  Close(frame);
}

}  // namespace

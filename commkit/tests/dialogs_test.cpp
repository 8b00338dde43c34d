// The connection dialogs and the status window, driven by messages: the
// password prompt, the active-connection picker, the status window's routing
// of the session's notices and the manual-dial terminal box. Each test saves
// a picture of its dialog for a person to look at.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commkit/session/conn_session.h"
#include "commkit/session/conn_store.h"
#include "commkit/session/encodings.h"
#include "commkit/session/tests/standin_logon.h"
#include "conn_dialog_ids.h"
#include "conn_dialogs.h"
#include "fake_client.h"
#include "internal.h"
#include "port/driver_winsock.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/window_fixture.h"

namespace {

std::string ItemText(HWND dialog, int id) {
  char text[1024] = {};
  GetDlgItemTextA(dialog, id, text, int(sizeof text));
  return text;
}

void Shoot(HWND window, const char* name) {
  testwin::PaintNow(window);
  testwin::SaveScreenBitmap(window, testwin::ScreenshotDirectory() + name);
}

// A visible top-level client window that records the notices it gets.
struct ClientWindow {
  HWND window = nullptr;
  std::vector<unsigned> notices;
  std::vector<std::string> help;
  std::function<void(unsigned)> onNotice;
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ClientWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_USER && self) {
      self->notices.push_back(unsigned(wParam));
      if (self->onNotice) self->onNotice(unsigned(wParam));
      if (wParam == kNoticeHelp) {
        auto* help = reinterpret_cast<HelpRecord*>(lParam);
        self->help.push_back(std::string(help->title) + "|" + help->context);
      }
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  explicit ClientWindow(const char* title) {
    WNDCLASSA c = {};
    c.lpfnWndProc = Procedure;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "ConnDialogsTestClient";
    c.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    RegisterClassA(&c);
    window = CreateWindowA(c.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640, 420, nullptr, nullptr,
                           c.hInstance, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(this));
  }
  ~ClientWindow() { DestroyWindow(window); }
  int Count(unsigned code) const {
    int n = 0;
    for (unsigned c : notices) n += c == code;
    return n;
  }
};

struct Dialogs : ::testing::Test {
  void SetUp() override {
    BpUseToolbox();
    SessionUseToolbox();
    g_dialogHooks.dialogBox = testwin::DrivenDialogBox;
  }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    g_dialogHooks = kDefaultDialogHooks;
  }
};

// The prompt record's title and text; the plain or the hidden entry, or none
// for a maximum of 0; OK copies at most the maximum.
TEST_F(Dialogs, PasswordDialogShowsTheRecordsEntryAndKeepsItsMaximum) {
  struct Row {
    int32_t hidden;
    uint16_t maximum;
    const char* typed;
    int button;
    int shownId;  // 0: no entry
    const char* result;
  } rows[] = {
      {1, 24, "averyveryverylongpassword-123", IDOK, IDC_CON_SECRET, "averyveryverylongpasswor"},
      {0, 40, "12345,678", IDOK, IDC_CON_ENTRY, "12345,678"},
      {0, 0, nullptr, IDOK, 0, "kept"},
      {1, 24, "secret", IDCANCEL, IDC_CON_SECRET, "kept"},
  };
  int shot = 0;
  for (const Row& row : rows) {
    char buffer[64] = "kept";
    ConnPrompt prompt{
        row.maximum, "Please enter your Dravenet account password", buffer, "Password needed", row.hidden, 1};
    bool entryShown = false, secretShown = false, passwordStyle = false;
    std::string title;
    testwin::DriveNextDialog([&](HWND dialog) {
      title = testwin::WindowTitle(dialog);
      entryShown = IsWindowVisible(GetDlgItem(dialog, IDC_CON_ENTRY));
      secretShown = IsWindowVisible(GetDlgItem(dialog, IDC_CON_SECRET));
      passwordStyle = GetWindowLongA(GetDlgItem(dialog, IDC_CON_SECRET), GWL_STYLE) & ES_PASSWORD;
      // Typed as a user would, so the edit's limit applies.
      if (row.typed)
        for (const char* p = row.typed; *p; ++p) SendMessageA(GetDlgItem(dialog, row.shownId), WM_CHAR, *p, 0);
      if (shot++ == 0) Shoot(dialog, "conn_password.bmp");
      SendMessageA(dialog, WM_COMMAND, row.button, 0);
    });
    int result = PasswordDialog(nullptr, &prompt);
    EXPECT_EQ(result, row.button == IDOK ? 1 : 0);
    EXPECT_EQ(title, "Password needed");
    EXPECT_EQ(entryShown, row.shownId == IDC_CON_ENTRY) << row.maximum;
    EXPECT_EQ(secretShown, row.shownId == IDC_CON_SECRET) << row.maximum;
    EXPECT_TRUE(passwordStyle);
    EXPECT_STREQ(buffer, row.result);
  }
}

// F1 sends notice 775 with the dialog's title and the focused control's
// label, letters and digits only.
TEST_F(Dialogs, HelpKeyNamesTheDialogAndTheFocusedControl) {
  ClientWindow client("Pelmora");
  char buffer[25] = {};
  ConnPrompt prompt{24, "Please enter your Dravenet account password:", buffer, nullptr, 1, 1};
  testwin::DriveNextDialog([](HWND dialog) {
    for (int id : {IDC_CON_SECRET, IDCANCEL}) {
      SetFocus(GetDlgItem(dialog, id));
      SendMessageA(GetDlgItem(dialog, id), WM_KEYDOWN, VK_F1, 0);
      testwin::PumpPending();
    }
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  PasswordDialog(client.window, &prompt);
  EXPECT_EQ(client.help,
            (std::vector<std::string>{"RequiredConnectionInformation|RequiredConnectionInformation:"
                                      "PleaseenteryourDravenetaccountpassword",
                                      "RequiredConnectionInformation|RequiredConnectionInformation:Cancel"}));
}

// The modem dialog over a modem.db: the record's own strings first, a
// chosen modem's strings from the database over "Hayes"; OK writes the
// edited copy back, Cancel leaves the record.
TEST_F(Dialogs, ModemDialogEditsACopyFromTheModemDatabase) {
  TempDir dir;
  std::string database = dir.File("modem.db");
  FILE* f = fopen(database.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs(
      "[Modems]\r\nHayes=SH\r\nFast 56k=SF\r\n[SH]\r\nAck=OK\r\nInit=ATZ\r\nHangup=ATH0\r\n"
      "[SF]\r\nInit=AT&F1E0\r\nECOn=AT&Q5\r\n",
      f);
  fclose(f);
  ConnSettings record = {};
  CopyBounded(record.modemName, sizeof record.modemName, "Old modem");
  CopyBounded(record.modemInit, sizeof record.modemInit, "ATOLD");
  std::vector<std::string> rows;
  std::string initShown, initChosen;
  testwin::DriveNextDialog([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_CON_MODEMS);
    for (int i = 0; i < int(SendMessageA(list, CB_GETCOUNT, 0, 0)); ++i) {
      char name[160] = {};
      SendMessageA(list, CB_GETLBTEXT, WPARAM(i), LPARAM(name));
      rows.push_back(name);
    }
    initShown = ItemText(dialog, IDC_CON_INIT);
    SendMessageA(list, CB_SETCURSEL, 2, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CON_MODEMS, CBN_SELCHANGE), LPARAM(list));
    initChosen = ItemText(dialog, IDC_CON_INIT);
    SetDlgItemTextA(dialog, IDC_CON_HANGUP, "ATH1");
    CheckDlgButton(dialog, IDC_CON_SPEAKER, BST_CHECKED);
    Shoot(dialog, "conn_modem.bmp");
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(ModemDialog(nullptr, &record, database.c_str()), 1);
  EXPECT_EQ(rows, (std::vector<std::string>{"Current Settings (Old modem)", "Hayes", "Fast 56k"}));
  EXPECT_EQ(initShown, "ATOLD");
  EXPECT_EQ(initChosen, "AT&F1E0");
  EXPECT_STREQ(record.modemName, "Fast 56k");
  EXPECT_STREQ(record.modemInit, "AT&F1E0");
  EXPECT_STREQ(record.modemAck, "OK");
  EXPECT_STREQ(record.modemHangup, "ATH1");
  EXPECT_EQ(record.speaker, 1u);

  ConnSettings kept = record;
  testwin::DriveNextDialog([](HWND dialog) {
    SetDlgItemTextA(dialog, IDC_CON_INIT, "ATX");
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(ModemDialog(nullptr, &record, database.c_str()), 0);
  EXPECT_EQ(std::memcmp(&record, &kept, sizeof record), 0);
}

TEST_F(Dialogs, PickActiveDialogShowsTheActiveOneAndWritesTheChoice) {
  TempDir dir;
  std::string ini = dir.File("session.ini");
  FILE* f = fopen(ini.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("[Connections]\r\nHome=\r\nOffice=\r\nTravel=\r\n[Active Session]\r\nActive=Office\r\n", f);
  fclose(f);
  ConnSession* s = ConnCreate(nullptr);
  ASSERT_NE(s, nullptr);
  std::vector<std::string> shown;
  std::string selected;
  testwin::DriveNextDialog([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_CON_SESSIONS);
    for (int i = 0; i < int(SendMessageA(list, LB_GETCOUNT, 0, 0)); ++i) {
      char name[96] = {};
      SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(name));
      shown.push_back(name);
    }
    char name[96] = {};
    SendMessageA(list, LB_GETTEXT, WPARAM(SendMessageA(list, LB_GETCURSEL, 0, 0)), LPARAM(name));
    selected = name;
    Shoot(dialog, "conn_pick_session.bmp");
    SendMessageA(list, LB_SETCURSEL, 2, 0);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(PickActiveDialog(s, nullptr, ini.c_str()), IDOK);
  EXPECT_EQ(shown, (std::vector<std::string>{"Home", "Office", "Travel"}));
  EXPECT_EQ(selected, "Office");
  char* active = ConnGetActive(ini.c_str());
  ASSERT_NE(active, nullptr);
  EXPECT_STREQ(active, "Travel");
  ZrtMemFree(reinterpret_cast<void**>(&active));

  // Cancel writes nothing; no INI file is error 788.
  testwin::DriveNextDialog([](HWND dialog) { SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0); });
  EXPECT_EQ(PickActiveDialog(s, nullptr, ini.c_str()), IDCANCEL);
  active = ConnGetActive(ini.c_str());
  EXPECT_STREQ(active, "Travel");
  ZrtMemFree(reinterpret_cast<void**>(&active));
  EXPECT_EQ(PickActiveDialog(s, nullptr, nullptr), 0);
  EXPECT_EQ(s->error, 788u);
  ConnDestroy(s);
}

int32_t AskGoOn(ConnSession* s, unsigned code) {
  int32_t answer = 0;
  SendMessageA(static_cast<HWND>(s->window), WM_USER, code, LPARAM(&answer));
  return answer;
}

// The status window stands in for the client window: texts show in it, Cancel
// answers "stop" once, 773/772 disable and enable Cancel, 771 opens the
// password prompt, the rest reaches the owner; closing gives the client its
// window and title back, with and without a status owner.
TEST_F(Dialogs, StatusWindowRoutesTheSessionsNoticesAndGivesTheClientBack) {
  ClientWindow client("Pelmora: Reading"), owner("Status owner");
  for (bool withOwner : {false, true}) {
    ConnSession* s = ConnCreate(client.window);
    ASSERT_NE(s, nullptr);
    CopyBounded(s->settings.connectionName, sizeof s->settings.connectionName, "Office");
    s->statusMode = 0;
    if (withOwner) s->statusOwner = owner.window;
    client.notices.clear();
    owner.notices.clear();

    EXPECT_EQ(ConnStatus(s, nullptr), 0);  // nothing to close
    ASSERT_EQ(ConnStatus(s, "Dialling"), 1);
    HWND status = static_cast<HWND>(s->statusDialog);
    ASSERT_TRUE(IsWindow(status));
    EXPECT_EQ(static_cast<HWND>(s->window), status);
    EXPECT_EQ(ItemText(status, IDC_CON_STATUS), "Dialling");
    EXPECT_EQ(testwin::WindowTitle(client.window), "Pelmora: Office");
    EXPECT_EQ(ConnStatus(s, ""), 1);
    EXPECT_EQ(ItemText(status, IDC_CON_STATUS), "Dialling");
    const char* text = "Logging onto Dravenet . . .";
    SendMessageA(status, WM_USER, kNoticeStatusText, LPARAM(text));
    EXPECT_EQ(ItemText(status, IDC_CON_STATUS), text);
    if (!withOwner) Shoot(status, "conn_status.bmp");

    EXPECT_EQ(AskGoOn(s, 512), 0);
    SendMessageA(status, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(AskGoOn(s, kNoticeAbortQuestion), 1);
    EXPECT_EQ(AskGoOn(s, 512), 0);  // once
    SendMessageA(status, WM_USER, kNoticeLinkStarting, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(status, IDCANCEL)));
    SendMessageA(status, WM_USER, kNoticeLinkUp, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(status, IDCANCEL)));

    char buffer[25] = {};
    ConnPrompt prompt{24, "Please enter your Dravenet account password", buffer, nullptr, 1, 1};
    testwin::DriveNextDialog([](HWND dialog) {
      SetDlgItemTextA(dialog, IDC_CON_SECRET, "typed");
      SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    SendMessageA(status, WM_USER, kNoticePrompt, LPARAM(&prompt));
    EXPECT_STREQ(buffer, "typed");

    SendMessageA(status, WM_USER, kNoticeConnected, 0);
    ClientWindow& target = withOwner ? owner : client;
    EXPECT_EQ(target.Count(kNoticeConnected), 1);
    EXPECT_EQ(target.Count(kNoticeStatusText), 0);

    EXPECT_EQ(ConnStatus(s, nullptr), 1);
    EXPECT_FALSE(IsWindow(status));
    EXPECT_EQ(static_cast<HWND>(s->window), client.window) << withOwner;
    EXPECT_EQ(s->statusDialog, nullptr);
    EXPECT_EQ(testwin::WindowTitle(client.window), "Pelmora: Reading");
    // Later notices reach the client itself.
    ConnStatusText(s, "after");
    EXPECT_EQ(client.Count(kNoticeStatusText), 1);
    ConnDestroy(s);
  }
}

// Any status mode beyond 1 shows the text alone, and the client's title
// stays.
TEST_F(Dialogs, MessageOnlyStatusLeavesTheTitle) {
  ClientWindow client("Pelmora: Reading");
  ConnSession* s = ConnCreate(client.window);
  s->statusMode = 2;
  ASSERT_EQ(ConnStatus(s, "Sending mail"), 1);
  HWND status = static_cast<HWND>(s->statusDialog);
  EXPECT_EQ(ItemText(status, IDC_CON_STATUS), "Sending mail");
  EXPECT_EQ(testwin::WindowTitle(status), "");
  EXPECT_EQ(testwin::WindowTitle(client.window), "Pelmora: Reading");
  ConnStatus(s, nullptr);
  ConnDestroy(s);
}

// The manual-dial box shows what the port receives and sends the input line
// with a CR; Continue is 1, Cancel 0; without a session nothing opens.
TEST_F(Dialogs, ConnectBoxIsATerminalOnThePort) {
  FakeClient client;
  ConnSession* s = ConnCreate(client.window);
  ASSERT_NE(s, nullptr);
  auto* port = static_cast<PortObject*>(s->port);
  PortSetForwarded(port, 1);
  ASSERT_EQ(PortOpen(port, "COM1", 9600, 8, "None", 0, 0, 0, nullptr), 1);
  client.Feed("CONNECT 9600\r\nHost Name: ");
  std::string monitor;
  std::string title;
  testwin::DriveNextDialog([&](HWND dialog) {
    title = testwin::WindowTitle(dialog);
    testwin::PumpUntil([&] { return ItemText(dialog, IDC_CON_MONITOR).find("Host Name:") != std::string::npos; });
    monitor = ItemText(dialog, IDC_CON_MONITOR);
    SetDlgItemTextA(dialog, IDC_CON_INPUT, "DVN");
    Shoot(dialog, "conn_manual_dial.bmp");
    SendMessageA(dialog, WM_COMMAND, IDC_CON_SEND, 0);
    EXPECT_EQ(ItemText(dialog, IDC_CON_INPUT), "");
    SendMessageA(GetDlgItem(dialog, IDC_CON_INPUT), WM_CHAR, 3, 0);  // Ctrl+C goes at once
    SendMessageA(dialog, WM_COMMAND, IDC_CON_CONTINUE, 0);
  });
  ConnectBoxRecord record{0, 0, 9, s};
  EXPECT_EQ(ConnectBox(nullptr, &record), 1);
  EXPECT_EQ(record.result, 1);
  EXPECT_EQ(title, "Manual Dial");
  EXPECT_EQ(monitor, "CONNECT 9600\r\nHost Name: ");
  EXPECT_EQ(client.written, "DVN\r\x03");

  testwin::DriveNextDialog([&](HWND dialog) {
    title = testwin::WindowTitle(dialog);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  record.kind = kConnectBoxDialer;
  EXPECT_EQ(ConnectBox(nullptr, &record), 0);
  EXPECT_EQ(record.result, 0);
  EXPECT_EQ(title, "Account Maintenance");
  ConnectBoxRecord none{0, 0, 5, nullptr};
  EXPECT_EQ(ConnectBox(nullptr, &none), 0);
  PortClose(port);
  ConnDestroy(s);
}

// The installed dial-up entry named in the registry fills a connection's
// empty phonebook entry; a stored one stays.
TEST(StoredConnections, RegistrysInstalledEntryFillsAnEmptyPhonebookEntry) {
  const char* keyName = "Software\\Dravenet\\Installed Connectoid";
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char value[] = "Office Dial-Up";
  RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(sizeof value));
  RegCloseKey(key);
  TempDir dir;
  std::string ini = dir.File("session.ini");
  FILE* f = fopen(ini.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs(
      "[Connections]\r\nA=\r\nB=\r\n[A]\r\nConnector=CA\r\n[CA]\r\nPortID=WINSOCK\r\n"
      "[B]\r\nConnector=CB\r\n[CB]\r\nRNAPhonebookEntry=Own entry\r\n",
      f);
  fclose(f);
  ConnSession* s = ConnCreate(nullptr);
  ASSERT_EQ(ConnLoadSettings(s, ini.c_str(), "sess", "A", 0, 0, 0), 1);
  EXPECT_STREQ(s->settings.port.dunEntry, "Office Dial-Up");
  ASSERT_EQ(ConnLoadSettings(s, ini.c_str(), "sess", "B", 0, 0, 0), 1);
  EXPECT_STREQ(s->settings.port.dunEntry, "Own entry");
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyName);
  ASSERT_EQ(ConnLoadSettings(s, ini.c_str(), "sess", "A", 0, 0, 0), 1);
  EXPECT_STREQ(s->settings.port.dunEntry, "");
  ConnDestroy(s);
}

// The stand-in host (qvxhost.exe) on loopback TCP, for a whole connection.
struct StandInHost {
  TempDir dir;
  HANDLE process = nullptr;
  int tcpPort = 0;
  bool Start(const std::string& script) {
    std::string scriptFile = dir.File("host.script");
    FILE* f = fopen(scriptFile.c_str(), "wb");
    if (!f) return false;
    fputs(script.c_str(), f);
    fclose(f);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string exe = self;
    exe = exe.substr(0, exe.find_last_of("\\/") + 1) + "..\\..\\standins\\qvxhost\\qvxhost.exe";
    std::string command =
        "\"" + exe + "\" \"" + scriptFile + "\" \"" + dir.File("host.port") + "\" \"" + dir.File("host.log") + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
      return false;
    CloseHandle(info.hThread);
    process = info.hProcess;
    for (int i = 0; i < 400 && !tcpPort; ++i) {
      tcpPort = atoi(ReadWholeFile(dir.File("host.port")).c_str());
      if (!tcpPort) Sleep(50);
    }
    return tcpPort != 0;
  }
  std::string Log() { return ReadWholeFile(dir.File("host.log")); }
  ~StandInHost() {
    if (process) {
      if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
      CloseHandle(process);
    }
  }
};

int Loopback(PortObject*, const char*, uint32_t* addresses, int maximum) {
  if (maximum < 1) return 0;
  addresses[0] = htonl(INADDR_LOOPBACK);
  return 1;
}

// Stored connection A fails its logon, so its alternate B is tried and logs
// on; the status window shows the connection and asks for the password the
// INI lacks (notice 771) each time; the typed password is in the INI while
// the script runs and not left there after it.
TEST_F(Dialogs, StatusWindowDuringAnAlternateLogonToTheStandInHost) {
  QvxUseToolbox();
  StandInHost host;
  ASSERT_TRUE(host.Start("logon 12345,678 secret\n"));
  g_winsockHooks = WinsockHooks{Loopback};
  std::string connector =
      "PortID=WINSOCK\r\nCommType=WINSOCK\r\nIPConnectTimeout=5\r\nIPInboundPort=" + std::to_string(host.tcpPort) +
      "\r\n";
  std::string ini =
      "[Connections]\r\nA=\r\nB=\r\n"
      "[A]\r\nUser=U\r\nNetwork-1=NA\r\nConnector=C\r\nAlternate=B\r\nDialType=None\r\n"
      "[B]\r\nUser=U\r\nNetwork-1=NB\r\nConnector=C\r\nAlternate=A\r\nDialType=None\r\n"
      "[NA]\r\nName=Internet\r\nPhone-1=dead\r\n[NB]\r\nName=Internet\r\nPhone-1=555\r\n"
      "[U]\r\nUserID=12345,678\r\n[C]\r\n" +
      connector;
  std::string iniPath = host.dir.File("session.ini"), scriptPath = host.dir.File("logon.scr");
  for (auto [path, text] : {std::pair{iniPath, ini}, std::pair{scriptPath, "if %Phone = \"dead\" goto failed;\n" +
                                                                               std::string(kStandInLogonBody)}}) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
  }
  ClientWindow client("Pelmora: Reading");
  ConnSession* s = ConnCreate(client.window);
  ASSERT_EQ(ConnLoadSettings(s, iniPath.c_str(), "sess", "A", 0, 0, 0), 1);
  s->statusMode = 0;
  ASSERT_EQ(ConnStatus(s, "Connecting"), 1);
  HWND status = static_cast<HWND>(s->statusDialog);
  std::vector<std::string> asked, shownWhileAsked;
  for (int i = 0; i < 2; ++i) {
    testwin::DriveNextDialog([&, i](HWND dialog) {
      asked.push_back(ItemText(dialog, IDC_CON_PROMPT));
      shownWhileAsked.push_back(ItemText(status, IDC_CON_STATUS));
      SetDlgItemTextA(dialog, IDC_CON_SECRET, "secret");
      if (i == 1) {
        Shoot(dialog, "conn_password_771.bmp");
        Shoot(status, "conn_status_connecting.bmp");
      }
      SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
  }
  // The keep-alive the status window passes on comes during the script's
  // waits: the typed password is in the INI then.
  std::string iniWhileWaiting;
  client.onNotice = [&](unsigned code) {
    if (code != 513 || !iniWhileWaiting.empty()) return;
    std::string text = ReadWholeFile(iniPath);
    if (text.find("Password=") != std::string::npos) iniWhileWaiting = text;
  };
  const uint8_t capabilities[] = {5, 0, 0};
  int connected = ConnConnect(s, scriptPath.c_str(), 1, capabilities, "PL:32:x,Pelmora", "");
  EXPECT_EQ(connected, 1) << s->error << "\n" << host.Log();
  EXPECT_STREQ(s->settings.connectionName, "B");
  EXPECT_NE(host.Log().find("password ok"), std::string::npos) << host.Log();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "Please enter your Dravenet account password");
  EXPECT_EQ(shownWhileAsked[1], "Trying alternate settings... B");
  EXPECT_EQ(testwin::WindowTitle(client.window), "Pelmora: A");
  char hex[2 * kPasswordField + 1];
  PasswordToHex("secret", hex);
  EXPECT_NE(iniWhileWaiting.find(std::string("Password=") + hex), std::string::npos) << iniWhileWaiting;
  EXPECT_EQ(ReadWholeFile(iniPath).find("Password="), std::string::npos);
  ConnStatus(s, nullptr);
  EXPECT_EQ(static_cast<HWND>(s->window), client.window);
  ConnDisconnect(s, nullptr);
  ConnDestroy(s);
  g_winsockHooks = kDefaultWinsockHooks;
}

}  // namespace

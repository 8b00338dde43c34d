// The connection dialogs and the status window, driven by messages: the
// password prompt, the active-connection picker, the status window's routing
// of the session's notices and the manual-dial terminal box. Each test saves
// a picture of its dialog for a person to look at.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <algorithm>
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
#include "standin_host.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/window_fixture.h"

namespace {

std::string ItemText(HWND dialog, int id) {
  char text[1024] = {};
  GetDlgItemTextA(dialog, id, text, int(sizeof text));
  return text;
}

std::string TextOf(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, int(sizeof text));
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
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
      case WM_USER: self->Record(unsigned(wParam), lParam); return 0;
      default: return DefWindowProcA(window, message, wParam, lParam);
    }
  }
  void Record(unsigned code, LPARAM lParam) {
    notices.push_back(code);
    if (onNotice) onNotice(code);
    if (code == kNoticeHelp) {
      auto* record = reinterpret_cast<HelpRecord*>(lParam);
      help.push_back(std::string(record->title) + "|" + record->context);
    }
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

// With the record's warning flag the same dialog comes with a word of
// caution above the strings, and edits the record as the plain one does.
TEST_F(Dialogs, ModemWarningFlagShowsTheCautionedDialog) {
  for (uint32_t flag : {0u, 1u}) {
    SCOPED_TRACE(flag);
    ConnSettings record = {};
    record.dialogFlag = flag;
    CopyBounded(record.modemInit, sizeof record.modemInit, "ATZ");
    std::string title, caution, init;
    testwin::DriveNextDialog([&](HWND dialog) {
      title = testwin::WindowTitle(dialog);
      HWND warning = GetDlgItem(dialog, IDC_CON_MODEM_WARNING);
      caution = warning && IsWindowVisible(warning) ? TextOf(warning) : "";
      init = ItemText(dialog, IDC_CON_INIT);
      SetDlgItemTextA(dialog, IDC_CON_INIT, "ATQ0");
      if (flag) Shoot(dialog, "conn_modem_warning.bmp");
      SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(ModemDialog(nullptr, &record, nullptr), 1);
    EXPECT_EQ(title, "Modem Control Settings");
    EXPECT_EQ(caution.empty(), flag == 0) << caution;
    EXPECT_EQ(init, "ATZ");
    EXPECT_STREQ(record.modemInit, "ATQ0");
  }
}

void Type(HWND dialog, int id, const std::string& text);

// Security... edits the modem's user id and password on the modem dialog's
// copy: the modem dialog's OK keeps them, its Cancel drops them; each edit
// holds its field's width less one.
TEST_F(Dialogs, ModemSecurityEditsTheModemsAccountOnTheCopy) {
  for (int button : {IDCANCEL, IDOK}) {
    ConnSettings record = {};
    CopyBounded(record.modemUserId, sizeof record.modemUserId, "old");
    std::string title, shownUser;
    testwin::DriveNextDialog([&](HWND dialog) {
      testwin::DriveNextDialog([&](HWND security) {
        title = testwin::WindowTitle(security);
        shownUser = ItemText(security, IDC_CON_MDM_USER);
        Type(security, IDC_CON_MDM_USER, std::string(50, 'u'));
        Type(security, IDC_CON_MDM_PASSWORD, "modem-pw");
        SendMessageA(security, WM_COMMAND, IDOK, 0);
      });
      SendMessageA(dialog, WM_COMMAND, IDC_CON_SECURITY, 0);
      SendMessageA(dialog, WM_COMMAND, button, 0);
    });
    EXPECT_EQ(ModemDialog(nullptr, &record, nullptr), button == IDOK ? 1 : 0);
    EXPECT_EQ(title, "Define Modem Security");
    EXPECT_EQ(shownUser, "old");
    EXPECT_EQ(std::string(record.modemUserId), button == IDOK ? std::string(39, 'u') : "old");
    EXPECT_STREQ(record.modemPassword, button == IDOK ? "modem-pw" : "");
  }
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

// Inside the toolbox the stored connections use dial-up networking (our
// rasapi32.dll beside the tests): without the registry's installed entry an
// empty phonebook entry takes the first one of the phonebook, and a save from
// the settings dialogs gives the installed entry the account. Without a
// number of our own the dial-up number is the entry's.
TEST_F(Dialogs, DialUpPhonebookFillsAnEmptyEntryAndTheInstalledEntryTakesTheAccount) {
  const char* keyName = "Software\\Dravenet\\Installed Connectoid";
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyName);
  TempDir dir;
  std::string book = dir.File("book.txt");
  FILE* f = fopen(book.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("First|5551111|Modem||\nSecond|5552222|Modem||\n", f);
  fclose(f);
  SetEnvironmentVariableA("RAS_STANDIN_BOOK", book.c_str());
  std::string ini = dir.File("session.ini");
  f = fopen(ini.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("[Connections]\r\nA=\r\n[A]\r\nUser=UA\r\nConnector=CA\r\n[UA]\r\nUserID=70001,1\r\n"
        "[CA]\r\nPortID=WINSOCK\r\n",
        f);
  fclose(f);
  ConnSession* s = ConnCreate(nullptr);
  ASSERT_EQ(ConnLoadSettings(s, ini.c_str(), "sess", "A", 0, 0, 0), 1);
  EXPECT_STREQ(s->settings.port.dunEntry, "First");
  // Without a number of ours (UseOurPhone off) the entry dials its own.
  char* number = ConnDialupNumber(s, 0);
  EXPECT_STREQ(number, "5551111");
  ZrtMemFree(reinterpret_cast<void**>(&number));

  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char value[] = "Second";
  RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(sizeof value));
  RegCloseKey(key);
  ASSERT_EQ(ConnLoadSettings(s, ini.c_str(), "sess", "A", 0, 0, 0), 1);
  EXPECT_STREQ(s->settings.port.dunEntry, "Second");
  strcpy(s->settings.password, "pw");
  s->clientFlag = 1;
  EXPECT_EQ(ConnSaveAll(s, ini.c_str(), "A", 0), 1);
  std::string after = ReadWholeFile(book);
  EXPECT_NE(after.find("Second|5552222|Modem|70001,1|pw"), std::string::npos) << after;
  EXPECT_NE(after.find("First|5551111|Modem||"), std::string::npos) << after;

  RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyName);
  SetEnvironmentVariableA("RAS_STANDIN_BOOK", nullptr);
  ConnDestroy(s);
}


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
  std::string titleWhileAsked;
  for (int i = 0; i < 2; ++i) {
    testwin::DriveNextDialog([&, i](HWND dialog) {
      asked.push_back(ItemText(dialog, IDC_CON_PROMPT));
      shownWhileAsked.push_back(ItemText(status, IDC_CON_STATUS));
      if (i == 0) titleWhileAsked = testwin::WindowTitle(client.window);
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
  EXPECT_EQ(titleWhileAsked, "Pelmora: A");
  // The run is over: its status window is gone and the client has its
  // window and title back.
  EXPECT_EQ(s->statusDialog, nullptr);
  EXPECT_FALSE(IsWindow(status));
  EXPECT_EQ(static_cast<HWND>(s->window), client.window);
  EXPECT_EQ(testwin::WindowTitle(client.window), "Pelmora: Reading");
  char hex[2 * kPasswordField + 1];
  PasswordToHex("secret", hex);
  EXPECT_NE(iniWhileWaiting.find(std::string("Password=") + hex), std::string::npos) << iniWhileWaiting;
  EXPECT_EQ(ReadWholeFile(iniPath).find("Password="), std::string::npos);
  // The password typed for the run is not kept either.
  EXPECT_STREQ(s->settings.password, "");
  EXPECT_EQ(ConnStatus(s, nullptr), 0);
  // A status window opened after the connection goes with the disconnect.
  ASSERT_EQ(ConnStatus(s, "Disconnecting"), 1);
  ConnDisconnect(s, nullptr);
  EXPECT_EQ(s->statusDialog, nullptr);
  EXPECT_EQ(static_cast<HWND>(s->window), client.window);
  ConnDestroy(s);
  g_winsockHooks = kDefaultWinsockHooks;
}

// ---------------------------------------------------------------- settings

const char kTwoConnections[] =
    "[Connections]\r\nHome=\r\nWork=\r\n"
    "[Active Session]\r\nActive=Home\r\n"
    "[Home]\r\nUser=UH\r\nNetwork-1=NH\r\nConnector=CH\r\nModem=MH\r\nAlternate=[None]\r\nDialType=Tone\r\n"
    "[UH]\r\nUsername=Ann\r\nUserID=70001,1\r\n"
    "[NH]\r\nName=Dravenet\r\nPhone-1=555 0100\r\nRate=9600\r\n"
    "[CH]\r\nPortID=COM7:\r\nCommType=Local\r\n"
    "[MH]\r\nSetName=Hayes\r\nInit=ATZ\r\n"
    "[Work]\r\nUser=UW\r\nNetwork-1=NW\r\nConnector=CW\r\nModem=MH\r\nAlternate=Home\r\nDialType=Pulse\r\n"
    "[UW]\r\nUsername=Bob\r\nUserID=70002,2\r\n"
    "[NW]\r\nName=Dravenet\r\nPhone-1=555 0200\r\nRate=9600\r\n"
    "[CW]\r\nPortID=COM1:\r\nCommType=Local\r\n";

// COM1, COM2 and a direct line; the fixture's COM7 is absent.
int TestPorts(void*, void (*add)(void* list, const char* name, uint32_t data), void* list) {
  add(list, "COM1", 0);
  add(list, "COM2", 1);
  add(list, "DIRECT", kPortDirect);
  return 3;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The lines of one text that the other lacks.
std::vector<std::string> LinesOnlyIn(const std::string& a, const std::string& b) {
  std::vector<std::string> only, other = Lines(b);
  for (const std::string& line : Lines(a)) {
    if (line.empty()) continue;
    bool found = false;
    for (const std::string& o : other) found = found || o == line;
    if (!found) only.push_back(line);
  }
  return only;
}

// The message box's text: its longest static.
std::string BoxText(HWND box) {
  std::string text;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char kind[32] = {};
    GetClassNameA(child, kind, int(sizeof kind));
    std::string t = TextOf(child);
    if (lstrcmpiA(kind, "Static") == 0 && t.size() > text.size()) text = t;
  }
  return text;
}

// Answers the next message box with a button, keeping its text.
void Answer(int button, std::string* text = nullptr) {
  testwin::DriveNextDialog([button, text](HWND box) {
    if (text) *text = BoxText(box);
    SendMessageA(box, WM_COMMAND, button, 0);
  });
  // A message box opens outside the dialog seam.
  testwin::StartDialogDriver();
}

// Cancel, declining to save when the dialog asks about changes.
void CancelSettings(HWND dialog, std::string* asked = nullptr) {
  Answer(IDNO, asked);
  SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  testwin::ClearDialogDrivers();
}

void Choose(HWND dialog, int id, const char* text) {
  HWND combo = GetDlgItem(dialog, id);
  SendMessageA(combo, CB_SELECTSTRING, WPARAM(-1), LPARAM(text));
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(combo));
}

void Type(HWND dialog, int id, const std::string& text) {
  HWND edit = GetDlgItem(dialog, id);
  SendMessageA(edit, WM_SETTEXT, 0, LPARAM(""));
  for (char c : text) SendMessageA(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0);
}

void Edit(HWND dialog, int id, const char* text) {
  SetDlgItemTextA(dialog, id, text);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), LPARAM(GetDlgItem(dialog, id)));
}

struct SettingsDialog : Dialogs {
  TempDir dir;
  std::string ini;
  ConnSession* s = nullptr;
  void SetUp() override {
    Dialogs::SetUp();
    g_dialogHooks.listPorts = TestPorts;
    ini = dir.File("session.ini");
    FILE* f = fopen(ini.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(kTwoConnections, f);
    fclose(f);
    s = ConnCreate(nullptr);
    ASSERT_NE(s, nullptr);
  }
  void TearDown() override {
    ConnDestroy(s);
    Dialogs::TearDown();
  }
  int Run(const std::function<void(HWND)>& driver, const char* connection = "Home") {
    testwin::DriveNextDialog(driver);
    return ConnSettingsDialog(s, nullptr, nullptr, connection, ini.c_str(), nullptr);
  }
};

// OK writes the keys that changed and nothing else, and the session takes
// the edited settings; Cancel writes nothing and leaves the session alone.
TEST_F(SettingsDialog, OkSavesOnlyTheChangedKeysAndCancelNothing) {
  std::string before = ReadWholeFile(ini);
  std::string portShown, alternateShown, speedShown, typeShown;
  EXPECT_EQ(Run([&](HWND dialog) {
              portShown = TextOf(GetDlgItem(dialog, IDC_CON_PORT));
              alternateShown = TextOf(GetDlgItem(dialog, IDC_CON_ALTERNATE));
              speedShown = ItemText(dialog, IDC_CON_SPEED);
              typeShown = TextOf(GetDlgItem(dialog, IDC_CON_DIALTYPE));
              Choose(dialog, IDC_CON_PORT, "COM2");
              Edit(dialog, IDC_CON_USERNAME, "Annie");
              SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_EQ(portShown, "COM7");
  EXPECT_EQ(alternateShown, "[None]");
  EXPECT_EQ(speedShown, "9600");
  EXPECT_EQ(typeShown, "Tone");
  std::string after = ReadWholeFile(ini);
  // The connector's port keys are written together.
  EXPECT_EQ(LinesOnlyIn(after, before),
            (std::vector<std::string>{"Username=Annie", "PortID=COM2:", "WinsockCommType=COM7"}));
  EXPECT_EQ(LinesOnlyIn(before, after), (std::vector<std::string>{"Username=Ann", "PortID=COM7:"}));
  EXPECT_STREQ(s->settings.userName, "Annie");
  EXPECT_STREQ(s->settings.connectionName, "Home");
  ASSERT_NE(s->iniFile, nullptr);
  EXPECT_EQ(std::string(s->iniFile), ini);

  // Nothing changed: OK writes nothing.
  EXPECT_EQ(Run([](HWND dialog) { SendMessageA(dialog, WM_COMMAND, IDOK, 0); }), 1);
  EXPECT_EQ(ReadWholeFile(ini), after);

  ConnSettings kept = s->settings;
  std::string asked;
  EXPECT_EQ(Run([&](HWND dialog) {
              Edit(dialog, IDC_CON_USERNAME, "Someone else");
              Edit(dialog, IDC_CON_PHONE, "999");
              CancelSettings(dialog, &asked);
            }),
            0);
  EXPECT_EQ(asked, "Settings have changed.  Do you want to save the changes?");
  EXPECT_EQ(ReadWholeFile(ini), after);
  EXPECT_EQ(std::memcmp(&s->settings, &kept, sizeof kept), 0);

  // Leaving with changes and saving them.
  EXPECT_EQ(Run([](HWND dialog) {
              Edit(dialog, IDC_CON_USERNAME, "Someone else");
              Answer(IDYES);
              SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            }),
            1);
  EXPECT_EQ(LinesOnlyIn(ReadWholeFile(ini), after), (std::vector<std::string>{"Username=Someone else"}));
  EXPECT_STREQ(s->settings.userName, "Someone else");
}

// Each edit holds its field's width less the terminator, so a 40-character
// user id typed in full is kept as its first 39.
TEST_F(SettingsDialog, EditsHoldTheirFieldsWidthLessOne) {
  const std::string forty(40, '7');
  std::string typed;
  EXPECT_EQ(Run([&](HWND dialog) {
              Choose(dialog, IDC_CON_PORT, "COM1");
              Type(dialog, IDC_CON_USERID, forty);
              typed = ItemText(dialog, IDC_CON_USERID);
              Type(dialog, IDC_CON_PASSWORD, std::string(30, 'p'));
              Type(dialog, IDC_CON_NETWORK, std::string(30, 'n'));
              SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_EQ(typed, forty.substr(0, 39));
  EXPECT_EQ(std::string(s->settings.userId), forty.substr(0, 39));
  EXPECT_EQ(std::string(s->settings.password), std::string(24, 'p'));
  EXPECT_EQ(std::string(s->settings.networkName), std::string(24, 'n'));
  std::string after = ReadWholeFile(ini);
  EXPECT_NE(after.find("UserID=" + forty.substr(0, 39) + "\r\n"), std::string::npos);
}

// The port the list lacks is marked: choosing it says so (1003), and OK
// asks whether to save anyway (1005): Yes saves, No leaves without saving,
// Cancel stays in the dialog.
TEST_F(SettingsDialog, AnAbsentPortIsReportedAndAskedAboutOnOk) {
  std::string chosenText;
  Run([&](HWND dialog) {
    Choose(dialog, IDC_CON_PORT, "COM1");
    Answer(IDOK, &chosenText);
    Choose(dialog, IDC_CON_PORT, "COM7");
    CancelSettings(dialog);
  });
  EXPECT_EQ(chosenText, "COM7 is not currently available");

  struct Row {
    int answer;
    int result;
    bool saved;
  } rows[] = {{IDYES, 1, true}, {IDNO, 0, false}, {IDCANCEL, 0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    std::string before = ReadWholeFile(ini);
    std::string asked;
    bool stayed = false;
    std::string name = "Name" + std::to_string(row.answer);
    EXPECT_EQ(Run([&](HWND dialog) {
                Edit(dialog, IDC_CON_USERNAME, name.c_str());
                Answer(row.answer, &asked);
                SendMessageA(dialog, WM_COMMAND, IDOK, 0);
                stayed = IsWindow(dialog) && IsWindowVisible(dialog);
                if (row.answer == IDCANCEL) {
                  Shoot(dialog, "conn_settings.bmp");
                  CancelSettings(dialog);
                }
              }),
              row.result);
    EXPECT_EQ(asked, "COM7 is not currently available.\nSave these settings anyway?");
    EXPECT_EQ(ReadWholeFile(ini).find("Username=" + name) != std::string::npos, row.saved);
    if (!row.saved) {
      EXPECT_EQ(ReadWholeFile(ini), before);
    }
    if (row.answer == IDCANCEL) {
      EXPECT_TRUE(stayed);
    }
  }
}

// OK needs a user id and a way to the host; the modem button is for dialled
// lines, the port set-up button for a named port that is not a COM port.
TEST_F(SettingsDialog, OkAndButtonsFollowTheFields) {
  struct Row {
    const char* userId;
    const char* phone;
    const char* dialType;
    const char* port;
    bool winsock;
    bool ok, modem, setup;
    const char* setupText;
  } rows[] = {
      {"70001,1", "555", "Tone", "COM1", false, true, true, false, "Tele..."},
      {"", "555", "Tone", "COM1", false, false, true, false, "Tele..."},
      {"70001,1", "", "Pulse", "COM1", false, false, true, false, "Tele..."},
      {"70001,1", "", "Pulse", "COM1", true, true, true, false, "Tele..."},  // dial-up networking
      {"70001,1", "", "Direct", "COM1", false, true, false, false, "Tele..."},
      {"70001,1", "", "Manual", "COM2", false, true, false, false, "Tele..."},
      {"70001,1", "", "Tone", "DIRECT", false, true, false, true, "Tele..."},
      {"70001,1", "555", "Tone", "INT14", false, true, true, true, "LAN..."},
      {"70001,1", "555", "Tone", "", false, true, true, false, "Tele..."},
  };
  Run([&](HWND dialog) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.userId) + "|" + row.phone + "|" + row.dialType + "|" + row.port);
      Edit(dialog, IDC_CON_USERID, row.userId);
      Edit(dialog, IDC_CON_PHONE, row.phone);
      Choose(dialog, IDC_CON_DIALTYPE, row.dialType);
      CheckDlgButton(dialog, IDC_CON_WINSOCK, row.winsock ? BST_CHECKED : BST_UNCHECKED);
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CON_WINSOCK, BN_CLICKED),
                   LPARAM(GetDlgItem(dialog, IDC_CON_WINSOCK)));
      HWND port = GetDlgItem(dialog, IDC_CON_PORT);
      SetWindowTextA(port, row.port);
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CON_PORT, CBN_EDITCHANGE), LPARAM(port));
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDOK)) != 0, row.ok);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDC_CON_MODEM)) != 0, row.modem);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDC_CON_PORTSETUP)) != 0, row.setup);
      EXPECT_EQ(ItemText(dialog, IDC_CON_PORTSETUP), row.setupText);
    }
    CancelSettings(dialog);
  });
}

// Add refuses a listed name (1009) and starts a new connection that OK
// saves whole; an alternate equal to the connection is refused (1008);
// leaving a changed connection for another asks (1013) and saves on Yes.
TEST_F(SettingsDialog, AddAlternateAndSwitchingConnections) {
  std::string exists, self, changed;
  std::vector<std::string> shown;
  EXPECT_EQ(Run([&](HWND dialog) {
              testwin::DriveNextDialog([](HWND ask) {
                SetDlgItemTextA(ask, IDC_CON_NEWNAME, "Work");
                SendMessageA(ask, WM_COMMAND, IDOK, 0);
              });
              Answer(IDOK, &exists);
              SendMessageA(dialog, WM_COMMAND, IDC_CON_ADD, 0);

              Choose(dialog, IDC_CON_PORT, "COM1");
              Choose(dialog, IDC_CON_ALTERNATE, "Home");
              Answer(IDOK, &self);
              SendMessageA(dialog, WM_COMMAND, IDOK, 0);
              Choose(dialog, IDC_CON_ALTERNATE, "Work");

              Edit(dialog, IDC_CON_USERNAME, "Ann Changed");
              Answer(IDYES, &changed);
              Choose(dialog, IDC_CON_CONNECTION, "Work");
              shown.push_back(ItemText(dialog, IDC_CON_USERNAME));

              testwin::DriveNextDialog([](HWND ask) {
                SetDlgItemTextA(ask, IDC_CON_NEWNAME, "Travel");
                SendMessageA(ask, WM_COMMAND, IDOK, 0);
              });
              SendMessageA(dialog, WM_COMMAND, IDC_CON_ADD, 0);
              shown.push_back(TextOf(GetDlgItem(dialog, IDC_CON_CONNECTION)));
              Edit(dialog, IDC_CON_USERID, "70003,3");
              Edit(dialog, IDC_CON_PHONE, "555 0300");
              SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_EQ(exists, "This connection already exists");
  EXPECT_EQ(self, "A connection cannot be its own alternate");
  EXPECT_EQ(changed, "Settings have changed.  Do you want to save the changes?");
  EXPECT_EQ(shown, (std::vector<std::string>{"Bob", "Travel"}));
  std::string after = ReadWholeFile(ini);
  EXPECT_NE(after.find("Username=Ann Changed\r\n"), std::string::npos);
  EXPECT_NE(after.find("Alternate=Work\r\n"), std::string::npos);
  EXPECT_NE(after.find("Travel="), std::string::npos);
  EXPECT_NE(after.find("Phone-1=555 0300\r\n"), std::string::npos);
  EXPECT_STREQ(s->settings.connectionName, "Travel");
  // Work stays as it was.
  EXPECT_NE(after.find("Username=Bob\r\n"), std::string::npos);
}

// The Ostrel fields edit a copy that OK writes back, each edit one short of
// its field; Cancel keeps the record. The settings dialog shows its Ostrel
// button only for a connection with Ostrel enabled.
TEST_F(SettingsDialog, OstrelDialogEditsACopyOfTheMailboxFields) {
  ConnSettings record = {};
  CopyBounded(record.ostrelNumber, sizeof record.ostrelNumber, "4410");
  std::string shown;
  testwin::DriveNextDialog([&](HWND dialog) {
    shown = ItemText(dialog, IDC_CON_OTL_NUMBER);
    Type(dialog, IDC_CON_OTL_ADDRESS, std::string(35, 'a'));
    Type(dialog, IDC_CON_OTL_INDIVIDUAL, "mine");
    CheckDlgButton(dialog, IDC_CON_OTL_FOR_MAIL, BST_CHECKED);
    Shoot(dialog, "conn_ostrel.bmp");
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(OstrelDialog(nullptr, &record), 1);
  EXPECT_EQ(shown, "4410");
  EXPECT_EQ(std::string(record.ostrelAddress), std::string(29, 'a'));
  EXPECT_STREQ(record.ostrelIndividual, "mine");
  EXPECT_STREQ(record.ostrelNumber, "4410");
  EXPECT_EQ(record.ostrelForMail, 1u);

  ConnSettings kept = record;
  testwin::DriveNextDialog([](HWND dialog) {
    SetDlgItemTextA(dialog, IDC_CON_OTL_NUMBER, "1");
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(OstrelDialog(nullptr, &record), 0);
  EXPECT_EQ(std::memcmp(&record, &kept, sizeof record), 0);

  bool shownWithout = true, shownWith = false;
  Run([&](HWND dialog) {
    shownWithout = IsWindowVisible(GetDlgItem(dialog, IDC_CON_OSTREL)) != 0;
    CancelSettings(dialog);
  });
  s->settings.ostrelEnabled = 1;
  Run([&](HWND dialog) {
    shownWith = IsWindowVisible(GetDlgItem(dialog, IDC_CON_OSTREL)) != 0;
    CancelSettings(dialog);
  });
  EXPECT_FALSE(shownWithout);
  EXPECT_TRUE(shownWith);
}

// Delete asks first (1011); Yes removes the connection from the file and
// shows the first one left, No keeps it.
TEST_F(SettingsDialog, DeleteAsksAndRemovesTheConnection) {
  struct Row {
    int answer;
    bool kept;
  } rows[] = {{IDNO, true}, {IDYES, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    std::string asked, after;
    Run(
        [&](HWND dialog) {
          Answer(row.answer, &asked);
          SendMessageA(dialog, WM_COMMAND, IDC_CON_DELETE, 0);
          after = TextOf(GetDlgItem(dialog, IDC_CON_CONNECTION));
          CancelSettings(dialog);
        },
        "Work");
    EXPECT_EQ(asked, "Delete 'Work' ?");
    EXPECT_EQ(after, row.kept ? "Work" : "Home");
    std::string file = ReadWholeFile(ini);
    EXPECT_EQ(file.find("Work=") != std::string::npos, row.kept);
    EXPECT_NE(file.find("[MH]"), std::string::npos);  // Home still uses it
  }
}

// For a client's own dialog: the context's edited copy, accepted, saves the
// keys that differ from the unchanged copy; not accepted, nothing.
TEST_F(SettingsDialog, BeginAndEndSaveTheEditedCopysChanges) {
  std::string before = ReadWholeFile(ini);
  ConnSettingsContext c = {};
  ASSERT_EQ(ConnSettingsBegin(s, nullptr, "Work", ini.c_str(), nullptr, &c), 1);
  EXPECT_STREQ(c.edited->settings.userName, "Bob");
  EXPECT_STREQ(c.modemDatabase, "modem.db");
  CopyBounded(c.edited->settings.userName, sizeof c.edited->settings.userName, "Robert");
  EXPECT_EQ(ConnSettingsEnd(s, &c, 0), 0);
  EXPECT_EQ(c.edited, nullptr);
  EXPECT_EQ(ReadWholeFile(ini), before);

  ASSERT_EQ(ConnSettingsBegin(s, nullptr, "Work", ini.c_str(), nullptr, &c), 1);
  CopyBounded(c.edited->settings.userName, sizeof c.edited->settings.userName, "Robert");
  EXPECT_EQ(ConnSettingsEnd(s, &c, 1), 1);
  EXPECT_EQ(LinesOnlyIn(ReadWholeFile(ini), before), (std::vector<std::string>{"Username=Robert"}));
  EXPECT_STREQ(s->settings.userName, "Robert");
}

// The settings dialog offers the toolbox's ports: those present on the
// session's port (the first four always), every port name without a port.
TEST_F(Dialogs, PortListIsTheToolboxsOwn) {
  using Ports = std::vector<std::pair<std::string, uint32_t>>;
  auto add = [](void* list, const char* name, uint32_t data) { static_cast<Ports*>(list)->push_back({name, data}); };
  Ports all;
  EXPECT_EQ(kDefaultDialogHooks.listPorts(nullptr, add, &all), 13);
  ASSERT_EQ(all.size(), 13u);
  EXPECT_EQ(all[0], (std::pair<std::string, uint32_t>{"COM1", 0}));
  EXPECT_EQ(all[8], (std::pair<std::string, uint32_t>{"TELEPHONY", kPortDirect}));
  EXPECT_EQ(all[9], (std::pair<std::string, uint32_t>{"INT 14", 9}));
  EXPECT_EQ(all[12], (std::pair<std::string, uint32_t>{"WINSOCK", 12}));
  PortObject* port = PortCreate(nullptr);
  Ports present;
  kDefaultDialogHooks.listPorts(port, add, &present);
  PortDestroy(port);
  ASSERT_GE(present.size(), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(present[i].second, i);
  for (const auto& p : present) EXPECT_EQ(all[p.second].first, p.first);
}

// The client's own run of the settings dialog: applying saves the changed
// keys and gives the session the edited settings under its own INI file and
// connection names.
TEST_F(SettingsDialog, ApplyKeepsTheSessionsNames) {
  ASSERT_EQ(ConnLoadSettings(s, ini.c_str(), "sess", "Home", 0, 0, 0), 1);
  std::string other = dir.File("other.ini");
  ASSERT_TRUE(CopyFileA(ini.c_str(), other.c_str(), FALSE));
  std::string before = ReadWholeFile(other);
  ConnSettingsContext c = {};
  ASSERT_EQ(ConnSettingsBegin(s, nullptr, "Work", other.c_str(), nullptr, &c), 1);
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), "CONYTRSETDLG", nullptr, ConnSettingsDialogProc,
                                   reinterpret_cast<LPARAM>(&c));
  ASSERT_NE(dialog, nullptr);
  Edit(dialog, IDC_CON_USERNAME, "Robert");
  EXPECT_EQ(ConnSettingsApply(dialog, s, &c), 1);
  DestroyWindow(dialog);
  EXPECT_EQ(LinesOnlyIn(ReadWholeFile(other), before), (std::vector<std::string>{"Username=Robert"}));
  EXPECT_STREQ(s->settings.userName, "Robert");
  EXPECT_STREQ(s->settings.connectionName, "Home");
  ASSERT_NE(s->iniFile, nullptr);
  EXPECT_EQ(std::string(s->iniFile), ini);
  ConnSettingsEnd(s, &c, 0);
}

void Click(HWND dialog, int id, bool on) {
  CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }

// The connection method, the dial-up entry and the two phone-number options
// are winsock's; the phone field gives way to the entry's own number. A
// method this system does not offer stays shown, so showing it changes
// nothing; OK stores the method, the entry and the number option.
TEST_F(SettingsDialog, MethodDialUpEntryAndPhoneOptions) {
  struct Row {
    bool winsock;
    const char* method;
    bool dunNumber;
    const char* phone;
    bool ok, methodOn, phoneOn;
  } rows[] = {
      {false, "Dial-Up Networking", false, "555", true, false, true},
      {false, "Dial-Up Networking", false, "", false, false, true},
      {true, "Dial-Up Networking", false, "", true, true, true},
      {true, "Dial-Up Networking", true, "", true, true, false},
      {true, "Default WINSOCK", true, "", false, true, false},
      {true, "Default WINSOCK", false, "555", true, true, true},
  };
  std::string methodShown, entryShown;
  bool ourPhoneShown = false;
  EXPECT_EQ(Run([&](HWND dialog) {
              methodShown = TextOf(GetDlgItem(dialog, IDC_CON_METHOD));
              entryShown = ItemText(dialog, IDC_CON_DUNENTRY);
              ourPhoneShown = IsDlgButtonChecked(dialog, IDC_CON_OURPHONE) == BST_CHECKED;
              for (const Row& row : rows) {
                SCOPED_TRACE(std::string(row.method) + "|" + row.phone + "|" + (row.winsock ? "w" : "") +
                             (row.dunNumber ? "d" : ""));
                Click(dialog, IDC_CON_WINSOCK, row.winsock);
                Choose(dialog, IDC_CON_METHOD, row.method);
                Click(dialog, IDC_CON_OURPHONE, !row.dunNumber);
                Click(dialog, IDC_CON_DUNPHONE, row.dunNumber);
                Edit(dialog, IDC_CON_PHONE, row.phone);
                EXPECT_EQ(Enabled(dialog, IDOK), row.ok);
                for (int id : {IDC_CON_METHOD, IDC_CON_DUNENTRY, IDC_CON_OURPHONE, IDC_CON_DUNPHONE})
                  EXPECT_EQ(Enabled(dialog, id), row.methodOn) << id;
                EXPECT_EQ(Enabled(dialog, IDC_CON_PHONE), row.phoneOn);
              }
              CancelSettings(dialog);
            }),
            0);
  // The fixture names no method (dial-up networking) and has a number; this
  // system offers no dial-up entries.
  EXPECT_EQ(methodShown, "Dial-Up Networking");
  EXPECT_EQ(entryShown, "");
  EXPECT_TRUE(ourPhoneShown);

  std::string before = ReadWholeFile(ini);
  EXPECT_EQ(Run([&](HWND dialog) {
              Choose(dialog, IDC_CON_PORT, "COM1");
              Click(dialog, IDC_CON_WINSOCK, true);
              Choose(dialog, IDC_CON_METHOD, "Default WINSOCK");
              Edit(dialog, IDC_CON_DUNENTRY, "Office");
              Click(dialog, IDC_CON_OURPHONE, false);
              Click(dialog, IDC_CON_DUNPHONE, true);
              SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  std::vector<std::string> added = LinesOnlyIn(ReadWholeFile(ini), before);
  for (const char* line : {"WinsockToUse=0", "RNAPhonebookEntry=Office", "UseOurPhone=OFF"})
    EXPECT_NE(std::find(added.begin(), added.end(), line), added.end()) << line;
  EXPECT_EQ(+s->settings.port.connectMethod, 0);
  EXPECT_STREQ(s->settings.port.dunEntry, "Office");
  EXPECT_EQ(+s->settings.port.dialTapiThroughDun, 0);
}

std::string g_countryFile;
bool g_countryFileRead = false;
bool TestCountryFile(std::string* bytes) {
  *bytes = g_countryFile;
  return g_countryFileRead;
}

std::vector<std::string> ComboRows(HWND dialog, int id) {
  std::vector<std::string> rows;
  HWND combo = GetDlgItem(dialog, id);
  for (LRESULT i = 0, n = SendMessageA(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
    char text[128] = {};
    SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    rows.push_back(text);
  }
  return rows;
}

// The advanced settings from the settings dialog: the lists from the
// country file or, when it cannot be read, the built-in ones, each showing
// the connection's own entry; a logon time-out under 30 shows as 30; the
// host command and the X.121 address keep their fields' widths less one; OK
// hands the copy back and the settings dialog saves the keys that changed.
TEST_F(SettingsDialog, AdvancedSettingsAndTheirCountryLists) {
  g_dialogHooks.readCountryFile = TestCountryFile;
  std::string text = ReadWholeFile(ini);
  text.insert(text.find("[NH]"), "QVXMaxTime=10\r\n");
  text.insert(text.find("[MH]"), "X121Addr=31342001\r\n");
  FILE* f = fopen(ini.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs(text.c_str(), f);
  fclose(f);

  struct Row {
    bool read;
    size_t languages, countries;
    const char* firstCountry;
  } rows[] = {{true, 2, 3, "Netherlands"}, {false, 4, 42, "Argentina"}};
  for (const Row& row : rows) {
    g_countryFile = "L,English,1\r\nL,Dutch,31\r\nC,Netherlands,204\r\nC,Japan,440\r\nC,Other,0\r\n";
    g_countryFileRead = row.read;
    std::vector<std::string> languages, countries;
    std::string language, country, timeout, x121;
    Run([&](HWND dialog) {
      testwin::DriveNextDialog([&](HWND advanced) {
        languages = ComboRows(advanced, IDC_CON_LANGUAGE);
        countries = ComboRows(advanced, IDC_CON_COUNTRY);
        language = TextOf(GetDlgItem(advanced, IDC_CON_LANGUAGE));
        country = TextOf(GetDlgItem(advanced, IDC_CON_COUNTRY));
        timeout = ItemText(advanced, IDC_CON_TIMEOUT);
        x121 = ItemText(advanced, IDC_CON_X121);
        SendMessageA(advanced, WM_COMMAND, IDCANCEL, 0);
      });
      SendMessageA(dialog, WM_COMMAND, IDC_CON_ADVANCED, 0);
      CancelSettings(dialog);
    });
    EXPECT_EQ(languages.size(), row.languages);
    ASSERT_EQ(countries.size(), row.countries);
    EXPECT_EQ(countries.front(), row.firstCountry);
    EXPECT_EQ(language, "English");
    EXPECT_EQ(country, "Other");
    EXPECT_EQ(timeout, "30");
    EXPECT_EQ(x121, "31342001");
  }

  g_countryFileRead = true;
  std::string before = ReadWholeFile(ini);
  EXPECT_EQ(Run([&](HWND dialog) {
              testwin::DriveNextDialog([&](HWND advanced) {
                Type(advanced, IDC_CON_HOSTCMD, std::string(30, 'h'));
                Edit(advanced, IDC_CON_RETRIES, "7");
                Type(advanced, IDC_CON_X121, std::string(45, '2'));
                CheckDlgButton(advanced, IDC_CON_NOSECURE, BST_CHECKED);
                Choose(advanced, IDC_CON_LANGUAGE, "Dutch");
                Choose(advanced, IDC_CON_COUNTRY, "Japan");
                Shoot(advanced, "conn_advanced.bmp");
                SendMessageA(advanced, WM_COMMAND, IDOK, 0);
              });
              Choose(dialog, IDC_CON_PORT, "COM1");
              SendMessageA(dialog, WM_COMMAND, IDC_CON_ADVANCED, 0);
              SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  std::vector<std::string> added = LinesOnlyIn(ReadWholeFile(ini), before);
  for (std::string line :
       {"LogonParams=" + std::string(24, 'h'), std::string("Retries=7"), std::string("DisableSecureLogin=ON"),
        std::string("LanguageID=31"), std::string("CountryID=440"), std::string("QVXMaxTime=30"),
        "X121Addr=" + std::string(40, '2')})
    EXPECT_NE(std::find(added.begin(), added.end(), line), added.end()) << line;
  EXPECT_EQ(+s->settings.logonTimeout, 30);
  EXPECT_EQ(+s->settings.languageId, 31);
}

// LAN... opens the LAN port's settings on the edited copy; the speed it
// chooses shows in the settings dialog, and OK saves it.
TEST_F(SettingsDialog, LanButtonEditsTheLanPortsSpeed) {
  std::string before = ReadWholeFile(ini), lanTitle, speedShown;
  EXPECT_EQ(Run([&](HWND dialog) {
              HWND port = GetDlgItem(dialog, IDC_CON_PORT);
              SetWindowTextA(port, "INT 14");
              SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CON_PORT, CBN_EDITCHANGE), LPARAM(port));
              testwin::DriveNextDialog([&](HWND lan) {
                lanTitle = testwin::WindowTitle(lan);
                Choose(lan, IDC_CON_LAN_SPEED, "19200");
                SendMessageA(lan, WM_COMMAND, IDOK, 0);
              });
              SendMessageA(dialog, WM_COMMAND, IDC_CON_PORTSETUP, 0);
              speedShown = ItemText(dialog, IDC_CON_SPEED);
              SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_EQ(lanTitle, "LAN settings");
  EXPECT_EQ(speedShown, "19200");
  std::vector<std::string> added = LinesOnlyIn(ReadWholeFile(ini), before);
  EXPECT_NE(std::find(added.begin(), added.end(), "Rate=19200"), added.end());
  EXPECT_NE(std::find(added.begin(), added.end(), "PortID=INT 14"), added.end());
}

// Tele... chooses the telephony line among the data modems of our
// tapi32.dll (beside the tests); the settings dialog's OK saves the line
// and its name.
TEST_F(SettingsDialog, TeleButtonChoosesTheTelephonyLine) {
  std::string devices = dir.File("devices.txt");
  FILE* f = fopen(devices.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("Office modem|4001|data|COM9|57600\nHandset|4002|voice|COM9|0\nSecond modem|4004|data|COM9|33600\n", f);
  fclose(f);
  SetEnvironmentVariableA("TAPI_STANDIN_DEVICES", devices.c_str());
  std::string before = ReadWholeFile(ini);
  std::vector<std::string> offered;
  EXPECT_EQ(Run([&](HWND dialog) {
              HWND port = GetDlgItem(dialog, IDC_CON_PORT);
              SetWindowTextA(port, "TELEPHONY");
              SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CON_PORT, CBN_EDITCHANGE), LPARAM(port));
              for (int button : {IDCANCEL, IDOK})
                testwin::DriveNextDialog([&, button](HWND lines) {
                  HWND list = GetDlgItem(lines, IDC_CON_LINES);
                  offered.clear();
                  for (LRESULT i = 0, n = SendMessageA(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
                    char text[256] = {};
                    SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
                    offered.push_back(text);
                  }
                  SendMessageA(list, LB_SETCURSEL, 1, 0);
                  SendMessageA(lines, WM_COMMAND, button, 0);
                });
              SendMessageA(dialog, WM_COMMAND, IDC_CON_PORTSETUP, 0);
              SendMessageA(dialog, WM_COMMAND, IDC_CON_PORTSETUP, 0);
              SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  SetEnvironmentVariableA("TAPI_STANDIN_DEVICES", nullptr);
  EXPECT_EQ(offered, (std::vector<std::string>{"Office modem", "Second modem"}));
  EXPECT_EQ(+s->settings.port.tapiLineId, 2);
  std::vector<std::string> added = LinesOnlyIn(ReadWholeFile(ini), before);
  EXPECT_NE(std::find(added.begin(), added.end(), "TAPILineID=2"), added.end());
  EXPECT_NE(std::find(added.begin(), added.end(), "TAPILineName=Second modem"), added.end());
}

// With WinSock checked the port field is the winsock comm type and the port
// is "WINSOCK"; only COM1 to COM8 also name the port index.
TEST_F(SettingsDialog, WinsockPortFieldAndItsPortIndex) {
  ConnSettingsContext c = {};
  ASSERT_EQ(ConnSettingsBegin(s, nullptr, "Home", ini.c_str(), nullptr, &c), 1);
  const int32_t loaded = c.edited->settings.port.portIndex;
  ConnSettingsEnd(s, &c, 0);
  struct Row {
    const char* port;
    int32_t index;  // -1: as loaded
  } rows[] = {{"COM3", 2}, {"com8", 7}, {"COM9", -1}, {"CONSOLE", -1}, {"C", -1}, {"LANPORT", -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.port);
    FILE* f = fopen(ini.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(kTwoConnections, f);
    fclose(f);
    EXPECT_EQ(Run([&](HWND dialog) {
                CheckDlgButton(dialog, IDC_CON_WINSOCK, BST_CHECKED);
                SetWindowTextA(GetDlgItem(dialog, IDC_CON_PORT), row.port);
                SendMessageA(dialog, WM_COMMAND, IDOK, 0);
              }),
              1);
    EXPECT_STREQ(s->settings.winsockCommType, row.port);
    EXPECT_STREQ(s->settings.port.portName, "WINSOCK");
    EXPECT_EQ(s->settings.commTypeWinsock, 1u);
    EXPECT_EQ(s->settings.port.portIndex, row.index < 0 ? loaded : row.index);
  }
}

// No INI file is error 788, no connection name 774; nothing opens.
TEST_F(SettingsDialog, RefusedWithoutAnIniFileOrAConnection) {
  EXPECT_EQ(ConnSettingsDialog(s, nullptr, nullptr, "Home", nullptr, nullptr), 0);
  EXPECT_EQ(s->error, 788u);
  EXPECT_EQ(ConnSignupDialog(s, nullptr, "", ini.c_str(), nullptr), 0);
  EXPECT_EQ(s->error, 774u);
}

}  // namespace

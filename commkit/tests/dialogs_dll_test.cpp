// The connection dialogs as a client reaches them: commkit.dll loaded by
// name, each dialog opened through its ordinal with the library's own
// resources, driven by messages from inside its modal loop.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commkit.h"
#include "commkit/session/conn_session.h"
#include "conn_dialog_ids.h"
#include "conn_dialogs.h"
#include "port/tapi.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/files.h"
#include "tests/support/window_fixture.h"
#include "tests/support/process.h"

namespace {

const char kTwoConnections[] =
    "[Connections]\r\nHome=\r\nWork=\r\n"
    "[Active Session]\r\nActive=Home\r\n"
    "[Home]\r\nUser=UH\r\nNetwork-1=NH\r\nConnector=CH\r\nModem=MH\r\nAlternate=[None]\r\nDialType=Tone\r\n"
    "[UH]\r\nUsername=Ann\r\nUserID=70001,1\r\n"
    "[NH]\r\nName=Dravenet\r\nPhone-1=555 0100\r\nRate=9600\r\n"
    "[CH]\r\nPortID=COM1:\r\nCommType=Local\r\n"
    "[MH]\r\nSetName=Hayes\r\nInit=ATZ\r\n"
    "[Work]\r\nUser=UW\r\nNetwork-1=NW\r\nConnector=CW\r\nModem=MH\r\nAlternate=Home\r\nDialType=Pulse\r\n"
    "[UW]\r\nUsername=Bob\r\nUserID=70002,2\r\n"
    "[NW]\r\nName=Dravenet\r\nPhone-1=555 0200\r\nRate=9600\r\n"
    "[CW]\r\nPortID=COM2:\r\nCommType=Local\r\n";

std::string ItemText(HWND dialog, int id) {
  char text[256] = {};
  GetDlgItemTextA(dialog, id, text, int(sizeof text));
  return text;
}

struct ClientDialogs : ::testing::Test {
  HMODULE dll = nullptr;
  HWND client = nullptr;
  ConnSession* s = nullptr;
  testfs::TempDir dir{"conndlg"};
  std::string ini;
  void SetUp() override {
    dll = LoadLibraryA("commkit.dll");
    ASSERT_NE(dll, nullptr);
    WNDCLASSA c = {};
    c.lpfnWndProc = DefWindowProcA;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "ConnDialogsDllTestClient";
    c.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    RegisterClassA(&c);
    client = CreateWindowA(c.lpszClassName, "Client: Mail", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640, 420, nullptr,
                           nullptr, c.hInstance, nullptr);
    ASSERT_TRUE(dir.Write("session.ini", kTwoConnections));
    ini = dir.Path("session.ini");
    s = At<ConnSession*(ZRTAPI*)(void*)>(433)(client);
    ASSERT_NE(s, nullptr);
  }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    if (s) At<void(ZRTAPI*)(ConnSession*)>(432)(s);
    DestroyWindow(client);
    FreeLibrary(dll);
  }
  template <class Fn>
  Fn At(int ordinal) {
    // Through void*: GetProcAddress gives every export as FARPROC.
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(ordinal))));
    EXPECT_NE(fn, nullptr) << ordinal;
    return fn;
  }
  // Runs `open` with `driver` answering the dialog it opens; the dialog's
  // title is kept.
  INT_PTR Drive(const std::function<INT_PTR()>& open, const std::function<void(HWND)>& driver, std::string* title) {
    testwin::DriveNextDialog([&](HWND dialog) {
      *title = testwin::WindowTitle(dialog);
      driver(dialog);
    });
    testwin::StartDialogDriver();
    return open();
  }
};

void Press(HWND dialog, int id) { SendMessageA(dialog, WM_COMMAND, id, 0); }

// Every modal dialog opens from its ordinal with its own resource; Cancel
// gives each its cancelled result and OK its accepted one.
TEST_F(ClientDialogs, EachModalDialogOpensThroughItsOrdinal) {
  ConnSettings record = {};
  char buffer[32] = "kept";
  ConnPrompt prompt{24, "Your password", buffer, "Password needed", 1, 1};
  ConnectBoxRecord box{0, kConnectBoxDialer, -1, s};
  ConnectBoxRecord manual{0, 0, -1, s};
  auto settings = At<int(ZRTAPI*)(ConnSession*, HWND, const char*, const char*, const char*, const char*)>(490);
  auto modem = At<int(ZRTAPI*)(HWND, ConnSettings*, const char*)>(491);
  auto pick = At<int(ZRTAPI*)(ConnSession*, HWND, const char*)>(493);
  auto connectBox = At<int(ZRTAPI*)(HWND, ConnectBoxRecord*)>(496);
  auto ostrel = At<int(ZRTAPI*)(HWND, ConnSettings*)>(504);
  auto password = At<int(ZRTAPI*)(HWND, ConnPrompt*)>(507);
  auto signup = At<int(ZRTAPI*)(ConnSession*, HWND, const char*, const char*, const char*)>(508);
  std::string modemDb = dir.Path("modem.db");
  struct Row {
    int ordinal;
    std::function<INT_PTR()> open;
    const char* title;
    int button;
    INT_PTR result;
  } rows[] = {
      {490, [&] { return settings(s, client, nullptr, "Home", ini.c_str(), nullptr); }, "Connection", IDCANCEL, 0},
      {490, [&] { return settings(s, client, nullptr, "Home", ini.c_str(), nullptr); }, "Connection", IDOK, 1},
      {508, [&] { return signup(s, client, "Work", ini.c_str(), nullptr); }, "Define Connection", IDCANCEL, 0},
      {491, [&] { return modem(client, &record, modemDb.c_str()); }, "Modem Control Settings", IDCANCEL, 0},
      {491, [&] { return modem(client, &record, modemDb.c_str()); }, "Modem Control Settings", IDOK, 1},
      {493, [&] { return pick(s, client, ini.c_str()); }, "Select Active Session", IDCANCEL, IDCANCEL},
      {504, [&] { return ostrel(client, &record); }, "Ostrel Settings", IDOK, 1},
      {507, [&] { return password(client, &prompt); }, "Password needed", IDCANCEL, 0},
      {496, [&] { return connectBox(client, &box); }, "Account Maintenance", IDC_CON_CONTINUE, 1},
      {496, [&] { return connectBox(client, &manual); }, "Manual Dial", IDCANCEL, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ordinal);
    std::string title;
    EXPECT_EQ(Drive(
                  row.open, [&](HWND dialog) { Press(dialog, row.button); }, &title),
              row.result);
    EXPECT_EQ(title, row.title);
  }
  EXPECT_EQ(box.result, 1);
  EXPECT_EQ(manual.result, 0);
  EXPECT_STREQ(buffer, "kept");
}

// Through the ordinals the dialogs do their work: the password prompt fills
// the buffer, the picker writes the chosen connection active, the settings
// dialog saves an edited name into the file.
TEST_F(ClientDialogs, DialogsReachedByOrdinalStoreWhatTheyEdit) {
  std::string title;
  char buffer[32] = {};
  ConnPrompt prompt{24, "Your password", buffer, nullptr, 1, 1};
  EXPECT_EQ(Drive([&] { return At<int(ZRTAPI*)(HWND, ConnPrompt*)>(507)(client, &prompt); },
                  [](HWND dialog) {
                    SetDlgItemTextA(dialog, IDC_CON_SECRET, "open sesame");
                    Press(dialog, IDOK);
                  },
                  &title),
            1);
  EXPECT_EQ(title, "Required Connection Information");
  EXPECT_STREQ(buffer, "open sesame");

  std::string shown;
  EXPECT_EQ(Drive([&] { return At<int(ZRTAPI*)(ConnSession*, HWND, const char*)>(493)(s, client, ini.c_str()); },
                  [&](HWND dialog) {
                    HWND list = GetDlgItem(dialog, IDC_CON_SESSIONS);
                    char text[64] = {};
                    SendMessageA(list, LB_GETTEXT, SendMessageA(list, LB_GETCURSEL, 0, 0), LPARAM(text));
                    shown = text;
                    SendMessageA(list, LB_SELECTSTRING, WPARAM(-1), LPARAM("Work"));
                    Press(dialog, IDOK);
                  },
                  &title),
            IDOK);
  EXPECT_EQ(shown, "Home");
  EXPECT_NE(dir.Read("session.ini").find("Active=Work\r\n"), std::string::npos);

  EXPECT_EQ(Drive(
                [&] {
                  return At<int(ZRTAPI*)(ConnSession*, HWND, const char*, const char*, const char*, const char*)>(490)(
                      s, client, nullptr, "Home", ini.c_str(), nullptr);
                },
                [](HWND dialog) {
                  SetDlgItemTextA(dialog, IDC_CON_USERNAME, "Annie");
                  Press(dialog, IDOK);
                },
                &title),
            1);
  std::string after = dir.Read("session.ini");
  EXPECT_NE(after.find("Username=Annie\r\n"), std::string::npos);
  EXPECT_NE(after.find("Username=Bob\r\n"), std::string::npos);
  EXPECT_STREQ(s->settings.userName, "Annie");
}

// The telephony line dialog (513) over a data-modem list: the rows' names,
// the first chosen at the start; OK or a double click gives the chosen
// row's device index, Cancel 65535, and a list without rows opens nothing.
TEST_F(ClientDialogs, TapiLineDialogGivesTheChosenLinesDeviceIndex) {
  auto choose = At<uint16_t(ZRTAPI*)(HWND, const TapiModemList*)>(513);
  std::vector<uint8_t> block(sizeof(uint32_t) + 2 * sizeof(TapiModemRow));
  auto* list = reinterpret_cast<TapiModemList*>(block.data());
  list->count = 2;
  list->rows[0] = TapiModemRow{3, 1003, 0x20000, "Office Fax Modem"};
  list->rows[1] = TapiModemRow{7, 1007, 0x20000, "Standard 28800 bps Modem"};
  struct Row {
    int row;  // -1: leave the first
    int button;
    uint16_t result;
  } rows[] = {{-1, IDOK, 3}, {1, IDOK, 7}, {1, IDCANCEL, 65535}, {1, 0, 7}};
  for (const Row& row : rows) {
    std::string title;
    std::vector<std::string> names;
    EXPECT_EQ(Drive([&] { return INT_PTR(choose(client, list)); },
                    [&](HWND dialog) {
                      HWND lines = GetDlgItem(dialog, IDC_CON_LINES);
                      for (LRESULT i = 0, n = SendMessageA(lines, LB_GETCOUNT, 0, 0); i < n; ++i) {
                        char text[256] = {};
                        SendMessageA(lines, LB_GETTEXT, WPARAM(i), LPARAM(text));
                        names.push_back(text);
                      }
                      if (row.row >= 0) SendMessageA(lines, LB_SETCURSEL, WPARAM(row.row), 0);
                      if (row.button)
                        Press(dialog, row.button);
                      else
                        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CON_LINES, LBN_DBLCLK), LPARAM(lines));
                    },
                    &title),
              row.result);
    EXPECT_EQ(title, "Modem selection");
    EXPECT_EQ(names, (std::vector<std::string>{"Office Fax Modem", "Standard 28800 bps Modem"}));
  }
  list->count = 0;
  EXPECT_EQ(choose(client, list), 65535);
  EXPECT_EQ(choose(client, nullptr), 65535);
}

// The LAN port's line settings through ordinal 492: only for a port whose
// name begins with "I", the session's values chosen at the start, OK stores
// the chosen ones and Cancel nothing.
TEST_F(ClientDialogs, LanDialogEditsTheLanPortsLineSettings) {
  auto lan = At<int(ZRTAPI*)(HWND, ConnSession*)>(492);
  EXPECT_EQ(lan(client, s), 0);  // COM1: no dialog
  strcpy(s->settings.port.portName, "INT 14");
  std::string title, speed, bits, parity;
  auto driver = [&](int button) {
    return [&, button](HWND dialog) {
      speed = testwin::WindowTitle(GetDlgItem(dialog, IDC_CON_LAN_SPEED));
      bits = testwin::WindowTitle(GetDlgItem(dialog, IDC_CON_LAN_BITS));
      parity = testwin::WindowTitle(GetDlgItem(dialog, IDC_CON_LAN_PARITY));
      for (auto [id, text] : {std::pair{IDC_CON_LAN_SPEED, "19200"}, std::pair{IDC_CON_LAN_BITS, "7"},
                              std::pair{IDC_CON_LAN_PARITY, "Even"}})
        SendDlgItemMessageA(dialog, id, CB_SELECTSTRING, WPARAM(-1), LPARAM(text));
      Press(dialog, button);
    };
  };
  EXPECT_EQ(Drive([&] { return INT_PTR(lan(client, s)); }, driver(IDCANCEL), &title), 0);
  EXPECT_EQ(title, "LAN settings");
  EXPECT_EQ(speed, "9600");
  EXPECT_EQ(bits, "8");
  EXPECT_EQ(parity, "None");
  EXPECT_EQ(+s->settings.port.speed, 9600);
  EXPECT_EQ(Drive([&] { return INT_PTR(lan(client, s)); }, driver(IDOK), &title), 1);
  EXPECT_EQ(+s->settings.port.speed, 19200);
  EXPECT_EQ(+s->settings.port.dataBits, 7);
  EXPECT_STREQ(s->settings.port.parityName, "Even");
  EXPECT_EQ(+s->settings.port.parityIndex, 2);
}

INT_PTR CALLBACK ClientsOwnProc(HWND, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    default: return FALSE;
  }
}

// The network and winsock dialogs are in the library's resources for a
// client to open with a procedure of its own; the modem dialog's cautioned
// form is what ordinal 491 opens for a record with the warning flag.
TEST_F(ClientDialogs, NetworkDialogsAndTheCautionedModemDialogAreInTheLibrary) {
  struct Row {
    const char* resource;
    const char* title;
    int control;
  } rows[] = {
      {"CONNETWORKDLG", "LAN Support Settings", IDC_CON_NET_POOL},
      {"CONNETWORKNASIDLG", "LAN Support Settings", IDC_CON_NET_SERVER},
      {"CONWSOCKDLG", "WinSock Settings", IDC_CON_WS_HOSTNAME},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.resource);
    HWND dialog = CreateDialogParamA(dll, row.resource, client, ClientsOwnProc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    EXPECT_EQ(testwin::WindowTitle(dialog), row.title);
    EXPECT_NE(GetDlgItem(dialog, row.control), nullptr);
    EXPECT_NE(GetDlgItem(dialog, IDOK), nullptr);
    testwin::PaintNow(dialog);
    testwin::SaveScreenBitmap(dialog, testwin::ScreenshotDirectory() + "conn_" + row.resource + ".bmp");
    DestroyWindow(dialog);
  }

  ConnSettings record = {};
  record.dialogFlag = 1;
  std::string title, caution;
  std::string modemDb = dir.Path("modem.db");
  EXPECT_EQ(
      Drive(
          [&] {
            return INT_PTR(At<int(ZRTAPI*)(HWND, ConnSettings*, const char*)>(491)(client, &record, modemDb.c_str()));
          },
          [&](HWND dialog) {
            caution = ItemText(dialog, IDC_CON_MODEM_WARNING);
            Press(dialog, IDCANCEL);
          },
          &title),
      0);
  EXPECT_EQ(title, "Modem Control Settings");
  EXPECT_FALSE(caution.empty());
}

// The status window through ordinal 494: made on the first text, which it
// shows, and standing in for the client window until a missing text closes
// it; closing twice finds nothing to close. The full window (modes 0 and 1)
// names the connection in the client's title until it closes.
TEST_F(ClientDialogs, StatusWindowThroughItsOrdinal) {
  auto status = At<int(ZRTAPI*)(ConnSession*, const char*)>(494);
  auto setMode = At<void(ZRTAPI*)(ConnSession*, int32_t)>(698);
  EXPECT_EQ(status(nullptr, "Dialing"), 0);
  // A new session's mode shows the text alone and leaves the client's title.
  EXPECT_EQ(status(s, "Checking"), 1);
  ASSERT_TRUE(IsWindow(static_cast<HWND>(s->statusDialog)));
  EXPECT_EQ(ItemText(static_cast<HWND>(s->statusDialog), IDC_CON_STATUS), "Checking");
  EXPECT_EQ(testwin::WindowTitle(client), "Client: Mail");
  EXPECT_EQ(status(s, nullptr), 1);
  setMode(s, 0);
  auto load = At<int(ZRTAPI*)(ConnSession*, const char*, const char*, const char*, int, int, int32_t)>(480);
  ASSERT_EQ(load(s, ini.c_str(), nullptr, "Home", 0, 0, 0), 1);
  EXPECT_EQ(status(s, "Dialing 555 0100"), 1);
  auto window = static_cast<HWND>(s->statusDialog);
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(testwin::WindowTitle(window), "Connection");
  EXPECT_EQ(ItemText(window, IDC_CON_STATUS), "Dialing 555 0100");
  EXPECT_EQ(s->window, window);
  // The client's title names the connection while the window is up.
  EXPECT_EQ(testwin::WindowTitle(client), "Client: Home");
  EXPECT_EQ(status(s, ""), 1);
  EXPECT_EQ(ItemText(window, IDC_CON_STATUS), "Dialing 555 0100");
  EXPECT_EQ(status(s, nullptr), 1);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(s->window, client);
  EXPECT_EQ(testwin::WindowTitle(client), "Client: Mail");
  EXPECT_EQ(status(s, nullptr), 0);
}

// The connection's user name as the file names it: "Save <n>".
std::string SavedName(const std::string& text) {
  size_t at = text.find("Username=Save ");
  if (at == std::string::npos) return std::string();
  at += 9;
  return text.substr(at, text.find("\r\n", at) - at);
}

// The file as it stands, read without keeping the client's save from
// moving a new file over it.
std::string ReadShared(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got) bytes.append(chunk, got);
  CloseHandle(file);
  return bytes;
}

// A client ended from outside while it rewrites the session INI (enginetest
// saving again and again through ordinal 482) leaves the file whole: as
// before that save or as after it, never a part; the next save still works.
TEST_F(ClientDialogs, AClientEndedWhileSavingLeavesTheSessionIniWhole) {
  std::string text = kTwoConnections, listed;
  for (int i = 0; i < 200; ++i) {
    std::string n = std::to_string(i);
    listed += "Spare " + n + "=\r\n";
    text += "[Spare " + n + "]\r\nUser=US" + n + "\r\nNetwork-1=NH\r\nConnector=CH\r\nModem=MH\r\n" +
            "DialType=Tone\r\n[US" + n + "]\r\nUsername=Member " + n + "\r\nUserID=7" + n + ",1\r\n";
  }
  text.insert(text.find("[Active Session]"), listed);
  ASSERT_TRUE(dir.Write("session.ini", text));
  auto load = At<int(ZRTAPI*)(ConnSession*, const char*, const char*, const char*, int, int, int32_t)>(480);
  auto setName = At<void(ZRTAPI*)(ConnSession*, const char*)>(654);
  auto save = At<int(ZRTAPI*)(ConnSession*, const char*, const char*, const uint32_t*, int)>(482);
  const uint32_t userName[5] = {1, 0, 0, 0, 0};
  ASSERT_EQ(load(s, ini.c_str(), nullptr, "Home", 0, 0, 0), 1);
  setName(s, "Save 0");
  ASSERT_EQ(save(s, ini.c_str(), "Home", userName, 0), 1);
  const std::string saved = dir.Read("session.ini");
  auto as = [&](const std::string& name) {
    std::string whole = saved;
    return whole.replace(whole.find("Username=Save 0\r\n") + 9, 6, name);
  };
  ASSERT_TRUE(dir.Write("engine.script",
                        "conn-create\nconn-load session.ini Home\nconn-save-until-stopped session.ini Home\n"));
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string exe = self;
  exe = exe.substr(0, exe.find_last_of("\\/") + 1) + "..\\..\\standins\\enginetest\\enginetest.exe";

  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    std::string command = "\"" + exe + "\" engine.script";
    PROCESS_INFORMATION process = {};
    ASSERT_EQ(testproc::Launch(exe.c_str(), command, 0, dir.Path("").c_str(), &process), "");
    CloseHandle(process.hThread);
    // Ended once the file has changed one to three times.
    std::string last = ReadShared(ini);
    int changes = 0;
    for (int wait = 0; wait < 12000 && changes <= round % 3; ++wait) {
      if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
      std::string now = ReadShared(ini);
      if (!now.empty() && now != last) {
        ++changes;
        last = now;
      } else {
        Sleep(5);
      }
    }
    TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hProcess);
    EXPECT_GT(changes, round % 3) << "the client saved too little before it was ended";

    std::string after = dir.Read("session.ini");
    std::string name = SavedName(after);
    ASSERT_FALSE(name.empty()) << after.substr(0, 400);
    EXPECT_TRUE(after == as(name)) << "the file is not a whole save of " << name;
  }
  setName(s, "Save last");
  ASSERT_EQ(save(s, ini.c_str(), "Home", userName, 0), 1);
  EXPECT_TRUE(dir.Read("session.ini") == as("Save last"));
}

}  // namespace

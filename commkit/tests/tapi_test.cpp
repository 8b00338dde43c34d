// The telephony line: our tapi32.dll (beside this program) lists the modem
// lines of a file the test writes and dials through COM<n>, a pseudo-terminal
// with the fake modem behind it (with_fake_modem.sh).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "conn_dialog_ids.h"
#include "conn_dialogs.h"
#include "fake_client.h"
#include "port/tapi.h"
#include "port/tapi_line.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/window_fixture.h"

namespace {
// The COM port number comes from COMMKIT_TEST_COM; when it is unset or not a number the result is
// 0, and the fixture skips the tests.
int ComNumber() {
  const char* value = getenv("COMMKIT_TEST_COM");
  return value ? atoi(value) : 0;
}

std::string ModemLog() {
  const char* path = getenv("COMMKIT_TEST_MODEM_LOG");
  return path ? ReadWholeFile(path) : std::string();
}

void WriteText(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
}

// Returns the port's error text as a string, or empty when there is none, and frees the library's
// copy.
std::string ErrorText(PortObject* port) {
  char* text = PortErrorText(port);
  std::string copy = text ? text : "";
  void* block = text;
  ZrtMemFree(&block);
  return copy;
}

std::string LoadText(unsigned id) {
  char text[200] = {};
  ZrtLoadStr(id, text, sizeof text);
  return text;
}

struct TapiLine : ::testing::Test {
  TempDir dir;
  FakeClient client;
  PortObject* port = nullptr;
  std::string com;

  void SetUp() override {
    if (ComNumber() <= 0) GTEST_SKIP() << "no line: run through with_fake_modem.sh";
    com = "COM" + std::to_string(ComNumber());
    Devices("Office modem|4001|data|" + com + "|57600\n");
    SetEnvironmentVariableA("TAPI_STANDIN_LOG", dir.File("tapi.log").c_str());
    SetEnvironmentVariableA("TAPI_STANDIN_FAIL", nullptr);
    port = PortCreate(client.window);
    ASSERT_NE(port, nullptr);
  }
  void TearDown() override {
    if (port) PortDestroy(port);
  }
  // Each row reads name|permanent line id|kind|COM port|speed, and only rows of kind "data" are
  // offered.
  void Devices(const std::string& rows) {
    WriteText(dir.File("devices.txt"), rows);
    SetEnvironmentVariableA("TAPI_STANDIN_DEVICES", dir.File("devices.txt").c_str());
  }
  std::string TapiLog() { return ReadWholeFile(dir.File("tapi.log")); }
  bool Dial(const char* number) {
    SettingsSetTapiNumber(PortGetSettings(port), number);
    return PortOpen(port, "TELEPHONY", 9600, 8, "None", 0, 0, 0, nullptr) == 1;
  }
  // Collects received bytes in one-unit waits until the wanted text arrives or the deadline from
  // TimeoutStart(100) passes. Waits that time out (65535) add nothing.
  std::string ReadUntil(const std::string& wanted) {
    std::string got;
    uint32_t deadline = TimeoutStart(100);
    while (got.find(wanted) == std::string::npos && !TimeoutPassed(deadline)) {
      uint16_t byte = PortWaitChar(port, 1);
      if (byte != 0xFFFF) got += char(byte);
    }
    return got;
  }
};

TEST_F(TapiLine, ListsOnlyTheDataModemsItCanTalkTo) {
  Devices("Office modem|4001|data|" + com + "|57600\nHandset|4002|voice|COM9|0\nAncient|4003|old|COM9|2400\n" +
          "Second modem|4004|data|COM9|33600\n");
  // The voice and "old" rows are skipped. Each row's device index is its position among all rows,
  // so the second modem gets 3. The library is initialized and shut down around the listing.
  TapiModemList* list = TapiDataModems(port);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 2u);
  EXPECT_EQ(list->rows[0].deviceIndex, 0u);
  EXPECT_EQ(list->rows[0].permanentLineId, 4001u);
  EXPECT_EQ(list->rows[0].apiVersion, tapi::kApiVersion);
  EXPECT_STREQ(list->rows[0].name, "Office modem");
  EXPECT_EQ(list->rows[1].deviceIndex, 3u);
  EXPECT_STREQ(list->rows[1].name, "Second modem");
  void* block = list;
  ZrtMemFree(&block);
  EXPECT_NE(TapiLog().find("lineInitialize ZRT220B"), std::string::npos);
  EXPECT_NE(TapiLog().find("lineShutdown"), std::string::npos);

  uint32_t speed = 0;
  uint16_t found = 0;
  EXPECT_EQ(TapiModemSpeed(port, 4004, &speed, &found), 1);
  EXPECT_EQ(speed, 33600u);
  EXPECT_EQ(found, 1);
  found = 0;
  EXPECT_EQ(TapiModemSpeed(port, 4002, &speed, &found), 0);
  EXPECT_EQ(found, 0);
}

// The line dialog over our modems, as the user sees it: only the data
// modems, and the choice gives that modem's device.
TEST_F(TapiLine, TheUserChoosesAmongOurModemsInTheLineDialog) {
  Devices("Office modem|4001|data|" + com + "|57600\nHandset|4002|voice|COM9|0\n" +
          "Second modem|4004|data|COM9|33600\n");
  TapiModemList* list = TapiDataModems(port);
  ASSERT_NE(list, nullptr);
  // The dialog box hook is swapped so the callback below can drive the dialog; the hooks are
  // restored once the dialog returns.
  g_dialogHooks.dialogBox = testwin::DrivenDialogBox;
  std::vector<std::string> offered;
  testwin::DriveNextDialog([&](HWND dialog) {
    HWND lines = GetDlgItem(dialog, IDC_CON_LINES);
    for (LRESULT i = 0, n = SendMessageA(lines, LB_GETCOUNT, 0, 0); i < n; ++i) {
      char text[256] = {};
      SendMessageA(lines, LB_GETTEXT, WPARAM(i), LPARAM(text));
      offered.push_back(text);
    }
    SendMessageA(lines, LB_SETCURSEL, 1, 0);
    ShowWindow(dialog, SW_SHOW);
    testwin::PaintNow(dialog);
    testwin::SaveScreenBitmap(dialog, testwin::ScreenshotDirectory() + "tapi_line_choice.bmp");
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  // The user picks list entry 1, "Second modem". Its row is the third in this device file, so the
  // dialog returns device index 2.
  EXPECT_EQ(TapiLineDialog(client.window, list), 2);
  g_dialogHooks = kDefaultDialogHooks;
  void* block = list;
  ZrtMemFree(&block);
  EXPECT_EQ(offered, (std::vector<std::string>{"Office modem", "Second modem"}));
}

TEST_F(TapiLine, WithoutADataModemThereIsNoListAndNoTelephonyPort) {
  Devices("Handset|4002|voice|COM9|0\n");
  // With no data row, the list is null, the error is the TAPI error with no-device as the library
  // result, and the text is string 559. A probe of the telephony port then returns 0.
  EXPECT_EQ(TapiDataModems(port), nullptr);
  EXPECT_EQ(PortGetError(port), kErrTapi);
  EXPECT_EQ(port->tapiLastResult, tapi::kErrNoDevice);
  EXPECT_EQ(ErrorText(port), LoadText(559));
  EXPECT_EQ(PortProbe(port, 8), 0);
  // A probe leaves the port's error alone.
  EXPECT_EQ(PortGetError(port), 0);
}

TEST_F(TapiLine, DialsConnectsCarriesDataAndDropsTheCall) {
  // With line choice 0 the client picks the first listed modem. Asking it produces notice 529
  // once.
  client.lineChoice = 0;
  ASSERT_TRUE(Dial("5551234")) << PortGetError(port) << " " << std::hex << port->tapiLastResult;
  EXPECT_EQ(client.notices[529], 1);
  EXPECT_EQ(PortHasCall(port), 1);
  // The dialable string is the number prefixed with T, and the same string is passed to
  // lineMakeCall.
  EXPECT_STREQ(PortGetSettings(port)->tapiDialable, "T5551234");
  const std::string texts[] = {LoadText(558), LoadText(545), LoadText(546) + " 5551234", LoadText(548)};
  ASSERT_GE(client.statusTexts.size(), 4u);
  for (const std::string& text : texts)
    EXPECT_NE(std::find(client.statusTexts.begin(), client.statusTexts.end(), text), client.statusTexts.end()) << text;
  std::string log = TapiLog();
  EXPECT_NE(log.find("lineMakeCall T5551234 bearer 1 rate 28800 media 16 flags 2"), std::string::npos) << log;
  EXPECT_NE(log.find("lineTranslateAddress 5551234 card 0 options 2"), std::string::npos) << log;
  EXPECT_NE(log.find("lineSetStatusMessages 0xBFFFFF 0x1FF"), std::string::npos) << log;

  // The written text comes back on the same line, so ReadUntil must find it.
  ASSERT_EQ(PortWrite(port, "hello\r", 6), 6);
  EXPECT_NE(ReadUntil("hello").find("hello"), std::string::npos);

  // Closing drops and closes the call. The modem log after the last ATDT must show the escape
  // "+++" and a hang-up "ATH".
  PortClose(port);
  EXPECT_EQ(PortHasCall(port), 0);
  log = TapiLog();
  EXPECT_NE(log.find("lineDrop"), std::string::npos) << log;
  EXPECT_NE(log.find("lineClose"), std::string::npos) << log;
  std::string modem = ModemLog();
  size_t dial = modem.rfind("ATDT5551234");
  ASSERT_NE(dial, std::string::npos) << modem;
  EXPECT_NE(modem.find("+++", dial), std::string::npos) << modem;
  EXPECT_NE(modem.find("ATH", dial), std::string::npos) << modem;
}

// The far end may speak the moment the call is answered: its first words
// come on the heels of the modem's CONNECT and must reach the client.
TEST_F(TapiLine, WhatTheFarEndSaysOnAnswerReachesTheClient) {
  client.lineChoice = 0;
  ASSERT_TRUE(Dial("5550003")) << PortGetError(port) << " " << std::hex << port->tapiLastResult;
  std::string got = ReadUntil("WELCOME");
  EXPECT_NE(got.find("WELCOME"), std::string::npos) << got;
  // The far end's greeting must arrive, while the modem's CONNECT line must not reach the client.
  EXPECT_EQ(got.find("CONNECT"), std::string::npos) << got;
  PortClose(port);
}

TEST_F(TapiLine, AStoredLineIdNeedsNoChoice) {
  // The stored permanent id 4001 is on the second row, so the line opens as device 1 and the
  // client is never asked to choose.
  Devices("Handset|4002|voice|COM9|0\nOffice modem|4001|data|" + com + "|57600\n");
  PortGetSettings(port)->tapiLineId = 4001;
  ASSERT_TRUE(Dial("5551234")) << PortGetError(port);
  EXPECT_EQ(client.notices[529], 0);
  EXPECT_NE(TapiLog().find("lineOpen 1 privileges 1 media 16"), std::string::npos) << TapiLog();
}

TEST_F(TapiLine, ABusyLineEndsTheDialAtOnce) {
  // This number ends the dial with operation-failed as the library result, status text 549 and
  // error text 555, and no call is left.
  EXPECT_FALSE(Dial("5550001"));
  EXPECT_EQ(PortGetError(port), kErrTapi);
  EXPECT_EQ(port->tapiLastResult, tapi::kErrOperationFailed);
  EXPECT_NE(std::find(client.statusTexts.begin(), client.statusTexts.end(), LoadText(549)), client.statusTexts.end());
  EXPECT_EQ(ErrorText(port), LoadText(555));
  EXPECT_EQ(PortHasCall(port), 0);
}

TEST_F(TapiLine, ALineChoiceOutsideTheListIsARefusal) {
  // The list holds one modem, so only choice 0 is inside it. Choices -1, 1 and 5 each fail with
  // the TAPI error before any call is made.
  for (int16_t answer : {int16_t(-1), int16_t(1), int16_t(5)}) {
    client.lineChoice = answer;
    EXPECT_FALSE(Dial("5551234")) << answer;
    EXPECT_EQ(PortGetError(port), kErrTapi) << answer;
  }
  EXPECT_EQ(TapiLog().find("lineMakeCall"), std::string::npos);
}

TEST_F(TapiLine, ADialableStringTooLongForItsFieldIsNotDialledCut) {
  // With the T prefix, the 80 digits need 81 characters. The dial fails, nothing is passed to
  // lineMakeCall and the dialable field is left empty.
  std::string number(80, '5');
  EXPECT_FALSE(Dial(number.c_str()));
  EXPECT_EQ(PortGetError(port), kErrTapi);
  EXPECT_EQ(TapiLog().find("lineMakeCall"), std::string::npos);
  EXPECT_EQ(PortGetSettings(port)->tapiDialable[0], 0);
}

TEST_F(TapiLine, TheClientStoppingTheWaitAbortsTheCall) {
  // This number does not connect before the client answers stop on its third poll. The dial ends
  // as a user abort, the line is closed and no call remains.
  client.stopAfterPolls = 3;
  EXPECT_FALSE(Dial("5550002"));
  EXPECT_EQ(PortGetError(port), kErrUserAbort);
  EXPECT_NE(TapiLog().find("lineClose"), std::string::npos);
  EXPECT_EQ(PortHasCall(port), 0);
}

TEST_F(TapiLine, ACallLeftRingingIsDroppedWhenTheClientStops) {
  // By then the library is deep in waiting for the modem's answer.
  client.stopAtTick = GetTickCount() + 1500;
  EXPECT_FALSE(Dial("5550002"));
  EXPECT_EQ(PortGetError(port), kErrUserAbort);
  EXPECT_NE(TapiLog().find("lineClose"), std::string::npos);
  EXPECT_EQ(PortHasCall(port), 0);
  size_t dial = ModemLog().rfind("ATDT5550002");
  ASSERT_NE(dial, std::string::npos);
  EXPECT_NE(ModemLog().find("ATH", dial), std::string::npos) << ModemLog();
}

TEST_F(TapiLine, NoAnswerInTimeIsAFailure) {
  // The dial waits 60 seconds; the same wait, shorter, on a call nobody answers.
  port->tapiCallPending = 1;
  TapiWait(port, 1);
  EXPECT_EQ(port->tapiLastResult, tapi::kErrOperationFailed);
  EXPECT_EQ(port->tapiUserAbort, 0);
}

TEST_F(TapiLine, FailuresOfTheLibraryAreTapiErrors) {
  // Forcing each of these library calls to fail through TAPI_STANDIN_FAIL must end the dial with
  // the TAPI error and text 555, and leave no call.
  const char* functions[] = {"lineOpen", "lineTranslateAddress", "lineMakeCall", "lineGetID"};
  for (const char* function : functions) {
    SetEnvironmentVariableA("TAPI_STANDIN_FAIL", function);
    EXPECT_FALSE(Dial("5551234")) << function;
    EXPECT_EQ(PortGetError(port), kErrTapi) << function;
    EXPECT_EQ(ErrorText(port), LoadText(555)) << function;
    EXPECT_EQ(PortHasCall(port), 0) << function;
  }
}

// tapi32.dll stays loaded after the second port is destroyed while the fixture's port remains. It
// unloads only once the last port is gone; clearing the pointer keeps TearDown from destroying
// that port again.
TEST_F(TapiLine, TheLibraryStaysWhileAnyPortUsesIt) {
  PortObject* second = PortCreate(client.window);
  TapiModemList* list = TapiDataModems(second);
  ASSERT_NE(list, nullptr);
  void* block = list;
  ZrtMemFree(&block);
  EXPECT_NE(GetModuleHandleA("tapi32.dll"), nullptr);
  PortDestroy(second);
  EXPECT_NE(GetModuleHandleA("tapi32.dll"), nullptr);
  PortDestroy(port);
  port = nullptr;
  EXPECT_EQ(GetModuleHandleA("tapi32.dll"), nullptr);
}
}  // namespace

// Dial-up networking through our rasapi32.dll (beside this program): its
// phonebook is a file the test writes, each dial's outcome is scripted.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "fake_client.h"
#include "port/dun.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/window_fixture.h"
#include "tests/support/process.h"

namespace {
// Records what the two hooks saw: the button AnswerBox returns for every box, how many boxes were
// asked, and the last title and text. It also counts how many programs RecordStart was asked to
// start and keeps the last command line. SetUp resets it for each test.
struct Answers {
  int box = IDNO;
  int boxes = 0;
  std::string lastTitle, lastText;
  int started = 0;
  std::string startedProgram;
};
// One shared instance, because the hooks are plain functions with no context argument; tests with
// a case loop reset it per case as well.
Answers g_answers;

// Installed as the message-box hook. It counts the box, keeps its title and text, and returns the
// configured button without showing anything.
int AnswerBox(HWND, const char* text, const char* title, UINT) {
  ++g_answers.boxes;
  g_answers.lastTitle = title;
  g_answers.lastText = text;
  return g_answers.box;
}

// Installed as the program-start hook. It records the command line and reports success without
// launching anything, so tests can check whether linkwatch would have started.
int RecordStart(const char* commandLine) {
  ++g_answers.started;
  g_answers.startedProgram = commandLine;
  return 1;
}

// Expectations go through the toolbox's own string table rather than repeating its texts. An id
// the table lacks leaves the zeroed buffer, giving an empty string.
std::string LoadText(unsigned id) {
  char text[400] = {};
  ZrtLoadStr(id, text, sizeof text);
  return text;
}

// Overlapping occurrences are counted, because each search restarts one past the last hit:
// counting "aa" in "aaa" gives 2.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Each test gets a fresh temporary directory holding the phonebook and the call log, a client
// window, and a port bound to that window. Environment variables point rasapi32.dll at those
// files.
struct DialUp : ::testing::Test {
  TempDir dir;
  FakeClient client;
  PortObject* port = nullptr;

  void SetUp() override {
    // The recorded answers are reset before the hooks are installed, so counts from a previous
    // test never leak in.
    g_answers = Answers{};
    g_dunHooks = DunHooks{AnswerBox, RecordStart};
    // Two rows in the form name|phone|device|user|password: the first with an account, the second
    // with an empty user and password.
    Book("Dravenet|5551234|Office modem|alice|secret\nWork|5557777|Office modem||\n");
    SetEnvironmentVariableA("RAS_STANDIN_LOG", dir.File("ras.log").c_str());
    // A null value removes the variable. This clears the scripted outcomes, the active-connection
    // flag and the ISDN device that an earlier test may have left in this process's environment.
    SetEnvironmentVariableA("RAS_STANDIN_DIALS", nullptr);
    SetEnvironmentVariableA("RAS_STANDIN_ACTIVE", nullptr);
    SetEnvironmentVariableA("RAS_STANDIN_ISDN", nullptr);
    port = PortCreate(client.window);
    ASSERT_NE(port, nullptr);
  }
  void TearDown() override {
    // Whatever connection is still active is hung up before the port goes, so a test that fails
    // midway leaves no call behind for the next test. The hooks are then put back to the defaults.
    DunHangUp(nullptr);
    if (port) PortDestroy(port);
    g_dunHooks = kDefaultDunHooks;
  }
  // Rewrites the phonebook file wholesale and points the variable at it again; an empty rows
  // string leaves an empty book.
  void Book(const std::string& rows) {
    FILE* file = fopen(dir.File("book.txt").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(rows.data(), 1, rows.size(), file);
    fclose(file);
    SetEnvironmentVariableA("RAS_STANDIN_BOOK", dir.File("book.txt").c_str());
  }
  std::string Log() { return ReadWholeFile(dir.File("ras.log")); }
  // Null from DunEntryPhone becomes "(none)". The toolbox's copy is freed through ZrtMemFree,
  // which takes the address of the pointer.
  std::string Phone(const char* entry) {
    char* phone = DunEntryPhone(entry);
    std::string copy = phone ? phone : "(none)";
    void* block = phone;
    ZrtMemFree(&block);
    return copy;
  }
  // Same ownership as Phone: the text is copied, then freed, and a null text becomes empty.
  std::string ErrorText() {
    char* text = PortErrorText(port);
    std::string copy = text ? text : "";
    void* block = text;
    ZrtMemFree(&block);
    return copy;
  }
  // Counts how often this exact text arrived as a progress notice (769) on the client.
  size_t Progress(const std::string& text) {
    return size_t(std::count(client.progressTexts.begin(), client.progressTexts.end(), text));
  }
};

// The outcomes "676,676,0" are taken one per dial: two failures, then success. With two redials
// allowed that makes three logged dials and three dialing progress texts, while text 613 appears
// once per retried dial, so twice.
TEST_F(DialUp, ABusyLineIsDialledAgainWhileRedialsRemain) {
  SetEnvironmentVariableA("RAS_STANDIN_DIALS", "676,676,0");
  port->dunRedialCount = 2;
  ASSERT_EQ(DunDial(port, "Dravenet"), 1) << PortGetError(port);
  EXPECT_EQ(Count(Log(), "RasDialA Dravenet 5551234 alice"), 3u) << Log();
  EXPECT_EQ(Progress(LoadText(613)), 2u);
  EXPECT_EQ(Progress("Dialing 5551234.  Please wait..."), 3u);
  EXPECT_EQ(Progress(LoadText(601)), 1u);
  EXPECT_EQ(Progress(LoadText(602)), 1u);
  EXPECT_EQ(PortGetError(port), 0);
  EXPECT_EQ(PortHasCall(port), 1);
  EXPECT_EQ(DunHangUp(port), 1);
  EXPECT_NE(Log().find("RasHangUpA Dravenet"), std::string::npos);
}

// Each scripted code shows its own table text. 691 has no table text, so the message carries the
// library's own text. Each case dials exactly once.
TEST_F(DialUp, FailuresCarryTheirOwnTextOrTheSystems) {
  struct {
    const char* dials;
    std::string text;
  } cases[] = {{"676", LoadText(615)},
               {"678", LoadText(607)},
               {"680", LoadText(609)},
               {"691", "Dial-Up Networking failed: error 691 of the stand-in"}};
  for (auto& c : cases) {
    SetEnvironmentVariableA("RAS_STANDIN_DIALS", c.dials);
    EXPECT_EQ(DunDial(port, "Dravenet"), 0) << c.dials;
    EXPECT_EQ(PortGetError(port), kErrDunFailed) << c.dials;
    EXPECT_EQ(ErrorText(), c.text) << c.dials;
  }
  // No redial count: each of those dialled once.
  EXPECT_EQ(Count(Log(), "RasDialA"), 4u);
}

// The first dial answers No to the creation box, and it fails before any RasDialA is logged. The
// second answers Yes: the entry is created with the number 5550100, opened for editing, and then
// dialled.
TEST_F(DialUp, AMissingEntryIsCreatedOnlyWhenTheUserSaysYes) {
  g_answers.box = IDNO;
  EXPECT_EQ(DunDial(port, "Newbie"), 0);
  EXPECT_EQ(PortGetError(port), kErrDunFailed);
  EXPECT_EQ(g_answers.boxes, 1);
  EXPECT_EQ(g_answers.lastTitle, LoadText(597));
  EXPECT_NE(g_answers.lastText.find("'Newbie'"), std::string::npos);
  EXPECT_EQ(Log().find("RasDialA"), std::string::npos);

  g_answers.box = IDYES;
  EXPECT_EQ(DunDial(port, "Newbie"), 1) << PortGetError(port);
  std::string log = Log();
  EXPECT_NE(log.find("RasSetEntryPropertiesA Newbie 5550100"), std::string::npos) << log;
  EXPECT_NE(log.find("RasEditPhonebookEntryA Newbie"), std::string::npos) << log;
  EXPECT_NE(log.find("RasDialA Newbie 5550100"), std::string::npos) << log;
  EXPECT_NE(ReadWholeFile(dir.File("book.txt")).find("Newbie|5550100|Office modem"), std::string::npos);
}

// With dialTapiThroughDun set, the dial uses the telephony number. After both a successful and a
// failing outcome, the book entry must still hold its own number. The log is deleted at the end of
// each round, so each search sees only that round's lines.
TEST_F(DialUp, TheEntryKeepsItsOwnNumberAfterADialWithTheTelephonyNumber) {
  PortSettings* settings = PortGetSettings(port);
  SettingsSetTapiNumber(settings, "5559999");
  settings->dialTapiThroughDun = 1;
  for (const char* outcome : {"0", "678"}) {
    SetEnvironmentVariableA("RAS_STANDIN_DIALS", outcome);
    DunHangUp(nullptr);
    DunDial(port, "Dravenet");
    EXPECT_NE(Log().find("RasDialA Dravenet 5559999"), std::string::npos) << outcome;
    EXPECT_EQ(Phone("Dravenet"), "5551234") << outcome;
    DeleteFileA(dir.File("ras.log").c_str());
  }
}

// connectMethod 2 with a DUN entry makes the WINSOCK open dial first. The client asks to stop at
// its first poll, so the open fails with kErrUserAbort and the call already made is hung up.
TEST_F(DialUp, AStoppedDialEndsTheWinsockOpenAsAborted) {
  SetEnvironmentVariableA("RAS_STANDIN_DIALS", "0");
  client.stopAfterPolls = 1;
  PortSettings* settings = PortGetSettings(port);
  settings->connectMethod = 2;
  SettingsSetDunEntry(settings, "Dravenet");
  EXPECT_EQ(PortOpen(port, "WINSOCK", 9600, 8, "None", 0, 0, 0, nullptr), 0);
  EXPECT_EQ(PortGetError(port), kErrUserAbort);
  EXPECT_NE(Log().find("RasHangUpA Dravenet"), std::string::npos);
  EXPECT_EQ(PortHasCall(port), 0);
}

TEST_F(DialUp, AConnectionAlreadyUpIsTheToolboxsToEnd) {
  // An active connection counts as dialled for the toolbox's purpose.
  SetEnvironmentVariableA("RAS_STANDIN_ACTIVE", "1");
  // The ACTIVE flag makes the library report a connection already up, so no RasDialA is logged. A
  // hang-up of a connection not dialled by entry name is logged as "(other)".
  EXPECT_EQ(DunDial(port, "Dravenet"), 1);
  EXPECT_EQ(Log().find("RasDialA"), std::string::npos);
  // With no autodial monitor and nobody else on it, ending the use hangs it up.
  DunDisconnect();
  EXPECT_NE(Log().find("RasHangUpA (other)"), std::string::npos) << Log();
  EXPECT_EQ(g_answers.boxes, 0);
  DunDisconnect();  // nothing is up any more: nothing to end
  EXPECT_EQ(g_answers.boxes, 0);

  // Hanging up with no port ends the first active connection, whoever dialled it.
  SetEnvironmentVariableA("RAS_STANDIN_ACTIVE", "1");
  // The log is cleared so the search sees only this hang-up. A second hang-up with nothing active
  // returns 0.
  DeleteFileA(dir.File("ras.log").c_str());
  EXPECT_EQ(DunHangUp(nullptr), 1);
  EXPECT_NE(Log().find("RasHangUpA (other)"), std::string::npos) << Log();
  EXPECT_EQ(DunHangUp(nullptr), 0);
}

// With RAS_STANDIN_ISDN set, the entry created on dial still gets "Office modem", while
// DunCreateEntry with an empty device name gets "ISDN adapter".
TEST_F(DialUp, TheDefaultEntryTakesTheFirstModem) {
  SetEnvironmentVariableA("RAS_STANDIN_ISDN", "1");
  g_answers.box = IDYES;
  EXPECT_EQ(DunDial(port, "Newbie"), 1) << PortGetError(port);
  EXPECT_NE(ReadWholeFile(dir.File("book.txt")).find("Newbie|5550100|Office modem"), std::string::npos)
      << ReadWholeFile(dir.File("book.txt"));
  // An entry made through the export takes the first device of any kind.
  EXPECT_EQ(DunCreateEntry("Adapter", "", "", 0, "", "5552222", "", "", 0), 1);
  EXPECT_NE(ReadWholeFile(dir.File("book.txt")).find("Adapter|5552222|ISDN adapter"), std::string::npos)
      << ReadWholeFile(dir.File("book.txt"));
  SetEnvironmentVariableA("RAS_STANDIN_ISDN", nullptr);
}

// No other process holds winsock here, so ending the use hangs up without a box and without
// starting linkwatch.
TEST_F(DialUp, EndingTheUseHangsUpTheToolboxsOwnConnectionWhenAlone) {
  ASSERT_EQ(DunDial(port, "Dravenet"), 1);
  DunDisconnect();
  EXPECT_NE(Log().find("RasHangUpA Dravenet"), std::string::npos) << Log();
  EXPECT_EQ(g_answers.started, 0);
}

// Another program that holds WSOCK32.DLL while a test runs.
struct WinsockUser {
  // Start waits on ready, and the destructor signals quit. Both are named manual-reset events, so
  // the child can open them by the name it gets on its command line.
  HANDLE quit = nullptr, ready = nullptr;
  PROCESS_INFORMATION process = {};
  // program: wsockuser.exe or a copy of it under another name.
  bool Start(const std::string& program = "wsockuser.exe") {
    // The event name includes the program name, so users started under different names get
    // separate events.
    std::string event = "DunTestWinsockUser." + program;
    quit = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
    ready = CreateEventA(nullptr, TRUE, FALSE, (event + ".ready").c_str());
    // Launch returns an empty string on success, and any text counts as failure.
    if (!testproc::Launch(nullptr, program + " " + event, 0, nullptr, &process).empty()) return false;
    return WaitForSingleObject(ready, 30000) == WAIT_OBJECT_0;
  }
  // Signals quit, then waits up to 30 s for the child to end before closing its handles, so the
  // next case does not find the child still holding the library.
  ~WinsockUser() {
    if (quit) SetEvent(quit);
    if (process.hProcess) {
      WaitForSingleObject(process.hProcess, 30000);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
    }
    if (quit) CloseHandle(quit);
    if (ready) CloseHandle(ready);
  }
};

// The external applications' setting, in the file dranet.ini points to.
struct ForceDisconnect {
  // Writes the setting into the given file and points dranet.ini's JX3/DVN key at that file. The
  // destructor removes the key and the whole LinkwatchInfo section, which a linkwatch start
  // writes.
  explicit ForceDisconnect(const std::string& file, const char* value) {
    WritePrivateProfileStringA("External Applications", "ForceDisconnect", value, file.c_str());
    WritePrivateProfileStringA("JX3", "DVN", file.c_str(), "dranet.ini");
  }
  ~ForceDisconnect() {
    WritePrivateProfileStringA("JX3", "DVN", nullptr, "dranet.ini");
    WritePrivateProfileStringA("LinkwatchInfo", nullptr, nullptr, "dranet.ini");
  }
};

// ALWAYS hangs up without asking. NEVER keeps the connection without asking and starts linkwatch.
// NORMAL asks and follows the answer. With no setting but a 16-bit user as well, the box appears,
// and on No the connection is kept.
TEST_F(DialUp, EndingTheUseWhileOthersUseTheConnection) {
  WinsockUser user;
  ASSERT_TRUE(user.Start());
  struct {
    const char* what;
    bool sixteenBit;
    const char* force;
    int answer;
    bool hungUp, asked, linkwatch;
  } cases[] = {
      {"ALWAYS", false, "ALWAYS", IDNO, true, false, false},
      {"NEVER", false, "NEVER", IDYES, false, false, true},
      {"NORMAL, Yes", false, "NORMAL", IDYES, true, true, false},
      {"NORMAL, No", false, "NORMAL", IDNO, false, true, true},
      {"a 16-bit user too", true, "", IDNO, false, true, true},
  };
  for (auto& c : cases) {
    ForceDisconnect force(dir.File("dvn.ini"), c.force);
    // When set, the box must also carry text 603; when unset, it must not.
    SetEnvironmentVariableA("LINKWATCH_16BIT", c.sixteenBit ? "1" : nullptr);
    g_answers = Answers{};
    g_answers.box = c.answer;
    // The log is deleted per case, so a RasHangUpA from an earlier case is not counted.
    DeleteFileA(dir.File("ras.log").c_str());
    ASSERT_EQ(DunDial(port, "Dravenet"), 1) << c.what;
    DunDisconnect();
    EXPECT_EQ(Log().find("RasHangUpA") != std::string::npos, c.hungUp) << c.what;
    EXPECT_EQ(g_answers.boxes, c.asked ? 1 : 0) << c.what;
    if (c.asked) {
      EXPECT_EQ(g_answers.lastTitle, LoadText(605)) << c.what;
      // The box names the other program holding winsock, ended by a newline.
      EXPECT_NE(g_answers.lastText.find("wsockuser.exe\n"), std::string::npos) << g_answers.lastText;
      EXPECT_EQ(g_answers.lastText.find(LoadText(603)) != std::string::npos, c.sixteenBit) << g_answers.lastText;
    }
    EXPECT_EQ(g_answers.started, c.linkwatch ? 1 : 0) << c.what;
    if (c.linkwatch) {
      EXPECT_EQ(g_answers.startedProgram, "linkwatch.exe");
      // Before linkwatch starts, this process's id is written for it in dranet.ini.
      EXPECT_EQ(GetPrivateProfileIntA("LinkwatchInfo", "ProcessID", 0, "dranet.ini"), int(GetCurrentProcessId()));
    }
    // Ends any connection the case kept, so the next case dials afresh.
    DunHangUp(nullptr);
  }
  SetEnvironmentVariableA("LINKWATCH_16BIT", nullptr);
}

// A window of the system's autodial monitor, counting what it is told.
struct AutodialMonitor {
  // Static, because the window procedure has no instance pointer; the constructor resets it.
  static int disconnects;
  HWND window = nullptr;
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      // Only message 1127 is counted. The test expects one per DunDisconnect made while this
      // window is noted.
      case 1127: ++disconnects; break;
      default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  AutodialMonitor() {
    disconnects = 0;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MS_AutodialMonitor";
    RegisterClassA(&wc);
    window = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~AutodialMonitor() { DestroyWindow(window); }
  // Pumps the window's queued messages before reading the count, so posted notices are counted
  // too.
  int Told() {
    MSG message;
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    return disconnects;
  }
};
int AutodialMonitor::disconnects = 0;

TEST_F(DialUp, AnAutodialConnectionIsLeftToItsMonitor) {
  SetEnvironmentVariableA("RAS_STANDIN_ACTIVE", "1");
  AutodialMonitor monitor;
  ASSERT_NE(monitor.window, nullptr);
  DunNoteAutodialMonitor(monitor.window);
  DunDisconnect();
  EXPECT_EQ(monitor.Told(), 1);
  EXPECT_EQ(Log().find("RasHangUpA"), std::string::npos);
  // Once told, the monitor is forgotten: a second end tells it nothing and,
  // with no monitor known, ends the connection as the toolbox's own.
  DunDisconnect();
  EXPECT_EQ(monitor.Told(), 1);
  EXPECT_NE(Log().find("RasHangUpA (other)"), std::string::npos) << Log();

  // Now another winsock user is present. With a monitor noted, the toolbox tells the monitor
  // again, and it neither asks nor hangs up.
  SetEnvironmentVariableA("RAS_STANDIN_ACTIVE", "1");
  DeleteFileA(dir.File("ras.log").c_str());
  WinsockUser user;
  ASSERT_TRUE(user.Start());
  DunNoteAutodialMonitor(monitor.window);
  DunDisconnect();
  EXPECT_EQ(monitor.Told(), 1);
  EXPECT_EQ(g_answers.boxes, 0);
  EXPECT_EQ(Log().find("RasHangUpA"), std::string::npos);
}

TEST_F(DialUp, AKeptConnectionStartsTheLinkwatchProgram) {
  WinsockUser user;
  ASSERT_TRUE(user.Start());
  // This process holds winsock twice; linkwatch hears how often.
  HMODULE first = LoadLibraryA("WSOCK32.DLL"), second = LoadLibraryA("WSOCK32.DLL");
  ASSERT_NE(first, nullptr);
  ForceDisconnect force(dir.File("dvn.ini"), "NEVER");
  // The default start hook is restored, so linkwatch.exe really runs and writes to LINKWATCH_LOG.
  // The log is polled every 100 ms until the expected line appears or TimeoutPassed reports the
  // deadline from TimeoutStart(300).
  g_dunHooks.startProgram = kDefaultDunHooks.startProgram;
  SetEnvironmentVariableA("LINKWATCH_LOG", dir.File("linkwatch.log").c_str());
  ASSERT_EQ(DunDial(port, "Dravenet"), 1);
  DunDisconnect();
  std::string expected = "started ProcessID=" + std::to_string(GetCurrentProcessId());
  std::string log;
  for (uint32_t deadline = TimeoutStart(300); log.find(expected) == std::string::npos && !TimeoutPassed(deadline);) {
    Sleep(100);
    log = ReadWholeFile(dir.File("linkwatch.log"));
  }
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  EXPECT_EQ(Log().find("RasHangUpA"), std::string::npos);
  // A count of at least 2 reflects the two loads this process made above.
  int count = GetPrivateProfileIntA("LinkwatchInfo", "IdleWinsockCount", -1, "dranet.ini");
  EXPECT_GE(count, 2) << log;
  FreeLibrary(second);
  FreeLibrary(first);
}

TEST_F(DialUp, EntriesTheirNamesPhonesAndDialParameters) {
  char* names = DunEntryNames();
  ASSERT_NE(names, nullptr);
  // Names each end with a zero, and one more zero closes the list. The two names take 14 bytes,
  // and byte 14 is the closing zero.
  EXPECT_EQ(std::string(names, 14), std::string("Dravenet\0Work\0", 14));
  EXPECT_EQ(names[14], 0);
  void* block = names;
  ZrtMemFree(&block);
  EXPECT_EQ(Phone("Work"), "5557777");
  EXPECT_EQ(Phone("Nowhere"), "(none)");
  EXPECT_EQ(DunSetDialParams("Work", "bob", "pw", "5558888"), 1);
  EXPECT_NE(ReadWholeFile(dir.File("book.txt")).find("Work|5558888|Office modem|bob|pw"), std::string::npos);
  EXPECT_EQ(DunSetDialParams("Nowhere", "bob", "pw", nullptr), 0);

  // A name containing the book's separator "|" is refused.
  EXPECT_EQ(DunCreateEntry("bad|name", "u", "p", 0, "", "5553333", "", "", 1), 0);
  EXPECT_EQ(DunCreateEntry("Office", "u", "p", 0, "", "5553333", "", "", 1), 1);
  EXPECT_NE(ReadWholeFile(dir.File("book.txt")).find("Office|5553333|Office modem|u|p"), std::string::npos);
  // With no number given, the entry gets 5550100, the same number an entry created on dial gets.
  EXPECT_EQ(DunCreateEntry("Plain", "", "", 0, "", "", "Other modem", "", 0), 1);
  EXPECT_NE(ReadWholeFile(dir.File("book.txt")).find("Plain|5550100|Other modem||"), std::string::npos);
  EXPECT_EQ(WinsockLibraryPath(), nullptr);

  // Kind 7 lists connection methods. Item 2 is offered only while the phonebook has entries, as
  // the empty book below shows.
  auto hasDialUpRow = [&] {
    uint16_t count = 0;
    ChoiceRow* rows = ChoiceList(port, 7, &count);
    bool found = false;
    for (uint16_t i = 0; rows && i < count; ++i) found |= rows[i].item == 2;
    void* rowBlock = rows;
    ZrtMemFree(&rowBlock);
    return found;
  };
  EXPECT_TRUE(hasDialUpRow());
  Book("");
  EXPECT_EQ(DunEntryNames(), nullptr);
  EXPECT_FALSE(hasDialUpRow());
}

// An account given for the call is used for that dial only, and the book row keeps its stored user
// and password. An unknown entry fails with kErrDunFailed.
TEST_F(DialUp, AnEntryDialledWithAnAccountForTheCallKeepsItsOwn) {
  EXPECT_EQ(DunDialEntry(port, "Nowhere", "carol", "pw2"), 0);
  EXPECT_EQ(PortGetError(port), kErrDunFailed);
  EXPECT_EQ(DunDialEntry(port, "Dravenet", "carol", "pw2"), 1);
  EXPECT_NE(Log().find("RasDialA Dravenet 5551234 carol"), std::string::npos) << Log();
  EXPECT_NE(ReadWholeFile(dir.File("book.txt")).find("Dravenet|5551234|Office modem|alice|secret"), std::string::npos);
}

// Appends the caption of each Static child to the string passed through lParam, and always returns
// TRUE so the enumeration continues.
BOOL CALLBACK AddStaticText(HWND child, LPARAM text) {
  char name[32] = {}, caption[1024] = {};
  GetClassNameA(child, name, sizeof name);
  if (lstrcmpiA(name, "Static") == 0 && GetWindowTextA(child, caption, sizeof caption) > 0)
    *reinterpret_cast<std::string*>(text) += caption;
  return TRUE;
}

// The texts of a message box's static controls, one after another.
std::string BoxText(HWND box) {
  std::string all;
  EnumChildWindows(box, AddStaticText, LPARAM(&all));
  return all;
}

// The system's own boxes, as the user sees and answers them: the offer to
// create a missing entry, and the deferred hang-up naming every program that
// still uses the connection. Each is saved as a picture.
TEST_F(DialUp, TheUserAnswersTheSystemsBoxes) {
  // The default hook is restored, so real system boxes appear. Each answer call queues a driver
  // for the next dialog: it records the caption and static texts, saves a picture, and posts the
  // chosen button.
  g_dunHooks.messageBox = kDefaultDunHooks.messageBox;
  std::string title, text;
  auto answer = [&](int button, const char* picture) {
    testwin::DriveNextDialog([&, button, picture](HWND box) {
      char caption[256] = {};
      GetWindowTextA(box, caption, sizeof caption);
      title = caption;
      text = BoxText(box);
      testwin::PaintNow(box);
      testwin::SaveScreenBitmap(box, testwin::ScreenshotDirectory() + picture);
      // WM_COMMAND with the button id closes the box as if that button were pressed.
      PostMessageA(box, WM_COMMAND, button, 0);
    });
    testwin::StartDialogDriver();
  };

  answer(IDNO, "dun_create_entry.bmp");
  EXPECT_EQ(DunDial(port, "Newbie"), 0);
  EXPECT_EQ(PortGetError(port), kErrDunFailed);
  EXPECT_EQ(title, "Create DUN Phonebook Entry");
  EXPECT_EQ(text, "The DUN phonebook entry 'Newbie' does not exist.  Would you like to create it?");

  WinsockUser first, second;
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(second.Start("newsreader.exe"));
  ForceDisconnect force(dir.File("dvn.ini"), "NORMAL");
  // Two winsock programs plus a 16-bit user are listed. NORMAL makes the toolbox ask, and Yes then
  // hangs up.
  SetEnvironmentVariableA("LINKWATCH_16BIT", "1");
  ASSERT_EQ(DunDial(port, "Dravenet"), 1);
  answer(IDYES, "dun_disconnect_deferred.bmp");
  DunDisconnect();
  SetEnvironmentVariableA("LINKWATCH_16BIT", nullptr);
  testwin::ClearDialogDrivers();
  EXPECT_EQ(title, "Dial-Up Networking Disconnection Deferred");
  EXPECT_EQ(text.rfind(LoadText(604), 0), 0u) << text;
  for (const char* user : {"wsockuser.exe\n", "newsreader.exe\n", "<unknown 16-bit application>\n"})
    EXPECT_NE(text.find(user), std::string::npos) << user << " in " << text;
  EXPECT_NE(text.find(LoadText(611)), std::string::npos) << text;
  EXPECT_NE(Log().find("RasHangUpA Dravenet"), std::string::npos) << Log();
}
}  // namespace

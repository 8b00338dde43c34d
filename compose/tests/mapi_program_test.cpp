// Mail of the mail systems as a user meets it: the whole program runs in this
// process on the demo (see frame_script.h) with our MAPI32.DLL and
// MAPIVI32.DLL beside it, each over a mailbox file of its own. The loaders'
// and collector's failures come first, then connections made through the
// Connect window: a read that fails leaves every mail unread and nothing
// imported; a good one brings the unread mail into "msmail:mail/demo" and
// "ccmail:mail/demo", which the browser shows, and marks it read only then.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "compose/mapi.h"
#include "core/appstate.h"
#include "core/folder_lookup.h"
#include "core/service_dirs.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/topic_open.h"
#include "online/connect.h"
#include "resources/command_ids.h"
#include "shell/frame.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {
using framescript::Turns;
using framescript::TurnUntil;

std::string g_here, g_data;

std::vector<std::string> g_boxes;
int Record(HWND, const char* text, const char*, UINT) {
  g_boxes.push_back(text ? text : "");
  return IDOK;
}

const char kMapiBox[] =
    "message m1\r\nunread 1\r\nfrom Ann Lee\r\nto Demo User\r\ndate 1996/12/01 10:00\r\nsubject Lunch\r\n"
    "text\r\nShall we meet at noon?\r\n.\r\n"
    "message m2\r\nunread 0\r\nfrom Old Sender\r\nto Demo User\r\nsubject Old news\r\ntext\r\nSeen already.\r\n.\r\n"
    "message m3\r\nunread 1\r\nfrom Bob Hart\r\nto Demo User\r\ndate 1996/12/01 11:00\r\nsubject Re: Lunch\r\n"
    "attach C:\\windows\\temp\\menu.txt|menu.txt\r\ntext\r\nYes, at noon.\r\n.\r\n";
const char kVimBox[] =
    "message v1\r\nunread 1\r\nfrom Cara Diaz\r\nto Demo User\r\ndate 1996/12/02 09:00\r\nsubject Minutes\r\n"
    "text\r\nThe minutes follow.\r\n.\r\n";

std::string MapiBox() { return testfs::ReadWholeFile(g_here + "mapibox.txt"); }
int Unread(const std::string& box) {
  int n = 0;
  for (size_t at = box.find("unread 1"); at != std::string::npos; at = box.find("unread 1", at + 1)) ++n;
  return n;
}

long Last(const char* folder) {
  SmartPointer record;
  if (!findconf(record, folder)) return -1;
  return static_cast<const ConfRec*>(record.element)->last;
}

// Temporary files of collections the connection did not queue.
int PendingFiles() {
  int n = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(g_data + "pending", ignored))
    n += entry.path().extension() == ".tmp";
  return n;
}

void SetSwitch(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }

// The loaders' and the collector's results, called as the connection and
// start-up call them.
void ResultsScript() {
  EXPECT_TRUE(g_mapiBindings.first && g_mapiBindings.second) << "both libraries beside the program are bound";
  const std::string out = g_data + "collected.txt";
  const struct {
    const char* name;
    const char* variable;
    const char* value;
    int load;     // LoadMapi with the switch set
    int collect;  // CollectMapiMail then
  } cases[] = {
      {"log-on refused", "MAPI_STANDIN_LOGON", "3", 0, -2},
      {"a missing export", "MAPI_STANDIN_DROP", "MAPIReadMail", 4, -3},
      {"a missing export bound last", "MAPI_STANDIN_DROP", "MAPIResolveName", 4, -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UnloadMapi();
    SetSwitch(c.variable, c.value);
    EXPECT_EQ(LoadMapi(), c.load);
    EXPECT_EQ(CollectMapiMail(out.c_str()), c.collect);
    EXPECT_FALSE(testfs::FileExists(out));
    SetSwitch(c.variable, nullptr);
    UnloadMapi();
    EXPECT_EQ(LoadMapi(), 0) << "bound again once the switch is gone";
  }
  EXPECT_EQ(Unread(MapiBox()), 2) << "nothing was read: " << MapiBox();

  // A library that is not beside the program nor in the system directory.
  UnloadMapiVim();
  const std::string vim = g_here + "MAPIVI32.DLL", away = g_here + "MAPIVI32.AWAY";
  ASSERT_TRUE(MoveFileA(vim.c_str(), away.c_str()));
  // Nor is one taken from the data directory, even as the current one.
  const std::string planted = g_data + "MAPIVI32.DLL";
  ASSERT_TRUE(CopyFileA(away.c_str(), planted.c_str(), FALSE));
  char before[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof before, before);
  SetCurrentDirectoryA(g_data.c_str());
  EXPECT_EQ(LoadMapiVim(), 2);
  SetCurrentDirectoryA(before);
  EXPECT_EQ(CollectVimMail(out.c_str()), -3);
  ASSERT_TRUE(MoveFileA(away.c_str(), vim.c_str()));
  EXPECT_EQ(LoadMapiVim(), 0);

  // One log-on serves every collection until the unloader logs off.
  const std::string log = testfs::ReadWholeFile(g_data + "mapi.log");
  EXPECT_NE(log.find("MAPILogon flags=3 -> 3"), std::string::npos) << log;
  EXPECT_EQ(log.find("MAPILogoff"), std::string::npos) << "a refused log-on leaves no session to close: " << log;
}

// Connect on the chosen mail services through the Connect window; over when
// the warning box came (failing) or the import queue is empty again.
void ConnectMail(const std::vector<const char*>& services) {
  constexpr int kServices = 4187;
  auto window = [] { return FindWindowExA(g_shell.mdiClient, nullptr, "Corrin Pale", nullptr); };
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_CONNECT, 0);
  ASSERT_TRUE(TurnUntil([&] { return window() != nullptr; })) << "Connect opened no window";
  HWND list = GetDlgItem(window(), kServices);
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  for (const char* service : services) {
    const LRESULT row =
        SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(service));
    ASSERT_NE(row, LB_ERR) << service << " is offered";
    SendMessageA(list, LB_SETSEL, TRUE, row);
  }
  SendMessageA(window(), WM_COMMAND, MAKEWPARAM(kServices, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  PostMessageA(GetDlgItem(window(), IDOK), BM_CLICK, 0, 0);
}

void FailedReadScript() {
  g_boxes.clear();
  SetSwitch("MAPI_STANDIN_READ", "m3");
  ConnectMail({"msmail"});
  ASSERT_TRUE(TurnUntil([] { return !g_boxes.empty(); }, 60000)) << "no warning";
  Turns(10);
  SetSwitch("MAPI_STANDIN_READ", nullptr);
  EXPECT_EQ(g_boxes, std::vector<std::string>{"MAPIReadMail() error 2"});
  EXPECT_EQ(Unread(MapiBox()), 2) << "the mail read before the failure is still unread: " << MapiBox();
  EXPECT_EQ(PendingFiles(), 0) << "the partial collection is not left behind";
  EXPECT_TRUE(ImportQueueEmpty());
  EXPECT_EQ(Last("msmail:mail/demo"), -1);
}

using framescript::ViewText;

void CollectScript() {
  g_boxes.clear();
  ConnectMail({"ccmail", "msmail"});
  // Marked read once queued; then imported; then the folders refreshed as
  // the user refreshes them (two imports within one second of the list's
  // file time may pass the timer's check unseen).
  ASSERT_TRUE(TurnUntil([] { return Unread(MapiBox()) == 0; }, 60000)) << MapiBox();
  ASSERT_TRUE(TurnUntil([] { return ImportQueueEmpty(); }, 60000)) << "the import queue stayed";
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_REFRESH_FOLDERS, 0);
  ASSERT_TRUE(TurnUntil([] { return Last("msmail:mail/demo") == 2 && Last("ccmail:mail/demo") == 1; }, 60000))
      << Last("msmail:mail/demo") << " " << Last("ccmail:mail/demo") << "\n"
      << testfs::ReadWholeFile(g_data + "mapi.log") << MapiBox() << (g_boxes.empty() ? "" : g_boxes.front());
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  EXPECT_EQ(Unread(MapiBox()), 0) << MapiBox();
  EXPECT_EQ(Unread(testfs::ReadWholeFile(g_here + "vimbox.txt")), 0);
  // Each unread mail was peeked at, and read for good only after its file
  // was queued; the mail read before was never read again.
  const std::string log = testfs::ReadWholeFile(g_data + "mapi.log");
  const size_t peek = log.rfind("MAPIReadMail id=m3 flags=0x80 -> 0"), marked = log.find("MAPIReadMail id=m1 flags=0x800");
  ASSERT_NE(peek, std::string::npos) << log;
  ASSERT_NE(marked, std::string::npos) << log;
  EXPECT_LT(peek, marked) << log;
  EXPECT_EQ(log.find("MAPIReadMail id=m2 flags=0x800"), std::string::npos) << log;
  EXPECT_EQ(PendingFiles(), 0);

  // The browser shows the mail, threaded by subject.
  SwitchTopic("msmail:mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && lstrcmpiA(g_topic.openName, "msmail:mail/demo") == 0; }, 30000));
  Turns(10);
  const std::string text = ViewText();
  EXPECT_NE(text.find("Ann Lee"), std::string::npos) << text;
  EXPECT_NE(text.find("Shall we meet at noon?"), std::string::npos) << text;
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, g_here + "mapi-mail.png"));

  // Nothing is unread any more: a further connection brings nothing. It has
  // run once its walk of the mailbox met the end (no further message, 16)
  // and the run is over.
  auto walks = [] {
    const std::string log = testfs::ReadWholeFile(g_data + "mapi.log");
    size_t count = 0;
    for (size_t at = log.find(" -> 16"); at != std::string::npos; at = log.find(" -> 16", at + 1)) ++count;
    return count;
  };
  const size_t before = walks();
  ConnectMail({"msmail"});
  ASSERT_TRUE(TurnUntil(
      [&] { return walks() > before && !g_connectionRunning && g_frame.idle && ImportQueueEmpty(); }, 30000))
      << testfs::ReadWholeFile(g_data + "mapi.log");
  EXPECT_EQ(Last("msmail:mail/demo"), 2);
  EXPECT_EQ(PendingFiles(), 0);
}

void Script() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = Record;
  g_user.showPostIts = 0;
  ResultsScript();
  if (!::testing::Test::HasFatalFailure()) FailedReadScript();
  if (!::testing::Test::HasFatalFailure()) CollectScript();
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDNO; };
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class MapiProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    g_here = framescript::TestProgramDirectory();
    for (const auto& [from, name] : {std::pair<const char*, const char*>{IMPORT32_EXE, "import32.exe"},
                                     std::pair<const char*, const char*>{MAPI32_DLL, "MAPI32.DLL"},
                                     std::pair<const char*, const char*>{MAPIVI32_DLL, "MAPIVI32.DLL"}})
      ASSERT_TRUE(CopyFileA(testwin::WindowsPath(from).c_str(), (g_here + name).c_str(), FALSE)) << name;
    const std::string failed = framescript::MakeDemoBesideProgram(MKDEMO_EXE, (g_here + "import32.exe").c_str(), &data_);
    ASSERT_TRUE(failed.empty()) << failed;
    g_data = data_;
    for (const char* mail : {"msmail", "ccmail"}) ASSERT_TRUE(testfs::MakeDirectory(data_ + mail));
    // The mailboxes lie beside the libraries, as the demo has them.
    ASSERT_TRUE(testfs::WriteWholeFile(g_here + "mapibox.txt", kMapiBox));
    ASSERT_TRUE(testfs::WriteWholeFile(g_here + "vimbox.txt", kVimBox));
    SetEnvironmentVariableA("MAPI_STANDIN_LOG", (data_ + "mapi.log").c_str());
  }
  void TearDown() override {
    std::error_code ignored;
    if (!HasFailure()) std::filesystem::remove_all(data_, ignored);
  }
  std::string data_;
};

TEST_F(MapiProgram, ConnectCollectsTheUnreadMailOfBothMailSystemsAndMarksItReadOnlyOnceQueued) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended first";
}
}  // namespace

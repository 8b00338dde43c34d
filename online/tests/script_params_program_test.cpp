// A script command's parameter dialog as a user meets it: the whole program
// runs in this process on a demo (see frame_script.h); the script chooses a
// Quorl command from the service's menu, answers the dialog's rows and reads
// the outbasket's action file; the scheduler's Add offers the commands in
// its chooser and asks the chosen one's values in the same dialog; Reconstruct
// Service writes Quorl's catch-up script and queues its command.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/folder_lookup.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {
using framescript::Turns;
using framescript::TurnUntil;

std::string g_data;
std::vector<std::string> g_boxes;

int Record(HWND, const char* text, const char*, UINT) {
  g_boxes.push_back(text);
  return IDOK;
}

constexpr int kFirstRow = 4254, kHelp = 4078, kSchedulerList = 4187, kSchedulerAdd = 4010, kCommands = 4131,
              kActionsOnly = 4420;
constexpr int kScriptItems = 1489;  // the service menu's first script command

// The Quorl commands: one with a row of each kind, one without values, one
// hidden from the chooser by its title.
const char kCommandsFile[] =
    "; quorl service\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
    "Q0'Send report' report Report\\n%a'Include replies'\\n%u'Days:'\\n%f'Attach:'\\n%s'Comment:'\\n"
    "%s'Note:'.\\n%z'forums'\\n%Z'User ID'\\n%s'Message Sections'\\n%m\\n\r\n"
    "Q0'Mail Directory' maildir MailDir\\n\r\n"
    "Q0'.Hidden' hidden Hidden\\n%s\\n\r\n"
    "Q0'Later' later Later\\n\r\n"
    "Q0'Reconstruct' recon Recon\\n\r\n";

HWND Dialog(const char* title) {
  HWND found = FindWindowA("#32770", title);
  return found && IsWindowVisible(found) ? found : nullptr;
}
HWND Row(HWND dialog, int k) { return GetDlgItem(dialog, kFirstRow + k); }

std::vector<std::string> ComboItems(HWND combo) {
  std::vector<std::string> items;
  const int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = "";
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

// A file's text with LF line ends.
std::string Text(const std::string& path) {
  std::string text = testfs::ReadWholeFile(path);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}
std::string Outbasket() { return Text(g_data + "quorl\\quorl.bsc"); }

void OpenReport() {
  PostMessageA(g_shell.frame, WM_COMMAND, kScriptItems, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Send report") != nullptr; })) << "the command's dialog";
}

void ParametersScript() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = Record;
  g_user.showPostIts = 0;
  SwitchTopic("quorl:chat/general");
  ASSERT_TRUE(TurnUntil([] { return std::string(g_topic.openName) == "quorl:chat/general"; }));
  ASSERT_TRUE(framescript::FullMenusShow(kScriptItems, "Send report")) << "the service menu's commands";
  const std::string before = Outbasket();

  OpenReport();
  HWND dialog = Dialog("Send report");
  // A check box, a label and an input for each other row, the message box
  // across; Browse beside the file and the sections.
  char className[32] = "";
  const struct {
    int row;
    const char* cls;
  } kinds[] = {{0, "Button"}, {1, "Edit"}, {2, "Edit"}, {3, "Edit"}, {4, "Edit"},
               {5, "ComboBox"}, {6, "ComboBox"}, {7, "Edit"}, {8, "Edit"}};
  for (const auto& k : kinds) {
    ASSERT_TRUE(Row(dialog, k.row)) << k.row;
    GetClassNameA(Row(dialog, k.row), className, sizeof className);
    EXPECT_STRCASEEQ(className, k.cls) << k.row;
  }
  EXPECT_TRUE(GetWindowLongA(Row(dialog, 8), GWL_STYLE) & ES_MULTILINE);
  EXPECT_TRUE(GetDlgItem(dialog, kFirstRow + 2 + 100)) << "the file row's Browse...";
  EXPECT_TRUE(GetDlgItem(dialog, kFirstRow + 7 + 100)) << "the sections row's Browse...";
  EXPECT_FALSE(GetDlgItem(dialog, kFirstRow + 3 + 100));
  EXPECT_TRUE(GetDlgItem(dialog, kHelp));
  // The forums of the service's folders, each once; the address book's names.
  std::vector<std::string> forums = ComboItems(Row(dialog, 5));
  EXPECT_NE(std::find(forums.begin(), forums.end(), "chat"), forums.end());
  EXPECT_EQ(std::count(forums.begin(), forums.end(), "chat"), 1);
  EXPECT_EQ(ComboItems(Row(dialog, 6)), (std::vector<std::string>{"Bob Roe", "Alice Doe"}));

  SendMessageA(Row(dialog, 0), BM_SETCHECK, BST_CHECKED, 0);
  const std::string attachment = g_data + "report.txt";
  ASSERT_TRUE(testfs::WriteWholeFile(attachment, "report\n"));
  // Each refusal keeps the dialog open with the focus on its row.
  const struct {
    int row;
    const char* text;
    const char* box;  // null: no message
  } refusals[] = {
      {1, "1001", nullptr},
      {1, "", nullptr},
      {2, "C:\\no\\such.txt", "File 'C:\\no\\such.txt' does not exist"},
      {3, "", "This parameter must be filled in."},
  };
  SetWindowTextA(Row(dialog, 1), "7");
  SetWindowTextA(Row(dialog, 2), attachment.c_str());
  SetWindowTextA(Row(dialog, 3), "weekly");
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.text);
    char kept[MAX_PATH] = "";
    GetWindowTextA(Row(dialog, r.row), kept, sizeof kept);
    SetWindowTextA(Row(dialog, r.row), r.text);
    g_boxes.clear();
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    Turns(5);
    ASSERT_EQ(Dialog("Send report"), dialog);
    EXPECT_EQ(GetFocus(), Row(dialog, r.row));
    EXPECT_EQ(g_boxes, r.box ? std::vector<std::string>{r.box} : std::vector<std::string>{});
    SetWindowTextA(Row(dialog, r.row), kept);
  }
  EXPECT_EQ(Outbasket(), before) << "nothing is queued while a row is refused";

  SendMessageA(Row(dialog, 5), CB_SETCURSEL,
               SendMessageA(Row(dialog, 5), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>("chat")),
               0);
  SetWindowTextA(Row(dialog, 6), "carol");  // typed, not in the book
  SetWindowTextA(Row(dialog, 7), "2 5");
  // A first empty line goes; "." and a line that begins with one stay as
  // typed; a line past 80 characters goes to the engine in lines of 80.
  const std::string longLine(120, 'x');
  SetWindowTextA(Row(dialog, 8), ("\r\nHello\r\n.\r\n.text\r\n" + longLine).c_str());
  EXPECT_TRUE(testwin::SaveWindowPng(dialog, testwin::ScreenshotDirectory() + "script_parameters.png"));
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Send report") == nullptr; }));
  const std::string added = Outbasket().substr(before.size());
  EXPECT_EQ(added.find(";-; id:\tdemo type:\tscript script:\tSend report"), 0u) << added;
  const std::string lines = "Report\ny\n7\n" + attachment + "\nweekly\n\nchat\ncarol\n2 5\nHello\n.\n.text\n" +
                            longLine.substr(0, 80) + "\n" + longLine.substr(80) + "\n.\n";
  EXPECT_NE(added.find(lines), std::string::npos) << added;

  // Cancel queues nothing.
  const std::string queued = Outbasket();
  OpenReport();
  PostMessageA(Dialog("Send report"), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Send report") == nullptr; }));
  Turns(3);
  EXPECT_EQ(Outbasket(), queued);

  // The scheduler's Add: the chooser lists the commands up to the hidden
  // one; a double click takes one, and its values are asked in the dialog.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_SET_ROUTINE, 0);
  auto scheduler = [] { return FindWindowExA(g_shell.mdiClient, nullptr, "Kestle Gold", nullptr); };
  ASSERT_TRUE(TurnUntil([&] { return scheduler() != nullptr; })) << "Set Routine";
  HWND jobs = GetDlgItem(scheduler(), kSchedulerList);
  LRESULT always = SendMessageA(jobs, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>("User defined ALWAYS.SCX"));
  ASSERT_NE(always, LB_ERR);
  SendMessageA(jobs, LB_SETSEL, FALSE, -1);
  SendMessageA(jobs, LB_SETSEL, TRUE, always);
  SendMessageA(scheduler(), WM_COMMAND, MAKEWPARAM(kSchedulerList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(jobs));
  PostMessageA(scheduler(), WM_COMMAND, kSchedulerAdd, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Add Script Command") != nullptr; })) << "the chooser";
  HWND chooser = Dialog("Add Script Command");
  HWND commands = GetDlgItem(chooser, kCommands);
  ASSERT_EQ(SendMessageA(commands, LB_GETCOUNT, 0, 0), 2);
  char title[100] = "";
  SendMessageA(commands, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(title));
  EXPECT_STREQ(title, "Send report");
  EXPECT_TRUE(testwin::SaveWindowPng(chooser, testwin::ScreenshotDirectory() + "script_command_chooser.png"));
  // Help opens the chooser's help topic and leaves the chooser open.
  static ULONG_PTR s_helpTopic;
  s_helpTopic = 0;
  const auto winHelp = g_ui.winHelp;
  g_ui.winHelp = [](HWND, const char*, UINT, ULONG_PTR data) {
    s_helpTopic = data;
    return TRUE;
  };
  SendMessageA(chooser, WM_COMMAND, 8053, 0);
  g_ui.winHelp = winHelp;
  EXPECT_EQ(s_helpTopic, 8053u);
  ASSERT_EQ(Dialog("Add Script Command"), chooser);
  SendMessageA(commands, LB_SETCURSEL, 0, 0);
  PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(kCommands, LBN_DBLCLK), reinterpret_cast<LPARAM>(commands));
  ASSERT_TRUE(TurnUntil([] { return Dialog("Send report") != nullptr; })) << "the chosen command's dialog";
  dialog = Dialog("Send report");
  SetWindowTextA(Row(dialog, 1), "3");
  SetWindowTextA(Row(dialog, 2), attachment.c_str());
  SetWindowTextA(Row(dialog, 3), "daily");
  SetWindowTextA(Row(dialog, 7), "1");
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Send report") == nullptr; }));
  const std::string job = Text(g_data + "quorl\\ALWAYS.SCX");
  EXPECT_NE(job.find("script:\tSend report"), std::string::npos) << job;
  EXPECT_NE(job.find("Report\nn\n3\n"), std::string::npos) << job;
  PostMessageA(scheduler(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([&] { return scheduler() == nullptr; }));
}

int g_answer = IDYES;
int Answer(HWND, const char* text, const char*, UINT) {
  g_boxes.push_back(text);
  return g_answer;
}

void Reconstruct() {
  g_ui.messageBox = Answer;
  // The help conference holds 1 to 5; the service's numbers go to 8, so 6
  // and 7 are gaps (8, the last, is where the pointer goes).
  SwitchTopic("quorl:chat/help");
  ASSERT_TRUE(TurnUntil([] { return std::string(g_topic.openName) == "quorl:chat/help"; }));
  SmartPointer record;
  ASSERT_TRUE(findconf(record, "quorl:chat/help"));
  ConfRec* help = static_cast<ConfRec*>(record.element);
  ASSERT_EQ(help->last, 5);
  help->last = 8;
  const std::string point = g_data + "point.bsc";

  const struct {
    const char* service;
    int answer;
    std::vector<std::string> boxes;
    bool script;  // point.bsc written, "recon" queued
    bool gaps;    // with the missing numbers
    bool blocked = false;  // the script's new file cannot be made
  } runs[] = {
      {"net", IDYES, {"Sorry, your script does not support this command"}, false, false},
      {"quorl", IDCANCEL, {"Reset pointers in all folders ?"}, false, false},
      {"quorl", IDNO,
       {"Reset pointers in all folders ?", "Your message base will be reconstructed when you next connect to the service"},
       true, false},
      {"quorl", IDYES,
       {"Reset pointers in all folders ?", "Your message base will be reconstructed when you next connect to the service"},
       true, true},
      // A script that cannot be written whole is not left, and nothing is queued.
      {"quorl", IDYES, {"Reset pointers in all folders ?", "Can't open '" + g_data + "point.bsc'"}, false, false, true},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.service) + " " + std::to_string(run.answer));
    DeleteFileA(point.c_str());
    const std::string before = Outbasket();
    g_boxes.clear();
    g_answer = run.answer;
    const std::string temp = g_data + "point.new";
    if (run.blocked) {
      ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
    }
    PostMessageA(g_shell.frame, WM_COMMAND, IDM_RECONSTRUCT, 0);
    framescript::ChooseService("Reconstruct Service", run.service);
    ASSERT_TRUE(TurnUntil([&] { return g_boxes.size() >= run.boxes.size(); }));
    Turns(3);
    EXPECT_EQ(g_boxes, run.boxes);
    if (run.blocked) RemoveDirectoryA(temp.c_str());
    const std::string added = Outbasket().substr(before.size());
    if (!run.script) {
      EXPECT_FALSE(testfs::FileExists(point));
      EXPECT_EQ(added, "");
      continue;
    }
    const std::string script = Text(point);
    EXPECT_NE(script.find("q\njoin chat/general\nno\nhea skip to "), std::string::npos) << script;
    EXPECT_EQ(script.find("mail/"), std::string::npos) << "mail folders have no pointers: " << script;
    const std::string help = "q\njoin chat/help\nno\nhea skip to 8\n";
    const size_t at = script.find(help);
    ASSERT_NE(at, std::string::npos) << script;
    EXPECT_EQ(script.compare(at + help.size(), 9, "file 6 7\n") == 0, run.gaps) << script;
    // The general chat, read whole, has no gaps.
    EXPECT_EQ(script.find("file") != std::string::npos, run.gaps) << script;
    EXPECT_NE(added.find("script:\tReconstruct"), std::string::npos) << added;
    EXPECT_NE(added.find("\nRecon\n"), std::string::npos) << added;
  }
  // No yes to the questions of closing (a connection for the queued actions).
  g_ui.messageBox = Record;
}

// The queued command reaches our engine with its values and its message.
void Send() {
  ASSERT_EQ(framescript::ConnectThroughWindow(g_data, {"Quorl"}, kActionsOnly), "");
  const std::string sent = testfs::ReadWholeFile(g_data + "host\\quorl\\sent.log");
  const size_t at = sent.find("Report \"");
  ASSERT_NE(at, std::string::npos) << sent;
  const std::string statement = sent.substr(at, sent.find('\n', at) - at);
  for (const std::string& value : {std::string("\"y\""), std::string("\"7\""), "\"" + g_data + "report.txt\"",
                                   std::string("\"weekly\""), std::string("\"chat\""), std::string("\"carol\""),
                                   std::string("\"2 5\""), std::string("Hello"), "\"" + std::string(80, 'x') + "\", \"" + std::string(40, 'x') + "\"",
                                   std::string(", \".text\", ")})
    EXPECT_NE(statement.find(value), std::string::npos) << value << " in " << statement;
  // The message's lines reach the engine as typed.
  EXPECT_EQ(statement.find(".."), std::string::npos) << statement;
}

// The program runs once per test program: one script walks them all.
void Script() {
  ParametersScript();
  if (!::testing::Test::HasFatalFailure()) Reconstruct();
  if (!::testing::Test::HasFatalFailure()) Send();
  framescript::CloseAnsweringNo();
}

class ScriptParametersProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE));
    g_data = data_;
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "quorl\\quorl.cnf", kCommandsFile));
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "demo.adr", "Bob Roe\t\tbob@example.org\nAlice Doe\t\talice@example.org\n"));
  }
};

TEST_F(ScriptParametersProgram, CommandValuesAreAskedCheckedAndQueuedAndReconstructQueuesTheCatchUp) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended first";
}
}  // namespace

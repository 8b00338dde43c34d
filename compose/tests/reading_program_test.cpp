// Reading the demo's messages as a user does, in the whole program (see
// frame_script.h): a reply and a forward of a mail with attachments take
// the text the view shows, not its MIME source; the note kept with a MIME
// header of its own shows decoded; after Connect the folder list counts the
// new mails and they show their senders; Exit with only a held message in
// the outbasket does not offer to connect.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/thread_list.h"
#include "compose/editor_state.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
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
using framescript::ViewText;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

HWND EditorWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Bramblewick", nullptr); }
std::string ControlText(HWND control) {
  std::string text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
  GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::vector<std::string> g_boxes;
int AnswerNo(HWND, const char* text, const char*, UINT) {
  g_boxes.push_back(text ? text : "");
  return IDNO;
}

bool BoxSaid(const std::string& part) {
  for (const std::string& b : g_boxes)
    if (Contains(b, part)) return true;
  return false;
}
// The user's unread count of a folder, as the folder list shows it.
int32_t Waiting(const char* name) {
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i)); rec && lstrcmpiA(rec->name, name) == 0)
      return rec->waiting;
  return -1;
}

void OpenFolder(const char* name) {
  SwitchTopic(name);
  ASSERT_TRUE(TurnUntil([&] { return g_browser.open && g_browser.list && lstrcmpiA(g_topic.openName, name) == 0; },
                        30000))
      << name;
  Turns(5);
}

void Show(long number) {
  ASSERT_GE(SelectMessage(number, g_browser.folder, 1), 0) << number;
  ASSERT_TRUE(TurnUntil([&] { return g_browser.currentMessage == number; }, 10000)) << number;
  Turns(5);
}

// The editor a command opens: its body once text stands in it. The editor
// is left open for the caller to close.
std::string EditorBodyAfter(int command, const char* waitFor) {
  PostMessageA(g_shell.frame, WM_COMMAND, command, 0);
  if (!TurnUntil([] { return EditorWindow() != nullptr; }, 20000)) return "no editor opened";
  HWND body = GetDlgItem(EditorWindow(), ID_EDITOR_BODY);
  TurnUntil([&] { return Contains(ControlText(body), waitFor); }, 20000);
  Turns(3);
  return ControlText(body);
}
void CloseEditor() {
  if (HWND editor = EditorWindow()) SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(editor), 0);
  TurnUntil([] { return EditorWindow() == nullptr; }, 10000);
}

// What a MIME source gives away: its header fields, boundaries and base64.
void ExpectNoMimeSource(const std::string& text, const char* what) {
  for (const char* raw : {"Content-Type", "Content-Transfer-Encoding", "MIME-Version", "--trip-boundary",
                          "--demo-boundary", "Qm9vdHMs", "/9j/4AAQ", "VGhlc2Ug"})
    EXPECT_FALSE(Contains(text, raw)) << what << " holds " << raw << ":\n" << text;
}

std::string g_data;

void Script() {
  g_ui.messageBox = AnswerNo;
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));

  // The mail with attachments: a reply quotes its decoded text, each
  // attachment as its line.
  OpenFolder("mail/demo");
  Show(1);
  const std::string reply = EditorBodyAfter(IDM_REPLY_TO_MESSAGE, "> The list of what to bring");
  EXPECT_TRUE(Contains(reply, "> The list of what to bring is attached.")) << reply;
  EXPECT_TRUE(Contains(reply, "packing.txt")) << "the attachment as its line:\n" << reply;
  ExpectNoMimeSource(reply, "the reply");
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "reading_reply.png"));
  CloseEditor();
  const std::string forward = EditorBodyAfter(IDM_FORWARD_BY_MAIL, "The list of what to bring");
  EXPECT_TRUE(Contains(forward, "The list of what to bring is attached.")) << forward;
  ExpectNoMimeSource(forward, "the forward");
  CloseEditor();

  // The note kept with a MIME header of its own shows decoded, and forwards
  // so.
  OpenFolder("notes/demo");
  Show(30);
  const std::string note = ViewText();
  EXPECT_TRUE(Contains(note, "The notes are attached.")) << note;
  EXPECT_TRUE(Contains(note, "Photo attached")) << note;
  ExpectNoMimeSource(note, "the note's view");
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "reading_note.png"));
  const std::string forwarded = EditorBodyAfter(IDM_FORWARD_BY_MAIL, "The notes are attached.");
  EXPECT_TRUE(Contains(forwarded, "The notes are attached.")) << forwarded;
  ExpectNoMimeSource(forwarded, "the note's forward");
  CloseEditor();
  const std::string quoted = EditorBodyAfter(IDM_REPLY_TO_MESSAGE, "> The notes are attached.");
  EXPECT_TRUE(Contains(quoted, "> The notes are attached.")) << quoted;
  ExpectNoMimeSource(quoted, "the note's reply");
  CloseEditor();

  // Connect to Quorl: the host hands down alice's and carol's mails to demo,
  // which show who sent them.
  const int32_t mailBefore = Waiting("quorl:mail/demo"), chatBefore = Waiting("quorl:chat/general");
  ASSERT_EQ(framescript::ConnectThroughWindow(g_data, {"quorl"}, IDOK), "");
  // The folder list counts the new messages before their folders are opened.
  EXPECT_TRUE(TurnUntil([&] { return Waiting("quorl:mail/demo") == mailBefore + 2; }, 20000))
      << Waiting("quorl:mail/demo") << " unread, " << mailBefore << " before";
  EXPECT_TRUE(TurnUntil([&] { return Waiting("quorl:chat/general") == chatBefore + 1; }, 20000))
      << Waiting("quorl:chat/general") << " unread, " << chatBefore << " before";
  OpenFolder("quorl:mail/demo");
  ASSERT_GE(g_topic.last, 4);
  for (const auto& [number, sender] : {std::pair<long, const char*>{3, "alice"}, {4, "carol"}}) {
    Show(number);
    char bar[400];
    BuildInfoBar(bar, sizeof bar, number, 0x102);
    EXPECT_TRUE(Contains(bar, std::string("\xFE") + sender + "\xFE")) << number << ": " << bar;
  }
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "reading_new_mail.png"));

  // Exit with only a held message in the outbasket: nothing would go, so
  // the program does not offer to connect.
  ASSERT_TRUE(testfs::WriteWholeFile(g_data + "quorl\\quorl.bsc",
                                     ";#; id:\tdemo type:\tedit\r\nSubject: Later\r\n\r\nNot yet.\r\n"));
  g_user.warnOnReplys = 1;
  g_boxes.clear();
  g_ui.messageBox = AnswerNo;
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class ReadingProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE);
    g_data = data_;
    g_boxes.clear();
  }
  void TearDown() override {
    g_ui = kDefaultUiSeams;
    DemoTest::TearDown();
  }
};

TEST_F(ReadingProgram, RepliesQuoteWhatTheReaderSeesAndNewMailShowsItsSender) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
  EXPECT_FALSE(BoxSaid("items in your outbasket")) << "Exit offered to connect for a held message";
}

}  // namespace

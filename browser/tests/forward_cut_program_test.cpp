// Forward, Cut and Mark as Read as a user meets them: the whole program runs
// in this process on the demo with two big mails added (see frame_script.h);
// the script selects rows with the mouse, sends the commands as the menu bar
// and the keys do, and checks the marks, the clipboard and the new mail.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/thread_list.h"
#include "browser/thread_order.h"
#include "browser/vlb.h"
#include "compose/editor_state.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/records.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {

using framescript::AnswerStartupBox;
using framescript::OpenFolder;
using framescript::Turns;
using framescript::TurnUntil;

constexpr int kForwardByMail = 1717;
constexpr size_t kBigBody = 600000;

std::vector<std::string>& g_boxes = testwin::RecordedBoxes();

uint16_t FlagsOf(long number) {
  const int slot = findmsgidx(static_cast<int32_t>(number));
  auto* rec = slot >= 0 ? static_cast<const MsgIndexRec*>(LogCva.At(slot)) : nullptr;
  return rec ? rec->flags : 0;
}
bool Read(long number) { return (FlagsOf(number) & kMsgRead) != 0; }
bool MarkedForDeletion(long number) { return (FlagsOf(number) & kMsgMarkedForDeletion) != 0; }

LRESULT List(int operation, LPARAM lParam = 0) { return VlbCommand(g_browser.list, operation, 0, lParam); }

// A click on a row of the thread list, with Shift to reach from the caret;
// on the author, right of the expander zone, so threads stay as they are.
void Click(int row, bool shift) {
  List(kVlbSetTopRow, 0);
  const int height = VlbStateOf(g_browser.list)->rowHeight;
  const LPARAM at = MAKELPARAM(200, row * height + height / 2);
  const WPARAM keys = MK_LBUTTON | (shift ? MK_SHIFT : 0);
  PostMessageA(g_browser.list, WM_LBUTTONDOWN, keys, at);
  PostMessageA(g_browser.list, WM_LBUTTONUP, shift ? MK_SHIFT : 0, at);
  Turns(3);
}
long RowMessage(int row) {
  const LRESULT node = List(kVlbRowValue, row);
  SynNode n;
  return node >= 0 && ReadSynNode(static_cast<int>(node), &n) ? n.number : 0;
}
// Rows first to last selected as a user does: a click, then Shift+click.
void SelectRows(int first, int last) {
  Click(first, false);
  if (last != first) Click(last, true);
  ASSERT_TRUE(TurnUntil([&] { return List(kVlbSelectedCount) == last - first + 1; }, 10000))
      << "rows " << first << " to " << last;
}

// Ctrl as the keyboard has it while a command arrives.
void HoldControl(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

void Order(int command, int rows) {
  PostMessageA(g_shell.frame, WM_COMMAND, command, 0);
  ASSERT_TRUE(TurnUntil([&] { return List(kVlbRowCount) == rows; }, 10000)) << List(kVlbRowCount) << " rows";
}

using framescript::ViewText;

HWND EditorWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Bramblewick", nullptr); }
std::string ControlText(HWND control) {
  std::string text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
  GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
  text.resize(std::strlen(text.c_str()));
  return text;
}
int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(data))) {
      text = p;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void EmptyTheClipboard() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

// The link block fails to reach the clipboard while set.
bool g_failLinks = false;
HANDLE FailingLinks(UINT format, HANDLE data) {
  if (g_failLinks && format == RegisterClipboardFormatA("500_MESSAGE_LINK")) return nullptr;
  return kDefaultMessageClipboardHooks.setClipboardData(format, data);
}

void MarkReadScript() {
  // The notes' threads: 1-6, 7-12, 13-18, 19-24, 25-29 and the mail 30.
  OpenFolder("notes/demo");
  Order(IDM_ORDER_ROOTS_ONLY, 6);
  SelectRows(0, 0);
  ASSERT_EQ(g_browser.currentMessage, 1);
  for (long m = 2; m <= 6; ++m) ASSERT_FALSE(Read(m)) << m;
  const long before = g_browser.readSinceOpen;
  // Space on the collapsed root reads its whole thread and moves on.
  ASSERT_NO_FATAL_FAILURE(framescript::PressKeyIn(g_browser.list, VK_SPACE));
  EXPECT_TRUE(TurnUntil([] { return g_browser.currentMessage == 7; }, 10000)) << "#" << g_browser.currentMessage;
  for (long m = 1; m <= 6; ++m) EXPECT_TRUE(Read(m)) << m;
  EXPECT_FALSE(Read(8));
  EXPECT_GE(g_browser.readSinceOpen - before, 5);

  // With the threads open, Ctrl reads the whole thread of a reply.
  Order(IDM_ORDER_THREADS, 30);
  ASSERT_GE(SelectMessage(15, g_browser.folder, 1), 0);
  Turns(3);
  ASSERT_EQ(g_browser.currentMessage, 15);
  HoldControl(true);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MARK_READ, 0);
  EXPECT_TRUE(TurnUntil([] { return g_browser.currentMessage != 15; }, 10000)) << "the next unread is shown";
  HoldControl(false);
  for (long m = 13; m <= 18; ++m) EXPECT_TRUE(Read(m)) << m;
  EXPECT_FALSE(Read(20));
  EXPECT_FALSE(Read(9));

  // Without Ctrl one open message is read, not its thread.
  ASSERT_GE(SelectMessage(20, g_browser.folder, 1), 0);
  Turns(3);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MARK_READ, 0);
  EXPECT_TRUE(TurnUntil([] { return Read(20); }, 10000));
  Turns(3);
  EXPECT_FALSE(Read(21));
  EXPECT_FALSE(Read(19) && Read(22) && Read(23) && Read(24));
}

void ForwardScript() {
  // Two collapsed threads, the fourth and the fifth, forwarded whole from
  // the menu with Ctrl held. The order changes on a root: the message on
  // show is selected again, and a reply's thread would open for it.
  ASSERT_GE(SelectMessage(1, g_browser.folder, 1), 0);
  Turns(3);
  Order(IDM_ORDER_ROOTS_ONLY, 6);
  SelectRows(3, 4);
  ASSERT_EQ(RowMessage(3), 19);
  const std::string shown = ViewText();
  HoldControl(true);
  PostMessageA(g_shell.frame, WM_COMMAND, kForwardByMail, 0);
  ASSERT_TRUE(TurnUntil([] { return EditorWindow() != nullptr; }, 20000)) << "a mail editor opens";
  HoldControl(false);
  HWND editor = EditorWindow();
  HWND body = GetDlgItem(editor, ID_EDITOR_BODY);
  ASSERT_TRUE(TurnUntil([&] { return Occurrences(ControlText(body), "The first message.") == 2; }, 20000))
      << ControlText(body);
  Turns(5);
  EXPECT_EQ(ControlText(GetDlgItem(editor, ID_EDITOR_SUBJECT)), "FW: Local thread 4");
  const std::string text = ControlText(body);
  // Eleven messages: six of the fourth thread and five of the fifth.
  EXPECT_EQ(Occurrences(text, "A reply further down."), 6) << text;
  EXPECT_EQ(Occurrences(text, "A second branch."), 2);
  EXPECT_EQ(Occurrences(text, "Me too."), 1);
  EXPECT_LT(text.find("Local thread 4"), text.find("Local thread 5"));
  EXPECT_EQ(Occurrences(text, "\r\n"), Occurrences(text, "\n")) << "lines end as the edit control's";
  DWORD start = 1, end = 1;
  SendMessageA(body, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u) << "the caret at the top";
  // The message on show stays on show.
  EXPECT_EQ(ViewText(), shown);
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "forward_editor.png"));
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(editor), 0);
  Turns(5);
}

void CutScript() {
  // The demo's mail 1-3 and the two big mails 4 and 5, oldest first.
  OpenFolder("mail/demo");
  Order(IDM_ORDER_THREADS, 5);
  ASSERT_EQ(RowMessage(3), 4);
  struct Case {
    const char* what;
    int first, last;
    bool failLinks;
    std::vector<long> marked, unmarked;
    size_t textSize;  // 0: not checked
  };
  const Case cases[] = {
      {"two small mails", 0, 1, false, {1, 2}, {3}, 0},
      {"past the limit: only the first big mail is all there", 3, 4, false, {4}, {5}, kClipboardTextLimit - 1},
      {"a failing block", 2, 2, true, {}, {3}, 0},
  };
  for (const Case& c : cases) {
    SelectRows(c.first, c.last);
    ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list)) << c.what;
    g_failLinks = c.failLinks;
    EmptyTheClipboard();
    // Ctrl+X as the accelerator table takes it.
    HoldControl(true);
    PostMessageA(g_browser.list, WM_KEYDOWN, 'X', 0);
    PostMessageA(g_browser.list, WM_KEYUP, 'X', 0);
    ASSERT_TRUE(TurnUntil([] { return !ClipboardText().empty(); }, 20000)) << c.what;
    HoldControl(false);
    Turns(3);
    g_failLinks = false;
    for (long m : c.marked) EXPECT_TRUE(MarkedForDeletion(m)) << c.what << ": #" << m;
    for (long m : c.unmarked) EXPECT_FALSE(MarkedForDeletion(m)) << c.what << ": #" << m;
    if (c.textSize) {
      EXPECT_EQ(ClipboardText().size(), c.textSize) << c.what;
    }
  }
}

void Script() {
  g_ui.messageBox = testwin::BoxRecorder(IDNO);
  g_messageClipboardHooks.setClipboardData = FailingLinks;
  Turns(3);
  AnswerStartupBox();
  MarkReadScript();
  ForwardScript();
  CutScript();
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

std::string BigMail(long number, const char* subject) {
  std::string body = std::string("From: frank@example.org\r\nTo: demo@example.org\r\nSubject: ") + subject + "\r\n\r\n";
  for (int line = 0; body.size() < kBigBody; ++line) {
    char text[100];
    std::snprintf(text, sizeof text, "%s, line %06d: the quick brown fox jumps over the lazy dog.\r\n", subject, line);
    body += text;
  }
  return ">>>mail/demo " + std::to_string(number) + " frank(" + std::to_string(body.size()) +
         ") 01Dec26 10:00\r\n" + body + "\r\n";
}

class ForwardCutProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    const std::string imported =
        framescript::ImportIntoDemo(IMPORT32_EXE, data_, "local", "big.tmp", BigMail(4, "First big mail") + BigMail(5, "Second big mail"));
    ASSERT_TRUE(imported.empty()) << imported;
  }
  void TearDown() override {
    g_messageClipboardHooks = kDefaultMessageClipboardHooks;
    DemoTest::TearDown();
  }
};

TEST_F(ForwardCutProgram, MarkAsReadForwardAndCutOnTheSelection) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace

// Commands 600-741 as a host's menu sees them, and what sending them does.
#include "tests/support/dialog_driver.h"
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace wrxtest;

namespace {

// Sends a command; a dialog it opens is cancelled as a user would.
void SendCancellingDialog(HWND hwnd, int command) {
  // The driver is queued and started before the send because a command that opens a modal dialog
  // does not return from SendMessageA until that dialog closes. Clearing afterwards drops a driver
  // that no dialog used, so it cannot act on a dialog opened by a later command.
  testwin::DriveNextDialog([](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); });
  testwin::StartDialogDriver();
  SendMessageA(hwnd, WM_COMMAND, WPARAM(command), 0);
  testwin::ClearDialogDrivers();
}

// Creates hidden control windows and records each one in windows_.
class WrxCommandsTest : public WrxHostTest {
 protected:
  // For inputKind 'B' the control gets a moveable global block holding the text, copied without a
  // terminating null, with bufferSize giving its length. Any other kind, such as 'F', gets no
  // buffer. printView is taken from the WRX_PRINTVIEW bit so the argument record and the style
  // agree.
  HWND Make(DWORD style, char inputKind = 'B', int closeAllowed = 0, const std::string& text = "text\r\n") {
    WrxArgList a = HiddenArgs(style);
    a.inputKind = inputKind;
    a.closeAllowed = closeAllowed;
    a.printView = (style & WRX_PRINTVIEW) != 0;
    HGLOBAL h = nullptr;
    if (inputKind == 'B') {
      h = GlobalAlloc(GMEM_MOVEABLE, text.size());
      memcpy(GlobalLock(h), text.data(), text.size());
      GlobalUnlock(h);
      a.bufferHandle = h;
      a.bufferSize = int32_t(text.size());
    }
    HWND hwnd = CreateHidden(a);
    windows_.push_back(hwnd);
    return hwnd;
  }
};

// Both compare against a single flag value, so Grayed is false for MF_ENABLED and Checked is false
// for 0.
bool Grayed(HWND hwnd, int command) { return WrxMenuEnable(hwnd, command) == MF_GRAYED; }
bool Checked(HWND hwnd, int command) { return WrxMenuCheck(hwnd, command) == MF_CHECKED; }

}  // namespace

// Each case names the window whose style or record decides the rule. wrap and plain differ only in
// WRX_WORDWRAP, readOnly adds WRX_READONLY, and file is an 'F' window with closing allowed.
TEST_F(WrxCommandsTest, TheTableGivesEachWindowItsMenuStates) {
  HWND wrap = Make(WRX_WORDWRAP);
  HWND plain = Make(0);
  HWND readOnly = Make(WRX_WORDWRAP | WRX_READONLY);
  HWND file = Make(0, 'F', 1);
  struct Case {
    const char* name;
    HWND hwnd;
    int command;
    bool grayed;
  } cases[] = {
      {"open a line: word wrap has none", wrap, WRX_CMD_LINEBELOW, true},
      {"open a line without word wrap", plain, WRX_CMD_LINEBELOW, false},
      {"delete the line", wrap, WRX_CMD_DELETELINE, false},
      {"delete the line, read-only", readOnly, WRX_CMD_DELETELINE, true},
      {"copy without a highlight", wrap, WRX_CMD_COPY, true},
      {"undo with an empty store", wrap, WRX_CMD_UNDO, true},
      {"bold", wrap, WRX_CMD_BOLD, false},
      {"bold, read-only", readOnly, WRX_CMD_BOLD, true},
      {"paragraph formatting needs word wrap", plain, WRX_CMD_CENTRE, true},
      {"paragraph formatting", wrap, WRX_CMD_CENTRE, false},
      {"open a file in a buffer window", wrap, WRX_CMD_OPEN, true},
      {"open a file in a file window", file, WRX_CMD_OPEN, false},
      {"close when not allowed", wrap, WRX_CMD_CLOSE, true},
      {"close when allowed", file, WRX_CMD_CLOSE, false},
      {"page mode needs print view", wrap, WRX_CMD_PAGEMODE, true},
      {"the ruler is always available", readOnly, WRX_CMD_RULER, false},
      {"object linking is never available", wrap, WRX_CMD_OBJECTLINKING, true},
      {"movement is never grayed", readOnly, WRX_CMD_PAGEUP, false},
      {"not a command", wrap, 607, false},
  };
  // The case name goes with each failure so a failing row can be told apart. In the row for 607,
  // an id among the commands that is no command, the table expects the answer to be not grayed.
  for (const Case& c : cases) EXPECT_EQ(Grayed(c.hwnd, c.command), c.grayed) << c.name;
  // The host window is no control window, and WrxMenuEnable answers MF_ENABLED for it.
  EXPECT_EQ(WrxMenuEnable(HostWindow(), WRX_CMD_LINEBELOW), UINT(MF_ENABLED)) << "no control window";
}

TEST_F(WrxCommandsTest, CommandsRunUnlessGuardedAndTheUpdateFollows) {
  HWND hwnd = Make(WRX_WORDWRAP);
  // Bold starts unchecked. After select all and bold, the style read back for the first character
  // is 2, and a second bold clears the check again.
  EXPECT_FALSE(Checked(hwnd, WRX_CMD_BOLD));
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_SELECTALL, 0);  // select all
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_BOLD, 0);       // bold
  EXPECT_TRUE(Checked(hwnd, WRX_CMD_BOLD));
  DWORD style = 0;
  GetWrxFontInfo(hwnd, GetWrxCharFont(hwnd, 0, 0), nullptr, nullptr, &style);
  EXPECT_EQ(style, DWORD(2));
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_BOLD, 0);
  EXPECT_FALSE(Checked(hwnd, WRX_CMD_BOLD));
  // The first change notifies the host once, with EN_CHANGE after it.
  ASSERT_EQ(g_notices.size(), 2u);
  // Two bold commands changed the text twice, yet only two notices arrive: WRXN_FIRSTMODIFY, then
  // a WM_COMMAND with EN_CHANGE in the high word of wParam.
  EXPECT_EQ(g_notices[0].code, UINT(WRXN_FIRSTMODIFY));
  EXPECT_EQ(g_notices[1].code, UINT(WM_COMMAND));
  EXPECT_EQ(HIWORD(g_notices[1].wp), EN_CHANGE);
  // SetWrxModify(0) marks the text unmodified, so the SetWrxLine change counts as a first change
  // once more. With the two 1034 messages after it, the count must rise by exactly two, from 2 to
  // 4.
  SetWrxModify(hwnd, 0);
  SetWrxLine(hwnd, 0, "again", nullptr);
  SendMessageA(hwnd, 1034, 0, 0);
  SendMessageA(hwnd, 1034, 0, 0);
  EXPECT_EQ(g_notices.size(), 4u) << "after SetWrxModify(0) the next change notifies again, once";

  // The ruler is a plain toggle whose check follows the window state.
  EXPECT_FALSE(Checked(hwnd, WRX_CMD_RULER));
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_RULER, 0);
  EXPECT_TRUE(Checked(hwnd, WRX_CMD_RULER));

  // A read-only window ignores guarded commands.
  HWND readOnly = Make(WRX_WORDWRAP | WRX_READONLY);
  // In the read-only window select all still runs but bold does not, so the first character keeps
  // font index 0.
  SendMessageA(readOnly, WM_COMMAND, WRX_CMD_SELECTALL, 0);
  SendMessageA(readOnly, WM_COMMAND, WRX_CMD_BOLD, 0);
  EXPECT_EQ(GetWrxCharFont(readOnly, 0, 0), 0);
  // Select all is grey there, since nothing can be edited, but it still
  // selects for a copy.
  EXPECT_EQ(WrxMenuEnable(readOnly, WRX_CMD_SELECTALL), UINT(MF_GRAYED));
  EXPECT_EQ(WrxMenuEnable(hwnd, WRX_CMD_SELECTALL), UINT(MF_ENABLED));
  // A hilight of 2 is what select all leaves, even though its menu item is grey here.
  EXPECT_EQ(GetWrxWindow(readOnly)->hilight, 2) << "selected all";

  // Close, when the record allows it.
  HWND closable = Make(0, 'F', 1);
  // An 'F' window made with closeAllowed 1 is destroyed by the close command, so IsWindow turns
  // false.
  SendMessageA(closable, WM_COMMAND, WRX_CMD_CLOSE, 0);
  EXPECT_FALSE(IsWindow(closable));
}

// A command that takes away a section break leaves the sections to be
// rebuilt by the update that follows it, outside print view too.
TEST_F(WrxCommandsTest, TheUpdateRebuildsSectionsAnEditLeftStale) {
  // The RTF source holds one \sect, so the window starts with two sections in use.
  HWND hwnd = Make(WRX_WORDWRAP, 'B', 0, "{\\rtf1 first\\par\\sect second\\par}");
  WrxWindow* w = GetWrxWindow(hwnd);
  // Counts only records marked inUse rather than using the vector's size.
  auto inUse = [w] {
    int n = 0;
    for (const auto& s : w->sections) n += s.inUse ? 1 : 0;
    return n;
  };
  ASSERT_EQ(inUse(), 2);
  int32_t mark = -1;
  // Scans every line and keeps the last one whose info carries LI_SECTBREAK; lines without info
  // are passed over.
  for (int32_t i = 0; i < w->lineCount; ++i)
    if (w->lines[i]->info && (w->lines[i]->info->flags & LI_SECTBREAK)) mark = i;
  ASSERT_GE(mark, 0);
  // With the cursor on the break line, delete line removes the break. Once the command returns,
  // sectionsStale is 0 and one section is in use, which is the rebuild done by the update.
  SetWrxCursorPos(hwnd, mark, 0, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DELETELINE, 0);
  EXPECT_EQ(w->sectionsStale, 0);
  EXPECT_EQ(inUse(), 1) << "one section is left";
  EXPECT_EQ(LineText(hwnd, 0), "first\x15");
}

// 4999 and 5000 bracket the threshold. The first must paginate without a timer and the second with
// one.
TEST_F(WrxCommandsTest, LargeDocumentsPaginateFromATimer) {
  for (int lines : {4999, 5000}) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "x\r\n";
    HWND hwnd = Make(WRX_WORDWRAP | WRX_PRINTVIEW, 'B', 0, text);
    ASSERT_NE(hwnd, nullptr);
    // A command runs in the print-view window, its dialog cancelled, before paginationTimer is
    // read.
    SendCancellingDialog(hwnd, WRX_CMD_JUMP);
    WrxWindow* w = GetWrxWindow(hwnd);
    ASSERT_EQ(w->lineCount, lines);
    // Worked: lines = 4999 expects a paginationTimer of 0, and lines = 5000 expects a nonzero one.
    EXPECT_EQ(w->paginationTimer != 0, lines >= 5000) << lines;
  }
}

// Returns TRUE and does nothing else, so the help command in the sweep below opens no help. It
// matches the signature of g_wrxHooks.help.
BOOL NoHelp(HWND, const char*, UINT, ULONG_PTR) { return TRUE; }

TEST_F(WrxCommandsTest, EveryCommandLeavesAReadOnlyDocumentAlone) {
  g_wrxHooks.help = NoHelp;
  HWND readOnly = Make(WRX_WORDWRAP | WRX_READONLY, 'B', 0, "first line\r\nsecond line\r\n");
  WrxWindow* w = GetWrxWindow(readOnly);
  // Both lines are joined with "|" so one string comparison checks them after each command.
  const std::string before = LineText(readOnly, 0) + "|" + LineText(readOnly, 1);
  // Every id from WRX_CMD_FIRST to WRX_CMD_LAST is sent, including ids that are no command, with
  // any dialog cancelled.
  for (int command = WRX_CMD_FIRST; command <= WRX_CMD_LAST; ++command) {
    SendCancellingDialog(readOnly, command);
    // The preview is a toggle that takes the window: leave it, so the other
    // commands reach the text.
    if (w->preview) SendMessageA(readOnly, WM_COMMAND, WRX_CMD_PREVIEW, 0);
    ASSERT_TRUE(IsWindow(readOnly)) << command;
    EXPECT_EQ(LineText(readOnly, 0) + "|" + LineText(readOnly, 1), before) << command;
    EXPECT_EQ(w->modified, 0) << command;
    // Clears a highlight left by a command such as select all, so the next command does not act on
    // a block.
    w->hilight = 0;
  }
  // Commands with the write guard that have a grayed rule are grayed there;
  // moving about never is.
  for (int command : {WRX_CMD_DELETE, WRX_CMD_INSERTMODE})
    EXPECT_EQ(WrxMenuEnable(readOnly, command), UINT(MF_ENABLED)) << command;
  // Delete and insert mode, above, stay enabled in the read-only window, while these write
  // commands are grey.
  for (int command : {WRX_CMD_DELETELINE, WRX_CMD_BLOCKCOPY, WRX_CMD_CUT, WRX_CMD_PASTE, WRX_CMD_PICTUREFILE,
                      WRX_CMD_REPLACE, WRX_CMD_UNDO, WRX_CMD_SAVE, WRX_CMD_PLAIN, WRX_CMD_BOLD, WRX_CMD_FONT,
                      WRX_CMD_PAGEBREAK, WRX_CMD_PROTECTION, WRX_CMD_LINEMARK})
    EXPECT_EQ(WrxMenuEnable(readOnly, command), UINT(MF_GRAYED)) << command;
  for (int command :
       {WRX_CMD_PAGEUP, WRX_CMD_PAGEDOWN, WRX_CMD_UP, WRX_CMD_DOWN, WRX_CMD_LEFT, WRX_CMD_RIGHT, WRX_CMD_HOME,
        WRX_CMD_END, WRX_CMD_FILEBEGIN, WRX_CMD_FILEEND, WRX_CMD_NEXTWORD, WRX_CMD_PREVWORD, WRX_CMD_SEARCH,
        WRX_CMD_JUMP, WRX_CMD_RULER, WRX_CMD_TRACKPOINTER, WRX_CMD_CTRLUP, WRX_CMD_CTRLDOWN})
    EXPECT_EQ(WrxMenuEnable(readOnly, command), UINT(MF_ENABLED)) << command;

  // A writable window takes every command without a message box, and the
  // menu states answer for every id.
  HWND writable = Make(WRX_WORDWRAP, 'B', 0, "first line\r\nsecond line\r\n");
  // The same sweep runs over a writable window. Close is skipped because it would destroy the
  // window the loop keeps using.
  for (int command = WRX_CMD_FIRST; command <= WRX_CMD_LAST; ++command) {
    if (command == WRX_CMD_CLOSE) continue;  // closing is covered elsewhere
    SendCancellingDialog(writable, command);
    ASSERT_TRUE(IsWindow(writable)) << command;
    const UINT enable = WrxMenuEnable(writable, command);
    // Whatever a command left behind, the menu answers only with these two values for enable and
    // these two for check.
    EXPECT_TRUE(enable == MF_ENABLED || enable == MF_GRAYED) << command;
    const UINT check = WrxMenuCheck(writable, command);
    EXPECT_TRUE(check == 0 || check == MF_CHECKED) << command;
  }
  // g_boxes is not cleared between the two sweeps, so this also covers the read-only sweep.
  EXPECT_TRUE(g_boxes.empty());
  // Restores the default help hook for later tests.
  g_wrxHooks.help = kDefaultWrxHooks.help;
}

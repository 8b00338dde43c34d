// The suggestions of Check Spelling as a user meets them: the whole program
// runs in this process on a demo whose English lexicon is a small one of the
// test's own; New Mail from the frame, a typed body, Spell Check from the
// menu, and the dialog's word, suggestion list and Change To read back as the
// user sees them.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/compose_ops.h"
#include "app/shell_state.h"
#include "compose/editor_internal.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "resources/command_ids.h"
#include "resources/spell_ids.h"
#include "shell/frame.h"
#include "shell/postits.h"
#include "spell/tests/spell_fixtures.h"
#include "tests/support/connect_script.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

const std::vector<std::string> kWords = {
    "a",   "an",  "and", "at",  "be",  "begin", "began", "Beijing", "beginning", "beguiling", "betiding",
    "do",  "dot", "eh",  "is",  "it",  "of",    "on",    "oft",     "opt",       "oat",       "out",
    "OT",  "the", "tech", "Ted", "ten", "tea",  "test",  "this",    "to",        "tot",       "Ti",
    "tie", "tin", "tip", "sit", "six", "sin",   "Si"};

// What the dialog showed for one word.
struct Question {
  std::string word;
  std::vector<std::string> suggestions;
  std::string changeTo;
};
std::vector<Question> g_questions;
bool g_driven = false;

std::string Text(HWND window) {
  int n = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, &text[0], n + 1)));
  return text;
}

Question Shown(HWND dialog) {
  Question q;
  q.word = Text(GetDlgItem(dialog, IDC_SPELL_WORD));
  q.changeTo = Text(GetDlgItem(dialog, IDC_SPELL_CHANGE_TO));
  HWND list = GetDlgItem(dialog, IDC_SPELL_SUGGESTIONS);
  for (LRESULT i = 0, n = SendMessageA(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
    char row[200] = "";
    if (SendMessageA(list, LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof row))
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
    q.suggestions.push_back(row);
  }
  return q;
}

void Click(HWND dialog, int id) { SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0); }

// The user reads the first word's list and ignores it, then picks the last
// suggestion of the second word with the mouse and replaces.
void DriveCheck(HWND dialog) {
  HWND mine = FindWindowA("#32770", "Check Spelling");
  if (!mine || !IsWindowVisible(mine)) {
    testwin::DriveNextDialog(DriveCheck);
    testwin::StartDialogDriver();
    return;
  }
  g_questions.push_back(Shown(mine));
  Click(mine, IDC_SPELL_IGNORE);
  g_questions.push_back(Shown(mine));
  HWND list = GetDlgItem(mine, IDC_SPELL_SUGGESTIONS);
  const LRESULT last = SendMessageA(list, LB_GETCOUNT, 0, 0) - 1;
  RECT row{};
  SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(last), reinterpret_cast<LPARAM>(&row));
  const LPARAM at = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(list, WM_LBUTTONUP, 0, at);
  g_questions.back().changeTo = Text(GetDlgItem(mine, IDC_SPELL_CHANGE_TO));
  testwin::SaveWindowPng(mine, testwin::ScreenshotDirectory() + "check_spelling_suggestions.png");
  Click(mine, IDC_SPELL_REPLACE);
  g_driven = true;
}

void Script() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  // The demo's urgent note comes up now rather than over the dialog.
  PollPostits();
  Turns(3);
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  g_ui.dialogBox = testwin::DrivenDialogBox;
  std::vector<std::string>& boxes = testwin::RecordedBoxes();
  boxes.clear();

  PostMessageA(g_shell.frame, WM_COMMAND, 1168, 0);  // New Mail
  HWND editor = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (editor = g_composeOps.ActiveEditorWindow()) != nullptr; }))
      << "New Mail opens an editor";
  EditorState* state = EditorStateOf(editor);
  ASSERT_TRUE(state && state->bodyEdit);
  SetWindowTextA(state->bodyEdit, "at the begining ot");

  testwin::DriveNextDialog(DriveCheck);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_SPELL_CHECK, 0);
  EXPECT_TRUE(TurnUntil([] { return g_driven && !FindWindowA("#32770", "Check Spelling"); }, 60000))
      << "the check was driven and ended";
  Turns(3);

  ASSERT_EQ(g_questions.size(), 2u);
  // The engine's order: "Beijing" and "beginning" score alike and come as
  // the lexicon holds them.
  EXPECT_EQ(g_questions[0].word, "begining");
  EXPECT_EQ(g_questions[0].suggestions,
            (std::vector<std::string>{"Beijing", "beginning", "beguiling", "betiding", "begin", "began"}));
  EXPECT_EQ(g_questions[0].changeTo, "Beijing");
  // "to" scores 75, more than 20 below "OT": the list as cut ends without it.
  EXPECT_EQ(g_questions[1].word, "ot");
  EXPECT_EQ(g_questions[1].suggestions, (std::vector<std::string>{"OT", "oat", "oft", "opt", "out"}));
  EXPECT_EQ(g_questions[1].changeTo, "out") << "the clicked suggestion fills Change To";
  EXPECT_EQ(Text(state->bodyEdit), "at the begining out");
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Spell check complete");

  g_ui.messageBox = testwin::BoxRecorder(IDNO);  // the editor's "save changes?" gets No
  SendMessageA(editor, WM_CLOSE, 0, 0);
  Turns(5);
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class SpellSuggestionsProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    PackLexicon(kWords, data_ + "sornam1.clx");
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "sornamc.tlx", "#LID 1033 1 1\r\nPelmora\r\n"));
    for (const char* own : {"autocorr.tlx", "ignore.tlx", "suggest.tlx"}) DeleteFileA((data_ + own).c_str());
  }
};

TEST_F(SpellSuggestionsProgram, CheckSpellingListsTheEnginesOrderCutByItsScores) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace

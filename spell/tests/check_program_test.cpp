// What Check Spelling leaves of a mail and of the user's dictionaries, in the
// whole program running in this process on a demo whose English lexicon is a
// small one of the test's own: New Mail from the frame, a typed body, Spell
// Check from the menu, the dialog answered as a user answers it; then the
// body and the dictionary files read back.
#include <windows.h>

#include <gtest/gtest.h>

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

const std::vector<std::string> kWords = {"a",  "an", "and", "at",  "be",  "begin", "began", "Beijing", "beginning",
                                         "do", "is", "it",  "of",  "oat", "oft",   "opt",   "out",     "OT",
                                         "the", "test", "this", "to", "tot"};

std::string g_data;
std::vector<std::string> g_asked;     // each word the dialog asked about
std::vector<std::string> g_changeTo;  // what Change To held then
std::vector<std::string> g_added;  // the box each Add brought ("" for none)
bool g_driven = false;

std::string Text(HWND window) {
  int n = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, &text[0], n + 1)));
  return text;
}

// New Mail with a typed body, checked from the menu, the dialog (if one
// opens) answered by driver; the mail's body when the check is over.
std::string CheckNewMail(const char* body, void (*driver)(HWND)) {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  g_ui.dialogBox = testwin::DrivenDialogBox;
  testwin::RecordedBoxes().clear();
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_POST_NEW_MAIL, 0);
  HWND editor = nullptr;
  if (!TurnUntil([&] { return (editor = g_composeOps.ActiveEditorWindow()) != nullptr; })) return "no editor";
  EditorState* state = EditorStateOf(editor);
  if (!state || !state->bodyEdit) return "no body";
  SetWindowTextA(state->bodyEdit, body);
  if (driver) testwin::DriveNextDialog(driver);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_SPELL_CHECK, 0);
  EXPECT_TRUE(TurnUntil(
      [] {
        const std::vector<std::string>& boxes = testwin::RecordedBoxes();
        return !boxes.empty() && boxes.back() == "Spell check complete";
      },
      60000))
      << "the check ended";
  Turns(3);
  std::string text = Text(state->bodyEdit);
  g_ui.messageBox = testwin::BoxRecorder(IDNO);  // the editor's "save changes?" gets No
  SendMessageA(editor, WM_CLOSE, 0, 0);
  Turns(5);
  return text;
}

// Add with AutoCorrect chosen on the first word and Suggestion on the
// second, Change To holding the first suggestion as the dialog filled it.
void DriveAdd(HWND) {
  HWND mine = FindWindowA("#32770", "Check Spelling");
  if (!mine || !IsWindowVisible(mine)) {
    testwin::DriveNextDialog(DriveAdd);
    testwin::StartDialogDriver();
    return;
  }
  const std::vector<std::string>& boxes = testwin::RecordedBoxes();
  for (const char* dictionary : {"AutoCorrect", "Suggestion"}) {
    g_asked.push_back(Text(GetDlgItem(mine, IDC_SPELL_WORD)));
    g_changeTo.push_back(Text(GetDlgItem(mine, IDC_SPELL_CHANGE_TO)));
    HWND combo = GetDlgItem(mine, IDC_SPELL_ADD_TO);
    LRESULT row =
        SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(dictionary));
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    const size_t before = boxes.size();
    SendDlgItemMessageA(mine, IDC_SPELL_ADD, BM_CLICK, 0, 0);
    g_added.push_back(boxes.size() > before ? boxes.back() : "");
    if (!IsWindow(mine)) break;
  }
  g_driven = true;
}

void Script() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  // The demo's urgent note comes up now rather than over the dialog.
  PollPostits();
  Turns(3);

  // Add: what Change To holds never goes in as the word's replacement; the
  // pair dictionaries refuse the word alone and say so, and the check goes on.
  EXPECT_EQ(CheckNewMail("at the begining ot", DriveAdd), "at the begining ot");
  EXPECT_TRUE(g_driven) << "the dialog was driven";
  EXPECT_EQ(g_asked, (std::vector<std::string>{"begining", "ot"}));
  for (const std::string& changeTo : g_changeTo) EXPECT_FALSE(changeTo.empty()) << "the first suggestion";
  const std::string request = "\n\nPlease enter \"word:replacement\" for this dictionary.";
  EXPECT_EQ(g_added, (std::vector<std::string>{"Error saving word in AutoCorrect dictionary." + request,
                                               "Error saving word in Suggestion dictionary." + request}));

  // The language's own list holding a change-always line without ":": the
  // word has no replacement and stays as typed (it used to be deleted from
  // the mail without a question).
  ASSERT_TRUE(testfs::WriteWholeFile(g_data + "sornamc.tlx", "#LID 1033 0 1\r\nteh\r\n"));
  EXPECT_EQ(CheckNewMail("it is teh test", nullptr), "it is teh test");

  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class SpellCheckProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    g_data = data_;
    PackLexicon(kWords, data_ + "sornam1.clx");
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "sornamc.tlx", "#LID 1033 1 1\r\nPelmora\r\n"));
    for (const char* own : {"autocorr.tlx", "ignore.tlx", "suggest.tlx"}) DeleteFileA((data_ + own).c_str());
  }
  void TearDown() override {
    g_ui = kDefaultUiSeams;
    DemoTest::TearDown();
  }
};

TEST_F(SpellCheckProgram, AddAndChangeAlwaysKeepTheUsersWords) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
  for (const char* own : {"autocorr.tlx", "suggest.tlx"}) {
    const std::string text = testfs::ReadWholeFile(g_data + own);
    EXPECT_EQ(text.find("begining"), std::string::npos) << own << ":\n" << text;
    EXPECT_EQ(text.find("ot"), std::string::npos) << own << ":\n" << text;
  }
}

}  // namespace

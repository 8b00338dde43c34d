// The Spell page's dictionary buttons in the whole program on the demo (see
// frame_script.h): with a mail editor open, Options from the menu, the Spell
// page, and each of "Edit AutoCorrect", "Edit Ignore" and "Edit Suggestions"
// clicked; the dictionary editor of that dictionary opens, a word added there
// lands in its file, and the open editor corrects by the new AutoCorrect
// entry as soon as the options are closed.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/compose_ops.h"
#include "app/shell_state.h"
#include "app/tab_ctrl_messages.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "resources/command_ids.h"
#include "resources/options_ids.h"
#include "resources/spell_ids.h"
#include "shell/frame.h"
#include "shell/options_model.h"
#include "shell/postits.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;
using testfs::ReadWholeFile;

// The Spell page's AutoCorrect-off bit; the script clears it from the user's dictionary options so
// the editor corrects while typing.
constexpr uint32_t kAutoCorrectOff = 0x2000000;
// Control id under which the mail editor keeps its body edit, looked up with GetDlgItem.
constexpr int kEditorBody = 3000;

// Data directory of the demo, copied in SetUp so the free-standing script can find the dictionary
// files.
std::string g_data;

// Reads at most 4095 characters; longer text comes back cut short.
std::string Text(HWND window) {
  char text[4096] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// "#32770" is the system dialog class; a dialog that exists but is hidden counts as not found, so
// waits last until it is actually shown.
HWND VisibleDialog(const char* title) {
  HWND found = FindWindowA("#32770", title);
  return found && IsWindowVisible(found) ? found : nullptr;
}

// Sends one WM_CHAR per byte, as keystrokes would, so the editor's per-character AutoCorrect runs;
// the unsigned char cast keeps bytes above 127 from turning negative.
void Type(HWND edit, const char* text) {
  for (const char* c = text; *c; ++c) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*c), 0);
}

// Collects every row of a list box in order; a row of 200 characters or more is not copied and is
// listed as an empty string, so the buffer is never overrun.
std::vector<std::string> ListRows(HWND list) {
  std::vector<std::string> rows;
  for (LRESULT i = 0, n = SendMessageA(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
    char row[200] = "";
    if (SendMessageA(list, LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof row))
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
    rows.push_back(row);
  }
  return rows;
}

// A click on the page's button opens the dictionary editor titled title; the
// entry is added there and the editor closed.
void EditThroughButton(HWND options, int button, const char* title, const char* entry) {
  SCOPED_TRACE(title);
  // Posted, not sent, because the click opens a modal editor and a SendMessage would not return
  // until that editor closed.
  PostMessageA(GetDlgItem(options, button), BM_CLICK, 0, 0);
  HWND lexicon = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (lexicon = VisibleDialog(title)) != nullptr; })) << "the dictionary editor opens";
  // Gives the editor a couple of turns after it shows, before its word field is filled.
  Turns(2);
  SetDlgItemTextA(lexicon, IDC_LEX_WORD, entry);
  PostMessageA(GetDlgItem(lexicon, IDC_LEX_ADD), BM_CLICK, 0, 0);
  ASSERT_TRUE(TurnUntil([&] {
    for (const std::string& row : ListRows(GetDlgItem(lexicon, IDC_LEX_LIST)))
      if (row == entry) return true;
    return false;
  })) << "the entry is listed";
  // Closing is awaited before returning, so the next button is only clicked once Options has
  // control again.
  PostMessageA(GetDlgItem(lexicon, IDC_LEX_CLOSE), BM_CLICK, 0, 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(lexicon); })) << "Close ends the dictionary editor";
}

void SpellPageScript() {
  Turns(3);
  framescript::AnswerStartupBox();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  PollPostits();
  Turns(3);
  // Any message box that comes up is answered OK.
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  g_user.dictionaryOptions &= ~kAutoCorrectOff;

  // A mail editor whose AutoCorrect list is read: "teh" is corrected.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_POST_NEW_MAIL, 0);
  HWND editor = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (editor = g_composeOps.ActiveEditorWindow()) != nullptr; }))
      << "New Mail opens an editor";
  HWND body = GetDlgItem(editor, kEditorBody);
  // The body is emptied first so the expected text starts from nothing.
  SetWindowTextA(body, "");
  SetFocus(body);
  Type(body, "teh qqx ");
  // "teh " typed into an empty body becomes "The ": AutoCorrect fixes the word and the sentence
  // start gets a capital.
  EXPECT_EQ(Text(body), "The qqx ") << "corrected, and the sentence's first letter capitalised";

  PostMessageA(g_shell.frame, WM_COMMAND, IDM_OPTIONS, 0);
  HWND options = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (options = VisibleDialog("Options")) != nullptr; })) << "Options opens";
  // Switches the tab control to the Spell page through the program's own tab message rather than
  // by clicking the tab.
  SendDlgItemMessageA(options, IDC_OPT_TABS, TAB_SELECT_PAGE, OPTIONS_PAGE_SPELL, 0);
  // Paints the page and its children now so the screenshot below shows the buttons.
  RedrawWindow(options, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const struct {
    int id;
    const char* caption;
  } buttons[] = {{IDC_OPT_EDIT_AUTOCORRECT, "Edit Aut&oCorrect"},
                 {IDC_OPT_EDIT_IGNORE, "Edit Igno&re"},
                 {IDC_OPT_EDIT_SUGGESTIONS, "Edit Su&ggestions"}};
  for (const auto& b : buttons) {
    HWND button = GetDlgItem(options, b.id);
    ASSERT_TRUE(button) << b.caption << " is on the Spell page";
    EXPECT_EQ(Text(button), b.caption);
    EXPECT_TRUE(IsWindowVisible(button)) << b.caption;
  }
  testwin::SaveWindowPng(options, testwin::ScreenshotDirectory() + "options_spell_page.png");

  EditThroughButton(options, IDC_OPT_EDIT_IGNORE, "Edit Ignore dictionary", "zorblax");
  EXPECT_NE(ReadWholeFile(g_data + "ignore.tlx").find("zorblax"), std::string::npos) << ReadWholeFile(g_data + "ignore.tlx");
  EditThroughButton(options, IDC_OPT_EDIT_SUGGESTIONS, "Edit Suggestion dictionary", "tset:test");
  EXPECT_NE(ReadWholeFile(g_data + "suggest.tlx").find("tset:test"), std::string::npos)
      << ReadWholeFile(g_data + "suggest.tlx");
  EditThroughButton(options, IDC_OPT_EDIT_AUTOCORRECT, "Edit AutoCorrect dictionary", "qqx:quixote");
  const std::string autocorrect = ReadWholeFile(g_data + "autocorr.tlx");
  EXPECT_NE(autocorrect.find("qqx:quixote"), std::string::npos) << autocorrect;
  // "teh:the" was written by SetUp, so finding it shows that Add keeps the file's existing
  // entries.
  EXPECT_NE(autocorrect.find("teh:the"), std::string::npos) << "the earlier entry stays: " << autocorrect;

  // Options is cancelled, yet the editor below must still use the new entry, so the dictionary
  // file already holds it before Options closes.
  PostMessageA(options, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(options); })) << "Cancel closes Options";
  Turns(3);

  // The editor reads its list again: the new entry corrects at once.
  ASSERT_TRUE(IsWindow(editor));
  SetFocus(body);
  const int end = GetWindowTextLengthA(body);
  // Puts the caret at the end so the new word follows "The qqx ".
  SendMessageA(body, EM_SETSEL, end, end);
  Type(body, "qqx ");
  // "The qqx " plus "qqx " becomes "The qqx quixote ": only the newly typed qqx is replaced, by
  // the entry added above.
  EXPECT_EQ(Text(body), "The qqx quixote ");

  // The save prompt is answered No, so the mail is discarded.
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDNO; };
  SendMessageA(editor, WM_CLOSE, 0, 0);
  EXPECT_TRUE(TurnUntil([&] { return !IsWindow(editor); })) << "the mail is closed unsaved";
  framescript::CloseAnsweringNo();
}

class OptionsSpellProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    g_data = data_;
    // Seeds the AutoCorrect file with "teh:the" before the program starts, so the editor's first
    // list already corrects "teh".
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "autocorr.tlx", "#LID 1033 0 1\r\nteh:the\r\n"));
  }
};

TEST_F(OptionsSpellProgram, EachDictionaryButtonEditsItsDictionaryAndTheEditorTakesTheNewAutoCorrect) {
  // The check fails when the demo program ends before the script has finished.
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", SpellPageScript)) << "the program ended first";
}

}  // namespace

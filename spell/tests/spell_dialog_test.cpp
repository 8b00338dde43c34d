// The spell check of a real editor window and the dictionary editor, driven
// by messages: the dialogs run modeless through the dialog seam, each with a
// script that answers it as a user would.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "compose/compose.h"
#include "core/user_settings.h"
#include "msgbase/tests/topic_fixture.h"
#include "resources/spell_ids.h"
#include "spell/front.h"
#include "spell/spell_front_win32.h"
#include "spell/spellfile.h"
#include "spell/tests/spell_fixtures.h"
#include "tests/support/editor_frame.h"
#include "tests/support/files.h"
#include "tests/support/window_fixture.h"

namespace {

using testfs::ReadWholeFile;

// Words packed into the main lexicon sornam1.clx. Any word that is neither here nor in the custom
// text lexicon (which holds Pelmora) is reported, so "tset", "Teh", "wrnog" and "zorblax" are
// asked about, while "the", "test" and "beginning" pass.
const std::vector<std::string> kWords = {"a",      "is",      "it",   "the",     "this",    "test", "of",      "line",
                                         "quoted", "meeting", "here", "results", "checker", "end",  "receive", "wrong",
                                         "Beijing", "beginning"};

using Script = std::function<void(HWND dialog)>;
// Scripts answer dialogs in the order the dialogs open: the n-th dialog through ScriptedDialog
// gets s_scripts[n]. SetUp clears the scripts and the counter, so each test starts at its first
// script.
std::vector<Script> s_scripts;
// Counts every dialog ScriptedDialog created, whether or not a script ran for it, so tests can
// assert how many dialogs a check opened.
size_t s_dialogsRun = 0;
// Written by the DoOptions stub with the page it was asked for; it stays -1 until a test installs
// that stub.
int s_optionsPage = -1;

// Runs a dialog modeless and hands it to the next script; a dialog its
// script leaves open is closed, and the test fails.
INT_PTR ScriptedDialog(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param) {
  // Installed as g_ui.dialogBox in place of the modal call. A modeless dialog lets the script send
  // its messages synchronously and return before the dialog is torn down.
  HWND dialog = CreateDialogParamA(module, name, owner, proc, param);
  EXPECT_TRUE(dialog) << name;
  if (!dialog) return -1;
  ShowWindow(dialog, SW_SHOW);
  size_t index = s_dialogsRun++;
  // A dialog that hid or closed itself while being shown gets no script, but it still uses up an
  // index in s_scripts.
  if (IsWindowVisible(dialog) && index < s_scripts.size()) s_scripts[index](dialog);
  // IDCANCEL lets the dialog procedure end the dialog its own way before DestroyWindow, so a
  // script that stops early does not leave the check waiting.
  if (IsWindowVisible(dialog)) {
    ADD_FAILURE() << name << " is still open after its script";
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }
  // A modeless dialog has no return code, so the check dialog's result is read from the
  // CheckDialogState its caller passed as param. Every other dialog reports IDOK.
  INT_PTR result =
      std::strcmp(name, IDD_CHECK_SPELLING) == 0 ? reinterpret_cast<CheckDialogState*>(param)->result : IDOK;
  DestroyWindow(dialog);
  return result;
}

void Click(HWND dialog, int id) {
  // The button's handle goes in lParam as in a real click, so handlers that look at the control
  // handle see the same message.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string Text(HWND window) {
  int n = GetWindowTextLengthA(window);
  // One byte is added for GetWindowTextA's terminator. The string is then cut to the count
  // actually copied, so an empty window yields "".
  std::string text(static_cast<size_t>(n) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, &text[0], n + 1)));
  return text;
}

std::string Item(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }

// The rows of a list box, or of a combo box when combo is set.
std::vector<std::string> ListRows(HWND dialog, int id, bool combo = false) {
  HWND list = GetDlgItem(dialog, id);
  std::vector<std::string> rows;
  // The row count is taken once, before the loop, so the list must not change while it is read.
  for (LRESULT i = 0, n = SendMessageA(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0); i < n; ++i) {
    char row[200] = "";
    // A row longer than 199 characters is pushed as an empty string instead of overflowing row.
    if (SendMessageA(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof row))
      SendMessageA(list, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
    rows.push_back(row);
  }
  return rows;
}

// Runs the check inside a real editor window in the topic fixture's scratch directory, with the
// program's own hooks and only the dialog call replaced.
class SpellCheckDialog : public TopicFixture {
 protected:
  // Writes the lexicons under the names the program opens for language 1033, sornamc.tlx and
  // sornam1.clx. It saves the user settings, the window placement and the editor hooks that the
  // tests change, so TearDown can put them back.
  void SetUp() override {
    TopicFixture::SetUp();
    lstrcpynA(g_app.userName, "demo", sizeof g_app.userName);
    WriteFileText(Path("sornamc.tlx"), "#LID 1033 1 1\nPelmora\n");
    PackLexicon(kWords, Path("sornam1.clx"));
    savedUser_ = g_user;
    savedPlacement_ = g_windowPlacements[22];
    g_user.dictionary1 = 1033;
    g_user.dictionary2 = g_user.dictionary3 = g_user.dictionary4 = 0;
    g_user.dictionaryOptions = 0x481c784;  // the default word: skips quoted lines
    lstrcpyA(g_spellLexicons.autocorrect, "autocorr.tlx");
    lstrcpyA(g_spellLexicons.ignore, "ignore.tlx");
    lstrcpyA(g_spellLexicons.suggest, "suggest.tlx");
    savedHooks_ = g_editorSpellHooks;
    // These are the program's real hooks, so the check follows the same paths through the spell
    // module as in the application.
    g_editorSpellHooks = ProgramEditorSpellHooks();
    g_spellFrontHooks = ProgramSpellFrontHooks();
    g_spellRewriteHooks = ProgramSpellRewriteHooks();
    g_ui.dialogBox = ScriptedDialog;
    s_scripts.clear();
    s_dialogsRun = 0;
    // Message boxes recorded by the fixture get IDOK unless a test sets another answer, as the
    // dictionary editor test does with IDNO and IDYES.
    Recorded().answer = IDOK;

    ASSERT_TRUE(host_.Create("SpellTestFrame"));
    frame_ = host_.frame();
  }
  void TearDown() override {
    // The session is closed first, which closes its lexicons and their lock files, before the
    // frame is destroyed and the settings are restored.
    closeSORN();
    host_.Destroy();
    g_editorSpellHooks = savedHooks_;
    g_user = savedUser_;
    g_windowPlacements[22] = savedPlacement_;
    g_shellOps = kDefaultShellOps;
    TopicFixture::TearDown();
  }
  // A new mail with the subject and a typed body.
  HWND Editor(const char* subject, const char* body) {
    // If no editor opens, the last recorded box is printed as the reason.
    HWND editor = NewMailTo(nullptr, nullptr);
    EXPECT_TRUE(editor) << (Recorded().boxes.empty() ? "" : Recorded().boxes.back());
    if (!editor) return nullptr;
    // Control 3003 holds the subject and 3000 the body, as the tests read them back.
    SetWindowTextA(GetDlgItem(editor, 3003), subject);
    HWND bodyEdit = GetDlgItem(editor, 3000);
    // Selecting everything and replacing it enters the whole body as one edit, which the editor's
    // undo can take back.
    SendMessageA(bodyEdit, EM_SETSEL, 0, -1);
    SendMessageA(bodyEdit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(body));
    return editor;
  }
  // The editor's Spell Check command as it reaches the spell module.
  int SpellCheck(HWND editor) { return g_editorSpellHooks.checkEditor(editor); }

  testwin::EditorFrame host_;
  HWND frame_ = nullptr;
  UserMainSettings savedUser_;
  WindowPlacement savedPlacement_{};
  EditorSpellHooks savedHooks_;
};

TEST_F(SpellCheckDialog, ReportsATypedMisspellingAndReplaceTakesTheSuggestion) {
  HWND editor = Editor("Re: Teh meeting", "This is a tset of the checker.\r\n> quoted wrnog line\r\n");
  ASSERT_TRUE(editor);
  HWND body = GetDlgItem(editor, 3000);
  s_scripts.push_back([&](HWND dialog) {
    EXPECT_EQ(Item(dialog, IDC_SPELL_CASE), "Not in Dictionary:");
    EXPECT_EQ(Item(dialog, IDC_SPELL_WORD), "tset");
    EXPECT_EQ(Item(dialog, IDC_SPELL_CHANGE_TO), "test");
    std::vector<std::string> suggestions = ListRows(dialog, IDC_SPELL_SUGGESTIONS);
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions[0], "test");
    DWORD start = 0, end = 0;
    SendMessageA(body, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // "This is a " is ten characters long, so "tset" spans offsets 10 to 14.
    EXPECT_EQ(start, 10u) << "the word is selected in the editor";
    EXPECT_EQ(end, 14u);
    EXPECT_EQ(ListRows(dialog, IDC_SPELL_ADD_TO, true),
              std::vector<std::string>({"Ignore", "Suggestion", "AutoCorrect"}));
    EXPECT_TRUE(testwin::PaintNow(dialog));
    EXPECT_TRUE(testwin::SaveWindowPng(frame_, std::string(SCREENSHOT_DIR) + "/check_spelling.png"));
    Click(dialog, IDC_SPELL_REPLACE);
  });
  // The subject starts with "Re:" and "wrnog" is on a quoted line, so only "tset" should bring up
  // a dialog.
  SendMessageA(editor, WM_COMMAND, 1449, 0);  // the editor's Spell Check command
  EXPECT_EQ(s_dialogsRun, 1u) << "the reply's subject and the quoted line are not asked about";
  EXPECT_EQ(Text(body), "This is a test of the checker.\r\n> quoted wrnog line\r\n");
  EXPECT_EQ(Text(GetDlgItem(editor, 3003)), "Re: Teh meeting");
  ASSERT_FALSE(Recorded().boxes.empty());
  // After the last word the check shows a completion box and closes its session.
  EXPECT_EQ(Recorded().boxes.back(), "Spell check complete");
  EXPECT_FALSE(SpellSessionOpen());
}

TEST_F(SpellCheckDialog, AMainLexiconThatCannotOpenEndsTheCheckWithItsCodeAndNoBox) {
  HWND editor = Editor("Teh meeting", "This is a tset.\r\n");
  ASSERT_TRUE(editor);
  // With the main lexicon gone, opening the session fails while the check is starting.
  ASSERT_EQ(0, std::remove(Path("sornam1.clx").c_str()));
  Recorded().boxes.clear();
  // The open failure's code comes back as the check's result, with no box shown and no lexicon
  // left open.
  EXPECT_EQ(SpellCheck(editor), SORN_OPEN_FAILED);
  EXPECT_EQ(s_dialogsRun, 0u);
  EXPECT_TRUE(Recorded().boxes.empty()) << Recorded().boxes.front();
  EXPECT_FALSE(SpellSessionOpen()) << "what did open is closed again";
  // With the lexicon back, the next check opens everything and asks.
  PackLexicon(kWords, Path("sornam1.clx"));
  s_scripts.push_back([](HWND dialog) {
    EXPECT_EQ(Item(dialog, IDC_SPELL_WORD), "Teh");
    Click(dialog, IDC_SPELL_STOP);
  });
  // Stop ends the check with -1002 in these tests. Because this subject is not a reply, "Teh" in
  // the subject is asked first.
  EXPECT_EQ(SpellCheck(editor), -1002);
  EXPECT_EQ(s_dialogsRun, 1u);
}

TEST_F(SpellCheckDialog, SuggestionsKeepTheEnginesOrderAndAClickedOneFillsChangeTo) {
  // The engine scores "Beijing" and "beginning" alike for "begining" and
  // gives them in the lexicon's order.
  HWND editor = Editor("Re: x", "the begining");
  ASSERT_TRUE(editor);
  s_scripts.push_back([](HWND dialog) {
    EXPECT_EQ(Item(dialog, IDC_SPELL_WORD), "begining");
    EXPECT_EQ(ListRows(dialog, IDC_SPELL_SUGGESTIONS), (std::vector<std::string>{"Beijing", "beginning"}));
    EXPECT_EQ(Item(dialog, IDC_SPELL_CHANGE_TO), "Beijing");
    SendDlgItemMessageA(dialog, IDC_SPELL_SUGGESTIONS, LB_SETCURSEL, 1, 0);
    // LB_SETCURSEL sends no notification, so LBN_SELCHANGE is sent by hand. That makes the dialog
    // copy the chosen row into Change To.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SPELL_SUGGESTIONS, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_SPELL_SUGGESTIONS)));
    EXPECT_EQ(Item(dialog, IDC_SPELL_CHANGE_TO), "beginning");
    Click(dialog, IDC_SPELL_REPLACE);
  });
  SpellCheck(editor);
  EXPECT_EQ(s_dialogsRun, 1u);
  EXPECT_EQ(Text(GetDlgItem(editor, 3000)), "the beginning");
}

TEST_F(SpellCheckDialog, StopInTheSubjectSkipsTheBodyAndTheDialogKeepsItsPlace) {
  HWND editor = Editor("Teh meeting", "a tset here");
  ASSERT_TRUE(editor);
  // The check dialog must open at the saved left and top of this placement, and when it closes it
  // must write back where it was left.
  g_windowPlacements[22] = {40, 30, CW_USEDEFAULT, CW_USEDEFAULT, 1};
  s_scripts.push_back([](HWND dialog) {
    EXPECT_EQ(Item(dialog, IDC_SPELL_WORD), "Teh");
    RECT r;
    GetWindowRect(dialog, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    SetWindowPos(dialog, nullptr, 70, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Click(dialog, IDC_SPELL_STOP);
  });
  // Stop during the subject ends the whole check, so the body's "tset" is never asked about and
  // stays as it is.
  EXPECT_EQ(SpellCheck(editor), -1002);
  EXPECT_EQ(s_dialogsRun, 1u);
  EXPECT_EQ(Text(GetDlgItem(editor, 3000)), "a tset here");
  EXPECT_EQ(g_windowPlacements[22].left, 70) << "saved in the window settings";
  EXPECT_EQ(g_windowPlacements[22].top, 60);
}

TEST_F(SpellCheckDialog, ReplaceAllInTheSubjectCorrectsTheBodyWithoutAsking) {
  HWND editor = Editor("tset results", "a tset here, tset.");
  ASSERT_TRUE(editor);
  s_scripts.push_back([](HWND dialog) {
    EXPECT_EQ(Item(dialog, IDC_SPELL_WORD), "tset");
    // Replace All in the subject holds for the rest of the check, so the body's two "tset" change
    // with no further dialog.
    Click(dialog, IDC_SPELL_REPLACE_ALL);
  });
  SpellCheck(editor);
  EXPECT_EQ(s_dialogsRun, 1u);
  EXPECT_EQ(Text(GetDlgItem(editor, 3003)), "test results");
  EXPECT_EQ(Text(GetDlgItem(editor, 3000)), "a test here, test.");
}

TEST_F(SpellCheckDialog, DoubledWordsOfferDeleteADoubleClickedSuggestionReplacesAndOptionsOpensItsPage) {
  HWND editor = Editor("Re: x", "the the tset here");
  ASSERT_TRUE(editor);
  // The stub records which options page the dialog asked for instead of opening the options
  // dialog.
  g_shellOps.DoOptions = [](int page) { s_optionsPage = page; };
  s_scripts.push_back([](HWND dialog) {
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_SPELL_OPTIONS))) << "an options dialog is there";
    Click(dialog, IDC_SPELL_OPTIONS);
    EXPECT_EQ(s_optionsPage, 4) << "the spelling page";
    EXPECT_EQ(Item(dialog, IDC_SPELL_CASE), "Doubled word:");
    EXPECT_EQ(Item(dialog, IDC_SPELL_WORD), "the");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_SPELL_DELETE)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SPELL_REPLACE)));
    Click(dialog, IDC_SPELL_DELETE);
    ASSERT_EQ(Item(dialog, IDC_SPELL_WORD), "tset");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SPELL_DELETE)));
    std::vector<std::string> suggestions = ListRows(dialog, IDC_SPELL_SUGGESTIONS);
    ASSERT_GE(suggestions.size(), 2u);
    ASSERT_EQ(suggestions[1], "the");
    SendDlgItemMessageA(dialog, IDC_SPELL_SUGGESTIONS, LB_SETCURSEL, 1, 0);
    // A double click on a row replaces the word with that row without Replace being clicked. Here
    // lParam is 0.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SPELL_SUGGESTIONS, LBN_DBLCLK), 0);
  });
  SpellCheck(editor);
  EXPECT_EQ(s_dialogsRun, 1u);
  // Deleting one "the" gives "the tset here", and replacing "tset" with "the" gives "the the
  // here". No question is raised about the new pair.
  EXPECT_EQ(Text(GetDlgItem(editor, 3000)), "the the here");
}

TEST_F(SpellCheckDialog, AddPutsTheWordAloneIntoTheChosenDictionary) {
  HWND editor = Editor("Re: x", "tset zorblax");
  ASSERT_TRUE(editor);
  std::string request = "Please enter \"word:replacement\" for this dictionary.";
  s_scripts.push_back([&](HWND dialog) {
    ASSERT_EQ(Item(dialog, IDC_SPELL_WORD), "tset");
    // A pair dictionary takes no word without its replacement, whatever
    // Change To holds: the failure is told and the check goes on.
    SendDlgItemMessageA(dialog, IDC_SPELL_ADD_TO, CB_SETCURSEL, 1, 0);  // Suggestion
    SetDlgItemTextA(dialog, IDC_SPELL_CHANGE_TO, "test");
    Click(dialog, IDC_SPELL_ADD);
    ASSERT_FALSE(Recorded().boxes.empty());
    // The box joins the save error with the same request the dictionary editor shows for a lone
    // word.
    EXPECT_EQ(Recorded().boxes.back(), "Error saving word in Suggestion dictionary.\n\n" + request);
    // After the refused addition the check moves on to the next word.
    EXPECT_EQ(Item(dialog, IDC_SPELL_WORD), "zorblax") << "then the next word";
    SendDlgItemMessageA(dialog, IDC_SPELL_ADD_TO, CB_SETCURSEL, 0, 0);  // Ignore
    Click(dialog, IDC_SPELL_ADD);
  });
  SpellCheck(editor);
  EXPECT_EQ(ReadWholeFile(Path("suggest.tlx")).find("tset"), std::string::npos)
      << ReadWholeFile(Path("suggest.tlx"));
  EXPECT_NE(ReadWholeFile(Path("ignore.tlx")).find("zorblax"), std::string::npos);
  EXPECT_EQ(Text(GetDlgItem(editor, 3000)), "tset zorblax") << "adding changes no text";
  // The words went in under the dictionaries' locks; none stays behind.
  closeSORN();
  WIN32_FIND_DATAA found;
  HANDLE left = FindFirstFileA(Path("*.lck").c_str(), &found);
  EXPECT_EQ(left, INVALID_HANDLE_VALUE) << found.cFileName;
  if (left != INVALID_HANDLE_VALUE) FindClose(left);
}

TEST_F(SpellCheckDialog, AWordAddedThroughEditDictTakesEffectAtOnce) {
  HWND editor = Editor("Re: x", "tset here");
  ASSERT_TRUE(editor);
  s_scripts.push_back([](HWND dialog) {
    ASSERT_EQ(Item(dialog, IDC_SPELL_WORD), "tset");
    SendDlgItemMessageA(dialog, IDC_SPELL_ADD_TO, CB_SETCURSEL, 0, 0);  // Ignore
    // Edit Dict opens the dictionary editor for the dictionary chosen in Add To, as the second
    // script's title check shows.
    Click(dialog, IDC_SPELL_EDIT_DICT);
  });
  s_scripts.push_back([](HWND lexicon) {
    EXPECT_EQ(Text(lexicon), "Edit Ignore dictionary");
    SetDlgItemTextA(lexicon, IDC_LEX_WORD, "tset");
    Click(lexicon, IDC_LEX_ADD);
    EXPECT_EQ(ListRows(lexicon, IDC_LEX_LIST), std::vector<std::string>({"tset"}));
    Click(lexicon, IDC_LEX_CLOSE);
  });
  SpellCheck(editor);
  // The check dialog and the editor are the only two dialogs. Once "tset" is in Ignore, nothing is
  // left to ask and the check ends.
  EXPECT_EQ(s_dialogsRun, 2u) << "the check ends once the word is in the dictionary";
  EXPECT_NE(ReadWholeFile(Path("ignore.tlx")).find("tset"), std::string::npos);
  EXPECT_EQ(Text(GetDlgItem(editor, 3000)), "tset here");
}

TEST_F(SpellCheckDialog, DictionaryEditorAddsDeletesAndClearsPairs) {
  s_scripts.push_back([&](HWND dialog) {
    EXPECT_EQ(Text(dialog), "Edit AutoCorrect dictionary");
    SetDlgItemTextA(dialog, IDC_LEX_WORD, "teh");
    Click(dialog, IDC_LEX_ADD);
    ASSERT_FALSE(Recorded().boxes.empty());
    // A pair dictionary refuses an entry with no colon and asks for the "word:replacement" form.
    EXPECT_EQ(Recorded().boxes.back(), "Please enter \"word:replacement\" for this dictionary.");
    for (const char* entry : {"teh:the", "recieve:receive"}) {
      SetDlgItemTextA(dialog, IDC_LEX_WORD, entry);
      Click(dialog, IDC_LEX_ADD);
    }
    // The list is sorted rather than kept in the order entries were added.
    EXPECT_EQ(ListRows(dialog, IDC_LEX_LIST), std::vector<std::string>({"recieve:receive", "teh:the"}));
    std::string file = ReadWholeFile(Path("autocorr.tlx"));
    EXPECT_NE(file.find("teh:the"), std::string::npos) << file;
    EXPECT_TRUE(testwin::SaveWindowPng(dialog, std::string(SCREENSHOT_DIR) + "/edit_dictionary.png"));

    SendDlgItemMessageA(dialog, IDC_LEX_LIST, LB_SETCURSEL, 1, 0);
    // As with the suggestion list, the notification is sent by hand, so the selected row is copied
    // into the word field for Delete.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_LEX_LIST, LBN_SELCHANGE), 0);
    EXPECT_EQ(Item(dialog, IDC_LEX_WORD), "teh:the");
    Click(dialog, IDC_LEX_DELETE);
    EXPECT_EQ(ListRows(dialog, IDC_LEX_LIST), std::vector<std::string>({"recieve:receive"}));
    // The Clear confirmation is answered No first, which must keep the entries, and then Yes.
    Recorded().answer = IDNO;
    Click(dialog, IDC_LEX_CLEAR);
    EXPECT_EQ(ListRows(dialog, IDC_LEX_LIST).size(), 1u) << "No keeps the words";
    Recorded().answer = IDYES;
    Click(dialog, IDC_LEX_CLEAR);
    EXPECT_TRUE(ListRows(dialog, IDC_LEX_LIST).empty());
    Click(dialog, IDC_LEX_CLOSE);
  });
  // The dictionary names set in SetUp are bare file names, so the scratch directory is made
  // current before the editor opens them.
  SetCurrentDirectoryA(dir_.c_str());
  EditLexicon(frame_, DICT_AUTOCORRECT, false);
  EXPECT_EQ(s_dialogsRun, 1u);
  // The editor closes the session it opened for itself.
  EXPECT_FALSE(SpellSessionOpen());
  // Clear emptied the file as well as the list.
  EXPECT_EQ(ReadWholeFile(Path("autocorr.tlx")).find("recieve"), std::string::npos);
}

}  // namespace

// Encrypting, signing and sending the key from the editor as a user reaches
// it: the whole program runs in this process on a demo, with our encryption
// program in a directory of its own; the frame gets "P&GP Encryption..." as
// the menu sends it and the script fills in the dialog. What the editor ends
// up with is kept beside the test for the Python check of the signature and
// the ciphertext.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/compose_ops.h"
#include "app/browser_state.h"
#include "app/shell_state.h"
#include "app/tab_ctrl_messages.h"
#include "compose/compose.h"
#include "compose/editor_internal.h"
#include "compose/message_view.h"
#include "compose/pgp.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "core/system_helpers.h"
#include "core/user_settings.h"
#include "msgbase/import_queue.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "resources/options_ids.h"
#include "resources/pgp_ids.h"
#include "shell/frame.h"
#include "shell/options_model.h"
#include "shell/postits.h"
#include "tests/support/connect_script.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

// The phrase of Alice's key: every character the command interpreter would
// read as an operator, and a quote.
const char kPhrase[] = "sec \"&|> ret";
const char kBody[] = "Meet at noon.\r\nBring the plans.\r\n";

std::string g_pgpDir, g_log;
std::vector<std::string>& g_boxes = testwin::RecordedBoxes();

HWND g_editor = nullptr;
HWND Editor() { return g_editor; }
HWND Body() {
  EditorState* s = EditorStateOf(Editor());
  return s ? s->bodyEdit : nullptr;
}
std::string Text(HWND w) {
  int n = GetWindowTextLengthA(w);
  std::string t(static_cast<size_t>(n) + 1, '\0');
  t.resize(static_cast<size_t>(GetWindowTextA(w, &t[0], n + 1)));
  return t;
}
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Run {
  int action;
  std::string phrase;
  std::vector<int> rows;  // recipients selected
  bool closes;            // the dialog closes (the action succeeded)
};

// Opens the dialog through the frame and runs one action in it; the
// dialog's state is checked by the driver. Returns the body afterwards.
std::string RunDialog(const Run& run, std::vector<std::string>* listed = nullptr, const char* shot = nullptr) {
  static Run current;
  static std::vector<std::string>* rowsOut;
  static const char* shotName;
  static bool stayedOpen, finished;
  current = run;
  finished = false;
  rowsOut = listed;
  shotName = shot;
  stayedOpen = false;
  static void (*drive)(HWND) = [](HWND d) {
    // The program's modeless windows are dialogs too, and the key list runs
    // before ours shows: wait for ours by its title.
    HWND mine = FindWindowA("#32770", "Pretty Good Privacy Options");
    if (!mine || !IsWindowVisible(mine)) {
      testwin::DriveNextDialog(drive);
      testwin::StartDialogDriver();
      return;
    }
    d = mine;
    HWND list = GetDlgItem(d, IDC_PGP_RECIPIENTS);
    if (rowsOut) {
      const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
      for (int r = 0; r < n; ++r) {
        char row[300] = "";
        SendMessageA(list, LB_GETTEXT, r, reinterpret_cast<LPARAM>(row));
        rowsOut->push_back(row);
      }
    }
    SendDlgItemMessageA(d, current.action, BM_CLICK, 0, 0);
    EXPECT_EQ(IsWindowEnabled(list) != 0, current.action == IDC_PGP_ENCRYPT) << "recipients for encrypt only";
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, IDC_PGP_PHRASE)) != 0, current.action != IDC_PGP_SEND_KEY);
    SetDlgItemTextA(d, IDC_PGP_PHRASE, current.phrase.c_str());
    for (int r : current.rows) SendMessageA(list, LB_SETSEL, TRUE, r);
    if (shotName) testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + shotName);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    // Closing hides it at once; the window goes when its loop ends.
    if (IsWindowVisible(d)) {
      stayedOpen = true;
      SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    }
    finished = true;
  };
  testwin::DriveNextDialog(drive);
  // The user clicks into the editor first.
  SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Editor()), 0);
  PostMessageA(g_shell.frame, WM_COMMAND, 1764, 0);
  EXPECT_TRUE(TurnUntil([] { return finished; }, 60000)) << "the dialog was driven";
  Turns(5);
  EXPECT_EQ(stayedOpen, !run.closes) << "action " << run.action;
  HWND active = reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0));
  char title[128] = "";
  GetWindowTextA(active, title, sizeof title);
  EXPECT_EQ(active, Editor()) << "the editor stays the active window after action " << run.action << ", not "
                              << title;
  return Text(Body());
}

void SetBody(const char* text) { SetWindowTextA(Body(), text); }

std::string g_browsed;
BOOL PickProgram(OPENFILENAMEA* dialog, bool) {
  lstrcpynA(dialog->lpstrFile, g_browsed.c_str(), static_cast<int>(dialog->nMaxFile));
  return TRUE;
}

// The options' encryption fields: the program shown and browsed for, the key
// list with the user's own key chosen; another key chosen is stored as the
// user's id.
void OptionsScript() {
  static bool finished;
  static bool enabled;
  static std::string shown, browsed, filter;
  static int rows, chosen;
  finished = enabled = false;
  rows = chosen = -2;
  g_browsed = g_pgpDir + "pgp.exe";
  g_systemHelperHooks.runFileDialog = PickProgram;
  static void (*drive)(HWND) = [](HWND d) {
    HWND mine = FindWindowA("#32770", "Options");
    if (!mine || !IsWindowVisible(mine)) {
      testwin::DriveNextDialog(drive);
      testwin::StartDialogDriver();
      return;
    }
    HWND program = GetDlgItem(mine, 5935), browse = GetDlgItem(mine, 5973), keys = GetDlgItem(mine, 5940);
    enabled = IsWindowEnabled(program) && IsWindowEnabled(browse) && IsWindowEnabled(keys);
    shown = Text(program);
    rows = static_cast<int>(SendMessageA(keys, CB_GETCOUNT, 0, 0));
    chosen = static_cast<int>(SendMessageA(keys, CB_GETCURSEL, 0, 0));
    SendMessageA(mine, WM_COMMAND, MAKEWPARAM(5973, BN_CLICKED), reinterpret_cast<LPARAM>(browse));
    browsed = Text(program);
    SendMessageA(keys, CB_SETCURSEL, 1, 0);
    SendDlgItemMessageA(mine, IDC_OPT_TABS, TAB_SELECT_PAGE, OPTIONS_PAGE_DECODE, 0);
    RedrawWindow(mine, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    testwin::SaveWindowPng(mine, testwin::ScreenshotDirectory() + "options_pgp.png");
    SendMessageA(mine, WM_COMMAND, IDOK, 0);
    finished = true;
  };
  testwin::DriveNextDialog(drive);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_OPTIONS, 0);
  EXPECT_TRUE(TurnUntil([] { return finished; }, 60000)) << "the options were driven";
  Turns(5);
  g_systemHelperHooks = kDefaultSystemHelperHooks;
  EXPECT_TRUE(enabled) << "the encryption fields can be used";
  EXPECT_EQ(shown, g_pgpDir + "PGP");
  EXPECT_EQ(browsed, g_browsed) << "Browse puts the chosen program in";
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(chosen, 0) << "the user's own key is chosen";
  EXPECT_STREQ(g_user.pgpUserId, "5E6F7A8B");
  EXPECT_EQ(g_user.pgpProgram, g_browsed);
  char stored[64] = "";
  GetPrivateProfileStringA("Main", "Pgp User Id", "", stored, sizeof stored, (std::string(g_app.dataDir) + "demo.ini").c_str());
  EXPECT_STREQ(stored, "5E6F7A8B") << "kept in the user's settings";
}

void PgpScript() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  // The demo's urgent note comes up now rather than at the frame's first
  // poll, which would open it over the editor while a dialog is up.
  PollPostits();
  Turns(3);
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  g_ui.dialogBox = testwin::DrivenDialogBox;

  // Not set up: the dialog refuses with its text.
  g_user.pgpProgram[0] = 0;
  PostMessageA(g_shell.frame, WM_COMMAND, 1764, 0);
  Turns(5);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "PGP has not been configured\n\nGoto Tools|Options|Decode");
  g_boxes.clear();

  // Named without ".exe", as users often do.
  lstrcpynA(g_user.pgpProgram, (g_pgpDir + "PGP").c_str(), sizeof g_user.pgpProgram);
  lstrcpynA(g_user.pgpUserId, "1A2B3C4D", sizeof g_user.pgpUserId);
  PostMessageA(g_shell.frame, WM_COMMAND, 1168, 0);
  ASSERT_TRUE(TurnUntil([] { return (g_editor = g_composeOps.ActiveEditorWindow()) != nullptr; }))
      << "New Mail opens an editor";

  // Signing: the key list fills the dialog; the body becomes the signed text.
  SetBody(kBody);
  std::vector<std::string> rows;
  std::string signedText = RunDialog({IDC_PGP_SIGN, kPhrase, {}, true}, &rows, "pgp_encrypt.png");
  EXPECT_EQ(rows, (std::vector<std::string>{"Alice Example <alice@example.com>\t1A2B3C4D", "Bob <bob@example.com>\t5E6F7A8B"}));
  EXPECT_EQ(signedText.rfind("-----BEGIN PGP SIGNED MESSAGE-----\r\n\r\nMeet at noon.\r\n", 0), 0u) << signedText;
  EXPECT_TRUE(g_boxes.empty());
  testfs::WriteWholeFile(framescript::TestProgramDirectory() + "pgp_signed.txt", signedText);
  const std::string log = testfs::ReadWholeFile(g_log);
  EXPECT_NE(log.find("[-z] [sec \"&|> ret]\n"), std::string::npos) << "the phrase stays one argument: " << log;
  EXPECT_EQ(Count(log, "[-fkv]"), 1u);

  // A bad phrase: the report says so, the dialog stays and the body is kept.
  SetBody(kBody);
  EXPECT_EQ(RunDialog({IDC_PGP_SIGN, "wrong", {}, false}), kBody);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("Error: You have entered a bad key phrase."), std::string::npos) << g_boxes[0];
  g_boxes.clear();

  // Encrypting without a recipient asks again; with two, both can read it.
  EXPECT_EQ(RunDialog({IDC_PGP_ENCRYPT, kPhrase, {}, false}), kBody);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "No recipients selected - try again!");
  g_boxes.clear();
  std::string encrypted = RunDialog({IDC_PGP_ENCRYPT, kPhrase, {0, 1}, true});
  EXPECT_EQ(encrypted.rfind("-----BEGIN PGP MESSAGE-----\r\n", 0), 0u) << encrypted;
  EXPECT_NE(encrypted.find("Recipient: 0x5E6F7A8B"), std::string::npos);
  testfs::WriteWholeFile(framescript::TestProgramDirectory() + "pgp_encrypted.txt", encrypted);
  EXPECT_EQ(Count(testfs::ReadWholeFile(g_log), "[-fkv]"), 1u) << "the key list is newer than the ring";

  // Sending the key adds its block at the caret and keeps the text.
  SetBody(kBody);
  SendMessageA(Body(), EM_SETSEL, 0, 0);
  std::string withKey = RunDialog({IDC_PGP_SEND_KEY, "", {}, true});
  EXPECT_EQ(withKey.rfind("-----BEGIN PGP PUBLIC KEY BLOCK-----\r\n", 0), 0u) << withKey;
  EXPECT_NE(withKey.find("1A2B3C4D 1024 1996/01/02 alicekey"), std::string::npos);
  EXPECT_NE(withKey.find(kBody), std::string::npos) << "the text already there stays";
  EXPECT_TRUE(g_boxes.empty());

  // A ring newer than the list rebuilds it; an old version refuses to run.
  testfs::WriteWholeFile(g_pgpDir + "pubring.pgp", testfs::ReadWholeFile(g_pgpDir + "pubring.pgp"));
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER on;
  on.LowPart = now.dwLowDateTime;
  on.HighPart = now.dwHighDateTime;
  on.QuadPart += 600000000ull;  // a minute on
  FILETIME later = {on.LowPart, on.HighPart};
  HANDLE ring = CreateFileA((g_pgpDir + "pubring.pgp").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(ring, nullptr, nullptr, &later);
  CloseHandle(ring);
  testfs::WriteWholeFile(g_pgpDir + "pgp.hlp", "Help for PGP 2.6.2\r\n");
  SetBody(kBody);
  EXPECT_EQ(RunDialog({IDC_PGP_SIGN, kPhrase, {}, false}), kBody);
  ASSERT_FALSE(g_boxes.empty());
  EXPECT_EQ(g_boxes.back(), "PGP version 2.6.3 or later is required.  Please upgrade to a newer version.");
  EXPECT_EQ(Count(testfs::ReadWholeFile(g_log), "[-fsta]"), 2u) << "nothing ran: a good and a bad phrase so far";
  g_boxes.clear();
  testfs::WriteWholeFile(g_pgpDir + "pgp.hlp", "Help for PGP 2.6.3i\r\n");
  RunDialog({IDC_PGP_SIGN, kPhrase, {}, true});
  EXPECT_EQ(Count(testfs::ReadWholeFile(g_log), "[-fkv]"), 2u) << "a newer ring rebuilds the list";
  EXPECT_EQ(Count(testfs::ReadWholeFile(g_log), "[-fsta]"), 3u);
  testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "pgp_signed_editor.png");

  // Every temporary file is gone; the key list stays.
  for (const auto& entry : std::filesystem::directory_iterator(g_pgpDir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(name.rfind("msw", 0), 0u) << name << " was left behind";
  }
  EXPECT_TRUE(std::filesystem::exists(g_pgpDir + "demo.lst"));

  OptionsScript();
  SendMessageA(Editor(), WM_CLOSE, 0, 0);
  Turns(5);
}

// Three mails join the demo's mail: a signed one, an encrypted one for
// Alice, and Carol's key.
std::string Mail(int number, const char* subject, const std::string& text) {
  const std::string body = "From: erin@example.org\r\nTo: demo@example.org\r\nSubject: " + std::string(subject) +
                           "\r\n\r\n" + text;
  return ">>>mail/demo " + std::to_string(number) + " erin(" + std::to_string(body.size()) +
         ") 01Dec26 10:00\r\n" + body + "\r\n";
}
std::string PgpMails() {
  return Mail(4, "Signed plans",
              "-----BEGIN PGP SIGNED MESSAGE-----\r\n\r\nMeet at noon.\r\nBring the plans.\r\n"
              "-----BEGIN PGP SIGNATURE-----\r\nVersion: 2.6.3i\r\n\r\n0x1A2B3C4D\r\n"
              "7f308e0f6b725717fc463bfc21b811fb463527fa1e63fcd6c5925355a22d5568\r\n-----END PGP SIGNATURE-----\r\n") +
         Mail(5, "Secret plans",
              "-----BEGIN PGP MESSAGE-----\r\nVersion: 2.6.3i\r\n\r\nRecipient: 0x1A2B3C4D\r\n"
              "9773c702a42bd00ed47ce6a5148d0222df2c7c4504141b8c39b9a8435d7d\r\n-----END PGP MESSAGE-----\r\n") +
         Mail(6, "My key",
              "-----BEGIN PGP PUBLIC KEY BLOCK-----\r\nVersion: 2.6.3i\r\n\r\n"
              "9C8D7E6F 1024 1998/05/06 carolkey Carol <carol@example.com>\r\n-----END PGP PUBLIC KEY BLOCK-----\r\n");
}

std::string ViewText() {
  HWND view = g_browser.view;
  WrxFieldRec* field = new WrxFieldRec();
  field->size = sizeof(WrxFieldRec);
  const long count = GetWrxField(view, field) ? field->lineCount : 0;
  delete field;
  std::string text;
  char line[4096];
  for (long l = 0; l < count; ++l) {
    int length = GetWrxLine(view, l, line, sizeof line, nullptr, 0);
    if (length < 0) continue;
    if (length >= static_cast<int>(sizeof line)) length = sizeof line - 1;
    line[length] = 0;
    text += line;
    // Lines end with the control's paragraph mark.
    while (!text.empty() && static_cast<unsigned char>(text.back()) < ' ') text.pop_back();
    text += '\n';
  }
  return text;
}

int g_phraseAsked = 0;
bool AnswerPhrase(const char*, const char* prompt, char* answer, size_t size, bool hidden) {
  ++g_phraseAsked;
  EXPECT_TRUE(hidden) << "the phrase is not shown";
  EXPECT_STREQ(prompt, "Your Key Phrase");
  lstrcpynA(answer, kPhrase, static_cast<int>(size));
  return true;
}

void DecodeScript() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  g_prompt.answer = AnswerPhrase;
  lstrcpynA(g_user.pgpProgram, (g_pgpDir + "pgp.exe").c_str(), sizeof g_user.pgpProgram);
  lstrcpynA(g_user.pgpUserId, "1A2B3C4D", sizeof g_user.pgpUserId);
  SwitchTopic("mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list != nullptr; }, 30000)) << "the folder opens";
  const struct {
    long number;
    const char* shown;  // in the view after decoding
    int asked;          // phrases asked so far
  } cases[] = {
      {6, "Carol <carol@example.com>", 0},
      {5, "Plaintext filename", 1},
      {4, "Good signature from user \"Alice Example <alice@example.com>\".", 1},
  };
  for (const auto& c : cases) {
    const long builds = g_viewBuildCount;
    PostMessageA(g_browser.list, WM_KEYDOWN, c.number == 6 ? VK_END : VK_UP, 0);
    ASSERT_TRUE(TurnUntil([&] { return g_browser.currentMessage == c.number && g_viewBuildCount > builds &&
                                       !MessageViewBuilding(); }, 20000));
    Turns(3);
    PgpDecodeMessage(g_browser.view);
    const std::string text = ViewText();
    EXPECT_NE(text.find("********************** Report from PGP.EXE **********************"), std::string::npos)
        << text;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    if (c.number != 6) {
      EXPECT_NE(text.find("Meet at noon.\nBring the plans.\n********************** Report"), std::string::npos) << text;
    }
    EXPECT_EQ(g_phraseAsked, c.asked);
    if (c.number == 4) testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "pgp_report.png");
  }
  EXPECT_NE(testfs::ReadWholeFile(g_pgpDir + "pubring.pgp").find("9C8D7E6F 1024 1998/05/06 carolkey"), std::string::npos)
      << "the key was added to the ring";
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  for (const auto& entry : std::filesystem::directory_iterator(g_pgpDir))
    EXPECT_NE(entry.path().filename().string().rfind("msw", 0), 0u) << entry.path().filename().string();
  g_prompt = kDefaultPromptSeam;
}

// One run of the program in this process: the editor's actions, then the
// view's decoding.
void Script() {
  PgpScript();
  DecodeScript();
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class PgpProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    g_pgpDir = data_ + "pgp tools\\";
    std::filesystem::create_directories(g_pgpDir);
    ASSERT_TRUE(CopyFileA(PGP_EXE, (g_pgpDir + "pgp.exe").c_str(), FALSE));
    ASSERT_TRUE(testfs::WriteWholeFile(g_pgpDir + "pgp.hlp", "Help for PGP 2.6.3i\r\n"));
    ASSERT_TRUE(testfs::WriteWholeFile(g_pgpDir + "pubring.pgp",
                                       "1A2B3C4D 1024 1996/01/02 alicekey Alice Example <alice@example.com>\r\n"
                                       "5E6F7A8B 512 1997/03/04 bobkey Bob <bob@example.com>\r\n"));
    ASSERT_TRUE(testfs::WriteWholeFile(g_pgpDir + "secring.pgp", std::string("1A2B3C4D ") + kPhrase + "\r\n"));
    // The PGP mails join the demo's mail as its fourth to sixth messages.
    const std::string imported =
        framescript::ImportIntoDemo(IMPORT32_EXE, data_, "local", "pgp.tmp", PgpMails());
    ASSERT_TRUE(imported.empty()) << imported;
    g_log = data_ + "pgp.log";
    SetEnvironmentVariableA("PELMORA_PGP_LOG", g_log.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableA("PELMORA_PGP_LOG", nullptr);
    DemoTest::TearDown();
  }
};

TEST_F(PgpProgram, EditorActionsAndDecodingInTheView) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace

// A local topic's file library as a user reaches it: the whole program runs
// in this process on a demo (see frame_script.h); the script gives the
// frame's command, presses the file window's buttons, answers its dialogs and
// reads the rows and the files.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/run_file.h"
#include "core/appstate.h"
#include "core/help.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "resources/subscribe_ids.h"
#include "shell/frame.h"
#include "subscribe/file_window.h"
#include "subscribe/tests/file_window_script.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {
using framescript::Turn;
using framescript::Turns;
using framescript::TurnUntil;

// The demo's data directory, copied here in SetUp because the script is a plain function that
// cannot reach the fixture.
std::string g_data;
using namespace filewindowscript;

// The open dialog of this thread titled `title`, or null.
HWND Dialog(const char* title) {
  // "#32770" is the dialog window class; a dialog that exists but is hidden counts as gone.
  HWND found = FindWindowA("#32770", title);
  return found && IsWindowVisible(found) ? found : nullptr;
}

// The script appends ".dir", ".mod", ".fil" and the other extensions to this stem.
std::string Stem() {
  char path[MAX_PATH] = "";
  TopicFilePath("notes/demo", path, sizeof path, -1);
  return path;
}

// Runs inside the program under RunScripted. TurnUntil keeps the program turning until its
// condition holds, which is how each posted command or pressed button is handled before the next
// check. Message boxes, status text and prompts are first routed to the script's handlers, with
// g_programStatus keeping the program's own status function.
void FileWindowScript() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = AnswerYes;
  g_programStatus = g_ui.setStatusText;
  g_ui.setStatusText = RecordStatus;
  g_prompt.answer = KeepSuggestion;
  g_user.showPostIts = 0;

  const std::string stem = Stem();
  ASSERT_FALSE(stem.empty()) << "the demo's notes folder";
  // The demo's own library files make way for the fixture's.
  std::error_code ignored;
  // Passing an error code means a missing directory is no failure; the fixture's files then
  // replace whatever the demo had.
  std::filesystem::remove_all(stem + ".dir", ignored);
  ASSERT_TRUE(testfs::MakeDirectory(stem + ".dir"));
  // 1234 bytes so that a.zip's row reads 1234; .hidden lets the later listings show that dot files
  // stay out.
  ASSERT_TRUE(testfs::WriteWholeFile(stem + ".dir\\a.zip", std::string(1234, 'a')));
  ASSERT_TRUE(testfs::WriteWholeFile(stem + ".dir\\x.txt", "x"));
  ASSERT_TRUE(testfs::WriteWholeFile(stem + ".dir\\.hidden", "h"));
  // b.zip is listed but absent from disk, so its row shows "n/a" until the rename creates it.
  ASSERT_TRUE(testfs::WriteWholeFile(stem + ".mod", "#||check sizes\nf|a.zip|first\nf|b.zip|second\n"));

  SwitchTopic("notes/demo");
  ASSERT_TRUE(TurnUntil([] { return std::string(g_topic.openName) == "notes/demo"; }));
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MODIFY_MODERATORS_FLIST, 0);
  ASSERT_TRUE(TurnUntil([] { return Window() != nullptr; })) << "the file window opens";
  char title[200] = "";
  GetWindowTextA(Window(), title, sizeof title);
  EXPECT_STREQ(title, "Moderate File List - notes/demo");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"NOTE: check sizes", "a.zip               1234 first",
                                              "b.zip                n/a second"}));
  EXPECT_TRUE(testwin::SaveWindowPng(Window(), testwin::ScreenshotDirectory() + "file_window.png"));

  // Download a.zip: it is copied to the temporary directory.
  SendMessageA(List(), LB_SETCURSEL, 1, 0);
  Press(IDC_FILES_DOWNLOAD);
  char temp[MAX_PATH] = "";
  GetEnvironmentVariableA("TEMP", temp, sizeof temp);
  // A backslash is added only when TEMP is set and does not already end in one.
  std::string copied = std::string(temp) + (temp[0] && temp[std::strlen(temp) - 1] != '\\' ? "\\" : "") + "a.zip";
  // Polled by size, so a copy that is still partly written does not pass.
  ASSERT_TRUE(TurnUntil([&] { return testfs::ReadWholeFile(copied).size() == 1234; })) << copied;
  DeleteFileA(copied.c_str());

  // Rename and erase work on the topic's files and the rows follow; F1 in
  // the rename's prompt explains Rename, and after it the window's own help.
  static std::vector<ULONG_PTR> helps;
  // helps is static so that these captureless lambdas can reach it. The answer swaps winHelp to
  // record help contexts, calls ShowHelp as F1 would, and restores it. It then fills in "b.zip"
  // only when the prompt offers no text.
  g_prompt.answer = [](const char*, const char*, char* answer, size_t size, bool) {
    const auto winHelp = g_ui.winHelp;
    g_ui.winHelp = [](HWND, const char*, UINT, ULONG_PTR data) {
      helps.push_back(data);
      return TRUE;
    };
    ShowHelp(HELPCTX_STACK, nullptr);
    g_ui.winHelp = winHelp;
    if (!answer[0]) lstrcpynA(answer, "b.zip", static_cast<int>(size));
    return true;
  };
  Press(IDC_FILES_RENAME);
  ASSERT_TRUE(TurnUntil([&] { return testfs::FileExists(stem + ".dir\\b.zip"); }));
  ASSERT_FALSE(helps.empty());
  // The first help shown is the one for the Rename button's own ID.
  EXPECT_EQ(helps.front(), static_cast<ULONG_PTR>(IDC_FILES_RENAME));
  EXPECT_FALSE(testfs::FileExists(stem + ".dir\\a.zip"));
  // The mod line still calls b.zip "second", but the file now exists, so the row shows a.zip's
  // 1234 bytes.
  EXPECT_EQ(Rows()[2], "b.zip               1234 second");
  // A name that leaves the library is refused: nothing outside is touched.
  ASSERT_TRUE(testfs::WriteWholeFile(stem + ".keep", "keep"));
  g_prompt.answer = [](const char*, const char*, char* answer, size_t size, bool) {
    lstrcpynA(answer, "..\\notes.keep", static_cast<int>(size));
    return true;
  };
  // Cleared so that the refusal is the only box collected.
  g_boxes.clear();
  Press(IDC_FILES_ERASE);
  ASSERT_TRUE(TurnUntil([] { return !g_boxes.empty(); }));
  EXPECT_EQ(g_boxes.back(), "'..\\notes.keep' is not a file name of this library.");
  EXPECT_TRUE(testfs::FileExists(stem + ".keep"));

  // Insert a text comment through the edit dialog, then OK: the .mod is
  // written and the readers' list built from it.
  SendMessageA(List(), LB_SETCURSEL, 0, 0);
  // Posted rather than sent: the handler opens a modal dialog, and the script must return and keep
  // turning to find and drive it.
  PostMessageA(Window(), WM_COMMAND, IDC_FILES_INSERT, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Insert File List") != nullptr; })) << "the insert dialog";
  HWND insert = Dialog("Insert File List");
  EXPECT_EQ(IsDlgButtonChecked(insert, IDC_MOD_POOL_FILE), BST_CHECKED);
  // Filename picks one of the topic's files from its directory.
  char typed[MAX_PATH] = "";
  // The typed name is saved so it can be restored after the browse check has put another name in
  // the field.
  GetDlgItemTextA(insert, IDC_MOD_NAME, typed, sizeof typed);
  PostMessageA(insert, WM_COMMAND, IDC_MOD_BROWSE, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("File List") != nullptr; })) << "the directory's list";
  HWND files = GetDlgItem(Dialog("File List"), IDC_DIRLIST_LIST);
  const int fileCount = static_cast<int>(SendMessageA(files, LB_GETCOUNT, 0, 0));
  ASSERT_GT(fileCount, 0);
  std::vector<std::string> names;
  for (int i = 0; i < fileCount; ++i) {
    char name[MAX_PATH] = "";
    // An entry too long for the buffer is left empty rather than read past its end.
    if (SendMessageA(files, LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof name))
      SendMessageA(files, LB_GETTEXT, i, reinterpret_cast<LPARAM>(name));
    names.push_back(name);
  }
  for (const std::string& name : names) EXPECT_TRUE(testfs::FileExists(stem + ".dir\\" + name)) << name;
  SendMessageA(files, LB_SETCURSEL, fileCount - 1, 0);
  EXPECT_TRUE(testwin::SaveWindowPng(Dialog("File List"), testwin::ScreenshotDirectory() + "file_window_dirlist.png"));
  PostMessageA(Dialog("File List"), WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("File List") == nullptr; }));
  char picked[MAX_PATH] = "";
  GetDlgItemTextA(insert, IDC_MOD_NAME, picked, sizeof picked);
  EXPECT_EQ(picked, names.back());
  SetDlgItemTextA(insert, IDC_MOD_NAME, typed);
  // Selects the text-comment button within the group from IDC_MOD_TOPIC_FILE to IDC_MOD_NOTE.
  CheckRadioButton(insert, IDC_MOD_TOPIC_FILE, IDC_MOD_NOTE, IDC_MOD_TEXT_COMMENT);
  SetDlgItemTextA(insert, IDC_MOD_COMMENT, "Files of the notes");
  EXPECT_TRUE(testwin::SaveWindowPng(insert, testwin::ScreenshotDirectory() + "file_window_insert.png"));
  PostMessageA(insert, WM_COMMAND, IDOK, 0);
  // The insert was made at selection 0, so the new comment becomes the first of four rows.
  ASSERT_TRUE(TurnUntil([] { return Dialog("Insert File List") == nullptr && Rows().size() == 4; }));
  EXPECT_EQ(Rows()[0], "Files of the notes");
  Press(IDOK);
  ASSERT_TRUE(TurnUntil([] { return Window() == nullptr; }));
  EXPECT_EQ(testfs::ReadWholeFile(stem + ".mod"),
            "||Files of the notes\n#||check sizes\nf|a.zip|first\nf|b.zip|second\n");
  // The readers' list keeps the comment and b.zip, now 1234 bytes. The note is dropped, and a.zip
  // is left out because it is gone from disk, though its mod line stays.
  EXPECT_EQ(testfs::ReadWholeFile(stem + ".fil"), "Files of the notes\nb.zip               1234 second\n");

  // Opened again and cancelled unchanged: no question.
  g_boxes.clear();
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MODIFY_MODERATORS_FLIST, 0);
  ASSERT_TRUE(TurnUntil([] { return Window() != nullptr; }));
  Press(IDCANCEL);
  ASSERT_TRUE(TurnUntil([] { return Window() == nullptr; }));
  // Cancelling without changes asks nothing, so no box is collected.
  EXPECT_TRUE(g_boxes.empty());

  // A topic without a .mod gets the local template; its .fil lists the files.
  DeleteFileA((stem + ".mod").c_str());
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MODIFY_MODERATORS_FLIST, 0);
  ASSERT_TRUE(TurnUntil([] { return Window() != nullptr; }));
  EXPECT_EQ(Rows().size(), 5u);
  EXPECT_EQ(Rows()[0], "NOTE:  Consult your manual for details of how to set up flists.");
  Press(IDC_FILES_GET_FLIST);
  ASSERT_TRUE(TurnUntil([&] { return testfs::FileExists(stem + ".fil"); }));
  // The left-aligned local listing leaves .hidden out and gives x.txt its single byte; the .fdr
  // form below right-aligns the names.
  EXPECT_EQ(testfs::ReadWholeFile(stem + ".fil"),
            "Local File Directory 'notes/demo'\n\nb.zip         1234\nx.txt         1\n");
  Press(IDC_FILES_GET_FDIR);
  EXPECT_EQ(testfs::ReadWholeFile(stem + ".fdr"),
            "Local File Directory 'notes/demo'\n\n       b.zip  1234\n       x.txt  1\n");
  // View Fdir shows the listing in a list window of its own.
  Press(IDC_FILES_VIEW_FDIR);
  ASSERT_TRUE(TurnUntil([] { return FindWindowExA(g_shell.mdiClient, nullptr, "Old Thistle", nullptr) != nullptr; }));
  HWND view = FindWindowExA(g_shell.mdiClient, nullptr, "Old Thistle", nullptr);
  GetWindowTextA(view, title, sizeof title);
  EXPECT_STREQ(title, "File Directory: Notes/Demo");
  // The four lines are the header, the blank line and the listing's two files.
  EXPECT_EQ(SendMessageA(GetDlgItem(view, 4084), LB_GETCOUNT, 0, 0), 4);
  EXPECT_TRUE(testwin::SaveWindowPng(view, testwin::ScreenshotDirectory() + "file_directory.png"));
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(view), 0);
  Press(IDCANCEL);
  ASSERT_TRUE(TurnUntil([] { return Window() == nullptr; }));

  // Resumes (1200) on the Quorl service: a 10-character name whose first 8
  // characters belong to another user's file gets the 8th as "0".
  const std::string resumes = g_data + "quorl\\%resumes\\";
  ASSERT_TRUE(testfs::MakeDirectory(resumes));
  // abcdefgh.res already belongs to "abcdefghzz", so "abcdefghij" cannot use its first stem and
  // takes "abcdefg0", the next one from ResumeStems.
  ASSERT_TRUE(testfs::WriteWholeFile(resumes + "abcdefgh.res", "abcdefghzz\n\nSomeone else.\n"));
  ASSERT_TRUE(testfs::WriteWholeFile(resumes + "alice.res", "Alice's resume.\n"));
  SwitchTopic("quorl:chat/general");
  ASSERT_TRUE(TurnUntil([] { return std::string(g_topic.openName) == "quorl:chat/general"; }));
  // Alice's welcome is the current message: her row is chosen.
  GotoMessage(1, nullptr);
  ASSERT_TRUE(TurnUntil([] { return g_browser.currentMessage == 1; }));
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_RESUMES, 0);
  auto resumesWindow = [] { return FindWindowExA(g_shell.mdiClient, nullptr, "Tollicks Pale Ale", nullptr); };
  ASSERT_TRUE(TurnUntil([&] { return resumesWindow() != nullptr; })) << "the resumes window";
  GetWindowTextA(resumesWindow(), title, sizeof title);
  EXPECT_STREQ(title, "Resumes - Quorl");
  HWND resumeList = GetDlgItem(resumesWindow(), IDC_RESUMES_LIST);
  EXPECT_EQ(SendMessageA(resumeList, LB_GETCOUNT, 0, 0), 2);
  char chosenRow[200] = "";
  SendMessageA(resumeList, LB_GETTEXT, SendMessageA(resumeList, LB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(chosenRow));
  EXPECT_STREQ(chosenRow, "Alice\talice.res");
  PostMessageA(resumesWindow(), WM_COMMAND, IDC_RESUMES_ORIGINATOR, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Collect Resume") != nullptr; })) << "the collect dialog";
  char offered[100] = "";
  GetDlgItemTextA(Dialog("Collect Resume"), IDC_RESUMES_NAME, offered, sizeof offered);
  EXPECT_STREQ(offered, "alice") << "Or&iginator offers the message's author";
  SetDlgItemTextA(Dialog("Collect Resume"), IDC_RESUMES_NAME, "abcdefghij");
  PostMessageA(Dialog("Collect Resume"), WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([&] { return testfs::FileExists(resumes + "abcdefg0.res"); }));
  // The new file holds the full name, a blank line and a pending note, while the other user's file
  // is left unchanged.
  EXPECT_EQ(testfs::ReadWholeFile(resumes + "abcdefg0.res"), "abcdefghij\n\nResume is pending collection.\n");
  EXPECT_EQ(testfs::ReadWholeFile(resumes + "abcdefgh.res"), "abcdefghzz\n\nSomeone else.\n");
  // The service is asked for it with the next connection.
  EXPECT_NE(testfs::ReadWholeFile(g_data + "quorl\\quorl.bsc").find("script:\tCollect resume"), std::string::npos);
  // The list refreshes to three rows, each a display name, a tab and the file name;
  // eight-character stems are named from their first line.
  ASSERT_TRUE(TurnUntil([&] { return SendMessageA(resumeList, LB_GETCOUNT, 0, 0) == 3; }));
  std::vector<std::string> resumeRows;
  for (int i = 0; i < 3; ++i) {
    char row[200] = "";
    SendMessageA(resumeList, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
    resumeRows.push_back(row);
  }
  EXPECT_EQ(resumeRows, (std::vector<std::string>{"Abcdefghij\tabcdefg0.res", "Abcdefghzz\tabcdefgh.res",
                                                  "Alice\talice.res"}));
  EXPECT_TRUE(testwin::SaveWindowPng(resumesWindow(), testwin::ScreenshotDirectory() + "resumes.png"));
  SendMessageA(resumeList, LB_SETCURSEL, 0, 0);
  PostMessageA(resumesWindow(), WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([] {
    HWND w = FindWindowExA(g_shell.mdiClient, nullptr, "Old Thistle", nullptr);
    char text[100] = "";
    if (w) GetWindowTextA(w, text, sizeof text);
    return std::string(text) == "Resume: Abcdefghij";
  })) << "View opens the resume";
  PostMessageA(resumesWindow(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([&] { return resumesWindow() == nullptr; }));

  // Run (1141) opens the chosen file; each failure says why.
  g_runFileHooks.choose = [](char* path) {
    lstrcpynA(path, "C:\\nothing.xyz", MAX_PATH);
    return true;
  };
  struct RunCase {
    INT_PTR result;
    const char* box;
  };
  static const RunCase kRuns[] = {
      {SE_ERR_NOASSOC, "There is no application associated with this file."},
      {SE_ERR_FNF, " cannot find the specified file (or one of its components)."},
      {5, "ShellExecute() error 5."},
      {42, nullptr},
  };
  for (const RunCase& c : kRuns) {
    // Static because the captureless hook lambda cannot capture the loop variable; it is set
    // before the command runs.
    static INT_PTR result;
    result = c.result;
    g_runFileHooks.open = [](const char*) { return result; };
    g_boxes.clear();
    PostMessageA(g_shell.frame, WM_COMMAND, IDM_RUN, 0);
    // Five turns let the command finish, so the success case, which shows nothing, is not checked
    // too early.
    Turns(5);
    if (!c.box) {
      EXPECT_TRUE(g_boxes.empty());
      continue;
    }
    ASSERT_TRUE(TurnUntil([] { return !g_boxes.empty(); })) << c.box;
    EXPECT_NE(g_boxes.back().find(c.box), std::string::npos) << g_boxes.back();
    // No message may keep the raw %PROGRAM% placeholder.
    EXPECT_EQ(g_boxes.back().find("%PROGRAM%"), std::string::npos);
  }
  g_runFileHooks = kDefaultRunFileHooks;

  // The queued resume waits for another day: no connection at the close.
  g_ui.messageBox = [](HWND, const char* text, const char*, UINT) {
    g_boxes.push_back(text);
    return IDNO;
  };
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class FileWindowProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    // Builds the demo's data with the two tools before each run; its data path feeds g_data.
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    g_data = data_;
  }
};

TEST_F(FileWindowProgram, ALocalTopicsLibraryIsEditedListedAndItsFilesHandled) {
  // A false result means the program ended before the script had finished.
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", FileWindowScript)) << "the program ended first";
}
}  // namespace

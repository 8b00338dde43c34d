// The file list window as a user meets it: a local topic's file directory
// opened through the file window's View Fdir, its rows read from the file,
// Find, the frame's Copy, Print to the print queue's PDF, and the windows
// other parts open with their own buttons; then Join Unlisted and Download
// File's question on the open topic. The whole program runs in this
// process on a demo (see frame_script.h).
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "browser/list_window.h"
#include "browser/mbw.h"
#include "core/help.h"
#include "core/folder_lookup.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"
#include "resources/browser_ids.h"
#include "resources/command_ids.h"
#include "resources/subscribe_ids.h"
#include "shell/frame.h"
#include "subscribe/file_window.h"
#include "subscribe/tests/file_window_script.h"
#include "tests/support/connect_script.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/printed_pdf.h"
#include "tests/support/window_fixture.h"

namespace {
using framescript::Turns;
using framescript::TurnUntil;
using namespace filewindowscript;

// The directory as the service sent it: CR LF lines, blank lines, a tab, a
// line of 120 characters, the terminal's cursor sequences and a last line
// without a line end.
const std::string kDirectory = std::string("Library 3: Utilities\r\n\r\n\r\n") + "README.TXT\t  2048 Read me first\r\n" +
                               "\x1bY  \x1bJunzip.exe     88000 Unpacker\r\n" + std::string(120, 'w') + "\r\n" +
                               "readme.1st     512 Old notes";

std::vector<std::string> ListRows(HWND list) {
  std::vector<std::string> rows;
  const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::string row;
    EXPECT_TRUE(FileListRowText(list, i, 4095, false, &row));
    rows.push_back(row);
  }
  return rows;
}

std::vector<int> Selected(HWND list) {
  std::vector<int> rows(64);
  const LRESULT n = SendMessageA(list, LB_GETSELITEMS, rows.size(), reinterpret_cast<LPARAM>(rows.data()));
  rows.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return rows;
}

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(block))) text = p;
    GlobalUnlock(block);
  }
  CloseClipboard();
  return text;
}

HWND ListWindow(const char* title) {
  for (HWND w = FindWindowExA(g_shell.mdiClient, nullptr, "Old Thistle", nullptr); w;
       w = FindWindowExA(g_shell.mdiClient, w, "Old Thistle", nullptr)) {
    char text[200] = "";
    GetWindowTextA(w, text, sizeof text);
    if (std::string(text) == title) return w;
  }
  return nullptr;
}

int ListWindowCount() {
  int n = 0;
  for (HWND w = FindWindowExA(g_shell.mdiClient, nullptr, "Old Thistle", nullptr); w;
       w = FindWindowExA(g_shell.mdiClient, w, "Old Thistle", nullptr))
    ++n;
  return n;
}

std::string g_data;
std::string g_findAnswer;
ULONG_PTR g_findHelp;  // the help topic F1 would show while the Find prompt is up
bool AnswerFind(const char* caption, const char*, char* answer, size_t size, bool) {
  const auto winHelp = g_ui.winHelp;
  g_ui.winHelp = [](HWND, const char*, UINT, ULONG_PTR data) {
    g_findHelp = data;
    return TRUE;
  };
  ShowHelp(HELPCTX_STACK, nullptr);
  g_ui.winHelp = winHelp;
  lstrcpynA(answer, g_findAnswer.c_str(), static_cast<int>(size));
  return true;
}

struct Call {
  std::string line, previous;
  int action, row;
  std::string data;
};
std::vector<Call> g_calls;
int RecordCall(const char* line, const char* previous, void* data, int action, HWND, int row, HANDLE) {
  g_calls.push_back({line, previous, action, row, static_cast<const char*>(data)});
  return 1;
}

// The visible join dialog (its caption follows the service) among the thread's windows.
BOOL CALLBACK FindJoinDialog(HWND w, LPARAM out) {
  char cls[16] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (std::string(cls) != "#32770" || !IsWindowVisible(w) || !GetDlgItem(w, IDC_JOIN_NAME)) return TRUE;
  *reinterpret_cast<HWND*>(out) = w;
  return FALSE;
}

void ListWindowScript() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = AnswerYes;
  g_programStatus = g_ui.setStatusText;
  g_ui.setStatusText = RecordStatus;
  g_user.showPostIts = 0;

  char stem[MAX_PATH] = "";
  TopicFilePath("notes/demo", stem, sizeof stem, -1);
  ASSERT_TRUE(stem[0]) << "the demo's notes folder";
  const std::string fdr = std::string(stem) + ".fdr";
  ASSERT_TRUE(testfs::WriteWholeFile(fdr, kDirectory));

  // View Fdir in the topic's file window opens the directory in a list window.
  SwitchTopic("notes/demo");
  ASSERT_TRUE(TurnUntil([] { return std::string(g_topic.openName) == "notes/demo"; }));
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MODIFY_MODERATORS_FLIST, 0);
  ASSERT_TRUE(TurnUntil([] { return Window() != nullptr; })) << "the file window opens";
  Press(IDC_FILES_VIEW_FDIR);
  ASSERT_TRUE(TurnUntil([] { return ListWindow("File Directory: Notes/Demo") != nullptr; }));
  HWND view = ListWindow("File Directory: Notes/Demo");
  HWND list = GetDlgItem(view, IDC_FLIST_LIST);
  EXPECT_EQ(ListRows(list), (std::vector<std::string>{"Library 3: Utilities", "", "", "README.TXT\t  2048 Read me first",
                                                      "\x1bY  \x1bJunzip.exe     88000 Unpacker", std::string(120, 'w'),
                                                      "readme.1st     512 Old notes"}));
  EXPECT_EQ(Selected(list), std::vector<int>{0}) << "the first row is selected";
  // Close, Find, Print and Copy show; the empty captions hide their buttons.
  for (int id : {IDCANCEL, IDC_FLIST_FIND, IDC_FLIST_PRINT, IDM_COPY})
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(view, id))) << id;
  for (int id : {IDC_FLIST_ACTION2, IDC_FLIST_ACTION3}) EXPECT_FALSE(IsWindowVisible(GetDlgItem(view, id))) << id;
  SendMessageA(g_shell.mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(view), 0);
  Turns(3);
  EXPECT_TRUE(testwin::SaveWindowPng(view, testwin::ScreenshotDirectory() + "list_window.png"));

  // Find goes down from the row after the current one, letters without case.
  g_prompt.answer = AnswerFind;
  struct FindCase {
    const char* text;
    int row;
  };
  const FindCase finds[] = {{"readme", 3}, {"README", 6}, {"unpacker", 6}, {"utilities", 6}};
  for (const FindCase& f : finds) {
    g_findAnswer = f.text;
    PostMessageA(view, WM_COMMAND, IDC_FLIST_FIND, 0);
    Turns(3);
    ASSERT_TRUE(TurnUntil([&] { return Selected(list) == std::vector<int>{f.row}; })) << f.text;
    EXPECT_EQ(g_findHelp, 8026u) << "the Find prompt's help topic";
  }
  g_prompt.answer = KeepSuggestion;

  // The frame's Copy puts the selected lines on the clipboard, whole.
  // Whatever an earlier program left on the clipboard must not pass for the copy.
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, 3);
  SendMessageA(list, LB_SETSEL, TRUE, 5);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_COPY, 0);
  ASSERT_TRUE(TurnUntil([] { return !ClipboardText().empty(); }));
  EXPECT_EQ(ClipboardText(), "README.TXT\t  2048 Read me first\r\n" + std::string(120, 'w'));

  // Print puts every row on paper, read from the file.
  if (!testpdf::PrintedDir().empty()) {
    const std::set<std::string> before = testpdf::Pdfs();
    // The print dialog, answered with OK for the printer it offers.
    testwin::DriveNextDialog([](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDOK, 0); });
    testwin::StartDialogDriver();
    PostMessageA(view, WM_COMMAND, IDC_FLIST_PRINT, 0);
    std::string pdf;
    ASSERT_TRUE(TurnUntil([&] { return testpdf::Pdfs() != before; }, 120000)) << "no PDF from the queue";
    pdf = testpdf::WaitForNewPdf(before);
    const std::string text = testpdf::PdfText(pdf);
    // One printed line a row, the terminal's sequences left out, cut at 99.
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find_first_of("\n\f", at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (!line.empty()) lines.push_back(line);
      at = end + 1;
    }
    // The long row wraps on paper: its letters are counted instead.
    std::vector<std::string> others;
    size_t ws = 0;
    for (const std::string& line : lines) {
      if (line.find_first_not_of('w') == std::string::npos) ws += line.size();
      else others.push_back(line);
    }
    EXPECT_EQ(ws, 99u) << text;
    ASSERT_EQ(others.size(), 4u) << text;
    lines = others;
    EXPECT_EQ(lines[0], "Library 3: Utilities");
    EXPECT_NE(lines[1].find("README.TXT"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].find("unzip.exe"), 0u) << lines[2];
    EXPECT_NE(lines[3].find("Old notes"), std::string::npos) << lines[3];
  }
  SendMessageA(g_shell.mdiClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(view), 0);

  // A list of another part's, with its own buttons: the callback gets each
  // selected line from the last up with the line before it; the window's
  // temporary file goes when it closes.
  const std::string temp = std::string(stem) + ".tmp";
  ASSERT_TRUE(testfs::WriteWholeFile(temp, "alpha\nbeta\ngamma\n"));
  char* data = static_cast<char*>(std::malloc(8));
  lstrcpynA(data, "mine", 8);
  ASSERT_TRUE(OpenFileList("library list: utilities", temp.c_str(), "~", "&Fetch", "&Drop", RecordCall, data));
  HWND library = ListWindow("Library List: Utilities");
  ASSERT_NE(library, nullptr);
  HWND rows = GetDlgItem(library, IDC_FLIST_LIST);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(library, IDM_COPY))) << "a first caption \"~\" hides its button";
  char caption[40] = "";
  GetDlgItemTextA(library, IDC_FLIST_ACTION2, caption, sizeof caption);
  EXPECT_STREQ(caption, "&Fetch");
  SendMessageA(rows, LB_SETSEL, TRUE, 2);
  PostMessageA(library, WM_COMMAND, IDC_FLIST_ACTION2, 0);
  ASSERT_TRUE(TurnUntil([] { return g_calls.size() == 2; }));
  EXPECT_EQ(g_calls[0].line, "gamma");
  EXPECT_EQ(g_calls[0].previous, "beta");
  EXPECT_EQ(g_calls[0].action, 1);
  EXPECT_EQ(g_calls[0].row, 2);
  EXPECT_EQ(g_calls[0].data, "mine");
  EXPECT_EQ(g_calls[1].line, "alpha");
  EXPECT_EQ(g_calls[1].previous, "");
  EXPECT_EQ(g_calls[1].row, 0);
  PostMessageA(library, WM_COMMAND, IDC_FLIST_ACTION3, 0);
  ASSERT_TRUE(TurnUntil([] { return g_calls.size() == 4; }));
  EXPECT_EQ(g_calls[2].action, 2);

  // Eight list windows at most; a ninth and a missing file are refused
  // without a word.
  g_boxes.clear();
  while (ListWindowCount() < 8)
    ASSERT_TRUE(OpenFileList("More", fdr.c_str(), "&Copy", "", "", nullptr, nullptr)) << ListWindowCount();
  EXPECT_FALSE(OpenFileList("Ninth", fdr.c_str(), "&Copy", "", "", nullptr, nullptr));
  EXPECT_EQ(ListWindowCount(), 8);
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(ListWindow("More")), 0);
  EXPECT_FALSE(OpenFileList("Missing", (std::string(stem) + ".none").c_str(), "", "", "", nullptr, nullptr));
  EXPECT_TRUE(OpenFileList("Ninth", fdr.c_str(), "&Copy", "", "", nullptr, nullptr)) << "a closed window frees its slot";
  EXPECT_TRUE(g_boxes.empty());

  PostMessageA(library, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(library); }));
  EXPECT_FALSE(testfs::FileExists(temp)) << "the temporary list goes with its window";
  EXPECT_TRUE(testfs::FileExists(fdr)) << "a list that is not temporary stays";
  while (HWND w = FindWindowExA(g_shell.mdiClient, nullptr, "Old Thistle", nullptr))
    SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
  Press(IDCANCEL);
  ASSERT_TRUE(TurnUntil([] { return Window() == nullptr; }));

  // Join Unlisted (1203) offers the open folder; OK marks it for joining
  // with the next connection.
  SwitchTopic("quorl:chat/general");
  ASSERT_TRUE(TurnUntil([] { return std::string(g_topic.openName) == "quorl:chat/general"; }));
  g_status.clear();
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_JOIN_UNLISTED, 0);
  // The dialog's caption follows the service ("Join", "Subscribe").
  auto join = [] {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindJoinDialog, reinterpret_cast<LPARAM>(&found));
    return found;
  };
  const bool joinShown = TurnUntil([&] { return join() != nullptr; });
  EXPECT_TRUE(joinShown) << "the join dialog; boxes " << g_boxes.size() << " "
                         << (g_boxes.empty() ? "" : g_boxes.back()) << " status "
                         << (g_status.empty() ? "" : g_status.back());
  if (!joinShown) {
    PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
    return;
  }
  {
    char offered[100] = "";
    GetDlgItemTextA(join(), IDC_JOIN_NAME, offered, sizeof offered);
    EXPECT_STREQ(offered, "chat/general");
    PostMessageA(join(), WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(TurnUntil([&] { return join() == nullptr; }));
    EXPECT_TRUE(TurnUntil([] { return !g_status.empty() && g_status.back() == "Marked for joining"; }))
        << (g_status.empty() ? "" : g_status.back());
    EXPECT_NE(testfs::ReadWholeFile(g_data + "quorl\\quorl.bsc").find("Join and set recent"), std::string::npos);
  }
  // From the message base window it offers the caret row's folder, even
  // with more rows selected.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MESSAGEBASE, 0);
  ASSERT_TRUE(TurnUntil([] { return g_mbw.window && g_mbw.list; }));
  MbwSelectFolder("quorl:chat/general");
  {
    const int caret = static_cast<int>(SendMessageA(g_mbw.list, LB_GETCARETINDEX, 0, 0));
    ASSERT_EQ(MbwRowFolder(caret), "quorl:chat/general");
    SendMessageA(g_mbw.list, LB_SETSEL, TRUE, 0);
    SendMessageA(g_mbw.list, LB_SETCARETINDEX, caret, FALSE);
    SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(g_mbw.window), 0);
    g_status.clear();
    PostMessageA(g_shell.frame, WM_COMMAND, IDM_JOIN_UNLISTED, 0);
    ASSERT_TRUE(TurnUntil([&] { return join() != nullptr; })) << "the join dialog from the message base window";
    char offered[100] = "";
    GetDlgItemTextA(join(), IDC_JOIN_NAME, offered, sizeof offered);
    EXPECT_STREQ(offered, "chat/general");
    PostMessageA(join(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(TurnUntil([&] { return join() == nullptr; }));
  }
  PostMessageA(g_mbw.window, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([] { return g_mbw.window == nullptr; }));

  // Download, upload, erase and rename without a file name on a topic not
  // known to hold files ask first; No queues nothing. A topic that holds files
  // goes straight to the name (the upload to its file prompt, cancelled here).
  SmartPointer topic;
  ASSERT_TRUE(findconf(topic, "quorl:chat/general"));
  auto* record = static_cast<ConfRec*>(topic.element);
  const uint32_t savedFlags = record->flags;
  const std::string bsc = g_data + "quorl\\quorl.bsc";
  static bool s_asked;
  static bool s_named;
  g_ui.messageBox = [](HWND, const char* text, const char*, UINT) {
    if (std::string(text) == "Folder may not have files. Continue ?") s_asked = true;
    // The file window of a topic the user does not moderate opens on Yes.
    return std::string(text) == "You are not the moderator. Continue ?" ? IDYES : IDNO;
  };
  g_prompt.answer = [](const char*, const char*, char*, size_t, bool) {
    s_named = true;
    return false;
  };
  auto renameInFileWindow = [] {
    PostMessageA(g_shell.frame, WM_COMMAND, IDM_MODIFY_MODERATORS_FLIST, 0);
    ASSERT_TRUE(TurnUntil([] { return Window() != nullptr; })) << "the file window";
    SendMessageA(List(), LB_SETCURSEL, 0, 0);
    Press(IDC_FILES_RENAME);
  };
  struct Request {
    const char* name;
    std::function<void()> start;
  };
  const Request requests[] = {
      {"download", [] { PostMessageA(g_shell.frame, WM_COMMAND, IDM_DOWNLOAD_FILE, 0); }},
      {"upload", [] { PostMessageA(g_shell.frame, WM_COMMAND, IDM_UPLOAD_FILE, 0); }},
      {"erase", [] { PostMessageA(g_shell.frame, WM_COMMAND, IDM_ERASE_FILE, 0); }},
      {"rename", renameInFileWindow},
  };
  for (const Request& r : requests) {
    for (const bool hasFiles : {false, true}) {
      SCOPED_TRACE(std::string(r.name) + (hasFiles ? " with files" : " without files"));
      record->flags = hasFiles ? savedFlags | 0x100u : savedFlags & ~0x100u;
      const std::string before = testfs::ReadWholeFile(bsc);
      s_asked = s_named = false;
      ASSERT_NO_FATAL_FAILURE(r.start());
      auto uploadPrompt = [] { return testwin::FindThreadDialog("Upload file"); };
      ASSERT_TRUE(TurnUntil([&] { return s_asked || s_named || uploadPrompt(); }));
      if (HWND prompt = uploadPrompt()) {
        s_named = true;
        PostMessageA(prompt, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(TurnUntil([&] { return !uploadPrompt(); }));
      }
      Turns(3);
      EXPECT_EQ(s_asked, !hasFiles);
      EXPECT_EQ(s_named, hasFiles) << "No ends the request before the name";
      EXPECT_EQ(testfs::ReadWholeFile(bsc), before) << "nothing queued";
    }
  }
  if (Window()) {
    PostMessageA(Window(), WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(TurnUntil([] { return Window() == nullptr; }));
  }
  record->flags = savedFlags;
  g_prompt.answer = KeepSuggestion;

  // The join waits for another day: no connection at the close.
  g_ui.messageBox = [](HWND, const char* text, const char*, UINT) {
    g_boxes.push_back(text);
    return IDNO;
  };
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class ListWindowProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    g_data = data_;
  }
};

TEST_F(ListWindowProgram, AFileDirectoryIsListedFoundCopiedAndPrinted) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", ListWindowScript)) << "the program ended first";
}
}  // namespace

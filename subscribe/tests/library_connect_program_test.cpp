// A Quorl conference's file library carried out by a connection: the whole
// program runs in this process on a demo (see frame_script.h) with our engine
// and import program beside it; the script answers the file window, connects
// with Actions Only through the Connect window and reads what landed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/subscribe_ops.h"
#include "browser/browser.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/ini.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_text.h"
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
using testfs::FileExists;
using testfs::ReadWholeFile;

constexpr int kActionsOnly = 4420;
constexpr DWORD kRunTimeout = 180000;

std::string g_data;
using namespace filewindowscript;

std::string Host() { return g_data + "host\\quorl\\"; }
std::string Library() { return Host() + "libs\\chat\\general\\"; }
// The service's action files, as the outbasket keeps them.
std::string Outbasket() { return ReadWholeFile(g_data + "quorl\\quorl.bsc") + ReadWholeFile(g_data + "quorl.bsc"); }
// Connect (1103) on Quorl with Actions Only through the Connect window.
bool ConnectActionsOnly() {
  return framescript::ConnectThroughWindow(g_data, {"Quorl"}, kActionsOnly, kRunTimeout).empty();
}

std::string Stem() {
  char path[MAX_PATH] = "";
  TopicFilePath("quorl:chat/general", path, sizeof path, -1);
  return path;
}

std::string TopicLog() {
  for (int i = 0; i < Conferences.Count(); ++i) {
    const auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (rec && lstrcmpiA(rec->name, "quorl:chat/general") == 0)
      return std::string(g_app.dataDir) + std::string(rec->baseName, strnlen(rec->baseName, sizeof rec->baseName));
  }
  return "";
}

void LibraryScript() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = AnswerYes;
  g_programStatus = g_ui.setStatusText;
  g_ui.setStatusText = RecordStatus;
  g_prompt.answer = KeepSuggestion;
  g_user.showPostIts = 0;
  const std::string stem = Stem();
  ASSERT_FALSE(stem.empty()) << "the demo's general chat";
  ASSERT_FALSE(FileExists(stem + ".mod"));

  // No list yet: Yes collects it, and the window waits for it.
  SwitchTopic("quorl:chat/general");
  ASSERT_TRUE(TurnUntil([] { return std::string(g_topic.openName) == "quorl:chat/general"; }));
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MODIFY_MODERATORS_FLIST, 0);
  // The demo user does not moderate the chat: asked first, Yes goes on.
  ASSERT_TRUE(TurnUntil([] { return g_boxes.size() == 2 && Window() == nullptr; }));
  EXPECT_EQ(g_boxes, (std::vector<std::string>{"You are not the moderator. Continue ?",
                                                "No File List; Collect from the service?"}));
  std::string said;
  for (const std::string& s : g_status) said += s + "\n";
  ASSERT_NE(Outbasket().find("script:\tGet file list"), std::string::npos) << said;
  ASSERT_TRUE(ConnectActionsOnly()) << ReadWholeFile(g_data + "host\\engine.log");
  EXPECT_EQ(ReadWholeFile(stem + ".mod"), ReadWholeFile(Library() + "flist.mod"));

  // A message that names a file: Download File (1140) on it suggests the
  // name its "Filename" field gives.
  SwitchTopic("notes/demo");
  ASSERT_TRUE(TurnUntil([] { return std::string(g_topic.openName) == "notes/demo"; }));
  SwitchTopic("quorl:chat/general");
  ASSERT_TRUE(TurnUntil([] { return std::string(g_topic.openName) == "quorl:chat/general"; }));
  GotoMessage(g_topic.last, nullptr);
  ASSERT_TRUE(TurnUntil([] { return g_browser.currentMessage == g_topic.last && g_topic.last > 0; }));
  static std::string suggested;
  g_prompt.answer = [](const char* caption, const char*, char* answer, size_t, bool) {
    suggested = std::string(caption) + ": " + answer;
    return answer[0] != 0;
  };
  g_status.clear();
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_DOWNLOAD_FILE, 0);
  ASSERT_TRUE(TurnUntil([] {
    for (const std::string& s : g_status)
      if (s == "File 'rules.txt' marked for download") return true;
    return false;
  })) << suggested;
  EXPECT_EQ(suggested, "Download File: rules.txt");
  g_prompt.answer = KeepSuggestion;

  // The host's rows; Download on one, the directory and the readers' list
  // asked for, an upload and a file the library lacks queued beside them.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MODIFY_MODERATORS_FLIST, 0);
  ASSERT_TRUE(TurnUntil([] { return Window() != nullptr; }));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"NOTE:  Files of the general chat.", "rules.txt            n/a The chat's rules",
                                              "faq.zip              n/a Questions asked most"}));
  EXPECT_TRUE(testwin::SaveWindowPng(Window(), testwin::ScreenshotDirectory() + "library_from_host.png"));
  SendMessageA(List(), LB_SETCURSEL, 2, 0);
  g_status.clear();
  Press(IDC_FILES_DOWNLOAD);
  ASSERT_TRUE(TurnUntil([] {
    for (const std::string& s : g_status)
      if (s == "File 'faq.zip' marked for download") return true;
    return false;
  })) << (g_status.empty() ? "" : g_status.back());
  Press(IDC_FILES_GET_FDIR);
  Press(IDC_FILES_GET_FLIST);
  g_subscribeOps.QueueFileDownload("quorl:chat/general", "gone.zip");
  const std::string upload = g_data + "notes.txt";
  ASSERT_TRUE(testfs::WriteWholeFile(upload, "Minutes of the chat.\r\n"));
  g_subscribeOps.QueueFileUpload("quorl:chat/general", upload.c_str());
  ASSERT_TRUE(ConnectActionsOnly()) << ReadWholeFile(g_data + "host\\engine.log");

  // The file landed whole and is noted as downloaded; what the host lacks
  // stays in the outbasket for the next connection, the rest is gone from it.
  EXPECT_EQ(ReadWholeFile(g_data + "downloads\\faq.zip"), ReadWholeFile(Library() + "faq.zip"));
  EXPECT_EQ(ReadWholeFile(g_data + "downloads\\rules.txt"), ReadWholeFile(Library() + "rules.txt"));
  EXPECT_EQ(ReadWholeFile(g_data + "quorl\\files.ww"), "chat/general rules.txt\r\nchat/general faq.zip\r\n");
  const std::string left = Outbasket();
  EXPECT_NE(left.find("gone.zip"), std::string::npos) << left;
  EXPECT_EQ(left.find("faq.zip"), std::string::npos) << left;
  EXPECT_EQ(left.find("Upload file"), std::string::npos) << left;
  EXPECT_EQ(left.find("File directory"), std::string::npos) << left;
  EXPECT_EQ(ReadWholeFile(Library() + "uploads\\notes.txt"), "Minutes of the chat.\r\n");
  EXPECT_NE(ReadWholeFile(Library() + "uploads\\notices.ed").find("Filename: notes.txt\n"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(stem + ".fdr"), ReadWholeFile(Library() + "dir.fdr"));
  // The readers' list came as a message of the conference.
  EXPECT_NE(ReadWholeFile(TopicLog()).find("faq.zip          39 Questions asked most"), std::string::npos)
      << TopicLog();

  // View Fdir shows the collected directory.
  ASSERT_TRUE(Window());
  Press(IDC_FILES_VIEW_FDIR);
  ASSERT_TRUE(TurnUntil([] { return Child("Old Thistle") != nullptr; }));
  char title[200] = "";
  GetWindowTextA(Child("Old Thistle"), title, sizeof title);
  EXPECT_STREQ(title, "File Directory: Quorl:Chat/General");
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(Child("Old Thistle")), 0);
  Press(IDCANCEL);
  ASSERT_TRUE(TurnUntil([] { return Window() == nullptr; }));

  // A drive's root as the download directory: the request names it with its
  // backslash, since "C:" would be the drive's current directory.
  ASSERT_TRUE(WriteIniString("Service quorl", "Download Directory", "C:\\"));
  g_prompt.answer = [](const char*, const char*, char* answer, size_t size, bool) {
    lstrcpynA(answer, "root.zip", static_cast<int>(size));
    return true;
  };
  g_status.clear();
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_DOWNLOAD_FILE, 0);
  ASSERT_TRUE(TurnUntil([] {
    for (const std::string& s : g_status)
      if (s == "File 'root.zip' marked for download") return true;
    return false;
  })) << (g_status.empty() ? "" : g_status.back());
  const std::string queued = Outbasket();
  const size_t request = queued.find("#:\troot.zip");
  ASSERT_NE(request, std::string::npos) << queued;
  EXPECT_EQ(queued.substr(request, queued.find_first_of("\r\n", request) - request), "#:\troot.zip #:\tC:\\") << queued;

  // What the outbasket still holds is left for another day.
  g_ui.messageBox = [](HWND, const char* text, const char*, UINT) {
    g_boxes.push_back(text);
    return IDNO;
  };
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class LibraryConnectProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE));
    g_data = data_;
    // Waiting on the host: a message that names a file of the library.
    ASSERT_TRUE(testfs::WriteWholeFile(
        data_ + "host\\quorl\\waiting\\99-rules.txt",
        ImportMessageText({"quorl:chat/general", 0, "carol", "Sat, 12 Dec 2026 10:00", 0},
                          "Subject: The rules\r\nFilename: rules.txt\r\n\r\nThe chat's rules are in the library.\r\n")));
  }
};

TEST_F(LibraryConnectProgram, AConnectionCollectsTheListDownloadsAndUploadsWhatTheFileWindowQueued) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", LibraryScript)) << "the program ended first";
}
}  // namespace

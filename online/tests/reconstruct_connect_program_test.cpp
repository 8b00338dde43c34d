// Reconstruct Service followed by a connection, in the whole program (see
// frame_script.h) with our engine and import program beside it: a Quorl
// conference whose base lacks messages the host delivered long ago gets them
// back with their own numbers.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/folder_lookup.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/import_text.h"
#include "msgbase/side_folder.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {
using framescript::ConnectThroughWindow;
using framescript::Turns;
using framescript::TurnUntil;
using testfs::ReadWholeFile;

constexpr int kActionsOnly = 4420;
const char kFolder[] = "quorl:gaps/general";

std::string g_data;
std::vector<std::string> g_boxes;

bool g_showRealBox = false;

// Yes to every question; one asked while g_showRealBox is set is the real
// box, as a user sees it, which the script answers.
int AnswerYes(HWND owner, const char* text, const char* caption, UINT style) {
  g_boxes.push_back(text);
  if (!g_showRealBox) return IDYES;
  g_showRealBox = false;
  return kDefaultUiSeams.messageBox(owner, text, caption, style);
}

struct BoxSearch {
  const char* text;
  HWND found;
};

BOOL CALLBACK MatchBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  char name[16] = "", shown[256] = "";
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) != "#32770" || !IsWindowVisible(window)) return TRUE;
  GetDlgItemTextA(window, 0xFFFF, shown, sizeof shown);
  if (std::string(shown) != search->text) return TRUE;
  search->found = window;
  return FALSE;
}

// The program's visible message box showing text, or 0.
HWND BoxShowing(const char* text) {
  BoxSearch search{text, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string HostMessage(long number) {
  return ImportMessageText({kFolder, number, "host", "Sat, 12 Dec 2026 10:00", 0},
                           "Subject: Message " + std::to_string(number) + "\r\n\r\nNumber " + std::to_string(number) +
                               " of the gaps.\r\n");
}

std::string HostPath(const char* dir, long number) {
  char name[16];
  std::snprintf(name, sizeof name, "%03ld.txt", number);
  return g_data + "host\\quorl\\folders\\gaps\\" + dir + name;
}

// The folder opened as the topic, so that its index is rebuilt from the log.
// The program takes an import's new folder and numbers in when it next reads
// its list, so the folder is opened until it shows the subjects.
bool Reopen() {
  SmartPointer record;
  if (!TurnUntil([&] { return findconf(record, kFolder); }, 60000)) return false;
  SwitchTopic("quorl:chat/general");
  if (!TurnUntil([] { return std::string(g_topic.openName) == "quorl:chat/general"; })) return false;
  SwitchTopic(kFolder);
  return TurnUntil([] { return std::string(g_topic.openName) == kFolder; });
}

// Each number's subject in the folder, "" where it lacks one.
std::vector<std::string> Subjects(size_t last) {
  std::vector<std::string> subjects;
  CFolder folder;
  if (!folder.Open(kFolder)) return subjects;
  for (long n = 1; n <= static_cast<long>(last); ++n) {
    char subject[CFolder::kSubjectSize] = "";
    subjects.push_back(folder.GetSummary(n, nullptr, 0, subject, sizeof subject) ? subject : "");
  }
  return subjects;
}

// Whether the folder, opened again, comes to show these subjects.
bool Shows(const std::vector<std::string>& subjects) {
  return TurnUntil([&] { return Reopen() && Subjects(subjects.size()) == subjects; }, 60000);
}

void ReconstructScript() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = AnswerYes;
  g_user.showPostIts = 0;
  // The first connection brings 1, 2, 5 and 6: the base lacks 3 and 4,
  // which the host delivered before.
  ASSERT_EQ(ConnectThroughWindow(g_data, {"Quorl"}, kActionsOnly), "");
  const std::vector<std::string> gaps = {"Message 1", "Message 2", "", "", "Message 5", "Message 6"};
  ASSERT_TRUE(Shows(gaps)) << testing::PrintToString(Subjects(gaps.size()));

  g_boxes.clear();
  g_showRealBox = true;
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_RECONSTRUCT, 0);
  framescript::ChooseService("Reconstruct Service", "quorl");
  const char kQuestion[] = "Reset pointers in all folders ?";
  ASSERT_TRUE(TurnUntil([&] { return BoxShowing(kQuestion) != nullptr; })) << "no box asks the question";
  HWND box = BoxShowing(kQuestion);
  for (int button : {IDYES, IDNO, IDCANCEL}) EXPECT_TRUE(GetDlgItem(box, button)) << button;
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "reconstruct-question.png"));
  PostMessageA(box, WM_COMMAND, IDYES, 0);
  ASSERT_TRUE(TurnUntil([] { return g_boxes.size() >= 2; }));
  EXPECT_EQ(g_boxes, (std::vector<std::string>{"Reset pointers in all folders ?",
                                               "Your message base will be reconstructed when you next connect to "
                                               "the service"}));
  std::string point = ReadWholeFile(g_data + "point.bsc");
  EXPECT_NE(point.find("join gaps/general\nno\nhea skip to 6\nfile 3 4\n"), std::string::npos) << point;

  ASSERT_EQ(ConnectThroughWindow(g_data, {"Quorl"}, kActionsOnly), "");
  EXPECT_NE(ReadWholeFile(g_data + "host\\quorl\\sent.log").find("Recon "), std::string::npos);
  // The gaps are filled with their own messages, each once.
  const std::vector<std::string> filled = {"Message 1", "Message 2", "Message 3", "Message 4",
                                           "Message 5", "Message 6", ""};
  EXPECT_TRUE(Shows(filled)) << testing::PrintToString(Subjects(filled.size()));
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "reconstruct-gaps-filled.png"));
  // Nothing of the catch-up is left to send again.
  EXPECT_EQ((ReadWholeFile(g_data + "quorl\\quorl.bsc") + ReadWholeFile(g_data + "quorl.bsc")).find("Recon"),
            std::string::npos);
}

// The frame closes however the script ended, answering no to its questions.
void Script() {
  ReconstructScript();
  framescript::CloseAnsweringNo();
}

class ReconstructConnectProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE));
    g_data = data_;
    ASSERT_TRUE(testfs::AppendToFile(data_ + "quorl\\quorl.cnf", "Q0'Reconstruct' recon Recon\\n\r\n"));
    ASSERT_TRUE(testfs::AppendToFile(data_ + "host\\quorl\\member.lis", "gaps\r\n"));
    ASSERT_TRUE(testfs::MakeDirectory(data_ + "host\\quorl\\folders\\gaps"));
    ASSERT_TRUE(testfs::MakeDirectory(data_ + "host\\quorl\\folders\\gaps\\delivered"));
    for (long n : {1, 2, 5, 6}) ASSERT_TRUE(testfs::WriteWholeFile(HostPath("", n), HostMessage(n)));
    for (long n : {3, 4}) ASSERT_TRUE(testfs::WriteWholeFile(HostPath("delivered\\", n), HostMessage(n)));
  }
};

TEST_F(ReconstructConnectProgram, AConnectionAfterReconstructFillsTheConferencesGaps) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended first";
}
}  // namespace

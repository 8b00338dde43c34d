// A file dropped on a folder of the MessageBase window as a user drops it:
// the whole program runs in this process on the demo (see frame_script.h);
// the script opens the window from the frame's menu command, clicks the
// folder's row, drops a file on the window, answers the question as a body
// and checks that the import program put the text into the folder's log.
// The drop's functions come from a library bound at its first call, as do
// the window's own DragAcceptFiles.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "browser/mbw.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "resources/browser_ids.h"
#include "resources/command_ids.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::AnswerStartupBox;
using framescript::Turns;
using framescript::TurnUntil;

constexpr char kMarker[] = "Dropped on the folder: seed packets, twelve of them.";

std::string g_data;
std::vector<std::string>& g_boxes = testwin::RecordedBoxes();

int RowOf(const char* folder) {
  const int rows = static_cast<int>(SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    std::string text = MbwRowText(row);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text.find(folder) != std::string::npos) return row;
  }
  return -1;
}

void Click(HWND window, const RECT& r) {
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(window, WM_LBUTTONUP, 0, at);
}

// What the shell hands a window when files are let go over it.
HDROP DropOf(const std::string& path) {
  const size_t size = sizeof(DROPFILES) + path.size() + 2;
  HGLOBAL drop = GlobalAlloc(GHND, size);
  auto* files = static_cast<DROPFILES*>(GlobalLock(drop));
  files->pFiles = sizeof(DROPFILES);
  std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), path.c_str(), path.size());
  GlobalUnlock(drop);
  return static_cast<HDROP>(drop);
}

HWND DropDialog() { return testwin::FindThreadDialog("to import queue"); }

bool FolderHoldsMarker() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(g_data + "local", ignored)) {
    if (!entry.is_regular_file(ignored)) continue;
    if (testfs::ReadWholeFile(entry.path().string()).find(kMarker) != std::string::npos) return true;
  }
  return false;
}

void Script() {
  g_ui.messageBox = testwin::BoxRecorder(IDNO);
  Turns(3);
  AnswerStartupBox();
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MESSAGEBASE, 0);  // as the menu bar sends it
  ASSERT_TRUE(TurnUntil([] { return g_mbw.window && g_mbw.list && IsWindowVisible(g_mbw.window); }));
  ASSERT_TRUE(TurnUntil([] { return RowOf("notes/demo") >= 0; }));
  const int row = RowOf("notes/demo");
  RECT r{};
  SendMessageA(g_mbw.list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  Click(g_mbw.list, r);
  ASSERT_TRUE(TurnUntil([&] { return SendMessageA(g_mbw.list, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0; }));

  const std::string dropped = g_data + "packets.txt";
  testfs::WriteWholeFile(dropped, std::string(kMarker) + "\r\n");
  PostMessageA(g_mbw.window, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(dropped)), 0);
  ASSERT_TRUE(TurnUntil([] { return DropDialog() != nullptr; })) << "the question comes up";
  HWND dialog = DropDialog();
  SendMessageA(GetDlgItem(dialog, IDC_DROP_BODY), BM_CLICK, 0, 0);
  SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(TurnUntil(FolderHoldsMarker, 60000)) << "the import program put the file's text into the folder";
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class DropProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program starts the import program from its own directory.
    const std::string here = framescript::TestProgramDirectory();
    ASSERT_TRUE(CopyFileA(testwin::WindowsPath(IMPORT32_EXE).c_str(), (here + "import32.exe").c_str(), FALSE));
    const std::string failed =
        framescript::MakeDemoBesideProgram(MKDEMO_EXE, (here + "import32.exe").c_str(), &g_data);
    ASSERT_TRUE(failed.empty()) << failed;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(g_data, ignored);
  }
};

TEST_F(DropProgram, AFileDroppedOnAFolderIsImportedIntoIt) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace

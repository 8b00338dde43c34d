// A connection as a frame script's user makes it: Connect (1103) opens the
// Connect window, the services are chosen in its list, a button of it is
// pressed and the outbasket's review accepted. Over when the engines ran as
// many more times as services were chosen, the connection's lock is gone and
// the import program emptied its queue. For scripts of frame_script.h, with
// the demo their fixture makes.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/shell_state.h"
#include "core/ui_seams.h"
#include "msgbase/import_queue.h"
#include "resources/command_ids.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace framescript {

// A test on a fresh demo beside the test program (MakeDemoBesideProgram),
// removed when it ends.
class DemoTest : public ::testing::Test {
 protected:
  // For a run through our engine, term32Exe names it: the connection starts
  // the engine from the program's directory, which the demo takes from where
  // the import program lies, so both are copied beside the test program.
  void MakeDemo(const char* mkdemoExe, const char* import32Exe, const char* term32Exe = nullptr) {
    std::string import = import32Exe;
    if (term32Exe) {
      const std::string here = TestProgramDirectory();
      for (const auto& [from, name] : {std::pair<const char*, const char*>{import32Exe, "import32.exe"},
                                       std::pair<const char*, const char*>{term32Exe, "term32.exe"}})
        ASSERT_TRUE(CopyFileA(testwin::WindowsPath(from).c_str(), (here + name).c_str(), FALSE)) << name;
      import = here + "import32.exe";
    }
    const std::string failed = MakeDemoBesideProgram(mkdemoExe, import.c_str(), &data_);
    ASSERT_TRUE(failed.empty()) << failed;
  }
  void TearDown() override {
    std::error_code ignored;
    if (!data_.empty()) std::filesystem::remove_all(data_, ignored);
  }
  std::string data_;
};

// Holds the demo's Quorl engine half-way through its next run: a queued
// library request gives it an action to carry, after which it sets the event
// named paused and waits for the one named resume.
inline void PauseQuorlEngine(const std::string& data, const std::string& paused, const std::string& resume) {
  ASSERT_TRUE(testfs::WriteWholeFile(data + "host\\quorl\\engine.ctl",
                                     "pause=0\npaused=" + paused + "\nresume=" + resume + "\n"));
  ASSERT_TRUE(testfs::AppendToFile(data + "quorl\\quorl.bsc",
                                   ";-; id:\tdemo type:\tscript script:\tRefresh Library List priority:\t50 #:\tchat\r\n"
                                   "LibList\r\nchat\r\n"));
}

// Chooses the service in the program's service chooser titled title (as
// Reconstruct Service asks) and presses OK.
inline void ChooseService(const char* title, const char* service) {
  constexpr int kServiceList = 4138;
  auto dialog = [&] {
    HWND found = FindWindowA("#32770", title);
    return found && IsWindowVisible(found) ? found : nullptr;
  };
  ASSERT_TRUE(TurnUntil([&] { return dialog() != nullptr; })) << title;
  HWND list = GetDlgItem(dialog(), kServiceList);
  LRESULT row = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(service));
  ASSERT_NE(row, LB_ERR) << service;
  SendMessageA(list, LB_SETCURSEL, row, 0);
  PostMessageA(dialog(), WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([&] { return dialog() == nullptr; }));
}

// Switches to full menus, which carry the open folder's service commands,
// and waits until the menu item reads text; false when it does not.
inline bool FullMenusShow(int item, const char* text) {
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_FULL_MENUS, 0);
  return TurnUntil([&] {
    char shown[64] = "";
    return GetMenuStringA(GetMenu(g_shell.frame), item, shown, sizeof shown, MF_BYCOMMAND) > 0 &&
           std::string(shown).find(text) != std::string::npos;
  });
}

// Ends a script: the frame closes, answering No to its questions (such as
// a connection for what the outbasket still holds).
inline void CloseAnsweringNo() {
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDNO; };
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

// The lines of <data>host\engine.log, each an engine's start.
inline size_t EngineStarts(const std::string& data) {
  const std::string log = testfs::ReadWholeFile(data + "host\\engine.log");
  size_t n = 0;
  for (char c : log) n += c == '\n';
  return n;
}

// button: 1 (Connect), 4420 (Actions Only) or 4415 (Manual). Empty when the
// run is over, else what it waits for.
inline std::string ConnectThroughWindow(const std::string& data, const std::vector<std::string>& services, int button,
                                 DWORD timeoutMs = 180000) {
  constexpr int kServices = 4187;
  auto window = [] { return FindWindowExA(g_shell.mdiClient, nullptr, "Corrin Pale", nullptr); };
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_CONNECT, 0);
  if (!TurnUntil([&] { return window() != nullptr; })) return "Connect opened no window";
  HWND list = GetDlgItem(window(), kServices);
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  for (const std::string& service : services) {
    const LRESULT row =
        SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(service.c_str()));
    if (row == LB_ERR) return service + " is not offered";
    SendMessageA(list, LB_SETSEL, TRUE, row);
  }
  SendMessageA(window(), WM_COMMAND, MAKEWPARAM(kServices, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  const size_t before = EngineStarts(data);
  PostMessageA(GetDlgItem(window(), button), BM_CLICK, 0, 0);
  bool started = false, unlocked = false, imported = false;
  TurnUntil(
      [&] {
        if (HWND review = FindWindowExA(g_shell.mdiClient, nullptr, "Marrowfold", nullptr))
          PostMessageA(review, WM_COMMAND, IDOK, 0);
        started = EngineStarts(data) >= before + services.size();
        unlocked = !testfs::FileExists(data + "connect.lck");
        imported = ImportQueueEmpty();
        return started && unlocked && imported;
      },
      timeoutMs);
  if (!started) return "the engines did not start: " + testfs::ReadWholeFile(data + "host\\engine.log");
  if (!unlocked) return "the connection's lock stayed";
  return imported ? "" : "the import queue stayed";
}

}  // namespace framescript

#include "tests/support/frame_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <filesystem>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "shell/startup.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace framescript {
namespace {

LPVOID g_loopFiber = nullptr;
LPVOID g_scriptFiber = nullptr;
bool g_scriptDone = false;
void (*g_script)() = nullptr;

BOOL CALLBACK CollectText(HWND w, LPARAM text) {
  char part[512] = "";
  GetWindowTextA(w, part, sizeof part);
  if (*part) *reinterpret_cast<std::string*>(text) += std::string(" | ") + part;
  return TRUE;
}

// Nothing answers a box once the script has ended, so one left open (a
// script that stopped at a failure, a question on closing) would hold the
// program until the test's time runs out: it fails the test by its text and
// is cancelled instead.
BOOL CALLBACK CancelLeftBox(HWND w, LPARAM) {
  static std::vector<HWND> reported;
  char name[16] = "";
  GetClassNameA(w, name, sizeof name);
  if (std::strcmp(name, "#32770") != 0 || !IsWindowVisible(w)) return TRUE;
  if (std::find(reported.begin(), reported.end(), w) == reported.end()) {
    reported.push_back(w);
    std::string text;
    CollectText(w, reinterpret_cast<LPARAM>(&text));
    EnumChildWindows(w, CollectText, reinterpret_cast<LPARAM>(&text));
    ADD_FAILURE() << "a box was open after the script ended" << text;
  }
  PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

void CALLBACK ScriptTick(HWND, UINT, UINT_PTR, DWORD) {
  static bool inside = false;
  if (g_scriptDone) {
    EnumThreadWindows(GetCurrentThreadId(), CancelLeftBox, 0);
    return;
  }
  if (inside || !g_app.startupComplete || !g_shell.frame) return;
  inside = true;
  SwitchToFiber(g_scriptFiber);
  inside = false;
}

void CALLBACK ScriptMain(LPVOID) {
  g_script();
  g_scriptDone = true;
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
  for (;;) SwitchToFiber(g_loopFiber);
}

}  // namespace

void Turn() { SwitchToFiber(g_loopFiber); }

void Turns(int n) {
  for (int i = 0; i < n; ++i) Turn();
}

namespace {
BOOL CALLBACK AnswerNo(HWND w, LPARAM) {
  char name[16] = "";
  GetClassNameA(w, name, sizeof name);
  if (std::strcmp(name, "#32770") == 0 && IsWindowVisible(w)) PostMessageA(w, WM_COMMAND, IDNO, 0);
  return TRUE;
}
}  // namespace

void AnswerStartupBox() {
  EnumThreadWindows(GetCurrentThreadId(), AnswerNo, 0);
  Turns(5);
}

bool RunScripted(const char* commandLine, void (*script)()) {
  g_script = script;
  g_scriptDone = false;
  char current[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof current, current);
  testproc::KeepDebugReportSmall(current);
  g_loopFiber = ConvertThreadToFiber(nullptr);
  if (!g_loopFiber) return false;
  g_scriptFiber = CreateFiber(256 * 1024, ScriptMain, nullptr);
  if (!g_scriptFiber) return false;
  UINT_PTR timer = SetTimer(nullptr, 0, 20, ScriptTick);
  RunProgram(GetModuleHandleA(nullptr), commandLine, SW_SHOWNORMAL);
  KillTimer(nullptr, timer);
  return g_scriptDone;
}

std::string TestProgramDirectory() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string here = self;
  return here.substr(0, here.rfind('\\') + 1);
}

std::string ViewText() {
  WrxFieldRec field{};
  field.size = sizeof field;
  const long count = GetWrxField(g_browser.view, &field) ? field.lineCount : 0;
  std::string text;
  char line[2048];
  for (long l = 0; l < count && l < 40; ++l)
    if (GetWrxLine(g_browser.view, l, line, sizeof line, nullptr, 0) >= 0) text += std::string(line) + "\n";
  return text;
}

ViewPlace FindInView(const char* text) {
  WrxFieldRec field{};
  field.size = sizeof field;
  const long count = GetWrxField(g_browser.view, &field) ? field.lineCount : 0;
  char line[2048];
  for (long l = 0; l < count; ++l) {
    if (GetWrxLine(g_browser.view, l, line, sizeof line, nullptr, 0) < 0) continue;
    if (const char* at = std::strstr(line, text)) return {l, static_cast<int>(at - line)};
  }
  return {};
}

namespace {

// The demos this test program made, removed when all its tests passed (a
// failed run keeps them to be looked at): a demo a whole suite shares is in
// use until the last test.
class DemoRemover : public ::testing::EmptyTestEventListener {
 public:
  // The program run in this process still holds a removed demo's directory
  // at the end, so it stays, empty, until a later run takes it away; a
  // failed run's demo is not empty and stays.
  static void RemoveEmptyDemos(const std::string& here) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((here + "data*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryA((here + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }

  static void Add(const std::string& dir) {
    static DemoRemover* remover = nullptr;
    if (!remover) {
      remover = new DemoRemover;  // the listener list owns it
      ::testing::UnitTest::GetInstance()->listeners().Append(remover);
    }
    remover->dirs_.push_back(dir);
  }

  void OnTestProgramEnd(const ::testing::UnitTest& run) override {
    if (!run.Passed()) return;
    for (const std::string& dir : dirs_) {
      std::error_code error;
      std::filesystem::remove_all(dir, error);
    }
  }

 private:
  std::vector<std::string> dirs_;
};

}  // namespace

std::string MakeDemoBesideProgram(const char* mkdemoExe, const char* import32Exe, std::string* data) {
  const std::string here = TestProgramDirectory();
  DemoRemover::RemoveEmptyDemos(here);
  *data = here + "data" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount()) + "\\";
  if (!CreateDirectoryA(data->c_str(), nullptr)) return "cannot make " + *data;
  DemoRemover::Add(*data);
  const std::string mkdemo = testwin::WindowsPath(mkdemoExe), import = testwin::WindowsPath(import32Exe);
  // No backslash before a closing quote: it would escape the quote.
  const std::string dir = data->substr(0, data->size() - 1);
  if (testproc::RunAndWait(mkdemo.c_str(), "mkdemo \"" + dir + "\" \"" + import + "\"") != 0) return "mkdemo failed";
  if (!testfs::WriteWholeFile(here + "fenwold.ini", "[Fenwold]\r\nPath=" + *data + "\r\n"))
    return "cannot write fenwold.ini";
  return std::string();
}

}  // namespace framescript

/*
 * Starts and ends other programs for the tests. Launch wraps CreateProcessA with one retry. Run
 * and RunAndWait wait for the exit code. StartProgramFrameInJob starts pl32.exe suspended, places
 * it in a job, resumes it and polls for its frame. Program keeps one such run with its job: Stop
 * ends the program itself, and the destructor also ends whatever else is in the job before closing
 * it.
 */
#include "tests/support/process.h"

#include <windows.h>

#include <cstdio>

#include "tests/support/window_fixture.h"

namespace testproc {

std::string Launch(const char* exe, const std::string& commandLine, DWORD flags, const char* dir,
                   PROCESS_INFORMATION* process, const STARTUPINFOA* startup) {
  STARTUPINFOA start = {};
  if (startup) start = *startup;
  start.cb = sizeof start;
  std::string reason;
  // The second attempt follows a half-second pause. Each failure is printed to stderr, and the
  // reason returned is the last one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt) Sleep(500);
    std::string line = commandLine;  // CreateProcess may write into it
    if (CreateProcessA(exe, line.data(), nullptr, nullptr, FALSE, flags, nullptr, dir, &start, process))
      return std::string();
    const DWORD error = GetLastError();
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                   nullptr);
    reason = "cannot start " + commandLine + " in " + (dir ? dir : "the current directory") + ": error " +
             std::to_string(error) + " " + text;
    std::fprintf(stderr, "%s\n", reason.c_str());
  }
  return reason;
}

Exit Run(const char* exe, const std::string& commandLine, const char* dir) {
  Exit exit;
  PROCESS_INFORMATION pi = {};
  // On a failed start the Exit keeps started false and code 0, with only the reason filled in.
  exit.error = Launch(exe, commandLine, 0, dir, &pi);
  if (!exit.error.empty()) return exit;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  exit.started = true;
  exit.code = code;
  return exit;
}

long RunAndWait(const char* exe, const std::string& commandLine, const char* dir) {
  const Exit exit = Run(exe, commandLine, dir);
  return exit.started ? long(exit.code) : -1;
}

void KeepDebugReportSmall(const std::string& dirOnDrive) {
  // Only a path that begins with a drive letter and colon is handled: "C:\t\" gives
  // "C:\debug.txt".
  if (dirOnDrive.size() < 3 || dirOnDrive[1] != ':') return;
  const std::string report = dirOnDrive.substr(0, 3) + "debug.txt";
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(report.c_str(), GetFileExInfoStandard, &data)) return;
  // A nonzero high size word means over 4 GB, so that file is deleted too; below 1,000,000 bytes
  // the report stays.
  if (data.nFileSizeHigh || data.nFileSizeLow >= 1000000) DeleteFileA(report.c_str());
}

HWND StartProgramFrame(const std::string& dir, const std::string& words, PROCESS_INFORMATION* process) {
  return StartProgramFrameInJob(dir, words, process, nullptr);
}

HWND StartProgramFrameInJob(const std::string& dir, const std::string& words, PROCESS_INFORMATION* process,
                            HANDLE job) {
  KeepDebugReportSmall(dir);
  const std::string line = "\"" + dir + "pl32.exe\" " + words;
  // Started suspended so the job assignment lands before the program can run or start anything.
  if (!Launch(nullptr, line, CREATE_SUSPENDED, dir.c_str(), process).empty()) return nullptr;
  if (job) AssignProcessToJobObject(job, process->hProcess);  // without it the program still runs
  ResumeThread(process->hThread);
  // The title uses only the first word: "demo secret /NOBMP" gives "Pelmora:demo".
  const std::string title = "Pelmora:" + words.substr(0, words.find(' '));
  const DWORD begun = GetTickCount();
  while (GetTickCount() - begun < testtime::Scaled(60000)) {
    if (HWND frame = testwin::VisibleWindowOf(process->dwProcessId, "PL", title.c_str())) return frame;
    // The 20 ms wait paces the poll and also notices an early end, which is reported with its exit
    // code.
    if (WaitForSingleObject(process->hProcess, 20) != WAIT_TIMEOUT) {
      DWORD code = 0;
      GetExitCodeProcess(process->hProcess, &code);
      std::fprintf(stderr, "%s ended with %lu before its frame showed\n", line.c_str(), static_cast<unsigned long>(code));
      return nullptr;
    }
  }
  // Past the scaled minute, the program is left running in *process for the caller to end.
  return nullptr;
}

void EndProgram(PROCESS_INFORMATION* process) {
  if (!process->hProcess) return;
  // Only a program still running is terminated (exit code 99), and the wait after that is bounded.
  if (WaitForSingleObject(process->hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process->hProcess, 99);
    WaitForSingleObject(process->hProcess, testtime::Scaled(30000));
  }
  // The handles are closed and the structure zeroed, so a second call returns at once and Running
  // sees no program.
  CloseHandle(process->hProcess);
  CloseHandle(process->hThread);
  *process = {};
}

Program::~Program() {
  // The program itself goes first, through Stop. The job then ends whatever the program started,
  // and the wait lasts up to 10 seconds for no active process, or until the query fails.
  Stop();
  if (!job_) return;
  TerminateJobObject(job_, 99);
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
  testwin::WaitUntil(
      [&] {
        return !QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr) ||
               info.ActiveProcesses == 0;
      },
      10000);
  CloseHandle(job_);
}

HWND Program::Start(const std::string& dir, const std::string& words) {
  // Any previous run is ended first; the job is created once and reused by later starts.
  Stop();
  if (!job_) job_ = CreateJobObjectA(nullptr, nullptr);
  frame_ = StartProgramFrameInJob(dir, words, &process_, job_);
  // Looked up once here; Child and ActiveChild return null when no client was found.
  client_ = frame_ ? FindWindowExA(frame_, nullptr, "MDIClient", nullptr) : nullptr;
  return frame_;
}

bool Program::Running() const {
  return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

HWND Program::Find(const char* className, const char* titlePart) const {
  return testwin::VisibleWindowOf(process_.dwProcessId, className, titlePart);
}

HWND Program::Child(const char* className) const {
  return client_ ? FindWindowExA(client_, nullptr, className, nullptr) : nullptr;
}

HWND Program::ActiveChild() const {
  return client_ ? reinterpret_cast<HWND>(SendMessageA(client_, WM_MDIGETACTIVE, 0, 0)) : nullptr;
}

void Program::Idle() const {
  if (!process_.hProcess) return;
  const DWORD bound = testtime::Scaled(5000);
  WaitForInputIdle(process_.hProcess, bound);  // the start-up's first wait: later ones return at once
  if (!frame_) return;
  // A window is painted only once no posted message or input waits before
  // the paint: a corner of the frame marked and seen painted again says the
  // program took everything posted to it so far. A sent message would be
  // answered ahead of those.
  RECT corner = {0, 0, 1, 1};
  // A hidden frame, or a failed invalidate, skips straight to the sent WM_NULL.
  if (IsWindowVisible(frame_) && InvalidateRect(frame_, &corner, FALSE)) {
    const DWORD start = GetTickCount();
    while (GetUpdateRect(frame_, nullptr, FALSE) && Running() && GetTickCount() - start < bound) Sleep(2);
  }
  // The paint, and what the loop does after it, end before the program asks
  // for a message again; only then is a sent message answered.
  DWORD_PTR answer = 0;
  // The answer itself is ignored; the call is only a wait, bounded by the same scaled 5 seconds.
  SendMessageTimeoutA(frame_, WM_NULL, 0, 0, SMTO_NORMAL, bound, &answer);
}

bool Program::Close(DWORD timeoutMs) {
  if (!process_.hProcess) return false;
  // Stop forces an end when the program did not exit in time, so the result tells only whether it
  // ended on its own.
  PostMessageA(frame_, WM_CLOSE, 0, 0);
  const bool ended = WaitForSingleObject(process_.hProcess, testtime::Scaled(timeoutMs)) == WAIT_OBJECT_0;
  Stop();
  return ended;
}

}  // namespace testproc

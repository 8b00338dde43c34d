// The scheduler program's stand-in. It records its command line in
// plschd32.log beside itself. With a readable /INI= file that lists jobs it
// keeps running as a scheduler: it holds <data>plschd.lck exclusively (the
// program's test for a running scheduler), runs each job at its time and each
// title the program appends to <data>plschd.dat at once, by starting
// "pl32.exe sched sched /connect=<Services>" from its own directory and waiting,
// and logs every run to plschd32.log.
//
// It is a windowed program as the real one is: its window "Scheduler" says
// that it runs, its jobs and the last run, and its message loop waits for
// input at once, so a program that started it with WinExec (which waits
// until the new program is idle) goes on at once. Closing the window ends it.
//
// Jobs: [Scheduler Job%d] of the INI file, 1 to [Scheduler Settings]
// "Job Count" (at most 10): Title, Services, At ("HH:MM").
// <data>plschd.ctl steers it for tests, one "key=value" a line: now=HH:MM
// (the clock), quit (ends it).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Job {
  std::string title, services, at;
  std::string lastRunMinute;  // the clock's minute of the last timed run
};

// Where this program and its log are, found once at start.
std::string g_programDir;
std::string g_logPath;

// What the window shows and the timer works on.
struct Scheduler {
  std::string data;  // the data directory, with its separator
  std::vector<Job> jobs;
  std::string lastRun = "none yet";
  bool busy = false;  // a job runs: the timer's turns wait for it
};
Scheduler g_scheduler;
HWND g_window = nullptr;
constexpr UINT_PTR kTickTimer = 1;

void Log(const std::string& line) {
  FILE* log = std::fopen(g_logPath.c_str(), "a");
  if (!log) return;
  std::fprintf(log, "%s\n", line.c_str());
  std::fclose(log);
}

std::string ReadText(const std::string& path) {
  std::string text;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return text;
  char block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
  std::fclose(file);
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The value of a switch "/NAME=" of the command line, quoted or not.
std::string Switch(const char* commandLine, const char* name) {
  const char* found = std::strstr(commandLine, name);
  if (!found) return "";
  bool quoted = found > commandLine && found[-1] == '"';
  const char* at = found + std::strlen(name);
  const char* end = at;
  while (*end && *end != (quoted ? '"' : ' ')) ++end;
  return std::string(at, end);
}

std::vector<Job> ReadJobs(const std::string& ini) {
  std::vector<Job> jobs;
  int count = GetPrivateProfileIntA("Scheduler Settings", "Job Count", 0, ini.c_str());
  if (count > 10) count = 10;
  for (int n = 1; n <= count; ++n) {
    char section[32], value[512];
    std::snprintf(section, sizeof section, "Scheduler Job%d", n);
    Job job;
    GetPrivateProfileStringA(section, "Title", "", value, sizeof value, ini.c_str());
    job.title = value;
    GetPrivateProfileStringA(section, "Services", "", value, sizeof value, ini.c_str());
    job.services = value;
    GetPrivateProfileStringA(section, "At", "", value, sizeof value, ini.c_str());
    job.at = value;
    if (!job.title.empty()) jobs.push_back(job);
  }
  return jobs;
}

void RunJob(const Job& job, const char* why) {
  std::string command = "\"" + g_programDir + "pl32.exe\" sched sched /connect=" + job.services;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, g_programDir.c_str(), &si, &pi)) {
    Log("run " + job.title + " (" + why + "): cannot start: " + command);
    return;
  }
  // The window stays alive while the job runs: it repaints, and closing it
  // ends the scheduler once the job is over.
  bool quitting = false;
  int quitCode = 0;
  while (!quitting && MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quitting = true;
        quitCode = static_cast<int>(msg.wParam);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (quitting) WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  Log("run " + job.title + " (" + why + "): " + command + " exit " + std::to_string(code));
  g_scheduler.lastRun = job.title + " (" + why + "), exit " + std::to_string(code);
  if (g_window) InvalidateRect(g_window, nullptr, TRUE);
  if (quitting) PostQuitMessage(quitCode);  // for the main loop, once the job is over
}

// Takes the titles the program queued and empties the file; the program
// opens it exclusively, so a busy file is tried again next turn.
std::vector<std::string> TakeRunNowTitles(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char block[4096];
  DWORD got = 0;
  while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) text.append(block, got);
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  CloseHandle(file);
  return Lines(text);
}

std::string ClockMinute(const std::string& control) {
  for (const std::string& line : Lines(control))
    if (line.compare(0, 4, "now=") == 0) return line.substr(4);
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", now.wHour, now.wMinute);
  return text;
}

// One turn of the scheduler: the control file, the jobs due at this minute,
// the titles the program asked to run now.
void Tick(HWND window) {
  if (g_scheduler.busy) return;
  g_scheduler.busy = true;
  const std::string& data = g_scheduler.data;
  std::string control = ReadText(data + "plschd.ctl");
  for (const std::string& entry : Lines(control))
    if (entry == "quit") {
      DestroyWindow(window);
      return;
    }
  std::string minute = ClockMinute(control);
  for (Job& job : g_scheduler.jobs) {
    if (job.at == minute && job.lastRunMinute != minute) {
      job.lastRunMinute = minute;
      RunJob(job, ("at " + minute).c_str());
    }
  }
  for (const std::string& title : TakeRunNowTitles(data + "plschd.dat")) {
    bool found = false;
    for (const Job& job : g_scheduler.jobs)
      if (job.title == title) {
        RunJob(job, "now");
        found = true;
        break;
      }
    if (!found) Log("no job titled " + title);
  }
  g_scheduler.busy = false;
}

void Draw(HWND window, HDC dc) {
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  std::string lines = "The Scheduler is running.\n";
  for (const Job& job : g_scheduler.jobs) lines += job.title + " at " + (job.at.empty() ? "no set time" : job.at) + "\n";
  lines += "Last run: " + g_scheduler.lastRun;
  RECT area;
  GetClientRect(window, &area);
  InflateRect(&area, -8, -8);
  DrawTextA(dc, lines.c_str(), -1, &area, DT_LEFT | DT_TOP | DT_NOPREFIX);
}

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  Draw(window, dc);
  EndPaint(window, &paint);
}

// A picture of the window asked for by another program.
void PrintClient(HWND window, HDC dc) {
  RECT area;
  GetClientRect(window, &area);
  FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
  Draw(window, dc);
}

void OnDestroy(HWND window) {
  KillTimer(window, kTickTimer);
  g_window = nullptr;
  PostQuitMessage(0);
}

LRESULT CALLBACK SchedulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: SetTimer(window, kTickTimer, 200, nullptr); return 0;
    case WM_TIMER:
      if (wParam == kTickTimer) Tick(window);
      return 0;
    case WM_PAINT: Paint(window); return 0;
    case WM_PRINTCLIENT: PrintClient(window, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_DESTROY: OnDestroy(window); return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateSchedulerWindow(HINSTANCE instance, int show) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = SchedulerWndProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = "Plschd Scheduler";
  if (!RegisterClassA(&windowClass)) return nullptr;
  const int lines = static_cast<int>(g_scheduler.jobs.size()) + 2;
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "Scheduler", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 320, 70 + lines * 16, nullptr, nullptr, instance, nullptr);
  if (window) ShowWindow(window, show);
  return window;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  char* slash = std::strrchr(path, '\\');
  if (!slash) return 1;
  g_programDir.assign(path, slash + 1);
  g_logPath = g_programDir + "plschd32.log";
  const char* line = commandLine ? commandLine : "";
  Log(line);

  std::string ini = Switch(line, "/INI=");
  size_t cut = ini.find_last_of("\\/");
  if (ini.empty() || cut == std::string::npos) return 0;
  g_scheduler.data = ini.substr(0, cut + 1);
  g_scheduler.jobs = ReadJobs(ini);
  if (g_scheduler.jobs.empty()) return 0;
  HANDLE lock = CreateFileA((g_scheduler.data + "plschd.lck").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    Log("another scheduler is running");
    return 1;
  }
  g_window = CreateSchedulerWindow(instance, show);
  if (!g_window) {
    Log("no window");
    CloseHandle(lock);
    return 1;
  }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  CloseHandle(lock);
  Log("ended");
  return 0;
}

// The scheduler program's stand-in. It records its command line in
// plschd32.log beside itself. With a readable /INI= file that lists jobs it
// keeps running as a scheduler: it holds <data>plschd.lck exclusively (the
// program's test for a running scheduler), runs each job at its time and each
// title the program appends to <data>plschd.dat at once, by starting
// "pl32.exe sched sched /connect=<Services>" from its own directory and waiting,
// and logs every run to plschd32.log.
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

std::string g_programDir;
std::string g_logPath;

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
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  Log("run " + job.title + " (" + why + "): " + command + " exit " + std::to_string(code));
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

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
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
  std::string data = ini.substr(0, cut + 1);
  std::vector<Job> jobs = ReadJobs(ini);
  if (jobs.empty()) return 0;
  HANDLE lock = CreateFileA((data + "plschd.lck").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    Log("another scheduler is running");
    return 1;
  }
  for (;;) {
    std::string control = ReadText(data + "plschd.ctl");
    bool quit = false;
    for (const std::string& entry : Lines(control))
      if (entry == "quit") quit = true;
    if (quit) break;
    std::string minute = ClockMinute(control);
    for (Job& job : jobs) {
      if (job.at == minute && job.lastRunMinute != minute) {
        job.lastRunMinute = minute;
        RunJob(job, ("at " + minute).c_str());
      }
    }
    for (const std::string& title : TakeRunNowTitles(data + "plschd.dat")) {
      bool found = false;
      for (const Job& job : jobs)
        if (job.title == title) {
          RunJob(job, "now");
          found = true;
          break;
        }
      if (!found) Log("no job titled " + title);
    }
    Sleep(200);
  }
  CloseHandle(lock);
  Log("ended");
  return 0;
}

#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/child_process.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/fileio.h"
#include "core/folder_paths.h"
#include "core/profile_write.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/text1252.h"
#include "msgbase/prune_rules.h"
#include "online/outbasket.h"
#include "online/schedule.h"
#include "online/scheduler.h"
#include "online/script_cmd.h"
#include "resources/command_ids.h"

namespace {

void LocalToday(JobDate* date) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  date->year = now.wYear;
  date->month = now.wMonth - 1;
  date->mday = now.wDay;
  date->yday =
      static_cast<int>(CalendarDayNumber(now.wYear, now.wMonth, now.wDay) - CalendarDayNumber(now.wYear, 1, 1));
  date->wday = now.wDayOfWeek;
}

// The whole file; false when it cannot be read.
bool ReadFileText(const std::string& path, std::string* text) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char block[8192];
  size_t got;
  text->clear();
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) text->append(block, got);
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// Without blanks at either end and a pair of quotes around it.
std::string Unquoted(std::string text) {
  text = TrimmedBlanks(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

// [Last Updated] of sched.ini: values by lower-cased key, as the profile
// calls would find them.
std::map<std::string, std::string> ReadStampSection(const std::string& path) {
  std::vector<char> section(16384);
  DWORD length = 0;
  for (;;) {
    length =
        GetPrivateProfileSectionA("Last Updated", section.data(), static_cast<DWORD>(section.size()), path.c_str());
    if (length + 2 < section.size() || section.size() >= (1u << 24)) break;
    section.resize(section.size() * 4);
  }
  std::map<std::string, std::string> values;
  for (DWORD i = 0; i < length && section[i];) {
    const std::string line = section.data() + i;
    i += static_cast<DWORD>(line.size()) + 1;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    values.emplace(LowerText1252(Unquoted(line.substr(0, equals))), Unquoted(line.substr(equals + 1)));
  }
  return values;
}

}  // namespace

const SchedulerHooks kDefaultSchedulerHooks = {LocalToday, [](const char*) { return std::string(); }};
// A seam for the whole process, replaced by tests.
SchedulerHooks g_schedulerHooks = kDefaultSchedulerHooks;

void CopyUserJob(const char* service, const char* file) {
  std::string jobPath = DataDirPath({service, file});
  std::string text;
  if (!ReadFileText(jobPath, &text)) return;
  if (IsEarlierJobForm(text)) {
    char note[512];
    std::snprintf(note, sizeof note, "%s",
                  "This version of %PROGRAM% requires you to re-enter any scheduled actions you have.");
    ExpandTextMacros(note, sizeof note);
    if (g_app.unattended)
      DebugLogF("scheduler: %s: %s\n", jobPath.c_str(), note);
    else
      msgwarn(note);
    DeleteFileA(jobPath.c_str());
    return;
  }
  if (text.empty()) return;
  FILE* actions = fopen_alock(DataDirPath({service, (std::string(service) + ".bsc").c_str()}).c_str(), 0);
  if (!actions) return;
  if (text.back() != '\n') text += "\r\n";
  bool ok = std::fwrite(text.data(), 1, text.size(), actions) == text.size() && std::fflush(actions) == 0;
  fileclose(actions);
  if (!ok) DebugLogF("scheduler: could not append %s\n", jobPath.c_str());
}

void RunDueJobs(const char* service) {
  std::string list;
  if (!service || !ReadFileText(DataDirPath({service, "schedule.lis"}), &list)) return;
  std::vector<ScheduledJob> jobs = ParseScheduleList(list);
  if (jobs.empty()) return;
  std::string stamps = DataDirPath({service, "sched.ini"});
  JobDate today;
  g_schedulerHooks.now(&today);
  JobDayNumbers now = DayNumbersOf(today);
  // The stamps are read in one go: a run may ask for hundreds.
  const std::map<std::string, std::string> stampValues = ReadStampSection(stamps);
  auto stampOf = [&](const std::string& key, JobDate* date) {
    const auto found = stampValues.find(LowerText1252(key));
    const std::string value = found == stampValues.end() ? std::string() : found->second;
    bool read = ParseJobStamp(value, date);
    JobDayNumbers last = read ? DayNumbersOf(*date) : JobDayNumbers{};
    DebugLogF("[Last Updated] %s, lastdone=%lu, today=%lu, week=%lu, lastweek=%lu\n", key.c_str(),
              static_cast<unsigned long>(last.day), static_cast<unsigned long>(now.day),
              static_cast<unsigned long>(now.week), static_cast<unsigned long>(last.week));
    return read;
  };
  // The action files are read once for the run; what the run queues is
  // added to the index, so a later job finds it as a fresh read would.
  ScriptActionIndex queued;
  bool indexed = false;
  for (const DueJobAction& job : PlanDueJobs(service, jobs, today, stampOf)) {
    if (job.kind == DueJobAction::kUserJob) {
      CopyUserJob(service, job.userJobFile.c_str());
      indexed = false;  // the job file's entries are read with the files again
      WriteProfileKey("Last Updated", job.stampKey.c_str(), FormatJobStamp(today).c_str(), stamps.c_str());
      continue;
    }
    if (job.checkQueued) {
      if (!indexed) queued = LoadScriptActionIndex(service);
      indexed = true;
      if (queued.Has(job.scriptTitle.c_str(), job.findArg.c_str(), "")) continue;
    }
    // Queued for the service's placeholder folder, which any command may name.
    AddFolderScriptCmdTitled(service, "?/?", job.command.c_str(), job.scriptTitle.c_str());
    if (indexed) queued.AddEntry(job.scriptTitle.c_str(), job.findArg.c_str());
  }
}

void RunSchedulerJobNow(int job) {
  if (!HasRight(RIGHT_CONNECT)) return;
  char item[201] = "";
  HMENU menu = g_app.mainWindow ? GetMenu(g_app.mainWindow) : nullptr;
  if (menu) GetMenuStringA(menu, IDM_SCHEDULED_JOB_FIRST + job - 1, item, sizeof item, MF_BYCOMMAND);
  std::string title;
  for (const char* c = item; *c; ++c)
    if (*c != '&') title += *c;
  // The menu shows "<n> <title>": the scheduler knows the job by its title.
  size_t blank = title.find(' ');
  title = blank == std::string::npos ? title : title.substr(blank + 1);
  if (title.empty()) return;

  if (!g_app.dataDir[0]) {
    char note[MAX_PATH + 96];
    std::snprintf(note, sizeof note, "Unable to find path: %splschd.lck.\n\nUse Explorer to connect to network device.",
                  g_app.dataDir);
    msgwarn(note);
    return;
  }
  std::string lock = DataDirPath({"plschd.lck"});
  // The running scheduler holds its lock file alone: opening it here means
  // it is not running.
  HANDLE probe = CreateFileA(lock.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    if (!askyesno("The Scheduler isn't currently running.\n\nDo you want to start it ?")) return;
    StartScheduler();
  }
  // The scheduler empties the file as it takes the titles: a busy file is
  // tried a while before the request is given up, and then the user is told.
  std::string queue = DataDirPath({"plschd.dat"});
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 50 && file == INVALID_HANDLE_VALUE; ++attempt) {
    file = CreateFileA(queue.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Sleep(100);
  }
  bool ok = file != INVALID_HANDLE_VALUE;
  if (ok) {
    std::string line = title + "\n";
    DWORD wrote = 0;
    ok = SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
         WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr) && wrote == line.size();
    CloseHandle(file);
  }
  if (!ok) {
    char note[MAX_PATH + 96];
    std::snprintf(note, sizeof note, "Unable to pass the job '%s' to the Scheduler (%s).", title.c_str(),
                  queue.c_str());
    msgwarn(note);
  }
}

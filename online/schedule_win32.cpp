#include <windows.h>

#include <cstdio>
#include <string>

#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/fileio.h"
#include "core/folder_paths.h"
#include "core/resstr.h"
#include "msgbase/prune_rules.h"
#include "online/outbasket.h"
#include "online/schedule.h"
#include "online/scheduler.h"
#include "online/script_cmd.h"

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

std::string ServicePath(const char* service, const std::string& name) { return DataDirPath({service, name.c_str()}); }

}  // namespace

const SchedulerHooks kDefaultSchedulerHooks = {LocalToday};
SchedulerHooks g_schedulerHooks = kDefaultSchedulerHooks;

void CopyUserJob(const char* service, const char* file) {
  std::string jobPath = ServicePath(service, file);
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
  FILE* actions = fopen_alock(ServicePath(service, std::string(service) + ".bsc").c_str(), 0);
  if (!actions) return;
  if (text.back() != '\n') text += "\r\n";
  bool ok = std::fwrite(text.data(), 1, text.size(), actions) == text.size() && std::fflush(actions) == 0;
  fileclose(actions);
  if (!ok) DebugLogF("scheduler: could not append %s\n", jobPath.c_str());
}

void RunDueJobs(const char* service) {
  std::string list;
  if (!service || !ReadFileText(ServicePath(service, "schedule.lis"), &list)) return;
  std::vector<ScheduledJob> jobs = ParseScheduleList(list);
  if (jobs.empty()) return;
  std::string stamps = ServicePath(service, "sched.ini");
  JobDate today;
  g_schedulerHooks.now(&today);
  JobDayNumbers now = DayNumbersOf(today);
  auto stampOf = [&](const std::string& key, JobDate* date) {
    char value[128] = "";
    GetPrivateProfileStringA("Last Updated", key.c_str(), "", value, sizeof value, stamps.c_str());
    bool read = ParseJobStamp(value, date);
    JobDayNumbers last = read ? DayNumbersOf(*date) : JobDayNumbers{};
    DebugLogF("[Last Updated] %s, lastdone=%ld, today=%ld, week=%ld, lastweek=%ld\n", key.c_str(), last.day, now.day,
              now.week, last.week);
    return read;
  };
  for (const DueJobAction& job : PlanDueJobs(service, jobs, today, stampOf)) {
    if (job.kind == DueJobAction::kUserJob) {
      CopyUserJob(service, job.userJobFile.c_str());
      WritePrivateProfileStringA("Last Updated", job.stampKey.c_str(), FormatJobStamp(today).c_str(), stamps.c_str());
      continue;
    }
    if (job.checkQueued && FindScriptAction(service, job.scriptTitle.c_str(), job.findArg.c_str(), "")) continue;
    // Queued for the service's placeholder folder, which any command may name.
    AddFolderScriptCmdTitled(service, "?/?", job.command.c_str(), job.scriptTitle.c_str());
  }
}

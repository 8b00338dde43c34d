// Routine jobs of a service: the job list (schedule.lis), the stamps of the
// last runs (sched.ini), when a job is due and what it queues. Portable: the
// files are read and the actions written by the Win32 side.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct SafeWriteHooks;

// A job of schedule.lis: its title and recurrence word.
struct ScheduledJob {
  std::string title;
  std::string recurrence;
};

// The lines with a tab (up to 4096 characters, CR and LF dropped); the rest
// is ignored. Never jobs are kept as read: they are simply never due.
std::vector<ScheduledJob> ParseScheduleList(std::string_view text);
// "title\trecurrence\n" for every job whose recurrence is not Never.
std::string FormatScheduleList(const std::vector<ScheduledJob>& jobs);

// The eleven user-defined job files and their fixed recurrences, in the
// order the window lists them.
struct UserJobFile {
  const char* file;
  const char* recurrence;
};
extern const UserJobFile kUserJobFiles[11];
extern const char kUserJobPrefix[];  // "User defined "

// A calendar date as the stamps hold it.
struct JobDate {
  int year = 0;   // e.g. 2026
  int month = 0;  // 0-11
  int mday = 0;   // 1-31
  int yday = 0;   // 0-365
  int wday = 0;   // 0 Sunday .. 6 Saturday
};

// The "%u %u %u %u %u" value of a stamp; false when it is not five numbers
// or names no real date. A year above 1900 is a full year, else years since
// 1900.
bool ParseJobStamp(std::string_view value, JobDate* date);
std::string FormatJobStamp(const JobDate& date);

// Counts of calendar days, weeks and months: consecutive dates give
// consecutive day numbers across year ends and leap years.
struct JobDayNumbers {
  long day = 0;
  long week = 0;
  long month = 0;
};
JobDayNumbers DayNumbersOf(const JobDate& date);

// True when weekday (0 Sunday .. 6 Saturday; -1 none) falls on a day after
// lastDay up to today. Day numbers are those of DayNumbersOf.
bool WeekdayDueSince(long lastDay, long today, int weekday);

// Whether a job with this recurrence and last run (null: never run, or no
// readable stamp) is due today.
bool IsJobDue(std::string_view recurrence, const JobDate* last, const JobDate& today);

// The key of a job's stamp: its title without a leading "<service>:" and,
// for a library folder ".../L<digit>...", cut at the first "_" after it.
std::string JobKey(std::string_view service, std::string_view title);

// What running one due job asks of the program.
struct DueJobAction {
  enum Kind { kCommand, kUserJob } kind = kCommand;
  std::string command;      // for MakeScriptCmd
  std::string scriptTitle;  // the title the queued entry carries
  std::string findArg;      // the first argument FindScriptAction tests
  bool checkQueued = true;  // false: queued even when already in the files
  std::string userJobFile;  // kUserJob: the job file, stamped at once
  std::string stampKey;     // kUserJob: the key of the stamp to write
};

// The actions of the service's due jobs, in list order, with consecutive
// library-list updates of one forum and one date merged into one command.
// `stampOf(key, &date)` reads a stamp; false when there is none.
std::vector<DueJobAction> PlanDueJobs(std::string_view service, const std::vector<ScheduledJob>& jobs,
                                      const JobDate& today,
                                      const std::function<bool(const std::string& key, JobDate* date)>& stampOf);

// The scheduler window's list: one item per offered job, "title" or, with a
// recurrence, "title\trecurrence".
struct OfferedJobSources {
  std::vector<std::string> whatsNew;     // dvn: the What's New list titles, in order
  std::vector<std::string> folderNames;  // the service's folders, with their service key
};
// The jobs offered for a service, in the window's order: Quorl's built-in
// jobs or Dravenet's What's New lists (up to an empty one or "All What's
// New"), the eleven user-defined jobs, then Dravenet's library folders
// (not "[sysop]") or Quorl's folders marked with the byte 0xFF (not
// ":mail/"), the mark removed.
std::vector<std::string> OfferedJobs(std::string_view service, const OfferedJobSources& sources);
// Every item whose text is a job's title exactly becomes the job's line.
void ApplyScheduleList(std::vector<std::string>* items, const std::vector<ScheduledJob>& jobs);
// The parts of an item.
std::string ItemTitle(std::string_view item);
std::string ItemRecurrence(std::string_view item);  // "" when it has none
bool IsUserDefinedItem(std::string_view item);
// The item with its recurrence set to word; a Never item shows no recurrence.
std::string WithRecurrence(std::string_view item, std::string_view word);
// schedule.lis for the list: every item with a recurrence other than Never.
std::string ScheduleListText(const std::vector<std::string>& items);
// Writes it as a new file that then replaces the old one, so an interrupted
// save leaves the old list or the new one whole; false when it was not saved.
bool WriteScheduleList(const char* path, const std::vector<std::string>& items, const SafeWriteHooks& hooks);

// True when one of the first three lines of a job file begins "!#": a file
// of the earlier form, whose actions can no longer be read.
bool IsEarlierJobForm(std::string_view text);

// phone.dir: "description\tnumber" lines (up to 300 characters), read up to
// the first line without a tab.
std::vector<std::string> ParsePhoneDirectory(std::string_view text);
std::string FormatPhoneDirectory(const std::vector<std::string>& entries);
// Replaces phone.dir the same way.
bool WritePhoneDirectory(const char* path, const std::vector<std::string>& entries, const SafeWriteHooks& hooks);

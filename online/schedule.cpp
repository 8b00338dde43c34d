/*
 * Reads and writes the job list, parses and formats last-run stamps, decides which jobs are due,
 * and turns due jobs into queue actions for the Win32 side. Text is split by ForEachLine. IsJobDue
 * compares the day, week and month counts of DayNumbersOf for today against those of the last run.
 * PlanDueJobs passes each listed job through JobKey, the stamp lookup it is given and IsJobDue,
 * then maps it to a built-in command, a What's New command, a user job, a merged library update or
 * a file-list download. OfferedJobs, ApplyScheduleList and the item helpers build the window's
 * list, which ScheduleListText turns back into job-list text.
 */
#include "online/schedule.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/folder_names.h"
#include "core/safe_write.h"
#include "core/text1252.h"
#include "core/lines.h"
#include "msgbase/prune_rules.h"

// Each file carries its fixed recurrence word; OfferedJobs lists them in this order, with
// kUserJobPrefix before the file name.
const UserJobFile kUserJobFiles[11] = {
    {"ALWAYS.SCX", "Always"}, {"DAILY.SCX", "Daily"},       {"WEEKLY.SCX", "Weekly"},      {"MONTHLY.SCX", "Monthly"},
    {"MONDAY.SCX", "Monday"}, {"TUESDAY.SCX", "Tuesday"},   {"WEDNESDA.SCX", "Wednesday"}, {"THURSDAY.SCX", "Thursday"},
    {"FRIDAY.SCX", "Friday"}, {"SATURDAY.SCX", "Saturday"}, {"SUNDAY.SCX", "Sunday"},
};
// PlanDueJobs and the window strip exactly this many characters from a title to get the job file
// name.
const char kUserJobPrefix[] = "User defined ";

namespace {

// Calls `line` for each line of the text, CR and LF removed, cut at `limit`
// characters (the rest of a longer line is dropped, not read as a line).
template <typename Fn>
void ForEachLine(std::string_view text, size_t limit, Fn line) {
  // A callback that returns false stops the walk, as ParsePhoneDirectory does at its first line
  // without a tab.
  for (std::string_view one : SplitLines(text))
    if (!line(one.substr(0, limit))) return;
}

// The next number of a stamp after its blanks; false when none is there or
// it passes the nine digits of any field.
bool ReadStampField(std::string_view* text, long* value) {
  while (!text->empty() && IsBlankChar(text->front())) text->remove_prefix(1);
  const char* p = text->data();
  // ReadDigits advances p past the digits it reads, so taken counts them and zero means the field
  // holds no digit.
  const uint64_t n = ReadDigits(p, p + text->size());
  const size_t taken = static_cast<size_t>(p - text->data());
  // The bound keeps every field within a long, and because fields are digits only, no value can be
  // negative.
  if (!taken || n > 999999999) return false;
  text->remove_prefix(taken);
  *value = static_cast<long>(n);
  return true;
}

// A month's length is the gap between its first day and the next month's first day; December's
// next month is January of the following year.
int DaysInMonth(int year, int month) {  // month 0-11
  long first = CalendarDayNumber(year, month + 1, 1);
  long next = month == 11 ? CalendarDayNumber(year + 1, 1, 1) : CalendarDayNumber(year, month + 2, 1);
  return static_cast<int>(next - first);
}

// 0 Sunday .. 6 Saturday for a day number (day 0, 1 January 1900, was a Monday).
int WeekdayOf(long day) { return static_cast<int>(((day % 7) + 8) % 7); }

// Returns the index in kDays of the lower-cased word, or -1 when it names no weekday; with -1,
// WeekdayDueSince returns false.
int WeekdayNamed(std::string_view word) {
  static const char* const kDays[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
  std::string lower = LowerText1252(word);
  for (int i = 0; i < 7; ++i)
    if (lower == kDays[i]) return i;
  return -1;
}

// Builds the date part of a library-update command: YYMMDD of the last run, a fixed 0000 and a
// colon. For example, year 2024, month 2, day 5 gives "2403050000:", and no stamp gives ".".
// PlanDueJobs merges updates only when this text matches.
std::string DatePart(const JobDate* last) {
  if (!last) return ".";
  char text[32];
  std::snprintf(text, sizeof text, "%02d%02d%02d0000:", last->year % 100, last->month + 1, last->mday);
  return text;
}

}  // namespace

std::vector<ScheduledJob> ParseScheduleList(std::string_view text) {
  std::vector<ScheduledJob> jobs;
  // Text before the first tab is the title and everything after it is the recurrence, later tabs
  // included. Lines over 4095 characters are cut first.
  ForEachLine(text, 4095, [&](std::string_view line) {
    size_t tab = line.find('\t');
    if (tab != std::string_view::npos)
      jobs.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    return true;
  });
  return jobs;
}

std::string FormatScheduleList(const std::vector<ScheduledJob>& jobs) {
  std::string out;
  for (const ScheduledJob& job : jobs)
    if (!SameText1252(job.recurrence, "Never")) out += job.title + "\t" + job.recurrence + "\n";
  return out;
}

// Reads five numbers in the order year, month, day, day of year, weekday, and any missing field
// fails the whole stamp. For example, "124 2 5 64 2" gives year 2024, month 2 (March), day 5.
bool ParseJobStamp(std::string_view value, JobDate* date) {
  long n[5];
  for (long& field : n)
    if (!ReadStampField(&value, &field)) return false;
  JobDate d;
  d.year = static_cast<int>(n[0] > 1900 ? n[0] : n[0] + 1900);
  d.month = static_cast<int>(n[1]);
  d.mday = static_cast<int>(n[2]);
  d.yday = static_cast<int>(n[3]);
  d.wday = static_cast<int>(n[4]);
  // Only the month and day are checked against the calendar; yday and wday are kept as read.
  if (d.year > 9999 || d.month > 11 || d.mday < 1 || d.mday > DaysInMonth(d.year, d.month)) return false;
  *date = d;
  return true;
}

// Writes the year in full, so a stamp read back takes the above-1900 branch of ParseJobStamp.
std::string FormatJobStamp(const JobDate& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%u %u %u %u %u", static_cast<unsigned>(date.year),
                static_cast<unsigned>(date.month), static_cast<unsigned>(date.mday), static_cast<unsigned>(date.yday),
                static_cast<unsigned>(date.wday));
  return text;
}

JobDayNumbers DayNumbersOf(const JobDate& date) {
  JobDayNumbers numbers;
  numbers.day = CalendarDayNumber(date.year, date.month + 1, date.mday);
  // Rounds down for days before day 0, so days -1 to -7 fall in week -1 instead of sharing week 0
  // with days 0 to 6.
  numbers.week = numbers.day >= 0 ? numbers.day / 7 : (numbers.day - 6) / 7;
  // Counts months since January 1900; for example, March 2024 is 2 + 12 * 124 = 1490.
  numbers.month = date.month + 12L * (date.year - 1900);
  return numbers;
}

// Looks at no more than the seven days after lastDay, which hold each weekday once. If today is
// not after lastDay, the result is false. For example, a last run on a Friday with today the next
// Tuesday is due for Monday but not for Thursday.
bool WeekdayDueSince(long lastDay, long today, int weekday) {
  if (weekday < 0 || weekday > 6) return false;
  for (long day = lastDay + 1; day <= today && day <= lastDay + 7; ++day)
    if (WeekdayOf(day) == weekday) return true;
  return false;
}

bool IsJobDue(std::string_view recurrence, const JobDate* last, const JobDate& today) {
  std::string word = LowerText1252(recurrence);
  if (word == "never") return false;
  if (word == "always") return true;
  JobDayNumbers now = DayNumbersOf(today);
  JobDayNumbers then = last ? DayNumbersOf(*last) : JobDayNumbers{};
  // The check is for a different count, not a later one, so a stamp dated ahead of today also
  // makes the job due.
  if (word == "daily" && (!last || then.day != now.day)) return true;
  if (word == "weekly" && (!last || then.week != now.week)) return true;
  if (word == "monthly" && (!last || then.month != now.month)) return true;
  // Days since the last run against N, signed: an N beyond today's count
  // waits N days rather than wrapping round to "always".
  long every = std::strtol(word.c_str(), nullptr, 10);
  // For example, "3" with a last run on day 100 becomes due on day 104, since 104 - 100 > 3. A
  // word recurrence that was not due reaches this point too; strtol gives it 0 and WeekdayNamed
  // gives it -1, so it ends false.
  if (every > 0 && last && now.day - then.day > every) return true;
  // Any other word with no stamp, an unknown word included, is due.
  if (!last) return true;
  return WeekdayDueSince(then.day, now.day, WeekdayNamed(word));
}

// For example, service "dvn" with title "dvn:forum/L3_x" gives "forum/L3". Only the first "/L"
// followed by a digit counts, and the loop stops there whether or not an underscore follows it. A
// title without the prefix, which is matched case-insensitively, is returned whole.
std::string JobKey(std::string_view service, std::string_view title) {
  std::string prefix = std::string(service) + ":";
  if (!StartsWithNoCase(title, prefix)) return std::string(title);
  std::string key(title.substr(prefix.size()));
  for (size_t at = key.find("/L"); at != std::string::npos; at = key.find("/L", at + 1)) {
    if (at + 2 < key.size() && key[at + 2] >= '0' && key[at + 2] <= '9') {
      size_t cut = key.find('_', at);
      if (cut != std::string::npos) key.erase(cut);
      break;
    }
  }
  return key;
}

// Calls stampOf once per job, in list order. A library update stays pending until a different
// forum or date arrives or the list ends, so it is placed after any other actions planned while it
// was open.
std::vector<DueJobAction> PlanDueJobs(std::string_view service, const std::vector<ScheduledJob>& jobs,
                                      const JobDate& today,
                                      const std::function<bool(const std::string& key, JobDate* date)>& stampOf) {
  static const struct {
    const char* title;
    const char* command;
  } kBuiltIn[] = {{"Refresh Mail Directory", "maildir"},
                  {"Clear Read Mail", "clearmail"},
                  {"Check for FTP", "ftpdown"},
                  {"Read messages from Newsgroups", "useread"}};
  // A single 0xFF byte separates the fields of the "!" commands.
  const std::string sep(1, '\xFF');
  std::vector<DueJobAction> actions;
  struct {
    bool open = false;
    std::string forum, date, libraries;
  } pending;
  // The merged update has checkQueued false, so it is added even when the same command is already
  // in the action files.
  auto flush = [&] {
    if (!pending.open) return;
    DueJobAction update;
    update.command = "!updatelib" + sep + pending.forum + sep + pending.libraries + sep + pending.date;
    update.scriptTitle = "Update Library List";
    update.checkQueued = false;
    actions.push_back(update);
    pending.open = false;
  };

  for (const ScheduledJob& job : jobs) {
    std::string key = JobKey(service, job.title);
    JobDate stamp;
    bool stamped = stampOf(key, &stamp);
    // A job with no readable stamp is treated as never run.
    if (!IsJobDue(job.recurrence, stamped ? &stamp : nullptr, today)) continue;

    DueJobAction action;
    action.scriptTitle = key;
    bool mapped = false;
    for (const auto& builtIn : kBuiltIn) {
      if (SameText1252(key, builtIn.title)) {
        action.command = builtIn.command;
        mapped = true;
        break;
      }
    }
    if (mapped) {
      actions.push_back(action);
    } else if (ContainsNoCase(key, "What's New") || ContainsNoCase(key, "Whats New")) {
      action.command = "!wwhatnw" + sep + key;
      // Removes every exact, case-sensitive "Whats New" from the command. For example, key "Whats
      // New Forum" leaves " Forum" after the separator; a key spelled "What's New" keeps that
      // text.
      for (size_t at; (at = action.command.find("Whats New")) != std::string::npos;) action.command.erase(at, 9);
      actions.push_back(action);
    } else if (StartsWithNoCase(key, kUserJobPrefix)) {
      action.kind = DueJobAction::kUserJob;
      // For example, "User defined DAILY.SCX" gives "DAILY.SCX"; the caller copies the file and
      // writes its stamp.
      action.userJobFile = key.substr(std::strlen(kUserJobPrefix));
      action.stampKey = key;
      actions.push_back(action);
    } else if (service == "dvn") {
      size_t cut = key.find_first_of("/\\ ");
      std::string forum = key.substr(0, cut);
      std::string library = cut == std::string::npos ? "" : key.substr(cut + 1);
      library.erase(std::remove(library.begin(), library.end(), 'L'), library.end());
      std::string date = DatePart(stamped ? &stamp : nullptr);
      // Consecutive library jobs with the same forum and date part join one update, their
      // libraries separated by blanks, for example "3 7".
      if (pending.open && pending.forum == forum && pending.date == date) {
        pending.libraries += " " + library;
      } else {
        flush();
        pending.open = true;
        pending.forum = forum;
        pending.date = date;
        pending.libraries = library;
      }
    } else {
      // Every remaining key is queued as a file-list download, and the key also serves as the find
      // argument of the queued check.
      action.command = "flist " + key;
      action.scriptTitle = "Download flist";
      action.findArg = key;
      actions.push_back(action);
    }
  }
  // Emits a library update that is still open after the last job.
  flush();
  return actions;
}

// Items are bare titles except the user jobs, which carry their fixed recurrence after a tab;
// ApplyScheduleList later adds saved recurrences to the rest. The service names are compared
// case-insensitively here.
std::vector<std::string> OfferedJobs(std::string_view service, const OfferedJobSources& sources) {
  std::vector<std::string> items;
  bool quorl = SameText1252(service, "quorl"), dvn = SameText1252(service, "dvn");
  if (quorl)
    for (const char* title :
         {"Refresh Mail Directory", "Clear Read Mail", "Check for FTP", "Read messages from Newsgroups"})
      items.push_back(title);
  if (dvn)
    for (const std::string& title : sources.whatsNew) {
      // The What's New titles are taken in order, stopping at the first empty one or at the
      // summary title.
      if (title.empty() || title == "All What's New") break;
      items.push_back(title);
    }
  for (const UserJobFile& job : kUserJobFiles)
    items.push_back(std::string(kUserJobPrefix) + job.file + "\t" + job.recurrence);
  const char kMark = '\xFF';
  for (const std::string& name : sources.folderNames) {
    if (!StartsWithNoCase(name, std::string(service) + ":")) continue;
    if (dvn && IsDvnLibraryFolder(name.c_str()) && !ContainsNoCase(name, "[sysop]")) items.push_back(name);
    // Only Quorl folder names that hold the mark byte are offered, and the byte is removed from
    // the shown text.
    if (quorl && name.find(kMark) != std::string::npos && !ContainsNoCase(name, ":mail/")) {
      std::string shown = name;
      shown.erase(std::remove(shown.begin(), shown.end(), kMark), shown.end());
      items.push_back(shown);
    }
  }
  return items;
}

// For each job, only the first item whose text equals its title exactly, with case counting, gets
// the job's line. User items already hold a tab, so they never match and keep their fixed
// recurrence. Jobs whose title is not offered are left out, so a save drops them.
void ApplyScheduleList(std::vector<std::string>* items, const std::vector<ScheduledJob>& jobs) {
  for (const ScheduledJob& job : jobs)
    for (std::string& item : *items)
      if (item == job.title) {
        item = job.title + "\t" + job.recurrence;
        break;
      }
}

// With no tab, npos keeps the whole item as the title.
std::string ItemTitle(std::string_view item) { return std::string(item.substr(0, item.find('\t'))); }

std::string ItemRecurrence(std::string_view item) {
  size_t tab = item.find('\t');
  return tab == std::string_view::npos ? std::string() : std::string(item.substr(tab + 1));
}

bool IsUserDefinedItem(std::string_view item) { return StartsWithNoCase(item, kUserJobPrefix); }

std::string WithRecurrence(std::string_view item, std::string_view word) {
  // Never is matched case-insensitively and leaves only the bare title.
  if (SameText1252(word, "Never")) return ItemTitle(item);
  return ItemTitle(item) + "\t" + std::string(word);
}

std::string ScheduleListText(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items)
    if (item.find('\t') != std::string::npos && item.find("\tNever") == std::string::npos) out += item + "\n";
  return out;
}

namespace {

// The callback reports false when fwrite writes fewer bytes than the text holds.
bool WriteWhole(const char* path, const std::string& text, const SafeWriteHooks& hooks) {
  return WriteFileSafely(
      path, [&](FILE* file) { return std::fwrite(text.data(), 1, text.size(), file) == text.size(); }, hooks);
}

}  // namespace

bool WriteScheduleList(const char* path, const std::vector<std::string>& items, const SafeWriteHooks& hooks) {
  return WriteWhole(path, ScheduleListText(items), hooks);
}

// Stops after the third line or at the first "!#" line. For example, "a\nb\n!#x" is of the earlier
// form, while "a\nb\nc\n!#" is not.
bool IsEarlierJobForm(std::string_view text) {
  int lines = 0;
  bool earlier = false;
  ForEachLine(text, 4095, [&](std::string_view line) {
    if (line.substr(0, 2) == "!#") earlier = true;
    return !earlier && ++lines < 3;
  });
  return earlier;
}

// Lines are cut at 299 characters, and reading stops at the first line without a tab, so nothing
// after a blank line is read.
std::vector<std::string> ParsePhoneDirectory(std::string_view text) {
  std::vector<std::string> entries;
  ForEachLine(text, 299, [&](std::string_view line) {
    if (line.find('\t') == std::string_view::npos) return false;
    entries.emplace_back(line);
    return true;
  });
  return entries;
}

std::string FormatPhoneDirectory(const std::vector<std::string>& entries) {
  std::string out;
  // Each entry is followed by a single LF.
  for (const std::string& entry : entries) out += entry + "\n";
  return out;
}

bool WritePhoneDirectory(const char* path, const std::vector<std::string>& entries, const SafeWriteHooks& hooks) {
  return WriteWhole(path, FormatPhoneDirectory(entries), hooks);
}

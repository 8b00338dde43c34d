/*
 * Tests the scheduler's text formats and its planning. Schedule lists are lines of a title, a tab
 * and a recurrence, and job stamps are five numbers. IsJobDue weighs a recurrence against the last
 * run and today. PlanDueJobs looks up each job's stamp by its JobKey through a callback and turns
 * the due jobs into commands. OfferedJobs, ApplyScheduleList and the item helpers build the
 * scheduler window's list.
 */
#include "online/schedule.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Takes a 1-based month and stores it 0-based, as JobDate keeps it: the stamp "2026 11 11 344 5"
// is 11 December 2026, day 344 counted from 0, and a Friday with Sunday as 0.
JobDate Date(int year, int month1, int mday) {
  JobDate date;
  date.year = year;
  date.month = month1 - 1;
  date.mday = mday;
  return date;
}

// Lines end in \n or \r\n, and the line without a tab and the empty line are skipped. The Never
// job is still read, making three, but FormatScheduleList leaves it out.
TEST(ScheduleList, ReadsTabbedLinesAndWritesAllButNever) {
  auto jobs =
      ParseScheduleList("Refresh Mail Directory\tDaily\r\nno tab here\n\nquorl:news/alt.test\tMonday\nOld\tNever");
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].title, "Refresh Mail Directory");
  EXPECT_EQ(jobs[0].recurrence, "Daily");
  EXPECT_EQ(jobs[1].recurrence, "Monday");
  EXPECT_EQ(jobs[2].title, "Old");
  EXPECT_EQ(FormatScheduleList(jobs), "Refresh Mail Directory\tDaily\nquorl:news/alt.test\tMonday\n");
  // An overlong line is cut, and its rest is not read as a job of its own.
  std::string longLine = std::string(5000, 'x') + "\tDaily\nA\tAlways\n";
  jobs = ParseScheduleList(longLine);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].title, "A");
}

TEST(ScheduleStamp, ReadsFiveNumbersOfARealDate) {
  JobDate date;
  ASSERT_TRUE(ParseJobStamp("2026 11 11 344 5", &date));
  EXPECT_EQ(date.year, 2026);
  EXPECT_EQ(date.month, 11);
  EXPECT_EQ(FormatJobStamp(date), "2026 11 11 344 5");
  ASSERT_TRUE(ParseJobStamp("126 0 1 0 4", &date));  // years since 1900
  EXPECT_EQ(date.year, 2026);
  // Rejected: an empty stamp, four numbers, month 12 (months run 0 to 11), 30 February, a letter,
  // and 29 February of 2025.
  for (const char* bad : {"", "2026 11 11 344", "2026 12 1 0 0", "2026 1 30 0 0", "2026 x 1 0 0", "2025 1 29 0 0"})
    EXPECT_FALSE(ParseJobStamp(bad, &date)) << bad;
  EXPECT_TRUE(ParseJobStamp("2024 1 29 59 4", &date));  // 29 February of a leap year
}

// Weeks begin on Monday: Monday 7 and Saturday 12 December share one, Sunday 6 and Monday 7 do
// not. A number N is due once more than N days have passed: 9 to 12 December is 3, not due; 8 to
// 12 is 4, due. A weekday is due once that day has come since the last run, as the Sunday of 6
// December has by Saturday 12. Fortnightly is never due, and recurrences match in any case.
TEST(ScheduleDue, EachRecurrenceAgainstItsLastRun) {
  struct Case {
    const char* recurrence;
    JobDate last;  // year 0: never run
    JobDate today;
    bool due;
  } cases[] = {
      {"Always", Date(2026, 12, 12), Date(2026, 12, 12), true},
      {"Never", {}, Date(2026, 12, 12), false},
      {"Daily", Date(2026, 12, 12), Date(2026, 12, 12), false},
      {"daily", Date(2026, 12, 11), Date(2026, 12, 12), true},
      {"Daily", {}, Date(2026, 12, 12), true},
      // A leap year's last day and the next first of January are two days.
      {"Daily", Date(2024, 12, 31), Date(2025, 1, 1), true},
      {"Weekly", Date(2026, 12, 7), Date(2026, 12, 12), false},  // Monday and Saturday of one week
      {"Weekly", Date(2026, 12, 6), Date(2026, 12, 7), true},    // Sunday, then Monday
      {"Monthly", Date(2026, 12, 1), Date(2026, 12, 31), false},
      {"Monthly", Date(2026, 11, 30), Date(2026, 12, 1), true},
      {"3", Date(2026, 12, 9), Date(2026, 12, 12), false},
      {"3", Date(2026, 12, 8), Date(2026, 12, 12), true},
      // An N beyond the count of days waits; it is not due every time.
      {"99999", Date(2026, 12, 1), Date(2026, 12, 12), false},
      {"99999", {}, Date(2026, 12, 12), true},
      // 7 December 2026 is a Monday.
      {"Monday", Date(2026, 12, 7), Date(2026, 12, 12), false},
      {"Monday", Date(2026, 12, 7), Date(2026, 12, 14), true},
      {"Monday", Date(2026, 12, 6), Date(2026, 12, 7), true},
      {"Sunday", Date(2026, 11, 1), Date(2026, 12, 12), true},
      {"Fortnightly", Date(2026, 11, 1), Date(2026, 12, 12), false},
  };
  for (const Case& c : cases) {
    // Year 0 marks a job that never ran, passed as no last date.
    const JobDate* last = c.last.year ? &c.last : nullptr;
    EXPECT_EQ(IsJobDue(c.recurrence, last, c.today), c.due)
        << c.recurrence << " last " << c.last.year << "-" << c.last.month + 1 << "-" << c.last.mday;
  }
}

// The service prefix goes in any case. A Dravenet library title, L and digits then a name, is cut
// to forum/L3; Lib_x is kept, and a title without the prefix is kept whole.
TEST(ScheduleKeys, ServicePrefixAndLibraryNameAreDropped) {
  EXPECT_EQ(JobKey("dvn", "dvn:forum/L3_Name_x"), "forum/L3");
  EXPECT_EQ(JobKey("dvn", "DVN:forum/Lib_x"), "forum/Lib_x");
  EXPECT_EQ(JobKey("dvn", "forum/L3_Name"), "forum/L3_Name");
  EXPECT_EQ(JobKey("quorl", "quorl:news/alt.test"), "news/alt.test");
}

TEST(SchedulePlan, DueJobsBecomeTheirCommands) {
  const std::string ff(1, '\xFF');
  std::map<std::string, JobDate> stamps = {
      {"Refresh Mail Directory", Date(2026, 12, 12)},  // done today
      {"forum/L3", Date(2026, 12, 1)},
      {"forum/L5", Date(2026, 12, 1)},
      {"forum/L7", Date(2026, 12, 2)},
  };
  // Looks up a stamp by job key; false means the job never ran.
  auto stampOf = [&](const std::string& key, JobDate* date) {
    auto found = stamps.find(key);
    if (found == stamps.end()) return false;
    *date = found->second;
    return true;
  };
  std::vector<ScheduledJob> jobs = {
      {"Refresh Mail Directory", "Daily"}, {"Clear Read Mail", "Always"},    {"Dravenet Whats New", "Always"},
      {"User defined DAILY.SCX", "Daily"}, {"dvn:forum/L3_Games", "Always"}, {"dvn:forum/L5_Tools", "Always"},
      {"dvn:forum/L7_Misc", "Always"},     {"dvn:other/L1_Docs", "Always"},  {"Old job", "Never"},
  };
  // Refresh Mail Directory ran today and Old job is Never, so seven jobs are due. L3 and L5 share
  // 1 December and fold into one update, L7 gets its own, and other/L1, never stamped, has "." for
  // its date: six actions.
  auto actions = PlanDueJobs("dvn", jobs, Date(2026, 12, 12), stampOf);
  ASSERT_EQ(actions.size(), 6u);
  EXPECT_EQ(actions[0].command, "clearmail");
  EXPECT_EQ(actions[0].scriptTitle, "Clear Read Mail");
  EXPECT_TRUE(actions[0].checkQueued);
  EXPECT_EQ(actions[1].command, "!wwhatnw" + ff + "Dravenet ");
  EXPECT_EQ(actions[2].kind, DueJobAction::kUserJob);
  EXPECT_EQ(actions[2].userJobFile, "DAILY.SCX");
  EXPECT_EQ(actions[2].stampKey, "User defined DAILY.SCX");
  // One forum and one date: one update naming both libraries.
  EXPECT_EQ(actions[3].command, "!updatelib" + ff + "forum" + ff + "3 5" + ff + "2612010000:");
  EXPECT_EQ(actions[3].scriptTitle, "Update Library List");
  EXPECT_FALSE(actions[3].checkQueued);
  EXPECT_EQ(actions[4].command, "!updatelib" + ff + "forum" + ff + "7" + ff + "2612020000:");
  EXPECT_EQ(actions[5].command, "!updatelib" + ff + "other" + ff + "1" + ff + ".");

  // Other services fetch a folder's file list, tested against what is queued.
  actions = PlanDueJobs("quorl", {{"quorl:files/tools", "Always"}}, Date(2026, 12, 12), stampOf);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].command, "flist files/tools");
  EXPECT_EQ(actions[0].scriptTitle, "Download flist");
  EXPECT_EQ(actions[0].findArg, "files/tools");
}

TEST(SchedulerWindowList, OffersEachServicesJobsAndKeepsTheirRecurrences) {
  OfferedJobSources sources;
  sources.whatsNew = {"Dravenet Whats New", "Games What's New", "All What's New", "Never shown"};
  sources.folderNames = {"dvn:games/L3_Arcade",   "dvn:games/L4_[sysop] tools", "dvn:games/chat",
                         "quorl:files\xFF/tools", "quorl:mail/de\xFFmo",        "quorl:chat/general"};
  // Dravenet gets two of the What's New entries, the 11 user-defined job files with fixed
  // recurrences, and only the L3 library of its folders. Quorl gets four fixed jobs first and only
  // files/tools, its 0xFF byte removed.
  auto dvn = OfferedJobs("dvn", sources);
  ASSERT_EQ(dvn.size(), 2u + 11u + 1u);
  EXPECT_EQ(dvn[0], "Dravenet Whats New");
  EXPECT_EQ(dvn[1], "Games What's New");
  EXPECT_EQ(dvn[2], "User defined ALWAYS.SCX\tAlways");
  EXPECT_EQ(dvn[12], "User defined SUNDAY.SCX\tSunday");
  EXPECT_EQ(dvn[13], "dvn:games/L3_Arcade");
  auto quorl = OfferedJobs("quorl", sources);
  ASSERT_EQ(quorl.size(), 4u + 11u + 1u);
  EXPECT_EQ(quorl[0], "Refresh Mail Directory");
  EXPECT_EQ(quorl.back(), "quorl:files/tools");
  EXPECT_EQ(OfferedJobs("net", sources).size(), 11u);

  // Each item named in the saved list gets a tab and its recurrence; Gone job matches nothing and
  // is dropped.
  ApplyScheduleList(&quorl, ParseScheduleList("Clear Read Mail\tMonday\nquorl:files/tools\t3\nGone job\tDaily\n"));
  EXPECT_EQ(quorl[1], "Clear Read Mail\tMonday");
  EXPECT_EQ(quorl.back(), "quorl:files/tools\t3");
  EXPECT_EQ(ItemRecurrence(quorl[1]), "Monday");
  EXPECT_EQ(ItemRecurrence(quorl[0]), "");
  EXPECT_TRUE(IsUserDefinedItem(quorl[4]));
  EXPECT_FALSE(IsUserDefinedItem(quorl[1]));

  quorl[0] = WithRecurrence(quorl[0], "Daily");
  quorl[1] = WithRecurrence(quorl[1], "Never");
  EXPECT_EQ(quorl[0], "Refresh Mail Directory\tDaily");
  EXPECT_EQ(quorl[1], "Clear Read Mail");
  // Saved: every job with a recurrence, the user-defined files' fixed ones too.
  std::string saved = ScheduleListText(quorl);
  EXPECT_EQ(saved.find("Refresh Mail Directory\tDaily\n"), 0u);
  EXPECT_EQ(saved.find("Clear Read Mail"), std::string::npos);
  EXPECT_NE(saved.find("User defined DAILY.SCX\tDaily\n"), std::string::npos);
  EXPECT_NE(saved.find("quorl:files/tools\t3\n"), std::string::npos);
}

// The earlier form has !# starting one of the first three lines; on the fourth it does not count.
TEST(ScheduleUserJobs, TheEarlierFormIsKnownByItsFirstThreeLines) {
  EXPECT_TRUE(IsEarlierJobForm("!#old\nx\n"));
  EXPECT_TRUE(IsEarlierJobForm("a\r\nb\r\n!#old\r\n"));
  EXPECT_FALSE(IsEarlierJobForm("a\nb\nc\n!#late\n"));
  EXPECT_FALSE(IsEarlierJobForm(";-; id:\tann type:\tscript\nMailDir\n"));
}

TEST(PhoneDirectory, ReadsUpToTheFirstLineWithoutATab) {
  // Reading stops at broken, so Later, though it has a tab, is dropped.
  auto entries = ParsePhoneDirectory("Home\t555 0100\r\nWork\t555 0199\nbroken\nLater\t1\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1], "Work\t555 0199");
  EXPECT_EQ(FormatPhoneDirectory(entries), "Home\t555 0100\nWork\t555 0199\n");
  EXPECT_TRUE(ParsePhoneDirectory("").empty());
  EXPECT_EQ(FormatPhoneDirectory({}), "");
}

}  // namespace

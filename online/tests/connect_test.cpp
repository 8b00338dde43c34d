// Connections end to end under Wine: actions queued in two services leave
// through our engine program, what it confirmed leaves the outbasket, and
// its report reaches the folders through our import program. Then the same
// with the engine failing, files locked and runs killed at every step: each
// action is confirmed once or still queued, and nothing is sent twice.
#include <gtest/gtest.h>

#include "tests/support/process.h"
#include <windows.h>

#include <ras.h>
#include <raserror.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/debuglog.h"
#include "core/folder_lookup.h"
#include "core/ras_records.h"
#include "core/rights.h"
#include "core/settings.h"
#include "core/user_settings.h"
#include "msgbase/change_detect.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_text.h"
#include "msgbase/message_ops.h"
#include "msgbase/tests/topic_fixture.h"
#include "online/connect.h"
#include "online/outbasket.h"
#include "online/schedule.h"
#include "online/scheduler.h"
#include "online/script_cmd.h"
#include "online/tests/run_child.h"

namespace {

constexpr char kDate[] = "Thu, 10 Dec 2026 14:00";

std::string Dir(const char* exe) {
  std::string path = exe;
  return path.substr(0, path.find_last_of("\\/") + 1);
}

std::string Post(const char* folder, const char* body) {
  std::string text = body;
  return ";-; id:\tann type:\tedit\r\nMessageStart: 1.0\r\nbSay: yes\r\nszFolders: " + std::string(folder) +
         "\r\nszSubject: subject\r\nBody: " + std::to_string(text.size()) + "\r\n" + text + "\r\nMessageEnd:\r\n";
}

std::string Mail(const char* to, const char* body) {
  std::string text = body;
  return ";-; id:\tann type:\tedit\r\nMessageStart: 1.0\r\nbMailing: yes\r\nszSubject: subject\r\nTo: " +
         std::string(to) + "\r\nBody: " + std::to_string(text.size()) + "\r\n" + text + "\r\nMessageEnd:\r\n";
}

std::string PostWithAttachment(const char* folder, const char* body, const std::string& attachment) {
  std::string text = body;
  return ";-; id:\tann type:\tedit\r\nMessageStart: 1.0\r\nbSay: yes\r\nszFolders: " + std::string(folder) +
         "\r\nszSubject: subject\r\nAttachments: " + attachment + "\r\nBody: " + std::to_string(text.size()) + "\r\n" +
         text + "\r\nMessageEnd:\r\n";
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

std::vector<std::string> s_importStarts;

class ConnectTest : public TopicFixture {
 protected:
  void SetUp() override {
    TopicFixture::SetUp();
    // Like the runs of a program left alone: no question waits on anyone.
    g_hconf.warned = false;
    lstrcpynA(g_app.userName, "ann", sizeof g_app.userName);
    lstrcpynA(g_main.exePathExpanded, Dir(TERM32_EXE).c_str(), sizeof g_main.exePathExpanded);
    g_main.replyBackups = 2;
    g_user.reviewBeforeConnect = 0;
    g_userRights.administratorMode = true;
    s_importStarts.clear();
    savedImport_ = g_importProgram;
    g_importProgram.start = [](const char* line, UINT) -> UINT {
      s_importStarts.push_back(line);
      return 33;
    };
    hooks_ = g_connectHooks;
    engineWait_ = g_engineWaitMs;
    g_connectHooks.runAndWait = RunChildAndWait;
    WriteWholeFile(Path("fenwold.ini"), "[Main]\r\nMessage Path=" + dir_ + "\r\nExe Path=" + Dir(TERM32_EXE) +
                                            "\r\n[Service quorl]\r\nName=ann\r\n");
    MakeDir("host");
    for (const char* service : {"quorl", "net"}) {
      MakeDir(service);
      MakeDir((std::string("host\\") + service).c_str());
      MakeDir((std::string("host\\") + service + "\\waiting").c_str());
    }
    WriteWholeFile(Path("quorl\\quorl.cnf"), "h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\nqBye\nnQuit\n");
    WriteWholeFile(Path("net\\net.cnf"), "h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\n");
  }
  void TearDown() override {
    g_connectHooks = hooks_;
    g_engineWaitMs = engineWait_;
    g_importProgram = savedImport_;
    g_userRights.administratorMode = false;
    ReleaseConnectLock();
    TopicFixture::TearDown();
  }
  void MakeDir(const char* name) { CreateDirectoryA(Path(name).c_str(), nullptr); }
  void Queue(const char* service, const std::string& entries) {
    std::string path = Path(service) + "\\" + service + ".bsc";
    WriteWholeFile(path, ReadWholeFile(path) + entries);
  }
  void Steer(const char* service, const std::string& control) {
    WriteWholeFile(Path("host\\") + service + "\\engine.ctl", control);
  }
  std::string Sent(const char* service) { return ReadWholeFile(Path("host\\") + service + "\\sent.log"); }
  std::string Outbasket(const char* service) { return ReadWholeFile(Path(service) + ".bsc"); }

  ImportProgramSeam savedImport_;
  ConnectHooks hooks_;
  unsigned engineWait_ = 0;
};

// The trace written since it held so many bytes; the whole trace when another
// run on the machine erased it meanwhile (every program shares the file).
std::string TraceSince(const std::string& trace, size_t before) {
  const std::string all = ReadWholeFile(trace);
  return all.size() >= before ? all.substr(before) : all;
}

TEST_F(ConnectTest, RepliesLeaveAndNewMessagesArrive) {
  Queue("quorl", Post("chat/general", "first post") + Post("chat/general", "second post"));
  Queue("net", Post("comp.test", "news post") + Mail("Bob\tbob@y.org", "a mail"));
  Steer("quorl", "confirm=1,3\n");
  Steer("net", "confirm=2\n");
  WriteWholeFile(Path("host\\quorl\\waiting\\1.txt"),
                 NewFolderPragma("chat", "general") +
                     ImportMessageText({"quorl:chat/general", 0, "bob", kDate, 0}, "From the host\r\nhello ann\r\n"));

  Connect(ConnectInteractive, "quorl;net", 1);

  // The Internet engine finds the time zone in the settings.
  char zone[64] = "";
  GetPrivateProfileStringA("Main", "Timezone", "", zone, sizeof zone, Path("fenwold.ini").c_str());
  EXPECT_STREQ(zone, TimeZoneAbbrev());
  EXPECT_NE(zone[0], 0);
  // What was confirmed went once; the rest waits in the outbasket.
  EXPECT_EQ(Count(Sent("quorl"), "first post"), 1);
  EXPECT_EQ(Count(Sent("net"), "a mail"), 1);
  EXPECT_EQ(Count(Outbasket("quorl"), "second post"), 1);
  EXPECT_EQ(Count(Outbasket("quorl"), "first post"), 0);
  EXPECT_EQ(Count(Outbasket("net"), "news post"), 1);
  EXPECT_EQ(Count(Outbasket("net"), "a mail"), 0);
  EXPECT_FALSE(FileExists(Path("quorl\\quorl.bsc")));
  EXPECT_FALSE(FileExists(Path("quorl\\reply.bsc")));
  EXPECT_FALSE(FileExists(Path("quorl\\reply.ebs")));
  EXPECT_FALSE(FileExists(Path("quorl\\msg00001.tmp")));
  EXPECT_TRUE(FileExists(Path("backup\\quorl001.bsc")));
  EXPECT_TRUE(FileExists(Path("backup\\net001.bsc")));
  EXPECT_FALSE(FileExists(Path("connect.lck")));
  // The engines were given the command lines of the run.
  std::string engines = ReadWholeFile(Path("host\\engine.log"));
  EXPECT_NE(engines.find("quorl 1 /INI="), std::string::npos) << engines;
  EXPECT_NE(engines.find("net /INI="), std::string::npos) << engines;
  EXPECT_NE(engines.find("/USER=ann"), std::string::npos) << engines;
  // The quit command ended the Quorl script, after the two posts.
  EXPECT_EQ(Count(Sent("quorl"), "Bye \"3\""), 1) << Sent("quorl");

  // The report is queued once and the import program started.
  LockImportQueue(false);
  int reports = 0;
  for (int i = 0; i < ImportQueue.Count(); i++) {
    auto* e = static_cast<ImportQueueEntry*>(ImportQueue.At(i));
    std::string queued = ImportQueueFilePath(e->path);
    if (queued.size() > 9 && lstrcmpiA(queued.c_str() + queued.size() - 10, "\\quorl.rep") == 0) {
      reports++;
      EXPECT_STREQ(e->kind, "messages");
      EXPECT_EQ(e->flags, 2176u);
    }
  }
  EXPECT_EQ(reports, 1);
  ClearImportQueue();
  ASSERT_FALSE(s_importStarts.empty());

  // Our import program puts the new message into its folder.
  // Started in the data directory, as the program starts it, from the
  // data's drive: the queue names its files without a drive.
  ASSERT_TRUE(CopyFileA(IMPORT32_EXE, Path("import32.exe").c_str(), FALSE));
  std::string command = "import32.exe ann";
  PROCESS_INFORMATION pi = {};
  ASSERT_EQ(testproc::Launch(Path("import32.exe").c_str(), command, 0, dir_.c_str(), &pi), "");
  WaitForSingleObject(pi.hProcess, testtime::Scaled(60000));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ASSERT_EQ(rdconf(0), 1) << ReadWholeFile(Path("import.log"));
  lstrcpynA(g_topic.openName, "quorl:chat/general", sizeof g_topic.openName);
  ASSERT_EQ(logopen(), 1);
  MsgIndexRec* first = getmsghdr(1, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->number, 1);

  // The next run sends what waited, and only that.
  Steer("quorl", "confirm=all\n");
  Steer("net", "confirm=all\n");
  Connect(ConnectInteractive, "quorl;net", 1);
  EXPECT_EQ(Count(Sent("quorl"), "first post"), 1);
  EXPECT_EQ(Count(Sent("quorl"), "second post"), 1);
  EXPECT_EQ(Count(Sent("net"), "news post"), 1);
  EXPECT_EQ(Count(Sent("net"), "a mail"), 1);
  EXPECT_EQ(Outbasket("quorl"), "");
  EXPECT_EQ(Outbasket("net"), "");
}

// Routine jobs: a due built-in job and a user-defined job file are queued
// when the run starts; a second run the same day queues neither again, the
// built-in one because it still waits unconfirmed, the job file because its
// stamp says today.
TEST_F(ConnectTest, DueRoutineJobsAreQueuedOncePerDay) {
  WriteWholeFile(Path("quorl\\quorl.cnf"), "h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\nQ0'Mail Directory' maildir MailDir\\n\nqBye\nnQuit\n");
  WriteWholeFile(Path("quorl\\schedule.lis"),
                 "Refresh Mail Directory\tDaily\nUser defined DAILY.SCX\tDaily\nClear Read Mail\tNever\n");
  WriteWholeFile(Path("quorl\\DAILY.SCX"), Post("chat/general", "from the job file"));
  struct Clock {
    static void Today(JobDate* date) {
      *date = JobDate{};
      date->year = 2026;
      date->month = 11;
      date->mday = 12;
      date->yday = 345;
      date->wday = 6;
    }
  };
  SchedulerHooks saved = g_schedulerHooks;
  g_schedulerHooks.now = Clock::Today;
  g_connectHooks.runDueJobs = RunDueJobs;
  Steer("quorl", "confirm=none\n");

  MessageOpsHooks savedOps = g_messageOpsHooks;
  AddScriptCmdMessageOpsHooks(g_messageOpsHooks);

  Connect(ConnectInteractive, "quorl", 1);
  EXPECT_EQ(Count(Outbasket("quorl"), "script:\tRefresh Mail Directory"), 1) << Outbasket("quorl");
  EXPECT_EQ(Count(Outbasket("quorl"), "from the job file"), 1);
  EXPECT_NE(ReadWholeFile(Path("quorl\\sched.ini")).find("User defined DAILY.SCX=2026 11 12 345 6"), std::string::npos);

  Connect(ConnectInteractive, "quorl", 1);
  EXPECT_EQ(Count(Outbasket("quorl"), "MailDir"), 1) << Outbasket("quorl");
  EXPECT_EQ(Count(Outbasket("quorl"), "from the job file"), 1);
  g_schedulerHooks = saved;
  g_messageOpsHooks = savedOps;
}

TEST_F(ConnectTest, HeldActionsStayAndManualRunsSendNothing) {
  Queue("quorl", Post("chat/general", "live one") +
                     ";#; id:\tann type:\tscript script:\tHeld thing priority:\t50\r\nHeldCommand\r\n");
  Connect(ConnectManual, "quorl", 1);
  EXPECT_EQ(Sent("quorl"), "");
  std::string engines = ReadWholeFile(Path("host\\engine.log"));
  EXPECT_NE(engines.find("quorl manual 1 /INI="), std::string::npos) << engines;
  Connect(ConnectInteractive, "quorl", 1);
  EXPECT_EQ(Count(Sent("quorl"), "live one"), 1);
  EXPECT_EQ(Count(Sent("quorl"), "HeldCommand"), 0);
  EXPECT_EQ(Count(Outbasket("quorl"), ";#; id:\tann type:\tscript script:\tHeld thing"), 1);
  EXPECT_EQ(Count(Outbasket("quorl"), "live one"), 0);
}

// An outbasket whose entries end their lines in CR alone, as another
// program may have written it: every entry goes, and the backup of the run
// holds each of them once.
TEST_F(ConnectTest, EntriesWithCrLineEndsGoAndTheBackupKeepsThem) {
  std::string queued = Post("chat/general", "a post") +
                       ";-; id:\tann type:\tscript script:\tJoin priority:\t50\rJoinConference\rchat/other\r" +
                       ";-; id:\tann type:\tscript script:\tResign priority:\t50\rResignConference\rchat/old\r";
  WriteWholeFile(Path("quorl.bsc"), queued);
  Connect(ConnectInteractive, "quorl", 1);
  std::string sent = Sent("quorl");
  EXPECT_EQ(Count(sent, "a post"), 1) << sent;
  EXPECT_EQ(Count(sent, "JoinConference"), 1) << sent;
  EXPECT_EQ(Count(sent, "ResignConference"), 1) << sent;
  EXPECT_EQ(Outbasket("quorl"), "");
  const std::string backup = ReadWholeFile(Path("backup\\quorl001.bsc"));
  for (const char* entry : {"a post", "JoinConference", "ResignConference"})
    EXPECT_EQ(Count(backup, entry), 1) << entry << "\n" << backup;
}

// The backup of a run holds what the run sends, in its order, with the
// entries the run itself added; the hourglass is down while the engine runs,
// and back for the clean-up after it.
TEST_F(ConnectTest, TheBackupHoldsWhatTheRunSendsAndTheEngineRunsWithoutTheHourglass) {
  WriteWholeFile(Path("fenwold.ini"), ReadWholeFile(Path("fenwold.ini")) + "Fetchmail=1\r\n");
  Queue("quorl", ";-; id:\tann type:\tscript script:\tResign priority:\t10\r\nResignConference\r\nchat/old\r\n" +
                     Post("chat/general", "a post"));
  static int s_busyWhileEngineRuns;
  s_busyWhileEngineRuns = -1;
  g_connectHooks.runAndWait = [](const char* line, int show) -> int {
    s_busyWhileEngineRuns = g_app.busyCount;
    return RunChildAndWait(line, show);
  };
  const int busyBefore = g_app.busyCount;
  Connect(ConnectInteractive, "quorl", 1);
  EXPECT_EQ(s_busyWhileEngineRuns, busyBefore);
  EXPECT_EQ(g_app.busyCount, busyBefore);
  const std::string backup = ReadWholeFile(Path("backup\\quorl001.bsc"));
  EXPECT_EQ(Count(backup, "script:\tFetch Mail"), 1) << backup;
  const std::string sent = Sent("quorl");
  // The order of the backup is the order the engine was given.
  ASSERT_NE(backup.find("ResignConference"), std::string::npos);
  ASSERT_NE(sent.find("ResignConference"), std::string::npos);
  EXPECT_EQ(backup.find("a post") < backup.find("ResignConference"), sent.find("a post") < sent.find("ResignConference"))
      << backup << "\n" << sent;
}

// An attachment that cannot be read (here a path longer than the system
// takes) stops nothing: no box waits for a click, attended or not, the other
// actions go, the action stays queued and the connection's log says why.
TEST_F(ConnectTest, AnUnreadableAttachmentLeavesItsActionQueuedWithoutABox) {
  std::string longPath = dir_ + std::string(300, 'x') + ".txt";
  for (bool unattended : {false, true}) {
    SCOPED_TRACE(unattended ? "unattended" : "attended");
    for (const char* name : {"quorl.bsc", "host\\quorl\\sent.log"}) DeleteFileA(Path(name).c_str());
    Recorded() = UiRecord{};
    Queue("quorl",
          Post("chat/general", "plain post") + PostWithAttachment("chat/general", "post with attachment", longPath));
    g_app.unattended = unattended;
    bool traced = g_app.debugLog;
    g_app.debugLog = true;
    DebugLog("start of the run\n");
    std::string trace = DebugLogPath();
    size_t before = ReadWholeFile(trace).size();
    Connect(ConnectInteractive, "quorl", 1);
    g_app.debugLog = traced;
    g_app.unattended = false;
    EXPECT_TRUE(Recorded().boxes.empty()) << Recorded().boxes.front();
    EXPECT_EQ(Count(Sent("quorl"), "plain post"), 1);
    EXPECT_EQ(Count(Sent("quorl"), "post with attachment"), 0);
    EXPECT_EQ(Count(Outbasket("quorl"), "post with attachment"), 1);
    std::string log = TraceSince(trace, before);
    EXPECT_NE(log.find("Connect(): attachment '" + longPath), std::string::npos) << log;
  }
}

// The run's steps that add the folder information requests and the due jobs
// leave their five trace lines, in order, for each mode that takes them.
TEST_F(ConnectTest, AddingRequestsAndJobsIsTracedInFiveSteps) {
  const bool traced = g_app.debugLog;
  g_app.debugLog = true;
  DebugLog("start of the run\n");
  const std::string trace = DebugLogPath();
  for (int mode : {ConnectInteractive, ConnectActionsOnly, ConnectManual}) {
    SCOPED_TRACE(mode);
    const size_t before = ReadWholeFile(trace).size();
    Connect(mode, "quorl", 1);
    const std::string log = TraceSince(trace, before);
    size_t at = 0;
    for (int step = 1; step <= 5; ++step) {
      // The log's lines end as text lines do here, CR LF.
      const std::string line = "Connect(): Add show + scheduled commands - quorl #" + std::to_string(step) + "\r\n";
      at = log.find(line, at);
      EXPECT_EQ(at == std::string::npos, mode == ConnectManual) << line << log;
      if (at == std::string::npos) at = 0;
    }
  }
  g_app.debugLog = traced;
}

// Each failure of the engine or of the files: whatever happened, the next
// good run leaves every action sent exactly once.
TEST_F(ConnectTest, FailuresNeitherLoseNorRepeatActions) {
  struct Case {
    const char* name;
    const char* control;         // the first run's engine
    const char* blockBody;       // a directory in the way of this body file
    bool lockOutbasket;          // the outbasket file is held while the log is applied
    std::vector<int> sentFirst;  // posts that went in the first run
  } cases[] = {
      {"engine dies at once", "die=start\n", nullptr, false, {}},
      {"engine dies after one, log torn", "die=1\ntorn=yes\n", nullptr, false, {1}},
      {"garbage log", "confirm=none\nextra=abc,,-1,99,2x\n", nullptr, false, {}},
      {"unsorted repeated log", "confirm=1,3\norder=reverse\nrepeat=yes\n", nullptr, false, {1, 3}},
      {"body file cannot be made", "confirm=all\n", "quorl\\msg00002.tmp", false, {1, 3}},
      {"outbasket locked while applying", "confirm=1\n", nullptr, true, {1}},
      {"log cannot be applied (badcmds blocked)", "confirm=2\n", "quorl\\badcmds.bsc", false, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"quorl.bsc", "quorl.bsd", "quorl\\success.log", "quorl\\reply.ebs", "quorl\\success.don",
                             "host\\quorl\\sent.log", "quorl.rep"})
      DeleteFileA(Path(name).c_str());
    Queue("quorl",
          Post("chat/general", "post one") + Post("chat/general", "post two") + Post("chat/general", "post three"));
    Steer("quorl", c.control);
    if (c.blockBody) MakeDir(c.blockBody);
    static HANDLE s_held;
    static std::string s_path;
    s_path = Path("quorl.bsc");
    s_held = nullptr;
    // The lock lasts until the file layer says it is waiting on it.
    if (c.lockOutbasket) {
      g_connectHooks.step = [](const char* name) {
        if (std::string(name) == "report")
          s_held = CreateFileA(s_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      };
      g_ui.setStatusText = [](const char* text) {
        if (s_held && std::string(text).find("Lock error") == 0) {
          CloseHandle(s_held);
          s_held = nullptr;
        }
      };
    }
    Connect(ConnectInteractive, "quorl", 1);
    if (s_held) CloseHandle(s_held);
    g_connectHooks.step = hooks_.step;
    if (c.blockBody) RemoveDirectoryA(Path(c.blockBody).c_str());
    const char* posts[] = {"post one", "post two", "post three"};
    std::string sent = Sent("quorl");
    for (int i = 1; i <= 3; i++) {
      bool went = std::find(c.sentFirst.begin(), c.sentFirst.end(), i) != c.sentFirst.end();
      EXPECT_EQ(Count(sent, posts[i - 1]), went ? 1 : 0) << posts[i - 1] << "\n" << sent;
    }
    Steer("quorl", "confirm=all\n");
    Connect(ConnectInteractive, "quorl", 1);
    sent = Sent("quorl");
    for (const char* post : posts) EXPECT_EQ(Count(sent, post), 1) << post << "\n" << sent;
    EXPECT_EQ(Outbasket("quorl"), "");
  }
}

// An engine that is not in the program directory is named in a box (the
// run's command line kept nothing else to tell by), and everything waits for
// the next run; an unattended run says the same through the information
// folder. Each case is a fresh run with one service's engine away.
TEST_F(ConnectTest, AMissingEngineIsNamedAndTheActionsWait) {
  std::string programs = dir_ + "programs\\";
  CreateDirectoryA(programs.c_str(), nullptr);
  ASSERT_TRUE(CopyFileA(TERM32_EXE, (programs + "term32.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA((Dir(TERM32_EXE) + "inet32.exe").c_str(), (programs + "inet32.exe").c_str(), FALSE));
  lstrcpynA(g_main.exePathExpanded, programs.c_str(), sizeof g_main.exePathExpanded);
  std::vector<std::string>& boxes = Recorded().boxes;
  struct Case {
    const char* service;
    const char* engine;
    const char* name;
  } cases[] = {{"quorl", "term32.exe", "Quorl"}, {"net", "inet32.exe", "Net"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    boxes.clear();
    std::string entries = Post("chat/general", "waits for its engine");
    Queue(c.service, entries);
    std::string moved = programs + c.engine + ".away";
    ASSERT_TRUE(MoveFileA((programs + c.engine).c_str(), moved.c_str()));
    Connect(ConnectInteractive, c.service, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(programs + c.engine), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(std::string("connect to ") + c.name), std::string::npos) << boxes[0];
    EXPECT_EQ(Count(Outbasket(c.service), "waits for its engine"), 1);
    EXPECT_FALSE(FileExists(Path(c.service) + "\\reply.bsc"));
    EXPECT_FALSE(FileExists(Path("connect.lck")));
    EXPECT_EQ(Sent(c.service), "");

    // Back in its place, the engine sends what waited, once.
    ASSERT_TRUE(MoveFileA(moved.c_str(), (programs + c.engine).c_str()));
    boxes.clear();
    Connect(ConnectInteractive, c.service, 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Count(Sent(c.service), "waits for its engine"), 1);
    EXPECT_EQ(Outbasket(c.service), "");
  }

  // Unattended: no box, a notice for the information folder names the file.
  ASSERT_TRUE(MoveFileA((programs + "term32.exe").c_str(), (programs + "term32.exe.away").c_str()));
  Queue("quorl", Post("chat/general", "scheduled"));
  boxes.clear();
  g_app.unattended = true;
  Connect(ConnectInteractive, "quorl", 1);
  g_app.unattended = false;
  EXPECT_TRUE(boxes.empty());
  bool noticed = false;
  LockImportQueue(false);
  for (int i = 0; i < ImportQueue.Count(); i++) {
    auto* e = static_cast<ImportQueueEntry*>(ImportQueue.At(i));
    std::string text = ReadWholeFile(ImportQueueFilePath(e->path));
    if (text.find("!start actions/information") != std::string::npos &&
        text.find(programs + "term32.exe") != std::string::npos)
      noticed = true;
  }
  ClearImportQueue();
  EXPECT_TRUE(noticed);
  EXPECT_EQ(Count(Outbasket("quorl"), "scheduled"), 1);
}

// A run the scheduler started asks nobody: each refusal becomes a message of
// the information folder, which our import program takes in whole.
TEST_F(ConnectTest, ARefusedUnattendedRunLeavesItsMessageInTheInformationFolder) {
  ClearImportQueue();
  g_app.unattended = true;
  Connect(ConnectInteractive, "fax", 1);
  WriteWholeFile(Path("fenwold.ini"), "[Main]\r\nMessage Path=" + dir_ + "\r\nExe Path=" + Dir(TERM32_EXE) + "\r\n");
  g_service.name[0] = 0;  // read again: the user name is gone from the settings
  Connect(ConnectInteractive, "quorl", 1);
  g_app.unattended = false;
  ASSERT_TRUE(CopyFileA(IMPORT32_EXE, Path("import32.exe").c_str(), FALSE));
  PROCESS_INFORMATION pi = {};
  ASSERT_EQ(testproc::Launch(Path("import32.exe").c_str(), "import32.exe ann", 0, dir_.c_str(), &pi), "");
  WaitForSingleObject(pi.hProcess, testtime::Scaled(60000));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const std::string report = ReadWholeFile(Path("import.log"));
  EXPECT_EQ(report.find("not imported"), std::string::npos) << report;
  ASSERT_EQ(rdconf(0), 1) << report;
  SmartPointer record;
  ASSERT_TRUE(findconf(record, "local:actions/information")) << report;
  const ConfRec* folder = static_cast<const ConfRec*>(record.element);
  EXPECT_EQ(folder->last, 2);
  const std::string log = ReadWholeFile(dir_ + std::string(folder->baseName, strnlen(folder->baseName, sizeof folder->baseName)));
  EXPECT_NE(log.find(" currently only supports the sending of faxes."), std::string::npos) << log;
  EXPECT_EQ(log.find("%PROGRAM%"), std::string::npos) << log;
  EXPECT_NE(log.find("Service name and password have not been setup correctly"), std::string::npos) << log;
  EXPECT_EQ(log.find("!end"), std::string::npos) << log;
}

// Subscribed newsgroups become collections of the group and its mode (the
// word between them in confs.sel is not carried); a mode beginning "d" and a
// line without two blanks add none.
TEST_F(ConnectTest, SubscribedNewsgroupsAreCollectedByGroupAndMode) {
  WriteWholeFile(Path("fenwold.ini"), ReadWholeFile(Path("fenwold.ini")) + "[Service net]\r\nNntp Enabled=1\r\n");
  WriteWholeFile(Path("net\\confs.sel"),
                 "  comp.lang.c -000000050 f\nalt.every 0000000000 h all\nalt.dropped 0000000000 d\nno.pointer\n"
                 "one.blank 0\n");

  Connect(ConnectInteractive, "net", 1);

  const std::string sent = Sent("net");
  // The actions are sorted before they leave, so their numbers are not fixed.
  EXPECT_EQ(Count(sent, "\", \"comp.lang.c\", \"f\"\r\n"), 1) << sent;
  EXPECT_EQ(Count(sent, "\", \"alt.every\", \"h all\"\r\n"), 1) << sent;
  EXPECT_EQ(Count(sent, "GetGroupArticles"), 2) << sent;
  for (const char* absent : {"alt.dropped", "no.pointer", "one.blank", "-000000050"})
    EXPECT_EQ(Count(sent, absent), 0) << absent << sent;
}

// A Quorl mail names its recipients as written, each To entry once, repeats
// too; with a copy to oneself the user joins the To list, whose bare user
// names then become Internet addresses by the service's mail domain, each
// address once. A full address stays as it was.
TEST_F(ConnectTest, QuorlMailNamesItsRecipientsByInternetAddressWithACopyToOneself) {
  WritePrivateProfileStringA("Service quorl", "Mail Domains", "@quorl.example @q.example", Path("fenwold.ini").c_str());
  const std::string self = "bSendToSelf: yes\r\nszRealname: Ann\r\nszEmail: ann@x.org\r\n";
  std::string mail = Mail("Bob\tbob", "to a member");
  std::string twice = Mail("Bob\tbob\r\nTo: Sue\tsue@y.org\r\nTo: Bob\tbob", "to the outside");
  std::string copied = Mail("Bob\tbob\r\nTo: Bob\tbob", "with a copy");
  copied.insert(copied.find("To: "), self);
  Queue("quorl", mail + twice + copied);
  Connect(ConnectInteractive, "quorl", 1);
  const std::string sent = Sent("quorl");
  EXPECT_EQ(Count(sent, "AddRecipient \"bob\", \"Bob\", \"to\""), 3) << sent;
  EXPECT_EQ(Count(sent, "AddRecipient \"sue@y.org\", \"Sue\", \"to\""), 1) << sent;
  EXPECT_EQ(Count(sent, "AddRecipient \"bob@quorl.example\", \"Bob\", \"to\""), 1) << sent;
  EXPECT_EQ(Count(sent, "AddRecipient \"ann@x.org\", \"Ann\", \"to\""), 1) << sent;
  EXPECT_EQ(Count(sent, "\"bcc\""), 0) << sent;
  EXPECT_EQ(Outbasket("quorl"), "");
}

// Plain actions never stop the engine script, however many: all of them go
// in one run, and no box says that the rest waits.
TEST_F(ConnectTest, ThousandsOfPlainActionsGoInOneRun) {
  std::string entries;
  for (int i = 1; i <= 2000; i++) {
    const std::string topic = "chat/topic" + std::to_string(i);
    entries += ";-; id:\tann type:\tscript script:\tDownload messages priority:\t90 #:\t" + topic + "\r\nDownload\r\n" +
               topic + "\r\n";
  }
  Queue("quorl", entries);
  std::vector<std::string>& boxes = Recorded().boxes;
  boxes.clear();
  Connect(ConnectInteractive, "quorl", 1);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  const std::string sent = Sent("quorl");
  EXPECT_EQ(Count(sent, "Download \""), 2000);
  EXPECT_EQ(Count(sent, "\"chat/topic2000\""), 1);
  EXPECT_EQ(Outbasket("quorl"), "");
}

// After a news run the spool keeps what is young or not ours, and the spool
// is not left the working directory; a spool directory that cannot be
// entered ends the clean-up with its trace line.
TEST_F(ConnectTest, ANewsRunErasesOnlyOldSpoolFilesOfItsOwnKinds) {
  const bool traced = g_app.debugLog;
  g_app.debugLog = true;
  DebugLog("start of the run\n");
  const std::string trace = DebugLogPath();
  const std::string spool = Path("spool\\");
  CreateDirectoryA(spool.c_str(), nullptr);
  FILETIME now, old;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  t.QuadPart -= 30ULL * 24 * 3600 * 10000000;
  old = {t.LowPart, t.HighPart};
  struct Case {
    const char* name;
    bool aged, kept;
  } cases[] = {{"news1.dat", true, false}, {"SMTP2.dat", true, false}, {"other.dat", true, true},
               {"pop3.dat", false, true},  {"news4.txt", true, true}};
  for (const Case& c : cases) {
    WriteWholeFile(spool + c.name, "x");
    HANDLE h = CreateFileA((spool + c.name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFileTime(h, nullptr, nullptr, c.aged ? &old : &now);
    CloseHandle(h);
  }
  const std::string ini = ReadWholeFile(Path("fenwold.ini"));
  WriteWholeFile(Path("fenwold.ini"), ini + "[Service net]\r\nArchive Delete Age=5\r\nSpool Path=" + spool + "\r\n");
  // The program run after the connection, and the program itself after it,
  // work in the data directory again, not in the spool.
  const std::string savedAfterRun = g_main.virus;
  lstrcpynA(g_main.virus, "afterrun.exe", sizeof g_main.virus);
  static std::string s_afterRunDirectory;
  s_afterRunDirectory.clear();
  g_connectHooks.runAndWait = [](const char* line, int show) -> int {
    if (strcmp(line, "afterrun.exe") != 0) return RunChildAndWait(line, show);
    char where[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof where, where);
    s_afterRunDirectory = where;
    return 1;
  };
  auto sameDirectory = [](std::string a, std::string b) {
    while (!a.empty() && a.back() == '\\') a.pop_back();
    while (!b.empty() && b.back() == '\\') b.pop_back();
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
  };
  Connect(ConnectInteractive, "net", 1);
  lstrcpynA(g_main.virus, savedAfterRun.c_str(), sizeof g_main.virus);
  for (const Case& c : cases)
    EXPECT_EQ(GetFileAttributesA((spool + c.name).c_str()) != INVALID_FILE_ATTRIBUTES, c.kept) << c.name;
  EXPECT_TRUE(sameDirectory(s_afterRunDirectory, dir_)) << s_afterRunDirectory;
  char current[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof current, current);
  EXPECT_TRUE(sameDirectory(current, dir_)) << current;

  WriteWholeFile(Path("fenwold.ini"),
                 ini + "[Service net]\r\nArchive Delete Age=5\r\nSpool Path=" + Path("nowhere\\") + "\r\n");
  const size_t before = ReadWholeFile(trace).size();
  Connect(ConnectInteractive, "net", 1);
  const std::string log = TraceSince(trace, before);
  EXPECT_NE(log.find("DeleteOldDatFiles: Chddrive failed\r\n"), std::string::npos) << log;
  g_app.debugLog = traced;
}

std::string Script(const char* title, const std::vector<std::string>& lines) {
  std::string entry = ";-; id:\tann type:\tscript script:\t" + std::string(title) + " priority:\t50\r\n";
  for (const std::string& line : lines) entry += line + "\r\n";
  return entry;
}

// Our engine answers from the host directory: lists to the paths asked for,
// joins that bring their messages on every run until a resignation, a
// conference's information, and a newsgroup's last messages.
TEST_F(ConnectTest, TheEngineAnswersListsJoinsInformationAndCollections) {
  const std::string list = "Conferences\n--\no chat            Talk about things\n";
  WriteWholeFile(Path("host\\quorl\\conf.lis"), list);
  MakeDir("host\\quorl\\info");
  WriteWholeFile(Path("host\\quorl\\info\\chat.nam"), "Chat\nModerator (s) \tbob\n");
  MakeDir("host\\quorl\\folders");
  MakeDir("host\\quorl\\folders\\chat");
  auto message = [](const char* folder, const char* text) {
    std::string topic = std::string(folder).substr(std::string(folder).find(':') + 1);
    return NewFolderPragma(topic.substr(0, topic.find('/')).c_str(), topic.substr(topic.find('/') + 1).c_str()) +
           ImportMessageText({folder, 0, "bob", kDate, 0}, text);
  };
  WriteWholeFile(Path("host\\quorl\\folders\\chat\\1.txt"), message("quorl:chat/general", "hello from chat\r\n"));
  Queue("quorl", Script("Collect conference list", {"ConferenceList", Path("quorl\\conf.lis")}) +
                     Script("Join and set recent", {"RecentJoin", "50", "chat"}) +
                     Script("Show conference", {"ShowConf", "chat", Path("quorl\\chat.nat")}));

  Connect(ConnectInteractive, "quorl", 1);

  EXPECT_EQ(ReadWholeFile(Path("quorl\\conf.lis")), list);
  EXPECT_EQ(ReadWholeFile(Path("quorl\\chat.nat")), "Chat\nModerator (s) \tbob\n");
  EXPECT_NE(ReadWholeFile(Path("host\\quorl\\member.lis")).find("chat"), std::string::npos);
  EXPECT_EQ(Count(ReadWholeFile(Path("quorl.rep")), "hello from chat"), 1);
  EXPECT_TRUE(FileExists(Path("host\\quorl\\folders\\chat\\delivered\\1.txt")));

  // A member's new message comes with the next run; after a resignation none.
  DeleteFileA(Path("quorl.rep").c_str());
  WriteWholeFile(Path("host\\quorl\\folders\\chat\\2.txt"), message("quorl:chat/general", "second in chat\r\n"));
  Connect(ConnectInteractive, "quorl", 1);
  EXPECT_EQ(Count(ReadWholeFile(Path("quorl.rep")), "second in chat"), 1);
  DeleteFileA(Path("quorl.rep").c_str());
  WriteWholeFile(Path("host\\quorl\\folders\\chat\\3.txt"), message("quorl:chat/general", "third in chat\r\n"));
  Queue("quorl", Script("Resign from conference", {"ResignConf", "chat"}));
  Connect(ConnectInteractive, "quorl", 1);
  EXPECT_EQ(ReadWholeFile(Path("quorl.rep")).find("third in chat"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(Path("host\\quorl\\member.lis")).find("chat"), std::string::npos);

  // net: the groups the local list lacks are added; a pointer of -1 brings
  // the group's last message only.
  WriteWholeFile(Path("fenwold.ini"), ReadWholeFile(Path("fenwold.ini")) + "[Service net]\r\nNntp Enabled=1\r\n");
  WriteWholeFile(Path("net\\conf.lis"), "alt.test 0 0 y Testing\n");
  WriteWholeFile(Path("host\\net\\conf.lis"), "alt.test 0 0 y Testing\ncomp.lang.c 0 0 y The C language\n");
  WriteWholeFile(Path("net\\confs.sel"), "comp.lang.c -000000001 f\n");
  MakeDir("host\\net\\folders");
  MakeDir("host\\net\\folders\\comp.lang.c");
  WriteWholeFile(Path("host\\net\\folders\\comp.lang.c\\1.txt"), message("net:comp/lang/c", "older news\r\n"));
  WriteWholeFile(Path("host\\net\\folders\\comp.lang.c\\2.txt"), message("net:comp/lang/c", "newest news\r\n"));
  Queue("net", Script("Collect the newsgroup list", {"RefreshNewsgroups", Path("net\\conf.lis"), "y", ""}));

  Connect(ConnectInteractive, "net", 1);

  EXPECT_EQ(ReadWholeFile(Path("net\\conf.lis")), "alt.test 0 0 y Testing\ncomp.lang.c 0 0 y The C language\n");
  const std::string news = ReadWholeFile(Path("net.rep"));
  EXPECT_EQ(Count(news, "newest news"), 1) << news;
  EXPECT_EQ(Count(news, "older news"), 0) << news;
}

// A run ended hard at each point of its way: the next run finishes what it
// left, and every action goes exactly once.
TEST_F(ConnectTest, KilledRunsNeitherLoseNorRepeatActions) {
  const char* points[] = {"locked",        "split",           "script",      "engine",  "report",
                          "apply-written", "apply-committed", "apply-moved", "applied", "done"};
  for (const char* point : points) {
    SCOPED_TRACE(point);
    for (const char* name : {"quorl.bsc", "quorl.bsd", "host\\quorl\\sent.log", "quorl.rep"})
      DeleteFileA(Path(name).c_str());
    Queue("quorl", Post("chat/general", "post one") + Post("chat/general", "post two") +
                       ";#; id:\tann type:\tscript script:\tHeld priority:\t5\r\nHeldCommand\r\n" +
                       Post("chat/general", "post three"));
    Steer("quorl", "confirm=1,3\n");
    // No backslash before a closing quote: it would escape the quote.
    std::string data = dir_.substr(0, dir_.size() - 1), programs = Dir(TERM32_EXE);
    programs.pop_back();
    std::string command = "connect_runner.exe \"" + data + "\" \"" + programs + "\" " + point;
    const testproc::Exit killed = testproc::Run(CONNECT_RUNNER_EXE, command);
    ASSERT_TRUE(killed.started) << killed.error;
    EXPECT_EQ(killed.code, 9u) << "the run did not reach " << point;

    // An engine the killed run left running holds its lock until it ends,
    // which takes as long as the machine makes it: waited for, however busy.
    g_engineWaitMs = testtime::Scaled(120000);
    Steer("quorl", "confirm=all\n");
    Connect(ConnectInteractive, "quorl", 1);
    std::string sent = Sent("quorl");
    for (const char* post : {"post one", "post two", "post three"})
      EXPECT_EQ(Count(sent, post), 1) << post << "\n" << sent;
    EXPECT_EQ(Count(sent, "HeldCommand"), 0);
    EXPECT_EQ(Outbasket("quorl"), ";#; id:\tann type:\tscript script:\tHeld priority:\t5\r\nHeldCommand\r\n");
    // The killed run's message bodies do not stay behind.
    std::vector<std::string> bodies;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(Path("quorl\\msg*.tmp").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do bodies.push_back(found.cFileName);
      while (FindNextFileA(search, &found));
      FindClose(search);
    }
    EXPECT_TRUE(bodies.empty()) << bodies.front();
  }
}

// An engine that lives on after its program stopped waiting for it (paused
// part-way): the next connection starts no second engine beside it and gives
// no new one what it may still send; it waits a while and says so. Once the
// engine has ended, each action has gone exactly once.
TEST_F(ConnectTest, AnEngineStillRunningIsNeverJoinedByASecond) {
  // Set however the test ends: a failed one leaves no engine waiting.
  struct ResumeEvent {
    HANDLE handle = CreateEventA(nullptr, TRUE, FALSE, "PelmoraTestEngineResume");
    ~ResumeEvent() {
      SetEvent(handle);
      CloseHandle(handle);
    }
  } resume;
  ASSERT_NE(resume.handle, nullptr);
  HANDLE paused = CreateEventA(nullptr, TRUE, FALSE, "PelmoraTestEnginePaused");
  ASSERT_NE(paused, nullptr);
  Queue("quorl", Post("chat/general", "post one") + Post("chat/general", "post two") +
                     Post("chat/general", "post three"));
  Steer("quorl", "pause=1\npaused=PelmoraTestEnginePaused\nresume=PelmoraTestEngineResume\n");
  std::string data = dir_.substr(0, dir_.size() - 1), programs = Dir(TERM32_EXE);
  programs.pop_back();
  std::string command = "connect_runner.exe \"" + data + "\" \"" + programs + "\" detach";
  PROCESS_INFORMATION pi = {};
  ASSERT_EQ(testproc::Launch(CONNECT_RUNNER_EXE, command, 0, nullptr, &pi), "");
  WaitForSingleObject(pi.hProcess, testtime::Scaled(120000));
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(WaitForSingleObject(paused, 0), WAIT_OBJECT_0) << "the engine did not pause";
  CloseHandle(paused);
  const std::string outbasket = Outbasket("quorl");

  // Its program is gone; the engine holds on. A run that gives up at once.
  std::vector<std::string>& boxes = Recorded().boxes;
  boxes.clear();
  g_engineWaitMs = 0;
  Connect(ConnectInteractive, "quorl", 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("The Quorl engine of another connection is still running"), std::string::npos)
      << boxes[0];
  EXPECT_EQ(Count(ReadWholeFile(Path("host\\engine.log")), "\r\n"), 1) << "a second engine was started";
  EXPECT_EQ(Outbasket("quorl"), outbasket);
  EXPECT_FALSE(FileExists(Path("connect.lck")));

  // Unattended: no box, the notice for the information folder.
  ClearImportQueue();
  g_app.unattended = true;
  Connect(ConnectInteractive, "quorl", 1);
  g_app.unattended = false;
  EXPECT_EQ(boxes.size(), 1u);
  bool noticed = false;
  LockImportQueue(false);
  for (int i = 0; i < ImportQueue.Count(); i++) {
    auto* e = static_cast<ImportQueueEntry*>(ImportQueue.At(i));
    noticed = noticed || ReadWholeFile(ImportQueueFilePath(e->path)).find("is still running") != std::string::npos;
  }
  ClearImportQueue();
  EXPECT_TRUE(noticed);
  EXPECT_EQ(Count(ReadWholeFile(Path("host\\engine.log")), "\r\n"), 1) << "a second engine was started";

  // The engine goes on and ends; the run that waits for it takes what it
  // confirmed, and nothing goes twice.
  SetEvent(resume.handle);
  boxes.clear();
  g_engineWaitMs = testtime::Scaled(120000);
  Connect(ConnectInteractive, "quorl", 1);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  std::string sent = Sent("quorl");
  for (const char* post : {"post one", "post two", "post three"}) EXPECT_EQ(Count(sent, post), 1) << post << "\n" << sent;
  EXPECT_EQ(Outbasket("quorl"), "");
  EXPECT_FALSE(FileExists(Path("quorl\\engine.lck")));
}

// The dial-up library of the first release: it takes only records of its
// own sizes (a list of four connection entries, the short status record) and
// answers with the line's handle where its record keeps it.
HRASCONN const kLine = reinterpret_cast<HRASCONN>(static_cast<uintptr_t>(0x1234));
RASCONNSTATE g_lineState;

DWORD WINAPI ListOneConnection(void* buffer, DWORD* size, DWORD* count) {
  auto* first = static_cast<RasConnRecord*>(buffer);
  if (first->dwSize != sizeof(RasConnRecord) || *size != kRasConnectionsListed * sizeof(RasConnRecord))
    return ERROR_INVALID_SIZE;
  std::memset(first, 0, sizeof *first);
  first->dwSize = sizeof(RasConnRecord);
  first->hrasconn = kLine;
  lstrcpynA(first->szEntryName, "Office", sizeof first->szEntryName);
  *count = 1;
  return 0;
}

DWORD WINAPI StatusOfTheLine(void* connection, void* status) {
  auto* s = static_cast<RasConnStatusRecord*>(status);
  if (s->dwSize != sizeof(RasConnStatusRecord)) return ERROR_INVALID_SIZE;
  if (connection != kLine) return ERROR_INVALID_HANDLE;
  s->rasconnstate = static_cast<uint32_t>(g_lineState);
  return 0;
}

TEST(DialUp, ALineTheSystemListsCountsAsUpOnceConnected) {
  CRasApi saved = g_rasApi;
  g_rasApi = CRasApi();
  g_rasApi.module = GetModuleHandleA(nullptr);  // bound already: Load keeps these
  g_rasApi.enumConnections = ListOneConnection;
  g_rasApi.getConnectStatus = StatusOfTheLine;
  g_lineState = RASCS_Connected;
  EXPECT_EQ(AlreadyConnected(), 1);
  g_lineState = RASCS_Authenticate;
  EXPECT_EQ(AlreadyConnected(), 0) << "a line still dialling is not up";
  g_lineState = RASCS_Disconnected;
  EXPECT_EQ(AlreadyConnected(), 0) << "a line that has dropped is not up";
  g_rasApi = saved;
}

}  // namespace

// Connect: one service after another, its actions gathered, written as the
// engine's script, the engine run, what it confirmed removed, its report
// queued for the import program.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/child_process.h"
#include "app/compose_ops.h"
#include "app/online_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/file_exists.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/ini.h"
#include "core/profile_write.h"
#include "core/resstr.h"
#include "core/safe_write.h"
#include "core/rights.h"
#include "core/service_dirs.h"
#include "core/settings.h"
#include "core/system_helpers.h"
#include "core/text1252.h"
#include "core/user_settings.h"
#include "msgbase/change_detect.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_text.h"
#include "msgbase/message_text.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"
#include "online/connect.h"
#include "online/connect_files.h"
#include "online/connect_window.h"
#include "online/engine_script.h"
#include "online/ghosts.h"
#include "online/outbasket.h"
#include "online/scheduler.h"
#include "resources/command_ids.h"
#include "resources/online_ids.h"

// One connection runs at a time in the process: the services it still has to call.
char g_pendingServices[4096] = "";

namespace {
// One connection at a time: the services it was asked to call.
char s_connectList[400] = "";
}  // namespace

void SetConnectList(const char* services) { StrCopyN(s_connectList, services, sizeof s_connectList - 1); }
const char* ConnectList() { return s_connectList; }
// One connection runs at a time in the process, whichever window started it.
bool g_connectionRunning = false;

// One wait for the whole process; tests shorten it.
unsigned g_engineWaitMs = 30000;

namespace {

int DefaultRunAndWait(const char* commandLine, int showState) { return RunAndWait(commandLine, showState); }
bool NoAbort(const char*) { return false; }
bool ReviewOk(const char*) { return true; }
void NoService(const char*) {}
void NoStep(const char*) {}

}  // namespace

const ConnectHooks kDefaultConnectHooks = {DefaultRunAndWait, NoAbort,   NoAbort,   ReviewOk,
                                           NoService,         NoService, NoService, NoStep};
// A seam for the whole process, replaced by tests.
ConnectHooks g_connectHooks = kDefaultConnectHooks;

namespace {

struct RunState {
  char runList[4096] = "";
  char savedScreenSaver[4096] = "";
  bool exitAfter = false;
};


// Whether this run took the connect lock; one that goes on without it leaves
// the holder's alone.
bool s_runHoldsLock = false;

void ReleaseRunLock() {
  if (s_runHoldsLock) ReleaseConnectLock();
  s_runHoldsLock = false;
}

// The menus, the toolbar and the Connect window see that a connection began
// or ended.
void RefreshCommandStates() {
  g_topicOpenHooks.updateCommandStates();
}

// An open outbasket window is closed first (OK saves what it shows), so that
// neither its list, saved later, nor its lock stands against the run.
void CloseOutbasketWindow() {
  if (HWND window = g_outbasketReview.window)
    SendMessageA(window, WM_COMMAND, g_outbasketReview.lastOk ? IDCANCEL : IDOK, 0);
}

std::string Expanded(const char* text) {
  char expanded[1024];
  snprintf(expanded, sizeof expanded, "%s", text);
  ExpandTextMacros(expanded, sizeof expanded);
  return expanded;
}

void Note(const char* text) { msgwarn(Expanded(text).c_str()); }

// A failure of a command-line run reaches the user as a message of the
// information folder.
void SchedulerNotice(const char* text) {
  char path[MAX_PATH];
  if (!pendingtmpname(path, sizeof path)[0]) return;
  FILE* file = fopen(path, "wb");
  if (!file) return;
  std::string block = SchedulerNoticeBlock(Expanded(text));
  bool ok = fwrite(block.data(), 1, block.size(), file) == block.size();
  if (fclose(file) != 0 || !ok) return;
  QueueImport("local", path, "messages", 2176);
  RunImportProgram();
}

void Refuse(const char* text) {
  if (g_app.unattended)
    SchedulerNotice(text);
  else
    Note(text);
}

void AppendLine(FILE* file, const std::string& text) { fwrite(text.data(), 1, text.size(), file); }

bool IniFlag(const char* service, const char* key) {
  char ini[MAX_PATH], section[64];
  IniFilePath("fenwold.ini", ini, sizeof ini);
  snprintf(section, sizeof section, "Service %s", service);
  return GetPrivateProfileIntA(section, key, 0, ini) != 0;
}

// Collections a run adds for the Internet and Dravenet services.
void AddCollections(const char* service) {
  std::string append = ServiceDir(service) + service + ".bsc";
  FILE* out = fopen_alock(append.c_str(), FO_QUIET);
  if (!out) return;
  if (strcmp(service, "net") == 0 && IniFlag(service, "Nntp Enabled")) {
    FILE* in = fopen((ServiceDir(service) + "confs.sel").c_str(), "r");
    char line[1025];
    while (in && fgets(line, sizeof line, in)) {
      line[strcspn(line, "\r\n")] = 0;
      char* text = line;
      while (*text == ' ') text++;
      char* blank = strchr(text, ' ');
      char* second = blank ? strchr(blank + 1, ' ') : nullptr;
      if (!second) continue;
      *blank = 0;
      const char* rest = second + 1;
      if (rest[0] == 'd') continue;
      // The word between the group and the rest is the engine's to read in
      // confs.sel itself.
      char entry[2400];
      snprintf(entry, sizeof entry,
               ";-; id:\t%s type:\tscript script:\tCollect newsgroup priority:\t90 #:\t%s #:\t%s\n"
               "GetGroupArticles\n%s\n%s\n",
               g_app.userName, text, rest, text, rest);
      AppendLine(out, entry);
    }
    if (in) fclose(in);
  } else if (strcmp(service, "dvn") == 0) {
    // A save of the subscriptions cut short is made whole first (both of its
    // files new), so the collection matches the sections chosen.
    FinishFilesTogether((ServiceDir(service) + "confs.jnl").c_str());
    FILE* in = fopen((ServiceDir(service) + "confs.clt").c_str(), "r");
    char line[4096];
    while (in && fgets(line, sizeof line, in)) AppendLine(out, line);
    if (in) fclose(in);
  }
  fileclose(out);
}

// Earlier "Fetch Mail" entries go (one fetch is enough), then a new one is
// queued when the service fetches mail.
void RenewFetchMail(const char* service) {
  std::string path = DataDirPath(std::string(service) + ".bsc"), bytes;
  if (ReadBytes(path, &bytes)) {
    // Entries as the action file reader sees them, whatever their line ends.
    std::vector<ActionSpan> spans = SplitActionEntries(bytes);
    std::string kept = bytes.substr(0, spans.empty() ? bytes.size() : spans.front().start);
    bool changed = false;
    for (const ActionSpan& span : spans) {
      size_t headerEnd = 0;
      ActionLineEnd(bytes.data(), span.end, span.start, &headerEnd);
      if (bytes.substr(span.start, headerEnd - span.start).find("script:\tFetch Mail") != std::string::npos)
        changed = true;
      else
        kept += bytes.substr(span.start, span.end - span.start);
    }
    if (changed) WriteReplacing(path, kept);
  }
  if (IniFlag(service, "Fetchmail") || IniFlag(service, "Smtp Rx Enabled") || IniFlag(service, "Pop3 Enabled") ||
      IniFlag(service, "Imap Enabled")) {
    FILE* out = fopen_alock((ServiceDir(service) + service + ".bsc").c_str(), FO_QUIET);
    if (out) {
      fprintf(out, ";-; id:\t%s type:\tscript script:\tFetch Mail priority:\t-0\nFetchMail\n", g_app.userName);
      fileclose(out);
    }
  }
}

std::string ServiceDisplayName(const char* service) {
  if (strcmp(service, "dvn") == 0) return "Dravenet";
  char name[64];
  StrCopyN(name, service, sizeof name - 1);
  strlwr_ascii(name);
  FixNameCase(name);
  return name;
}

// The engine program of a service, in the program directory.
std::string EngineProgram(const char* service) {
  char path[MAX_PATH + 16];
  snprintf(path, sizeof path, "%s%s%s.exe", g_main.exePathExpanded, strcmp(service, "net") == 0 ? "inet" : "term",
           "32");
  return path;
}

std::string EngineCommandLine(int mode, const char* service, long number, const char* suffix) {
  char ini[MAX_PATH];
  IniFilePath("fenwold.ini", ini, sizeof ini);
  std::string iniText = strchr(ini, ' ') ? std::string("\"") + ini + "\"" : std::string(ini);
  const char* sched = g_app.unattended ? " /SCHED" : "";
  std::string program = EngineProgram(service);
  char line[2048];
  if (strcmp(service, "net") == 0) {
    snprintf(line, sizeof line, "%s %s /INI=%s /USER=%s%s%s", program.c_str(), service, iniText.c_str(), g_app.userName,
             sched, suffix);
  } else {
    // The settings set the user signed in with ("name/N") tells the engine
    // which of the user's connection settings to take. A blank parts it from
    // the user name before it.
    char uid[40] = "";
    if (g_settingsSet) snprintf(uid, sizeof uid, " /UID=%d", g_settingsSet);
    if (strcmp(service, "dvn") == 0) strcat(uid, " /QVX");
    snprintf(line, sizeof line, "%s %s %s%ld /INI=%s /USER=%s%s%s%s", program.c_str(), service,
             mode == ConnectManual ? "manual " : "", number, iniText.c_str(), g_app.userName, sched, uid, suffix);
  }
  return line;
}

// 0 when the engine ran, else the string that says why it did not. The run
// hands the engine lock over to the engine, which takes it as it starts (and
// does nothing when it cannot).
int RunEngine(const char* service, const std::string& commandLine, HANDLE& lock) {
  std::string program = EngineProgram(service);
  int fault = 0;
  if (!PathExists(program)) {
    fault = IDS_ENGINE_MISSING;
  } else {
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    lock = INVALID_HANDLE_VALUE;
    // The user goes on working in the program while the engine runs.
    EndWait();
    if (!g_connectHooks.runAndWait(commandLine.c_str(), g_app.unattended ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL))
      fault = IDS_ENGINE_NOT_STARTED;
    BeginWait();
  }
  if (fault)
    DebugLogF("Connect(): '%s' %s\n", program.c_str(), fault == IDS_ENGINE_MISSING ? "is missing" : "did not start");
  return fault;
}

void BackupAndErase(const std::string& path) {
  if (!PathExists(path)) return;
  BackupGeneration(path.c_str());
  DeleteFileA(path.c_str());
}

// Steps 10 to 31 for one service; false ends the run.
// The Internet engine reads the time zone from the settings, and dials with
// the entry's remembered user and password when the settings lack them.
void NetDialSettings(const char* service) {
  char ini[MAX_PATH];
  IniFilePath("fenwold.ini", ini, sizeof ini);
  const char* zone = TimeZoneAbbrev();
  if (zone && zone[0]) WriteProfileKey("Main", "Timezone", zone, ini);
  char section[64], entry[260] = "", user[260] = "", password[260] = "";
  std::snprintf(section, sizeof section, "Service %s", service);
  GetPrivateProfileStringA(section, "Ras Entry", "", entry, sizeof entry, ini);
  GetPrivateProfileStringA(section, "Ras Username", "", user, sizeof user, ini);
  GetPrivateProfileStringA(section, "Ras Password", "", password, sizeof password, ini);
  if (entry[0] && (!user[0] || !password[0])) SyncRasDialParams(service, entry);
}

// The mail system's unread mail, through its messaging library, into a file
// for the import program. The mail is marked read only once the file is
// queued; a file that is not queued is removed.
void CollectSystemMail(const char* service) {
  setstatus("Collecting mail...");
  const bool first = strcmp(service, "msmail") == 0;
  char path[MAX_PATH];
  if (pendingtmpname(path, sizeof path)[0]) {
    DeleteFileA(path);
    int result = first ? g_composeOps.collectMapiMail(path) : g_composeOps.collectVimMail(path);
    DebugLogF("Connect(): %s mail collected (%d)\n", service, result);
    if (result == 0 && PathExists(path) && QueueImport(service, path, "inbox", 2056)) {
      if (first)
        g_composeOps.markMapiMailRead();
      else
        g_composeOps.markVimMailRead();
      RunImportProgram();
    } else {
      DeleteFileA(path);
    }
  }
  setstatus("");
}

// The engine lock of the service, waited for while another run's engine
// holds it (an earlier run's whose program ended while the engine paused or
// ran slowly, or another instance's), for at most g_engineWaitMs;
// INVALID_HANDLE_VALUE with *busy set when it stayed taken. Windows stay
// alive meanwhile; no second run starts.
HANDLE AwaitEngineLock(const char* service, bool* busy) {
  HANDLE lock = TakeEngineLock(service, busy);
  if (!*busy) return lock;
  DebugLogF("Connect(): an engine of %s is still running; waiting for it\n", service);
  char text[160];
  snprintf(text, sizeof text, "Waiting for the %s engine of another connection to end...",
           ServiceDisplayName(service).c_str());
  setstatus(text);
  g_connectionRunning = true;
  const DWORD start = GetTickCount();
  while (*busy && GetTickCount() - start < g_engineWaitMs) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
    PumpMessages();
    lock = TakeEngineLock(service, busy);
  }
  g_connectionRunning = false;
  setstatus("");
  return lock;
}

bool RunServiceFiles(int mode, const char* service, long number, HANDLE& engineLock);

bool RunService(int mode, const char* service, long number) {
  DebugLogF("Connect(): servname='%s'\n", service);
  if (strcmp(service, "fax") == 0) {
    Refuse("%PROGRAM% currently only supports the sending of faxes.\n\nPlease use MS Mail to receive faxes.");
    return false;
  }
  if (strcmp(service, "msmail") == 0 || strcmp(service, "ccmail") == 0) {
    CollectSystemMail(service);
    return true;
  }
  if (!rdhconf(service, 0)) return false;
  if (strcmp(service, "net") == 0) NetDialSettings(service);
  LoadServiceSettings(service);
  if (strcmp(service, "net") != 0 && !g_service.name[0]) {
    Refuse("Service name and password have not been setup correctly");
    return false;
  }
  // An engine of another run that still lives would go on sending what this
  // run gives a new engine again: never a second one beside it, and none of
  // its files touched.
  bool busy = false;
  HANDLE engineLock = AwaitEngineLock(service, &busy);
  if (busy) {
    DebugLogF("Connect(): the %s engine of another connection did not end; no engine is started\n", service);
    char text[512];
    snprintf(text, sizeof text,
             "The %s engine of another connection is still running.\n\nLet it finish, or end it, then connect "
             "again: the actions wait in the outbasket until then.",
             ServiceDisplayName(service).c_str());
    Refuse(text);
    return false;
  }
  bool go = RunServiceFiles(mode, service, number, engineLock);
  ReleaseEngineLock(service, engineLock);
  return go;
}

// The run from the recovery of an earlier run's files to the clean-up after
// the engine, under the engine lock.
bool RunServiceFiles(int mode, const char* service, long number, HANDLE& engineLock) {
  // Before any entry moves: what a killed run left is finished first, so
  // the engine's numbers still meet the entries they were given for.
  RecoverConnectFiles(service);
  std::string bsc = DataDirPath(std::string(service) + ".bsc");
  MergeAppendedActions(service);
  if (mode != ConnectManual) {
    DebugLogF("Connect(): Add show + scheduled commands - %s #1\n", service);
    rdhconf(service, 0);
    DebugLogF("Connect(): Add show + scheduled commands - %s #2\n", service);
    g_connectHooks.addShow(service);
    DebugLogF("Connect(): Add show + scheduled commands - %s #3\n", service);
    g_connectHooks.runDueJobs(service);
    DebugLogF("Connect(): Add show + scheduled commands - %s #4\n", service);
    DebugLogF("Connect(): Add show + scheduled commands - %s #5\n", service);
  }
  if (mode == ConnectInteractive && (strcmp(service, "dvn") == 0 || strcmp(service, "net") == 0))
    AddCollections(service);
  if (strcmp(service, "dvn") == 0 || strcmp(service, "quorl") == 0 || strcmp(service, "net") == 0)
    RenewFetchMail(service);
  if (g_connectHooks.callPreProcess(service)) return false;
  if (mode != ConnectManual) SortActions(service);
  if (mode != ConnectManual && g_user.reviewBeforeConnect && !g_app.unattended && !(GetKeyState(VK_SHIFT) & 0x8000) &&
      (!g_pendingServices[0] || (g_main.reserved & 4)) && !g_connectHooks.review(service))
    return false;
  // Two runs never rewrite the same action files, unless the user says so.
  // An outbasket window still open (an edit in it) holds this program's
  // lock, which taking it again would take from the window.
  s_runHoldsLock = !g_outbasketReview.window && TakeConnectLock();
  if (!s_runHoldsLock) {
    if (g_app.unattended) {
      Refuse("Sorry, unable to connect whilst a user is reviewing the outbasket.");
      return false;
    }
    if (!askyesno("Another connection or review may be in progress.\n\nWould you like to continue ?")) return false;
  }
  g_connectHooks.step("locked");
  SetCurrentDirectoryA(g_app.dataDir);
  if (!g_app.unattended && DiskFree() < 2048000.0 && !askyesno("You are running low on disk space;\nContinue ?")) {
    ReleaseRunLock();
    return false;
  }
  // Actions queued since the sort join the end of the file.
  ActionList merged;
  LoadOutbasketFile(&merged, service);
  // The backup holds what this run sends, in the order it goes.
  BackupGeneration(bsc.c_str());
  SplitActionFile(bsc.c_str(), true);
  g_connectHooks.step("split");

  std::string dir = ServiceDir(service), reply;
  if (mode != ConnectManual) ReadBytes(bsc, &reply);
  if (!reply.empty() && reply.back() != '\n') reply += "\r\n";
  rdhconf(service, 0);
  const char* quit = g_hconf.slots ? g_hconf.slots[mode == ConnectActionsOnly ? HCONF_N : HCONF_Q] : "";
  if (mode != ConnectManual && quit[0]) reply += std::string(";-; id:\tend\r\n") + quit + "\r\n";
  if (!WriteReplacing(dir + "reply.bsc", reply)) {
    Refuse("Can't create REPLY.BSC");
    SplitActionFile(bsc.c_str(), false);
    ReleaseRunLock();
    return false;
  }
  g_connectionRunning = true;
  RefreshCommandStates();
  PumpMessages();
  LoadServiceSettings(service);
  int built = BuildReplyScript(service, mode != ConnectActionsOnly);
  g_connectHooks.step("script");
  char suffix[20] = "";
  DialShareSuffix(suffix, service, g_pendingServices);
  std::string commandLine = EngineCommandLine(mode, service, number, suffix);
  DebugLogF("Connect(): Execute '%s'\n", commandLine.c_str());
  int engineFault = 0;
  if (built) {
    engineFault = RunEngine(service, commandLine, engineLock);
  } else {
    DebugLogF("Connect(): no engine script for %s; the engine is not started\n", service);
  }
  // The wait ends with the engine, or earlier (a quit message): an engine
  // that lives on keeps its files as they are, for the run after it.
  if (engineLock == INVALID_HANDLE_VALUE) {
    bool lives = false;
    engineLock = TakeEngineLock(service, &lives);
    if (lives) {
      DebugLogF("Connect(): the %s engine still runs; its files wait for the next connection\n", service);
      g_connectionRunning = false;
      ReleaseRunLock();
      return false;
    }
  }
  g_connectHooks.step("engine");

  std::string report = DataDirPath(std::string(service) + ".rep");
  bool aborted = g_app.cancelTask;
  if (aborted && PathExists(report)) {
    FILE* file = fopen(report.c_str(), "ab");
    if (file) {
      char when[64] = "";
      time_t now = time(nullptr);
      if (struct tm* t = localtime(&now)) strftime(when, sizeof when, "%a, %d %b %Y %H:%M:%S", t);
      fprintf(file, "%s connection Aborted by user at %s\r\n!end\r\n", ServiceDisplayName(service).c_str(), when);
      fclose(file);
    }
  }
  if (PathExists(report)) QueueImport(service, report.c_str(), "messages", 2176);
  PumpMessages();
  g_connectHooks.step("report");
  // What the engine confirmed went out, even when an add-on aborts now.
  bool postAbort = g_connectHooks.callPostProcess(service);
  ApplySuccessLog(service);
  PumpMessages();
  g_connectHooks.step("applied");
  RefreshGhosts();
  PumpMessages();
  // Large logs take a while to copy: the windows keep answering meanwhile.
  BackupAndErase(dir + service + ".log");
  PumpMessages();
  BackupAndErase(dir + service + ".msg");
  PumpMessages();
  if (strcmp(service, "net") == 0) {
    DeleteOldDatFiles(service);
    PumpMessages();
  }
  BackupAndErase(DataDirPath(std::string(service) + ".log"));
  PumpMessages();
  SplitActionFile(bsc.c_str(), false);
  PumpMessages();
  DeleteFileA((dir + "reply.bsc").c_str());
  PumpMessages();
  g_connectionRunning = false;
  ReleaseRunLock();
  g_connectHooks.step("done");
  // Said once the files are in order again and the lock is free.
  if (engineFault) {
    char text[1024];
    snprintf(text, sizeof text, loadstr(engineFault), ServiceDisplayName(service).c_str(),
             EngineProgram(service).c_str());
    Refuse(text);
    return false;
  }
  if (postAbort) {
    Note("Warning!\n\nAn external %PROGRAM% tool has aborted your connection.");
    return false;
  }
  return true;
}

// Takes the done service off the pending list's head; false when the run
// has no next service.
bool NextService(RunState* run) {
  char* list = g_pendingServices;
  char* semi = strchr(list, ';');
  if (!list[0] || !semi || !semi[1]) {
    list[0] = 0;
    return false;
  }
  memmove(list, semi + 1, strlen(semi + 1) + 1);
  if (SameText1252(list, "close")) {
    list[0] = 0;
    run->exitAfter = true;
    return false;
  }
  DebugLogF("Connect(): Start\n");
  return true;
}

void EndSteps(RunState* run) {
  bool virusPerService = strstr(g_main.virus, "%s") != nullptr;
  if (g_main.virus[0] && !virusPerService)
    g_connectHooks.runAndWait(g_main.virus, IsIconic(g_app.mainWindow) ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL);
  std::string list = std::string(run->runList) + ";";
  size_t pos = 0;
  while (pos < list.size()) {
    size_t semi = list.find(';', pos);
    std::string service = list.substr(pos, semi - pos);
    pos = semi + 1;
    if (service.empty() || SameText1252(service.c_str(), "close")) break;
    if (virusPerService) {
      std::string command = g_main.virus;
      command.replace(command.find("%s"), 2, service);
      g_connectHooks.runAndWait(command.c_str(), IsIconic(g_app.mainWindow) ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL);
    }
    g_connectHooks.refreshFolderInfo(service.c_str());
    if (!ImportQueueEmpty()) RunImportProgram();
  }
  ReleaseRunLock();
  RefreshCommandStates();
  if (run->exitAfter && g_app.mainWindow) PostMessageA(g_app.mainWindow, WM_CLOSE, 0, 0);
}

}  // namespace

void Connect(int mode, const char* services, long connectionNumber) {
  if (!services) return;
  // Pending subscription changes reach their files before the run reads them.
  if (HWND subscribe = g_shellOps.WindowOf(ActiveChild::Subscribe))
    SendMessageA(subscribe, WM_COMMAND, IDM_SUB_SAVE, 0);
  RunState run;
  // A list of services is run as the pending list.
  bool fromList = strcmp(services, "*") == 0 || strchr(services, ';') != nullptr;
  if (fromList && strcmp(services, "*") != 0) StrCopyN(g_pendingServices, services, sizeof g_pendingServices - 1);
  StrCopyN(run.runList, fromList ? g_pendingServices : services, sizeof run.runList - 1);
  GetPrivateProfileStringA("boot", "scrnsave.exe", "", run.savedScreenSaver, sizeof run.savedScreenSaver, "system.ini");
  WriteProfileKey("boot", "scrnsave.exe", "none", "system.ini");
  for (;;) {
    if (g_connectionRunning || !services[0]) break;
    if (!HasRight(1) && !IsSchedulerInstance()) break;
    char service[10];
    const char* source = fromList ? g_pendingServices : services;
    size_t n = strcspn(source, ";");
    if (n > 8) n = 8;
    memcpy(service, source, n);
    service[n] = 0;
    strlwr_ascii(service);
    if (!service[0]) break;
    BeginWait();
    CloseOutbasketWindow();
    bool go = RunService(mode, service, connectionNumber);
    EndWait();
    if (!go || !fromList || !NextService(&run)) break;
  }
  // Put back as found: a key that was not there goes again.
  WriteProfileKey("boot", "scrnsave.exe", run.savedScreenSaver[0] ? run.savedScreenSaver : nullptr,
                             "system.ini");
  EndSteps(&run);
}

void AddConnectOperations(OnlineOps& ops) {
  ops.RunSchedulerJobNow = RunSchedulerJobNow;
  ops.TerminalConnectionRuns = [] { return g_connectionRunning; };
  // The status bar's picture of a running connection turns once a second
  // ("pl_anim1" to "pl_anim4").
  ops.terminalState = [] { return g_connectionRunning ? static_cast<int>(GetTickCount() / 1000 % 4) + 1 : 0; };
  ops.optimiseDials = [](const char* list) {
    // The shell hands its own pending list; it is reordered in place.
    OptimiseDials(const_cast<char*>(list));
  };
  ops.connect = [](int command, const char* services, long count) {
    if (strcmp(services, "*") == 0) StrCopyN(g_pendingServices, ConnectList(), sizeof g_pendingServices - 1);
    Connect(command, services, count);
  };
}

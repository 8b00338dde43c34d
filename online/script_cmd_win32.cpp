/*
 * Builds one script action from a command text and appends it to a file. MakeScriptCmd finds the
 * command's keyword in the loaded configuration's table, expands its template against a context
 * taken from the current folder and message, and asks for any missing values through
 * g_scriptCmdHooks. It then formats the entry and writes it to the service's ".bsc" file, or to
 * the path given to SetScriptCmdTarget. AddFolderScriptCmd wraps one such call in a FolderSwitch,
 * which forces a folder and that service's settings and configuration, then restores them.
 * g_forcedFolder, g_target and g_titleOverride are shared by every build in the process, so a
 * target or title must be set before the call and cleared after it.
 */
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/appstate.h"
#include "core/ini.h"
#include "core/fileio.h"
#include "core/folder_lookup.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/resstr.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "core/file_exists.h"
#include "msgbase/conf_list.h"
#include "msgbase/message_ops.h"
#include "msgbase/message_text.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"
#include "online/forum_address.h"
#include "online/script_cmd.h"
#include "online/script_params.h"

namespace {

// Returns the open topic's name only while a topic log is open, so a stale name is never reported.
const char* OpenTopicFolder() { return g_topic.log ? g_topic.openName : ""; }
long NoMessage() { return 0; }

// The folder AddFolderScriptCmd made current, which counts as open.
struct ForcedFolder {
  // When false, name is ignored and the hooks' current folder is used instead.
  bool set = false;
  std::string name;
};
// One script runs at a time in the process: what its commands set for the ones after.
ForcedFolder g_forcedFolder;
// Empty means the service's own ".bsc" file.
std::string g_target;
// Empty means each entry takes its command's menu title.
std::string g_titleOverride;

// The part before the first colon, e.g. "dvn" from "dvn:forum/topic"; "" when there is no colon.
std::string ServiceOf(const std::string& folder) {
  size_t colon = folder.find(':');
  return colon == std::string::npos ? "" : folder.substr(0, colon);
}

// "dvn:forum/topic" gives "forum/topic"; a name without a colon comes back unchanged.
std::string WithoutService(const std::string& folder) {
  size_t colon = folder.find(':');
  return colon == std::string::npos ? folder : folder.substr(colon + 1);
}

std::string WithoutSeparators(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), kInternalSeparator), text.end());
  return text;
}

// Matches the context's fileExists signature; the opaque first argument is not used.
bool ScriptFileExists(void*, const std::string& path) { return PathExists(path); }

// "<data><svc>\msw%05d.tmp", the first free number, created empty.
std::string NewServiceTempFile(void* files) {
  // files is the service key string that MakeContext stores in the context.
  const std::string& service = *static_cast<const std::string*>(files);
  // CREATE_NEW fails when the name is taken, so each number is tried in turn: if msw00000.tmp
  // exists, msw00001.tmp is tried next. The file is claimed by being created, not merely checked.
  for (int n = 0; n < 100000; n++) {
    char name[16];
    snprintf(name, sizeof name, "msw%05d.tmp", n);
    const std::string path = DataDirPath({service.c_str(), name});
    // An empty path means the data directory could not be built, so no number can succeed.
    if (path.empty()) return "";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      // Any error other than an existing file ends the search with "".
      return "";
    }
    CloseHandle(file);
    return path;
  }
  return "";
}

// The first line and the author of the open topic's message; false when it
// cannot be read.
bool ReadMessageStart(long number, std::string* firstLine, std::string* author) {
  // scanmsg and ReadMessageStartAt must both land on the requested number; a header read at the
  // cached offset that yields a different number counts as unreadable.
  if (!g_topic.log || !scanmsg(number)) return false;
  MessageHeader header;
  if (ReadMessageStartAt(g_logReader, g_topic.cachedOffset, &header) != number) return false;
  *author = header.author;
  // The first line stays unset when the message has no body line; only its text before any CR or
  // LF is kept.
  if (g_logReader.remaining > 0 && readmsgline(g_logReader) > 0) {
    std::string line(g_logReader.line, g_logReader.lineLength);
    *firstLine = line.substr(0, line.find_first_of("\r\n"));
  }
  return true;
}

// The Quorl service's own mail domains, which %w removes from an address.
const char kQuorlMailDomains[] = "quorl.com;mail.quorl.com";

// %r: a Dravenet forum's address from the service's forums page, else the
// gateway's form, whose pattern is a setting.
std::string ForumAddressOf(const std::string& folder) {
  // The forum is the folder up to its first '/', or the whole folder when there is none.
  std::string forum = folder.substr(0, folder.find('/'));
  const std::string path = DataDirPath({"dvn", "forums.htm"});
  std::string page;
  // The forums page is read whole in 4096-byte blocks; when it cannot be opened the page stays
  // empty and ForumWebAddress gets only the forum and the pattern.
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) page.append(buffer, got);
    std::fclose(file);
  }
  // The pattern comes from the "Web Gateway" key of "Service dvn" in fenwold.ini, with the literal
  // default when the key is absent.
  char ini[MAX_PATH], pattern[256] = "";
  IniFilePath("fenwold.ini", ini, sizeof ini);
  GetPrivateProfileStringA("Service dvn", "Web Gateway", "http://forums.dravenet.example/go/%s", pattern,
                           sizeof pattern, ini);
  return ForumWebAddress(page, forum, pattern);
}

// service is passed by pointer because the context keeps its address in files for
// NewServiceTempFile, so the string must outlive every use of the context.
ScriptContext MakeContext(const std::string& folderName, bool folderOpen, long message, std::string* service) {
  ScriptContext context;
  context.folderOpen = folderOpen;
  std::string folder = WithoutService(folderName);
  context.folder = WithoutSeparators(folder);
  // Only these two service keys count as news services and get a newsgroup name.
  context.newsService = *service == "quorlnews" || *service == "delnews";
  if (context.newsService) {
    char group[260];
    // The folder without its key is truncated to 259 characters so that it fits the buffer
    // MakeUsenetName takes.
    StrCopyN(group, folder.c_str(), sizeof group - 1);
    context.newsgroup = MakeUsenetName(group);
  }
  // Only the open topic has a current message and a last number.
  bool isOpenTopic = g_topic.log && SameText1252(g_topic.openName, folderName);
  if (isOpenTopic) {
    context.lastMessage = g_topic.last;
    context.message = message;
  }
  SmartPointer record;
  // The conference record gives the base name and, for a folder other than the open topic, the
  // last message number.
  if (findconf(record, folderName.c_str())) {
    const ConfRec* rec = static_cast<const ConfRec*>(record.element);
    context.baseName.assign(rec->baseName, strnlen(rec->baseName, sizeof rec->baseName));
    if (!isOpenTopic) context.lastMessage = rec->last;
  }
  // A message that cannot be read is dropped to 0, so later steps treat the command as having no
  // current message.
  if (context.message > 0) {
    std::string author;
    if (!ReadMessageStart(context.message, &context.firstLine, &author)) {
      context.message = 0;  // "No such message"
    } else if (ismailfolder(folderName.c_str())) {
      char from[1024] = "", bare[1024] = "";
      GetHeaderField(context.message, "From", from, sizeof from, false);
      bool quorl = SameText1252(*service, "quorl");
      context.author = ShortenAddressList(from, bare, sizeof bare, quorl ? kQuorlMailDomains : "");
    } else {
      context.author = author;
    }
  }
  context.userName = g_app.userName;
  context.serviceUserName = g_service.name;
  // The forum web address is looked up only for the "dvn" key and only when a folder name is left
  // after its key is removed.
  if (SameText1252(*service, "dvn") && !folder.empty()) context.forumWebAddress = ForumAddressOf(folder);
  context.files = service;
  context.fileExists = ScriptFileExists;
  context.newTempFile = NewServiceTempFile;
  return context;
}

// The command's title as the menu shows it, without the accelerator text.
std::string CommandTitle(const ScriptCommand& command) {
  std::string title = command.menuName;
  return title.substr(0, title.find('\t'));
}

// depth limits the mail folder remapping below to one level: a mapped command is built with depth
// 1 and is not mapped again.
int MakeScriptCmdFrom(std::string command, int depth) {
  std::string folderName = g_forcedFolder.set ? g_forcedFolder.name : g_scriptCmdHooks.currentFolder();
  // A forced folder always counts as open; otherwise the folder is open only when a topic log is
  // open and its name is non-empty.
  bool folderOpen = g_forcedFolder.set || (g_topic.log && !folderName.empty());
  std::string service = ServiceOf(folderName);
  // A folder without a service key takes the service of the loaded configuration.
  if (service.empty()) service = g_hconf.loadedService;
  // A leading '!' marks an internal command: it is stripped before lookup and passed to
  // SplitScriptArgs.
  bool internal = !command.empty() && command[0] == '!';
  if (internal) command.erase(0, 1);
  std::vector<std::string> names;
  for (int i = 0; i < g_hconf.commandCount; i++) names.push_back(g_hconf.commands[i].keyword);
  // A negative result means the keyword is not in the table; the result is otherwise used as a
  // 1-based position, hence index - 1 below.
  int index = FindScriptCommand(command, names);
  if (index < 0) return 0;
  const ScriptCommand& entry = g_hconf.commands[index - 1];
  ScriptArgs args = SplitScriptArgs(command, internal);
  std::string lowerFolder = LowerText1252(folderName);
  // Matching is done on the lowercased name, so "Mail/" and "QUORL:MAIL/" also match. A command
  // MailFolderCommand maps is built in its place, and an empty mapping keeps the original command.
  if (depth == 0 && (lowerFolder.compare(0, 5, "mail/") == 0 || lowerFolder.compare(0, 11, "quorl:mail/") == 0)) {
    std::string mapped = MailFolderCommand(command, args);
    if (!mapped.empty()) return MakeScriptCmdFrom(mapped, depth + 1);
  }
  ScriptContext context = MakeContext(folderName, folderOpen, g_scriptCmdHooks.currentMessage(), &service);
  // An entry with no template text expands as an empty template.
  ExpandedTemplate expanded = ExpandScriptTemplate(entry.text ? entry.text : "", &args, context);
  if (!expanded.error.empty()) {
    msgnote(expanded.error.c_str());
    return 1;
  }
  std::string title = g_titleOverride.empty() ? CommandTitle(entry) : g_titleOverride;
  std::string section, message;
  // The dialog is shown only when the expansion left prompts; a cancel writes nothing.
  if (!expanded.prompts.empty() &&
      !g_scriptCmdHooks.askParameters(title.c_str(), expanded.prompts, &args, &section, &message))
    return 1;
  std::string error;
  std::string text = FormatScriptAction(g_app.userName, title, entry.number, expanded, args, section, context, &error);
  if (!error.empty()) {
    msgnote(error.c_str());
    return 1;
  }
  // A template without a final line end would run into the next entry's header.
  if (!text.empty() && text.back() != '\n') text += '\n';
  // LF line ends: the file is written in text mode.
  if (expanded.wantsMessage) text += ScriptMessageLines(text, message);
  // Without a target, the file is "<data><svc>\<svc>.bsc" for the service worked out above.
  std::string path = !g_target.empty() ? g_target : DataDirPath({service.c_str(), (service + ".bsc").c_str()});
  FILE* file = fopen_alock(path.c_str(), 0);
  if (!file) {
    char notice[MAX_PATH + 32];
    snprintf(notice, sizeof notice, "Can't open '%s'", path.c_str());
    msgnote(notice);
    return 1;
  }
  // Both the write and the flush must succeed, so a failure to write buffered data is also
  // reported.
  bool ok = fwrite(text.data(), 1, text.size(), file) == text.size() && fflush(file) == 0;
  fileclose(file);
  if (!ok) {
    WarnBoxF("Unable to write to the outbasket!");
    return 1;
  }
  return 2;
}

}  // namespace

// The default hooks read the open topic's name, report no current message, and ask through the
// parameter dialog.
const ScriptCmdHooks kDefaultScriptCmdHooks = {OpenTopicFolder, NoMessage, AskScriptParameters};
// A seam for the whole process, replaced by tests.
ScriptCmdHooks g_scriptCmdHooks = kDefaultScriptCmdHooks;

// Gives the same folder MakeScriptCmdFrom builds for, so the parameter dialog fills its lists for
// that folder.
std::string ScriptCmdFolder() {
  return g_forcedFolder.set ? g_forcedFolder.name : std::string(g_scriptCmdHooks.currentFolder());
}

int MakeScriptCmd(const char* command) {
  // Null or empty text is reported the same way as a command not found in the table.
  if (!command || !command[0]) return 0;
  return MakeScriptCmdFrom(command, 0);
}

namespace {

// Puts back the current folder, the service's settings and the loaded
// configuration, however the command ends.
class FolderSwitch {
 public:
  // Copies of the forced folder, the service settings and the loaded service key are taken before
  // anything is changed. The folder is forced as "<service>:<folder>" and that service's settings
  // and configuration are then loaded.
  FolderSwitch(const char* service, const std::string& folder)
      : folder_(g_forcedFolder), settings_(g_service), config_(g_hconf.loadedService), service_(service) {
    g_forcedFolder.set = true;
    g_forcedFolder.name = service_ + ":" + folder;
    LoadServiceSettings(service);
    rdhconf(service, 0);
  }
  // Runs on every return path, so a command that fails still leaves the previous folder and
  // service in place.
  ~FolderSwitch() {
    g_forcedFolder = folder_;
    // The configuration is reloaded only when the loaded service changed; an empty previous key
    // resets the command table instead of loading one.
    if (!SameText1252(config_, g_hconf.loadedService)) {
      if (config_.empty())
        ResetScriptCommands();
      else
        rdhconf(config_.c_str(), 0);
    }
    g_service = settings_;
  }
  // Copying is disabled because a second destructor would restore the saved state twice.
  FolderSwitch(const FolderSwitch&) = delete;
  FolderSwitch& operator=(const FolderSwitch&) = delete;

 private:
  ForcedFolder folder_;
  ServiceSettings settings_;
  std::string config_;
  std::string service_;
};

}  // namespace

int AddFolderScriptCmd(const char* service, const char* folderName, const char* command) {
  // A resign that edits only local lists sets no command: nothing goes out.
  if (!command || !command[0] || !service || !service[0]) return 0;
  // The folder is taken without any service key, since FolderSwitch prefixes the given service
  // itself.
  std::string folder = folderName ? WithoutService(folderName) : "";
  // Without a folder, "c/t" is used, so the command still has a folder to be built for.
  if (folder.empty()) folder = "c/t";
  FolderSwitch current(service, folder);
  // Through the message base's table, where the builder is installed (and tests listen).
  return g_messageOpsHooks.makeScriptCmd(command);
}

// The override holds only for this one call and is cleared afterwards, so later commands use their
// own titles again.
int AddFolderScriptCmdTitled(const char* service, const char* folderName, const char* command, const char* title) {
  g_titleOverride = title ? title : "";
  int result = AddFolderScriptCmd(service, folderName, command);
  g_titleOverride.clear();
  return result;
}

// Null clears the target, so entries go back to the service's own ".bsc" file.
void SetScriptCmdTarget(const char* path) { g_target = path ? path : ""; }

// Installs MakeScriptCmd as the table entry that AddFolderScriptCmd calls.
void AddScriptCmdMessageOpsHooks(MessageOpsHooks& hooks) { hooks.makeScriptCmd = MakeScriptCmd; }

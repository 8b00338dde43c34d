// Our engine program, built as term32.exe and inet32.exe: it plays the other
// side of a connection against a local "host" directory of ours.
//
// Command line: the service key first, then the switches the program gives
// ("/INI=" names the settings file whose [Main] "Message Path" is the data
// directory). Each start appends its command line to <data>host\engine.log.
//
// It reads <data><svc>\reply.ebs and its body files; every statement it
// carries out is appended to <data>host\<svc>\sent.log (the statement and
// its body on one line), and its number to <data><svc>\success.log. The
// waiting messages <data>host\<svc>\waiting\*.txt (import text; the Internet
// host's only for a script with GetWaitingMessages) become the
// report <data><svc>.rep and move to delivered\.
//
// It answers the service's requests from the host directory
// <data>host\<svc>\ (H below):
//   ConferenceList, GetForumList "n", path     H conf.lis to the path
//   RefreshNewsgroups "n", path, y|n, [desc]   net: H conf.lis to the path ("n"),
//                                               or the groups the local one lacks
//                                               added ("y"); H desc.lis to desc
//   RefreshNewsgroups "n"                      Quorl: H news.lis into the service directory
//   RecentJoin "n", count, name                the name joins H member.lis
//   JoinNewsgroup "n", name, count             the same
//   JoinForum "n", forum, handle, count, days  the same, and H info\<forum>.nam
//                                               to the forum's .nam
//   ResignConf, ResignNewsgroup "n", name      the name leaves H member.lis
//   GetGroupArticles "n", group, mode          H folders\<group>\*.txt, by name; the
//                                               group's pointer in the service's
//                                               confs.sel -N: the last N only
//   DownMessages, DownHeaders, DownRoots       H folders\<forum>\*.txt
//     "n", forum, sections
//   ShowConf "n", <conference and a path>      H info\<conference>.nam to the path
//   UpdSect "n", forum                         H info\<forum>.nam to the forum's .nam
// A folder's file library is H libs\<folder>\ (its "/" as "\"): the files,
// flist.mod, list.fil and dir.fdr.
//   FileList, MailDir "n", folder              list.fil reported as a message of the folder
//   GetFList, FileDir "n", folder, path        flist.mod, dir.fdr to the path
//   PutFList "n", folder, path                 the path stored as flist.mod
//   FileDownload, MailFileDownload,            the file copied into the directory and
//     FinderDownload "n", folder, file, dir     "<folder> <file>" appended to <data><svc>\files.ww;
//                                               a file the library lacks stays unconfirmed
//   FileUpload, ModUpload "n", folder, path    the file into the library's uploads\; an upload's
//                                               block of <data>*.ed appended to uploads\notices.ed
//   UploadFile "n", library, path, ...         the same into the library's folder (Dravenet's
//                                               own: engine_dravenet.h)
//   ModRename "n", folder, old, new            renamed in the library
//   ModErase, MailErase "n", folder, file      erased from it
//   NewSearchLibrary, UpdateLibrary            each library's entries (H libs\<forum>\L<n>\list.fil)
//     "n", forum, libraries                     reported as a message of the folder "<forum>/L<n>"
//   GetResume "n", name, path                  H resumes\<name>.res to the path
//   GetOwnResume "n", path; PutResume "n", path  H resume.txt to the path; the path stored as it
// Names that would leave their directory ("..", "\", ":") confirm nothing.
// At the end of each run every member's H folders\<name>\*.txt is reported
// too. What is reported moves to H folders\<name>\delivered\.
//
// Dravenet's libraries answer their own statements (engine_dravenet.h).
//
// The catch-up statements (engine_catchup_win32.cpp):
//   Recon "n"                                  the numbers each "join" of <data>point.bsc lists
//                                               on its "file" lines, reported again from
//                                               H folders\<conference>\delivered\ (and the
//                                               folder itself for a conference not joined)
//   SetHigh "n", forum, number                 the forum's pointer in H pointers.lis; later
//                                               collections pass over its messages up to it
//
// <data>host\engine.ctl steers it for tests, one "key=value" a line:
//   confirm=all | none | 1,3,...   which actions succeed (default all)
//   order=reverse                  numbers written last first
//   repeat=yes                     every number written twice
//   extra=99,x,-4                  further lines written at the end
//   die=start                      ends at once, writing nothing
//   die=N                          ends after N actions, without a report
//   torn=yes                       with die=N, a half number closes the log
//   exit=N                         its exit code
//   pause=N                        after N actions, sets the event named by
//   paused=NAME                    paused= and waits (up to ten minutes)
//   resume=NAME                    until the event named by resume= is set
//
// Like any engine it holds the service's engine lock <data><svc>\engine.lck
// (opened shared with nobody) from its start to its end, and does nothing
// when another holds it.
//   now=YYYY-MM-DD                 the date of the job stamps (default today)
// A host\<svc>\engine.ctl steers that service's runs instead.
//
// As the other side completes a routine job, each carried-out action of
// <data><svc>\reply.bsc whose title is a job's (the built-in jobs, What's
// New lists, "Update Library List" per library, "Download flist") gets its
// stamp in <data><svc>\sched.ini [Last Updated].
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/profile_write.h"
#include "msgbase/import_text.h"
#include "online/engine_script.h"
#include "msgbase/prune_rules.h"
#include "online/schedule.h"
#include "standins/engine/engine_catchup.h"
#include "standins/engine/engine_dravenet.h"
#include "standins/engine/engine_host.h"

namespace {

using enginehost::FolderFiles;
using enginehost::Lower;
using enginehost::ReadFile;
using enginehost::SplitLines;


void Append(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "ab");
  if (!file) return;
  fwrite(text.data(), 1, text.size(), file);
  fflush(file);
  fclose(file);
}

// The quoted arguments of a statement ("" inside one is a quote).
std::vector<std::string> QuotedArgs(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0;
  while ((i = line.find('"', i)) != std::string::npos) {
    std::string arg;
    i++;
    while (i < line.size()) {
      if (line[i] == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        break;
      }
      arg += line[i++];
    }
    i++;
    args.push_back(arg);
  }
  return args;
}

struct Control {
  std::string confirm = "all";
  bool reverse = false, repeat = false, torn = false;
  std::string extra;
  long dieAfter = -1;  // -1: never; 0 with dieStart
  bool dieStart = false;
  int exitCode = 0;
  std::string now;  // YYYY-MM-DD, or empty for today
  long pauseAfter = -1;
  std::string paused, resume;
};

Control ReadControl(const std::string& path) {
  Control c;
  for (const std::string& line : SplitLines(ReadFile(path))) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "confirm") c.confirm = value;
    if (key == "order") c.reverse = value == "reverse";
    if (key == "repeat") c.repeat = value == "yes";
    if (key == "torn") c.torn = value == "yes";
    if (key == "extra") c.extra = value;
    if (key == "die") {
      if (value == "start")
        c.dieStart = true;
      else
        c.dieAfter = atol(value.c_str());
    }
    if (key == "exit") c.exitCode = atoi(value.c_str());
    if (key == "now") c.now = value;
    if (key == "pause") c.pauseAfter = atol(value.c_str());
    if (key == "paused") c.paused = value;
    if (key == "resume") c.resume = value;
  }
  return c;
}

bool Succeeds(const Control& c, long number) {
  if (c.confirm == "all") return true;
  if (c.confirm == "none") return false;
  std::string list = "," + c.confirm + ",";
  return list.find("," + std::to_string(number) + ",") != std::string::npos;
}

std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    out += c == '\n' ? '|' : c;
  }
  return out;
}

bool CopyWhole(const std::string& from, const std::string& to) {
  bool ok = false;
  const std::string bytes = ReadFile(from, &ok);
  if (!ok) return false;
  FILE* file = fopen(to.c_str(), "wb");
  if (!file) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && written;
}

std::string FirstWord(const std::string& line) { return line.substr(0, line.find_first_of(" \t")); }

// The names of the service's member list, in their order.
std::vector<std::string> Members(const std::string& hostDir) {
  std::vector<std::string> names;
  for (const std::string& line : SplitLines(ReadFile(hostDir + "member.lis")))
    if (!line.empty()) names.push_back(line);
  return names;
}

void SetMember(const std::string& hostDir, const std::string& name, bool member) {
  std::vector<std::string> names = Members(hostDir), kept;
  for (const std::string& n : names)
    if (Lower(n) != Lower(name)) kept.push_back(n);
  if (member) kept.push_back(name);
  std::string text;
  for (const std::string& n : kept) text += n + "\r\n";
  FILE* file = fopen((hostDir + "member.lis").c_str(), "wb");
  if (!file) return;
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
}

// What one run reports: each file once, moved to delivered\ at the end.
struct Delivery {
  std::vector<std::string> files;  // full paths
  void Add(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const std::string path = folder + name;
      if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
    }
  }
};

// The local .nam of a Dravenet forum: its name cut to eight characters.
std::string ForumNam(const std::string& serviceDir, const std::string& forum) {
  return serviceDir + Lower(forum).substr(0, 8) + ".nam";
}

// The local list lacks some of the host's groups: they are added.
void AddNewGroups(const std::string& hostList, const std::string& localList) {
  const std::string local = ReadFile(localList);
  std::set<std::string> known;
  for (const std::string& line : SplitLines(local)) known.insert(Lower(FirstWord(line)));
  std::string added;
  for (const std::string& line : SplitLines(ReadFile(hostList)))
    if (!line.empty() && !known.count(Lower(FirstWord(line)))) added += line + "\n";
  if (added.empty()) return;
  Append(localList, (local.empty() || local.back() == '\n' ? "" : "\n") + added);
}

// Carries out one request against the host directory.
// A name that stays inside the directory it is joined to.
bool Inside(const std::string& name, bool folder) {
  if (name.empty() || name.find("..") != std::string::npos || name.find(':') != std::string::npos) return false;
  if (name.find('\\') != std::string::npos) return false;
  return folder ? name.front() != '/' : name.find('/') == std::string::npos;
}

// H libs\<folder>\, or empty for a folder name that leaves it.
std::string LibraryDir(const std::string& hostDir, const std::string& folder) {
  if (!Inside(folder, true)) return "";
  std::string dir = hostDir + "libs\\" + folder + "\\";
  std::replace(dir.begin(), dir.end(), '/', '\\');
  return dir;
}

std::string Today() {
  const time_t now = time(nullptr);
  return ImportDate(*localtime(&now));
}

// The text reported as one message of the folder.
std::string AsMessage(const std::string& service, const std::string& folder, const std::string& subject,
                      const std::string& text) {
  const std::string name = service + ":" + folder, date = Today();
  std::string body = "Subject: " + subject + "\r\n\r\n";
  for (const std::string& line : SplitLines(text)) body += line + "\r\n";
  return ImportMessageText({name, 0, "host", date, 0}, body);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Carries out one file-library request; false when it cannot be done.
bool AnswerLibrary(const std::string& word, const std::vector<std::string>& args, const std::string& service,
                   const std::string& dataDir, const std::string& hostDir, std::string* messages) {
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
  const std::string folder = arg(1);
  if (word == "NewSearchLibrary" || word == "UpdateLibrary") {
    // A search is answered even when it finds nothing.
    if (!Inside(folder, true)) return false;
    std::string libraries = arg(2) + " ";
    for (size_t start = 0, end; (end = libraries.find(' ', start)) != std::string::npos; start = end + 1) {
      const std::string number = libraries.substr(start, end - start);
      if (number.empty() || !Inside(number, false)) continue;
      bool ok = false;
      const std::string list = ReadFile(LibraryDir(hostDir, folder + "/L" + number) + "list.fil", &ok);
      if (ok) *messages += AsMessage(service, folder + "/L" + number, "Library " + number, list);
    }
    return true;
  }
  if (word == "GetResume") {
    return Inside(arg(1), false) && CopyWhole(hostDir + "resumes\\" + Lower(arg(1)) + ".res", arg(2));
  }
  if (word == "GetOwnResume") return CopyWhole(hostDir + "resume.txt", arg(1));
  if (word == "PutResume") return CopyWhole(arg(1), hostDir + "resume.txt");
  // The mail directory asked for without a folder has nothing to list.
  if (word == "MailDir" && folder.empty()) return true;
  const std::string dir = LibraryDir(hostDir, folder);
  if (dir.empty()) return false;
  if (word == "FileList" || word == "MailDir") {
    bool ok = false;
    const std::string list = ReadFile(dir + "list.fil", &ok);
    if (ok) *messages += AsMessage(service, folder, "File list", list);
    return ok;
  }
  if (word == "GetFList") return CopyWhole(dir + "flist.mod", arg(2));
  if (word == "FileDir") return CopyWhole(dir + "dir.fdr", arg(2));
  if (word == "PutFList") return CopyWhole(arg(2), dir + "flist.mod");
  if (word == "FileDownload" || word == "MailFileDownload" || word == "FinderDownload") {
    const std::string file = arg(2);
    std::string into = arg(3);
    if (!Inside(file, false) || into.empty() || !Exists(dir + file)) return false;
    if (into.back() != '\\') into += '\\';
    if (!CopyWhole(dir + file, into + file)) return false;
    Append(dataDir + service + "\\files.ww", folder + " " + file + "\r\n");
    return true;
  }
  if (word == "FileUpload" || word == "ModUpload" || word == "UploadFile") {
    const std::string path = arg(2);
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    if (!Inside(name, false)) return false;
    const std::string uploads = word == "UploadFile" ? dir : dir + "uploads\\";
    CreateDirectoryA(uploads.c_str(), nullptr);
    if (!CopyWhole(path, uploads + name)) return false;
    // The notice the program wrote for this upload: its block of <data>*.ed.
    if (word == "FileUpload") {
      WIN32_FIND_DATAA found;
      HANDLE search = FindFirstFileA((dataDir + "*.ed").c_str(), &found);
      if (search != INVALID_HANDLE_VALUE) {
        do {
          const std::string notices = ReadFile(dataDir + found.cFileName);
          for (size_t at = notices.find("Upload Notification - "); at != std::string::npos;) {
            const size_t next = notices.find("Upload Notification - ", at + 1);
            const std::string block = notices.substr(at, next == std::string::npos ? std::string::npos : next - at);
            if (block.find("\nFilename: " + name + "\n") != std::string::npos) Append(uploads + "notices.ed", block);
            at = next;
          }
        } while (FindNextFileA(search, &found));
        FindClose(search);
      }
    }
    return true;
  }
  if (word == "ModRename") {
    return Inside(arg(2), false) && Inside(arg(3), false) && MoveFileA((dir + arg(2)).c_str(), (dir + arg(3)).c_str());
  }
  if (word == "ModErase" || word == "MailErase") return Inside(arg(2), false) && DeleteFileA((dir + arg(2)).c_str());
  return false;
}

const char* const kLibraryWords[] = {"FileList",  "MailDir",      "GetFList",         "FileDir",
                                     "PutFList",  "FileDownload", "MailFileDownload", "FinderDownload",
                                     "FileUpload", "ModUpload",   "UploadFile",       "ModRename",
                                     "ModErase",  "MailErase",    "NewSearchLibrary", "UpdateLibrary",    "GetResume",
                                     "GetOwnResume", "PutResume"};

bool IsLibraryWord(const std::string& word) {
  for (const char* w : kLibraryWords)
    if (word == w) return true;
  return false;
}

// The pointer the subscription gives a newsgroup: the word after its name on
// its line of the service's confs.sel; 0 (all) when it has none.
long GroupPointer(const std::string& serviceDir, const std::string& group) {
  FILE* in = std::fopen((serviceDir + "confs.sel").c_str(), "r");
  if (!in) return 0;
  char line[1025];
  long pointer = 0;
  while (std::fgets(line, sizeof line, in)) {
    char name[1025] = "";
    long value = 0;
    if (std::sscanf(line, " %1024s %ld", name, &value) == 2 && group == name) {
      pointer = value;
      break;
    }
  }
  std::fclose(in);
  return pointer;
}

void Answer(const std::string& word, const std::vector<std::string>& args, const std::string& serviceDir,
            const std::string& hostDir, bool net, Delivery* delivery) {
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
  if (word == "ConferenceList" || word == "GetForumList") {
    CopyWhole(hostDir + "conf.lis", arg(1));
  } else if (word == "RefreshNewsgroups") {
    if (!net) {
      CopyWhole(hostDir + "news.lis", serviceDir + "news.lis");
      return;
    }
    if (arg(2) == "y")
      AddNewGroups(hostDir + "conf.lis", arg(1));
    else
      CopyWhole(hostDir + "conf.lis", arg(1));
    if (!arg(3).empty()) CopyWhole(hostDir + "desc.lis", arg(3));
  } else if (word == "RecentJoin") {
    SetMember(hostDir, arg(2), true);
  } else if (word == "JoinNewsgroup") {
    SetMember(hostDir, arg(1), true);
  } else if (word == "JoinForum") {
    SetMember(hostDir, arg(1), true);
    CopyWhole(hostDir + "info\\" + Lower(arg(1)) + ".nam", ForumNam(serviceDir, arg(1)));
  } else if (word == "ResignConf" || word == "ResignNewsgroup") {
    SetMember(hostDir, arg(1), false);
  } else if (word == "GetGroupArticles") {
    const std::string folder = hostDir + "folders\\" + arg(1) + "\\";
    std::vector<std::string> names = FolderFiles(folder);
    const long pointer = GroupPointer(serviceDir, arg(1));
    if (pointer < 0 && names.size() > static_cast<size_t>(-pointer))
      names.erase(names.begin(), names.end() - static_cast<ptrdiff_t>(-pointer));
    delivery->Add(folder, names);
  } else if (word == "DownMessages" || word == "DownHeaders" || word == "DownRoots") {
    const std::string folder = hostDir + "folders\\" + arg(1) + "\\";
    delivery->Add(folder, AbovePointer(hostDir, arg(1), folder, FolderFiles(folder)));
  } else if (word == "ShowConf") {
    // The conference and the path come in either order.
    const bool pathFirst = arg(1).find('\\') != std::string::npos;
    const std::string conference = pathFirst ? arg(2) : arg(1), path = pathFirst ? arg(1) : arg(2);
    CopyWhole(hostDir + "info\\" + Lower(conference) + ".nam", path);
  } else if (word == "UpdSect") {
    CopyWhole(hostDir + "info\\" + Lower(arg(1)) + ".nam", ForumNam(serviceDir, arg(1)));
  }
}

}  // namespace

// The stamp's date: engine.ctl's "now=" or today.
JobDate StampDate(const Control& c) {
  SYSTEMTIME when;
  GetLocalTime(&when);
  int year = 0, month = 0, day = 0;
  if (std::sscanf(c.now.c_str(), "%d-%d-%d", &year, &month, &day) == 3) {
    SYSTEMTIME given = {};
    given.wYear = static_cast<WORD>(year);
    given.wMonth = static_cast<WORD>(month);
    given.wDay = static_cast<WORD>(day);
    FILETIME file;
    // The round trip fills in the weekday.
    if (SystemTimeToFileTime(&given, &file)) FileTimeToSystemTime(&file, &when);
  }
  JobDate date;
  date.year = when.wYear;
  date.month = when.wMonth - 1;
  date.mday = when.wDay;
  date.yday =
      static_cast<int>(CalendarDayNumber(when.wYear, when.wMonth, when.wDay) - CalendarDayNumber(when.wYear, 1, 1));
  date.wday = when.wDayOfWeek;
  return date;
}

// The stamp keys of one carried-out entry; none when it is no job's.
std::vector<std::string> JobStampKeys(const std::string& header) {
  const size_t titleAt = header.find("script:\t");
  if (titleAt == std::string::npos) return {};
  const size_t titleEnd = header.find(" priority:\t", titleAt);
  const std::string title =
      header.substr(titleAt + 8, titleEnd == std::string::npos ? std::string::npos : titleEnd - titleAt - 8);
  std::vector<std::string> args;
  for (size_t at = header.find(" #:\t"); at != std::string::npos;) {
    const size_t next = header.find(" #:\t", at + 4);
    args.push_back(header.substr(at + 4, next == std::string::npos ? std::string::npos : next - at - 4));
    at = next;
  }
  if (title == "Download flist") return args.empty() ? std::vector<std::string>{} : std::vector<std::string>{args[0]};
  if (title == "Update Library List") {
    if (args.size() < 2) return {};
    std::vector<std::string> keys;
    std::string libraries = args[1] + " ";
    for (size_t start = 0, end; (end = libraries.find(' ', start)) != std::string::npos; start = end + 1)
      if (end > start) keys.push_back(args[0] + "/L" + libraries.substr(start, end - start));
    return keys;
  }
  for (const char* job :
       {"Refresh Mail Directory", "Clear Read Mail", "Check for FTP", "Read messages from Newsgroups"})
    if (title == job) return {title};
  if (title.find("What's New") != std::string::npos || title.find("Whats New") != std::string::npos) return {title};
  return {};
}

void StampJobs(const std::string& serviceDir, const std::vector<long>& done, const Control& control) {
  const std::string reply = ReadFile(serviceDir + "reply.bsc");
  const std::set<long> carried(done.begin(), done.end());
  const std::string stamp = FormatJobStamp(StampDate(control));
  long number = 0;
  std::vector<std::string> keys;
  for (const ActionSpan& span : SplitActionEntries(reply)) {
    if (!span.live) continue;
    if (!carried.count(++number)) continue;
    std::string header = reply.substr(span.start, span.end - span.start);
    header = header.substr(0, header.find_first_of("\r\n"));
    for (const std::string& key : JobStampKeys(header)) keys.push_back(key);
  }
  if (keys.empty()) return;
  // One rewrite of the whole file through a new one beside it: a kill leaves
  // the old stamps or the new ones, never an emptied file.
  std::vector<ProfileChange> changes;
  for (const std::string& key : keys) changes.push_back({"Last Updated", key.c_str(), stamp.c_str()});
  const std::string path = serviceDir + "sched.ini";
  if (!WriteProfileChanges(path.c_str(), changes.data(), changes.size()))
    std::fprintf(stderr, "engine: can't write %s\n", path.c_str());
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  std::string line = commandLine ? commandLine : "";
  std::string service = line.substr(0, line.find(' '));
  std::string ini;
  size_t at = line.find("/INI=");
  if (at != std::string::npos) {
    size_t start = at + 5;
    if (start < line.size() && line[start] == '"') {
      size_t end = line.find('"', start + 1);
      ini = line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    } else {
      ini = line.substr(start, line.find(' ', start) - start);
    }
  }
  char data[MAX_PATH] = "";
  if (!ini.empty()) GetPrivateProfileStringA("Main", "Message Path", "", data, sizeof data, ini.c_str());
  if (!data[0]) GetCurrentDirectoryA(sizeof data, data);
  std::string dataDir = data;
  if (!dataDir.empty() && dataDir.back() != '\\') dataDir += '\\';
  std::string hostDir = dataDir + "host\\";
  CreateDirectoryA(hostDir.c_str(), nullptr);
  Append(hostDir + "engine.log", line + "\r\n");
  std::string serviceDir = dataDir + service + "\\";
  // Held until the process ends; another engine of the service, or a
  // connection busy with its files, keeps this one from doing anything.
  HANDLE lock = CreateFileA((serviceDir + "engine.lck").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (lock == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) return 4;
  std::string serviceHost = hostDir + service + "\\";
  CreateDirectoryA(serviceHost.c_str(), nullptr);
  bool ownControl = false;
  ReadFile(serviceHost + "engine.ctl", &ownControl);
  Control control = ReadControl(ownControl ? serviceHost + "engine.ctl" : hostDir + "engine.ctl");
  if (control.dieStart) return 3;
  bool haveScript = false;
  std::vector<std::string> script = SplitLines(ReadFile(serviceDir + "reply.ebs", &haveScript));
  if (!haveScript) return 2;

  // Statements: "Word "n", ..." opens action n; AddRecipient, AddAttachment
  // and EndMail lines belong to the mail before them.
  std::vector<long> done;
  long carried = 0;
  Delivery delivery;
  std::string libraryMessages;  // what the library requests report
  std::string catchUpMessages;  // what a catch-up reports again
  std::string logPath = serviceDir + "success.log";
  for (size_t i = 0; i < script.size(); i++) {
    const std::string& statement = script[i];
    if (statement == "Sub Script()" || statement == "End Sub" || statement.empty()) continue;
    std::string word = statement.substr(0, statement.find(' '));
    if (word == "AddRecipient" || word == "AddAttachment" || word == "EndMail") continue;
    std::vector<std::string> args = QuotedArgs(statement);
    if (args.empty()) continue;
    long number = atol(args[0].c_str());
    if (word == "GetWaitingMessages" || number <= 0) continue;
    if (!Succeeds(control, number)) continue;
    if (control.pauseAfter >= 0 && carried == control.pauseAfter) {
      // A paused engine: its program may be gone by the time it goes on.
      control.pauseAfter = -1;
      if (HANDLE paused = OpenEventA(EVENT_MODIFY_STATE, FALSE, control.paused.c_str())) {
        SetEvent(paused);
        CloseHandle(paused);
      }
      if (HANDLE resume = OpenEventA(SYNCHRONIZE, FALSE, control.resume.c_str())) {
        WaitForSingleObject(resume, 600000);
        CloseHandle(resume);
      }
    }
    if (control.dieAfter >= 0 && carried >= control.dieAfter) {
      if (control.torn) Append(logPath, "1");
      return 3;
    }
    std::string record = statement;
    for (size_t j = i + 1; j < script.size(); j++) {
      std::string next = script[j].substr(0, script[j].find(' '));
      if (next != "AddRecipient" && next != "AddAttachment" && next != "EndMail") break;
      record += " / " + script[j];
    }
    for (const std::string& arg : args)
      if (arg.size() > 4 && arg.compare(arg.size() - 4, 4, ".tmp") == 0) record += " | " + OneLine(ReadFile(arg));
    Append(serviceHost + "sent.log", record + "\r\n");
    if (IsCatchUpWord(word)) {
      if (!AnswerCatchUp(word, args, service, dataDir, serviceHost, &catchUpMessages)) continue;
    } else if (IsDravenetLibraryWord(word, service)) {
      if (!AnswerDravenetLibrary(word, args, service, dataDir, serviceHost, ini, &libraryMessages)) continue;
    } else if (IsLibraryWord(word)) {
      if (!AnswerLibrary(word, args, service, dataDir, serviceHost, &libraryMessages)) continue;
    } else {
      Answer(word, args, serviceDir, serviceHost, service == "net", &delivery);
    }
    carried++;
    done.push_back(number);
    if (!control.reverse && !control.repeat) Append(logPath, std::to_string(number) + "\n");
  }
  if (control.reverse || control.repeat) {
    std::vector<long> order = done;
    if (control.reverse) std::reverse(order.begin(), order.end());
    for (long n : order) {
      Append(logPath, std::to_string(n) + "\n");
      if (control.repeat) Append(logPath, std::to_string(n) + "\n");
    }
  }
  if (!control.extra.empty()) {
    std::string extra = control.extra;
    std::replace(extra.begin(), extra.end(), ',', '\n');
    Append(logPath, extra + "\n");
  }
  StampJobs(serviceDir, done, control);
  FILE* touch = fopen(logPath.c_str(), "ab");  // an empty log when nothing was done
  if (touch) fclose(touch);

  // The host's waiting messages become the report.
  std::string report;
  std::string waiting = serviceHost + "waiting\\";
  std::string delivered = serviceHost + "delivered\\";
  CreateDirectoryA(delivered.c_str(), nullptr);
  // The Internet host hands its waiting messages only to a script that asks
  // for them: an actions-only run leaves them waiting.
  bool asks = service != "net";
  for (const std::string& statement : script) asks = asks || statement.rfind("GetWaitingMessages", 0) == 0;
  const std::vector<std::string> names = asks ? FolderFiles(waiting) : std::vector<std::string>();
  for (const std::string& name : names) report += ReadFile(waiting + name);
  // The members' new messages come with every run.
  for (const std::string& member : Members(serviceHost)) {
    const std::string folder = serviceHost + "folders\\" + member + "\\";
    delivery.Add(folder, AbovePointer(serviceHost, member, folder, FolderFiles(folder)));
  }
  for (const std::string& file : delivery.files) report += ReadFile(file);
  report += libraryMessages;
  report += catchUpMessages;
  if (!report.empty()) {
    std::string path = dataDir + service + ".rep";
    Append(path, report);
    for (const std::string& name : names)
      MoveFileExA((waiting + name).c_str(), (delivered + name).c_str(), MOVEFILE_REPLACE_EXISTING);
    for (const std::string& file : delivery.files) {
      const size_t slash = file.find_last_of('\\');
      const std::string folder = file.substr(0, slash + 1) + "delivered\\";
      CreateDirectoryA(folder.c_str(), nullptr);
      MoveFileExA(file.c_str(), (folder + file.substr(slash + 1)).c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  }
  return control.exitCode;
}

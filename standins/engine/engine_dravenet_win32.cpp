/*
 * Serves a Dravenet forum's file libraries from the host directory, for the service "dvn" only.
 * Searching turns each list.fil entry of the asked libraries into an imported message in the
 * folder "<service>:<forum>/L<n>_<name>". LibraryKey turns such a folder back into "<forum>/L<n>",
 * which LibraryDir maps to the library's directory for download and upload. An entry's number is
 * its position among list.fil's entries, so search and download agree only while list.fil keeps
 * its order.
 */
#include "standins/engine/engine_dravenet.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "msgbase/import_text.h"
#include "standins/engine/engine_host.h"

namespace {

// Open and write failures are not reported to the caller.
void AppendTo(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

using enginehost::Lower;

// A name that stays inside the directory it is joined to.
bool PlainName(const std::string& name) {
  // Any slash, backslash or colon is refused, so the name stays a single path component.
  return !name.empty() && name.find("..") == std::string::npos && name.find_first_of("\\/:") == std::string::npos;
}

// "<forum>/L<n>" of a library folder ("garden/L3_Garden_Tools"), or empty.
std::string LibraryKey(const std::string& folder) {
  // Example: "garden/l3_Garden_Tools" and "garden/L3" both give "garden/L3"; "garden/L",
  // "garden/Lx", "garden/L3x" and names without a slash give empty.
  const size_t slash = folder.find('/');
  if (slash == std::string::npos || slash + 2 >= folder.size() || (folder[slash + 1] != 'L' && folder[slash + 1] != 'l'))
    return "";
  size_t end = slash + 2;
  while (end < folder.size() && isdigit(static_cast<unsigned char>(folder[end]))) end++;
  if (end == slash + 2 || (end < folder.size() && folder[end] != '_')) return "";
  const std::string forum = folder.substr(0, slash);
  if (!PlainName(forum)) return "";
  return forum + "/L" + folder.substr(slash + 2, end - slash - 2);
}

std::string LibraryDir(const std::string& hostDir, const std::string& key) {
  return hostDir + "libs\\" + key.substr(0, key.find('/')) + "\\" + key.substr(key.find('/') + 1) + "\\";
}

// The library's entries: list.fil's lines that name a file.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> entries;
  for (const std::string& line : enginehost::SplitLines(enginehost::ReadFile(dir + "list.fil")))
    if (!line.empty() && line[0] != ' ') entries.push_back(line);
  return entries;
}

// Library n's name as the forum's .nam gives it, blanks as "_".
std::string LibraryName(const std::string& hostDir, const std::string& forum, long number) {
  // The .nam is found by the lowercased forum. Each line after the one holding "Libraries
  // Available" must start with a number, and the first that does not ends the list. "  3 Garden
  // Tools" gives "Garden_Tools" for library 3.
  bool listing = false;
  for (const std::string& line : enginehost::SplitLines(enginehost::ReadFile(hostDir + "info\\" + Lower(forum) + ".nam"))) {
    if (!listing) {
      listing = line.find("Libraries Available") != std::string::npos;
      continue;
    }
    char* end = nullptr;
    const long n = std::strtol(line.c_str(), &end, 10);
    if (end == line.c_str()) break;
    if (n != number) continue;
    std::string name = end;
    name.erase(0, name.find_first_not_of(' '));
    for (char& c : name)
      if (c == ' ') c = '_';
    return name;
  }
  return "";
}

std::string Today() {
  const time_t now = time(nullptr);
  return ImportDate(*localtime(&now));
}

bool Search(const std::vector<std::string>& args, const std::string& service, const std::string& hostDir,
            std::string* messages) {
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
  const std::string forum = Lower(arg(1));
  if (!PlainName(forum)) return false;
  // An empty args[2] means the search dialog's form, so the libraries are read from args[3]. The
  // added blank lets the loop find the last number: "1 3" reads as 1, then 3. Doubled blanks and
  // non-numbers read as 0 and are skipped.
  const std::string libraries = (arg(2).empty() ? arg(3) : arg(2)) + " ";
  for (size_t start = 0, end; (end = libraries.find(' ', start)) != std::string::npos; start = end + 1) {
    const long number = std::strtol(libraries.substr(start, end - start).c_str(), nullptr, 10);
    if (number <= 0) continue;
    const std::string key = forum + "/L" + std::to_string(number), name = LibraryName(hostDir, forum, number);
    // A library missing from the .nam keeps its folder without the "_<name>" part.
    const std::string folder = service + ":" + key + (name.empty() ? "" : "_" + name), date = Today();
    const std::vector<std::string> entries = Entries(LibraryDir(hostDir, key));
    // An entry's message is written by its file name (a library's thread
    // list shows that column as "Filename"), its subject the description.
    for (size_t i = 0; i < entries.size(); i++) {
      // Message number i + 1 is the entry's place among list.fil's entries, the number Download
      // later turns back into entries[number - 1].
      const std::string& entry = entries[i];
      const std::string file = entry.substr(0, entry.find(' '));
      // "<file> <size> <description>"
      size_t about = entry.find(' ');
      // Skips the size word: "rose.zip 1024 Rose pictures" gives "Rose pictures", while an entry
      // of one or two words has no description.
      for (int word = 0; word < 2 && about != std::string::npos; word++) {
        about = entry.find_first_not_of(' ', about);
        if (word == 0 && about != std::string::npos) about = entry.find(' ', about);
      }
      const std::string description = about == std::string::npos ? "" : entry.substr(about);
      const std::string body = "Subject: " + description + "\r\nFilename: " + file + "\r\n\r\n" + entry + "\r\n";
      *messages += ImportMessageText({folder, static_cast<long>(i + 1), file, date, 0}, body);
    }
  }
  return true;
}

bool Download(const std::vector<std::string>& args, const std::string& service, const std::string& dataDir,
              const std::string& hostDir, const std::string& ini) {
  const std::string key = LibraryKey(args.size() > 1 ? args[1] : "");
  const long number = args.size() > 2 ? std::strtol(args[2].c_str(), nullptr, 10) : 0;
  if (key.empty() || number <= 0) return false;
  const std::string dir = LibraryDir(hostDir, key);
  const std::vector<std::string> entries = Entries(dir);
  // The number counts from 1, as Search numbered the entries; 0, negative numbers and numbers past
  // the end fail.
  if (static_cast<size_t>(number) > entries.size()) return false;
  const std::string file = entries[number - 1].substr(0, entries[number - 1].find(' '));
  if (!PlainName(file)) return false;
  char into[MAX_PATH] = "";
  // The target comes from the settings file's "Service <svc>" section; without it, <data>downloads
  // is used.
  GetPrivateProfileStringA(("Service " + service).c_str(), "Download Directory", "", into, sizeof into, ini.c_str());
  std::string target = into[0] ? into : dataDir + "downloads";
  if (target.back() != '\\') target += '\\';
  // Only the last directory level is made, and its failure (as when it already exists) is not
  // checked; the copy decides.
  CreateDirectoryA(target.c_str(), nullptr);
  // An existing file of that name is overwritten, and files.ww gets its line only after a
  // successful copy.
  if (!CopyFileA((dir + file).c_str(), (target + file).c_str(), FALSE)) return false;
  AppendTo(dataDir + service + "\\files.ww", key + " " + std::to_string(number) + "\r\n");
  return true;
}

bool Upload(const std::vector<std::string>& args, const std::string& hostDir) {
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
  const std::string key = LibraryKey(arg(1)), path = arg(2);
  // A path without a slash or backslash is taken whole as the name.
  const std::string name = path.substr(path.find_last_of("\\/") + 1);
  if (key.empty() || !PlainName(name)) return false;
  const std::string dir = LibraryDir(hostDir, key);
  CreateDirectoryA((hostDir + "libs\\" + key.substr(0, key.find('/'))).c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  if (!CopyFileA(path.c_str(), (dir + name).c_str(), FALSE)) return false;
  const std::string bytes = enginehost::ReadFile(dir + name);
  // The listed size is the copy's, as read back. The description is arg(5), the title in the
  // header's argument order. Uploading the same name again adds a second entry.
  AppendTo(dir + "list.fil", name + " " + std::to_string(bytes.size()) + " " + arg(5) + "\r\n");
  return true;
}

}  // namespace

bool IsDravenetLibraryWord(const std::string& word, const std::string& service) {
  if (service != "dvn") return false;
  return word == "NewSearchLibrary" || word == "UpdateLibrary" || word == "LibraryDownload" || word == "UploadFile";
}

bool AnswerDravenetLibrary(const std::string& word, const std::vector<std::string>& args, const std::string& service,
                           const std::string& dataDir, const std::string& hostDir, const std::string& ini,
                           std::string* messages) {
  if (word == "NewSearchLibrary" || word == "UpdateLibrary") return Search(args, service, hostDir, messages);
  if (word == "LibraryDownload") return Download(args, service, dataDir, hostDir, ini);
  if (word == "UploadFile") return Upload(args, hostDir);
  return false;
}

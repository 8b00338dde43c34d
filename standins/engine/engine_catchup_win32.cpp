/*
 * Answers Quorl's Recon and Dravenet's SetHigh, and filters collections by the forums' pointers.
 * Recon gathers the wanted numbers for each join of point.bsc and copies the matching host message
 * files into *messages with their header number filled in. SetHigh rewrites pointers.lis, which
 * AbovePointer reads back to drop messages at or below a forum's pointer. ReadHeader serves both
 * paths, so a message's number is judged the same way when reporting and when filtering.
 */
#include "standins/engine/engine_catchup.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "standins/engine/engine_host.h"

namespace {

using enginehost::FolderFiles;
using enginehost::Lower;
using enginehost::ReadFile;
using enginehost::SplitLines;

// A conference or forum name that stays inside the host's folders.
bool SafeName(const std::string& name) {
  // Forward slashes inside the name are allowed, since Recon splits "<conference>/<rest>" on one;
  // a leading slash, a backslash, a colon or ".." could lead outside the folders.
  return !name.empty() && name.find("..") == std::string::npos && name.find(':') == std::string::npos &&
         name.find('\\') == std::string::npos && name.front() != '/';
}

// A host message's folder and number from its header line
// ("<folder> #<n>, from ..."); a number 0 there is the file's own number.
struct HostHeader {
  std::string folder;
  long number = 0;
  size_t numberAt = std::string::npos, numberEnd = std::string::npos;  // the digits in the text
};

HostHeader ReadHeader(const std::string& text, const std::string& fileName) {
  HostHeader header;
  // The header is the text's second line. numberAt and numberEnd index the whole text, not the
  // line, so Recon can replace the digits in place. Example: "x\nquorl:garden/roses #0, from y" in
  // file "42.txt" gives folder "quorl:garden/roses" and number 0, and then 42 below.
  const size_t lineAt = text.find('\n');
  if (lineAt != std::string::npos) {
    const size_t lineEnd = text.find_first_of("\r\n", lineAt + 1);
    const std::string line = text.substr(lineAt + 1, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineAt - 1);
    const size_t hash = line.find(" #");
    if (hash != std::string::npos) {
      header.folder = line.substr(0, hash);
      header.numberAt = lineAt + 1 + hash + 2;
      header.numberEnd = header.numberAt;
      while (header.numberEnd < text.size() && isdigit(static_cast<unsigned char>(text[header.numberEnd])))
        ++header.numberEnd;
      header.number = std::atol(text.substr(header.numberAt, header.numberEnd - header.numberAt).c_str());
    }
  }
  // A missing header or a number 0 takes the file name's leading digits; a name without them
  // leaves 0.
  if (header.number <= 0) header.number = std::atol(fileName.c_str());
  return header;
}

// Quorl's catch-up: for each "join" of point.bsc the numbers of its "file"
// lines, reported again from the host's copy (waiting or delivered) with the
// number the base lacks.
bool Recon(const std::string& service, const std::string& dataDir, const std::string& hostDir, std::string* messages) {
  bool ok = false;
  const std::string script = ReadFile(dataDir + "point.bsc", &ok);
  if (!ok) return false;
  std::string join;
  std::vector<std::pair<std::string, std::set<long>>> wanted;
  for (const std::string& line : SplitLines(script)) {
    // A repeated join adds a second entry; "file" lines before any join are ignored.
    if (line.rfind("join ", 0) == 0) {
      join = line.substr(5);
      wanted.emplace_back(join, std::set<long>());
    } else if (line.rfind("file", 0) == 0 && !wanted.empty()) {
      const char* at = line.c_str() + 4;
      char* end = nullptr;
      // strtol reads until a number fails to convert, so "file 3 7 12" adds 3, 7 and 12; zero and
      // negative numbers are dropped.
      for (long n = std::strtol(at, &end, 10); end != at; n = std::strtol(at, &end, 10)) {
        if (n > 0) wanted.back().second.insert(n);
        at = end;
      }
    }
  }
  for (const auto& [name, numbers] : wanted) {
    if (numbers.empty() || !SafeName(name)) continue;
    const std::string full = Lower(service + ":" + name);
    std::string conference = name.substr(0, name.find('/'));
    const std::string folder = hostDir + "folders\\" + conference + "\\";
    std::set<long> found;
    // A member's waiting messages come with the run anyway: reported here
    // too, they would arrive twice.
    bool member = false;
    for (const std::string& line : SplitLines(ReadFile(hostDir + "member.lis")))
      member = member || Lower(line) == Lower(conference);
    // Delivered copies are searched first, so a number found there is not taken again from the
    // waiting folder.
    std::vector<std::string> dirs = {folder + "delivered\\"};
    if (!member) dirs.push_back(folder);
    for (const std::string& dir : dirs) {
      for (const std::string& file : FolderFiles(dir)) {
        std::string text = ReadFile(dir + file);
        const HostHeader header = ReadHeader(text, file);
        // A file is taken only when its header's folder equals this join's full name, compared
        // without case, and its number is wanted and not yet reported.
        if (Lower(header.folder) != full || !numbers.count(header.number) || found.count(header.number)) continue;
        // The report carries the number the base lacks, not "next".
        if (header.numberAt != std::string::npos)
          text.replace(header.numberAt, header.numberEnd - header.numberAt, std::to_string(header.number));
        *messages += text;
        found.insert(header.number);
      }
    }
  }
  // True even when nothing matched; only an unreadable point.bsc fails.
  return true;
}

std::string PointersPath(const std::string& hostDir) { return hostDir + "pointers.lis"; }

// The forums' pointers: "forum number" a line.
std::vector<std::pair<std::string, long>> ReadPointers(const std::string& hostDir) {
  std::vector<std::pair<std::string, long>> pointers;
  for (const std::string& line : SplitLines(ReadFile(PointersPath(hostDir)))) {
    const size_t blank = line.find(' ');
    // Lines without a blank, or starting with one, are skipped; a non-numeric count reads as 0.
    if (blank == std::string::npos || blank == 0) continue;
    pointers.emplace_back(line.substr(0, blank), std::atol(line.c_str() + blank + 1));
  }
  return pointers;
}

// Only a top-level forum and a number made of digits alone pass. Every line for the forum, in any
// case, is dropped and one is added last, so "Garden 40" followed by SetHigh garden 55 leaves
// "garden 55" at the end. A failed open, short write or failed close returns false.
bool SetHigh(const std::string& hostDir, const std::string& forum, const std::string& number) {
  if (!SafeName(forum) || forum.find('/') != std::string::npos || number.empty() ||
      number.find_first_not_of("0123456789") != std::string::npos)
    return false;
  std::string text;
  for (const auto& [name, high] : ReadPointers(hostDir))
    if (Lower(name) != Lower(forum)) text += name + " " + std::to_string(high) + "\r\n";
  text += forum + " " + std::to_string(std::atol(number.c_str())) + "\r\n";
  FILE* file = std::fopen(PointersPath(hostDir).c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

bool IsCatchUpWord(const std::string& word) { return word == "Recon" || word == "SetHigh"; }

bool AnswerCatchUp(const std::string& word, const std::vector<std::string>& args, const std::string& service,
                   const std::string& dataDir, const std::string& hostDir, std::string* messages) {
  if (word == "Recon") return Recon(service, dataDir, hostDir, messages);
  // args[1] is the forum and args[2] the number; args[0] is not read.
  if (word == "SetHigh") return args.size() >= 3 && SetHigh(hostDir, args[1], args[2]);
  return false;
}

std::vector<std::string> AbovePointer(const std::string& hostDir, const std::string& forum,
                                      const std::string& folderDir, const std::vector<std::string>& names) {
  long high = -1;
  for (const auto& [name, number] : ReadPointers(hostDir))
    if (Lower(name) == Lower(forum.substr(0, forum.find('/')))) high = number;
  if (high < 0) return names;
  std::vector<std::string> kept;
  for (const std::string& name : names)
    if (ReadHeader(ReadFile(folderDir + name), name).number > high) kept.push_back(name);
  return kept;
}

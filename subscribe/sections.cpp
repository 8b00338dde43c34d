/*
 * Fills the shared section array SelConf and reads it back. DvnNamParse and ReadPlainSectionList
 * merge forum lists into the array in sorted order, and LoadSelectionList empties it and refills
 * it from a saved "name flags" list and the service's .nam files. The row, number and library
 * helpers then derive display rows, libs.lst text and refresh requests from the entries' names and
 * flags. Files are opened through g_subscribeFileHooks, and each caller sees whatever the last
 * load left in SelConf.
 */
#include "subscribe/sections.h"

#include <cstdlib>
#include <cstring>

#include "core/service_keys.h"
#include "core/text1252.h"
#include "msgbase/conf_list.h"

namespace {
// The name after the last separator (either, so that host builds agree).
const char* FileNameOf(const char* path) {
  // Takes the part after the last separator of either kind: "a/b\c.nam" gives "c.nam".
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}
// Callers stop their loops when this gives null.
SectionEntry* Entry(int index) { return static_cast<SectionEntry*>(SelConf.At(index)); }
// The stored name need not be terminated, so its length is capped at the field's size.
std::string NameOf(const SectionEntry& e) { return std::string(e.name, strnlen(e.name, sizeof e.name)); }
}  // namespace

std::string DvnNamParse(const char* service, const char* path, const char* heading, int prefixFlag,
                        const std::function<void(const std::string&)>& log) {
  // Null arguments are logged as "(null)".
  if (log)
    log(std::string("dvnnamparse: ") + (service ? service : "(null)") + ", " + (path ? path : "(null)") + ", " +
        (heading ? heading : "(null)") + ", " + std::to_string(prefixFlag) + "\n");
  if (!path || !heading) return "";
  const char* namFile = FileNameOf(path);
  SectionMerge merge;
  merge.into = &SelConf;
  // With prefixFlag and a service "svc", names are merged as "svc:<name>".
  if (prefixFlag && service) merge.prefix = std::string(service) + ":";
  merge.nameMax = 99;
  merge.cutLongNames = true;
  merge.log = log;
  return MergeSectionNames(path, namFile, heading, merge);
}

void ReadPlainSectionList(const char* forum, const char* path) {
  bool busy = false;
  FILE* in = g_subscribeFileHooks.openRead(path, &busy);
  if (!in) return;
  const char* namFile = FileNameOf(path);
  std::string line;
  bool started = false;
  while (ReadListLine(in, &line, 198)) {
    // Every line up to and including the first one that begins with "-" is skipped.
    if (!started) {
      started = !line.empty() && line[0] == '-';
      continue;
    }
    // The list ends at an empty line or at one beginning with a blank or control character.
    if (line.empty() || static_cast<unsigned char>(line[0]) <= ' ') break;
    // The first word of the line under the forum: forum "f" and line "tools Some text" give
    // "f/tools", cut to 99 characters.
    std::string name = std::string(forum) + "/" + line.substr(0, line.find(' '));
    if (name.size() > 99) name.resize(99);
    SectionEntry entry = {};
    CopyBounded(entry.name, sizeof entry.name, name.data(), name.size());
    CopyBounded(entry.namFile, sizeof entry.namFile, namFile, strlen(namFile));
    entry.flags = SectionListed;
    SelConf.InsertSorted(&entry);
  }
  fclose(in);
}

void LoadSelectionList(const char* heading, const char* listFile, const char* serviceDir, bool readNamFiles,
                       const std::function<void(const std::string&)>& log) {
  // Pending collection state is finished before the array is emptied.
  if (serviceDir) FinishCollectSave(serviceDir);
  SelConf.SetSize(0);
  SelConf.Sort();
  bool busy = false;
  if (listFile && listFile[0])
    if (FILE* in = g_subscribeFileHooks.openRead(listFile, &busy)) {
      std::string line;
      while (ReadListLine(in, &line)) {
        const size_t blank = line.find(' ');
        // Lines with no blank, a leading blank, or a name too long for the name field are skipped.
        if (blank == std::string::npos || blank == 0 || blank >= sizeof(SectionEntry::name)) continue;
        SectionEntry entry = {};
        std::memcpy(entry.name, line.data(), blank);
        // Only the bits of this mask are kept from the saved number.
        entry.flags = static_cast<uint32_t>(std::strtoul(line.c_str() + blank + 1, nullptr, 10)) & 0x3700;
        SelConf.InsertSorted(&entry);
      }
      fclose(in);
    }
  if (!readNamFiles || !serviceDir) return;
  const std::string dir = serviceDir;
  const std::vector<std::string> namFiles = g_subscribeFileHooks.namFiles(serviceDir);
  for (const std::string& file : namFiles) DvnNamParse(nullptr, (dir + file).c_str(), heading, 0, log);
  // A chosen section of a forum whose list is not here (yet) stays chosen:
  // rewriting the selection without it would drop the user's choice.
  if (!heading || !SameText1252(heading, "Message Sections")) return;
  // An entry not from any list whose forum has no .nam file is marked listed, so that
  // LibraryListText writes it again: "f/s3" with no "f.nam" gets the flag.
  for (int i = 0; i < SelConf.Count(); ++i) {
    SectionEntry* e = Entry(i);
    if (!e) break;
    if (e->flags & SectionListed) continue;
    const std::string name = NameOf(*e);
    const std::string nam = name.substr(0, name.find('/')) + ".nam";
    bool listed = false;
    for (const std::string& file : namFiles) listed = listed || SameText1252(file, nam);
    if (!listed) e->flags |= SectionListed;
  }
}

std::string RowCase(const std::string& name) {
  std::string out = name;
  bool wordStart = true;
  for (char& ch : out) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (wordStart && IsAlpha1252(c)) ch = static_cast<char>(ToUpper1252(c));
    // A word starts after any character that is not a letter, a digit or an apostrophe:
    // "o'brien_tools" becomes "O'brien_Tools".
    wordStart = !(IsAlnum1252(c) || c == '\'');
  }
  return out;
}

std::vector<std::string> SectionRows(bool afterSlash, const char* heading) {
  std::vector<std::string> rows;
  const bool library = heading && (heading[0] == 'L' || heading[0] == 'l');
  for (int i = 0; i < SelConf.Count(); ++i) {
    const SectionEntry* e = Entry(i);
    if (!e) break;
    std::string name = NameOf(*e);
    const size_t slash = name.find('/');
    // Under a library heading, "f/s3" becomes "f/L3", and "L3" when afterSlash is set.
    if (library && slash != std::string::npos && slash + 1 < name.size()) name[slash + 1] = 'L';
    if (afterSlash && slash != std::string::npos) name = name.substr(slash + 1);
    rows.push_back(RowCase(name));
  }
  return rows;
}

int RowNumber(const char* row) {
  // The second character must be a digit: "L3_Utilities" gives 3, and "Lx" gives -1.
  if (!row || !row[0] || row[1] < '0' || row[1] > '9') return -1;
  return std::atoi(row + 1);
}

bool ListHoldsNumber(const std::string& list, int number) {
  // Padding with blanks makes only whole numbers match: list "3 12" does not hold 1 or 2, but does
  // hold 12.
  const std::string padded = " " + list + " ";
  return padded.find(" " + std::to_string(number) + " ") != std::string::npos;
}

void StopCollecting(const char* folderWithoutService) {
  for (int i = 0; i < SelConf.Count(); ++i) {
    SectionEntry* e = Entry(i);
    if (!e) break;
    // Clears the three collection flags on every entry whose name matches, leaving the other flags
    // as they were.
    if (SameText1252(NameOf(*e), folderWithoutService)) e->flags &= ~(SectionHeaders | SectionFull | SectionRoots);
  }
}

std::string LibraryListText() {
  std::string out;
  for (int i = 0; i < SelConf.Count(); ++i) {
    const SectionEntry* e = Entry(i);
    if (!e) break;
    if (e->flags & SectionListed) out += NameOf(*e) + " " + std::to_string(e->flags) + "\n";
  }
  return out;
}

std::string LibraryOfEntry(const std::string& name) {
  const size_t slash = name.find('/');
  // The "_" is searched for from the "/": "f/L3_Utilities" gives "f/L3", and a name without "_" is
  // returned whole.
  const size_t cut = name.find('_', slash == std::string::npos ? 0 : slash);
  return cut == std::string::npos ? name : name.substr(0, cut);
}

std::string LibrarySectionsOfFolder(const std::string& folder) {
  const size_t slash = folder.find('/');
  // Digits and blanks after the "/" and its letter, with trailing blanks dropped: "f/L3 5 " gives
  // "3 5".
  if (slash == std::string::npos || slash + 2 > folder.size()) return "";
  std::string numbers;
  for (size_t i = slash + 2; i < folder.size() && ((folder[i] >= '0' && folder[i] <= '9') || folder[i] == ' '); ++i)
    numbers += folder[i];
  while (!numbers.empty() && numbers.back() == ' ') numbers.pop_back();
  return numbers;
}

namespace {

// The digits at the second character after the folder's "/" when the first
// is `letter` (either case); empty otherwise.
std::string NumberAfter(const std::string& folder, char letter) {
  const size_t slash = folder.find('/');
  if (slash == std::string::npos || slash + 1 >= folder.size() ||
      ToUpper1252(static_cast<unsigned char>(folder[slash + 1])) != static_cast<unsigned char>(letter))
    return "";
  std::string digits;
  for (size_t i = slash + 2; i < folder.size() && folder[i] >= '0' && folder[i] <= '9'; ++i) digits += folder[i];
  // More than 9 digits gives empty, so atoi below stays within int.
  return digits.size() <= 9 ? digits : "";  // no library number runs that long
}

void AddOnce(std::string& list, const std::string& digits) {
  if (digits.empty()) return;
  // atoi drops leading zeros, so "03" and "3" count as the same number.
  const int number = std::atoi(digits.c_str());
  if (ListHoldsNumber(list, number)) return;
  if (!list.empty()) list += ' ';
  list += std::to_string(number);
}

}  // namespace

std::vector<std::string> LibraryListRequests(const std::vector<std::string>& marked) {
  std::vector<std::string> requests;
  std::vector<std::string> forumsDone;
  for (const std::string& folder : marked) {
    const size_t slash = folder.find('/');
    // Only folders whose service key is "dvn" and that have a "/" are grouped; every other folder
    // is passed through as it is.
    const bool dravenet = SameText1252(ServiceKeyOf(folder.c_str()).c_str(), "dvn");
    if (!dravenet || slash == std::string::npos) {
      requests.push_back(folder);
      continue;
    }
    const std::string forum = folder.substr(0, slash + 1);
    bool done = false;
    for (const std::string& f : forumsDone) done = done || SameText1252(f.c_str(), forum.c_str());
    // Each forum is handled once, at its first marked folder, which keeps the requests in marked
    // order.
    if (done) continue;
    forumsDone.push_back(forum);
    std::string libraries, sections;
    for (const std::string& other : marked) {
      if (other.size() <= slash || !SameText1252(other.substr(0, slash + 1).c_str(), forum.c_str())) continue;
      AddOnce(libraries, NumberAfter(other, 'L'));
      AddOnce(sections, NumberAfter(other, 'S'));
    }
    // Marked "P/L3_A" and "P/L5_B" give "P/L3 5"; with only "P/S2_X" marked, the request is
    // "P/L2".
    requests.push_back(forum + "L" + (libraries.empty() ? sections : libraries));
  }
  return requests;
}

/*
 * Reads and writes the prune list of folder names with day counts, gives each folder its days,
 * names archive files from a pattern, and decides for each indexed message whether a prune keeps,
 * archives or drops it. AssignFolderDays turns list entries into patterns matched against folder
 * names, with the mail and library defaults applied only to folders no entry covers.
 * ComputeThreadAges gives every message its thread's age, and PlanPrune combines those ages, the
 * message flags and the folder's days into one action per record.
 */
#include "msgbase/prune_rules.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/folder_names.h"
#include "core/text1252.h"

const char kPruneMailDefault[] = "!mail";
const char kPruneLibraryDefault[] = "!libraries";
const char kPruneMailDisplay[] = "* All Mail Folders (default) *";
const char kPruneLibraryDisplay[] = "* All Libraries (default) *";
const char kPruneDefaultDisplay[] = "* Default *";

namespace {

// A decimal number as the C library reads one: blanks, a sign, digits; the
// value kept to 32 bits. False when no digit follows.
bool ReadDays(const char*& p, const char* end, int32_t* value) {
  while (p < end && IsSpaceChar(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  const char* digits = p;
  const uint64_t n = ReadDigits(p, end);
  if (p == digits) return false;
  // Only the low 32 bits are kept and a minus negates them in unsigned arithmetic, so "-1" and
  // "4294967295" both give -1.
  uint32_t bits = static_cast<uint32_t>(n);
  if (negative) bits = 0u - bits;
  *value = static_cast<int32_t>(bits);
  return true;
}

// The pattern an entry's name gives for the folder names it covers.
std::string EntryPattern(const char* name) {
  std::string pattern = name;
  if (StartsWithNoCase(pattern, "local:")) pattern.erase(0, 6);
  // A name with no slash becomes "name/", so "conf" covers "conf/x" by prefix but not
  // "conference/x".
  if (pattern.find('/') == std::string::npos) pattern += '/';
  if (sameservice(pattern.c_str(), "dvn")) {
    char buffer[sizeof PruneEntry::name + 16];
    StrCopyN(buffer, pattern.c_str(), sizeof buffer - 1);
    // For this service the long section names are shortened to the /L and /S forms, in a
    // fixed-size buffer.
    strirepl(buffer, "/Libraries", "/L");
    strirepl(buffer, "/Messages", "/S");
    pattern = buffer;
  }
  return pattern;
}

// Characters that would make a part of a folder name a path of its own.
void MakeFilePart(std::string& part, size_t cut) {
  for (char& c : part)
    if (c == '-' || c == ';' || c == ':' || c == '.' || c == '/' || c == '\\') c = '_';
  if (cut && part.size() > cut) part.resize(cut);
}

}  // namespace

int32_t ParsePruneDays(const char* text) {
  if (!text) return 0;
  while (IsSpaceChar(*text)) ++text;
  // The exact spellings of -1 and -2, also as 16- and 32-bit unsigned values, map to the two
  // sentinels; any other text, these with trailing blanks too, is read by ReadDays, and 0 stands
  // for no digit.
  if (!std::strcmp(text, "-1") || !std::strcmp(text, "65535") || !std::strcmp(text, "4294967295"))
    return kPruneDeleteOnly;
  if (!std::strcmp(text, "-2") || !std::strcmp(text, "65534") || !std::strcmp(text, "4294967294")) return kPruneNever;
  int32_t value = 0;
  const char* p = text;
  return ReadDays(p, text + std::strlen(text), &value) ? value : 0;
}

bool ParsePruneList(std::string_view text, std::vector<PruneEntry>* out) {
  out->clear();
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!lineEnd) lineEnd = end;
    const char* q = p;
    while (q < lineEnd && IsSpaceChar(*q)) ++q;
    // A blank line is skipped; any other must hold a name and a number, and text after the number
    // is ignored.
    if (q < lineEnd) {
      const char* nameStart = q;
      while (q < lineEnd && !IsSpaceChar(*q)) ++q;
      size_t nameLength = static_cast<size_t>(q - nameStart);
      PruneEntry entry = {};
      // The name needs room for its terminator in the zeroed field, and an embedded NUL would cut
      // it short.
      bool ok = nameLength < sizeof entry.name && !std::memchr(nameStart, 0, nameLength);
      if (ok) {
        std::memcpy(entry.name, nameStart, nameLength);
        ok = ReadDays(q, lineEnd, &entry.days);
      }
      // One bad line empties the result: the list is read whole or not at all.
      if (!ok) {
        out->clear();
        return false;
      }
      out->push_back(entry);
    }
    p = lineEnd < end ? lineEnd + 1 : end;
  }
  return true;
}

std::string FormatPruneList(const std::vector<PruneEntry>& entries) {
  std::string text;
  for (const PruneEntry& e : entries) {
    // Removed and nameless entries are left out, so they are gone on the next read.
    if (e.days == kPruneRemoved || !e.name[0]) continue;
    char line[sizeof e.name + 16];
    // %.*s bounds the name by its field, so a name filling the field without a terminator is not
    // read past.
    std::snprintf(line, sizeof line, "%.*s %d\n", static_cast<int>(sizeof e.name - 1), e.name, e.days);
    text += line;
  }
  return text;
}

PruneEntry* FindPruneEntry(std::vector<PruneEntry>& entries, const char* name) {
  for (PruneEntry& e : entries)
    if (e.days != kPruneRemoved && SameText1252(e.name, name)) return &e;
  return nullptr;
}

PruneEntry* AddPruneEntry(std::vector<PruneEntry>& entries, const char* name, int32_t days) {
  // An existing entry is returned as it stands, its days unchanged.
  if (PruneEntry* found = FindPruneEntry(entries, name)) return found;
  PruneEntry entry = {};
  StrCopyN(entry.name, name, sizeof entry.name - 1);
  entry.days = days;
  entries.push_back(entry);
  // The pointer lasts only until the vector next grows.
  return &entries.back();
}

bool RemovePruneEntry(std::vector<PruneEntry>& entries, const char* name) {
  PruneEntry* found = FindPruneEntry(entries, name);
  if (!found) return false;
  // Marked rather than erased, so the vector keeps its size and order; FormatPruneList leaves it
  // out.
  found->days = kPruneRemoved;
  found->name[0] = '@';  // no search meets it again
  return true;
}

void AssignFolderDays(const std::vector<PruneEntry>& entries, int32_t defaultDays, PruneFolder* folders, size_t count) {
  bool haveMail = false, haveLibraries = false;
  int32_t mailDays = 0, libraryDays = 0;
  for (size_t i = 0; i < count; ++i) folders[i].days = kPruneUnassigned;
  for (const PruneEntry& e : entries) {
    if (e.days == kPruneRemoved) continue;
    // The two defaults are only remembered here; a later entry of the same name overrides an
    // earlier one.
    if (SameText1252(e.name, kPruneMailDefault)) {
      haveMail = true;
      mailDays = e.days;
      continue;
    }
    if (SameText1252(e.name, kPruneLibraryDefault)) {
      haveLibraries = true;
      libraryDays = e.days;
      continue;
    }
    std::string pattern = EntryPattern(e.name);
    // An exact match sets the days whatever came before, a prefix match only fills a folder still
    // unassigned. Entries "conf" 30 then "conf/a" 10: folder "conf/a" takes 30 by prefix, then 10
    // by its exact name; in the other order the prefix match leaves it at 10.
    for (size_t i = 0; i < count; ++i) {
      if (SameText1252(folders[i].name, pattern.c_str()))
        folders[i].days = e.days;
      else if (folders[i].days == kPruneUnassigned && StartsWithNoCase(folders[i].name, pattern))
        folders[i].days = e.days;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    if (folders[i].days != kPruneUnassigned) continue;
    folders[i].days = defaultDays;
    // Uncovered folders take the general default, then the library default for matching dvn
    // folders, and last the mail default, which wins where both apply.
    if (haveLibraries && sameservice(folders[i].name, "dvn") && WildMatch(folders[i].name, "*/L*_*"))
      folders[i].days = libraryDays;
    if (haveMail && ismailfolder(folders[i].name)) folders[i].days = mailDays;
  }
}

std::string BuildArchiveName(const char* pattern, const struct tm& when, const char* folderName, long sequence,
                             size_t cut) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string name = folderName ? folderName : "";
  std::string service = "local", rest = name;
  // Without a colon the service is "local"; the rest splits at its first slash, backslash or
  // blank, so "Chat Room.1" gives conference "Chat" and topic "Room_1".
  size_t colon = name.find(':');
  if (colon != std::string::npos) {
    service = name.substr(0, colon);
    rest = name.substr(colon + 1);
  }
  size_t split = rest.find_first_of("/\\ ");
  std::string conference = rest.substr(0, split);
  std::string topic = split == std::string::npos ? "" : rest.substr(split + 1);
  MakeFilePart(service, cut);
  MakeFilePart(conference, cut);
  MakeFilePart(topic, cut);

  std::string out;
  char number[32];
  for (const char* p = pattern ? pattern : ""; *p; ++p) {
    // A lone '%' at the end is copied as it is.
    if (*p != '%' || !p[1]) {
      out += *p;
      continue;
    }
    char token = p[1];
    switch (token) {
      case 'd':
      case 'D':
        std::snprintf(number, sizeof number, "%02d", when.tm_mday);
        out += number;
        break;
      case 'm':
      // The double modulo keeps the index within the table for any tm_mon; %y likewise gives 99
      // for tm_year -1901.
      case 'M': out += kMonths[(when.tm_mon % 12 + 12) % 12]; break;
      case 'y':
        std::snprintf(number, sizeof number, "%02d", ((when.tm_year + 1900) % 100 + 100) % 100);
        out += number;
        break;
      case 'Y':
        std::snprintf(number, sizeof number, "%04d", when.tm_year + 1900);
        out += number;
        break;
      case 's':
      case 'S': out += service; break;
      case 'f':
      case 'F':
      case 'c':
      case 'C': out += conference; break;
      case 't':
      case 'T': out += topic; break;
      case 'n':
      case 'N':
        std::snprintf(number, sizeof number, "%ld", sequence);
        out += number;
        break;
      default: out += '%'; continue;  // not a token: the next character stands as it is
    }
    ++p;
  }
  return out;
}

long CalendarDayNumber(int year, int month, int mday) {
  // Days since 1 March of year 0 of the proleptic calendar, shifted so that
  // leap days fall at the end of each counted year.
  long y = year - (month <= 2 ? 1 : 0);
  // Subtracting 399 first makes the division round down for years below 0.
  long era = (y >= 0 ? y : y - 399) / 400;
  long yearOfEra = y - era * 400;
  long m = month > 2 ? month - 3 : month + 9;
  // (153*m+2)/5 counts the days before month m of a year begun in March: m 0 is March, m 11
  // February.
  long dayOfYear = (153 * m + 2) / 5 + mday - 1;
  long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // For 1 Jan 1900: y 1899, era 4, yearOfEra 299, m 10, dayOfYear 306, dayOfEra 109513, and
  // 4*146097 + 109513 - 693901 = 0.
  return era * 146097 + dayOfEra - 693901;  // 1 Jan 1900 is day 0
}

// Records must be in ascending order of number, as slotOf searches them by halves. A thread's age
// is ageOf of its highest slot, the first reached as slots are visited from the end, and every
// record whose chain leads to the same top shares it; a missing record there gives the thread 0.
// Slots 0, 1, 2 where 1 and 2 comment on 0: the walk from 2 finds top 0 and takes slot 2's age,
// and the walk from 1 stops at 0 and reuses it.
std::vector<int32_t> ComputeThreadAges(const MsgIndexRec* records, size_t count, long firstNumber,
                                       int32_t (*ageOf)(void* context, size_t slot), void* context) {
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<int32_t> ages(count, 0);
  std::vector<size_t> top(count, kNone);   // the thread's top record, once known
  std::vector<uint8_t> state(count, 0);    // 1 on the walk in hand
  std::vector<uint8_t> topAged(count, 0);  // the top's thread age is known
  std::vector<int32_t> topAge(count, 0);
  std::vector<size_t> path;
  auto slotOf = [&](long number) -> size_t {
    size_t low = 0, high = count;
    while (low < high) {
      size_t mid = low + (high - low) / 2;
      if (records[mid].number < number)
        low = mid + 1;
      else
        high = mid;
    }
    return low < count && records[low].number == number ? low : kNone;
  };
  for (size_t start = count; start-- > 0;) {
    path.clear();
    size_t at = start, reached = kNone;
    for (;;) {
      if (top[at] != kNone) {
        reached = top[at];
        break;
      }
      path.push_back(at);
      state[at] = 1;
      long parent = records[at].commentTo;
      // A parent below firstNumber, the record itself, or a number not in the index ends the chain
      // at this record.
      size_t up = parent >= firstNumber && parent != records[at].number ? slotOf(parent) : kNone;
      // state marks the current walk, so a loop of comments stops where it closes instead of
      // running forever.
      if (up == kNone || up == at || state[up]) {
        reached = at;  // the top of the thread (or of a loop of comments)
        break;
      }
      at = up;
    }
    // Every record walked gets the top, so later walks through it stop at once.
    for (size_t node : path) {
      state[node] = 0;
      top[node] = reached;
    }
    if (!topAged[reached]) {
      topAged[reached] = 1;
      topAge[reached] = (records[start].flags & kMsgMissing) ? 0 : ageOf(context, start);
    }
    ages[start] = topAge[reached];
  }
  return ages;
}

std::vector<PruneAction> PlanPrune(const MsgIndexRec* records, const int32_t* ages, size_t count, long lastNumber,
                                   bool servicePrefix, int32_t days) {
  std::vector<PruneAction> plan(count, PruneAction::kKeep);
  bool anyKept = false;
  for (size_t i = 0; i < count; ++i) {
    const MsgIndexRec& m = records[i];
    const bool missing = (m.flags & kMsgMissing) != 0;
    PruneAction action;
    // Tests run in order of precedence: the last message under a service prefix is kept first, a
    // missing record is dropped even when flagged to keep, and age archives only when days is not
    // negative.
    if (servicePrefix && m.number == lastNumber && !missing)
      action = PruneAction::kKeep;
    else if (missing)
      action = PruneAction::kDrop;
    else if (m.flags & kMsgKeep)
      action = PruneAction::kKeep;
    else if (m.flags & kMsgMarkedForDeletion)
      action = PruneAction::kArchive;
    else
      action = days >= 0 && ages[i] > days ? PruneAction::kArchive : PruneAction::kKeep;
    plan[i] = action;
    anyKept = anyKept || action == PruneAction::kKeep;
  }
  // When every record would go, the last is kept unless missing, so a folder with a last number is
  // not emptied; a lastNumber of 0 skips this.
  if (!anyKept && lastNumber != 0 && count > 0 && !(records[count - 1].flags & kMsgMissing))
    plan[count - 1] = PruneAction::kKeep;
  return plan;
}

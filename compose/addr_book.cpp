/*
 * Keeps the address book as fixed-size AddrBookEntry records in one VirtualArray and loads, saves,
 * searches, sorts, edits and expands them. A record holds a name, notes and an addresses field
 * whose lines are split by '\n'; a group's lines are "&name" references to other records. On disk
 * each record is one line: name, tab, notes, tab, then the addresses with ';' for each newline and
 * backslash escapes, where the plain form is kept whenever it reads back the same. A load replaces
 * the whole store, makes names unique, backs up the raw file and rewrites service-keyed addresses.
 * Expansion is a three-step pass (BeginAddressExpansion, ExpandAddressEntry per index,
 * FinishAddressExpansion) sharing g_expansion, each record's expanded flag and a lazily built name
 * index.
 */
#include "compose/addr_book.h"

#include <algorithm>
#include <memory>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compose/addr_list.h"
#include "compose/editor_text.h"
#include "core/folder_names.h"
#include "core/service_keys.h"
#include "core/text1252.h"

namespace {

// Every load clears it and only SetAddressBookSorted sets it; while true, AddAddressEntry and
// PutEntry place entries by binary search instead of appending or inserting at a requested row.
bool g_sorted = false;  // the store is kept in CompareAddressNames order
// The text the last expansion gave, read by its one caller straight after.
std::string g_expansion;

// Copies at most fieldMax bytes and always terminates, so `out` must hold fieldMax + 1 bytes;
// "abcdef" with fieldMax 4 gives "abcd".
void CopyField(char* out, size_t fieldMax, const std::string& text) {
  size_t n = text.size() < fieldMax ? text.size() : fieldMax;
  memcpy(out, text.data(), n);
  out[n] = 0;
}

// A third field's text, each character after a backslash in `escaped` taken
// as itself (an escaped parenthesis opens or closes nothing), a ';' outside
// parentheses ending an address line, every other character as it stands.
std::string DecodeField(const char* p, size_t n, const char* escaped) {
  std::string out;
  out.reserve(n);
  // Parenthesis state is a flag, not a depth: in "((a);b" the first ')' closes it, so that ';'
  // ends a line.
  bool comment = false;
  for (size_t i = 0; i < n; ++i) {
    char c = p[i];
    // A backslash before a character outside `escaped`, or at the very end, stays an ordinary
    // character: with only ';' escaped, "\(" remains two characters and its '(' still opens a
    // comment.
    if (c == '\\' && i + 1 < n && p[i + 1] && strchr(escaped, p[i + 1])) {
      out += p[++i];
      continue;
    }
    if (c == '(')
      comment = true;
    else if (c == ')')
      comment = false;
    // With ";" escaped, "a\;b;c" gives "a;b" then a new line "c", while "(x;y);z" keeps the inner
    // ';' and breaks only before "z".
    out += c == ';' && !comment ? '\n' : c;
  }
  return out;
}

// The third field as the book has always been read: only "\;" is escaped.
std::string PlainDecode(const char* p, size_t n) { return DecodeField(p, n, ";"); }

// The form the writer falls back to for a text the plain form would not give
// back: "\\", "\(" and "\)" escaped too.
std::string EscapedDecode(const char* p, size_t n) { return DecodeField(p, n, ";\\()"); }

// The writer's side of DecodeField: a newline becomes ';', a literal ';' becomes "\;" and '\r'
// becomes a blank, so a carriage return never survives; "a;b\nc" gives "a\;b;c". escapeAll also
// puts a backslash before each '\\', '(' and ')'.
std::string PlainEncode(const char* text, bool escapeAll) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case ';': out += "\\;"; break;
      case '\n': out += ';'; break;
      case '\r': out += ' '; break;
      case '\\':
      case '(':
      case ')':
        if (escapeAll) out += '\\';
        out += *p;
        break;
      default: out += *p;
    }
  }
  return out;
}

// The key for every case-insensitive name set and index in this file.
std::string Fold(const char* name) { return LowerText1252(name); }

// A name for a field of kAddrNameMax characters: the counter "(n)" kept whole,
// the stem before it shortened.
void FitName(std::string& name) {
  // Were kAddrNameMax 10, "Longername(12)" keeps its tail "(12)" and the first 6 stem characters,
  // giving "Longer(12)".
  if (name.size() <= kAddrNameMax) return;
  size_t open = name.rfind('(');
  // With no '(' or a tail that alone overflows the field, the name is simply cut.
  if (open == std::string::npos || name.size() - open > kAddrNameMax) {
    name.resize(kAddrNameMax);
    return;
  }
  std::string tail = name.substr(open);
  name = name.substr(0, kAddrNameMax - tail.size()) + tail;
}

// Load's unique names: the folded names taken so far, and per stem the last
// counter tried, so equal names do not rescan from "(2)" each time.
struct NameSet {
  // Folded names already given out during this load; lastTried maps a name's first folded form to
  // the candidate it last settled on.
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, std::string> lastTried;
  // For three records named "Ann": the first is taken as is, the second walks to "Ann(2)" and
  // records it, the third starts from "Ann(2)" and steps once to "Ann(3)". `name` must hold
  // kAddrNameMax + 1 bytes.
  void MakeUnique(char* name) {
    std::string first = Fold(name);
    if (taken.count(first)) {
      auto hint = lastTried.find(first);
      if (hint != lastTried.end()) {
        // The last candidate tried, in this name's own case where they agree.
        std::string original = name;
        snprintf(name, kAddrNameMax + 1, "%s", hint->second.c_str());
        // Where the hint and the incoming name agree ignoring case, the incoming case wins, so
        // "ANN" after "Ann(2)" starts from "ANN(2)".
        for (size_t i = 0; name[i] && i < original.size(); ++i)
          if (LowerChar1252(name[i]) == LowerChar1252(original[i])) name[i] = original[i];
      }
      while (taken.count(Fold(name))) NextUniqueCandidate(name);
      lastTried[first] = name;
    }
    taken.insert(Fold(name));
  }
};

// Old Dravenet id form: "dvn:" and digits becomes "dvn:<name> <id>".
void OldDvnForm(AddrBookEntry* e) {
  // Needs "dvn:" in any case followed by a digit, and a name not starting with a digit: name "Jo"
  // with "dvn:123,45" becomes "dvn:Jo 123,45". The result then has the name's non-digit first
  // character after "dvn:", so a later load leaves it alone.
  const char* a = e->addresses;
  if (!StartsWithNoCase(a, "dvn:") || !(a[4] >= '0' && a[4] <= '9')) return;
  if (e->name[0] >= '0' && e->name[0] <= '9') return;
  char text[kAddrTextMax + 1];
  snprintf(text, sizeof text, "dvn:%s %s", e->name, a + 4);
  CopyField(e->addresses, kAddrTextMax, text);
}

// A single address with a service key becomes the Internet form.
void Normalise(AddrBookEntry* e) {
  // Only a single-line, non-group address whose key has service features or is "net" is rewritten;
  // a rest longer than the list field, an empty parse or an empty join keeps the original text.
  if (strchr(e->addresses, '\n') || IsAddressGroup(*e)) return;
  char key[SERVICE_KEY_MAX + 1] = "";
  getservice(key, e->addresses);
  if (!key[0] || (!ServiceFeatures(key) && !SameText1252(key, "net"))) return;
  std::string rest = WithoutServiceKey(e->addresses);
  // The recipient list holds 100 characters an address: a longer text is left
  // as it is rather than cut.
  if (rest.size() > CAddrList::kFieldMax) return;
  CAddrList list;
  list.Parse(rest.c_str(), false);
  if (list.Count() == 0) return;
  list.QualifyAddresses(key, "net");
  char joined[kAddrTextMax + 1];
  list.JoinDisplay(joined, sizeof joined);
  if (joined[0]) CopyField(e->addresses, kAddrTextMax, joined);
}

// Drops a final "(digits)" with at least one digit and then trailing blanks: "Ann (2)" gives
// "Ann", while "Ann()" stays as it is.
std::string WithoutCounter(const char* name) {
  std::string s = name;
  if (!s.empty() && s.back() == ')') {
    size_t open = s.rfind('(');
    if (open != std::string::npos && open + 2 < s.size()) {
      bool digits = true;
      for (size_t i = open + 1; i + 1 < s.size(); ++i) digits = digits && s[i] >= '0' && s[i] <= '9';
      if (digits) s.resize(open);
    }
  }
  TrimTrailingBlanks(s);
  return s;
}

// One address line of a contact as a recipient; false, and nothing added,
// when it would take the text past kAddrTextMax characters (the text ends at
// the last whole recipient).
bool AppendRecipient(std::string& out, const std::string& line, const char* name) {
  std::string piece;
  // A line with a blank or an empty line is taken as already showing a name; otherwise the
  // record's name without its counter is put in front, so "a@b" under "Ann(2)" gives "Ann <a@b>"
  // and "12,34" gives "Ann [12,34]".
  if (line.find(' ') != std::string::npos || line.empty()) {
    piece = line;
  } else {
    std::string shown = WithoutCounter(name);
    piece = shown + (line.find(',') != std::string::npos ? " [" : " <") + line +
            (line.find(',') != std::string::npos ? "]" : ">");
  }
  std::string escaped;
  for (char c : piece) {
    if (c == ';') escaped += '\\';
    escaped += c;
  }
  // No separator is added after text that already ends in ';'; the size check counts the
  // separator, and on failure `out` is left exactly as it was.
  const std::string& last = escaped.empty() ? out : escaped;
  const bool separator = !last.empty() && last.back() != ';';
  if (out.size() + escaped.size() + (separator ? 1 : 0) > kAddrTextMax) return false;
  out += escaped;
  if (separator) out += ';';
  return true;
}

// Folded name to first index, built once per expansion pass when a group
// needs it.
std::unordered_map<std::string, int> g_nameIndex;
bool g_nameIndexBuilt = false;

// The index is rebuilt on the first lookup after BeginAddressExpansion clears g_nameIndexBuilt;
// emplace keeps the first record for names that fold alike, and an unknown name gives -1.
int MemberIndex(const char* name) {
  if (!g_nameIndexBuilt) {
    g_nameIndex.clear();
    VirtualArray& store = AddressBookStore();
    for (int i = 0; i < store.Count(); ++i) {
      const AddrBookEntry* e = AddressEntryAt(i);
      if (e) g_nameIndex.emplace(Fold(e->name), i);
    }
    g_nameIndexBuilt = true;
  }
  auto it = g_nameIndex.find(Fold(name));
  return it == g_nameIndex.end() ? -1 : it->second;
}

}  // namespace

// Created on first use and shared by every function here; each element is one whole AddrBookEntry.
VirtualArray& AddressBookStore() {
  static VirtualArray store("Address Book", sizeof(AddrBookEntry));
  return store;
}

// Zeroes the whole record first, so the expanded flag and all unused bytes start at 0. Null text
// counts as empty; name and notes lose tabs and line breaks, while addresses keep '\n' as the line
// separator.
void SetAddressEntry(AddrBookEntry* entry, const char* name, const char* notes, const char* addresses) {
  memset(entry, 0, sizeof *entry);
  auto clean = [](const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
      if (c == '\t' || c == '\r' || c == '\n' || c == 0) c = ' ';
    TrimTrailingBlanks(s);
    return s;
  };
  CopyField(entry->name, kAddrNameMax, clean(name));
  // Cutting to the field width can leave trailing blanks, so each field is trimmed again after the
  // copy.
  rtrim(entry->name);
  CopyField(entry->notes, kAddrNotesMax, clean(notes));
  rtrim(entry->notes);
  std::string a = addresses ? addresses : "";
  for (char& c : a)
    if (c == '\t' || c == '\r') c = ' ';
  CopyField(entry->addresses, kAddrTextMax, a);
  rtrim(entry->addresses);
}

// Needs two tabs; without them it returns false before the memset, so `entry` keeps its previous
// contents.
bool ParseAddressLine(const char* line, size_t length, AddrBookEntry* entry) {
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
  std::string text(line, length);
  for (char& c : text)
    if (c == 0 || c == '\r') c = ' ';
  size_t tab1 = text.find('\t');
  if (tab1 == std::string::npos) return false;
  size_t tab2 = text.find('\t', tab1 + 1);
  if (tab2 == std::string::npos) return false;
  memset(entry, 0, sizeof *entry);
  std::string name = text.substr(0, tab1);
  if (name.size() > kAddrNameMax) name.resize(kAddrNameMax);
  // A leading '&' marks member lines and BadName refuses it, so a stored name starting with it is
  // read as '!' instead.
  if (!name.empty() && name[0] == '&') name[0] = '!';
  TrimTrailingBlanks(name);
  std::string notes = text.substr(tab1 + 1, tab2 - tab1 - 1);
  if (notes.size() > kAddrNotesMax) notes.resize(kAddrNotesMax);
  for (char& c : notes)
    if (c == '\t') c = ' ';
  TrimTrailingBlanks(notes);
  std::string addresses = DecodeAddressField(text.data() + tab2 + 1, text.size() - tab2 - 1);
  if (addresses.size() > kAddrTextMax) addresses.resize(kAddrTextMax);
  // Only blanks go: a tab belongs to the address (the save writes it as it
  // stands), so the last address keeps it as every other one does.
  while (!addresses.empty() && addresses.back() == ' ') addresses.pop_back();
  CopyField(entry->name, kAddrNameMax, name);
  CopyField(entry->notes, kAddrNotesMax, notes);
  CopyField(entry->addresses, kAddrTextMax, addresses);
  OldDvnForm(entry);
  return true;
}

// "(x\ny)" encodes plainly as "(x;y)", which reads back with the ';' kept inside the parentheses,
// so the escaped "\(x;y\)" is written; "a\(b" likewise needs the escaped form "a\\\(b". '\r' is
// compared as a blank because PlainEncode writes it as one.
std::string EncodeAddressField(const char* addresses) {
  // The old form is kept whenever it reads back the same, so older copies of
  // the program still read the book; otherwise every backslash and
  // parenthesis is escaped.
  std::string plain = PlainEncode(addresses, false);
  std::string back = EscapedDecode(plain.data(), plain.size());
  std::string want = addresses;
  for (char& c : want)
    if (c == '\r') c = ' ';
  if (back == want) return plain;
  return PlainEncode(addresses, true);
}

// Old line "x\(y": plain gives "x\(y", escaped gives "x(y", but "x(y" re-encodes as "x(y" rather
// than the input, so the plain reading is returned.
std::string DecodeAddressField(const char* p, size_t n) {
  // The escapes count only on a line that is exactly what the writer makes
  // of the escaped reading; any other line (a book of older copies, where a
  // backslash is just a character) reads plain.
  std::string plain = PlainDecode(p, n);
  if (!memchr(p, '\\', n)) return plain;
  std::string escaped = EscapedDecode(p, n);
  if (escaped == plain || EncodeAddressField(escaped.c_str()) != std::string(p, n)) return plain;
  return escaped;
}

// Tabs and line breaks in name and notes become blanks so they cannot split the record's fields or
// lines; the output stops at the first record that cannot be fetched.
std::string FormatAddressBook() {
  std::string out;
  VirtualArray& store = AddressBookStore();
  for (int i = 0; i < store.Count(); ++i) {
    const AddrBookEntry* e = AddressEntryAt(i);
    if (!e) break;
    for (const char* field : {e->name, e->notes}) {
      for (const char* p = field; *p; ++p) out += *p == '\t' || *p == '\r' || *p == '\n' ? ' ' : *p;
      out += '\t';
    }
    out += EncodeAddressField(e->addresses);
    out += '\n';
  }
  return out;
}

// The store and g_sorted are cleared before reading, so even a file that cannot be opened leaves
// an empty book. readFile below 0 means not opened (false); 0 means a partial read, kept but not
// used for the backup. A null `result` reports into a local.
bool LoadAddressBook(const char* path, AddrBookLoadResult* result) {
  AddrBookLoadResult local;
  AddrBookLoadResult& r = result ? *result : local;
  r = AddrBookLoadResult();
  VirtualArray& store = AddressBookStore();
  store.SetSize(0, true);
  g_sorted = false;
  std::string raw;
  const int read = g_addrBookHooks.readFile(path, &raw);
  if (read < 0) return false;
  r.opened = true;
  const bool readError = read == 0;
  // A read that failed part-way knows too little of the file to replace the
  // backup with it.
  r.complete = !readError;

  NameSet names;
  AddrBookEntry entry;
  size_t at = 0;
  while (at < raw.size()) {
    size_t end = raw.find('\n', at);
    if (end == std::string::npos) end = raw.size();
    size_t length = end - at;
    const char* line = raw.data() + at;
    // `at` moves past the whole line before any cut, so the rest of an overlong line is dropped
    // rather than read as a new record.
    at = end + 1;
    if (length > kAddrLineMax) {
      length = kAddrLineMax;
      ++r.cutLines;
    }
    // Lines without two tabs or with an empty name are counted and skipped; an Append failure ends
    // the load with the records so far.
    if (!ParseAddressLine(line, length, &entry) || !entry.name[0]) {
      ++r.skippedLines;
      continue;
    }
    names.MakeUnique(entry.name);
    if (store.Append(&entry) < 0) break;
    ++r.entries;
  }
  // The backup receives the bytes exactly as read, before any address is rewritten.
  if (r.complete) g_addrBookHooks.replaceFile(AddressBookBackupPath(path).c_str(), raw.data(), raw.size());
  // Each record is normalised on a copy and written back only when its addresses changed.
  for (int i = 0; i < store.Count(); ++i) {
    AddrBookEntry* e = AddressEntryAt(i);
    if (!e) break;
    AddrBookEntry copy = *e;
    Normalise(&copy);
    if (strcmp(copy.addresses, e->addresses) != 0) {
      e = AddressEntryAt(i);
      if (e) memcpy(e->addresses, copy.addresses, sizeof copy.addresses);
    }
  }
  return true;
}

// The whole file is built in memory and handed over in a single replaceFile call.
bool SaveAddressBook(const char* path) {
  std::string text = FormatAddressBook();
  return g_addrBookHooks.replaceFile(path, text.data(), text.size());
}

// Adds '\\' unless the directory already ends in a separator; a personal book uses the user name
// cut to 8 characters, so "operator1234" gives "operator.adr".
std::string AddressBookPathFor(const char* dataDir, const char* userName, bool personal) {
  std::string path = dataDir ? dataDir : "";
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  if (!personal) return path + "address";
  std::string user = userName ? userName : "";
  if (user.size() > 8) user.resize(8);
  return path + user + ".adr";
}

// The first ".adr" in any case becomes ".bak" ("x.ADR" gives "x.bak"); a path without one gets
// ".bak" appended ("address" gives "address.bak").
std::string AddressBookBackupPath(const char* path) {
  std::string p = path ? path : "";
  const char* adr = stristr(p.c_str(), ".adr");
  if (!adr) return p + ".bak";
  size_t at = static_cast<size_t>(adr - p.c_str());
  return p.replace(at, 4, ".bak");
}

// Linear scan comparing names with SameText1252; skipIndex lets a record being edited keep its own
// name. Returns -1 when none matches.
int FindAddressName(const char* name, int skipIndex) {
  VirtualArray& store = AddressBookStore();
  for (int i = 0; i < store.Count(); ++i) {
    if (i == skipIndex) continue;
    const AddrBookEntry* e = AddressEntryAt(i);
    if (e && SameText1252(e->name, name)) return i;
  }
  return -1;
}

// Counts in the digit string itself, so there is no integer limit: "Ann(9)" gives "Ann(10)",
// "Ann(3x)" gives "Ann(4x)", and a name without "(digit" gets "(2)" added. The buffer must hold
// kAddrNameMax + 1 bytes.
void NextUniqueCandidate(char* name) {
  std::string s = name;
  size_t open = s.rfind('(');
  size_t close = open == std::string::npos ? std::string::npos : s.find(')', open);
  bool counter = close != std::string::npos && s[open + 1] >= '0' && s[open + 1] <= '9';
  if (counter) {
    size_t digitsEnd = open + 1;
    while (digitsEnd < close && s[digitsEnd] >= '0' && s[digitsEnd] <= '9') ++digitsEnd;
    // Count up the digits standing just before the ')' in decimal.
    size_t from = digitsEnd;
    std::string digits = s.substr(open + 1, digitsEnd - open - 1);
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[i];
    s = s.substr(0, open + 1) + digits + s.substr(from);
  } else {
    s += "(2)";
  }
  FitName(s);
  snprintf(name, kAddrNameMax + 1, "%s", s.c_str());
}

void UniqueName(char* name, int skipIndex) {
  if (strlen(name) > kAddrNameMax) name[kAddrNameMax] = 0;
  VirtualArray& store = AddressBookStore();
  // Past 64 records the folded names are gathered once instead of rescanning the store for every
  // candidate.
  if (store.Count() > 64) {
    std::unordered_set<std::string> taken;
    for (int i = 0; i < store.Count(); ++i) {
      const AddrBookEntry* e = AddressEntryAt(i);
      if (e && i != skipIndex) taken.insert(Fold(e->name));
    }
    while (taken.count(Fold(name))) NextUniqueCandidate(name);
    return;
  }
  while (FindAddressName(name, skipIndex) >= 0) NextUniqueCandidate(name);
}

// Without wholeName, the first "[...]" and then the first "<...>" span (from first opener to last
// closer) are removed and the last word keys the record with a 0xFF byte before it: "Ann Lee
// <a@b>" gives 0xFF then "Lee". A single word is its own key; how keys order is up to compareKeys.
std::string AddressSortKey(const char* name, bool wholeName) {
  std::string s = name;
  if (wholeName) return s;
  for (auto pair : {"[]", "<>"}) {
    size_t open = s.find(pair[0]);
    if (open == std::string::npos) continue;
    size_t close = s.rfind(pair[1]);
    if (close == std::string::npos || close < open) continue;
    s.erase(open, close - open + 1);
  }
  TrimTrailingBlanks(s);
  size_t blank = s.rfind(' ');
  if (blank == std::string::npos) return s;
  return std::string(1, '\xFF') + s.substr(blank + 1);
}

// A qsort-style comparator; the whole-name setting is read again on every call.
int CompareAddressNames(const void* a, const void* b) {
  const bool whole = g_addrBookHooks.sortByWholeName();
  std::string ka = AddressSortKey(static_cast<const AddrBookEntry*>(a)->name, whole);
  std::string kb = AddressSortKey(static_cast<const AddrBookEntry*>(b)->name, whole);
  return g_addrBookHooks.compareKeys(ka.c_str(), kb.c_str());
}

namespace {

// Each name's key is made once and an index sorted by them; the large
// records then move once each, following the permutation's cycles, instead
// of at every step of a sort.
void SortAddressBookStore() {
  VirtualArray& store = AddressBookStore();
  const int n = store.Count();
  const bool whole = g_addrBookHooks.sortByWholeName();
  std::vector<std::string> keys(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const AddrBookEntry* e = AddressEntryAt(i);
    if (!e) return;
    keys[static_cast<size_t>(i)] = AddressSortKey(e->name, whole);
  }
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  // stable_sort keeps records with equal keys in their present order.
  std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
    return g_addrBookHooks.compareKeys(keys[static_cast<size_t>(a)].c_str(), keys[static_cast<size_t>(b)].c_str()) < 0;
  });
  // order[k] is the entry that belongs at row k.
  std::vector<char> placed(static_cast<size_t>(n), 0);
  std::unique_ptr<AddrBookEntry> held(new AddrBookEntry), moving(new AddrBookEntry);
  for (int start = 0; start < n; ++start) {
    if (placed[static_cast<size_t>(start)]) continue;
    placed[static_cast<size_t>(start)] = 1;
    if (order[static_cast<size_t>(start)] == start) continue;
    const AddrBookEntry* first = AddressEntryAt(start);
    if (!first) return;
    memcpy(held.get(), first, sizeof *held);
    // With order [2,0,1]: record 0 is held, row 0 takes record 2, row 2 takes record 1, then row 1
    // takes the held record and the cycle ends.
    for (int row = start;;) {
      const int from = order[static_cast<size_t>(row)];
      const AddrBookEntry* source = from == start ? held.get() : AddressEntryAt(from);
      if (!source) return;
      if (source != held.get()) memcpy(moving.get(), source, sizeof *moving);
      auto* target = static_cast<AddrBookEntry*>(store.At(row));
      if (!target) return;
      memcpy(target, from == start ? held.get() : moving.get(), sizeof *target);
      if (from == start) break;
      placed[static_cast<size_t>(from)] = 1;
      row = from;
    }
  }
}

}  // namespace

int FindAddressEntry(int start, const char* text) {
  VirtualArray& store = AddressBookStore();
  const int count = store.Count();
  const int perChunk = store.PerChunk();
  // The records are far larger than the fields searched: the lines of the
  // next records' fields are asked for ahead, within the chunk in hand.
  constexpr int kAhead = 4;
  for (int i = start < 0 ? 0 : start; i < count; ++i) {
    const AddrBookEntry* e = AddressEntryAt(i);
    if (!e) continue;
    // e + kAhead is only a real record while it lies in the same chunk, so prefetching stops near
    // a chunk's end and the store's end.
    if (perChunk > 0 && (i + kAhead) / perChunk == i / perChunk && i + kAhead < count) {
      const char* next = reinterpret_cast<const char*>(e + kAhead);
      __builtin_prefetch(next + offsetof(AddrBookEntry, name));
      __builtin_prefetch(next + offsetof(AddrBookEntry, notes));
      __builtin_prefetch(next + offsetof(AddrBookEntry, addresses));
      __builtin_prefetch(next + offsetof(AddrBookEntry, addresses) + 64);
    }
    // Checks name, then addresses, then notes with stristr; a negative start searches from 0, and
    // -1 means no match.
    if (stristr(e->name, text) || stristr(e->addresses, text) || stristr(e->notes, text)) return i;
  }
  return -1;
}

// Turning it on sorts at once; turning it off only clears the flag and keeps the present order.
void SetAddressBookSorted(bool sorted) {
  g_sorted = sorted;
  if (sorted) SortAddressBookStore();
}

bool AddressBookSorted() { return g_sorted; }

// Returns the new index or -1. Sorted insertion finds the first key greater than the entry's: with
// keys A, B, B, C a new B goes at 3.
int AddAddressEntry(const AddrBookEntry& entry) {
  VirtualArray& store = AddressBookStore();
  if (!g_sorted) return store.Append(&entry) < 0 ? -1 : store.Count() - 1;
  // After the last entry whose key is not greater: a name whose key equals
  // another's goes beside it.
  int low = 0, high = store.Count();
  while (low < high) {
    int mid = low + (high - low) / 2;
    const AddrBookEntry* e = AddressEntryAt(mid);
    if (!e) return -1;
    if (CompareAddressNames(e, &entry) <= 0)
      low = mid + 1;
    else
      high = mid;
  }
  return store.InsertAt(low, &entry) ? low : -1;
}

// Only a text starting with '&' can hold members; a line matches when it is exactly '&' plus the
// whole name, so "&Bobby" never matches "bob".
bool IsGroupMember(const char* groupAddresses, const char* name) {
  if (groupAddresses[0] != '&') return false;
  size_t n = strlen(name);
  for (const char* line = groupAddresses; *line;) {
    const char* end = strchr(line, '\n');
    size_t len = end ? static_cast<size_t>(end - line) : strlen(line);
    if (len == n + 1 && line[0] == '&' && SameText1252(std::string_view(line + 1, n), std::string_view(name, n)))
      return true;
    if (!end) break;
    line = end + 1;
  }
  return false;
}

// Must run while record `index` still holds its old name, which is read here. A case-only rename
// changes no group. A group whose rewritten text would exceed kAddrTextMax is left unchanged and
// counted in the return value.
int RenameGroupMembers(const char* newName, int index) {
  if (index < 0) return 0;
  const AddrBookEntry* self = AddressEntryAt(index);
  if (!self) return 0;
  std::string old = self->name;
  if (SameText1252(old.c_str(), newName)) return 0;
  int failed = 0;
  VirtualArray& store = AddressBookStore();
  for (int i = 0; i < store.Count(); ++i) {
    AddrBookEntry* g = AddressEntryAt(i);
    if (!g || !IsAddressGroup(*g) || !IsGroupMember(g->addresses, old.c_str())) continue;
    std::string text, all = g->addresses;
    size_t at = 0;
    // The `<=` also visits the empty piece after a final '\n', so the rewritten text keeps every
    // line break.
    while (at <= all.size()) {
      size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(at, end - at);
      if (line.size() == old.size() + 1 && line[0] == '&' && SameText1252(line.c_str() + 1, old.c_str()))
        line = std::string("&") + newName;
      text += line;
      if (end < all.size()) text += '\n';
      at = end + 1;
    }
    if (text.size() > kAddrTextMax) {
      ++failed;
      continue;
    }
    g = AddressEntryAt(i);
    if (g) CopyField(g->addresses, kAddrTextMax, text);
  }
  return failed;
}

// Must start every pass: it clears each record's expanded flag, the gathered text and the name
// index.
void BeginAddressExpansion() {
  VirtualArray& store = AddressBookStore();
  for (int i = 0; i < store.Count(); ++i) {
    AddrBookEntry* e = AddressEntryAt(i);
    if (e) e->expanded = 0;
  }
  g_expansion.clear();
  g_nameIndexBuilt = false;
}

std::string& AddressExpansionText() { return g_expansion; }

// A record is pushed at most once per pass, so cycles end and a member reached twice is listed
// once. Plain lines take the name of the record they belong to, including a group's own non-member
// lines.
void ExpandAddressEntry(int index) {
  // An explicit stack: a chain of groups as long as the book must not use up
  // the thread's stack.
  struct Frame {
    std::string name, text;
    size_t at;
    bool group;
  };
  std::vector<Frame> stack;
  auto push = [&stack](int i) {
    AddrBookEntry* e = AddressEntryAt(i);
    if (!e || e->expanded) return;
    e->expanded = 1;
    stack.push_back({e->name, e->addresses, 0, IsAddressGroup(*e)});
  };
  push(index);
  while (!stack.empty()) {
    // `f` is not used after a push, which can move the vector's frames.
    Frame& f = stack.back();
    if (f.at > f.text.size() || f.text.empty()) {
      stack.pop_back();
      continue;
    }
    size_t end = f.text.find('\n', f.at);
    if (end == std::string::npos) end = f.text.size();
    std::string line = f.text.substr(f.at, end - f.at);
    f.at = end + 1;
    if (!line.empty() && line[0] == '&') {
      int member = MemberIndex(line.c_str() + 1);
      // Unknown member names are passed over without adding anything.
      if (member >= 0) push(member);
      continue;
    }
    TrimTrailingBlanks(line);
    if (line.empty()) continue;
    if (!AppendRecipient(g_expansion, line, f.name.c_str())) {
      // The text is full: later entries of this pass add nothing.
      VirtualArray& store = AddressBookStore();
      for (int i = 0; i < store.Count(); ++i)
        if (AddrBookEntry* e = AddressEntryAt(i)) e->expanded = 1;
      return;
    }
  }
}

const std::string& FinishAddressExpansion() {
  // Only a separator ';' is dropped; an escaped "\;" at the end stays. The reference is to the
  // shared text, which the next BeginAddressExpansion clears.
  if (!g_expansion.empty() && g_expansion.back() == ';' &&
      !(g_expansion.size() >= 2 && g_expansion[g_expansion.size() - 2] == '\\'))
    g_expansion.pop_back();
  return g_expansion;
}

bool HasAnyChar(const char* text, const char* set) {
  // Null text or set gives false.
  if (!text || !set) return false;
  for (const char* p = text; *p; ++p)
    if (strchr(set, *p)) return true;
  return false;
}

std::string AddressLineOf(const char* addresses) { return EncodeAddressField(addresses); }

// Unlike ParseAddressLine, tabs here become blanks; the result is cut to kAddrTextMax and trimmed.
std::string AddressesFromLine(const char* line) {
  std::string text = DecodeAddressField(line, strlen(line));
  for (char& c : text)
    if (c == '\r' || c == '\t') c = ' ';
  if (text.size() > kAddrTextMax) text.resize(kAddrTextMax);
  TrimTrailingBlanks(text);
  return text;
}

namespace {

// Puts a finished entry in: new at insertAt or in sort order, or over
// entry `index`.
AddrStoreResult PutEntry(int index, AddrBookEntry& entry, int insertAt, int* stored) {
  VirtualArray& store = AddressBookStore();
  // The record's own index is skipped, so an edited record keeps its name.
  UniqueName(entry.name, index);
  if (index < 0) {
    int at = -1;
    // insertAt is honoured only when the book is unsorted and it lies within 0..Count; otherwise
    // the entry goes through AddAddressEntry.
    if (insertAt >= 0 && insertAt <= store.Count() && !g_sorted)
      at = store.InsertAt(insertAt, &entry) ? insertAt : -1;
    else
      at = AddAddressEntry(entry);
    if (stored) *stored = at;
    return at < 0 ? AddrStoreResult::NotAdded : AddrStoreResult::Stored;
  }
  const AddrBookEntry* old = AddressEntryAt(index);
  if (!old) return AddrStoreResult::NotAdded;
  const bool renamed = !SameText1252(old->name, entry.name);
  // Runs before the overwrite because it reads the old name from the record.
  RenameGroupMembers(entry.name, index);
  AddrBookEntry* target = AddressEntryAt(index);
  if (!target) return AddrStoreResult::NotAdded;
  *target = entry;
  int at = index;
  // A sorted book moves a renamed record to its new place, and `stored` receives that new index.
  if (g_sorted && renamed) {
    // Taken out and put back in its new place.
    store.RemoveAt(index);
    at = AddAddressEntry(entry);
  }
  if (stored) *stored = at;
  return AddrStoreResult::Stored;
}

// An empty name or one starting with '&', which would read as a member line.
bool BadName(const std::string& name) { return name.empty() || name[0] == '&'; }

}  // namespace

AddrStoreResult StoreContact(int index, const char* name, const char* addressLine, const char* notes, int insertAt,
                             int* stored) {
  // `addressLine` is the encoded one-line form; the name is checked before the addresses.
  AddrBookEntry entry;
  const std::string addresses = AddressesFromLine(addressLine ? addressLine : "");
  SetAddressEntry(&entry, name, notes, addresses.c_str());
  if (BadName(entry.name)) return AddrStoreResult::BadName;
  if (!entry.addresses[0]) return AddrStoreResult::NoAddresses;
  return PutEntry(index, entry, insertAt, stored);
}

AddrStoreResult StoreGroup(int index, const char* name, const char* notes, const std::vector<int>& members,
                           int insertAt, int* stored, int* leftOut) {
  if (leftOut) *leftOut = 0;
  std::string trimmedName = name ? name : "", trimmedNotes = notes ? notes : "";
  // Leading blanks are removed here; SetAddressEntry trims only trailing ones.
  trimmedName.erase(0, trimmedName.find_first_not_of(' ') == std::string::npos ? trimmedName.size()
                                                                               : trimmedName.find_first_not_of(' '));
  trimmedNotes.erase(0, trimmedNotes.find_first_not_of(' ') == std::string::npos ? trimmedNotes.size()
                                                                                 : trimmedNotes.find_first_not_of(' '));
  AddrBookEntry entry;
  SetAddressEntry(&entry, trimmedName.c_str(), trimmedNotes.c_str(), "");
  if (BadName(entry.name)) return AddrStoreResult::BadName;
  if (members.empty()) return AddrStoreResult::NoAddresses;
  std::string text;
  bool full = false;
  for (int m : members) {
    const AddrBookEntry* e = AddressEntryAt(m);
    if (!e) continue;
    std::string line = (text.empty() ? "&" : "\n&") + std::string(e->name);
    // Once one member does not fit, `full` stays set, so that member and every later one are
    // counted in leftOut even if shorter.
    full = full || text.size() + line.size() > kAddrTextMax - 1;
    if (full) {
      if (leftOut) ++*leftOut;
      continue;
    }
    text += line;
  }
  CopyField(entry.addresses, kAddrTextMax, text);
  return PutEntry(index, entry, insertAt, stored);
}

namespace {

// A character that may go on a name, so "&Sales" does not match the start of
// "&Salesteam".
bool NameGoesOn(char c) { return c && c != ';' && c != ',' && c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

// What "&name" becomes for a contact: its addresses (one line, ';' between
// them), a Dravenet id with the contact's name before it.
std::string NicknameReplacement(const AddrBookEntry& e) {
  // "dvn:" with a digit after it gains the contact's name, any other "dvn:" prefix is dropped:
  // name "Jo" with "dvn:123,45" gives "dvn:Jo 123,45", "dvn:Jo 123,45" gives "Jo 123,45". Lines
  // are joined with ';'.
  std::string a(e.addresses, strnlen(e.addresses, sizeof e.addresses));
  if (StartsWithNoCase(a, "dvn:")) {
    const std::string rest = a.substr(4);
    a = !rest.empty() && rest[0] >= '0' && rest[0] <= '9' ? "dvn:" + std::string(e.name) + " " + rest : rest;
  }
  for (char& c : a)
    if (c == '\n') c = ';';
  return a;
}

// The first "&name" of the text that names the whole name, or npos.
size_t FindNickname(const std::string& text, const std::string& name) {
  // A match is refused when both the next character and the name's last character could continue a
  // name, so "&Sales" is not found in "&Salesteam"; only the first accepted match is returned.
  const std::string pattern = "&" + name;
  for (size_t at = 0; at + pattern.size() <= text.size(); ++at) {
    if (text[at] != '&' || !SameText1252(std::string_view(text).substr(at, pattern.size()), pattern)) continue;
    const size_t end = at + pattern.size();
    if (end < text.size() && NameGoesOn(text[end]) && NameGoesOn(name.back())) continue;
    return at;
  }
  return std::string::npos;
}

}  // namespace

// Each contact's name is replaced at most once, groups are left out, and a text with no '&'
// returns at once. If the result exceeds `capacity` it returns false and `text` is unchanged.
bool ExpandNicknames(std::string& text, size_t capacity) {
  if (text.find('&') == std::string::npos) return true;
  VirtualArray& store = AddressBookStore();
  std::vector<std::pair<std::string, int>> contacts;
  for (int i = 0; i < store.Count(); ++i) {
    const AddrBookEntry* e = AddressEntryAt(i);
    if (e && e->name[0] && !IsAddressGroup(*e)) contacts.emplace_back(e->name, i);
  }
  // Longest first, so "&Sales team" is taken before "&Sales" can be.
  std::stable_sort(contacts.begin(), contacts.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  std::string out = text;
  for (const auto& [name, index] : contacts) {
    const size_t at = FindNickname(out, name);
    if (at == std::string::npos) continue;
    const AddrBookEntry* e = AddressEntryAt(index);
    if (!e) continue;
    out.replace(at, 1 + name.size(), NicknameReplacement(*e));
  }
  if (out.size() > capacity) return false;
  text = out;
  return true;
}

std::string AddressComboItem(const AddrBookEntry& entry, const char* dvnDomain, bool dvnOnly) {
  // Groups give an empty item, and so does a contact lacking the domain when dvnOnly is set.
  if (IsAddressGroup(entry)) return std::string();
  std::string address(entry.addresses, strnlen(entry.addresses, sizeof entry.addresses));
  address = address.substr(0, address.find('\n'));
  const char* found = dvnDomain && *dvnDomain ? stristr(address.c_str(), dvnDomain) : nullptr;
  if (!found && dvnOnly) return std::string();
  if (found) {
    address.erase(static_cast<size_t>(found - address.c_str()), strlen(dvnDomain));
    const size_t dot = address.find('.');
    if (dot != std::string::npos) address[dot] = ',';
  }
  const std::string name(entry.name, strnlen(entry.name, sizeof entry.name));
  return address.find('@') != std::string::npos ? name + " <" + address + ">" : name + " [" + address + "]";
}

// Only the text after the last ';' is matched, at least 2 characters and untrimmed; the first
// contact whose name starts with it wins, groups skipped. typedAt receives that text's offset.
int CompleteNickname(const char* text, size_t* typedAt) {
  const char* semi = strrchr(text, ';');
  const char* typed = semi ? semi + 1 : text;
  if (typedAt) *typedAt = static_cast<size_t>(typed - text);
  if (strlen(typed) < 2) return -1;
  VirtualArray& store = AddressBookStore();
  for (int i = 0; i < store.Count(); ++i) {
    const AddrBookEntry* e = AddressEntryAt(i);
    if (e && StartsWithNoCase(e->name, typed) && !IsAddressGroup(*e)) return i;
  }
  return -1;
}

namespace {

// Escapes the four characters that matter inside a double-quoted attribute and in element text.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// "Jo [12,34]" yields "12,34", which counts as a digits-and-comma id, becomes "12.34" and gets the
// first domain from mailDomains appended. Blank and empty pieces are dropped and the rest joined
// with ','.
std::string MailtoAddresses(const std::string& text) {
  // Pieces end at a ';' that the expansion did not escape.
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ';') {
      pieces.back() += ';';
      ++i;
    } else if (text[i] == ';') {
      pieces.emplace_back();
    } else {
      pieces.back() += text[i];
    }
  }
  std::string out;
  for (const std::string& piece : pieces) {
    if (piece.find_first_not_of(' ') == std::string::npos) continue;
    const std::string key = ServiceKeyOf(piece.c_str());
    char name[256], address[256];
    ParseAddress(piece.c_str(), name, sizeof name, address, sizeof address);
    std::string a = WithoutServiceKey(address);
    // A Dravenet id: two numbers with a comma, with or without its key.
    const size_t comma = a.find(',');
    const bool dvnId = comma != std::string::npos && comma > 0 && comma + 1 < a.size() &&
                       a.find_first_not_of("0123456789,") == std::string::npos;
    const bool dvn = SameText1252(key, "dvn") || (key.empty() && dvnId);
    if (a.find('@') == std::string::npos && (dvn || SameText1252(key, "quorl"))) {
      char first[128] = "", second[128] = "";
      g_addrListHooks.mailDomains(dvn ? "dvn" : "quorl", first, second, sizeof first);
      if (dvn) {
        if (comma != std::string::npos) a[comma] = '.';
      }
      a += first;
    }
    if (a.empty()) continue;
    if (!out.empty()) out += ',';
    out += a;
  }
  return out;
}

std::string FormatAddressBookHtml() {
  std::string out = "<HTML>\n<HEAD>\n<H1>Address Book</H1>\n</HEAD>\n<BODY>\n";
  VirtualArray& store = AddressBookStore();
  for (int i = 0; i < store.Count(); ++i) {
    // Each record gets its own pass, so flags from one record do not hide members of the next;
    // this also resets any expansion in progress.
    BeginAddressExpansion();
    ExpandAddressEntry(i);
    const std::string link = MailtoAddresses(FinishAddressExpansion());
    const AddrBookEntry* e = AddressEntryAt(i);
    if (!e) break;
    out += "<A HREF=\"mailto:" + HtmlEscape(link) + "\">" + HtmlEscape(e->name) + "</A> " + HtmlEscape(e->notes) +
           "<BR>\n";
  }
  return out + "</BODY>\n</HTML>\n";
}

std::string AddressReportLine(const AddrBookEntry& entry) {
  std::string addresses(entry.addresses, strnlen(entry.addresses, sizeof entry.addresses));
  // "&Ann\n&Bob" becomes "Ann, Bob": the group's leading '&' goes, later ones become blanks and
  // line breaks commas.
  if (IsAddressGroup(entry)) addresses.erase(0, 1);
  const size_t first = addresses.find_first_not_of(' ');
  const size_t last = addresses.find_last_not_of(' ');
  addresses = first == std::string::npos ? std::string() : addresses.substr(first, last - first + 1);
  for (char& c : addresses) {
    if (c == '&') c = ' ';
    else if (c == '\n') c = ',';
    // A stray control character would break the row's columns on paper.
    else if (static_cast<unsigned char>(c) < ' ') c = ' ';
  }
  return std::string(entry.name, strnlen(entry.name, sizeof entry.name)) + "\t" + addresses + "\t" +
         std::string(entry.notes, strnlen(entry.notes, sizeof entry.notes));
}

// The last FN wins; the first EMAIL is kept unless a later one has PREF in its parameters and none
// kept so far did. Without FN the part before '@' is used, and the name is cut to kAddrNameMax and
// passed through NameCase. No address gives false with outputs untouched.
bool ParseVCard(const std::string& text, std::string* name, std::string* address) {
  std::string fn, email;
  bool preferred = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // A longer line is not one of the fields read here, nor is its rest.
    if (line.size() > 199) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string value = line.substr(colon + 1);
    if (StartsWithNoCase(line, "FN:")) {
      fn = value;
    } else if (StartsWithNoCase(line, "EMAIL;") || StartsWithNoCase(line, "EMAIL:")) {
      const bool pref = stristr(line.substr(0, colon).c_str(), "PREF") != nullptr;
      if (email.empty() || (pref && !preferred)) {
        email = value;
        preferred = pref;
      }
    }
  }
  auto trim = [](std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    s = first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(" \t") - first + 1);
  };
  if (StartsWithNoCase(email, "internet:")) email.erase(0, 9);
  trim(fn);
  trim(email);
  if (email.empty()) return false;
  if (fn.empty()) fn = email.substr(0, email.find('@'));
  char cased[kAddrNameMax + 1];
  StrCopyN(cased, fn.c_str(), kAddrNameMax);
  NameCase(cased);
  *name = cased;
  *address = email;
  return true;
}

VCardImport ImportVCardText(const std::string& text, int* stored) {
  std::string name, address;
  if (!ParseVCard(text, &name, &address)) return VCardImport::NoAddress;
  // A name already in the book is reported rather than made unique, and `stored` is set only after
  // this check.
  if (FindAddressName(name.c_str()) >= 0) return VCardImport::NameExists;
  AddrBookEntry entry;
  SetAddressEntry(&entry, name.c_str(), "", address.c_str());
  const int at = AddAddressEntry(entry);
  if (stored) *stored = at;
  return at < 0 ? VCardImport::NotAdded : VCardImport::Added;
}

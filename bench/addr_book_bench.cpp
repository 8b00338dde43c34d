// The address book over 20,000 generated entries (varied last words, 200
// groups): opening (the book read, sorted and its list filled as the window
// fills it), sorting on and off, 50 type-ahead keystrokes, completion per
// keystroke and Find, each against a plain equivalent on the same texts:
// fgets split into a vector, a sort of the names with the same locale
// compare, a list box of strings, a _strnicmp prefix scan and stristr. Checks
// that both sides found the same before printing the ratios.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_clock.h"
#include "bench/bench_dir.h"
#include "compose/addr_book.h"
#include "core/text1252.h"

namespace {
constexpr int kEntries = 20000;
constexpr int kGroups = 200;

const char* const kFirst[] = {"Alice", "Bob", "Carol", "Dan", "Erin", "Frank", "Grace", "Hugo", "Ines", "Jon"};

std::string LastWord(int i) {
  // Varied last words: a few letters from the number, so many keys differ.
  std::string word;
  for (int n = (i * 7919) % 17576 + 1; n; n /= 26) word += static_cast<char>('a' + n % 26);
  word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word + "son";
}

std::string MakeBook() {
  std::string text;
  for (int i = 0; i < kEntries - kGroups; ++i) {
    const std::string name = std::string(kFirst[i % 10]) + " " + LastWord(i) + std::to_string(i % 7);
    text += name + "\tnote " + std::to_string(i) + "\tuser" + std::to_string(i) + "@example.com\n";
  }
  for (int g = 0; g < kGroups; ++g) {
    text += "Group " + std::to_string(g) + "\t\t";
    for (int m = 0; m < 5; ++m)
      text += "&" + std::string(kFirst[m]) + " " + LastWord(g * 5 + m) + std::to_string((g * 5 + m) % 7) + ";";
    text.back() = '\n';
  }
  return text;
}

std::string NameOf(const std::string& line) { return line.substr(0, line.find('\t')); }

HWND MakeList(DWORD style) {
  return CreateWindowExA(0, "LISTBOX", "", WS_POPUP | WS_VSCROLL | style, 0, 0, 400, 600, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

void Check(bool ok, const char* what) { BenchCheck(ok, "%s differ from the plain equivalent's", what); }
}  // namespace

int main() {
  const std::string path = BenchTempPrefix() + "addr_book_bench.adr";
  {
    const std::string book = MakeBook();
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(book.data(), 1, book.size(), f);
    fclose(f);
  }
  const bool wholeName = g_addrBookHooks.sortByWholeName();

  // Baseline opening: the lines into a vector, the names sorted by the same
  // compare on the same keys, a plain list box of the names.
  double t0 = Now();
  std::vector<std::string> lines;
  {
    FILE* in = fopen(path.c_str(), "rb");
    static char line[kAddrLineMax + 2];
    while (fgets(line, sizeof line, in)) lines.emplace_back(line);
    fclose(in);
  }
  struct Keyed {
    std::string key, name;
    bool group;
  };
  std::vector<Keyed> names;
  names.reserve(lines.size());
  for (const std::string& l : lines) {
    const std::string name = NameOf(l);
    names.push_back({AddressSortKey(name.c_str(), wholeName), name, l.find("\t&") != std::string::npos});
  }
  const double baseRead = Now() - t0;
  double t1 = Now();
  std::stable_sort(names.begin(), names.end(), [](const Keyed& a, const Keyed& b) {
    return g_addrBookHooks.compareKeys(a.key.c_str(), b.key.c_str()) < 0;
  });
  const double baseSort = Now() - t1;
  HWND plain = MakeList(LBS_HASSTRINGS);
  SendMessageA(plain, WM_SETREDRAW, FALSE, 0);
  SendMessageA(plain, LB_INITSTORAGE, names.size(), 32);
  for (const Keyed& k : names) SendMessageA(plain, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(k.name.c_str()));
  SendMessageA(plain, WM_SETREDRAW, TRUE, 0);
  const double baseOpen = Now() - t0;

  // Ours: the book loaded, sorting on, the window's owner-drawn list of
  // entry indexes filled as it fills it.
  t0 = Now();
  AddrBookLoadResult loaded;
  LoadAddressBook(path.c_str(), &loaded);
  SetAddressBookSorted(true);
  HWND list = MakeList(LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT);
  const int count = AddressBookStore().Count();
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_INITSTORAGE, count, 0);
  for (int i = 0; i < count; ++i) SendMessageA(list, LB_ADDSTRING, 0, i);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  const double open = Now() - t0;
  Check(count == kEntries && static_cast<int>(names.size()) == kEntries, "entry counts");
  for (int i = 0; i < count; ++i)
    if (g_addrBookHooks.compareKeys(AddressSortKey(AddressEntryAt(i)->name, wholeName).c_str(), names[i].key.c_str()) !=
        0) {
      Check(false, "sort order");
      break;
    }

  // Sorting on from the file's order, as the Sort button does it.
  LoadAddressBook(path.c_str());
  t0 = Now();
  SetAddressBookSorted(true);
  const double resort = Now() - t0;

  // 50 keystrokes of type-ahead: the first name beginning with what was typed.
  std::vector<std::string> typed;
  for (int k = 0; typed.size() < 50; ++k) {
    const std::string& name = names[(k * 397) % names.size()].name;
    for (size_t n = 1; n <= name.size() && typed.size() < 50 && n <= 5; ++n) typed.push_back(name.substr(0, n));
  }
  // Each side runs its keystrokes several rounds, so the figures are above
  // the clock's grain.
  constexpr int kRounds = 20;
  double ahead = 0, baseAhead = 0, complete = 0, baseComplete = 0;
  for (const std::string& t : typed) {
    int found = -1, baseFound = -1, completed = -1;
    t0 = Now();
    for (int r = 0; r < kRounds; ++r) {
      found = -1;
      for (int i = 0; i < count && found < 0; ++i)
        if (StartsWithNoCase(AddressEntryAt(i)->name, t.c_str())) found = i;
    }
    ahead += Now() - t0;
    t0 = Now();
    for (int r = 0; r < kRounds; ++r) {
      baseFound = -1;
      for (size_t i = 0; i < names.size() && baseFound < 0; ++i)
        if (_strnicmp(names[i].name.c_str(), t.c_str(), t.size()) == 0) baseFound = static_cast<int>(i);
    }
    baseAhead += Now() - t0;
    // Equal keys may lie in either order: both find a row of that beginning.
    Check((found >= 0) == (baseFound >= 0) && (found < 0 || StartsWithNoCase(AddressEntryAt(found)->name, t.c_str())),
          "type-ahead row");
    // Completion over the same text, typed at the end of an address field.
    const std::string field = "someone@example.com;" + t;
    size_t at = 0;
    t0 = Now();
    for (int r = 0; r < kRounds; ++r) completed = CompleteNickname(field.c_str(), &at);
    complete += Now() - t0;
    // Its baseline: the same scan of the names, groups passed over.
    int baseCompleted = -1;
    t0 = Now();
    for (int r = 0; r < kRounds; ++r) {
      baseCompleted = -1;
      for (size_t i = 0; t.size() >= 2 && i < names.size() && baseCompleted < 0; ++i)
        if (_strnicmp(names[i].name.c_str(), t.c_str(), t.size()) == 0 && !names[i].group)
          baseCompleted = static_cast<int>(i);
    }
    baseComplete += Now() - t0;
    Check((completed >= 0) == (baseCompleted >= 0), "completion found");
    if (t.size() >= 2 && completed >= 0)
      Check(StartsWithNoCase(AddressEntryAt(completed)->name, t.c_str()), "completion");
  }

  // Find over names, addresses and notes, against stristr over the lines.
  const char* const finds[] = {"user1999@", "note 17999", "Grace Q", "nobody-at-all", "Group 199"};
  double find = 0, baseFind = 0;
  for (const char* f : finds) {
    t0 = Now();
    int found = 0;
    for (int at = FindAddressEntry(0, f); at >= 0; at = FindAddressEntry(at + 1, f)) ++found;
    find += Now() - t0;
    if (BenchPlant()) --found;  // an entry Find passed over
    t0 = Now();
    int baseFound = 0;
    for (const std::string& l : lines)
      if (stristr(l.c_str(), f)) ++baseFound;
    baseFind += Now() - t0;
    Check(found == baseFound, "find hits");
  }

  printf("entries %d, groups %d\n", count, kGroups);
  printf("open (load, sort, list): %.3f s   baseline (fgets, sort, list box): %.3f s   ratio %.2f (limit 3)\n", open,
         baseOpen, open / baseOpen);
  printf("  baseline read %.3f s, sort %.3f s\n", baseRead, baseSort);
  printf("sort on: %.3f s   baseline sort: %.3f s   ratio %.2f (limit 2)\n", resort, baseSort, resort / baseSort);
  printf("type-ahead, %zu keystrokes: %.4f s   baseline: %.4f s   ratio %.2f (limit 3)\n", typed.size(), ahead,
         baseAhead, ahead / baseAhead);
  printf("completion, %zu keystrokes: %.4f s   baseline: %.4f s   ratio %.2f (limit 3)\n", typed.size(), complete,
         baseComplete, complete / baseComplete);
  printf("find, %zu texts: %.4f s   baseline: %.4f s   ratio %.2f (limit 3)\n", sizeof finds / sizeof *finds, find,
         baseFind, find / baseFind);
  DestroyWindow(list);
  DestroyWindow(plain);
  DeleteFileA(path.c_str());
  DeleteFileA(AddressBookBackupPath(path.c_str()).c_str());
  printf(BenchFailures() ? "RESULTS DIFFER\n" : "results agree\n");
  return BenchExitCode();
}

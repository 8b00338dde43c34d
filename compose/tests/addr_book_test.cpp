/*
 * Tests the address book module through its public functions: reading and writing the
 * tab-separated book file, the address field's escapes, counters on equal names, sort keys and
 * sorted insertion, search, group expansion and renaming, storing contacts and groups, nicknames,
 * and the HTML, report, vCard and combo-box forms. Every test runs in the AddrBook fixture, which
 * swaps in test hooks, makes its own temporary directory and empties the global store before and
 * after. The helpers copy the store into plain Entry values, so a whole book compares with one
 * EXPECT_EQ. LoadText puts a text on disk and loads it as a real book would be loaded.
 */
#include "compose/addr_book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compose/addr_list.h"
#include "compose/editor_text.h"
#include "core/safe_write.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR and NUL bytes as they are, so a saved book can be compared byte for byte
// with the text that was loaded.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Writes in binary so that "\r", embedded NULs and a missing last line feed reach the loader
// exactly as the test spells them.
void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A copy of one record's three text fields that owns its strings, so whole books can be compared
// and printed by gtest.
struct Entry {
  std::string name, notes, addresses;
  bool operator==(const Entry& o) const { return name == o.name && notes == o.notes && addresses == o.addresses; }
};
// Lets gtest print an Entry that does not match as {name|notes|addresses}.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "{" << e.name << "|" << e.notes << "|" << e.addresses << "}";
}

// Walks the global store in index order and copies each record at once, so the result does not
// change when the store changes later.
std::vector<Entry> StoreEntries() {
  std::vector<Entry> out;
  for (int i = 0; i < AddressBookStore().Count(); ++i) {
    const AddrBookEntry* e = AddressEntryAt(i);
    out.push_back({e->name, e->notes, e->addresses});
  }
  return out;
}
std::vector<std::string> StoreNames() {
  std::vector<std::string> out;
  for (const Entry& e : StoreEntries()) out.push_back(e.name);
  return out;
}

// A fatal ASSERT inside a void helper only returns from the helper, so the calling test carries on
// with one entry fewer but is still marked failed.
void Add(const char* name, const char* notes, const char* addresses) {
  AddrBookEntry e;
  SetAddressEntry(&e, name, notes, addresses);
  ASSERT_GE(AddAddressEntry(e), 0);
}

// Installed as the sortByWholeName hook in SetUp. SortKeys flips it to switch CompareAddressNames
// from the last word of the name to the whole name.
bool g_wholeName = false;
bool WholeName() { return g_wholeName; }

// A rewrite that fails after half of the new file is written.
bool g_failWrites = false;
// Installed as the replaceFile hook. The first half of the data is always written. The second half
// is written only while g_failWrites is false, and the callback's result tells WriteFileSafely
// whether the write worked. ASaveFailedPartWayLeavesBookAndBackup relies on this to check what a
// failed save leaves behind.
bool FailingReplace(const char* path, const char* data, size_t size) {
  return WriteFileSafely(
      path,
      [&](FILE* f) {
        // Halves by integer division: for 35 bytes, 17 go out here and the remaining 18 go out on
        // the next line.
        fwrite(data, 1, size / 2, f);
        return !g_failWrites && fwrite(data + size / 2, 1, size - size / 2, f) == size - size / 2;
      },
      kStdioSafeWriteHooks);
}

class AddrBook : public ::testing::Test {
 protected:
  // Saves the hooks so TearDown can restore them, because tests replace members such as
  // replaceFile and the struct is global.
  void SetUp() override {
    saved_ = g_addrBookHooks;
    g_addrBookHooks.sortByWholeName = WholeName;
    g_wholeName = false;
    g_failWrites = false;
    // The random seed and the test name together give each test its own directory, and remove_all
    // clears anything a previous run left under the same name.
    dir_ =
        fs::temp_directory_path() / ("addrbook_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Starts every test with an empty, unsorted store, because the store is shared by all tests.
    AddressBookStore().SetSize(0, true);
    SetAddressBookSorted(false);
  }
  void TearDown() override {
    // Restores the hooks and empties the store even when the test failed part way.
    g_addrBookHooks = saved_;
    AddressBookStore().SetSize(0, true);
    SetAddressBookSorted(false);
    fs::remove_all(dir_);
  }
  // Always writes test.adr in the test's directory. Each load replaces what the store held, which
  // HostileBooksLoadSafely relies on when it loads several books in a row. A failed load is
  // recorded by EXPECT_TRUE, and whatever the store then holds is still returned.
  std::vector<Entry> LoadText(const std::string& text, AddrBookLoadResult* r = nullptr) {
    fs::path p = dir_ / "test.adr";
    WriteFile(p, text);
    EXPECT_TRUE(LoadAddressBook(p.string().c_str(), r));
    return StoreEntries();
  }
  AddrBookHooks saved_;
  fs::path dir_;
};

TEST_F(AddrBook, RecordLayoutIsTheClipboardRecord) {
  // Pins the record's byte size and the offset of its last field, expanded. Changing the size or
  // order of any field fails here first.
  EXPECT_EQ(sizeof(AddrBookEntry), 4264u);
  EXPECT_EQ(offsetof(AddrBookEntry, expanded), 4260u);
}

TEST_F(AddrBook, LinesLoadAsTheFormatSays) {
  struct Case {
    const char* line;
    Entry want;
  } cases[] = {
      {"Bob\tfriend\ta@x.example;b@y.example", {"Bob", "friend", "a@x.example\nb@y.example"}},
      {"Bob\t\ta\\;b@x.example", {"Bob", "", "a;b@x.example"}},
      {"Bob\t\tJo (a;b) <j@x.example>", {"Bob", "", "Jo (a;b) <j@x.example>"}},
      {"&Team\t\t&Bob", {"!Team", "", "&Bob"}},
      {"Bob   \tnote  \ta@x.example   \r", {"Bob", "note", "a@x.example"}},
      {"Bob\tn\tmore\ttabs", {"Bob", "n", "more\ttabs"}},
      {"Ann Lee\t\tdvn:12345,678", {"Ann Lee", "", "dvn:Ann Lee 12345,678"}},
      {"7even\t\tdvn:12345,678", {"7even", "", "dvn:12345,678"}},
      {"Ann Lee\t\tDVN:12345,678", {"Ann Lee", "", "dvn:Ann Lee 12345,678"}},
      // A backslash before anything but ; \ ( ) stays, as it always read.
      {"Dom\t\tEXAMPLE\\user", {"Dom", "", "EXAMPLE\\user"}},
      {"Esc\t\ta \\(b;c", {"Esc", "", "a (b\nc"}},
  };
  // Each line is parsed on its own, without the store. In the cases, ';' splits addresses into
  // lines, "\;" is a literal ';', a ';' inside parentheses stays, a leading '&' in the name
  // becomes '!', trailing blanks and CR go, tabs after the third field stay, and a dvn: id (in any
  // case) gets the entry's name put in front unless the name starts with a digit.
  for (const Case& c : cases) {
    AddrBookEntry e;
    ASSERT_TRUE(ParseAddressLine(c.line, strlen(c.line), &e)) << c.line;
    EXPECT_EQ((Entry{e.name, e.notes, e.addresses}), c.want) << c.line;
  }
  // Loaded whole, the old Dravenet id then takes its Internet form (here
  // without the service's mail domain, which only the settings name).
  EXPECT_EQ(LoadText("Ann Lee\t\tdvn:12345,678\n"), (std::vector<Entry>{{"Ann Lee", "", "Ann Lee <12345.678>"}}));
  // A line needs at least two tabs: none and one are both rejected.
  AddrBookEntry e;
  EXPECT_FALSE(ParseAddressLine("no tabs", 7, &e));
  EXPECT_FALSE(ParseAddressLine("one\ttab", 7, &e));
}

TEST_F(AddrBook, FieldsAreCutToTheirSizes) {
  // Each field is longer than its limit, and the parse still succeeds: the name is cut to 32
  // characters, the notes to 128 and the addresses to 4096, rather than the line being rejected.
  std::string line = std::string(40, 'N') + "\t" + std::string(200, 'o') + "\t" + std::string(5000, 'a');
  AddrBookEntry e;
  ASSERT_TRUE(ParseAddressLine(line.data(), line.size(), &e));
  EXPECT_EQ(strlen(e.name), 32u);
  EXPECT_EQ(strlen(e.notes), 128u);
  EXPECT_EQ(strlen(e.addresses), 4096u);
}

TEST_F(AddrBook, EqualNamesGetCounters) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> want;
  } cases[] = {
      {{"Bob", "bob", "BOB"}, {"Bob", "bob(2)", "BOB(3)"}},
      {{"X(9)", "X(9)"}, {"X(9)", "X(10)"}},
      {{"X(19)", "X(19)"}, {"X(19)", "X(20)"}},
      {{"Bob", "Bob(2)", "Bob"}, {"Bob", "Bob(2)", "Bob(3)"}},
      // The counter fits the 32-character field: the stem gives way.
      {{std::string(32, 'L'), std::string(32, 'L')}, {std::string(32, 'L'), std::string(29, 'L') + "(2)"}},
  };
  // The matching ignores case, and a taken name ending in "(n)" moves to the next counter. In
  // {"Bob","Bob(2)","Bob"}, the third Bob finds Bob(2) already taken and becomes Bob(3).
  // Thirty-two L's become 29 L's plus "(2)", which is still 32 characters.
  for (const Case& c : cases) {
    std::string text;
    for (const std::string& n : c.names) text += n + "\t\ta@x.example\n";
    LoadText(text);
    EXPECT_EQ(StoreNames(), c.want);
    // Empties the store so the next case's names do not meet this case's names.
    AddressBookStore().SetSize(0, true);
  }
  // UniqueName skips the entry being edited.
  LoadText("Bob\t\ta\nAnn\t\tb\n");
  // 33 bytes: the 32-character name field plus its terminator.
  char name[33] = "bob";
  // Index 0 is Bob itself, so "bob" clashes with nothing. For index 1 (Ann), Bob does clash, so
  // the name gets the counter "(2)".
  UniqueName(name, 0);
  EXPECT_STREQ(name, "bob");
  UniqueName(name, 1);
  EXPECT_STREQ(name, "bob(2)");
}

TEST_F(AddrBook, OddEntriesSurviveSaveAndLoad) {
  const std::string longName(32, 'Q');
  std::string longAddress;
  while (longAddress.size() < 4096) longAddress += "x@y.example (a;b) \\;\n";
  // Repeats a piece full of escapes up to exactly 4096 characters. Trailing blanks and line breaks
  // are then stripped, because loading drops trailing blanks and the text must come back
  // unchanged.
  longAddress.resize(4096);
  while (!longAddress.empty() && (longAddress.back() == ' ' || longAddress.back() == '\n')) longAddress.pop_back();
  // Every ';' needs an escape when saved, so the saved line is about twice the field's size, yet
  // it must read back whole.
  const std::string semicolons(4096, ';');
  const std::vector<Entry> entries = {
      {"Semicolons", "", semicolons},
      {"Semi", "", "a;b@x.example"},
      {"Escaped", "", "a\\;b"},
      {"Paren", "n", "Jo (a;b) <j@x.example>"},
      {"Open", "", "Jo (work <j@x.example>\nsecond@x.example"},
      {"Close", "", "Jo work) <j@x.example>\nsecond@x.example"},
      {"Slash", "", "ends in\\\nsecond@x.example"},
      {"Slashes", "", "a\\\\b\\(c\\)"},
      {longName, std::string(128, 'n'), "q@x.example"},
      {"Long", "", longAddress},
      {"Team", "group", "&Semi\n&Open"},
      {"Dravenet", "", "Ann Lee [12345,678]"},
  };
  // Add stores the texts as they are, without parsing. The save then has to pick escapes that make
  // each one read back identical.
  for (const Entry& e : entries) Add(e.name.c_str(), e.notes.c_str(), e.addresses.c_str());
  fs::path p = dir_ / "odd.adr";
  ASSERT_TRUE(SaveAddressBook(p.string().c_str()));
  ASSERT_TRUE(LoadAddressBook(p.string().c_str()));
  EXPECT_EQ(StoreEntries(), entries);
  // What reads back the same in the old form is written in it.
  EXPECT_EQ(EncodeAddressField("Jo (a;b) <j@x.example>\nb@x"), "Jo (a\\;b) <j@x.example>;b@x");
}

TEST_F(AddrBook, AddressesEndingInATabSurviveSaveAndLoad) {
  // A tab is part of an address like any other character: the last address
  // keeps it as the ones before it always did, and a later save writes the
  // same book.
  const std::string book = "Bob\t\tb@y.example;a@x.example\t\nRaw\t\tr@x.example\t\t\n";
  // Bob's last address keeps its one trailing tab and Raw keeps two. Only the tabs after the notes
  // field are part of the addresses.
  EXPECT_EQ(LoadText(book), (std::vector<Entry>{{"Bob", "", "b@y.example\na@x.example\t"},
                                                {"Raw", "", "r@x.example\t\t"}}));
  fs::path p = dir_ / "tab.adr";
  ASSERT_TRUE(SaveAddressBook(p.string().c_str()));
  // Saving the book just loaded gives the same bytes, trailing tabs included.
  EXPECT_EQ(ReadFile(p), book);
  // Zero-initialised and filled directly, so the trailing tab reaches the store exactly as
  // written.
  AddrBookEntry e{};
  std::strcpy(e.name, "Pasted");
  std::strcpy(e.addresses, "p@x.example\t");
  ASSERT_GE(AddAddressEntry(e), 0);
  ASSERT_TRUE(SaveAddressBook(p.string().c_str()));
  ASSERT_TRUE(LoadAddressBook(p.string().c_str()));
  EXPECT_EQ(StoreEntries().back(), (Entry{"Pasted", "", "p@x.example\t"}));
  // Trailing blanks still go, as books have always been read.
  EXPECT_EQ(LoadText("Sp\t\ts@x.example \t  \r\n"), (std::vector<Entry>{{"Sp", "", "s@x.example \t"}}));
}

TEST_F(AddrBook, NameAndNotesLoseLineBreaksAndTabs) {
  // Tab, CR and LF in the name and notes would break the tab-separated line, so the save writes
  // each of them as a space. The third check shows the reload gives the same spaced text.
  Add("Tab\tin\rname", "note\nwith\tbreaks", "a@x.example");
  fs::path p = dir_ / "t.adr";
  ASSERT_TRUE(SaveAddressBook(p.string().c_str()));
  EXPECT_EQ(ReadFile(p), "Tab in name\tnote with breaks\ta@x.example\n");
  ASSERT_TRUE(LoadAddressBook(p.string().c_str()));
  EXPECT_EQ(StoreEntries(), (std::vector<Entry>{{"Tab in name", "note with breaks", "a@x.example"}}));
}

TEST_F(AddrBook, HostileBooksLoadSafely) {
  AddrBookLoadResult r;
  // The three skipped lines are "no tabs at all", the empty line and the line holding only one
  // tab.
  EXPECT_TRUE(LoadText("no tabs at all\n\n\t\n", &r).empty());
  EXPECT_EQ(r.skippedLines, 3);

  // The rest of an overlong line is not a line of its own.
  std::string text = std::string(100000, 'x') + "\tEvil\t\tinjected@x.example\n" + "Good\t\tg@x.example\n";
  // The 100000-character line is cut and skipped as one line, counted once in cutLines and once in
  // skippedLines. The tab-separated tail past the cut must not load as an "Evil" entry.
  EXPECT_EQ(LoadText(text, &r), (std::vector<Entry>{{"Good", "", "g@x.example"}}));
  EXPECT_EQ(r.skippedLines, 1);
  EXPECT_EQ(r.cutLines, 1);

  // The explicit length 28 keeps the embedded NULs. Each one comes back as a space instead of
  // ending its field.
  std::string nul("Nul\0name\tno\0te\ta@x\0.example\n", 28);
  EXPECT_EQ(LoadText(nul), (std::vector<Entry>{{"Nul name", "no te", "a@x .example"}}));

  std::string many;
  for (int i = 0; i < 5000; ++i) many += "Same\t\ts@x.example\n";
  // The comma operator loads the book first and then reads the names. With 5000 equal names the
  // last one is Same(5000), and sorting followed by unique proves that no two names match.
  std::vector<std::string> names = (LoadText(many), StoreNames());
  ASSERT_EQ(names.size(), 5000u);
  EXPECT_EQ(names[0], "Same");
  EXPECT_EQ(names[4999], "Same(5000)");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());

  // Groups that name each other in a long chain expand without recursion.
  std::string chain;
  // G0 names G1 and so on up to G2999, which names G3000. That is 3000 group hops before the one
  // real address. The recipient is named after G3000, the entry holding the address.
  for (int i = 0; i < 3000; ++i) chain += "G" + std::to_string(i) + "\t\t&G" + std::to_string(i + 1) + "\n";
  chain += "G3000\t\tend@x.example\n";
  LoadText(chain);
  BeginAddressExpansion();
  ExpandAddressEntry(0);
  EXPECT_EQ(FinishAddressExpansion(), "G3000 <end@x.example>");
}

TEST_F(AddrBook, EveryBookReadIsBackedUp) {
  // Every load first copies the file byte for byte to the same name with .bak: a last line without
  // a line feed and an empty file are both copied too.
  fs::path p = dir_ / "jo.adr", bak = dir_ / "jo.bak";
  WriteFile(p, "Bob\t\tb@x.example\n");
  ASSERT_TRUE(LoadAddressBook(p.string().c_str()));
  EXPECT_EQ(ReadFile(bak), "Bob\t\tb@x.example\n");
  // A last line without its line feed is a line all the same.
  WriteFile(p, "Bob\t\tb@x.example\nAnn\t\ta@x.example");
  ASSERT_TRUE(LoadAddressBook(p.string().c_str()));
  // The last line has no line feed but still counts as an entry, so two are loaded.
  EXPECT_EQ(StoreNames().size(), 2u);
  EXPECT_EQ(ReadFile(bak), "Bob\t\tb@x.example\nAnn\t\ta@x.example");
  WriteFile(p, "");
  ASSERT_TRUE(LoadAddressBook(p.string().c_str()));
  EXPECT_EQ(ReadFile(bak), "");
  EXPECT_FALSE(LoadAddressBook((dir_ / "missing.adr").string().c_str()));
  // The empty book left the store empty, and the failed load of a missing file leaves it that way.
  EXPECT_EQ(AddressBookStore().Count(), 0);
}

TEST_F(AddrBook, ASaveFailedPartWayLeavesBookAndBackup) {
  // The failing replace hook is installed before the load, so the load still makes the backup the
  // normal way.
  g_addrBookHooks.replaceFile = FailingReplace;
  fs::path p = dir_ / "jo.adr", bak = dir_ / "jo.bak";
  const std::string before = "Bob\t\tb@x.example\nAnn\t\ta@x.example\n";
  WriteFile(p, before);
  ASSERT_TRUE(LoadAddressBook(p.string().c_str()));
  Add("Cy", "", "c@x.example");
  g_failWrites = true;
  // The save fails after half of the new text was written. The book and its backup must still hold
  // the text from before.
  EXPECT_FALSE(SaveAddressBook(p.string().c_str()));
  EXPECT_EQ(ReadFile(p), before);
  EXPECT_EQ(ReadFile(bak), before);
  std::vector<std::string> left;
  for (auto& f : fs::directory_iterator(dir_)) left.push_back(f.path().filename().string());
  std::sort(left.begin(), left.end());
  // Only the book and its backup remain, so the failed save left no partly written file in the
  // directory.
  EXPECT_EQ(left, (std::vector<std::string>{"jo.adr", "jo.bak"}));
  g_failWrites = false;
  EXPECT_TRUE(SaveAddressBook(p.string().c_str()));
  // With writes working again, Cy is saved after Bob and Ann in store order.
  EXPECT_EQ(ReadFile(p), before + "Cy\t\tc@x.example\n");
}

TEST_F(AddrBook, BookAndBackupNames) {
  struct Case {
    const char* dir;
    const char* user;
    bool personal;
    const char* path;
    const char* backup;
  } cases[] = {
      {"C:\\data\\", "Christopher", true, "C:\\data\\Christop.adr", "C:\\data\\Christop.bak"},
      {"C:\\data", "jo", true, "C:\\data\\jo.adr", "C:\\data\\jo.bak"},
      {"C:\\data\\", "jo", false, "C:\\data\\address", "C:\\data\\address.bak"},
      {"C:\\X.ADR\\", "jo", false, "C:\\X.ADR\\address", "C:\\X.bak\\address"},
  };
  for (const Case& c : cases) {
    // Cases: a personal book uses the first eight characters of the user's name plus ".adr"
    // ("Christopher" becomes "Christop"), and a separator is added when the directory lacks one.
    // Otherwise the book is named "address". The backup path swaps a ".adr" found in any case for
    // ".bak", or else appends ".bak".
    std::string path = AddressBookPathFor(c.dir, c.user, c.personal);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(AddressBookBackupPath(path.c_str()), c.backup);
  }
}

TEST_F(AddrBook, SortKeys) {
  struct Case {
    const char* name;
    bool whole;
    std::string key;
  } cases[] = {
      {"John Smith", false, "\xFFSmith"},
      {"Smith", false, "Smith"},
      {"John Smith <js@x.example>", false, "\xFFSmith"},
      {"John Smith [work] ", false, "\xFFSmith"},
      {"John Smith", true, "John Smith"},
  };
  // By default the key is the last word of the name, ignoring a trailing "<...>", "[...]" and
  // blanks. The marker byte shown in the cases goes in front when the name has more than one word.
  // With whole set, the key is the name itself.
  for (const Case& c : cases) EXPECT_EQ(AddressSortKey(c.name, c.whole), c.key) << c.name;
  AddrBookEntry a, b;
  SetAddressEntry(&a, "John Smith", "", "");
  SetAddressEntry(&b, "Jane Smith", "", "");
  // John Smith and Jane Smith both have the key for Smith, so they compare equal. With the hook
  // on, 'o' > 'a' makes John sort after Jane.
  EXPECT_EQ(CompareAddressNames(&a, &b), 0);
  g_wholeName = true;
  EXPECT_GT(CompareAddressNames(&a, &b), 0);
}

TEST_F(AddrBook, SortedInsertPutsEqualKeysBeside) {
  Add("Zed Adams", "", "z@x");
  Add("John Smith", "", "j@x");
  Add("Al Young", "", "a@x");
  Add("Solo", "", "s@x");
  // Turning sorting on reorders the four existing entries. Solo's key has no marker byte and sorts
  // ahead of the three prefixed keys.
  SetAddressBookSorted(true);
  EXPECT_EQ(StoreNames(), (std::vector<std::string>{"Solo", "Zed Adams", "John Smith", "Al Young"}));
  // The key equals John Smith's, so Jane Smith goes right after it, not before.
  Add("Jane Smith", "", "js@x");
  EXPECT_EQ(StoreNames(), (std::vector<std::string>{"Solo", "Zed Adams", "John Smith", "Jane Smith", "Al Young"}));
  SetAddressBookSorted(false);
  // With sorting off, a new entry is simply appended.
  Add("Bea Adams", "", "b@x");
  EXPECT_EQ(StoreNames().back(), "Bea Adams");
}

// Sorting moves whole records across many chunks: every entry keeps its own
// notes and addresses, and equal keys keep their order.
TEST_F(AddrBook, SortingKeepsEachRecordWhole) {
  constexpr int kCount = 300;
  // Surnames run W10 to W59 because of (i*37)%50+10. For example, i=1 gives W47. The surnames are
  // all two digits, so text order matches number order. The 300 entries span more than two of the
  // store's chunks.
  for (int i = 0; i < kCount; ++i) {
    const std::string name = "P" + std::to_string(i) + " W" + std::to_string((i * 37) % 50 + 10);
    const std::string notes = "note of " + name;
    const std::string address = "p" + std::to_string(i) + "@x.example";
    Add(name.c_str(), notes.c_str(), address.c_str());
  }
  ASSERT_GT(kCount, AddressBookStore().PerChunk() * 2);
  SetAddressBookSorted(true);
  const std::vector<Entry> sorted = StoreEntries();
  ASSERT_EQ(sorted.size(), static_cast<size_t>(kCount));
  std::vector<bool> seen(kCount, false);
  int lastWord = -1, lastNumber = -1;
  for (const Entry& e : sorted) {
    // stoi stops at the space, so this reads i out of "P<i> W<k>".
    const int number = std::stoi(e.name.substr(1));
    const int word = std::stoi(e.name.substr(e.name.find(" W") + 2));
    EXPECT_FALSE(seen[number]) << e.name;
    seen[number] = true;
    EXPECT_EQ(e.notes, "note of " + e.name);
    EXPECT_EQ(e.addresses, "p" + std::to_string(number) + "@x.example");
    EXPECT_GE(word, lastWord) << e.name;
    if (word == lastWord) {
      // Entries with the same surname must keep their insertion order, so a sort that is not
      // stable fails here.
      EXPECT_GT(number, lastNumber) << "equal keys keep their order: " << e.name;
    }
    lastWord = word;
    lastNumber = number;
  }
}

TEST_F(AddrBook, FindLooksAtNameNotesAndAddresses) {
  Add("Ann Lee", "", "ann@x.example");
  Add("Bob Ray", "plays CHESS", "bob@x.example");
  Add("Cy Chess", "", "cy@y.example");
  Add("Team", "", "&Ann Lee");
  struct Case {
    int start;
    const char* text;
    int found;
  } cases[] = {
      {0, "ANN", 0}, {1, "ann", 3},    {0, "chess", 1},   {2, "chess", 2},
      {0, "@y.", 2}, {3, "chess", -1}, {0, "nobody", -1}, {9, "ann", -1},
  };
  // The search ignores case, starts at the given index, and checks the name, notes and addresses.
  // From 1, "ann" finds Team's "&Ann Lee". A start past the end, such as 9, gives -1.
  for (const Case& c : cases) EXPECT_EQ(FindAddressEntry(c.start, c.text), c.found) << c.text << " from " << c.start;
}

TEST_F(AddrBook, Expansion) {
  Add("Ann(2)", "", "ann@x.example");
  Add("Dv", "", "12345,678");
  Add("Two", "", "two@x.example\nTwo Work <two@w.example>");
  Add("Team", "", "&Ann(2)\n&Sub\n&Gone");
  Add("Sub", "", "&Team\n&Dv\n&ann(2)");
  Add("Semi", "", "a\\;b@x.example");
  struct Case {
    std::vector<int> chosen;
    std::string want;
  } cases[] = {
      {{0}, "Ann <ann@x.example>"},
      {{1}, "Dv [12345,678]"},
      // One recipient per address line.
      {{2}, "Two <two@x.example>;Two Work <two@w.example>"},
      // Groups in a loop: each contact once, a missing member dropped.
      {{3}, "Ann <ann@x.example>;Dv [12345,678]"},
      {{3, 0, 4}, "Ann <ann@x.example>;Dv [12345,678]"},
      {{5}, "Semi <a\\\\;b@x.example>"},
  };
  for (const Case& c : cases) {
    // Begin clears what the last case collected, including the contacts already seen. Otherwise
    // {3,0,4} after {3} would drop Ann.
    BeginAddressExpansion();
    for (int i : c.chosen) ExpandAddressEntry(i);
    // The cases show the rules: the "(2)" counter is dropped from the recipient's name, an id with
    // a comma gets square brackets, and group members are matched case-insensitively. The Team/Sub
    // loop reaches each contact once, and the missing Gone is left out.
    EXPECT_EQ(FinishAddressExpansion(), c.want);
  }
}

TEST_F(AddrBook, ExpansionStopsAtTheTextsSizeOnAWholeRecipient) {
  std::string book = "All\t\t";
  // One group lists all 300 members in a single line. Their recipients, about twenty characters
  // each, add up to more than the 4096 that the text can hold.
  for (int i = 0; i < 300; ++i) book += (i ? ";&M" : "&M") + std::to_string(i);
  book += "\n";
  for (int i = 0; i < 300; ++i) book += "M" + std::to_string(i) + "\t\tm" + std::to_string(i) + "@x.example\n";
  book += "Last\t\tlast@x.example\n";
  LoadText(book);
  ASSERT_EQ(AddressBookStore().Count(), 302);
  BeginAddressExpansion();
  ExpandAddressEntry(0);
  // Entry 301 is expanded after the text is full, so it must add nothing.
  ExpandAddressEntry(301);
  const std::string text = FinishAddressExpansion();
  EXPECT_LE(text.size(), 4096u);
  EXPECT_GT(text.size(), 4000u);
  EXPECT_EQ(text.back(), '>') << "the text ends after a whole recipient";
  EXPECT_EQ(text.find("last@x.example"), std::string::npos) << "a full text takes no later entry";
  // rfind with position 0 only checks that the text begins with M0's recipient.
  EXPECT_EQ(text.rfind("M0 <m0@x.example>;", 0), 0u);
}

TEST_F(AddrBook, BackslashesOfOlderBooksReadAsWritten) {
  struct Case {
    const char* line;
    const char* addresses;
  } cases[] = {
      // Books of older copies: a backslash is a character unless a ';'
      // follows it.
      {"Dom\t\tEXAMPLE\\\\user", "EXAMPLE\\\\user"},
      {"Par\t\ta\\(b) <p@x.example>", "a\\(b) <p@x.example>"},
      {"Semi\t\ta\\\\b;c", "a\\\\b\nc"},
      // Lines as this program writes them when the plain form would not
      // give the text back.
      {"Slash\t\tends in\\\\;second@x.example", "ends in\\\nsecond@x.example"},
      {"Open\t\tJo \\(work <j@x.example>;second@x.example", "Jo (work <j@x.example>\nsecond@x.example"},
      {"Two\t\ta\\\\\\\\b", "a\\\\b"},
  };
  for (const Case& c : cases) {
    AddrBookEntry e;
    // Older books and this program's own escaped lines are both read. A backslash before ';' or
    // "\\" is removed in the escaped lines, while in older lines such as "Par" it stays a
    // character.
    ASSERT_TRUE(ParseAddressLine(c.line, strlen(c.line), &e)) << c.line;
    EXPECT_STREQ(e.addresses, c.addresses) << c.line;
  }
  // Each of those texts written again and read back is itself.
  for (const Case& c : cases) {
    // Encoding a stored text and decoding that again must give back the same text for every case,
    // whichever form was read.
    const std::string line = EncodeAddressField(c.addresses);
    EXPECT_EQ(DecodeAddressField(line.data(), line.size()), c.addresses) << line;
  }
}

TEST_F(AddrBook, RenameReachesEveryGroup) {
  Add("Bob", "", "b@x");
  Add("Bobby", "", "bb@x");
  Add("G1", "", "&bob\n&Bobby");
  Add("G2", "", "&Bobby\n&BOB");
  Add("G3", "", "&Ann");
  // Renames the "&Bob" lines of index 0, in any case, to "&Robert". "&Bobby" is a different member
  // and stays. The 0 returned counts the groups that could not take the change.
  EXPECT_EQ(RenameGroupMembers("Robert", 0), 0);
  std::vector<Entry> e = StoreEntries();
  EXPECT_EQ(e[2].addresses, "&Robert\n&Bobby");
  EXPECT_EQ(e[3].addresses, "&Bobby\n&Robert");
  EXPECT_EQ(e[4].addresses, "&Ann");
  // Membership ignores case but needs the whole name, so "&Roberta" does not count as Robert.
  EXPECT_TRUE(IsGroupMember("&Robert\n&Bobby", "robert"));
  EXPECT_FALSE(IsGroupMember("&Roberta", "Robert"));
  // A group whose text would overflow keeps its line and is counted.
  std::string full = "&Ann";
  while (full.size() < 4090) full += "\n&Filler";
  // "&Ann" plus 511 pieces of "\n&Filler" is 4092 characters. Making "Ann" 17 characters longer
  // would need 4109, so Big keeps its line and is counted as the one failure.
  Add("Big", "", full.c_str());
  Add("Ann", "", "a@x");
  EXPECT_EQ(RenameGroupMembers("Annabelle Longername", 6), 1);
  // G3 (index 4) still takes the new name, even though the rename could not change Big.
  EXPECT_EQ(StoreEntries()[4].addresses, "&Annabelle Longername");
}

TEST_F(AddrBook, NameCaseAndAnyChar) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"JOHN SMITH", "John Smith"},
      {"john smith", "John smith"},
      {"o'BRIEN", "O'brien"},
      {"MARY_ANN", "Mary Ann"},
      {"", ""},
      {"j", "J"},
  };
  for (const Case& c : cases) {
    char buffer[33];
    snprintf(buffer, sizeof buffer, "%s", c.in);
    // Works on the caller's 33-byte copy and returns it. In the cases, the first letter goes up,
    // the letters after it come down unless they follow a blank, and '_' becomes a blank.
    EXPECT_STREQ(NameCase(buffer), c.want) << c.in;
  }
  // True when any character of the second string occurs in the first; an empty first string has
  // none.
  EXPECT_TRUE(HasAnyChar("a,b", ",;"));
  EXPECT_FALSE(HasAnyChar("ab", ",;"));
  EXPECT_FALSE(HasAnyChar("", ",;"));
}

}  // namespace

namespace {

TEST_F(AddrBook, ContactDialogStoresWhatWasTyped) {
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"a@x.example;b@y.example", "a@x.example\nb@y.example"},
      {"a\\;b@x.example", "a;b@x.example"},
      {"Jo (a;b) <j@x.example>", "Jo (a;b) <j@x.example>"},
      {"a@x.example   ", "a@x.example"},
  };
  for (const Case& c : cases) {
    // Empties the store for each case. After the loop the last case's "Bob" is still stored, which
    // is why "bob" below becomes "bob(2)".
    AddressBookStore().SetSize(0, true);
    int at = -1;
    // Index -1 stores a new contact, and row -1 leaves the place to the book. The typed text is
    // split and unescaped like a file line's field, and trailing blanks go.
    ASSERT_EQ(StoreContact(-1, "Bob", c.typed, "", -1, &at), AddrStoreResult::Stored) << c.typed;
    EXPECT_STREQ(AddressEntryAt(at)->addresses, c.stored);
    // Shown again as it reads back.
    EXPECT_EQ(AddressesFromLine(AddressLineOf(c.stored).c_str()), c.stored);
  }
  int at = -1;
  // An empty name and a name starting with '&' are refused, and so is a blank list of addresses.
  EXPECT_EQ(StoreContact(-1, "", "a@x", "", -1, &at), AddrStoreResult::BadName);
  EXPECT_EQ(StoreContact(-1, "&Bob", "a@x", "", -1, &at), AddrStoreResult::BadName);
  EXPECT_EQ(StoreContact(-1, "Ann", "  ", "", -1, &at), AddrStoreResult::NoAddresses);
  EXPECT_EQ(StoreContact(-1, "bob", "b@x", "", -1, &at), AddrStoreResult::Stored);
  EXPECT_STREQ(AddressEntryAt(at)->name, "bob(2)");
}

TEST_F(AddrBook, ContactsGoBesideTheirEqualsWhileSorted) {
  int at = -1;
  StoreContact(-1, "John Smith", "j@x", "", -1, &at);
  StoreContact(-1, "Al Young", "a@x", "", -1, &at);
  SetAddressBookSorted(true);
  // Sorted, Jane Smith goes beside John Smith, after it, and at reports index 1.
  ASSERT_EQ(StoreContact(-1, "Jane Smith", "js@x", "", -1, &at), AddrStoreResult::Stored);
  EXPECT_EQ(StoreNames(), (std::vector<std::string>{"John Smith", "Jane Smith", "Al Young"}));
  EXPECT_EQ(at, 1);
  // Without sorting a new contact goes at the window's row.
  SetAddressBookSorted(false);
  // With sorting off, row 0 puts the new contact at index 0.
  StoreContact(-1, "Zed", "z@x", "", 0, &at);
  EXPECT_EQ(at, 0);
  EXPECT_EQ(StoreNames().front(), "Zed");
}

TEST_F(AddrBook, RenamingAContactReachesGroupsAndItsSortedPlace) {
  int at = -1;
  StoreContact(-1, "Bob Adams", "b@x", "", -1, &at);
  StoreContact(-1, "Cy Brown", "c@x", "", -1, &at);
  int leftOut = 0;
  // The leading blank of " Pals" is removed. Members are given by index and stored as "&name"
  // lines.
  ASSERT_EQ(StoreGroup(-1, " Pals", "", {0, 1}, -1, &at, &leftOut), AddrStoreResult::Stored);
  EXPECT_STREQ(AddressEntryAt(at)->addresses, "&Bob Adams\n&Cy Brown");
  SetAddressBookSorted(true);
  EXPECT_EQ(StoreNames(), (std::vector<std::string>{"Pals", "Bob Adams", "Cy Brown"}));
  // Editing index 1 renames Bob Adams. In sorted order the contact moves to index 2, and the
  // group's line is rewritten in place.
  ASSERT_EQ(StoreContact(1, "Bob Zane", "b@x", "", -1, &at), AddrStoreResult::Stored);
  EXPECT_EQ(StoreNames(), (std::vector<std::string>{"Pals", "Cy Brown", "Bob Zane"}));
  EXPECT_EQ(at, 2);
  EXPECT_STREQ(AddressEntryAt(0)->addresses, "&Bob Zane\n&Cy Brown");
  // A group with no members has no addresses and is refused.
  EXPECT_EQ(StoreGroup(-1, "Empty", "", {}, -1, &at, &leftOut), AddrStoreResult::NoAddresses);
}

TEST_F(AddrBook, GroupMembersPastTheFieldAreCounted) {
  std::vector<int> members;
  for (int i = 0; i < 200; ++i) {
    int at = -1;
    // Each "&name" line takes about 28 characters, so 200 of them cannot fit in the field.
    StoreContact(-1, ("Member with a long name " + std::to_string(i)).c_str(), "m@x", "", -1, &at);
    members.push_back(at);
  }
  int at = -1, leftOut = 0;
  ASSERT_EQ(StoreGroup(-1, "All", "", members, -1, &at, &leftOut), AddrStoreResult::Stored);
  const std::string text = AddressEntryAt(at)->addresses;
  EXPECT_LE(text.size(), 4095u);
  // No member name contains '&', so counting '&' counts the members that were written.
  const size_t kept = static_cast<size_t>(std::count(text.begin(), text.end(), '&'));
  EXPECT_GT(leftOut, 0);
  // Every member is either written or counted in leftOut, never both and never neither.
  EXPECT_EQ(kept + static_cast<size_t>(leftOut), members.size());
}

}  // namespace

namespace {

TEST_F(AddrBook, NicknamesBecomeTheContactsAddresses) {
  int at = -1;
  StoreContact(-1, "Alice", "alice@x.example", "", -1, &at);
  StoreContact(-1, "Sales", "sales@x.example", "", -1, &at);
  StoreContact(-1, "Salesteam", "team@x.example", "", -1, &at);
  StoreContact(-1, "Bob", "bob@x.example;bob@home.example", "", -1, &at);
  StoreContact(-1, "Dv Old", "dvn:12345,678", "", -1, &at);
  StoreContact(-1, "Dv Mail", "dvn:dv@host.example", "", -1, &at);
  int leftOut = 0;
  StoreGroup(-1, "Team", "", {0, 3}, -1, &at, &leftOut);
  struct Case {
    const char* typed;
    const char* want;
  } cases[] = {
      {"&Alice", "alice@x.example"},
      {"&alice; x@y", "alice@x.example; x@y"},
      // Each contact's first "&name" only.
      {"&Alice;&Alice", "alice@x.example;&Alice"},
      {"&Salesteam", "team@x.example"},
      {"&Sales,&Salesteam", "sales@x.example,team@x.example"},
      {"&Bob", "bob@x.example;bob@home.example"},
      {"&Dv Old", "dvn:Dv Old 12345,678"},
      {"&Dv Mail", "dv@host.example"},
      // A group is not a nickname.
      {"&Team", "&Team"},
      {"&Nobody", "&Nobody"},
      {"no names", "no names"},
      {"A & B", "A & B"},
  };
  for (const Case& c : cases) {
    std::string text = c.typed;
    // Each "&name" of a plain contact, matched case-insensitively, becomes its addresses joined by
    // ';'. Text around it, such as "; x@y" or ',', stays. A dvn: id gets the name put in front,
    // and "dvn:" goes from an address containing '@'. Groups, unknown names and a lone '&' stay as
    // typed.
    EXPECT_TRUE(ExpandNicknames(text, 4096)) << c.typed;
    EXPECT_EQ(text, c.want) << c.typed;
  }
  std::string text = "&Bob";
  EXPECT_FALSE(ExpandNicknames(text, 20));
  EXPECT_EQ(text, "&Bob") << "a result past the field's room changes nothing";
}

// A name that goes on past a contact's name is not that contact: with the
// book's usual "name <address>" form, taking "&Sales" out of "&Salesteam"
// would leave an address the recipient list reads as the Sales contact's.
TEST_F(AddrBook, ALongerNicknameIsNotTheShorterContact) {
  int at = -1;
  StoreContact(-1, "Sales", "Sales Dept <sales@x.example>", "", -1, &at);
  std::string prefixReplaced = "Sales Dept <sales@x.example>team";
  CAddrList list;
  // Shows the harm the test prevents: the text left by replacing the prefix parses as one
  // recipient with the Sales address.
  list.Parse(prefixReplaced.c_str(), false);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_STREQ(list.At(0)->address, "sales@x.example") << "the replaced prefix would mail Sales";
  for (const char* typed : {"&Salesteam", "&Salesx;a@y"}) {
    std::string text = typed;
    EXPECT_TRUE(ExpandNicknames(text, 4096));
    EXPECT_EQ(text, typed);
  }
  // "&Sales" followed by ';' is a whole name and expands. "&Salesteam" has no contact of its own
  // and stays.
  std::string text = "&Sales;&Salesteam";
  EXPECT_TRUE(ExpandNicknames(text, 4096));
  EXPECT_EQ(text, "Sales Dept <sales@x.example>;&Salesteam");
}

TEST_F(AddrBook, CompletionNeedsTwoCharactersAndSkipsGroups) {
  int at = -1, leftOut = 0;
  StoreContact(-1, "Alice", "alice@x.example", "", -1, &at);
  StoreGroup(-1, "Alpha", "", {0}, -1, &at, &leftOut);
  StoreContact(-1, "Alpine Al", "al@x.example", "", -1, &at);
  size_t typedAt = 0;
  // One character is too few. "al" matches Alice (index 0), ignoring case. "alp" passes over the
  // group Alpha at 1 and finds Alpine Al at 2, and typedAt is 4, where "alp" starts after the ';'.
  EXPECT_EQ(CompleteNickname("a", &typedAt), -1);
  EXPECT_EQ(CompleteNickname("al", &typedAt), 0);
  EXPECT_EQ(CompleteNickname("x@y;alp", &typedAt), 2);
  EXPECT_EQ(typedAt, 4u);
  // The typed name is all after the last ';', a blank included.
  EXPECT_EQ(CompleteNickname("x@y; alp", &typedAt), -1);
  EXPECT_EQ(CompleteNickname("zz", &typedAt), -1);
}

}  // namespace

namespace {

void TestDomains(const char* service, char* first, char* second, size_t size) {
  // The mailDomains hook: "@dv.example" for the "dvn" service and "@q.example" for any other, with
  // an empty second domain.
  snprintf(first, size, "%s", strcmp(service, "dvn") == 0 ? "@dv.example" : "@q.example");
  snprintf(second, size, "%s", "");
}

// What python3's html.parser finds: each link's target and the text after it.
std::string ParsedByPython(const fs::path& page) {
  // The script decodes the page as latin-1 so any byte reads. It prints each link's href in
  // brackets and the text with line breaks removed. With convert_charrefs, an escaped "&amp;"
  // compares as "&".
  fs::path script = page.parent_path() / "read.py";
  WriteFile(script,
            "import sys, html.parser\n"
            "class P(html.parser.HTMLParser):\n"
            "    def handle_starttag(self, tag, attrs):\n"
            "        if tag == 'a': sys.stdout.write('[' + dict(attrs)['href'] + ']')\n"
            "    def handle_data(self, data): sys.stdout.write(data.replace('\\n', ''))\n"
            "    def handle_startendtag(self, tag, attrs): pass\n"
            "    def handle_starttag_br(self): pass\n"
            "p = P(convert_charrefs=True)\n"
            "p.feed(open(sys.argv[1], encoding='latin-1').read())\n");
  std::string command = "python3 '" + script.string() + "' '" + page.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  // A pipe that cannot open gives an empty string, which then fails the comparison.
  if (!pipe) return "";
  std::string out;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST_F(AddrBook, HtmlPageReadsBackWithItsLinksAndEscapes) {
  // The fixture only restores g_addrBookHooks, so the list hooks are saved and restored here by
  // hand.
  AddrListHooks savedList = g_addrListHooks;
  g_addrListHooks.mailDomains = TestDomains;
  int at = -1, leftOut = 0;
  StoreContact(-1, "Ann & <Co>", "ann@x.example", "say \"hi\" & <b>", -1, &at);
  StoreContact(-1, "Dv", "12345,678", "", -1, &at);
  StoreContact(-1, "Bob", "bob@x.example;bob@home.example", "", -1, &at);
  StoreGroup(-1, "Team", "the team", {0, 2}, -1, &at, &leftOut);
  fs::path page = dir_ / "book.htm";
  WriteFile(page, FormatAddressBookHtml());
  // The name and notes must come back with their '&', '<' and quotes, so they were escaped. The id
  // "12345,678" becomes a mailto with '.' and the hook's domain. Several addresses, and a group's
  // members, are joined by ','.
  EXPECT_EQ(ParsedByPython(page),
            "Address Book"
            "[mailto:ann@x.example]Ann & <Co> say \"hi\" & <b>"
            "[mailto:12345.678@dv.example]Dv "
            "[mailto:bob@x.example,bob@home.example]Bob "
            "[mailto:ann@x.example,bob@x.example,bob@home.example]Team the team");
  AddressBookStore().SetSize(0, true);
  // An empty book still gives the whole page frame.
  EXPECT_EQ(FormatAddressBookHtml(), "<HTML>\n<HEAD>\n<H1>Address Book</H1>\n</HEAD>\n<BODY>\n</BODY>\n</HTML>\n");
  g_addrListHooks = savedList;
}

}  // namespace

namespace {

// The printed book's rows: a group by its members' names, several addresses
// on one line, the blanks around them dropped.
TEST_F(AddrBook, ReportRowsPutEachEntryOnOneLine) {
  struct Case {
    const char* name;
    const char* notes;
    const char* addresses;
    const char* row;
  } cases[] = {
      {"Ann Lee", "friend", "ann@x.example", "Ann Lee\tann@x.example\tfriend"},
      {"Bob", "", "bob@x.example\nbob@home.example", "Bob\tbob@x.example,bob@home.example\t"},
      {"Team", "the team", "&Ann Lee\n&Bob", "Team\tAnn Lee, Bob\tthe team"},
      {"Dv", "", "  12345,678  ", "Dv\t12345,678\t"},
      {"Odd", "", "a&b@x.example", "Odd\ta b@x.example\t"},
  };
  // Columns are name, addresses and notes, split by tabs. Address lines are joined by ',', a group
  // shows its members' names joined by ", ", blanks around the text go, and '&' inside an address
  // becomes a blank.
  for (const Case& c : cases) {
    AddrBookEntry e;
    SetAddressEntry(&e, c.name, c.notes, "");
    // Written straight into the field, so the leading blanks and the '&' reach AddressReportLine
    // as given.
    std::snprintf(e.addresses, sizeof e.addresses, "%s", c.addresses);
    EXPECT_EQ(AddressReportLine(e), c.row) << c.name;
  }
  AddrBookEntry full;
  SetAddressEntry(&full, std::string(32, 'n').c_str(), std::string(128, 'o').c_str(), "");
  // Every field is filled to its size, with only the terminator at kAddrTextMax. The row must hold
  // all three fields whole plus the two tabs.
  std::memset(full.addresses, 'a', kAddrTextMax);
  full.addresses[kAddrTextMax] = 0;
  EXPECT_EQ(AddressReportLine(full).size(), 32 + 1 + kAddrTextMax + 1 + 128) << "full fields, read within them";
}

TEST_F(AddrBook, VCardsGiveNameAndAddress) {
  struct Case {
    std::string card;
    bool ok;
    std::string name, address;
  } cases[] = {
      {"BEGIN:VCARD\r\nFN:Ann Lee\r\nEMAIL;INTERNET:ann@x.example\r\nEND:VCARD\r\n", true, "Ann Lee", "ann@x.example"},
      {"FN:Ann\nEMAIL;INTERNET:old@x.example\nEMAIL;PREF;INTERNET:new@x.example\nEMAIL;INTERNET:late@x.example\n", true,
       "Ann", "new@x.example"},
      {"FN:JOHN SMITH\nEMAIL;TYPE=INTERNET:js@x.example\n", true, "John Smith", "js@x.example"},
      {"EMAIL:solo@x.example\n", true, "Solo", "solo@x.example"},
      {"FN:Nobody\nTEL:123\n", false, "", ""},
      {"fn:First\nFN:Second\nEMAIL;X:internet:s@x.example\n", true, "Second", "s@x.example"},
      // A line past 199 characters is skipped whole, its tail included.
      {"FN:Long\nNOTE:" + std::string(300, 'x') + "EMAIL;PREF:evil@x.example\nEMAIL;X:good@x.example\n", true, "Long",
       "good@x.example"},
  };
  // In the cases, a PREF address wins over other EMAIL lines, and otherwise the first one is
  // taken. The address is the part after the line's last ':'. The name goes through NameCase, and
  // with no FN it comes from the part of the address before '@'. A card with no EMAIL fails. A
  // line longer than 199 characters is skipped, tail included.
  for (const Case& c : cases) {
    std::string name, address;
    EXPECT_EQ(ParseVCard(c.card, &name, &address), c.ok) << c.card;
    if (!c.ok) continue;
    EXPECT_EQ(name, c.name) << c.card;
    EXPECT_EQ(address, c.address) << c.card;
  }
}

TEST_F(AddrBook, ACardImportedThenExportedKeepsNameAndAddress) {
  int at = -1;
  ASSERT_EQ(ImportVCardText("FN:Ann Lee\nEMAIL;PREF;INTERNET:ann@x.example\n", &at), VCardImport::Added);
  // A name already in the book, compared case-insensitively, is refused rather than given a
  // counter, and a card without an address is refused. Only the first card is stored.
  EXPECT_EQ(ImportVCardText("FN:ann lee\nEMAIL:other@x.example\n", &at), VCardImport::NameExists);
  EXPECT_EQ(ImportVCardText("FN:No Mail\n", &at), VCardImport::NoAddress);
  EXPECT_EQ(StoreEntries(), (std::vector<Entry>{{"Ann Lee", "", "ann@x.example"}}));
  const std::string page = FormatAddressBookHtml();
  EXPECT_NE(page.find("<A HREF=\"mailto:ann@x.example\">Ann Lee</A>"), std::string::npos) << page;
}

// The user id box: the Dravenet domain out and its id form, mail addresses
// in angle brackets, ids in square ones, groups and (Dravenet only) others
// left out.
TEST(AddressComboItem, FormsAndFilters) {
  struct Case {
    const char* name;
    const char* addresses;
    bool dvnOnly;
    const char* item;
  } cases[] = {
      {"Ann", "12345.678@Dvn.Example.com", false, "Ann [12345,678]"},
      {"Ann", "12345.678@dvn.example.com", true, "Ann [12345,678]"},
      {"Bob", "bob@example.org", false, "Bob <bob@example.org>"},
      {"Bob", "bob@example.org", true, ""},
      {"Cy", "cy.x@dvn.example.com.mirror.org", false, "Cy [cy,x.mirror.org]"},
      {"Two", "two@example.org\ntwo@work.example.org", false, "Two <two@example.org>"},
      {"Team", "&Ann\n&Bob", false, ""},
      {"Id", "dvn:123,45", false, "Id [dvn:123,45]"},
  };
  // The third argument keeps only the service's ids. Its domain is matched in any case, and the
  // id's '.' becomes ','. Other addresses go in angle brackets, or are dropped when only ids are
  // wanted. Only the first address line is used, groups give nothing, and a "dvn:" form is
  // bracketed as it is.
  for (const Case& c : cases) {
    AddrBookEntry e{};
    SetAddressEntry(&e, c.name, "", c.addresses);
    EXPECT_EQ(AddressComboItem(e, "@dvn.example.com", c.dvnOnly), c.item) << c.addresses;
  }
}

}  // namespace

// The address book store: one book (personal or public) at a time in the
// array "Address Book", its tab-separated file, unique names, the sort key,
// group membership and the expansion of entries into recipient text.
// Portable; the locale compare, the file calls and the sort setting come
// through AddrBookHooks (addr_book_stdio.cpp natively, addr_book_win32.cpp on
// Win32).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/virtual_array.h"

#pragma pack(push, 1)
// One entry; the same bytes are the clipboard record "402_ADDRESSBOOK", so the
// layout is fixed.
struct AddrBookEntry {
  char name[33];         // unique in the book (case-insensitive), never empty
  char notes[129];       // free text
  char addresses[4098];  // contact: one address a line; group: '&' lines naming members
  uint32_t expanded;     // 1 while an expansion pass has taken the entry
};
#pragma pack(pop)
static_assert(sizeof(AddrBookEntry) == 4264, "AddrBookEntry is 4264 bytes");
static_assert(offsetof(AddrBookEntry, name) == 0, "name at 0");
static_assert(offsetof(AddrBookEntry, notes) == 33, "notes at 33");
static_assert(offsetof(AddrBookEntry, addresses) == 162, "addresses at 162");
static_assert(offsetof(AddrBookEntry, expanded) == 4260, "expanded at 4260");

constexpr size_t kAddrNameMax = 32;
constexpr size_t kAddrNotesMax = 128;
constexpr size_t kAddrTextMax = 4096;
// The longest line the program writes (every character of the addresses
// escaped, a CR); the rest of a longer line is dropped, never read as a line
// of its own.
constexpr size_t kAddrLineMax = kAddrNameMax + 1 + kAddrNotesMax + 1 + 2 * kAddrTextMax + 1;

inline bool IsAddressGroup(const AddrBookEntry& e) { return e.addresses[0] == '&'; }

struct AddrBookHooks {
  // The system's locale comparison of two sort keys, case ignored:
  // negative, 0 or positive.
  int (*compareKeys)(const char* a, const char* b);
  // Sort by the whole name instead of by its last word ("Address Book Sort
  // First").
  bool (*sortByWholeName)();
  // Reads a whole book while others may read and write it: -1 when it cannot
  // be opened, 0 when a read failed part-way, 1 when read to its end.
  int (*readFile)(const char* path, std::string* bytes);
  // Writes `path` anew with `size` bytes: a complete new file replaces the
  // old one, or the old one stays and the answer is false.
  bool (*replaceFile)(const char* path, const char* data, size_t size);
};
extern AddrBookHooks g_addrBookHooks;
extern const AddrBookHooks kDefaultAddrBookHooks;

// The store "Address Book".
VirtualArray& AddressBookStore();
// Entry i of the store (null out of range); valid until the next access.
inline AddrBookEntry* AddressEntryAt(int index) { return static_cast<AddrBookEntry*>(AddressBookStore().At(index)); }

// The first entry from `start` on whose name, addresses or notes hold `text`,
// case ignored; -1 when none does.
int FindAddressEntry(int start, const char* text);

// What a load found.
struct AddrBookLoadResult {
  bool opened = false;    // the file could be opened
  bool complete = false;  // read to its end without an error (the backup was written)
  int entries = 0;
  int skippedLines = 0;  // lines without two TABs or without a name
  int cutLines = 0;      // lines longer than kAddrLineMax, read up to it
};

// Empties the store and reads the book into it; unless the read failed
// part-way, copies the file's bytes to the backup name. False (store empty) when it cannot be
// opened.
bool LoadAddressBook(const char* path, AddrBookLoadResult* result = nullptr);
// Writes every entry of the store to `path` through a new file that replaces
// the old one; false (old file and backup unchanged) when that fails.
bool SaveAddressBook(const char* path);
// The book's text as SaveAddressBook writes it.
std::string FormatAddressBook();
// One stored line (without its line feed) into an entry; false when the line
// is not an entry (fewer than two TABs).
bool ParseAddressLine(const char* line, size_t length, AddrBookEntry* entry);
// The third field of a stored line for `addresses`, and back.
std::string EncodeAddressField(const char* addresses);
std::string DecodeAddressField(const char* p, size_t n);

// Book file names: "<dir><first 8 of user>.adr" or "<dir>address"; the backup
// has its first ".adr" replaced by ".bak", or ".bak" appended.
std::string AddressBookPathFor(const char* dataDir, const char* userName, bool personal);
std::string AddressBookBackupPath(const char* path);

// Makes `name` (a buffer of kAddrNameMax + 1 bytes) differ from every other
// entry's name (case-insensitive), counting "(2)", "(3)" ... on; the stem is
// shortened so the counter fits.
void UniqueName(char* name, int skipIndex);
// The next candidate after `name` collided: "(n)" counted on or "(2)" added.
void NextUniqueCandidate(char* name);

// The sort comparison of two entries (AddrBookEntry*).
int CompareAddressNames(const void* a, const void* b);
// The key CompareAddressNames compares for a name.
std::string AddressSortKey(const char* name, bool wholeName);
// Puts an entry into the store: beside its equals in sort order when the
// store is sorted, else at the end. The new index, or -1.
int AddAddressEntry(const AddrBookEntry& entry);
// Sorting on sorts the store by CompareAddressNames and makes AddAddressEntry
// insert in that order; off, new entries go to the end. A load turns it off.
void SetAddressBookSorted(bool sorted);
bool AddressBookSorted();

// Whether group `group` names `name` as a member.
bool IsGroupMember(const char* groupAddresses, const char* name);
// Writes the new name into every group that holds entry `index`; the number
// of groups that could not take it (their text would overflow).
int RenameGroupMembers(const char* newName, int index);

// Expansion into recipient text: Begin clears the marks and the text, each
// ExpandAddressEntry appends one entry's recipients (a group's members in
// place, each entry at most once per pass), Finish removes one trailing ';'
// and answers the text.
void BeginAddressExpansion();
void ExpandAddressEntry(int index);
std::string& AddressExpansionText();
const std::string& FinishAddressExpansion();

// (NameCase, capital initials for a name without lower case: editor_text.h.)
bool HasAnyChar(const char* text, const char* set);
// The first entry of the store named `name` (case-insensitive), or -1.
int FindAddressName(const char* name, int skipIndex = -1);
// Builds an entry: texts cut to their fields, TAB, CR and LF in the name and
// notes made blanks, trailing blanks removed.
void SetAddressEntry(AddrBookEntry* entry, const char* name, const char* notes, const char* addresses);

// The address box of the contact dialog: the addresses as one line (';'
// between them, "\;" inside one) and back.
std::string AddressLineOf(const char* addresses);
std::string AddressesFromLine(const char* line);

// What storing a dialog's entry came to.
enum class AddrStoreResult {
  Stored,
  BadName,      // empty, or begins with '&': the name box takes the focus
  NoAddresses,  // a contact without an address, a group without members
  NotAdded,     // the store refused the new entry
};
// Stores a contact from the contact dialog's texts: a new one (index -1) at
// insertAt (a row of the window when there is one and sorting is off) or by
// sorted insertion beside its equals, else replacing entry `index` (its new
// name written into the groups, the store sorted again when sorting is on).
// *stored gets the entry's index.
AddrStoreResult StoreContact(int index, const char* name, const char* addressLine, const char* notes, int insertAt,
                             int* stored);
// The same for a group of the given member entries, in order. Members that
// would take the text past 4095 characters are left out: *leftOut counts
// them.
AddrStoreResult StoreGroup(int index, const char* name, const char* notes, const std::vector<int>& members,
                           int insertAt, int* stored, int* leftOut);

// An address field's "&name" replaced, for each contact (groups stay as
// typed), by its addresses ("dvn:" and a number: the contact's name before
// the number; "dvn:" and anything else: the text after it). Each contact
// replaces its first "&name" only, and only as the whole name: longer names
// first, a name that goes on is not the contact's. False, and the text as it
// was, when the result would pass `capacity` characters.
bool ExpandNicknames(std::string& text, size_t capacity);
// The contact (groups skipped) whose name begins with the name being typed
// at the end of an address field (after its last ';', at least 2
// characters), or -1; *typedAt gets where the typed name begins.
int CompleteNickname(const char* text, size_t* typedAt);

// The "User ID" box's item for a contact: its first address with the
// Dravenet mail domain (given with its '@', case ignored) taken out and then
// its first '.' made ',' (the Dravenet id form), as "name <address>" while an
// '@' is left, else "name [id]". Empty for a group, and with dvnOnly for a
// contact whose address lacks the domain.
std::string AddressComboItem(const AddrBookEntry& entry, const char* dvnDomain, bool dvnOnly);

// Recipient text as the addresses of a mailto link: each piece's address
// alone, the online services' ids with their mail domains, joined by ','.
std::string MailtoAddresses(const std::string& text);
// The book as an HTML page of mailto links, every text escaped.
std::string FormatAddressBookHtml();
// One row of the printed book: the name, a TAB, the addresses on one line (a
// group's members by name, ", " between; several addresses joined by ','),
// a TAB and the notes.
std::string AddressReportLine(const AddrBookEntry& entry);

// A vCard's name and e-mail address: "FN:" gives the name, a preferred
// "EMAIL" replaces an earlier one; lines longer than 199 characters are
// skipped whole. The name defaults to the address up to its '@' and gets
// capital initials. False without an address.
bool ParseVCard(const std::string& text, std::string* name, std::string* address);
enum class VCardImport { Added, NoAddress, NameExists, NotAdded };
// Adds the card's contact to the store (beside its equals when sorted),
// unless an entry of that name exists.
VCardImport ImportVCardText(const std::string& text, int* stored);

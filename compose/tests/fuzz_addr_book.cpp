// Arbitrary bytes as a stored address book: the load must keep every field
// within its size and the names unique, and what it loaded must write and
// read back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "compose/addr_book.h"
#include "core/service_keys.h"
#include "core/text1252.h"

namespace {
std::string g_file;
std::string g_written;
int ReadBook(const char*, std::string* bytes) {
  *bytes = g_file;
  return 1;
}
bool Keep(const char* path, const char* data, size_t size) {
  if (!strstr(path, ".bak")) g_written.assign(data, size);
  return true;
}
bool Never() { return false; }

struct Copy {
  std::string name, notes, addresses;
};
std::vector<Copy> Entries() {
  std::vector<Copy> out;
  for (int i = 0; i < AddressBookStore().Count(); ++i) {
    const AddrBookEntry* e = AddressEntryAt(i);
    if (!e) abort();
    out.push_back({e->name, e->notes, e->addresses});
  }
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_addrBookHooks.readFile = ReadBook;
  g_addrBookHooks.replaceFile = Keep;
  g_addrBookHooks.sortByWholeName = Never;
  g_file.assign(reinterpret_cast<const char*>(data), size);
  LoadAddressBook("fuzz.adr");
  std::vector<Copy> first = Entries();
  std::unordered_set<std::string> names;
  for (const Copy& e : first) {
    if (e.name.empty() || e.name.size() > kAddrNameMax || e.notes.size() > kAddrNotesMax ||
        e.addresses.size() > kAddrTextMax || e.name[0] == '&')
      abort();
    if (!names.insert(LowerText1252(e.name)).second) abort();
  }
  SaveAddressBook("fuzz.adr");
  g_file = g_written;
  LoadAddressBook("fuzz.adr");
  std::vector<Copy> second = Entries();
  if (second.size() != first.size()) abort();
  for (size_t i = 0; i < first.size(); ++i) {
    // An address that still holds a service key is rewritten by each load
    // (the old forms' normalisation); the rest must come back unchanged.
    if (!ServiceKeyOf(first[i].addresses.c_str()).empty()) continue;
    if (first[i].name != second[i].name || first[i].notes != second[i].notes ||
        first[i].addresses != second[i].addresses)
      abort();
  }
  for (int i = 0; i < AddressBookStore().Count() && i < 50; ++i) {
    BeginAddressExpansion();
    ExpandAddressEntry(i);
    FinishAddressExpansion();
  }
  return 0;
}

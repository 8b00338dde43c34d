// The language and country lists of the advanced connection settings: read
// from the service's country file, or the built-in copy when that file is
// missing or unreadable.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

struct CountryListEntry {
  std::string name;
  uint16_t number;
};
struct CountryLists {
  std::vector<CountryListEntry> languages;
  std::vector<CountryListEntry> countries;
};

// Lines "L,<language>,<number>" and "C,<country>,<code>" separated by CR LF;
// other lines are skipped.
CountryLists ParseCountryFile(const std::string& bytes);
// The lists shipped with the toolbox, in their order.
CountryLists BuiltInCountryLists();

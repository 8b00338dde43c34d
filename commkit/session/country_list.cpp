#include "commkit/session/country_list.h"

#include <stdlib.h>

namespace {

const CountryListEntry kLanguages[] = {{"English", 1}, {"French", 6}, {"German", 7}, {"Spanish", 12}};
const CountryListEntry kCountries[] = {
    {"Argentina", 722},    {"Australia", 505},   {"Austria", 232},      {"Belgium", 206},        {"Brazil", 724},
    {"Canada", 302},       {"Chile", 730},       {"Columbia", 732},     {"Denmark", 238},        {"Finland", 244},
    {"France", 208},       {"Germany", 262},     {"Greece", 202},       {"Hong Kong", 454},      {"Hungary", 216},
    {"Indonesia", 510},    {"Ireland", 272},     {"Israel", 425},       {"Italy", 222},          {"Japan", 440},
    {"Korea", 450},        {"Luxembourg", 270},  {"Malaysia", 502},     {"Mexico", 334},         {"Monaco", 212},
    {"Netherlands", 204},  {"New Zealand", 530}, {"Norway", 242},       {"Philippines", 515},    {"Portugal", 268},
    {"Saudi Arabia", 420}, {"Singapore", 525},   {"South Africa", 655}, {"Spain", 214},          {"Sweden", 240},
    {"Switzerland", 228},  {"Taiwan", 466},      {"Thailand", 520},     {"United Kingdom", 234}, {"United States", 310},
    {"Venezuela", 734},    {"Other", 0},
};

}  // namespace

CountryLists ParseCountryFile(const std::string& bytes) {
  CountryLists lists;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 2;
    if (line.size() < 2 || line[1] != ',' || (line[0] != 'L' && line[0] != 'C')) continue;
    size_t comma = line.find(',', 2);
    if (comma == std::string::npos) continue;
    CountryListEntry entry{line.substr(2, comma - 2), uint16_t(strtoul(line.c_str() + comma + 1, nullptr, 10))};
    (line[0] == 'L' ? lists.languages : lists.countries).push_back(entry);
  }
  return lists;
}

CountryLists BuiltInCountryLists() {
  CountryLists lists;
  lists.languages.assign(std::begin(kLanguages), std::end(kLanguages));
  lists.countries.assign(std::begin(kCountries), std::end(kCountries));
  return lists;
}

// What the Connect window offers and what its choice hands to Connect.
#include "online/connect_choice.h"

#include "core/text1252.h"

// Empty names are never offered; without the right to connect only the two mail systems match,
// otherwise every name but the four listed.
bool ConnectOffersService(const std::string& name, bool mayConnect) {
  if (name.empty()) return false;
  if (!mayConnect) return SameText1252(name.c_str(), "msmail") || SameText1252(name.c_str(), "ccmail");
  for (const char* never : {"local", "quorlnews", "dvnnews", "delnews"})
    if (SameText1252(name.c_str(), never)) return false;
  return true;
}

int SessionForMethod(const std::vector<std::string>& descriptions, const std::string& method) {
  if (method.empty()) return 0;
  // Only the first 19 descriptions are searched, so a later match still gives 0; a match at index
  // 2 gives session 3.
  for (size_t k = 0; k < descriptions.size() && k < 19; ++k)
    if (descriptions[k] == method) return static_cast<int>(k) + 1;
  return 0;
}

ConnectChoice ChooseConnection(const std::vector<std::string>& selected, long session) {
  ConnectChoice choice;
  if (selected.empty()) return choice;
  // One service keeps the caller's session and an empty pending list.
  if (selected.size() == 1) {
    choice.service = selected[0];
    choice.number = session;
    return choice;
  }
  // Joined without a trailing separator, e.g. "net;dvn".
  for (const std::string& name : selected) {
    if (!choice.pending.empty()) choice.pending.push_back(';');
    choice.pending.append(name);
  }
  choice.service.assign(1, '*');
  choice.number = 1;
  return choice;
}

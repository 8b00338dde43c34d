/*
 * Holds the fixed table of rule commands, pairing each command id with a library ordinal and the
 * texts it passes. FindRuleCommand and RuleCommands read the table. RuleFolderWord turns a folder
 * name into the word the library takes.
 */
#include "shell/rules_bridge.h"

#include <algorithm>

namespace {

// Seven rows, each giving id, ordinal, author, subject and rule editor, in the field order of
// RuleCommand.
const RuleCommand kRuleCommands[] = {
    {1721, 1, false, true, false},  {1856, 1, true, false, false}, {1724, 2, true, true, true},
    {1857, 5, false, true, false},  {1858, 5, true, false, false}, {1997, 13, false, true, false},
    {1998, 13, true, false, false},
};

}  // namespace

const RuleCommand* FindRuleCommand(int id) {
  for (const RuleCommand& row : kRuleCommands)
    if (row.id == id) return &row;
  return nullptr;
}

const RuleCommand* RuleCommands(int* count) {
  *count = static_cast<int>(sizeof kRuleCommands / sizeof kRuleCommands[0]);
  return kRuleCommands;
}

std::string RuleFolderWord(const std::string& folder, bool news, bool mail, bool administrator) {
  // In administrator mode a mail folder gives "Mail", ahead of any name handling.
  if (mail && administrator) return "Mail";
  size_t colon = folder.find(':');
  std::string rest = colon == std::string::npos ? folder : folder.substr(colon + 1);
  // For example, a news folder "nntp:comp/lang" gives "comp.lang".
  if (news) std::replace(rest.begin(), rest.end(), '/', '.');
  return rest;
}

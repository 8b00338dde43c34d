// The message rules dialogs of the outside rules library: which entry each
// command calls, which texts it passes, and the folder word. Portable.
#pragma once
#include <string>

struct RuleCommand {
  int id;
  int ordinal;      // the library's entry, bound by number
  bool author;      // the author's address is passed, else a null pointer
  bool subject;     // the subject is passed, else a null pointer
  bool ruleEditor;  // owned by the message-base window; the one command in local
};

// The command's row; null for other ids.
const RuleCommand* FindRuleCommand(int id);
// Every row, for binding the entries and greying the commands.
const RuleCommand* RuleCommands(int* count);

// The folder as the library knows it: the name without its service; a news
// folder's newsgroup ("/" made "."); "Mail" for a mail folder in
// administrator mode.
std::string RuleFolderWord(const std::string& folder, bool news, bool mail, bool administrator);

// The audit of the program's seams: every member of every hook table the
// program holds, compared with its table's default once the program has
// installed its own. A member of the program's own left at its default is a
// feature nobody reaches; one whose absence is legitimate is marked optional
// in the audit's list, with the reason.
#pragma once
#include <string>
#include <vector>

// "g_table.member" of each member still equal to its default and not marked
// optional, in the tables' order.
std::vector<std::string> UnwiredHooks();
// Optional marks that name no member of any table (a renamed or removed one).
std::vector<std::string> StaleOptionalHooks();
// How many members the audit walks.
int AuditedHookCount();

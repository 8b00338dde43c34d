// The audit of the program's seams: every member of every hook table the
// program holds, compared with its table's default once the program has
// installed its own. A member of the program's own left at its default is a
// feature nobody reaches; one whose absence is legitimate is marked kept, by
// name, with the reason. A function is the operation of one member only.
#pragma once
#include <string>
#include <vector>

// "g_table.member" of each member still equal to its default and not marked
// kept there, in the tables' order.
std::vector<std::string> UnwiredHooks();
// Members marked kept at their default that the program has set after all.
std::vector<std::string> WiredButMarkedKept();
// "g_a.x = g_b.y" for each two members that hold the same function the
// program placed.
std::vector<std::string> SharedFunctions();
// Marks that name no member of any table (a renamed or removed one).
std::vector<std::string> StaleMarks();
// How many members the audit walks.
int AuditedHookCount();

// Folder names as the browser shows them and turns them into file names.
#pragma once
#include <string>

// True when lower-casing (Windows-1252) changes some character.
bool HasUpperCase(const char* text);
// Lower-cases the name in place and turns every character that is neither
// alphanumeric nor one of " $%'-_@~`!()^#&." into "_"; character 127 stays.
char* MakeSafeFileName(char* name);

// The author of a Bookmark Manager line: a leading "!" mark takes every "!"
// away; mail folders, and Dravenet folders other than libraries, read with
// blanks for underscores.
std::string BookmarkListAuthor(const char* folder, const char* author);

// The Select Set item of the manager's menu for a set in slots 0 to 9: the
// running count of listed sets as its key, the name, and the Alt+digit that
// selects it ("&%d %s\tAlt+%d"; the count modulo 10 for the digit).
std::string BookmarkSetMenuText(int listed, const char* name);

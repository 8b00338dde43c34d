// Mark as Read on the MessageBase window's folders: which user information
// file goes and which directories may go with it. Portable.
#pragma once
#include <string>
#include <vector>

// The questions Mark as Read asks.
constexpr const char kMarkSelectedQuestion[] =
    "Mark all messages in the selected folders in the MessageBase window as read?";

// A folder's user information file relative to the user's ".ui" directory
// (its base name), and the directories of that path, deepest first, that may
// be removed once they are empty. False for a base name that could lead out
// of that directory: empty, absolute, with a drive or a ".." part.
bool UserInfoRemovals(const char* baseName, std::string* file, std::vector<std::string>* directories);

// A conferencing service's catch-up after its message base was lost or
// damaged: Quorl's script that moves each conference's pointer to its last
// message and lists the messages a folder lacks, and Dravenet's set-high
// actions, one per forum. Portable.
#pragma once
#include <string>
#include <vector>

struct CatchUpFolder {
  std::string name;  // without the service key
  long first = 0;
  long last = 0;
  // Whether the folder holds a message; asked from first up to last (not
  // including it) when pointers are reset. Null: it holds them all.
  bool (*holds)(void* context, long number) = nullptr;
  void* context = nullptr;
};

// "q\njoin %s\nno\nhea skip to %ld\n" per folder; with resetPointers the
// numbers missing from first up to last follow as "file <n> <n>..." lines of
// a little over 70 characters each.
// eachFolder, when given, is called after each folder's lines, so that the
// windows answer while a large base is gone through.
std::string QuorlCatchUpScript(const std::vector<CatchUpFolder>& folders, bool resetPointers,
                               void (*eachFolder)() = nullptr);

// Whether a Dravenet folder name is a forum's message section: "forum/section"
// with both parts, neither a library ("/L<n>") nor a mail or action folder.
bool IsDvnForumSection(const std::string& name);

// One "Set High Message Number" action per forum, in the order forums first
// appear, with the highest last number of its sections. Folders that are not
// forum sections are left out.
std::string DravenetSetHighActions(const std::string& userId, const std::vector<CatchUpFolder>& folders);

// The user's changes in the subscribe window turned into queued actions and
// rewritten selection files, the list operations behind its buttons, and the
// request for a fresh list. Portable: boxes, folders and the outbasket come
// through SubscribeChangeHooks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "subscribe/subscribe_lists.h"

struct SubscribeChangeHooks {
  bool (*ask)(const char* text);  // yes or no
  void (*tell)(const char* text);
  // Whether the conference (or any of its topics) is a local folder.
  bool (*hasLocalFolder)(const char* service, const char* name);
  // Deletes every folder "<prefix>" or "<prefix>/...", each "service:name".
  void (*deleteFolders)(const std::vector<std::string>& prefixes);
  // Queues one script action; false when it was not written.
  bool (*appendAction)(const char* service, const char* title, int priority, const char* command, const char* arg1,
                       const char* arg2, const char* arg3, const char* arg4);
  bool (*findScriptAction)(const char* service, const char* title, const char* arg1, const char* arg2);
  // The refresh dialog: in, the remembered choice; false on Cancel.
  bool (*askRefresh)(bool listEmpty, bool* newOnly, bool* descriptions);
};
extern SubscribeChangeHooks g_subscribeChangeHooks;
extern const SubscribeChangeHooks kDefaultSubscribeChangeHooks;

struct SubscribeContext {
  SubscribeKind kind;
  std::string serviceDir;  // ends with the path separator
  std::string selectionPath;
  std::string userId;
  bool listEnabled = true;  // false while the service was busy
};

// Row values of the window's list: an index, and on the sections view the
// marks of a forum's heading and its two special rows.
enum : uint32_t {
  RowForumHeading = 1u << 24,
  RowWaiting = 1u << 25,
  RowFromYou = 1u << 26,
  RowIndexMask = (1u << 24) - 1,
};

// The question about the local folders of left entries; empty when none.
std::string ResignQuestion(const SubscribeContext& context);
// 0 nothing queued, 2 actions queued or confs.sel changed, 1 the collection
// files could not be written (the window stays open).
int ApplySubscribeChanges(const SubscribeContext& context);
// The Resign/Unsubscribe button over the selected rows; false when not confirmed.
bool RemoveSelectedChoices(const std::vector<uint32_t>& selectedRows, bool sectionsView);
// The Full (SectionFull), Header (SectionRoots) and None (0) buttons.
void SetSectionMode(const std::vector<uint32_t>& selectedRows, uint32_t mode);
// Update List (quiet 0) and the loader's request for a missing list (quiet 1).
void QueueListRefresh(const SubscribeContext& context, bool quiet);
// "%ld", or empty for an unset count (-1).
std::string CountArgument(int32_t count);

/*
 * Carries out the answers of the join dialogs. JoinUnlisted joins a typed name: Dravenet,
 * newsgroup-mode and Quorl services record an action through g_subscribeChangeHooks. A net
 * newsgroup either updates the open window's g_subscribeList or rewrites its line in confs.sel.
 * JoinSelected instead changes the pointer, state and, for Dravenet, days and handle of entries
 * already in g_subscribeList. State 3 means full messages and 2 headers only in both paths.
 */
#include "subscribe/join.h"

#include <cstdlib>
#include <cstring>

#include "core/text1252.h"

namespace {
SubscribeEntry* EntryAt(int index) { return static_cast<SubscribeEntry*>(g_subscribeList.At(index)); }

// net: the last N messages are asked for with a negative pointer.
int32_t NetPointer(const JoinChoice& choice) { return choice.lastMessages ? -choice.messages : 0; }

// confs.sel with the newsgroup's line replaced, or added when it has none.
bool RecordNetJoin(const std::string& path, const SubscribeEntry& entry) {
  std::string kept;
  bool busy = false;
  // A file that cannot be opened because it is busy stops the join rather than overwriting it; a
  // file that is simply absent gives a new file holding only this line.
  if (FILE* in = g_subscribeFileHooks.openRead(path.c_str(), &busy)) {
    std::string line;
    while (ReadListLine(in, &line)) {
      const std::string word = line.substr(0, line.find_first_of(" \t"));
      // Drops the newsgroup's old line, compared by its first word without regard to case, along
      // with every empty line.
      if (!line.empty() && !SameText1252(word, entry.name)) kept += line + "\n";
    }
    fclose(in);
  } else if (busy) {
    return false;
  }
  kept += NetSelectionLine(entry);
  return WriteFileSafely(
      path.c_str(), [&](FILE* out) { return fwrite(kept.data(), 1, kept.size(), out) == kept.size(); },
      *g_subscribeFileHooks.safeWrite);
}
}  // namespace

int32_t ReadCount(const char* text, int32_t fallback) {
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  // E.g. "250" gives 250 and "12abc" gives 12; "0" gives 0, while "abc", "-3" or "3000000000" give
  // the fallback.
  if (end == text || value <= 0 || value > 0x7fffffff) return std::strcmp(text, "0") == 0 ? 0 : fallback;
  return static_cast<int32_t>(value);
}

std::string JoinName(const SubscribeKind& kind, const char* typed) {
  std::string name(typed);
  const size_t first = name.find_first_not_of(" \t\r\n");
  const size_t last = name.find_last_not_of(" \t\r\n");
  // E.g. for Dravenet "  dvn:MyForum/Sub " is trimmed to "dvn:MyForum/Sub", cut at '/' to
  // "dvn:MyForum", stripped to "MyForum" and lowered to "myforum".
  name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  if (!kind.isQuorl) name = name.substr(0, name.find('/'));
  if (kind.isDravenet) {
    const size_t colon = name.find(':');
    if (colon != std::string::npos) name = name.substr(colon + 1);
    name = LowerText1252(name);
  }
  return name;
}

bool IsJoinableName(const std::string& name) {
  // The limit leaves room for the terminating zero in SubscribeEntry::name.
  return !name.empty() && name.size() <= sizeof(SubscribeEntry::name) - 1 &&
         name.find_first_of(" \t\r\n") == std::string::npos;
}

JoinResult JoinUnlisted(const SubscribeContext& context, const char* typed, const JoinChoice& choice,
                        bool windowOnService, bool* listChanged) {
  const SubscribeChangeHooks& hooks = g_subscribeChangeHooks;
  const SubscribeKind& kind = context.kind;
  if (listChanged) *listChanged = false;
  const std::string name = JoinName(kind, typed);
  if (!IsJoinableName(name)) return JoinResult::BadName;
  // Counts are passed as text and left empty when not chosen.
  const std::string messages = choice.lastMessages ? std::to_string(choice.messages) : std::string();
  const std::string days = choice.lastDays ? std::to_string(choice.days) : std::string();
  // The kind flags are tested in this order, so a Dravenet service never reaches the newsgroup or
  // Quorl branches.
  if (kind.isDravenet) {
    if (!hooks.appendAction(kind.key, "Join forum", 50, "JoinForum", name.c_str(), choice.handle.c_str(),
                            messages.c_str(), days.c_str()))
      return JoinResult::NotRecorded;
    // The join counts only when both the action and the forum placeholder are recorded.
    return AddForumPlaceholder(context.serviceDir.c_str(), context.selectionPath.c_str(), context.userId.c_str(),
                               name.c_str(), choice.full, false)
               ? JoinResult::Joined
               : JoinResult::NotRecorded;
  }
  if (kind.newsgroupMode)
    return hooks.appendAction(kind.key, "Subscribe to a newsgroup", 50, "JoinNewsgroup", name.c_str(), messages.c_str(),
                              nullptr, nullptr)
               ? JoinResult::Joined
               : JoinResult::NotRecorded;
  if (kind.isQuorl)
    return hooks.appendAction(kind.key, "Join and set recent", 50, "RecentJoin", messages.c_str(), name.c_str(),
                              nullptr, nullptr)
               ? JoinResult::Joined
               : JoinResult::NotRecorded;
  // The zeroed entry keeps the name terminated, since IsJoinableName limited its length.
  SubscribeEntry entry = {};
  std::memcpy(entry.name, name.data(), name.size());
  entry.pointer = NetPointer(choice);
  entry.state = choice.full ? 3 : 2;
  if (windowOnService) {
    // An entry already listed keeps its place and only takes the new pointer and state.
    int at = g_subscribeList.Find(&entry);
    if (at < 0) {
      at = g_subscribeList.InsertSorted(&entry);
      if (listChanged) *listChanged = true;
    }
    SubscribeEntry* e = at >= 0 ? EntryAt(at) : nullptr;
    if (!e) return JoinResult::NotRecorded;
    e->pointer = entry.pointer;
    e->state = entry.state;
    return JoinResult::Joined;
  }
  return RecordNetJoin(context.serviceDir + "confs.sel", entry) ? JoinResult::Joined : JoinResult::NotRecorded;
}

void JoinSelected(const SubscribeContext& context, const std::vector<int>& indices, const JoinChoice& choice) {
  const SubscribeKind& kind = context.kind;
  for (int index : indices) {
    SubscribeEntry* e = EntryAt(index);
    if (!e) continue;
    if (kind.isDravenet) {
      // Dravenet uses -1 for "not limited" in both the count and the days.
      e->pointer = choice.lastMessages ? choice.messages : -1;
      e->days = choice.lastDays ? choice.days : -1;
      CopyBounded(e->handle, sizeof e->handle, choice.handle.data(), choice.handle.size());
      // The name field may fill its array without a terminator, so its length is bounded.
      const std::string forum(e->name, strnlen(e->name, sizeof e->name));
      e->state = choice.full ? 3 : 2;
      AddForumPlaceholder(context.serviceDir.c_str(), context.selectionPath.c_str(), context.userId.c_str(),
                          forum.c_str(), choice.full, true);
      continue;
    }
    if (kind.isNet && !kind.newsgroupMode) {
      // A newsgroup already subscribed keeps its place; a join changes only
      // how it is collected.
      if (e->savedState == 0) e->pointer = NetPointer(choice);
    } else {
      // A conference not joined before asks from the end: minus the count,
      // or 0 for everything.
      e->pointer = choice.lastMessages ? choice.messages : -1;
      if (e->savedState == 0) e->pointer = choice.lastMessages ? -choice.messages : 0;
    }
    e->state = choice.full ? 3 : 2;
  }
}

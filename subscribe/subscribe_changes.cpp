/*
 * Turns the subscribe window's edits into queued script actions, deleted local folders and
 * rewritten selection files. Entries live in g_subscribeList (forums, conferences or newsgroups)
 * and sections in g_subscribeSelConf. A change is pending wherever an entry's state differs from
 * its savedState; once its action is queued, savedState is set to state, so a later Save or Close
 * finds nothing new. Every question, message, folder deletion and queued action goes through
 * g_subscribeChangeHooks, whose defaults answer no and queue nothing. Row values from the window
 * carry an index in their low 24 bits and mark bits above it.
 */
#include "subscribe/subscribe_changes.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "core/text1252.h"

namespace {
// Each default declines: questions are answered no, and since no action counts as written, nothing
// is counted as a change.
bool NoAnswer(const char*) { return false; }
void NoMessage(const char*) {}
bool NoFolder(const char*, const char*) { return false; }
void NoDelete(const std::vector<std::string>&) {}
bool NotQueued(const char*, const char*, int, const char*, const char*, const char*, const char*, const char*) {
  return false;
}
bool NotFound(const char*, const char*, const char*, const char*) { return false; }
bool Cancelled(bool, bool*, bool*) { return false; }

SubscribeEntry* EntryAt(int index) { return static_cast<SubscribeEntry*>(g_subscribeList.At(index)); }
SectionEntry* SectionAt(int index) { return static_cast<SectionEntry*>(g_subscribeSelConf.At(index)); }

// Fixed-size name fields may fill their whole array, so the length is bounded by the field size.
std::string NameOf(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The folder name of an entry: net newsgroups use '/' for '.'.
std::string FolderName(const SubscribeContext& context, const SubscribeEntry& e) {
  std::string name = NameOf(e.name, sizeof e.name);
  // For example, key "news" with entry "comp.lang.c" on a net service gives "news:comp/lang/c",
  // lowercased.
  if (context.kind.isNet) std::replace(name.begin(), name.end(), '.', '/');
  return LowerText1252(std::string(context.kind.key) + ":" + name);
}

// Remembered for the program's run.
bool s_newOnly = false;
// New-only starts off and descriptions start on; only the refresh dialog changes them.
bool s_descriptions = true;

std::string SectionForum(int index) {
  const SectionEntry* s = SectionAt(index);
  if (!s) return "";
  const std::string name = NameOf(s->name, sizeof s->name);
  // The text before the first '/', or the whole name when there is none; a missing entry gives "".
  return name.substr(0, name.find('/'));
}

// The indexes of a forum's sections, around the given one.
std::vector<int> ForumSections(int index) {
  std::vector<int> out;
  const std::string forum = SectionForum(index);
  if (forum.empty()) return out;
  int first = index;
  while (first > 0 && SectionForum(first - 1) == forum) --first;
  for (int i = first; i < g_subscribeSelConf.Count() && SectionForum(i) == forum; ++i) out.push_back(i);
  return out;
}
}  // namespace

const SubscribeChangeHooks kDefaultSubscribeChangeHooks = {NoAnswer,  NoMessage, NoFolder, NoDelete,
                                                           NotQueued, NotFound,  Cancelled};
SubscribeChangeHooks g_subscribeChangeHooks = kDefaultSubscribeChangeHooks;

// For example, 25 gives "25" and 0 gives "0".
std::string CountArgument(int32_t count) { return count == -1 ? std::string() : std::to_string(count); }

std::string ResignQuestion(const SubscribeContext& context) {
  std::string lines;
  int listed = 0;
  for (int i = 0; i < g_subscribeList.Count(); ++i) {
    const SubscribeEntry* e = EntryAt(i);
    if (!e) break;
    // Only entries left during this session (state 0, savedState nonzero) that still have a local
    // folder are listed.
    if (e->state != 0 || e->savedState == 0) continue;
    if (!g_subscribeChangeHooks.hasLocalFolder(context.kind.key, NameOf(e->name, sizeof e->name).c_str())) continue;
    // The next qualifying entry, once 10 are listed or the text passes 3996 characters, adds "..."
    // instead and ends the list.
    if (lines.size() > 3996 || listed == 10) {
      lines += "...";
      break;
    }
    lines += FolderName(context, *e) + (context.kind.isNet ? "\n" : "/*\n");
    ++listed;
  }
  if (lines.empty()) return "";
  const char* opening = context.kind.isNet        ? "You have unsubscribed from some newsgroups.\n\n"
                        : context.kind.isDravenet ? "You have resigned from some forums.\n\n"
                                                  : "You have resigned from some conferences.\n\n";
  return std::string(opening) + "Do you wish to delete the following local folders from your messagebase ?\n\n" + lines;
}

int ApplySubscribeChanges(const SubscribeContext& context) {
  const SubscribeChangeHooks& hooks = g_subscribeChangeHooks;
  const SubscribeKind& kind = context.kind;
  // While the service is busy, nothing is asked, deleted or queued.
  if (!context.listEnabled) return 0;

  const std::string question = ResignQuestion(context);
  if (!question.empty() && hooks.ask(question.c_str())) {
    std::vector<std::string> prefixes;
    for (int i = 0; i < g_subscribeList.Count(); ++i) {
      const SubscribeEntry* e = EntryAt(i);
      // Every left entry is passed on, whether or not hasLocalFolder found a folder for it.
      if (e && e->state == 0 && e->savedState != 0) prefixes.push_back(FolderName(context, *e));
    }
    hooks.deleteFolders(prefixes);
  }

  int changes = 0;
  const char* service = kind.key;
  if (kind.isDravenet) {
    for (int i = 0; i < g_subscribeList.Count(); ++i) {
      SubscribeEntry* e = EntryAt(i);
      // Only joins are queued here; an entry with state 0 is skipped.
      if (!e || e->state == e->savedState || e->state == 0) continue;
      const std::string forum = LowerText1252(NameOf(e->name, sizeof e->name));
      const std::string handle = NameOf(e->handle, sizeof e->handle);
      // An unset pointer or days count (-1) is passed as an empty argument.
      const std::string messages = CountArgument(e->pointer), days = CountArgument(e->days);
      if (!hooks.appendAction(service, "Join forum", 50, "JoinForum", forum.c_str(), handle.c_str(), messages.c_str(),
                              days.c_str()))
        continue;
      ++changes;
      // The join brings the forum's list afresh.
      g_subscribeFileHooks.remove((context.serviceDir + forum + ".nam").c_str());
      // The entry is looked up again after the hook calls rather than reusing e.
      if ((e = EntryAt(i))) e->savedState = e->state;
    }
    switch (WriteCollectFile(context.serviceDir.c_str(), context.selectionPath.c_str(), context.userId.c_str())) {
      // Returns 1 even though the joins above are already queued and marked saved.
      case CollectWriteResult::CollectFailed: hooks.tell("Can't create CONFS.DVN"); return 1;
      case CollectWriteResult::SelectionFailed: hooks.tell("Can't create CONFS.SEL"); return 1;
      case CollectWriteResult::Written: break;
    }
  } else if (kind.newsgroupMode || kind.isQuorl) {
    for (int i = 0; i < g_subscribeList.Count(); ++i) {
      SubscribeEntry* e = EntryAt(i);
      if (!e || e->state == e->savedState) continue;
      const std::string name = NameOf(e->name, sizeof e->name);
      const std::string count = CountArgument(e->pointer);
      const bool joined = e->state != 0;
      bool queued;
      if (kind.newsgroupMode)
        queued = joined ? hooks.appendAction(service, "Subscribe to a newsgroup", 50, "JoinNewsgroup", name.c_str(),
                                             count.c_str(), nullptr, nullptr)
                        : hooks.appendAction(service, "Unsubscribe from a newsgroup", 50, "ResignNewsgroup",
                                             name.c_str(), nullptr, nullptr, nullptr);
      else
        queued = joined ? hooks.appendAction(service, "Join and set recent", 50, "RecentJoin", count.c_str(),
                                             name.c_str(), nullptr, nullptr)
                        : hooks.appendAction(service, "Resign from conference", 50, "ResignConf", name.c_str(), nullptr,
                                             nullptr, nullptr);
      if (!queued) continue;
      ++changes;
      // Queued once: a later Save or Close does not queue it again.
      if ((e = EntryAt(i))) e->savedState = e->state;
    }
  } else if (kind.isNet) {
    int changed = 0;
    // This rewrites confs.sel directly instead of queueing actions; a failed write returns 1.
    if (!WriteNetSelection((context.serviceDir + "confs.sel").c_str(), &changed)) return 1;
    changes += changed;
  }
  return changes ? 2 : 0;
}

bool RemoveSelectedChoices(const std::vector<uint32_t>& selectedRows, bool sectionsView) {
  if (!g_subscribeChangeHooks.ask("Are you sure ?")) return false;
  std::vector<uint32_t> rows = selectedRows;
  // Sorted by index from high to low; the mark bits are ignored in the comparison.
  std::sort(rows.rbegin(), rows.rend(), [](uint32_t a, uint32_t b) { return (a & RowIndexMask) < (b & RowIndexMask); });
  if (!sectionsView) {
    for (uint32_t row : rows)
      if (SubscribeEntry* e = EntryAt(static_cast<int>(row & RowIndexMask))) e->state = 0;
    return true;
  }
  std::set<std::string> done;
  std::vector<std::string> forums;
  for (uint32_t row : rows) {
    const std::string forum = SectionForum(static_cast<int>(row & RowIndexMask));
    // Forums are gathered once each, compared case-insensitively, in the order their first rows
    // appear.
    if (!forum.empty() && done.insert(LowerText1252(forum)).second) forums.push_back(forum);
  }
  for (const std::string& forum : forums) {
    // Sections are removed from the end backward, so the indexes not yet visited do not shift.
    for (int i = g_subscribeSelConf.Count() - 1; i >= 0; --i)
      if (SameText1252(SectionForum(i), forum)) g_subscribeSelConf.RemoveAt(i);
    for (int i = 0; i < g_subscribeList.Count(); ++i) {
      SubscribeEntry* e = EntryAt(i);
      // Only the first list entry with the forum's name is set to state 0.
      if (e && SameText1252(NameOf(e->name, sizeof e->name), forum)) {
        e->state = 0;
        break;
      }
    }
  }
  return true;
}

void SetSectionMode(const std::vector<uint32_t>& selectedRows, uint32_t mode) {
  constexpr uint32_t kModes = SectionHeaders | SectionFull | SectionRoots;
  for (uint32_t row : selectedRows) {
    const int index = static_cast<int>(row & RowIndexMask);
    // A heading row with a special mark as well is treated as a heading.
    if (row & (RowForumHeading | RowWaiting | RowFromYou)) {
      for (int i : ForumSections(index)) {
        SectionEntry* s = SectionAt(i);
        if (!s) break;
        if (row & RowForumHeading) {
          if (mode == 0)
            s->flags &= ~SectionChoices;
          else
            s->flags = (s->flags & ~kModes) | mode | SectionWaiting | SectionFromYou;
        } else {
          const uint32_t bit = row & RowWaiting ? SectionWaiting : SectionFromYou;
          // A special row turns its one bit on for the whole forum when mode is non-zero, and off
          // when it is 0.
          s->flags = mode ? s->flags | bit : s->flags & ~bit;
        }
      }
    } else if (SectionEntry* s = SectionAt(index)) {
      // A plain section row keeps its other flags: Headers|Waiting with mode SectionFull becomes
      // Full|Waiting.
      s->flags = (s->flags & ~kModes) | mode;
    }
  }
}

void QueueListRefresh(const SubscribeContext& context, bool quiet) {
  const SubscribeChangeHooks& hooks = g_subscribeChangeHooks;
  const SubscribeKind& kind = context.kind;
  const char* what = kind.isNet ? "the newsgroup" : kind.isDravenet ? "forum" : "conference";
  const std::string title = std::string("Collect ") + what + " list";
  // A refresh already queued under the same title is not queued a second time.
  if (hooks.findScriptAction(kind.key, title.c_str(), "", "")) return;
  const std::string listPath = context.serviceDir + "conf.lis";
  // Services whose engine brings its list unasked queue nothing; a request
  // that could not be written is not announced as coming.
  bool queued = true;
  if (kind.newsgroupMode) {
    queued = hooks.appendAction(kind.key, title.c_str(), 50, "RefreshNewsgroups", nullptr, nullptr, nullptr, nullptr);
  } else if (kind.isQuorl) {
    queued =
        hooks.appendAction(kind.key, title.c_str(), 50, "ConferenceList", listPath.c_str(), nullptr, nullptr, nullptr);
  } else if (kind.isDravenet) {
    queued =
        hooks.appendAction(kind.key, title.c_str(), -41, "GetForumList", listPath.c_str(), nullptr, nullptr, nullptr);
  } else if (kind.isNet) {
    bool newOnly = false, descriptions = true;
    // A quiet request skips the dialog and always asks for the full list with descriptions,
    // ignoring the remembered choice.
    if (!quiet) {
      newOnly = s_newOnly;
      descriptions = s_descriptions;
      if (!hooks.askRefresh(g_subscribeList.Count() == 0, &newOnly, &descriptions)) return;
      // An empty list can only be fetched in full, and a new-only fetch never asks for
      // descriptions.
      if (g_subscribeList.Count() == 0) newOnly = false;
      if (newOnly) descriptions = false;
      s_newOnly = newOnly;
      s_descriptions = descriptions;
    }
    const std::string descPath = descriptions ? context.serviceDir + "desc.lis" : std::string();
    queued = hooks.appendAction(kind.key, title.c_str(), 50, "RefreshNewsgroups", listPath.c_str(),
                                newOnly ? "y" : "n", descPath.c_str(), nullptr);
  }
  if (!queued) return;
  if (!quiet) hooks.tell("The list will be updated on the next connection.");
}

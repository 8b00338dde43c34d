/*
 * Turns the records of an outbasket list into display text and sort keys, orders the list and
 * marks duplicates. DescribeAction writes each record's description, either from its title and
 * lines or, for an edited message, from the message block's fields. MakeSortKey then builds a key
 * from the service, a group read out of that description, the priority and the record's position,
 * so descriptions must exist before ordering. OrderActions sorts by the lowercased keys and then
 * walks the sorted list once, marking each earlier record that equals a later one as dropped.
 */
#include "online/outbasket_order.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/text1252.h"

namespace {

// The value after a message block line's prefix, first 199 characters of the line.
bool BlockValue(const char* line, const char* prefix, char* out, size_t size) {
  // This returns true on a matching prefix even when the value is empty. The line is cut to 199
  // characters before the prefix is skipped, so a value never reaches past that cut.
  if (!StartsWithNoCase(line, prefix)) return false;
  char cut[200];
  StrCopyN(cut, line, sizeof cut - 1);
  StrCopyN(out, cut + strlen(prefix), size - 1);
  return true;
}

void DescribeMessage(OutbasketAction* action) {
  static const struct {
    const char* flag;
    const char* title;
  } kKinds[] = {{"bFaxing: y", "Faxing"},
                {"bSay: y", "Post New Message"},
                {"bComment: y", "Reply To Message"},
                {"bReply: y", "Reply By Mail"},
                {"bMailing: y", "Post New Mail"}};
  char folder[101] = "", subject[101] = "", faxName[101] = "", references[101] = "", recipient[200] = "";
  char attachment[200] = "";
  int attachments = 0;
  int count = action->lines ? action->lines->count() : 0;
  for (int i = 0; i < count; i++) {
    char line[200];
    StrCopyN(line, action->lines->get(i), sizeof line - 1);
    // The title comes from the first flag line found, and only while the record has no title of
    // its own.
    if (!action->title[0]) {
      for (const auto& kind : kKinds) {
        if (StartsWithNoCase(line, kind.flag)) {
          StrCopyN(action->title, kind.title, sizeof action->title - 1);
          break;
        }
      }
    }
    char value[200];
    // For these four fields the last matching line wins. Lines that match them are never checked
    // for To or Attachments.
    if (BlockValue(line, "szFolders: ", folder, sizeof folder) ||
        BlockValue(line, "szSubject: ", subject, sizeof subject) ||
        BlockValue(line, "szFaxName: ", faxName, sizeof faxName) ||
        BlockValue(line, "szReferences: ", references, sizeof references))
      continue;
    // Only the first To line counts, and only up to its first tab.
    if (!recipient[0] && BlockValue(line, "To: ", value, sizeof value)) {
      char* tab = strchr(value, '\t');
      if (tab) *tab = 0;
      StrCopyN(recipient, value, sizeof recipient - 1);
    } else if (BlockValue(line, "Attachments: ", value, sizeof value)) {
      // A single attachment shows its name. Further ones replace it with their count, so three
      // Attachments lines show "3".
      if (++attachments == 1)
        StrCopyN(attachment, value, sizeof attachment - 1);
      else
        snprintf(attachment, sizeof attachment, "%d", attachments);
    }
  }
  // For a post, the result reads like "Post New Message,chat/general Subj:Hi To: Attachments:".
  // ActionGroup relies on this layout, reading the folder from character 17 onward.
  std::string text = std::string(action->title) + ",";
  // Titles containing "Mail" or "Fax" carry no folder.
  if (!strstr(action->title, "Mail") && !strstr(action->title, "Fax")) text += std::string(folder) + " ";
  text += subject[0] ? std::string("Subj:") + subject : std::string("#") + references;
  text += " ";
  text += faxName[0] ? std::string(faxName) : std::string("To:") + recipient;
  text += " Attachments:";
  text += attachment;
  StrCopyN(action->description, text.c_str(), sizeof action->description - 1);
}

bool IsMessageTitle(const char* title) {
  return strcmp(title, "Post New Mail") == 0 || strcmp(title, "Post New Message") == 0 ||
         strcmp(title, "Reply To Message") == 0 || strcmp(title, "Reply By Mail") == 0;
}

// The forum, conference or first argument an action of the other services is
// grouped by.
std::string ActionGroup(const OutbasketAction& action) {
  const char* title = action.title;
  const char* description = action.description;
  std::string group;
  if (strcmp(title, "Post New Mail") == 0 || strcmp(title, "Faxing") == 0 || strcmp(title, "Reply By Mail") == 0) {
    group = "a";
  } else if (strcmp(title, "Post New Message") == 0 || strcmp(title, "Reply To Message") == 0) {
    // "Post New Message," and "Reply To Message," are both 17 characters long, so the folder
    // begins here. In "...,chat/general Subj:..." the group is "chat".
    const char* from = strlen(description) > 17 ? description + 17 : "";
    group.assign(from, strcspn(from, " /"));
  } else {
    const char* comma = strchr(description, ',');
    if (!comma) {
      group = "a";
    } else {
      // Plain descriptions are laid out as "title, line, ..." by DescribeAction, so the ", " is
      // skipped. For example, "Join, chat more" gives "chat".
      const char* from = comma[1] ? comma + 2 : comma + 1;
      group.assign(from, strcspn(from, " ,/"));
    }
  }
  // A group beginning with this seven-letter prefix has it swapped for another, so that it sorts
  // among the groups under the other name.
  if (group.size() >= 7 && StartsWithNoCase(group.c_str(), "PELMORA")) group.replace(0, 7, "FENWOLD");
  if (group.size() > 60) group.resize(60);  // room for the numbers after it
  return group;
}

// Numbers in the keys are wide enough that text order is number order for any
// list and priority.
int ClampPriority(int value) {
  // The sign is dropped and the value capped, so %05d always prints exactly five digits; -5
  // becomes 00005.
  if (value < 0) value = -value;
  return value > 99999 ? 99999 : value;
}

bool IsDownloadTitle(const char* title) {
  static const char* const kTitles[] = {"Download messages", "Download roots", "Download headers", "Collect newsgroup",
                                        "Download waiting messages"};
  for (const char* known : kTitles)
    if (SameText1252(title, known)) return true;
  return false;
}

// Holds the service, the line count and every line, lowercased, with \x01 between the parts.
// Records that differ only in letter case share a key.
std::string LinesKey(OutbasketAction& action) {
  std::string key = LowerText1252(action.service);
  key += '\x01';
  int count = action.lines->count();
  key += std::to_string(count);
  for (int i = 0; i < count; i++) {
    key += '\x01';
    key += LowerText1252(action.lines->line(i));
  }
  return key;
}

// The key covers the service, the line count, the title and the second line only. Download records
// whose other lines differ still collide.
std::string DownloadKey(OutbasketAction& action) {
  int count = action.lines->count();
  std::string key =
      LowerText1252(action.service) + '\x01' + std::to_string(count) + '\x01' + LowerText1252(action.title) + '\x01';
  if (count >= 2) key += LowerText1252(action.lines->line(1));
  return key;
}

// Earlier records that equal a later one: they are all dropped by it, and it
// takes their held marks.
struct DuplicateGroup {
  bool held = false;
  std::vector<int> pending;
};

// Every record waiting in the group is dropped, and its held mark passes to the caller's record.
// The cleared list means each earlier record is dropped only once.
void MergeInto(DuplicateGroup& group, ActionList* list, bool* held) {
  *held = *held || group.held;
  for (int j : group.pending) list->records[j].dropped = 1;
  group.pending.clear();
}

}  // namespace

OutbasketAction NewHeadingRow(const char* service) {
  OutbasketAction row;
  // The zeroing leaves the record's line and text pointers null, and every flag except heading at
  // 0.
  memset(&row, 0, sizeof row);
  row.heading = 1;
  StrCopyN(row.service, service ? service : "", sizeof row.service - 1);
  return row;
}

void DescribeAction(OutbasketAction* action) {
  if (action->heading) return;
  // Edited records are described from their message block, not from their title and lines.
  if (action->edit) {
    DescribeMessage(action);
    return;
  }
  std::string text = action->title;
  int count = action->lines ? action->lines->count() : 0;
  // Lines are appended from the second one onward. The first line that does not fit ends the
  // description, so later, shorter lines are left out as well.
  for (int i = 1; i < count; i++) {
    const char* line = action->lines->get(i);
    if (text.size() + 2 + strlen(line) > sizeof action->description - 1) break;
    text += ", ";
    text += line;
  }
  StrCopyN(action->description, text.c_str(), sizeof action->description - 1);
}

void MakeSortKey(OutbasketAction* action, int position) {
  char* key = action->sortKey;
  const size_t size = sizeof action->sortKey;
  const char* service = action->service;
  if (action->heading) {
    // A heading's key is the bare service name. Being a prefix of every other key of that service,
    // it sorts first.
    snprintf(key, size, "%s", service);
    return;
  }
  if (StartsWithNoCase(action->description, "Fetch Mail")) {
    // Fetch Mail keys carry no position. Several of them share one key, and the stable sort keeps
    // their load order.
    snprintf(key, size, "%s#0", service);
    return;
  }
  bool quorl = SameText1252(service, "quorl");
  bool net = SameText1252(service, "net");
  if (quorl || net) {
    if (IsMessageTitle(action->title)) {
      // For net, messages rank 1. For quorl, messages whose description contains ":usenet_" rank 2
      // and the rest rank 3. Actions that are not messages take rank 2.
      const char* rank = net ? "1" : stristr(action->description, ":usenet_") ? "2" : "3";
      snprintf(key, size, "%s#%s#%08d", service, rank, position);
    } else if (strcmp(action->title, "Collect newsgroup") == 0 && action->lines && action->lines->count() >= 2) {
      std::string group = action->lines->get(1);
      if (group.size() > 60) group.resize(60);
      // Newsgroup collections sort by group name within rank 2, so all the collections of one
      // group end up next to each other.
      snprintf(key, size, "%s#2#%s#%08d", service, group.c_str(), position);
    } else {
      snprintf(key, size, "%s#2#%08d", service, position);
    }
    return;
  }
  if (!action->edit && action->priority < 0) {
    // Service "cix", priority -5 and position 3 give "cix#a#00005#00000003".
    snprintf(key, size, "%s#a#%05d#%08d", service, ClampPriority(action->priority), position);
    return;
  }
  // With priority 0 at position 12, the post described above in service "cix" gets
  // "cix#chat#00000#00000012".
  snprintf(key, size, "%s#%s#%05d#%08d", service, ActionGroup(*action).c_str(), ClampPriority(action->priority),
           position);
}

bool IsDuplicateAction(ActionList* list, int i, int j) {
  OutbasketAction& a = list->records[i];
  OutbasketAction& b = list->records[j];
  // Edited messages never count as duplicates, and records of different services never match each
  // other.
  if (a.edit || b.edit || !SameText1252(a.service, b.service) || !a.lines || !b.lines) return false;
  int count = a.lines->count();
  if (count != b.lines->count()) return false;
  // Two download records are equal when their title and second line match; a record with fewer
  // than two lines needs only the same title. Any other pair must match on all lines.
  if (IsDownloadTitle(a.title) && IsDownloadTitle(b.title)) {
    if (!SameText1252(a.title, b.title)) return false;
    if (count < 2) return true;
    return SameText1252(a.lines->line(1), b.lines->line(1));
  }
  for (int k = 0; k < count; k++) {
    if (!SameText1252(a.lines->line(k), b.lines->line(k))) return false;
  }
  return true;
}

void OrderActions(ActionList* list) {
  std::vector<OutbasketAction>& records = list->records;
  const int count = static_cast<int>(records.size());
  std::vector<std::string> keys(count);
  for (int i = 0; i < count; i++) {
    MakeSortKey(&records[i], i);
    // The keys are lowercased before comparison, so letter case never changes the order.
    keys[i] = LowerText1252(records[i].sortKey);
  }
  std::vector<int> order(count);
  for (int i = 0; i < count; i++) order[i] = i;
  // Each position appears in at most one key, so ties come only from headings and Fetch Mail
  // records.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
  std::vector<OutbasketAction> sorted;
  sorted.reserve(count);
  for (int i : order) sorted.push_back(records[i]);
  records.swap(sorted);

  // Every pair is compared by the rule of IsDuplicateAction, through keys:
  // records of the download titles match each other by title and second
  // line, and any other record by all their lines.
  std::unordered_map<std::string, DuplicateGroup> byLines;     // records without a download title
  std::unordered_map<std::string, DuplicateGroup> byLinesDl;   // download titles, by all lines
  std::unordered_map<std::string, DuplicateGroup> byDownload;  // download titles, by title and second line
  for (int i = 0; i < count; i++) {
    OutbasketAction& action = records[i];
    // Heading rows, edited messages and records without lines are skipped: they neither drop other
    // records nor get dropped.
    if (action.edit || !action.lines || action.heading) continue;
    bool held = action.held != 0;
    std::string lines = LinesKey(action);
    bool download = IsDownloadTitle(action.title);
    if (download) {
      std::string dl = DownloadKey(action);
      // A download record drops earlier downloads that share its title and second line. It also
      // drops earlier records with other titles whose lines all match its own.
      MergeInto(byDownload[dl], list, &held);
      MergeInto(byLines[lines], list, &held);
      // The record that stays is held if any record it replaces was held.
      action.held = held;
      // It then waits to be dropped by a later download with the same title and second line, or by
      // a later record with identical lines.
      for (auto* group : {&byDownload[dl], &byLinesDl[lines]}) {
        group->held = group->held || held;
        group->pending.push_back(i);
      }
    } else {
      MergeInto(byLines[lines], list, &held);
      // A record with another title drops earlier records whose lines all match its own, download
      // titles included, and then waits in byLines for the next such record.
      MergeInto(byLinesDl[lines], list, &held);
      action.held = held;
      DuplicateGroup& group = byLines[lines];
      group.held = group.held || held;
      group.pending.push_back(i);
    }
  }
}

/*
 * Turns the two global arrays into the row values of the subscribe window's list. In the plain
 * view a row value is simply an index into g_subscribeList, kept when it passes the tab and the
 * filter. In the sections view a row value is an index into g_subscribeSelConf under RowIndexMask,
 * with high flag bits marking a forum heading or one of the two special rows. SectionHeadingRows
 * gives the headings and expands one forum through ForumRows. SectionRowText turns any such value
 * back into the text drawn for it.
 */
#include "subscribe/subscribe_view.h"

#include <cstring>

#include "core/folder_names.h"
#include "core/text1252.h"
#include "subscribe/subscribe_changes.h"
#include "subscribe/subscribe_lists.h"

namespace {
const SubscribeEntry* EntryAt(int index) { return static_cast<const SubscribeEntry*>(g_subscribeList.At(index)); }
const SectionEntry* SectionAt(int index) { return static_cast<const SectionEntry*>(g_subscribeSelConf.At(index)); }

// The stored names are fixed char arrays that may fill their whole field without a terminator;
// strnlen stops at the field's size, so a full 101-byte name gives 101 characters.
std::string Bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }
}  // namespace

bool SubscribeFilterMatches(const char* filter, const char* name, const char* description) {
  if (!filter || !*filter) return true;
  // Any of '*', '?' or '[' switches to wildcard matching of the whole name or description;
  // otherwise the text is searched for inside them without regard to case. A null description can
  // only be matched through the name.
  if (std::strpbrk(filter, "*?[")) return WildMatch(name, filter) || (description && WildMatch(description, filter));
  return stristr(name, filter) || (description && stristr(description, filter));
}

std::string SectionForum(const char* sectionName) {
  const char* slash = std::strchr(sectionName, '/');
  // A name without a slash is its own forum: "news/S1_Chat" gives "news", and "news" alone also
  // gives "news".
  return slash ? std::string(sectionName, static_cast<size_t>(slash - sectionName)) : std::string(sectionName);
}

std::string SectionRowText(uint32_t row) {
  if (row & RowWaiting) return "Waiting messages to you";
  if (row & RowFromYou) return "Messages from you";
  // The flags are masked off so the index reaches the array; an index past its end draws as empty
  // text.
  const SectionEntry* s = SectionAt(static_cast<int>(row & RowIndexMask));
  if (!s) return "";
  const std::string name = Bounded(s->name, sizeof s->name);
  const size_t slash = name.find('/');
  // A heading shows the forum; any other row shows what follows the first slash ("S1_Chat" for
  // "news/S1_Chat"), or the whole name when it has none.
  std::string shown = (row & RowForumHeading) ? SectionForum(name.c_str())
                                              : name.substr(slash == std::string::npos ? 0 : slash + 1);
  // FixNameCase is given a terminated char buffer of its own, copied from the chosen text.
  std::vector<char> buffer(shown.begin(), shown.end());
  buffer.push_back(0);
  return FixNameCase(buffer.data());
}

SubscribeRows PlainViewRows(int tab, const char* filter) {
  SubscribeRows result;
  for (int i = 0; i < g_subscribeList.Count(); ++i) {
    const SubscribeEntry* e = EntryAt(i);
    if (!e) break;
    // Tab 1 drops entries without a choice before they are counted, so its total counts members
    // only; the filter below hides rows without lowering the total.
    if (tab == 1 && e->state == 0) continue;
    ++result.total;
    const std::string name = Bounded(e->name, sizeof e->name);
    const std::string description = Bounded(e->description, sizeof e->description);
    if (!SubscribeFilterMatches(filter, name.c_str(), description.c_str())) continue;
    result.rows.push_back(static_cast<uint32_t>(i));
    ++result.shown;
  }
  return result;
}

SubscribeRows SectionHeadingRows(const char* filter, const char* service, const char* openFolder) {
  SubscribeRows result;
  const std::string open = openFolder ? openFolder : "";
  const std::string servicePrefix = std::string(service ? service : "") + ":";
  std::string lastCounted, lastShown;
  for (int i = 0; i < g_subscribeSelConf.Count(); ++i) {
    const SectionEntry* s = SectionAt(i);
    if (!s) break;
    const std::string name = Bounded(s->name, sizeof s->name);
    const std::string forum = SectionForum(name.c_str());
    // The sections of one forum lie next to each other, so a change of forum from the last one
    // counted adds one forum to the total; the empty check makes the first section always count.
    if (!SameText1252(forum.c_str(), lastCounted.c_str()) || lastCounted.empty()) {
      lastCounted = forum;
      ++result.total;
    }
    if (!SubscribeFilterMatches(filter, name.c_str(), nullptr)) continue;
    // Only the first matching section of a forum makes its heading; later matches of the same
    // forum add nothing here.
    if (!lastShown.empty() && SameText1252(forum.c_str(), lastShown.c_str())) continue;
    lastShown = forum;
    const int heading = static_cast<int>(result.rows.size());
    result.rows.push_back(static_cast<uint32_t>(i) | RowForumHeading);
    ++result.shown;
    // Only the first forum that begins the open folder's name is expanded: with service "dv" and
    // open folder "dv:news/S1_Chat", the forum "news" gives "dv:news/", which matches; once top is
    // set no other forum is.
    if (open.empty() || result.top >= 0 || !StartsWithNoCase(open.c_str(), (servicePrefix + forum + "/").c_str()))
      continue;
    result.top = heading;
    for (uint32_t row : ForumRows(static_cast<uint32_t>(i), filter)) {
      const SectionEntry* section = (row & (RowWaiting | RowFromYou)) ? nullptr : SectionAt(static_cast<int>(row));
      // The selected row is the section whose prefixed name equals the open folder's name, counted
      // at its place among the rows just added.
      if (section && SameText1252((servicePrefix + Bounded(section->name, sizeof section->name)).c_str(), open.c_str()))
        result.selected = static_cast<int>(result.rows.size());
      result.rows.push_back(row);
    }
  }
  return result;
}

std::vector<uint32_t> ForumRows(uint32_t headingIndex, const char* filter) {
  std::vector<uint32_t> rows;
  // A heading value may still carry RowForumHeading; the mask leaves its array index.
  const SectionEntry* heading = SectionAt(static_cast<int>(headingIndex & RowIndexMask));
  if (!heading) return rows;
  const std::string forum = SectionForum(Bounded(heading->name, sizeof heading->name).c_str());
  const uint32_t index = headingIndex & RowIndexMask;
  // The two special rows reuse the heading's index with their own flag, so drawing them can find
  // the forum through that index.
  rows.push_back(index | RowWaiting);
  rows.push_back(index | RowFromYou);
  for (int i = 0; i < g_subscribeSelConf.Count(); ++i) {
    const SectionEntry* s = SectionAt(i);
    if (!s) break;
    const std::string name = Bounded(s->name, sizeof s->name);
    if (!SameText1252(SectionForum(name.c_str()).c_str(), forum.c_str())) continue;
    if (SubscribeFilterMatches(filter, name.c_str(), nullptr)) rows.push_back(static_cast<uint32_t>(i));
  }
  return rows;
}

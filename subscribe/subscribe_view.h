// Which rows the subscribe window's list shows for its view and filter.
// Portable: reads g_subscribeList and g_subscribeSelConf.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A filter with '*', '?' or '[' is a wildcard pattern; other text is found
// anywhere in the name or description without regard to case.
bool SubscribeFilterMatches(const char* filter, const char* name, const char* description);

struct SubscribeRows {
  std::vector<uint32_t> rows;
  long shown = 0;
  long total = 0;
  int selected = -1;  // the row to select, or -1
  int top = -1;       // the row to scroll to the top, or -1
};
// Tab 0 every entry, tab 1 the entries with a choice; the filter only hides
// rows, so the total counts the hidden ones too.
SubscribeRows PlainViewRows(int tab, const char* filter);
// The sections view: one heading row per forum that has a matching section;
// every forum counts in the total. The forum of the open folder (a name of
// the service's, "" for none) stands expanded at the top, the open folder's
// section selected.
SubscribeRows SectionHeadingRows(const char* filter, const char* service = "", const char* openFolder = "");
// The rows under a forum's heading (its index in g_subscribeSelConf): the
// two special rows, then its sections that match the filter.
std::vector<uint32_t> ForumRows(uint32_t headingIndex, const char* filter);
// The forum part of a section's name ("forum/S<n>_<name>").
std::string SectionForum(const char* sectionName);
// What a row of the sections view reads: the forum on its heading, the two
// special rows' texts, else the section without its forum; names in the
// folder-name case.
std::string SectionRowText(uint32_t row);

/*
 * Rebuilds the MessageBase window's row list outside the window. It reads the data directory's
 * conference list with the program's defaults and full folder names, then emits empty heading rows
 * wherever the service or conference changes.
 */
#include "tests/support/mbw_rows.h"

#include <windows.h>

#include "browser/mbw_filter.h"
#include "core/appstate.h"
#include "core/settings.h"
#include "msgbase/conf_list.h"

namespace testdemo {
namespace {

std::string Lower(std::string text) {
  CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace

std::vector<std::string> MessageBaseRows(const std::string& data) {
  std::vector<std::string> rows;
  InitDefaults();
  lstrcpynA(g_main.messagePathExpanded, data.c_str(), sizeof g_main.messagePathExpanded);
  if (rdconf(0) != 1) return rows;
  // The prefixes start as "~", so unless a name begins with "~", the first record adds both empty
  // heading rows.
  std::string service = "~", conference = "~";
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec || (rec->flags & CONF_RESIGNED)) continue;
    char full[120];
    MbwFullName(rec->name, full, sizeof full);
    std::string name = Lower(full), key = name.substr(0, name.find(':'));
    // A name outside the previous service adds an empty service row, and one outside the previous
    // conference an empty conference row; "x:a/b" after "y:a/c" adds both.
    if (name.compare(0, service.size(), service) != 0) rows.push_back("");
    if (name.compare(0, conference.size(), conference) != 0) rows.push_back("");
    // Folders whose service key is caucus or bix give only their heading rows.
    if (key != "caucus" && key != "bix") rows.push_back(name);
    service = key + ":";
    conference = name.substr(0, name.find('/') + 1);
  }
  // Emptied so the global conference list does not keep what this read loaded.
  Conferences.SetSize(0);
  return rows;
}

}  // namespace testdemo

// Reads any bytes as an action file: nothing crashes, the rewritten file reads
// back to the same file, the ghost reader copes with the same bytes, and the
// held index of script entries answers as a scan of the bytes does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "online/action_file.h"
#include "online/find_script_action.h"
#include "online/ghosts.h"
#include "online/outbasket_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* service = size > 0 && (data[0] & 1) ? "dvn" : "cix";
  ActionList list;
  std::string problems;
  ParseActionFile(reinterpret_cast<const char*>(data), size, service, &list, &problems);
  for (OutbasketAction& action : list.records) DescribeAction(&action);
  std::string once = WriteActionFile(list, service);
  ActionList again;
  std::string later;
  ParseActionFile(once.data(), once.size(), service, &again, &later);
  std::string twice = WriteActionFile(again, service);
  if (once != twice || !later.empty()) abort();
  OrderActions(&list);
  std::vector<GhostEntry> ghosts;
  ParseBscEntries(reinterpret_cast<const char*>(data), size, service, &ghosts);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ScriptActionIndex index;
  index.AddText(text);
  // Questions taken from the bytes themselves: the first line's words.
  const std::string first(text.substr(0, text.find('\n')).substr(0, 40));
  const std::string title = first.substr(first.size() / 2), arg = first.substr(0, first.size() / 3);
  for (const char* t : {title.c_str(), "", "download"})
    for (const char* a : {arg.c_str(), ""})
      if (index.Has(t, a, "") != ActionTextHasScript(text, t, a, "")) abort();
  return 0;
}

#include "online/find_script_action.h"

#include <gtest/gtest.h>

namespace {
TEST(FindScriptActionTest, MatchesHeaderLinesByTitleAndArguments) {
  const std::string text =
      ";-; id:\tme type:\tscript script:\tCollect conference list priority:\t50 #:\tC:\\data\\quorl\\conf.lis\r\n"
      "ConferenceList\r\n"
      "script:\tDownload roots #:\tmy forum\n"
      ";#; id:\tme type:\tscript script:\tUpdate Library List priority:\t50 #:\tMy Forum/L3\n";
  const struct {
    const char *title, *arg1, *arg2;
    bool found;
  } cases[] = {
      {"Collect conference list", "", "", true},
      {"COLLECT CONFERENCE LIST", "c:\\data\\quorl\\conf.lis", nullptr, true},
      {"Collect forum list", "", "", false},
      {"Download roots", "", "", false},                 // not a header line
      {"Update Library List", "my_forum/l3", "", true},  // "_" stands for a blank
      {"Update Library List", "my forum/l4", "", false},
      {"Update Library List", "", "other", false},
      {"Update Library", "", "", true},  // the title is found as the start of the line's
      {"", "my forum/l3", "", true},
      {"Queued Now", "files/tools", "", false},
  };
  // The index held over the two halves of the text answers as the scan does.
  ScriptActionIndex index;
  const size_t half = text.find("script:\tDownload roots");
  index.AddText(std::string_view(text).substr(0, half));
  index.AddText(std::string_view(text).substr(half));
  for (const auto& c : cases) {
    EXPECT_EQ(ActionTextHasScript(text, c.title, c.arg1, c.arg2), c.found) << c.title << " " << (c.arg1 ? c.arg1 : "");
    EXPECT_EQ(index.Has(c.title, c.arg1, c.arg2), c.found) << c.title << " " << (c.arg1 ? c.arg1 : "");
  }
  // An entry queued during a run is found by the next job that asks.
  index.AddEntry("Queued Now", "files/tools");
  EXPECT_TRUE(index.Has("queued now", "FILES/TOOLS", ""));
  EXPECT_FALSE(index.Has("queued now", "files/other", ""));
  EXPECT_FALSE(ActionFileHasScript("no such file.bsc", "x", "", ""));
}
}  // namespace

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
  };
  for (const auto& c : cases)
    EXPECT_EQ(ActionTextHasScript(text, c.title, c.arg1, c.arg2), c.found) << c.title << " " << (c.arg1 ? c.arg1 : "");
  EXPECT_FALSE(ActionFileHasScript("no such file.bsc", "x", "", ""));
}
}  // namespace

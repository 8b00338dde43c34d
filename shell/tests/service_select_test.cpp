#include "shell/service_select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Every case uses the same eight directories, so each expected list shows just which ones a mode
// drops; bits combine, as 0 | 8 drops quorlnews and delnews from what mode 0 offers.
TEST(ServiceChooser, EachModeOffersItsServices) {
  const Names dirs = {"dvn", "net", "net2", "quorl", "quorlnews", "delnews", "local", "msmail"};
  struct Case {
    int mode;
    Names offered;
  };
  const Case cases[] = {
      {0, {"dvn", "net", "net2", "quorl", "quorlnews", "delnews"}},
      {0 | 8, {"dvn", "net", "net2", "quorl"}},
      {1, dirs},
      {64 | 8, {"dvn", "net", "net2", "quorl", "local", "msmail"}},
      {2, {"dvn"}},
      {32, {"dvn", "delnews"}},
      {32 | 8, {"dvn"}},
      {0x100, {"net", "net2", "delnews"}},  // every Internet service directory is "net"
      {0x200, {"dvn", "net", "net2", "quorl", "delnews"}},
      {1024, {"dvn", "quorl"}},
      {1024 | 8, {"dvn", "quorl"}},  // the bit only counts for its five modes
  };
  for (const Case& c : cases) EXPECT_EQ(ServicesForMode(dirs, c.mode, {}), c.offered) << c.mode;
}

TEST(ServiceChooser, FolderRuleNeedsAFolderOfTheService) {
  const Names dirs = {"dvn", "net", "quorl", "local"};
  const Names folders = {"Net:comp/lang", "dvn:chat/main"};
  // Folder prefixes match directories regardless of case, so "Net:" admits net, while quorl, with
  // no folder of its own, is left out.
  EXPECT_EQ(ServicesForMode(dirs, 1, folders), (Names{"dvn", "net"}));
  // Modes without the rule offer every service still.
  EXPECT_EQ(ServicesForMode(dirs, 0x200, folders), (Names{"dvn", "net", "quorl"}));
  // local only when the list's first folder has no prefix.
  EXPECT_EQ(ServicesForMode(dirs, 1, {"mine/notes", "dvn:chat/main"}), (Names{"dvn", "local"}));
}

TEST(ServiceChooser, CountWithAndWithoutLocal) {
  const Names dirs = {"dvn", "net", "local"};
  // False leaves local out of the count; true adds it unless the first folder carries a service
  // prefix, as the third call shows.
  EXPECT_EQ(CountServiceDirs(dirs, false, {}), 2);
  EXPECT_EQ(CountServiceDirs(dirs, true, {}), 3);
  EXPECT_EQ(CountServiceDirs(dirs, true, {"dvn:chat/main"}), 2);
  EXPECT_EQ(CountServiceDirs(dirs, true, {"mine/notes"}), 3);
  EXPECT_EQ(CountServiceDirs({}, true, {}), 0);
}

TEST(NewFolder, NamesAndImportText) {
  struct Case {
    const char *service, *group, *folder;
    bool made;
    const char *name, *text;
  };
  const Case cases[] = {
      {"local", "my group", "fld", true, "my_group/fld", "#pragma newfolder=my_group/fld\r\n"},
      {"", "a/b", "c,d", true, "a_b/c_d", "#pragma newfolder=a_b/c_d\r\n"},
      {"dvn", "g", "f", true, "dvn:g/f", "#pragma newfolder=g/f\r\n"},
      {"local", "..\\up", "x:y", true, ".._up/x_y", "#pragma newfolder=.._up/x_y\r\n"},
      {"local", "tab\there", "nl\nx", true, "tab_here/nl_x", "#pragma newfolder=tab_here/nl_x\r\n"},
      {"local", "..", "fld", false, "", ""},
      {"local", "grp", ".", false, "", ""},
      {"local", "", "fld", false, "", ""},
      {"local", "gggggggggggggggggggggggggggggggggggggggggggggggggg", "fffffffffffffffffffffffffffffffffffffffff",
       false, "", ""},  // 50 and 41: longer than 90 together
  };
  for (const Case& c : cases) {
    std::string name, text;
    EXPECT_EQ(MakeNewFolder(c.service, c.group, c.folder, &name, &text), c.made) << c.group << "/" << c.folder;
    EXPECT_EQ(name, c.name) << c.group;
    EXPECT_EQ(text, c.text) << c.group;
  }
  // Exactly 90 characters together, 45 and 45, still counts as ready.
  EXPECT_TRUE(NewFolderFieldsReady(std::string(45, 'g'), std::string(45, 'f')));
}

}  // namespace

/*
 * Tests the registry values built for URL schemes and mail and news clients, checking their order
 * and contents. They also check that the shell's open commands carry the user's login words but no
 * password, and that start-up's command-line parser reads those commands back. The last test
 * covers when to ask about the default client.
 */
#include "shell/protocol_registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/cmdline.h"

namespace {

const std::string kPath = "\"C:\\Pelmora\\pl32.exe\"";

// Linear search for the first value with this root, key and value name; an empty name selects the
// key's default value. Returns null when there is no match.
const RegistryValue* Find(const std::vector<RegistryValue>& values, RegistryRoot root, const std::string& key,
                          const std::string& name = "") {
  for (const RegistryValue& v : values)
    if (v.root == root && v.key == key && v.name == name) return &v;
  return nullptr;
}

TEST(ProtocolRegistration, ASchemeKeyAndItsCommand) {
  // Five values in a fixed order: the description as the default value, binary EditFlags, an empty
  // URL Protocol value, the icon as the path with ",1" inside its quotes, and the open command.
  std::vector<RegistryValue> v =
      RegisterScheme(RegistryRoot::ClassesRoot, "pl", "URL:PL Messsage Link Protocol", kPath, "go", "demo");
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0].data, "URL:PL Messsage Link Protocol");
  EXPECT_TRUE(v[1].binary);
  EXPECT_EQ(v[1].name, "EditFlags");
  EXPECT_EQ(v[1].data, std::string("\x02\0\0\0", 4));
  EXPECT_EQ(v[2].name, "URL Protocol");
  EXPECT_EQ(v[2].data, "");
  EXPECT_EQ(v[3].key, "pl\\DefaultIcon");
  EXPECT_EQ(v[3].data, "\"C:\\Pelmora\\pl32.exe,1\"");
  EXPECT_EQ(v[4].key, "pl\\shell\\open\\command");
  // The command is the quoted path, the login words, and the switch with %1 for the link, e.g.
  // kPath + " demo /go=%1".
  EXPECT_EQ(v[4].data, kPath + " demo /go=%1");
}

TEST(ProtocolRegistration, ClientKeysInOrderAndNoPassword) {
  // LoginWords("demo", 2) yields "demo/2", as the readmail command shows. The index checks fix the
  // layout: mail keys first, news from 5, snews from 15, and the classes-root "pl" scheme from 20.
  const std::vector<RegistryValue> v = ClientRegistrations("Pelmora", kPath, LoginWords("demo", 2));
  ASSERT_EQ(v.size(), 29u);
  const RegistryRoot hklm = RegistryRoot::LocalMachine, hkcr = RegistryRoot::ClassesRoot;
  EXPECT_EQ(v[0].key, "SOFTWARE\\Clients\\mail\\Pelmora\\Protocols\\mailto");
  EXPECT_EQ(v[5].key, "SOFTWARE\\Clients\\news\\Pelmora\\Protocols\\news");
  EXPECT_EQ(v[15].key, "SOFTWARE\\Clients\\news\\Pelmora\\Protocols\\snews");
  EXPECT_EQ(v[20].root, hkcr);
  EXPECT_EQ(v[20].key, "pl");
  EXPECT_EQ(v[25].data, kPath + " demo/2 /readmail");
  EXPECT_EQ(v[26].data, "Pelmora");
  EXPECT_EQ(v[27].data, kPath + " demo/2 /readnews");
  ASSERT_TRUE(Find(v, hklm, "SOFTWARE\\Clients\\mail\\Pelmora\\Protocols\\mailto\\shell\\open\\command"));
  EXPECT_EQ(Find(v, hklm, "SOFTWARE\\Clients\\mail\\Pelmora\\Protocols\\mailto\\shell\\open\\command")->data,
            kPath + " demo/2 /mailto=%1");
  // snews and other programs' schemes never reach the classes root here.
  EXPECT_FALSE(Find(v, hkcr, "snews")) << "snews only under the client key";
  EXPECT_FALSE(Find(v, hkcr, "mailto")) << "the schemes of others only when the user agrees";

  // The default registrations do claim mailto under the classes root, though still not snews.
  const std::vector<RegistryValue> d = DefaultClientRegistrations("Pelmora", kPath, LoginWords("demo", 0));
  ASSERT_EQ(d.size(), 17u);
  EXPECT_EQ(d[0].key, "SOFTWARE\\Clients\\mail");
  EXPECT_EQ(d[1].key, "SOFTWARE\\Clients\\news");
  EXPECT_TRUE(Find(d, hkcr, "mailto\\shell\\open\\command"));
  EXPECT_FALSE(Find(d, hkcr, "snews"));
}

// The command the shell runs is the one start-up reads: the user's name
// (with its settings set) and the switch, no password.
TEST(ProtocolRegistration, CommandsReadBackByStartUp) {
  struct Case {
    std::string words, switchWord, url;
    const char* user;
    const char* go;
    bool readMail;
  };
  const Case cases[] = {
      {LoginWords("demo", 0), "go", "pl:local:notes/demo", "demo", "pl:local:notes/demo", false},
      {LoginWords("demo", 3), "go", "news:comp.misc", "demo/3", "news:comp.misc", false},
  };
  for (const Case& c : cases) {
    std::vector<RegistryValue> v = RegisterScheme(RegistryRoot::ClassesRoot, "pl", "d", kPath, c.switchWord, c.words);
    std::string command = v[4].data;
    // Puts the link in place of %1, then strips the path and its following space so only the
    // arguments reach ParseCommandLine.
    command.replace(command.find("%1"), 2, c.url);
    CommandLine line;
    ParseCommandLine(command.substr(kPath.size() + 1).c_str(), &line);
    EXPECT_STREQ(line.userName, c.user) << command;
    EXPECT_STREQ(line.password, "") << command;
    EXPECT_STREQ(line.go, c.go) << command;
  }
  // A plain "demo" word string works too; v[25] is the readmail command.
  std::vector<RegistryValue> v = ClientRegistrations("Pelmora", kPath, "demo");
  CommandLine line;
  ParseCommandLine(v[25].data.substr(kPath.size() + 1).c_str(), &line);
  EXPECT_STREQ(line.userName, "demo");
  EXPECT_TRUE(line.readMail);
}

// No question only when both of the first two names match the program's name, the second one
// ignoring case; an empty second name always asks.
TEST(ProtocolRegistration, AskedOnlyWhenAnotherProgramIsTheDefault) {
  EXPECT_FALSE(DefaultClientQuestionNeeded("Pelmora", "PELMORA", "Pelmora"));
  EXPECT_TRUE(DefaultClientQuestionNeeded("Other Mail", "Pelmora", "Pelmora"));
  EXPECT_TRUE(DefaultClientQuestionNeeded("Pelmora", "", "Pelmora"));
}

}  // namespace

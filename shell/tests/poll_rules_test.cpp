/*
 * Tests the rules that decide which outbasket lines justify connecting, how service names are
 * joined into a question, which broadcast pieces end the program, and which note lines concern the
 * user. The outbasket rules come in two forms: a check of one line alone, and an OutbasketItemScan
 * that is fed every line in order and keeps track of whether the current entry is held. The note
 * tests pair ParsePostitLine with PostitConcernsUser through a PostitContext whose folder-flag
 * lookup is the local Flags function.
 */
#include "shell/poll_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each line is judged alone: a line marked ";-;" with type edit is no item, while ";#;" script
// lines and MessageStart lines count. Headers naming the download-only scripts Download headers,
// Fetch Mail or Download waiting messages are no items, even with odd spacing. The lowercase
// variant counts because names match exactly.
TEST(OutbasketLines, DownloadOnlyScriptsAndMarkersAreNoItems) {
  struct Case {
    const char* line;
    bool item;
  };
  const Case cases[] = {
      {";-; id:\tdemo type:\tedit\r\n", false},
      {";#; id:\tdemo type:\tscript script:\tCancel message priority:\t60\n", true},
      {"MessageStart: 1.0\n", true},
      {"x id:\tdemo type:\tscript script:\tDownload headers  priority:\t10\n", false},
      {"x script:\tFetch Mail priority:\t10\n", false},
      {"x script:\tDownload waiting messages \n", false},
      {"x script:\tdownload headers \n", true},  // the names are matched exactly
  };
  for (const Case& c : cases) EXPECT_EQ(OutbasketLineIsItem(c.line), c.item) << c.line;
}

// An outbasket that holds only held entries gives no reason to connect; an
// entry after a held one does.
TEST(OutbasketLines, HeldEntriesAreNoItems) {
  // The call comes before the || so Item runs on every line, even after one returned true. With
  // the operands swapped, short-circuiting would skip lines and leave the scan's held state stale.
  auto items = [](std::vector<const char*> lines) {
    OutbasketItemScan scan;
    bool any = false;
    for (const char* line : lines) any = scan.Item(line) || any;
    return any;
  };
  // A held edit entry with its body, followed by a held script, gives nothing to send.
  EXPECT_FALSE(items({";#; id:\tdemo type:\tedit\r\n", "Subject: held\r\n", "Not yet.\r\n",
                      ";#; id:\tdemo type:\tscript script:\tCancel message priority:\t60\n"}));
  // A ";-;" entry counts whether it comes after a held entry or before one.
  EXPECT_TRUE(items({";#; id:\tdemo type:\tedit\r\n", "Held.\r\n", ";-; id:\tdemo type:\tedit\r\n", "Sent.\r\n"}));
  EXPECT_TRUE(items({";-; id:\tdemo type:\tedit\r\n", "Sent.\r\n", ";#; id:\tdemo type:\tedit\r\n"}));
  // A download-only script is no item even under the ";-;" marker.
  EXPECT_FALSE(items({";-; id:\tdemo type:\tscript script:\tFetch Mail priority:\t10\n"}));
}

// Each name gets a capital first letter with the rest lowercased, the parts are joined with commas
// and a final "and", and a leading " for" is added. Past a length limit, the remaining names are
// dropped and ".." is appended. An empty list gives an empty string.
TEST(OutbasketServices, JoinedAsTheQuestionSaysThem) {
  struct Case {
    std::vector<const char*> names;
    const char* text;
  };
  const Case cases[] = {
      {{"quorl", "dvn"}, " for Quorl and Dvn"},
      {{"QUORL"}, " for Quorl"},
      {{"Quorl", "dvn", "net2"}, " for Quorl, Dvn and Net2"},
      {{"quorl_ii", "quorlnews"}, " for Quorl II and Quorlnews"},
      {{"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc", "dddddddddd", "eeeee"},
       " for Aaaaaaaaaa, Bbbbbbbbbb, Cccccccccc, Dddddddddd.."},
      {{}, ""},
  };
  for (const Case& c : cases) {
    char out[128];
    JoinOutbasketServices(c.names.data(), static_cast<int>(c.names.size()), out, sizeof out);
    EXPECT_STREQ(out, c.text);
  }
}

// The ".shutdown" and ".zap" checks ignore case and act only on the first piece of a line. ".zap"
// exits only when the user's name is a whole word, so "demo2" and "alice" do not match "demo" and
// "al". A piece without a trailing newline still counts.
TEST(BroadcastPieces, ControlLinesAndOwnName) {
  struct Case {
    const char* piece;
    bool first;
    const char* user;
    BroadcastAction action;
  };
  const Case cases[] = {
      {".shutdown\n", true, "demo", BROADCAST_EXIT},    {".SHUTDOWN now\n", true, "demo", BROADCAST_EXIT},
      {".shutdown\n", false, "demo", BROADCAST_SHOW},  // a later piece of a long line
      {".zap demo\n", true, "demo", BROADCAST_EXIT},    {".zap DEMO\n", true, "demo", BROADCAST_EXIT},
      {".zap demo2\n", true, "demo", BROADCAST_SHOW},   {".zap alice\n", true, "al", BROADCAST_SHOW},
      {".zap al please\n", true, "al", BROADCAST_EXIT}, {".zap al", true, "al", BROADCAST_EXIT},
      {"hello all\n", true, "demo", BROADCAST_SHOW},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyBroadcastPiece(c.piece, c.first, c.user), c.action) << c.piece;
}

// Stands in for the folder-flag lookup: returns false for folders it does not know, flag 0 for the
// main chat and flag 1 for the old one.
bool Flags(const char* folder, unsigned long* flags) {
  if (std::strcmp(folder, "quorl:chat/main") == 0) {
    *flags = 0;
    return true;
  }
  if (std::strcmp(folder, "quorl:chat/old") == 0) {
    *flags = 1;
    return true;
  }
  return false;
}

TEST(PostitLines, WhoseNotesAreShown) {
  struct Case {
    const char* line;
    bool shown;
  };
  // Each line is folder, message number and sender. Local mail shows only from the user's own mail
  // folder and never from the user. Service folders must be known and lack flag 0x0001, and
  // senders marked "!", "You" or the user's service name are hidden.
  const Case cases[] = {
      {"local:mail/demo 7 bob", true},
      {"mail/demo 7 bob", true},
      {"local:mail/demo 7 demo", false},  // from the user
      {"local:mail/other 7 bob", false},
      {"quorl:chat/main 12 bob", true},
      {"quorl:chat/main 12 !bob", false},
      {"quorl:chat/main 12 You", false},
      {"quorl:chat/main 12 dq", false},   // the user's name on the service
      {"quorl:chat/old 12 bob", false},   // passed over (flag 0x0001)
      {"quorl:chat/none 12 bob", false},  // not in the list
      {"garbage", false},
  };
  PostitContext context = {"demo", "dq", Flags};
  for (const Case& c : cases) {
    PostitLine line;
    bool parsed = ParsePostitLine(c.line, &line);
    // Thanks to the &&, an unparsable line is never passed to PostitConcernsUser.
    EXPECT_EQ(parsed && PostitConcernsUser(line, context), c.shown) << c.line;
  }
  PostitLine line;
  // The sender keeps its inner spaces, the trailing CR LF is dropped, and lastWord holds the
  // sender's final word.
  ASSERT_TRUE(ParsePostitLine("quorl:chat/main 12 Bob Smith\r\n", &line));
  EXPECT_STREQ(line.folder, "quorl:chat/main");
  EXPECT_STREQ(line.number, "12");
  EXPECT_STREQ(line.sender, "Bob Smith");
  EXPECT_STREQ(line.lastWord, "Smith");
}

}  // namespace

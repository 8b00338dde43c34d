/*
 * Unit tests for the link helpers, each written as a table of inputs and expected results that a
 * loop checks, with the input echoed on failure. They cover parsing a program link into folder and
 * number, turning code or text into the string handed to a web browser, snapping a split position
 * to whole lines, reading message numbers out of text, sorting a link into a kind and the part
 * acted on, following the joined forum's name, deciding which paths run or count as programs, and
 * building a browser command line from a registry value. The tests share no state.
 */
#include "browser/link_target.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LinkTarget, OwnLinksAndOthers) {
  struct Case {
    const char* url;
    bool ours;
    const char* folder;
    long number;
  } cases[] = {
      {"pl:local:demo/general", true, "local:demo/general", 0},
      {"PL://local:demo/general#12", true, "local:demo/general", 12},
      {"Pl://net:comp.lang.c/all#3", true, "net:comp.lang.c/all", 3},
      {"pl:folder#", false, "", 0},
      {"pl:folder#12x", false, "", 0},
      {"pl:folder#-4", false, "", 0},
      {"pl:", false, "", 0},
      {"pl://", false, "", 0},
      {"http://example.com/", false, "", 0},
      {"pl", false, "", 0},
  };
  for (const Case& c : cases) {
    // The target is zeroed on each pass, so a field check cannot pass on what an earlier case left
    // behind.
    LinkTarget t{};
    EXPECT_EQ(c.ours, ParseProgramLink(c.url, &t)) << c.url;
    // A refused link's fields are not checked, so a failed parse may leave anything in the target.
    if (!c.ours) continue;
    EXPECT_STREQ(c.folder, t.folder) << c.url;
    EXPECT_EQ(c.number, t.number) << c.url;
  }
  LinkTarget t{};
  // A 120-character name after "pl:" must be refused rather than cut to fit the folder field.
  EXPECT_FALSE(ParseProgramLink(("pl:" + std::string(120, 'a')).c_str(), &t)) << "a name longer than a folder name";
}

}  // namespace

namespace {

TEST(BrowserLinkText, CodeOrTextWithItsRewrites) {
  struct Case {
    const char* code;
    const char* text;
    bool follows;
    const char* link;
  } cases[] = {
      {"", "_", false, ""},
      {"", "http://example.org/", true, "http://example.org/"},
      {"HREF=\"http://a.org/x\"", "shown", true, "http://a.org/x"},
      {"href=\"pl:net:comp/x#3\" target=\"_top\"", "", true, "pl:net:comp/x#3 target=_top"},
      {"FILE://C:\\My Files\\a.txt", "", true, "FILE://\"C:\\My Files\\a.txt\""},
      {"file://\"C:\\a b.txt\"", "", true, "file://\"C:\\a b.txt\""},
      {"PL://local:notes/demo#4", "_", true, "PL://local:notes/demo#4"},
  };
  for (const Case& c : cases) {
    char out[300] = "";
    EXPECT_EQ(c.follows, BrowserLinkText(c.code, c.text, out, sizeof out)) << c.code << "|" << c.text;
    if (c.follows) {
      EXPECT_STREQ(c.link, out);
    }
  }
  char small[8];
  EXPECT_FALSE(BrowserLinkText("http://too.long/", "", small, sizeof small));
}

// Arguments are y, 0, header 20, line height 16 and bottom 400. For 107: 107-20 = 87, and 87/16 =
// 5.44 rounds to 5 lines, giving 20+80 = 100. For 108: 88/16 = 5.5 rounds up to 6 lines, giving
// 116. The floor is 20+16 = 36. The ceiling is 372 = 20+22*16, because one line further (388)
// would leave no whole line before 400.
TEST(SnapSplitY, WholeLinesBetweenTheHeaderAndTheBottom) {
  struct Case {
    int y, expected;
  } cases[] = {
      {100, 100},   // header 20 + 5 lines of 16
      {107, 100},   // rounds down below half a line
      {108, 116},   // and up from half a line
      {0, 36},      // at least one line below the header
      {40000, 36},  // a position above the window counts as 1
      {1000, 372},  // the lowest whole line with a line below it
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, SnapSplitY(c.y, 0, 20, 16, 400)) << c.y;
}

}  // namespace

namespace {

// Only the first run of digits counts. A text with no digits, and a twelve-digit number, both
// yield 0.
TEST(GotoInputNumber, TakesTheFirstNumber) {
  struct Case {
    const char* text;
    long number;
  } cases[] = {{"12 of 34", 12}, {"#0", 0}, {"", 0}, {"  #57", 57}, {"no digits", 0}, {"123456789012", 0}};
  for (const Case& c : cases) EXPECT_EQ(c.number, GotoInputNumber(c.text)) << c.text;
}

// A "#" followed by a blank is passed over. The given length rules rather than a nul, so the
// embedded "\0" in one row does not stop the scan. A length of 2 reads only "#4" of "#45".
TEST(FirstHashNumber, TakesTheNumberAfterTheFirstHashThatADigitFollows) {
  struct Case {
    std::string text;
    long number;
  } cases[] = {{"See # 3 and #45, then #6", 45}, {"ends in #", 0},      {"#0 first", 0},
               {std::string("nul\0#12", 7), 12}, {"#1234567890123", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(c.number, FirstHashNumber(c.text.data(), c.text.size())) << c.text;
  EXPECT_EQ(4, FirstHashNumber("#45", 2)) << "stops at the length";
}

// KindName maps each LinkKind to the names used in the tables below; "?" is returned only for a
// value outside the enumerators.
const char* KindName(LinkKind k) {
  switch (k) {
    case LinkKind::Pgp: return "pgp";
    case LinkKind::Attachment: return "attachment";
    case LinkKind::Collection: return "collection";
    case LinkKind::Mailto: return "mailto";
    case LinkKind::Download: return "download";
    case LinkKind::Help: return "help";
    case LinkKind::File: return "file";
    case LinkKind::Program: return "program";
    case LinkKind::Web: return "web";
    case LinkKind::Forum: return "forum";
    case LinkKind::MailAddress: return "mail";
    case LinkKind::Nothing: return "nothing";
  }
  return "?";
}

TEST(ClassifyLink, EachKindAndWhatItActsOn) {
  struct Case {
    const char* link;
    const char* kind;
    const char* rest;
  } cases[] = {
      {"www.example.com", "web", "http://www.example.com"},
      {"HTTP://a.b/c", "web", "HTTP://a.b/c"},
      {"<URL:ftp://a.b", "web", "ftp://a.b"},
      {"telnet://host", "web", "telnet://host"},
      {"mailto://bob@x.org", "mailto", "bob@x.org"},
      {"MAILTO:bob@x.org", "mailto", "bob@x.org"},
      {"DOWNLOAD://dvn:lib:a.zip", "download", "dvn:lib:a.zip"},
      {"QuorlFILE://lib/a.txt", "download", "Quorl:lib/a.txt"},
      {"HELP:Reading_Mail", "help", "Reading Mail"},
      {"FILE://\"C:\\My Files\\a b.txt\"", "file", "C:\\My Files\\a b.txt"},
      {"FILE:c:\\x.bat", "file", "c:\\x.bat"},
      {"PL://net:comp.misc#12", "program", "net:comp.misc#12"},
      {"Quorl:main/news#3", "program", "Quorl:main/news#3"},
      {"**COPIED FROM: >>>main/news#3 more", "program", "Quorl:main/news#3"},
      {"GO PELMORA", "forum", "PELMORA"},
      {"join chatter", "forum", "chatter"},
      {"somefolder", "forum", "somefolder"},
      {"bob@example.org", "mail", "bob@example.org"},
      // Anything else with a "." goes to the browser.
      {"notes.exe", "web", "notes.exe"},
      {"news:comp.lang.c", "web", "news:comp.lang.c"},
      {"example.org/page", "web", "example.org/page"},
      {"[Message contains PGP markers.  Extract?]", "pgp", ""},
      {"[Message contains attachment(s).  Extract a.zip?]", "attachment", ""},
      {"[Mark the message for collection]", "collection", ""},
      {"  ", "nothing", ""},
  };
  for (const Case& c : cases) {
    LinkAction a = ClassifyLink(c.link);
    EXPECT_STREQ(KindName(a.kind), c.kind) << c.link;
    EXPECT_EQ(a.rest, c.rest) << c.link;
  }
}

// The swap happens only when exactly one of the two forums is joined. The match ignores case, so
// "DVN:Fenwold" is found and written lower-case. A longer name such as "fenwoldish", another
// service, and a GO command are left alone.
TEST(SwapForumName, FollowsTheForumTheUserJoined) {
  struct Case {
    const char* link;
    bool pelmora, fenwold;
    const char* followed;
  } cases[] = {
      {"PL:dvn:fenwold/s1_news#12", true, false, "PL:dvn:pelmora/s1_news#12"},
      {"pl://DVN:Fenwold/s1_news#12", true, false, "pl://dvn:pelmora/s1_news#12"},
      {"dvn:fenwold/s1_news", true, false, "dvn:pelmora/s1_news"},
      {"dvn:fenwold", true, false, "dvn:pelmora"},
      {"PL:dvn:pelmora/l2_files#3", false, true, "PL:dvn:fenwold/l2_files#3"},
      // Both joined or neither: the link goes where it says.
      {"PL:dvn:fenwold/s1_news#12", true, true, "PL:dvn:fenwold/s1_news#12"},
      {"PL:dvn:fenwold/s1_news#12", false, false, "PL:dvn:fenwold/s1_news#12"},
      // Already the joined forum, another forum, another service.
      {"PL:dvn:pelmora/s1_news#12", true, false, "PL:dvn:pelmora/s1_news#12"},
      {"PL:dvn:fenwoldish/s1#2", true, false, "PL:dvn:fenwoldish/s1#2"},
      {"PL:quorl:fenwold/chat#2", true, false, "PL:quorl:fenwold/chat#2"},
      {"GO fenwold", true, false, "GO fenwold"},
  };
  for (const Case& c : cases) EXPECT_EQ(SwapForumName(c.link, c.pelmora, c.fenwold), c.followed) << c.link;
}

// The extension checks take ".exe", ".com" and ".kbd" anywhere in the path, so "a.exe.txt" and
// "c:\x.com\readme" count. A bare "exe" with no dot does not.
TEST(ClassifyLink, FilesThatRunAskFirst) {
  // A path containing ".exe", ".com" or ".kbd" anywhere, and the programs
  // the shell would start.
  for (const char* path : {"c:\\a.exe", "b.COM", "m.kbd", "a.exe.txt", "c:\\x.com\\readme", "s.bat", "t.cmd",
                           "u.scr", "p.pif", "x.lnk"})
    EXPECT_TRUE(RunsWhenOpened(path)) << path;
  for (const char* path : {"c:\\a.txt", "b.HTML", "c:\\pic.jpeg", "x.zip", "card.vcf", "noext", "exe"})
    EXPECT_FALSE(RunsWhenOpened(path)) << path;
}

// Unlike RunsWhenOpened, only the final extension counts here: "a.exe.txt", "c:\tool.exe\readme"
// and ".kbd" are not program files.
TEST(ClassifyLink, ProgramsAreNeverPrinted) {
  for (const char* path : {"c:\\a.exe", "b.COM", "s.bat", "t.Cmd", "u.scr", "p.pif", "x.lnk", "c:\\my docs\\run me.exe"})
    EXPECT_TRUE(IsProgramFile(path)) << path;
  for (const char* path : {"c:\\a.txt", "m.kbd", "card.vcf", "noext", "c:\\tool.exe\\readme", "exe", "a.exe.txt"})
    EXPECT_FALSE(IsProgramFile(path)) << path;
}

// Only the executable is kept, and "-nohome" and the "%1" placeholder give way to the address. A
// '&' in the address survives. Addresses holding a quote or a line break are refused, as are a
// ".cmd" browser and an empty value. AddressScheme falls back to "http" when there is no scheme.
TEST(BrowserCommandLine, TheRegistryCommandMadeSafe) {
  struct Case {
    const char* value;
    const char* address;
    bool ok;
    const char* browser;
    const char* line;
  } cases[] = {
      {"\"C:\\Program Files\\Web\\web.exe\" -nohome \"%1\"", "http://a.b/", true, "C:\\Program Files\\Web\\web.exe",
       "\"C:\\Program Files\\Web\\web.exe\" http://a.b/"},
      {"c:\\web\\WEB.EXE %1", "http://a.b/?x=1&y=2", true, "c:\\web\\WEB.EXE", "c:\\web\\WEB.EXE http://a.b/?x=1&y=2"},
      {"c:\\web\\web.exe", "http://a.b/\" -evil", false, "", ""},
      {"c:\\web\\web.exe", "http://a.b/\r\nx", false, "", ""},
      {"c:\\web\\browse.cmd %1", "http://a.b/", false, "", ""},
      {"", "http://a.b/", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string browser, line;
    EXPECT_EQ(BrowserCommandLine(c.value, c.address, &browser, &line), c.ok) << c.value << " " << c.address;
    if (!c.ok) continue;
    EXPECT_EQ(browser, c.browser);
    EXPECT_EQ(line, c.line);
  }
  EXPECT_EQ(AddressScheme("https://x"), "https");
  EXPECT_EQ(AddressScheme("www.x.org"), "http");
}

}  // namespace

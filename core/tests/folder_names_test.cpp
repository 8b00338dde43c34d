/*
 * Tests the folder-name helpers: service comparison and its aliases, the mail, news and library
 * tests, name splitting and display casing, local folder file names, extensions and the nibble
 * swap. Aliases and the local directory name live in the global g_folderNameSettings. AliasGuard
 * sets them for one scope and resets the whole struct when it ends. The open-folder hook in
 * g_folderNameHooks is set and reset by hand in its own test. Most tests are case tables run in a
 * loop, with the failing input streamed into the message.
 */
#include "core/folder_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "core/text1252.h"

namespace {

// This sets the two settings fields for one scope. The destructor restores a default
// FolderNameSettings, so an alias set here cannot leak into a later test, even when an expectation
// fails.
struct AliasGuard {
  explicit AliasGuard(const char* aliases, const char* localDir = nullptr) {
    g_folderNameSettings.serviceAliases = aliases;
    g_folderNameSettings.localDirName = localDir;
  }
  ~AliasGuard() { g_folderNameSettings = FolderNameSettings(); }
};

}  // namespace

TEST(FolderNames, SameServiceRules) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"net:comp.lang.c", "net", true},
      {"internet", "net", true},
      {"NET2:alt.test", "net", true},
      {"netnews:x/y", "net", true},
      {"fenwold:conf/topic", "net", true},  // an unknown service counts as Internet
      {"exchange:inbox/mail", "msmail", true},
      {"local2:notes/misc", "local", true},  // digits dropped, local becomes empty
      {"conf/topic", "local", true},         // no prefix: same as a local name
      {"quorl:conf/topic", "net", false},
      {"dvn:forum/sect", "net", false},
      {"local:x/y", "net", false},
      {"conf/topic", "net", false},
      {"QUORL:conf/topic", "quorl", true},
      {"quorl:conf/topic", "dvn", false},
      {"bix", "BIX", true},
      {"msmail:inbox/x", "ccmail", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sameservice(c.a, c.b), c.same) << c.a << " / " << c.b;
  // A null name matches no service.
  EXPECT_FALSE(sameservice(nullptr, "net"));
}

TEST(FolderNames, SameServiceAliasesMapOnlyTheFirstName) {
  // Entries are split at both ';' and ','. The blanks around '=' in the first entry must not stop
  // it from matching.
  AliasGuard aliases("compu = dvn; work=msmail,old=quorl");
  EXPECT_TRUE(sameservice("compu:forum/section", "dvn"));
  EXPECT_TRUE(sameservice("WORK:inbox/x", "msmail"));
  EXPECT_TRUE(sameservice("old:conf/topic", "quorl"));
  // An aliased service is no longer an Internet one.
  EXPECT_FALSE(sameservice("compu:forum/section", "net"));
  // The alias applies to the first argument only.
  EXPECT_FALSE(sameservice("dvn:forum/section", "compu"));
}

TEST(FolderNames, CurrentServiceFollowsTheOpenFolder) {
  // Before any hook is set here, no service counts as the current one.
  EXPECT_FALSE(iscurservice("quorl"));
  g_folderNameHooks.openFolderName = [] { return "quorl:conf/topic"; };
  EXPECT_TRUE(iscurservice("quorl"));
  EXPECT_FALSE(iscurservice("dvn"));
  // A hook returning null means no folder is open, so nothing is current.
  g_folderNameHooks.openFolderName = [] { return static_cast<const char*>(nullptr); };
  EXPECT_FALSE(iscurservice("quorl"));
  // This leaves the hook returning null, so later tests see no open folder.
  g_folderNameHooks.openFolderName = [] { return static_cast<const char*>(nullptr); };
}

TEST(FolderNames, MailNewsAndLibraryFolders) {
  struct Case {
    const char* name;
    bool mail, news, library;
  } cases[] = {
      {"net:mail/inbox", true, true, false},      {"net:MAIL", true, true, false},
      {"quorl:@ail/x", true, false, false},       {"quorl:mailbox/x", false, false, false},
      {"msmail:inbox/x", true, false, false},     {"ccmail:x", true, false, false},
      {"quorl:conf/topic", false, false, false},  {"quorlnews:comp/lang", false, true, false},
      {"delnews:alt/test", false, true, false},   {"bix:usenet/comp.lang", false, true, false},
      {"bix:@senet_misc/x", false, true, false},  {"comp.lang.c", false, false, false},  // no colon: never news
      {"bix:Usenet/comp.lang", false, false, false},  // the markers are matched as written
      {"bix:USENET_misc/x", false, false, false},
      {"dvn:forum/L3_files", false, false, true}, {"dvn:forum/l7x_y", false, false, true},
      {"dvn:forum/L3files", false, false, false},  // no "_"
      {"dvn:forum/Lx_3", false, false, false},     // no digit after L
      {"quorl:conf/L3_x", false, false, false},    // not dvn
      {"search\xff result", false, false, true},   // composite folder
  };
  // Each name runs through all three tests, so every row also states which of the other two kinds
  // the folder is not.
  for (const Case& c : cases) {
    EXPECT_EQ(ismailfolder(c.name), c.mail) << c.name;
    EXPECT_EQ(isnewsfolder(c.name), c.news) << c.name;
    EXPECT_EQ(IsDvnLibraryFolder(c.name), c.library) << c.name;
  }
}

// A local mail folder has no service key; a mail service's other
// conferences are not the mail conference.
TEST(FolderNames, TheMailConferenceWithOrWithoutAServiceKey) {
  const struct {
    const char* name;
    bool mail;
  } cases[] = {
      {"quorl:mail/inbox", true}, {"mail/demo", true},         {"MAIL/Demo", true},
      {"notes/demo", false},      {"msmail:inbox/x", false},   {"quorl:mailbox/x", false},
      {"mail", false},            {"quorl:conf/mail/x", false}, {"", false},
  };
  // Only a name whose first part after any service key is exactly "mail", in any case, counts.
  // Plain "mail" has no second part, and "quorl:conf/mail/x" holds it one part deeper.
  for (const auto& c : cases) EXPECT_EQ(InMailConference(c.name), c.mail) << c.name;
  EXPECT_FALSE(InMailConference(nullptr));
}

TEST(FolderNames, WhichFoldersStoreAHeaderOfTheirOwn) {
  struct Case {
    const char* name;
    bool own;
  } cases[] = {
      {"net:comp/lang.c", true},     {"net:mail/inbox", true},   {"dvn:forum/topic", true},
      {"quorlnews:comp/lang", true}, {"local:mail/saved", true}, {"local:notes/demo", false},
      {"quorl:chat/general", false}, {"bix:conf/topic", false},  {"", false},
  };
  // In this table, net, dvn and quorlnews folders keep a header of their own, and of the local
  // folders only those under mail do. Other services' folders and the empty name do not.
  for (const Case& c : cases) EXPECT_EQ(MessagesHaveOwnHeader(c.name), c.own) << c.name;
  EXPECT_FALSE(MessagesHaveOwnHeader(nullptr));
}

// ismailfolder works the name's service out once; it must answer as the
// service tests it stands for, aliases included.
TEST(FolderNames, MailFolderTestAgreesWithTheServiceTests) {
  // The names cover both mail services, keys that aliases map onto them, the "mail" and "@ail"
  // first parts with and without a key, and edge forms: an empty name, a bare key, a key with
  // nothing after it and a colon with no service.
  const char* names[] = {"msmail:inbox/x",
                         "MSMAIL:a/b",
                         "ccmail:x",
                         "exchange:inbox/x",
                         "exchange2:inbox/x",
                         "work:inbox/x",
                         "mine:inbox/x",
                         "msmail",
                         "ccmail",
                         "quorl:mail/alice",
                         "net:@ail/x",
                         "quorl:conf/topic",
                         "conf/msmail:x",
                         "local:mail/carol",
                         "netmail:x/y",
                         "",
                         "msmail:",
                         ":mail"};
  // This runs once with no aliases and once with aliases that map names onto the mail services and
  // map msmail and exchange away from them. The expected answer must follow the aliases both
  // times.
  for (const char* aliases : {static_cast<const char*>(nullptr), "work=msmail;mine=ccmail;msmail=quorl;exchange=dvn"}) {
    AliasGuard guard(aliases);
    for (const char* name : names) {
      // This is the part after the first colon, or the whole name when there is none.
      const char* first = std::strchr(name, ':') ? std::strchr(name, ':') + 1 : name;
      // The expected mail-part rule: that part is four characters up to the first '/', '\\' or
      // blank, and starts with "mail" or "@ail" in any case.
      const bool mailPart =
          std::strcspn(first, "/\\ ") == 4 && (StartsWithNoCase(first, "mail") || StartsWithNoCase(first, "@ail"));
      const bool expected = sameservice(name, "msmail") || sameservice(name, "ccmail") || mailPart;
      EXPECT_EQ(ismailfolder(name), expected) << name << " with aliases " << (aliases ? aliases : "none");
    }
  }
}

TEST(FolderNames, FirstAndDropPart) {
  struct Case {
    const char* name;
    const char* first;
    const char* dropped;
  } cases[] = {
      {"conf/topic", "conf", "topic"}, {"conf\\topic", "conf", ""},  // droppart does not split at a backslash
      {"two words", "two", "words"},   {"single", "single", ""},    {"a/b/c", "a", "b/c"},
  };
  for (const Case& c : cases) {
    char first[32], dropped[32];
    // Each call gets a fresh copy of the name, so neither sees what the other may have changed in
    // its buffer.
    std::strcpy(first, c.name);
    std::strcpy(dropped, c.name);
    EXPECT_STREQ(firstpart(first), c.first) << c.name;
    EXPECT_STREQ(droppart(dropped), c.dropped) << c.name;
  }
}

TEST(FolderNames, FixNameCaseDisplayForms) {
  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {
      {"quorlnews:comp/lang_ii", "Quorlnews:Comp.Lang II"},
      {"quorl:pelmora/help_desk", "Quorl:Pelmora/Help Desk"},
      {"dvn:us!forum/sect_iii", "Dvn:Forum/Sect III"},
      {"quorl:o'brien/x-ray", "Quorl:O'brien/X-Ray"},
      {"quorl:conf/topic/.hidden", "Quorl:Conf/Topic"},
      {"bix:bm\xff"
       "set_iv",
       "Bix:Bmset IV"},
      {"quorl:\xe9t\xe9/caf\xe9", "Quorl:\xc9t\xe9/Caf\xe9"},
  };
  for (const Case& c : cases) {
    char name[64];
    std::strcpy(name, c.name);
    // From the table: each word after the key, a '/', a blank or a '-' starts upper-case, and '_'
    // shows as a blank. Roman numerals such as "ii" are upper-cased whole. A quorlnews name shows
    // its '/' as '.'. A dvn prefix ending in '!' and a trailing "/.hidden" part are dropped. A
    // Windows-1252 accented letter is upper-cased like any other.
    EXPECT_STREQ(FixNameCase(name), c.shown) << c.name;
  }
}

TEST(FolderNames, LocalFolderNames) {
  struct Case {
    const char* localDir;
    const char* name;
    const char* stored;
  } cases[] = {
      {nullptr, "local:notes/misc", "local\\notes\\misc"},
      {"", "local:verylongname/another long one", "local\\verylong\\another_"},
      {nullptr, "local:a..b/c!!d", "local\\a_b\\c_d"},
      {"mine", "x:one\\two", "mine\\one\\two"},
      {nullptr, "local:only", "local\\only\\"},
      {"old_.x", "local:a/b\r\n", "old.x\\a\\b"},  // "_" before "." dropped; a line end ends the name
  };
  for (const Case& c : cases) {
    // Only the local directory name is set here. A null or empty one gives the default "local" at
    // the front of the stored path.
    AliasGuard settings(nullptr, c.localDir);
    char name[64];
    std::strcpy(name, c.name);
    // From the table: the directory comes first, then each part cut to eight characters, joined by
    // backslashes. A run of punctuation becomes one '_', a line end stops the name, and a name of
    // one part gets a trailing backslash.
    EXPECT_STREQ(MakeLocalFolderName(name, sizeof name), c.stored) << c.name;
  }
  // The name the list keeps: "local:" in front is the same folder.
  for (auto [name, bare] : {std::pair<const char*, const char*>{"LOCAL:notes/misc", "notes/misc"},
                            {"notes/misc", "notes/misc"},
                            {"local:only", "local:only"},
                            {"quorl:local/x", "quorl:local/x"},
                            {"localx:a/b", "localx:a/b"}})
    EXPECT_STREQ(BareLocalName(name), bare) << name;
  // The result never runs past the caller's buffer.
  char small[8] = "l:ab/cd";
  // An eight-byte buffer holds seven characters and the terminator. "local\\a" is exactly seven,
  // so the rest of the name is cut.
  MakeLocalFolderName(small, sizeof small);
  EXPECT_STREQ(small, "local\\a");
}

TEST(FolderNames, Extensions) {
  struct Case {
    const char* name;
    const char* ext;
    const char* withInd;
    const char* stripped;
  } cases[] = {
      {"c:\\data\\topic.log", ".log", "c:\\data\\topic.ind", "c:\\data\\topic"},
      {"c:\\da.ta\\topic", "", "c:\\da.ta\\topic.ind", "c:\\da.ta\\topic"},
      {"c:/da.ta/topic", "", "c:/da.ta/topic.ind", "c:/da.ta/topic"},
      {"c:\\da.ta/to.pic", ".pic", "c:\\da.ta/to.ind", "c:\\da.ta/to"},
      {"c:/da.ta\\topic", "", "c:/da.ta\\topic.ind", "c:/da.ta\\topic"},
      {"name.tar.gz", ".gz", "name.tar.ind", "name.tar"},
      {"plain", "", "plain.ind", "plain"},
  };
  for (const Case& c : cases) {
    char name[64];
    std::strcpy(name, c.name);
    // Only a dot after the last '/' or '\\' starts an extension, so dots in directory names are
    // ignored.
    EXPECT_STREQ(fileext(name), c.ext) << c.name;
    EXPECT_STREQ(stripext(name), c.stripped) << c.name;
    // These calls run in order on the same buffer, so setindext works on whatever stripext left
    // there.
    EXPECT_STREQ(setindext(name, sizeof name), c.withInd) << c.name;
  }
  char tight[8] = "abc.d";
  // An extension that does not fit is cut to the buffer. Eight bytes keep "abc", four bytes of
  // ".longer" and the terminator.
  setext(tight, ".longer", sizeof tight);
  EXPECT_STREQ(tight, "abc.lon");
}

TEST(FolderNames, NibbleSwapRoundTripsAndNeverMakesZero) {
  char all[256];
  // Every non-zero byte value appears once, in order, so value i sits at index i - 1.
  for (int i = 1; i < 256; ++i) all[i - 1] = static_cast<char>(i);
  all[255] = 0;
  char copy[256];
  std::memcpy(copy, all, sizeof all);
  nibbleswap(copy);
  // The swapped string keeps all 255 bytes, so no byte became zero and cut it short.
  EXPECT_EQ(std::strlen(copy), 255u);
  // The value 0x12 sits at index 0x11, and swapping its two nibbles gives 0x21.
  EXPECT_EQ(static_cast<unsigned char>(copy[0x12 - 1]), 0x21);
  nibbleswap(copy);
  // A second swap restores every byte, so the swap is its own inverse.
  EXPECT_EQ(std::memcmp(copy, all, sizeof all), 0);
}

TEST(WithExtension, ReplacesTheLastExtensionOfTheNameOnly) {
  // Only a dot in the last path component counts, with either separator. When there is none, the
  // extension is appended.
  EXPECT_EQ(WithExtension("C:\\data\\dvn\\topic.ind", ".thr"), "C:\\data\\dvn\\topic.thr");
  EXPECT_EQ(WithExtension("C:\\data.d\\topic", ".thr"), "C:\\data.d\\topic.thr");
  EXPECT_EQ(WithExtension("C:/data.d/topic", ".ond"), "C:/data.d/topic.ond");
  // Never past the 260 bytes of a path.
  EXPECT_LE(WithExtension(std::string(300, 'a'), ".thr").size(), 259u);
}

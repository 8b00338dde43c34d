// Every file the subscription code rewrites, with the writing process killed
// in the middle of writing the new file, just before it replaces the old one
// and just after: the file is always the old one or the new one, whole, and
// the next rewrite succeeds over what the killed one left behind. The kill is
// real: a forked child dies by SIGKILL at that point.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "subscribe/file_library.h"
#include "subscribe/folder_info.h"
#include "subscribe/moderators.h"
#include "subscribe/subscribe_lists.h"
#include "tests/support/files.h"

#include "tests/support/killed_write.h"

namespace {

using testkill::KillAt;

struct Rewrite {
  const char* what;
  const char* file;  // the rewritten file, in the test's directory
  int which;         // its rewrite within the operation
  bool writes;       // false: a complete file only moves into place
  std::function<void()> setUp;
  std::function<void(const SafeWriteHooks&)> run;
};

class SubscribeKillTest : public ::testing::Test {
 protected:
  void TearDown() override {
    g_subscribeFileHooks = kDefaultSubscribeFileHooks;
    g_moderatorListHooks = kDefaultModeratorListHooks;
    g_subscribeList.SetSize(0);
    g_subscribeSelConf.SetSize(0);
  }

  void Select(const char* name, int32_t pointer, int32_t state) {
    SubscribeEntry e = {};
    std::strcpy(e.name, name);
    e.pointer = pointer;
    e.state = state;
    g_subscribeList.Append(&e);
  }
  void Section(const char* name, uint32_t flags) {
    SectionEntry s = {};
    std::strcpy(s.name, name);
    s.flags = flags;
    g_subscribeSelConf.InsertSorted(&s);
  }

  // Runs the operation in a child that is killed at the point; false when the
  // child was not killed there.
  bool KilledAt(const Rewrite& r, KillAt at) {
    r.setUp();
    return testkill::KilledAt(at, r.which, r.run);
  }

  testfs::TempDir dir{"subkill"};
  std::string old_;
};

TEST_F(SubscribeKillTest, AKilledRewriteLeavesTheOldOrTheNewFileWhole) {
  if (!testkill::HasKilledWrites()) GTEST_SKIP() << "the kill runs in a forked child";
  static std::string s_moderators;
  s_moderators = dir.Path("moderate.ww");
  auto useHooks = [](const SafeWriteHooks& hooks) {
    g_subscribeFileHooks = kDefaultSubscribeFileHooks;
    g_subscribeFileHooks.safeWrite = &hooks;
    g_moderatorListHooks = kDefaultModeratorListHooks;
    g_moderatorListHooks.path = [] { return s_moderators; };
    g_moderatorListHooks.safeWrite = &hooks;
  };
  SubscribeLoad load;
  load.kind = SubscribeKindOf("net (Newsgroups)");
  load.serviceDir = dir.path();
  load.selectionPath = dir.Path("confs.sel");
  const std::string sectionsOld = "f/S0_A 3072\nf/S1_B 2048\n";
  const Rewrite rewrites[] = {
      {"the newsgroup list with its descriptions", "conf.lis", 1, true,
       [&] {
         g_subscribeList.SetSize(0);
         dir.Write("conf.lis", "zeta.group 0 0 y Zeta\nalpha.group 5 1 m\n");
         dir.Write("desc.lis", "alpha.group\tAlpha described\n");
         dir.Write("confs.sel", "");
       },
       [&](const SafeWriteHooks& h) {
         useHooks(h);
         LoadSubscribeLists(load);
       }},
      {"the newsgroup selection", "confs.sel", 1, true,
       [&] {
         g_subscribeList.SetSize(0);
         Select("alpha.group", -50, 3);
         Select("beta.group", 0, 2);
         dir.Write("confs.sel", "old.group 0000000000 f\n");
       },
       [&](const SafeWriteHooks& h) {
         useHooks(h);
         WriteNetSelection(dir.Path("confs.sel").c_str(), nullptr);
       }},
      {"the forums' collection file", "confs.clt", 1, true,
       [&] {
         g_subscribeSelConf.SetSize(0);
         Section("f/S0_A", SectionListed | SectionFull);
         Section("f/S1_B", SectionListed | SectionHeaders);
         dir.Write("confs.clt", "old collection\n");
         dir.Write("dvn.sel", sectionsOld);
       },
       [&](const SafeWriteHooks& h) {
         useHooks(h);
         WriteCollectFile(dir.path().c_str(), dir.Path("dvn.sel").c_str(), "me");
       }},
      {"the forums' section selection", "dvn.sel", 2, true,
       [&] {
         g_subscribeSelConf.SetSize(0);
         Section("f/S0_A", SectionListed);
         Section("f/S1_B", SectionListed | SectionFull);
         dir.Write("confs.clt", "old collection\n");
         dir.Write("dvn.sel", sectionsOld);
       },
       [&](const SafeWriteHooks& h) {
         useHooks(h);
         WriteCollectFile(dir.path().c_str(), dir.Path("dvn.sel").c_str(), "me");
       }},
      {"a forum's section names", "newforum.nam", 1, true,
       [&] {
         g_subscribeSelConf.SetSize(0);
         dir.Write("newforum.nam", "#forum newforum\nMessage Sections Available:\n 0 General\n");
       },
       [&](const SafeWriteHooks& h) {
         useHooks(h);
         AddForumPlaceholder(dir.path().c_str(), dir.Path("dvn.sel").c_str(), "me", "newforum", true, true);
       }},
      {"the moderator list", "moderate.ww", 1, true,
       [&] {
         ClearModeratedList();
         dir.Write("moderate.ww", "conf1 alice\nzoo keeper\n");
       },
       [&](const SafeWriteHooks& h) {
         useHooks(h);
         if (LoadModeratedList(1) != 1 || AddModeratedTopic("bob", "conf2") != 1) return;
         SaveModeratedList();
       }},
      {"a topic's file list", "general.mod", 1, true,
       [&] { dir.Write("general.mod", "#||old list\nf|a.zip|first\n"); },
       [&](const SafeWriteHooks& h) {
         WriteFileListLines(dir.Path("general.mod"), {"||new list", "f|a.zip|first", "f|b.zip|second"}, h);
       }},
      {"a conference's information", "conf.nam", 1, false,
       [&] {
         dir.Write("conf.nam", "Conference conf\nModerator (s) \told\n");
         dir.Write("conf.nat", "Conference conf\nModerator (s) \tnew\n");
       },
       [&](const SafeWriteHooks& h) { TakeInPendingInfo(dir.Path("conf.nam"), h); }},
  };
  for (const Rewrite& r : rewrites) {
    SCOPED_TRACE(r.what);
    // What the rewrite gives when nothing stops it.
    r.setUp();
    const std::string old = dir.Read(r.file);
    r.run(kStdioSafeWriteHooks);
    const std::string whole = dir.Read(r.file);
    ASSERT_NE(whole, old) << "the rewrite changes the file";
    ASSERT_FALSE(whole.empty());
    const bool descriptionsGo = std::string(r.file) == "conf.lis";
    if (descriptionsGo) {
      EXPECT_FALSE(dir.Exists("desc.lis"));
    }

    for (KillAt at : testkill::kKillPoints) {
      if (at == KillAt::MidWrite && !r.writes) continue;
      SCOPED_TRACE(testkill::KillPointName(at));
      ASSERT_TRUE(KilledAt(r, at)) << "the child died at the point";
      const std::string after = dir.Read(r.file);
      EXPECT_EQ(after, at == KillAt::AfterReplace ? whole : old);
      if (descriptionsGo && at != KillAt::AfterReplace) {
        EXPECT_TRUE(dir.Exists("desc.lis")) << "the descriptions go only after the new list is in place";
      }
      if (at == KillAt::MidWrite) {
        // The next rewrite writes over the killed one's temporary file.
        r.setUp();
        r.run(kStdioSafeWriteHooks);
        EXPECT_EQ(dir.Read(r.file), whole);
      }
    }
  }
  g_subscribeFileHooks = kDefaultSubscribeFileHooks;
  g_moderatorListHooks = kDefaultModeratorListHooks;
  ClearModeratedList();
}

}  // namespace

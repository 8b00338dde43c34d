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

#if defined(__unix__)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

#if defined(__unix__)
// Every step of a save (a new file made, a file moved into place, before and
// after the move), counted in the child that is killed at one of them.
int g_step = 0, g_killStep = 0;
void Step() {
  if (++g_step == g_killStep) raise(SIGKILL);
}
FILE* CreateCounted(const char* temp) {
  Step();
  return kStdioSafeWriteHooks.createTemp(temp);
}
bool MoveCounted(const char* from, const char* to) {
  Step();
  const bool moved = StdioMoveOver(from, to);
  Step();
  return moved;
}
const SafeWriteHooks kCountedHooks = {CreateCounted, StdioCloseTemp, MoveCounted, StdioEraseTemp};

// Runs the save in a child killed at step k; true when it died there, false
// when it ran to its end first.
bool KilledAtStep(int k, const std::function<void()>& save) {
  fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    g_step = 0;
    g_killStep = k;
    g_subscribeFileHooks = kDefaultSubscribeFileHooks;
    g_subscribeFileHooks.safeWrite = &kCountedHooks;
    save();
    _exit(3);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
#endif

// The forums' collection file and their section selection are one change: a
// save killed at any step leaves both old or, once the next start has read
// the selection, both new; never one of each.
TEST_F(SubscribeKillTest, ACollectionSaveKilledAtAnyStepLeavesBothFilesOldOrBothNew) {
#if !defined(__unix__)
  GTEST_SKIP() << "the kill runs in a forked child";
#else
  const std::string oldCollect = "old collection\n", oldSelection = "f/S0_A 3072\nf/S1_B 2048\n";
  const struct {
    const char* what;
    std::function<void()> save;
  } saves[] = {
      {"the changes applied",
       [&] {
         g_subscribeSelConf.SetSize(0);
         Section("f/S0_A", SectionListed);
         Section("f/S1_B", SectionListed | SectionFull);
         WriteCollectFile(dir.path().c_str(), dir.Path("dvn.sel").c_str(), "me");
       }},
      {"a forum joined before its sections are known",
       [&] { AddForumPlaceholder(dir.path().c_str(), dir.Path("dvn.sel").c_str(), "me", "newforum", true, false); }},
  };
  for (const auto& save : saves) {
    SCOPED_TRACE(save.what);
    auto reset = [&] {
      dir.Write("confs.clt", oldCollect);
      dir.Write("dvn.sel", oldSelection);
    };
    reset();
    save.save();
    const std::string newCollect = dir.Read("confs.clt"), newSelection = dir.Read("dvn.sel");
    ASSERT_NE(newCollect, oldCollect);
    ASSERT_NE(newSelection, oldSelection);
    int kills = 0;
    for (int k = 1; k < 100; ++k) {
      reset();
      if (!KilledAtStep(k, save.save)) break;
      ++kills;
      SCOPED_TRACE("killed at step " + std::to_string(k));
      // The next start reads the selection as the subscribe window does.
      LoadSectionSelection(dir.Path("dvn.sel").c_str(), dir.path().c_str());
      const std::string collect = dir.Read("confs.clt"), selection = dir.Read("dvn.sel");
      const bool old = collect == oldCollect && selection == oldSelection;
      const bool whole = collect == newCollect && selection == newSelection;
      EXPECT_TRUE(old || whole) << "confs.clt:\n" << collect << "dvn.sel:\n" << selection;
    }
    EXPECT_GE(kills, 4) << "the save has fewer steps than its two files need";
  }
#endif
}

}  // namespace

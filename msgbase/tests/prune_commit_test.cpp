/*
 * Tests the commit that ends a prune pass: the pruned folder's log is replaced by its kept copy,
 * the dropped stretch is appended to the archive, and the old index ends up under the .ond
 * extension, all behind a journal so a stop at any point can be recovered. TestOps runs these
 * steps over plain files. Its dieAt hook throws Killed at the point named in g_dieAt, and
 * appendSynced fails while g_failAppend is set. Each test runs CommitPrunedFolder, or
 * BeginPrunedFolder then ReplacePrunedLog, possibly stopped, then RecoverPruneCommit. It then
 * checks that the log, index and archive are either wholly as before the pass or wholly as after
 * it, with no work file left.
 */
#include "msgbase/prune_commit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/folder_names.h"

namespace {

namespace fs = std::filesystem;

// Thrown by dieAt so the commit unwinds at the chosen point as if the process ended there; nothing
// after the throw runs, and the tests catch it to count the stop.
struct Killed {};
// Point at which dieAt throws; left empty, the pass runs to its end, which the loops' final ""
// case relies on.
std::string g_dieAt;
// While set, appendSynced reports failure without touching the archive, giving
// FailuresChangeNothing its kArchiveFailed path.
bool g_failAppend = false;

// A file that cannot be opened reads as an empty string, so appending to a missing archive starts
// it from nothing.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Creates or truncates, so each call leaves exactly the given bytes.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Plain files; a kill is the exception at the chosen point.
PruneFileOps TestOps() {
  PruneFileOps ops;
  ops.exists = [](const std::string& p) { return fs::exists(p); };
  // Returns -1 for a missing or unreadable file instead of throwing.
  ops.length = [](const std::string& p) -> long long {
    std::error_code e;
    auto n = fs::file_size(p, e);
    return e ? -1 : static_cast<long long>(n);
  };
  // Plain write with no flush to disk; it always reports success.
  ops.writeSynced = [](const std::string& p, const std::string& b) {
    Write(p, b);
    return true;
  };
  // The size_t argument is ignored and the whole file is read.
  ops.readAll = [](const std::string& p, std::string* out, size_t) {
    *out = Read(p);
    return true;
  };
  // Rewrites the target as its old bytes followed by the source's, e.g. "earlier\n" plus
  // "stretch\n" gives "earlier\nstretch\n".
  ops.appendSynced = [](const std::string& to, const std::string& from) {
    if (g_failAppend) return false;
    Write(to, Read(to) + Read(from));
    return true;
  };
  // std::filesystem::rename replaces an existing target file, which the log and index replacement
  // steps depend on.
  ops.moveOver = [](const std::string& from, const std::string& to) {
    std::error_code e;
    fs::rename(from, to, e);
    return !e;
  };
  // Returns false both when nothing was there and on error.
  ops.remove = [](const std::string& p) {
    std::error_code e;
    return fs::remove(p, e);
  };
  // Keeps the first n bytes; in the half-written case recovery ends with "earlier\n", so
  // "earlier\nstre" is taken back to its first 8 bytes.
  ops.cutBack = [](const std::string& p, long long n) {
    Write(p, Read(p).substr(0, static_cast<size_t>(n)));
    return true;
  };
  // Only the point equal to g_dieAt throws; every other point is passed through.
  ops.dieAt = [](const char* point) {
    if (g_dieAt == point) throw Killed{};
  };
  return ops;
}

class PruneCommitTest : public ::testing::Test {
 protected:
  // The random seed and test name keep each test's files apart, and the directory is emptied first
  // so files from an earlier run do not count.
  void SetUp() override {
    dir_ = (fs::temp_directory_path() /
            ("pl_prune_commit_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string() +
           "/";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The kept log, the archive stretch and the journal, in that order; NoWorkFiles checks all
    // three.
    work_ = {dir_ + "prune.tmp", dir_ + "prune.arc", dir_ + "prune.jnl"};
    commit_.log = dir_ + "general";
    // Folder name recorded in the journal; recovery hands it back in recovery.commit.
    commit_.folder = "quorl:chat/general";
    commit_.archive = dir_ + "archive.txt";
    // Reset here as well as in TearDown so a stop point cannot carry from one test into the next.
    g_dieAt.clear();
    g_failAppend = false;
  }
  void TearDown() override {
    g_dieAt.clear();
    g_failAppend = false;
    fs::remove_all(dir_);
  }
  // The pass up to the commit: the old log with its index, the archive so
  // far, and the two work files of this folder.
  void Prepare(bool first) {
    // Only the first pass lays down the originals; a rerun keeps the log, index and archive as
    // recovery left them and only lays down new work files.
    if (first) {
      Write(commit_.log, "old log");
      Write(WithExtension(commit_.log, ".ind"), "old index");
      Write(commit_.archive, "earlier\n");
    }
    Write(work_.kept, "new log");
    Write(work_.stretch, "stretch\n");
  }
  // True only for kDone, so a kArchiveFailed result counts as a failed commit.
  bool Commit() { return CommitPrunedFolder(TestOps(), work_, commit_) == PruneCommitResult::kDone; }
  bool NoWorkFiles() { return !fs::exists(work_.kept) && !fs::exists(work_.stretch) && !fs::exists(work_.journal); }
  std::string dir_;
  PruneWorkFiles work_;
  PruneCommit commit_;
};

TEST_F(PruneCommitTest, AStopAtAnyPointLeavesOneWholeStateAndTheRerunFinishes) {
  // Each named point stops one run at that step, and the empty point lets the run finish, checking
  // the normal path under the same expectations.
  for (const char* point : {"journal", "archive append", "index move", "log replace", ""}) {
    SCOPED_TRACE(point);
    // A fresh directory each round, since the previous round's log, archive and .ond file would
    // otherwise be in place.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Prepare(true);
    g_dieAt = point;
    bool killed = false;
    try {
      EXPECT_TRUE(Commit());
      // Reached only when no stop happened.
      EndPruneCommit(TestOps(), work_);
    } catch (const Killed&) {
      killed = true;
    }
    g_dieAt.clear();
    // A stop must happen exactly when a point is named, which shows each named point is reached by
    // the commit.
    EXPECT_EQ(killed, point[0] != 0);

    PruneRecovery recovery = RecoverPruneCommit(TestOps(), work_);
    EXPECT_TRUE(NoWorkFiles());
    bool replaced = Read(commit_.log) == "new log";
    // Recovery calls the commit done only when a stop came after the log was replaced; a finished
    // run leaves no journal, so it reports false.
    EXPECT_EQ(recovery.committed, killed && replaced);
    if (replaced) {
      EXPECT_EQ(Read(commit_.archive), "earlier\nstretch\n");
    } else {
      // As it was before the pass: the log, its index and the archive.
      EXPECT_EQ(Read(commit_.log), "old log");
      EXPECT_EQ(Read(WithExtension(commit_.log, ".ind")), "old index");
      EXPECT_EQ(Read(commit_.archive), "earlier\n");
      // Only the work files are laid down again, over the restored originals.
      Prepare(false);  // the rerun prunes the folder again
      ASSERT_TRUE(Commit());
      EndPruneCommit(TestOps(), work_);
    }
    EXPECT_EQ(Read(commit_.log), "new log");
    EXPECT_EQ(Read(commit_.archive), "earlier\nstretch\n");
    // On either path the old index ends up as the .ond file.
    EXPECT_EQ(Read(WithExtension(commit_.log, ".ond")), "old index");
    EXPECT_TRUE(NoWorkFiles());
  }
}

// The pass that writes its dropped messages straight into the archive:
// journal first, then the archive's end written (a stop may leave any part
// of it), then the log replaced. Stopped anywhere, recovery leaves the old
// log with the archive as it was, or the new log with the messages once.
TEST_F(PruneCommitTest, AStopWhileWritingStraightIntoTheArchiveIsUndoneOrKept) {
  // "half written" and "archive append" are fired by the test's own pass below; "journal" and the
  // later points come from the library calls.
  for (const char* point : {"journal", "half written", "archive append", "index move", "log replace", ""}) {
    SCOPED_TRACE(point);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Write(commit_.log, "old log");
    Write(WithExtension(commit_.log, ".ind"), "old index");
    Write(commit_.archive, "earlier\n");
    g_dieAt = point;
    bool killed = false;
    // Writing the kept log first matters: BeginPrunedFolder refuses to journal without it.
    auto pass = [&] {
      Write(work_.kept, "new log");
      ASSERT_TRUE(BeginPrunedFolder(TestOps(), work_, commit_));
      // The archive's end is written in two pieces with a stop point between them, so a stop can
      // leave only "stre" after "earlier\n".
      Write(commit_.archive, Read(commit_.archive) + "stre");
      TestOps().dieAt("half written");
      Write(commit_.archive, Read(commit_.archive) + "tch\n");
      TestOps().dieAt("archive append");
      // Only the log and index replacement remain once the archive has been written by hand.
      EXPECT_EQ(ReplacePrunedLog(TestOps(), work_, commit_), PruneCommitResult::kDone);
      EndPruneCommit(TestOps(), work_);
    };
    try {
      pass();
    } catch (const Killed&) {
      killed = true;
    }
    g_dieAt.clear();
    EXPECT_EQ(killed, point[0] != 0);

    PruneRecovery recovery = RecoverPruneCommit(TestOps(), work_);
    EXPECT_TRUE(NoWorkFiles());
    bool replaced = Read(commit_.log) == "new log";
    EXPECT_EQ(recovery.committed, killed && replaced);
    if (!replaced) {
      EXPECT_EQ(Read(commit_.log), "old log");
      EXPECT_EQ(Read(WithExtension(commit_.log, ".ind")), "old index");
      EXPECT_EQ(Read(commit_.archive), "earlier\n");
      // g_dieAt is cleared by now, so the rerun goes to its end.
      pass();  // the rerun prunes the folder again
    }
    EXPECT_EQ(Read(commit_.log), "new log");
    EXPECT_EQ(Read(commit_.archive), "earlier\nstretch\n");
    EXPECT_EQ(Read(WithExtension(commit_.log, ".ond")), "old index");
    EXPECT_TRUE(NoWorkFiles());
  }
}

// Without prune.tmp in place a journal would call a stop "committed" and keep
// what went into the archive: the journal is refused.
TEST_F(PruneCommitTest, NoJournalBeforeTheKeptLogExists) {
  // Only the archive exists: with no kept log the journal is refused and no work file is created.
  Write(commit_.archive, "earlier\n");
  EXPECT_FALSE(BeginPrunedFolder(TestOps(), work_, commit_));
  EXPECT_TRUE(NoWorkFiles());
}

TEST_F(PruneCommitTest, ADormantFolderIsCommittedOnceItsLogIsGone) {
  // The loop does not remake the directory; each round lays down the log, archive and stretch
  // again over what recovery left.
  commit_.dormant = true;
  for (const char* point : {"journal", "archive append"}) {
    SCOPED_TRACE(point);
    Write(commit_.log, "only message");
    Write(commit_.archive, "earlier\n");
    Write(work_.stretch, "only message archived\n");
    g_dieAt = point;
    EXPECT_THROW(Commit(), Killed);
    g_dieAt.clear();
    PruneRecovery recovery = RecoverPruneCommit(TestOps(), work_);
    // A journal was found, but with the log still present the commit is not done, and the archive
    // is taken back.
    EXPECT_TRUE(recovery.found);
    EXPECT_FALSE(recovery.committed);
    EXPECT_EQ(Read(commit_.archive), "earlier\n");
  }
  // Stopped after the log was deleted: the caller finishes the deletion.
  Write(work_.stretch, "only message archived\n");
  // A dormant commit leaves the log and the journal in place; the test then deletes the log
  // itself.
  ASSERT_TRUE(Commit());
  fs::remove(commit_.log);
  // With the log gone, recovery reports the commit as done and returns the journal's record, so
  // the caller knows which folder to finish deleting.
  PruneRecovery recovery = RecoverPruneCommit(TestOps(), work_);
  EXPECT_TRUE(recovery.committed);
  EXPECT_TRUE(recovery.commit.dormant);
  EXPECT_EQ(recovery.commit.folder, "quorl:chat/general");
  EXPECT_EQ(Read(commit_.archive), "earlier\nonly message archived\n");
}

TEST_F(PruneCommitTest, FailuresChangeNothing) {
  Prepare(true);
  // A failed append must leave the log, the archive and the work files as if the pass had not
  // started.
  g_failAppend = true;
  EXPECT_EQ(CommitPrunedFolder(TestOps(), work_, commit_), PruneCommitResult::kArchiveFailed);
  EXPECT_EQ(Read(commit_.log), "old log");
  EXPECT_EQ(Read(commit_.archive), "earlier\n");
  EXPECT_TRUE(NoWorkFiles());
  g_failAppend = false;
  // No archive stretch, no archive: only the log changes.
  Prepare(false);
  // Without a stretch file the commit succeeds and leaves the archive untouched.
  fs::remove(work_.stretch);
  ASSERT_TRUE(Commit());
  EXPECT_EQ(Read(commit_.archive), "earlier\n");
}

TEST_F(PruneCommitTest, JournalTextRoundTripsAndRefusesTornText) {
  // Field order is log, folder, archive, dormant, matching the checks below.
  PruneCommit c{"d\\quorl\\chat\\general", "quorl:chat/general", "d\\arc.txt", true};
  std::string text = FormatPruneJournal(c, 1234);
  PruneCommit back;
  long long length = 0;
  ASSERT_TRUE(ParsePruneJournal(text, &back, &length));
  EXPECT_EQ(back.log, c.log);
  EXPECT_EQ(back.archive, c.archive);
  EXPECT_EQ(back.folder, c.folder);
  EXPECT_TRUE(back.dormant);
  EXPECT_EQ(length, 1234);
  // Every strict prefix, the empty one included, must be refused, so a journal torn at any byte
  // never parses.
  for (size_t cut = 0; cut < text.size(); ++cut)
    EXPECT_FALSE(ParsePruneJournal(text.substr(0, cut), &back, &length)) << cut;
}

}  // namespace

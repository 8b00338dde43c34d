/*
 * Carries out and undoes the one lasting step of a prune through the PruneFileOps table, with a
 * seven-line journal written and flushed before anything else changes. CommitPrunedFolder
 * journals, appends the stretch and hands on to ReplacePrunedLog, while BeginPrunedFolder only
 * journals. RecoverPruneCommit reads the journal back: an unfinished commit has its archive cut to
 * the journalled length and its index put back, then the work files are removed.
 */
#include "msgbase/prune_commit.h"
#include "core/folder_names.h"
#include "core/lines.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr char kJournalMark[] = "prune journal 1";

std::vector<std::string> JournalLines(const std::string& text) {
  // Without its final line end the journal is taken as cut short, and the empty list fails the
  // parser's count of seven lines.
  if (!text.empty() && text.back() != '\n') return {};  // a journal cut short
  std::vector<std::string> lines;
  for (std::string_view line : SplitLines(text)) lines.emplace_back(line);
  return lines;
}

// Done once the lasting change shows: a dormant folder's log deleted by the caller, or else
// prune.tmp gone because ReplacePrunedLog moved it over the log.
bool Committed(const PruneFileOps& ops, const PruneWorkFiles& work, const PruneCommit& commit) {
  return commit.dormant ? !ops.exists(commit.log) : !ops.exists(work.kept);
}

}  // namespace

std::string FormatPruneJournal(const PruneCommit& commit, long long archiveLength) {
  return std::string(kJournalMark) + "\r\n" + std::to_string(archiveLength) + "\r\n" + (commit.dormant ? "1" : "0") +
         "\r\n" + commit.archive + "\r\n" + commit.log + "\r\n" + commit.folder + "\r\nend\r\n";
}

bool ParsePruneJournal(const std::string& text, PruneCommit* commit, long long* archiveLength) {
  std::vector<std::string> lines = JournalLines(text);
  if (lines.size() != 7 || lines[0] != kJournalMark || lines[6] != "end") return false;
  char* end = nullptr;
  long long length = std::strtoll(lines[1].c_str(), &end, 10);
  // The length must be a non-negative number and the log named; an empty archive means nothing is
  // cut back.
  if (lines[1].empty() || *end || length < 0 || (lines[2] != "0" && lines[2] != "1") || lines[4].empty()) return false;
  *archiveLength = length;
  commit->dormant = lines[2] == "1";
  commit->archive = lines[3];
  commit->log = lines[4];
  commit->folder = lines[5];
  return true;
}

PruneCommitResult CommitPrunedFolder(const PruneFileOps& ops, const PruneWorkFiles& work, const PruneCommit& commit) {
  bool archiving = !commit.archive.empty() && ops.length(work.stretch) > 0;
  long long archiveLength = archiving ? ops.length(commit.archive) : 0;
  // A missing archive reads as -1; journalling 0 lets recovery cut back whatever a stopped append
  // created.
  if (archiveLength < 0) archiveLength = 0;
  PruneCommit recorded = commit;
  // Clearing the journalled archive when nothing is appended keeps recovery from cutting it back.
  if (!archiving) recorded.archive.clear();
  if (!ops.writeSynced(work.journal, FormatPruneJournal(recorded, archiveLength))) {
    ops.remove(work.journal);
    return PruneCommitResult::kJournalFailed;
  }
  ops.dieAt("journal");
  if (archiving) {
    bool appended = ops.appendSynced(commit.archive, work.stretch);
    ops.dieAt("archive append");
    if (!appended) {
      // Cuts the archive back to the journalled length and removes the work files, prune.tmp among
      // them.
      RecoverPruneCommit(ops, work);
      return PruneCommitResult::kArchiveFailed;
    }
  }
  return ReplacePrunedLog(ops, work, commit);
}

bool BeginPrunedFolder(const PruneFileOps& ops, const PruneWorkFiles& work, const PruneCommit& commit) {
  long long archiveLength = commit.archive.empty() ? 0 : ops.length(commit.archive);
  if (archiveLength < 0) archiveLength = 0;
  // prune.tmp must exist before the journal does, or recovery would judge a non-dormant commit
  // finished by its absence.
  if (!ops.exists(work.kept) || !ops.writeSynced(work.journal, FormatPruneJournal(commit, archiveLength))) {
    ops.remove(work.journal);
    return false;
  }
  ops.dieAt("journal");
  return true;
}

PruneCommitResult ReplacePrunedLog(const PruneFileOps& ops, const PruneWorkFiles& work, const PruneCommit& commit) {
  // A dormant folder changes nothing here; its commit shows only when the caller deletes the log.
  if (!commit.dormant) {
    std::string index = WithExtension(commit.log, ".ind"), older = WithExtension(commit.log, ".ond");
    // The previous .ond goes first so the current index can take its place; recovery moves it back
    // while the log is unreplaced.
    ops.remove(older);
    if (ops.exists(index)) ops.moveOver(index, older);
    ops.dieAt("index move");
    // Once prune.tmp has moved over the log, Committed reports the commit done and recovery no
    // longer undoes it.
    if (!ops.moveOver(work.kept, commit.log)) {
      RecoverPruneCommit(ops, work);
      return PruneCommitResult::kReplaceFailed;
    }
    ops.dieAt("log replace");
  }
  return PruneCommitResult::kDone;
}

void EndPruneCommit(const PruneFileOps& ops, const PruneWorkFiles& work) {
  ops.remove(work.journal);
  ops.remove(work.stretch);
}

PruneRecovery RecoverPruneCommit(const PruneFileOps& ops, const PruneWorkFiles& work) {
  PruneRecovery recovery;
  std::string text;
  long long archiveLength = 0;
  if (ops.exists(work.journal) && ops.readAll(work.journal, &text, 4096) &&
      ParsePruneJournal(text, &recovery.commit, &archiveLength)) {
    recovery.found = true;
    recovery.committed = Committed(ops, work, recovery.commit);
    const PruneCommit& c = recovery.commit;
    if (!recovery.committed) {
      // Only an archive grown past its journalled length is cut back; a failed cut leaves every
      // file so the next call tries again.
      if (!c.archive.empty() && ops.length(c.archive) > archiveLength && !ops.cutBack(c.archive, archiveLength)) {
        recovery.stuck = true;  // the journal stays for the next try
        return recovery;
      }
      std::string index = WithExtension(c.log, ".ind"), older = WithExtension(c.log, ".ond");
      if (!c.dormant && !ops.exists(index) && ops.exists(older)) ops.moveOver(older, index);
    }
  }
  // A journal that never was whole was written before anything changed.
  ops.remove(work.kept);
  ops.remove(work.stretch);
  ops.remove(work.journal);
  return recovery;
}

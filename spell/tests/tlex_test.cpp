/*
 * Tests the text lexicon record and its file: loading with and without a "#LID" header, rewriting
 * after each change, refusing faulty files and entries, exact and any-case lookup, the flat image,
 * and locking. Each change to a record that has a file locks the file, reads it again, edits and
 * rewrites it through a temporary file, so several tests check that a failed or stopped rewrite
 * leaves the old file whole and that another record's or process's words survive. For the tests
 * that need a second process, the same test program is started again with a job in an environment
 * variable. A static initializer sees that variable, does the job and calls _exit before gtest's
 * main runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "spell/spellfile.h"
#include "spell/tests/spell_fixtures.h"
#include "spell/tlex.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <share.h>
#include <stdlib.h>
#include <sys/stat.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

// A second instance of this program adds words to a lexicon when it is
// started with SPELL_LEX_WRITER="path|prefix|count"; it never reaches main.
const int g_writerChild = [] {
  // This runs during static initialization in every process; with the variable unset it returns 0
  // and the normal test run goes on.
  const char* job = getenv("SPELL_LEX_WRITER");
  if (!job || !*job) return 0;
  std::string task(job);
  // The job splits at the first and the last '|': "dir/user.tlx|apple|40" gives path
  // "dir/user.tlx", prefix "apple" and count 40.
  size_t a = task.find('|'), b = task.rfind('|');
  std::string path = task.substr(0, a), prefix = task.substr(a + 1, b - a - 1);
  int count = atoi(task.c_str() + b + 1);
  TLex lex;
  if (TLex_Open(path.c_str(), &lex) < 0) _exit(3);
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    char word[32];
    // The words run "apple000" to "apple039"; each TLex_Add locks and rereads the file, so the
    // other writer's words are kept.
    snprintf(word, sizeof word, "%s%03d", prefix.c_str(), i);
    if (TLex_Add(&lex, word, nullptr) < 0) ++failures;
  }
  TLex_Close(&lex);
  // Exit code 4 on any failed add or 3 on a failed open is what WaitChild reports; _exit skips the
  // rest of the program.
  _exit(failures ? 4 : 0);
}();

// Another process that holds a lexicon's lock when started with
// SPELL_LOCK_HOLDER="path": it locks, says so in "<path>.held", waits for
// "<path>.go", notes "<path>.released" and only then gives the lock up.
const int g_holderChild = [] {
  const char* path = getenv("SPELL_LOCK_HOLDER");
  if (!path || !*path) return 0;
  std::string base(path);
  SpellLock lock;
  // The lock is held until spellUnlock below; the parent's spellLock must block for the whole
  // wait.
  if (!spellLock(path, lock)) _exit(3);
  WriteFileText(base + ".held", "held");
  // Polls for at most 3000 × 10 ms, about 30 seconds, for the parent's go-ahead.
  for (int i = 0; i < 3000 && !spellFileExists((base + ".go").c_str()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // A while more, so the other process is waiting by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // ".released" is written before the unlock, so the parent can only see it once its own spellLock
  // returns if it waited.
  WriteFileText(base + ".released", "released");
  spellUnlock(lock);
  _exit(0);
}();

struct Child {
#if defined(_WIN32)
  // -1 marks a failed spawn; WaitChild then returns -1 without waiting.
  intptr_t handle = -1;
#else
  pid_t pid = -1;
#endif
};

// This program again, with one job in the named environment variable.
Child StartChild(const char* variable, const std::string& job) {
  Child c;
#if defined(_WIN32)
  // The variable is set only around the spawn so the child inherits it, then cleared so this
  // process and later children do not see the job.
  _putenv_s(variable, job.c_str());
  // With _P_NOWAIT, _spawnl returns the child's process handle at once, or -1 on failure.
  c.handle = _spawnl(_P_NOWAIT, _pgmptr, _pgmptr, nullptr);
  _putenv_s(variable, "");
#else
  setenv(variable, job.c_str(), 1);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  // The child gets environ, which holds the job just set; /proc/self/exe names this same
  // executable.
  if (posix_spawn(&c.pid, self, nullptr, nullptr, argv, environ) != 0) c.pid = -1;
  unsetenv(variable);
#endif
  return c;
}

Child StartWriter(const std::string& job) { return StartChild("SPELL_LEX_WRITER", job); }

int WaitChild(const Child& c) {
#if defined(_WIN32)
  if (c.handle == -1) return -1;
  int status = -1;
  _cwait(&status, c.handle, 0);
  return status;
#else
  if (c.pid < 0) return -1;
  int status = 0;
  waitpid(c.pid, &status, 0);
  // Only a normal exit yields its code; a child killed by a signal counts as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

// Renders entries as "word" or "word:replacement" in stored order, so a case can compare them with
// its sorted list.
std::vector<std::string> Words(const TLex& lex) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < lex.count; ++i) {
    std::string w = lex.entries[i].word;
    if (lex.entries[i].replacement) w += std::string(":") + lex.entries[i].replacement;
    out.push_back(w);
  }
  return out;
}

class TextLexicon : public ::testing::Test {
 protected:
  // The log file is reset so a test that sent the log into its scratch directory leaves none set
  // for the next test.
  void TearDown() override { timelogSetFile(nullptr); }
  ScratchDir dir;
};

TEST_F(TextLexicon, LoadsAndSavesWithOrWithoutHeader) {
  struct Case {
    const char* name;
    const char* file;
    int16_t type, language;
    std::vector<std::string> words;  // sorted
    const char* savedAfterAddingZebra;
  };
  const Case cases[] = {
      {"no header",
       "pear\napple\n\n# comment\nmango\n",
       1,
       1033,
       {"apple", "mango", "pear"},
       "apple\nmango\npear\nzebra\n"},
      {"header, accept", "#LID 2057 1 2\nteh\nabc\n", 1, 2057, {"abc", "teh"}, "#LID 2057 1 3\nabc\nteh\nzebra\n"},
      {"pairs with one bare word",
       "#LID 1033 0 3\nteh:the\nadn:and\nalone\n",
       0,
       1033,
       {"adn:and", "alone", "teh:the"},
       "#LID 1033 0 4\nadn:and\nalone\nteh:the\nzebra:Z\n"},
      {"header with missing tokens is no header", "#LID 1033\nword\n", 1, 1033, {"word"}, "word\nzebra\n"},
      {"empty file", "", 1, 1033, {}, "zebra\n"},
  };
  // The "no header" case shows blank and '#' lines skipped, words sorted and no header saved; the
  // header cases show the count rewritten, 2 becoming 3 after "zebra".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.Path("lex.tlx");
    WriteFileText(path, c.file);
    int16_t type = -1, language = -1;
    // TLex_GetInfo refuses a '#' first line without four tokens (-6), while TLex_Open reads it as
    // a headerless file whose first line is a comment.
    if (std::string(c.name) != "header with missing tokens is no header") {
      ASSERT_EQ(0, TLex_GetInfo(path.c_str(), &type, &language));
      EXPECT_EQ(c.type, type);
      EXPECT_EQ(c.language, language);
    }
    TLex lex;
    ASSERT_EQ(0, TLex_Open(path.c_str(), &lex));
    EXPECT_EQ(c.type, lex.type);
    EXPECT_EQ(c.language, lex.language);
    EXPECT_EQ(c.words, Words(lex));
    // The record has a file, so the add rewrites it at once; only type 0, a pair type, keeps the
    // replacement "Z".
    ASSERT_EQ(0, TLex_Add(&lex, "zebra", c.type == 0 ? "Z" : nullptr));
    EXPECT_EQ(c.savedAfterAddingZebra, ReadFileText(path));
    TLex_Close(&lex);

    TLex again;
    ASSERT_EQ(0, TLex_Open(path.c_str(), &again));
    // Opening again shows the rewritten file reads back with one word more.
    EXPECT_EQ(c.words.size() + 1, again.count);
    TLex_Close(&again);
  }
}

namespace {
// What the lexicon's path held when the new file was about to take its place.
std::string g_pathAtReplace;
std::string g_replacedPath;
// Records what the lexicon's path held at the moment the new file was about to be moved over it,
// then moves as the default hook does.
bool MoveAfterLooking(const char* from, const char* to) {
  g_replacedPath = to;
  g_pathAtReplace = ReadFileText(to);
  return kDefaultSpellRewriteHooks.moveOver(from, to);
}
// The process dies at the replace: the new file never takes the place.
bool DieAtReplace(const char*, const char* to) {
  // Returns false without moving, so the temporary file never replaces the lexicon.
  g_pathAtReplace = ReadFileText(to);
  return false;
}
// Used as the temporary file's close hook: it closes the file but reports failure, as a failed
// flush would.
bool WriteFails(FILE* file) {
  std::fclose(file);
  return false;
}
}  // namespace

// A change rewrites the lexicon through a temporary file beside it; until the
// new file is complete and moved over it, the old one stays whole where it is.
TEST_F(TextLexicon, AFailedOrStoppedRewriteLeavesTheOldLexiconWhole) {
  const std::string path = dir.Path("words.tlx");
  const std::string old = "#LID 1033 1 2\napple\npear\n";
  struct Case {
    const char* name;
    SafeWriteHooks hooks;
    int16_t result;
    const char* after;
  } cases[] = {
      {"complete",
       {kDefaultSpellRewriteHooks.createTemp, StdioCloseTemp, MoveAfterLooking, StdioEraseTemp},
       0,
       "#LID 1033 1 3\napple\nmango\npear\n"},
      {"stopped at the replace",
       {kDefaultSpellRewriteHooks.createTemp, StdioCloseTemp, DieAtReplace, StdioEraseTemp},
       -1,
       nullptr},
      {"a write failed",
       {kDefaultSpellRewriteHooks.createTemp, WriteFails, MoveAfterLooking, StdioEraseTemp},
       -1,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(path, old);
    TLex lex;
    ASSERT_EQ(0, TLex_Open(path.c_str(), &lex));
    // A value the move hooks overwrite, so an unchanged value shows the move was never called.
    g_pathAtReplace = "(not reached)";
    // The hooks are global; they are restored right after the add so later cases and tests use the
    // defaults.
    g_spellRewriteHooks = c.hooks;
    int16_t added = TLex_Add(&lex, "mango", nullptr);
    g_spellRewriteHooks = kDefaultSpellRewriteHooks;
    TLex_Close(&lex);
    if (c.result == 0) {
      EXPECT_EQ(0, added);
      // Proves the old contents were still in place when the move was called, not truncated or
      // emptied beforehand.
      EXPECT_EQ(old, g_pathAtReplace) << "the old lexicon stays in place until the new one replaces it";
      EXPECT_EQ(path, g_replacedPath);
      EXPECT_EQ(c.after, ReadFileText(path));
    } else {
      EXPECT_LT(added, 0);
      EXPECT_EQ(old, ReadFileText(path));
    }
    // No temporary file is left behind, whatever the outcome.
    std::error_code error;
    int files = 0;
    // Any file other than the lexicon and a lock side file counts as a temporary left behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path(""), error)) {
      std::string name = entry.path().filename().string();
      if (name != "words.tlx" && name.find(".lck") == std::string::npos) ADD_FAILURE() << "left behind: " << name;
      ++files;
    }
    EXPECT_GE(files, 1);
  }
}

TEST_F(TextLexicon, LongLinesStayOneEntry) {
  std::string longWord(200, 'x');
  std::string replacement(150, 'y');
  std::string path = dir.Path("long.tlx");
  // Type 2 is a pair type here: the 200-character word and 150-character replacement must read as
  // one entry.
  WriteFileText(path, "#LID 1033 2 1\n" + longWord + ":" + replacement + "\nshort:s\n");
  TLex lex;
  ASSERT_EQ(0, TLex_Open(path.c_str(), &lex));
  ASSERT_EQ(2u, lex.count);
  char out[400];
  ASSERT_EQ(0, TLex_Check(&lex, longWord.c_str(), 0, true, out, sizeof out));
  EXPECT_EQ(replacement, out);
  // A small buffer gets a cut, terminated copy.
  char small[8];
  // With 8 bytes TLex_Check copies 7 characters and a terminator.
  ASSERT_EQ(0, TLex_Check(&lex, longWord.c_str(), 0, true, small, sizeof small));
  EXPECT_EQ(std::string(7, 'y'), small);
  TLex_Close(&lex);
}

TEST_F(TextLexicon, FaultyFilesAreRefused) {
  std::string log = dir.Path("spell.log");
  timelogSetFile(log.c_str());
  std::string path = dir.Path("bad.tlx");
  // Type 7 is outside 0 to 3, so the header is refused with -6 and the record is left with no
  // entries.
  WriteFileText(path, "#LID 1033 7 0\nword\n");
  TLex lex;
  EXPECT_EQ(-6, TLex_Open(path.c_str(), &lex));
  EXPECT_EQ(0u, lex.count);
  TLex_Close(&lex);
  EXPECT_NE(std::string::npos, ReadFileText(log).find("loadLexFile: bad sentinel line: #LID 1033 7 0"));

  int16_t type, language;
  WriteFileText(path, "#LID 1033\n");
  EXPECT_EQ(-6, TLex_GetInfo(path.c_str(), &type, &language));
  EXPECT_EQ(-4, TLex_GetInfo(dir.Path("missing.tlx").c_str(), &type, &language));
  EXPECT_EQ(-4, TLex_Open(dir.Path("missing.tlx").c_str(), &lex));
  EXPECT_NE(std::string::npos, ReadFileText(log).find("TLex_Open: file open error; file="));

  // A path longer than the record holds is refused, never cut short.
  std::string longPath = dir.Path(std::string(300, 'n') + ".tlx");
  // The path is refused with -4 before any file is opened or created.
  EXPECT_EQ(-4, TLex_Open(longPath.c_str(), &lex));
  EXPECT_EQ(-4, TLex_Create(longPath.c_str(), 1, 1033, &lex));
}

TEST_F(TextLexicon, CreateRefusesAnExistingFileAndWritesAHeader) {
  std::string path = dir.Path("new.tlx");
  TLex lex;
  ASSERT_EQ(0, TLex_Create(path.c_str(), 2, 1036, &lex));
  EXPECT_EQ("#LID 1036 2 0\n", ReadFileText(path));
  // An empty word is refused with -10 and the file keeps its header.
  ASSERT_EQ(-10, TLex_Add(&lex, "", nullptr));
  ASSERT_EQ(0, TLex_Add(&lex, "recieve", "receive"));
  EXPECT_EQ("#LID 1036 2 1\nrecieve:receive\n", ReadFileText(path));
  TLex_Close(&lex);
  TLex other;
  // An existing file is refused with -14 and its contents stay as they were.
  EXPECT_EQ(-14, TLex_Create(path.c_str(), 1, 1033, &other));
  EXPECT_EQ("#LID 1036 2 1\nrecieve:receive\n", ReadFileText(path));
}

TEST_F(TextLexicon, AddingAPresentWordAndDeletingFromEmptyLeaveTheFileAlone) {
  std::string path = dir.Path("keep.tlx");
  // A rewrite would drop the comment line, so it shows whether the file was touched.
  const std::string text = "#LID 1033 1 1\n# kept only while the file is not rewritten\nword\n";
  WriteFileText(path, text);
  TLex lex;
  ASSERT_EQ(0, TLex_Open(path.c_str(), &lex));
  // A word already present returns 0 before any lock or rewrite, so the comment line survives.
  EXPECT_EQ(0, TLex_Add(&lex, "word", nullptr));
  EXPECT_EQ(text, ReadFileText(path));
  // Deleting a missing word rereads under the lock but never saves, giving -3 and an untouched
  // file.
  EXPECT_EQ(-3, TLex_Delete(&lex, "absent"));
  EXPECT_EQ(text, ReadFileText(path));
  TLex_Close(&lex);

  std::string emptyPath = dir.Path("empty.tlx");
  WriteFileText(emptyPath, "#LID 1033 1 0\n");
  TLex empty;
  ASSERT_EQ(0, TLex_Open(emptyPath.c_str(), &empty));
  EXPECT_EQ(-3, TLex_Delete(&empty, "anything"));
  EXPECT_EQ("#LID 1033 1 0\n", ReadFileText(emptyPath));
  TLex_Close(&empty);
}

TEST_F(TextLexicon, CheckExactAndInAnyCase) {
  TLex lex;
  // An empty path makes a record that lives in memory only; adds never touch a file.
  ASSERT_EQ(0, TLex_Create("", 1, 1033, &lex));
  for (const char* w : {"Paris", "colour", "\xC9t\xE9"}) ASSERT_EQ(0, TLex_Add(&lex, w, nullptr));
  struct Case {
    const char* word;
    bool exact;
    int16_t expected;
  };
  const Case cases[] = {
      {"Paris", true, 0},   {"paris", true, -3},     {"paris", false, 0},     {"COLOUR", false, 0},
      {"COLOUR", true, -3}, {"\xE9t\xE9", false, 0}, {"\xE9t\xE9", true, -3}, {"colours", false, -3},
  };
  // Exact lookup uses binary search with case kept; the others scan with lexstricmp under charSet
  // 0, so "paris" matches "Paris" and a word with bytes above 127 matches in any case but not
  // exactly.
  for (const Case& c : cases) EXPECT_EQ(c.expected, TLex_Check(&lex, c.word, 0, c.exact, nullptr, 0)) << c.word;
  TLex_Close(&lex);
}

TEST_F(TextLexicon, ImageListsEveryEntryAndRefusesASmallBuffer) {
  TLex lex;
  ASSERT_EQ(0, TLex_Create("", 0, 1033, &lex));
  ASSERT_EQ(0, TLex_Add(&lex, "teh", "the"));
  ASSERT_EQ(0, TLex_Add(&lex, "adn", "and"));
  uint32_t size = 0;
  ASSERT_EQ(0, TLex_GetImageSize(&lex, &size));
  // Each entry takes word, ':', replacement and a zero byte, 3+1+3+1 = 8, twice, plus one closing
  // zero: 17.
  EXPECT_EQ(17u, size);
  std::vector<char> buffer(size);
  ASSERT_EQ(2, TLex_GetImage(&lex, buffer.data(), size));
  EXPECT_EQ(std::string("adn:and\0teh:the\0\0", 17), std::string(buffer.data(), size));
  EXPECT_EQ(-8, TLex_GetImage(&lex, buffer.data(), size - 1));
  // Words that would read back as other entries are refused.
  EXPECT_EQ(-6, TLex_Add(&lex, "two\nlines", "x"));
  EXPECT_EQ(-6, TLex_Add(&lex, "a:b", "x"));
  EXPECT_EQ(-6, TLex_Add(&lex, "word", "line\nbreak"));
  EXPECT_EQ(2u, lex.count);
  ASSERT_EQ(0, TLex_Delete(&lex, "teh"));
  ASSERT_EQ(0, TLex_Clear(&lex));
  EXPECT_EQ(0u, lex.count);
  TLex_Close(&lex);
}

TEST_F(TextLexicon, AnotherRecordsWordsSurviveTheNextChange) {
  std::string path = dir.Path("shared.tlx");
  WriteFileText(path, "#LID 1033 1 0\n");
  TLex first, second;
  ASSERT_EQ(0, TLex_Open(path.c_str(), &first));
  ASSERT_EQ(0, TLex_Open(path.c_str(), &second));
  // Both changes fall within the same second: file times alone cannot tell.
  ASSERT_EQ(0, TLex_Add(&first, "alpha", nullptr));
  ASSERT_EQ(0, TLex_Add(&second, "beta", nullptr));
  ASSERT_EQ(0, TLex_Delete(&first, "beta"));
  ASSERT_EQ(0, TLex_Add(&first, "gamma", nullptr));
  EXPECT_EQ("#LID 1033 1 2\nalpha\ngamma\n", ReadFileText(path));
  TLex_Close(&first);
  TLex_Close(&second);
}

#if defined(_WIN32)
// Here the side file cannot be opened at all while its last owner removes
// it: a change then waits for it as for a held lock, and does not fail.
TEST_F(TextLexicon, AChangeWaitsWhileTheLockFileCannotBeOpened) {
  std::string path = dir.Path("busy.tlx");
  WriteFileText(path, "#LID 1033 1 0\n");
  TLex lex;
  ASSERT_EQ(0, TLex_Open(path.c_str(), &lex));
  // The side file is opened with no sharing, so no other opener can reach it until the thread
  // closes it after 300 ms; the add must wait, not fail.
  const int held = _sopen((path + ".lck").c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
  ASSERT_GE(held, 0);
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    _close(held);
  });
  EXPECT_EQ(0, TLex_Add(&lex, "waited", nullptr));
  release.join();
  EXPECT_EQ(0, TLex_Check(&lex, "waited", 0, true, nullptr, 0));
  TLex_Close(&lex);
}
#endif

TEST_F(TextLexicon, TwoProcessesAddingWordsKeepBoth) {
  std::string path = dir.Path("user.tlx");
  WriteFileText(path, "#LID 1033 1 0\n");
  const int perWriter = 40;
  // Two processes add 40 words each to the same file at the same time; without the lock and reread
  // one would overwrite the other's words.
  Child a = StartWriter(path + "|apple|" + std::to_string(perWriter));
  Child b = StartWriter(path + "|berry|" + std::to_string(perWriter));
  EXPECT_EQ(0, WaitChild(a));
  EXPECT_EQ(0, WaitChild(b));
  TLex lex;
  ASSERT_EQ(0, TLex_Open(path.c_str(), &lex));
  // All 80 words must be present, and each one is checked by exact lookup.
  EXPECT_EQ(uint32_t(2 * perWriter), lex.count);
  for (const char* prefix : {"apple", "berry"}) {
    for (int i = 0; i < perWriter; ++i) {
      char word[32];
      snprintf(word, sizeof word, "%s%03d", prefix, i);
      EXPECT_EQ(0, TLex_Check(&lex, word, 0, true, nullptr, 0)) << word;
    }
  }
  TLex_Close(&lex);
  EXPECT_FALSE(spellFileExists((path + ".lck").c_str())) << "the lock's side file stayed behind";
}

TEST_F(TextLexicon, ChangesLeaveNoLockFileBehind) {
  std::string path = dir.Path("user.tlx");
  WriteFileText(path, "#LID 1033 1 0\n");
  TLex lex;
  ASSERT_EQ(0, TLex_Open(path.c_str(), &lex));
  // The side file is absent before any change, after an add, and after delete, clear and close.
  EXPECT_FALSE(spellFileExists((path + ".lck").c_str()));
  ASSERT_EQ(0, TLex_Add(&lex, "alpha", nullptr));
  EXPECT_FALSE(spellFileExists((path + ".lck").c_str()));
  ASSERT_EQ(0, TLex_Delete(&lex, "alpha"));
  ASSERT_EQ(0, TLex_Clear(&lex));
  TLex_Close(&lex);
  EXPECT_FALSE(spellFileExists((path + ".lck").c_str()));
  // After Clear the file keeps only its header, with count 0.
  EXPECT_EQ("#LID 1033 1 0\n", ReadFileText(path));
}

TEST_F(TextLexicon, ALockHeldByAnotherProcessIsWaitedFor) {
  std::string path = dir.Path("held.tlx");
  WriteFileText(path, "#LID 1033 1 0\n");
  Child holder = StartChild("SPELL_LOCK_HOLDER", path);
  // Waits up to 30 seconds for the holder to report that it has the lock.
  for (int i = 0; i < 3000 && !spellFileExists((path + ".held").c_str()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(spellFileExists((path + ".held").c_str())) << "the other process never took the lock";
  EXPECT_TRUE(spellFileExists((path + ".lck").c_str())) << "a held lock keeps its side file";
  WriteFileText(path + ".go", "go");
  SpellLock lock;
  // This blocks until the holder unlocks; ".released" existing afterwards shows the call waited
  // rather than taking the lock alongside it.
  ASSERT_TRUE(spellLock(path.c_str(), lock));
  EXPECT_TRUE(spellFileExists((path + ".released").c_str())) << "locked while the other process still held it";
  spellUnlock(lock);
  EXPECT_EQ(0, WaitChild(holder));
  EXPECT_FALSE(spellFileExists((path + ".lck").c_str()));
}

}  // namespace

/*
 * Drives the user-folder layer on Windows through the globals it reads: the user name in g_app,
 * g_userFileName, g_user's join settings and the Conferences array. A temporary directory from
 * DataDirTest holds conf.ww and the user's .usr, .bak and .new files. rduconf reads the user's
 * file and merges it with conf.ww; wtuconf writes it back by way of a .new file, leaving the
 * previous file as .bak. The tests check return values, the message boxes recorded and the files
 * left on disk. Failures are forced by putting a directory where the .new file goes, or by
 * swapping g_userFileRewriteHooks and g_messageBaseHooks, and the defaults are restored
 * afterwards.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/folder_names.h"
#include "core/user_settings.h"
#include "msgbase/conf_files.h"
#include "msgbase/conf_list.h"
#include "msgbase/tests/conf_test_util.h"
#include "msgbase/tests/msgbase_test_dir.h"
#include "msgbase/user_folders.h"

namespace {

// The returned field is exactly USERFILE_FIELD bytes, padded with zeros, in the form the reader
// expects for the stored name and password.
std::string Swapped(const char* text) {
  char field[USERFILE_FIELD + 1] = {};
  std::strncpy(field, text, USERFILE_FIELD);
  nibbleswap(field);
  return std::string(field, USERFILE_FIELD);
}

// The version text picks the body. "Version2.00" gets a 2-byte count and OldConfRec records; any
// other text gets a 4-byte count and ConfRec records, so unknown versions can be built with a
// current body.
std::string UserFile(const char* version, const char* name, const char* password, const std::vector<OldConfRec>& old,
                     const std::vector<ConfRec>& current = {}) {
  std::string out(version);
  out.resize(USERFILE_FIELD, '\0');
  out += Swapped(name) + Swapped(password);
  if (!std::strcmp(version, "Version2.00")) {
    PutLe(out, static_cast<uint32_t>(old.size()), 2);
    for (const OldConfRec& r : old) out.append(reinterpret_cast<const char*>(&r), sizeof r);
  } else {
    PutLe(out, static_cast<uint32_t>(current.size()), 4);
    for (const ConfRec& r : current) out.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  return out;
}

class UserFolders : public DataDirTest {
 protected:
  // g_userFileName is emptied so rduconf uses the path derived from the user name. The list gives
  // conf/one the range 1–20, conf/two 1–5 and other/t 1–3.
  void SetUp() override {
    DataDirTest::SetUp();
    lstrcpynA(g_app.userName, "alice", sizeof g_app.userName);
    g_userFileName[0] = 0;
    g_user.userFlags = 0;
    g_user.noAutoJoinTopic = 0;
    WriteWholeFile(Path("conf.ww"), CurrentConfFile({MakeConf("quorl:conf/one", "one.log", 1, 20),
                                                     MakeConf("quorl:conf/two", "two.log", 1, 5),
                                                     MakeConf("quorl:other/t", "other.log", 1, 3)}));
  }
  // Conferences is global, so it is emptied to keep records from one test out of the next.
  void TearDown() override {
    Conferences.SetSize(0);
    g_app.userName[0] = 0;
    DataDirTest::TearDown();
  }
  // A version-2 file holding conf/one with readMark 10 and order 3, plus gone/x, which conf.ww
  // lacks.
  std::string OldUserFile() {
    OldConfRec one = MakeOldConf("quorl:conf/one", "one.log", 9, 0x40, 3);
    one.readMark = 10;
    return UserFile("Version2.00", "alice", "pw", {one, MakeOldConf("quorl:gone/x", "gone.log", 1, 0, 0)});
  }
};

// The merge drops gone/x and joins conf/two beside the joined conf/one. other/t is added resigned,
// and conf/one keeps readMark 10 and order 3 while taking last 20 from the list.
TEST_F(UserFolders, LogInMergesWritesAndReadsBackEqual) {
  const std::string original = OldUserFile();
  WriteWholeFile(Path("alice.usr"), original);
  ASSERT_EQ(rduconf(), 1);
  EXPECT_TRUE(Recorded().boxes.empty());
  EXPECT_STREQ(g_userPassword, "pw");
  ASSERT_EQ(NamesOf(Conferences), (std::vector<std::string>{"quorl:conf/one", "quorl:conf/two", "quorl:other/t"}));
  auto* one = static_cast<ConfRec*>(Conferences.At(0));
  EXPECT_EQ(+one->readMark, 10);
  EXPECT_EQ(+one->last, 20);
  EXPECT_EQ(+one->order, 3);
  EXPECT_EQ(static_cast<ConfRec*>(Conferences.At(1))->flags & CONF_RESIGNED, 0u);
  EXPECT_EQ(static_cast<ConfRec*>(Conferences.At(2))->flags & CONF_RESIGNED, CONF_RESIGNED);

  // The first write copies the file read at log-in to .bak, replaces .usr with version 5 and
  // leaves no .new behind.
  ASSERT_EQ(wtuconf(), 1);
  EXPECT_EQ(ReadWholeFile(Path("alice.bak")), original) << "the file read at log-in is the backup";
  const std::string first = ReadWholeFile(Path("alice.usr"));
  EXPECT_EQ(first.substr(0, 11), "Version5.00");
  EXPECT_FALSE(FileExists(Path("alice.new")));
  auto written = RecordsOf(Conferences);
  // Each record in Conferences after the write has userInfo equal to its last message number.
  for (const ConfRec& rec : written) EXPECT_EQ(rec.userInfo, static_cast<uint32_t>(rec.last)) << rec.name;

  Conferences.SetSize(0);
  ASSERT_EQ(rduconf(), 1);
  auto back = RecordsOf(Conferences);
  ASSERT_EQ(back.size(), written.size());
  for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(std::memcmp(&back[i], &written[i], sizeof(ConfRec)), 0) << i;

  // The second write backs up the file then in place, which is the first written version.
  ASSERT_EQ(wtuconf(), 1);
  EXPECT_EQ(ReadWholeFile(Path("alice.bak")), first) << "writing twice keeps the first version as the backup";
}

TEST_F(UserFolders, UnreadableFilesAreReportedAndChangeNothing) {
  std::string good = OldUserFile();
  struct Case {
    const char* what;
    std::string bytes;
    const char* saying;
  } cases[] = {
      {"unknown version", UserFile("Version3.00", "alice", "pw", {}, {MakeConf("quorl:conf/one", "one.log")}),
       "version"},
      {"truncated", good.substr(0, good.size() - 20), "damaged"},
      {"head only", good.substr(0, 30), "damaged"},
  };
  for (const Case& c : cases) {
    WriteWholeFile(Path("alice.usr"), c.bytes);
    Conferences.SetSize(0);
    // A record planted beforehand shows that a refused read does not clear Conferences.
    ConfRec kept = MakeConf("quorl:kept/t", "k.log");
    Conferences.Append(&kept);
    Recorded().boxes.clear();
    EXPECT_EQ(rduconf(), 0) << c.what;
    ASSERT_EQ(Recorded().boxes.size(), 1u) << c.what;
    EXPECT_NE(Recorded().boxes[0].find(c.saying), std::string::npos) << Recorded().boxes[0];
    EXPECT_EQ(NamesOf(Conferences), (std::vector<std::string>{"quorl:kept/t"})) << c.what;
    EXPECT_EQ(ReadWholeFile(Path("alice.usr")), c.bytes) << c.what;
    EXPECT_FALSE(FileExists(Path("alice.bak"))) << c.what;
  }
}

// There is no .usr for the user, so the read reports it. A missing file at the path set in
// g_userFileName produces no box.
TEST_F(UserFolders, MissingFileIsQuietOnlyForTheTemplate) {
  EXPECT_EQ(rduconf(), 0);
  EXPECT_EQ(Recorded().boxes, (std::vector<std::string>{"Can't open user folder file"}));
  Recorded().boxes.clear();
  lstrcpynA(g_userFileName, Path("default.usr").c_str(), sizeof g_userFileName);
  EXPECT_EQ(rduconf(), 0);
  EXPECT_TRUE(Recorded().boxes.empty());
}

// With no conf.ww to merge against, the user's folders are kept as stored, the vanished one
// included.
TEST_F(UserFolders, MissingListKeepsTheUsersFolders) {
  DeleteFileA(Path("conf.ww").c_str());
  WriteWholeFile(Path("alice.usr"), OldUserFile());
  ASSERT_EQ(rduconf(), 1);
  EXPECT_EQ(NamesOf(Conferences), (std::vector<std::string>{"quorl:conf/one", "quorl:gone/x"}));
}

TEST_F(UserFolders, FailedWriteLeavesTheFileAndBackupAsTheyWere) {
  const std::string original = OldUserFile();
  WriteWholeFile(Path("alice.usr"), original);
  WriteWholeFile(Path("alice.bak"), "older");
  ASSERT_EQ(rduconf(), 1);
  // A directory named like the temporary file makes its creation fail. The write then reports the
  // .usr path and changes neither file.
  ASSERT_TRUE(CreateDirectoryA(Path("alice.new").c_str(), nullptr));
  EXPECT_EQ(wtuconf(), 0);
  ASSERT_EQ(Recorded().boxes.size(), 1u);
  EXPECT_EQ(Recorded().boxes[0], "Unable to write '" + Path("alice.usr") + "'");
  EXPECT_EQ(ReadWholeFile(Path("alice.usr")), original);
  EXPECT_EQ(ReadWholeFile(Path("alice.bak")), "older");
  RemoveDirectoryA(Path("alice.new").c_str());
}

namespace {
// Counts calls to the abortCommand hook, so each case can check whether the command was abandoned.
int g_abandoned = 0;
void CountAbandon() { ++g_abandoned; }
}  // namespace

// A user file that cannot be opened or written ends the command that needed
// it, after its box; the template's absence, a write for the caller to
// report, and a program already ending or abandoning a command do not.
TEST_F(UserFolders, AFileThatCannotBeOpenedOrWrittenAbandonsTheCommand) {
  WriteWholeFile(Path("alice.usr"), OldUserFile());
  ASSERT_EQ(rduconf(), 1);
  g_messageBaseHooks.abortCommand = CountAbandon;
  struct Case {
    const char* what;
    int (*call)();
    bool writable, fatalError, aborted, quitSeen, template_;
    int abandoned;
    const char* box;
  } cases[] = {
      {"read, missing", rduconf, true, false, false, false, false, 1, "Can't open user folder file"},
      {"read, missing template", rduconf, true, false, false, false, true, 0, nullptr},
      {"read, while the program ends", rduconf, true, true, false, false, false, 0, "Can't open user folder file"},
      {"write, refused", wtuconf, false, false, false, false, false, 1, "Unable to write"},
      {"write, refused, after an abandon", wtuconf, false, false, true, false, false, 0, "Unable to write"},
      {"write, refused, during a refresh", wtuconf, false, false, false, true, false, 0, "Unable to write"},
      {"write, refused, caller reports", WriteUserFolderFile, false, false, false, false, false, 0, "Unable to write"},
      {"write, done", wtuconf, true, false, false, false, false, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_abandoned = 0;
    Recorded().boxes.clear();
    g_app.fatalError = c.fatalError;
    g_app.aborted = c.aborted;
    g_app.quitSeen = c.quitSeen;
    // Neither file exists, so every read case fails to open; template_ chooses the path that
    // counts as the template.
    lstrcpynA(g_userFileName, c.template_ ? Path("default.usr").c_str() : Path("gone.usr").c_str(),
              sizeof g_userFileName);
    // Write cases clear the path so wtuconf writes the user's own file, which rduconf read above.
    if (c.call != rduconf) g_userFileName[0] = 0;
    if (!c.writable) {
      ASSERT_TRUE(CreateDirectoryA(Path("alice.new").c_str(), nullptr));
    }
    // A case with a box expects 0, as do reads, which always fail here; only the successful write
    // returns 1.
    EXPECT_EQ(c.call(), c.box ? 0 : c.call == rduconf ? 0 : 1);
    // Removing the blocking directory lets the next case write again.
    RemoveDirectoryA(Path("alice.new").c_str());
    EXPECT_EQ(g_abandoned, c.abandoned);
    if (c.box) {
      ASSERT_EQ(Recorded().boxes.size(), 1u);
      // rfind at position 0 tests only that the box text starts with the expected words.
      EXPECT_EQ(Recorded().boxes[0].rfind(c.box, 0), 0u) << Recorded().boxes[0];
    } else {
      EXPECT_TRUE(Recorded().boxes.empty());
    }
  }
  // These globals were changed by the cases and would otherwise affect the tests that follow.
  g_app.fatalError = g_app.aborted = g_app.quitSeen = false;
  g_userFileName[0] = 0;
  g_messageBaseHooks = kDefaultMessageBaseHooks;
}

namespace {
// Holds the .usr contents as seen at the moment of the replacing move, or a sentinel when the move
// is never reached.
std::string g_usrAtReplace;
std::string g_usrPath;
// The process stops where the new file would take the old one's place.
bool StopAtReplace(const char*, const char*) {
  g_usrAtReplace = ReadWholeFile(g_usrPath);
  return false;
}
// Records the old file, then performs the default move, so the test can see what was in place just
// before replacement.
bool LookThenReplace(const char* from, const char* to) {
  g_usrAtReplace = ReadWholeFile(g_usrPath);
  return kDefaultUserFileRewriteHooks.moveOver(from, to);
}
// Closes the temporary file itself and reports failure, as a failed write on close would.
bool FailedWrite(FILE* file) {
  std::fclose(file);
  return false;
}
}  // namespace

// The user's file is never moved aside: the backup is a copy, and until the
// complete new file replaces it in one move the old file stays whole in place.
TEST_F(UserFolders, AStoppedOrFailedRewriteLeavesTheUsersFileInPlace) {
  const std::string original = OldUserFile();
  g_usrPath = Path("alice.usr");
  const SafeWriteHooks& d = kDefaultUserFileRewriteHooks;
  struct Case {
    const char* what;
    SafeWriteHooks hooks;
    bool written;
  } cases[] = {
      {"complete", {d.createTemp, d.closeTemp, LookThenReplace, d.eraseTemp}, true},
      {"stopped at the replace", {d.createTemp, d.closeTemp, StopAtReplace, d.eraseTemp}, false},
      {"a write failed", {d.createTemp, FailedWrite, LookThenReplace, d.eraseTemp}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile(g_usrPath, original);
    WriteWholeFile(Path("alice.bak"), "older");
    Conferences.SetSize(0);
    ASSERT_EQ(rduconf(), 1);
    Recorded().boxes.clear();
    // The sentinel stays when moveOver is never called, as in the failed-write case, which does
    // not check it.
    g_usrAtReplace = "(not reached)";
    g_userFileRewriteHooks = c.hooks;
    EXPECT_EQ(wtuconf(), c.written ? 1 : 0);
    g_userFileRewriteHooks = kDefaultUserFileRewriteHooks;
    // Whether the rewrite completed, stopped or failed, no .new file is left behind.
    EXPECT_FALSE(FileExists(Path("alice.new")));
    if (c.written) {
      EXPECT_EQ(g_usrAtReplace, original) << "the old file is in place until the new one replaces it";
      EXPECT_EQ(ReadWholeFile(Path("alice.bak")), original);
      EXPECT_EQ(ReadWholeFile(g_usrPath).substr(0, 11), "Version5.00");
      continue;
    }
    if (std::string(c.what) == "stopped at the replace") {
      EXPECT_EQ(g_usrAtReplace, original);
    }
    // On failure, .usr and .bak keep their prior contents and exactly one box is shown.
    EXPECT_EQ(ReadWholeFile(g_usrPath), original);
    EXPECT_EQ(ReadWholeFile(Path("alice.bak")), "older");
    EXPECT_EQ(Recorded().boxes.size(), 1u);
  }
}

// With an empty stored name, a current user name is kept without complaint. With no current name,
// the read still returns 1 but shows the corrupt-details box.
TEST_F(UserFolders, EmptyStoredNameKeepsTheCurrentUserOrSaysTheDetailsAreCorrupt) {
  WriteWholeFile(Path("alice.usr"), UserFile("Version5.00", "", "", {}, {MakeConf("quorl:conf/one", "one.log")}));
  ASSERT_EQ(rduconf(), 1);
  EXPECT_STREQ(g_app.userName, "alice");
  EXPECT_TRUE(Recorded().boxes.empty());
  g_app.userName[0] = 0;
  lstrcpynA(g_userFileName, Path("alice.usr").c_str(), sizeof g_userFileName);
  ASSERT_EQ(rduconf(), 1);
  EXPECT_EQ(Recorded().boxes,
            (std::vector<std::string>{"You're user details have become corrupted.\n\nPlease contact your vendor."}));
}

// The file is found by the name's first eight characters and its stored name compared without
// case, so "christophe" reaches christopher's file and fails. bob has only a .bak, which is
// accepted. An unknown version and an empty name give false.
TEST_F(UserFolders, CheckUserFileComparesTheStoredName) {
  WriteWholeFile(Path("alice.usr"), UserFile("Version5.00", "alice", "pw", {}, {}));
  WriteWholeFile(Path("bob.bak"), UserFile("Version2.00", "bob", "pw", {}));
  WriteWholeFile(Path("christop.usr"), UserFile("Version5.00", "christopher", "pw", {}, {}));
  WriteWholeFile(Path("dora.usr"), UserFile("Version9.00", "dora", "pw", {}, {}));
  struct Case {
    const char* name;
    bool expected;
  } cases[] = {{"alice", true},       {"ALICE", true},  {"bob", true},   {"christopher", true},
               {"christophe", false}, {"carol", false}, {"dora", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(CheckUserFile(c.name), c.expected) << c.name;
}

// The user file's and a list's temporary paths are refused whole when they
// do not fit the caller's buffer: a cut name would be some other file.
TEST_F(UserFolders, PathsThatDoNotFitAreLeftEmpty) {
  char full[MAX_PATH];
  UserFilePath("christopher", ".usr", full, sizeof full);
  EXPECT_EQ(std::string(full), Path("christop.usr"));
  char temp[MAX_PATH];
  TempPathBeside(full, temp, sizeof temp);
  EXPECT_EQ(std::string(temp), Path("christop.new"));
  // The guard bytes after the 12-byte buffer show that no path is written past its size.
  struct {
    char path[12];
    char guard[8];
  } small;
  std::memset(small.guard, 'G', sizeof small.guard);
  UserFilePath("christopher", ".usr", small.path, sizeof small.path);
  EXPECT_STREQ(small.path, "");
  TempPathBeside("C:\\folder\\list.ww", small.path, sizeof small.path);
  EXPECT_STREQ(small.path, "");
  // "C:\a\b.new" needs 11 bytes with its terminator, so it fits where the longer folder path did
  // not.
  TempPathBeside("C:\\a\\b.ww", small.path, sizeof small.path);
  EXPECT_STREQ(small.path, "C:\\a\\b.new");
  EXPECT_EQ(std::string(small.guard, sizeof small.guard), "GGGGGGGG");
}

}  // namespace

/*
 * Tests the import queue kept in import.dat in the data directory, through QueueImport,
 * UnqueueImport, LockImportQueue, SaveImportQueue and ImportQueueEmpty. ImportQueue is a shared
 * in-memory mirror of the file that holds entries only while a lock is taken; the Queue() helper
 * locks, copies the entries and clears it. The fixture makes its test data directory the current
 * one and restores the previous one afterwards. Expected files are built from raw header, record
 * and terminator bytes, and Recorded().boxes collects the message texts the code reports.
 */
#include "msgbase/import_queue.h"

#include <direct.h>
#include <gtest/gtest.h>

#include "tests/support/process.h"
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/user_settings.h"
#include "msgbase/tests/msgbase_test_dir.h"

namespace {

const std::string kHeader101("ZAVIDORU 1.01\n\x1a\0\0\0\0\0", 20);
const std::string kHeader100("ZAVIDORU 1.00\n\x1a\0\0\0\0\0", 20);

// The raw bytes of one zero-filled record as import.dat stores it, so whole files can be compared
// as strings.
std::string EntryBytes(const char* path, const char* service, const char* kind, uint32_t flags) {
  ImportQueueEntry e = {};
  std::strcpy(e.path, path);
  std::strcpy(e.service, service);
  std::strcpy(e.kind, kind);
  e.flags = flags;
  return std::string(reinterpret_cast<const char*>(&e), sizeof e);
}
// One record length of zeros ends the entries.
const std::string kTerminator(338, '\0');

// The path of a file on the current drive as the queue stores it: without
// its drive.
std::string Stored(const std::string& path) { return path.size() > 1 && path[1] == ':' ? path.substr(2) : path; }

// A field-by-field view of an entry, so that whole queues compare with ==; the defaulted
// operator== needs C++20.
struct Listed {
  std::string path, service, kind;
  uint32_t flags;
  bool operator==(const Listed&) const = default;
};

class ImportQueueFiles : public DataDirTest {
 protected:
  // Relative names in these tests resolve against the test directory, so it becomes the current
  // one. Clearing importToForeground means QueueImport posts nothing unless a test turns it on.
  void SetUp() override {
    DataDirTest::SetUp();
    GetCurrentDirectoryA(sizeof savedDir_, savedDir_);
    SetCurrentDirectoryA(dir_.c_str());
    g_user.importToForeground = 0;
  }
  // Restores the directory and empties the mirror before the base teardown, so no entries carry
  // over to the next test.
  void TearDown() override {
    SetCurrentDirectoryA(savedDir_);
    ClearImportQueue();
    DataDirTest::TearDown();
  }
  // A one-byte file is enough for QueueImport to find it present; the full path is returned so
  // callers can derive its stored form.
  std::string MakeFile(const char* name) {
    WriteWholeFile(Path(name), "x");
    return Path(name);
  }
  // Locks, copies each entry's fields, then clears the mirror. The EXPECT flags a lock that
  // failed, which would give an empty list.
  std::vector<Listed> Queue() {
    EXPECT_TRUE(LockImportQueue(false));
    std::vector<Listed> out;
    for (int i = 0; i < ImportQueue.Count(); ++i) {
      auto* e = static_cast<ImportQueueEntry*>(ImportQueue.At(i));
      out.push_back({e->path, e->service, e->kind, e->flags});
    }
    ClearImportQueue();
    return out;
  }
  char savedDir_[MAX_PATH];
};

}  // namespace

// Service names are lowercased, an empty kind becomes messages, and a relative name is made
// absolute and stored without its drive. A name starting with ~ is stored exactly as given.
TEST_F(ImportQueueFiles, QueuedFilesAreStoredInOrderAndEndWithTheTerminator) {
  std::string a = MakeFile("msw1.tmp"), b = MakeFile("msw2.tmp");
  MakeFile("~build.tmp");
  EXPECT_TRUE(ImportQueueEmpty());  // no file yet
  EXPECT_TRUE(QueueImport("NET", a.c_str(), "", IMPORT_DELETE_AFTER));
  EXPECT_TRUE(QueueImport("Local", "msw2.tmp", "inbox", 0x808));    // relative: made absolute
  EXPECT_TRUE(QueueImport("local", "~build.tmp", "build", 0xC00));  // kept as given
  EXPECT_FALSE(ImportQueueEmpty());

  EXPECT_EQ(ReadWholeFile(Path("import.dat")), kHeader101 + EntryBytes(Stored(a).c_str(), "net", "messages", 0x800) +
                                                   EntryBytes(Stored(b).c_str(), "local", "inbox", 0x808) +
                                                   EntryBytes("~build.tmp", "local", "build", 0xC00) + kTerminator);
  // None of these calls reported a message.
  EXPECT_TRUE(Recorded().boxes.empty());
  EXPECT_EQ(ImportQueue.Count(), 0);  // the mirror lasts only for the operation
}

// Paths match without regard to case and with or without the drive. The second and third calls
// find the first entry and return false, and its kind and flags stay as first queued.
TEST_F(ImportQueueFiles, SameFileTwiceInAnyCaseIsQueuedOnce) {
  std::string a = MakeFile("msw1.tmp");
  std::string upper = a;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(QueueImport("net", a.c_str(), "", 0x800));
  EXPECT_FALSE(QueueImport("net", upper.c_str(), "other", 0));
  EXPECT_FALSE(QueueImport("net", Stored(a).c_str(), "", 0x800));
  EXPECT_EQ(Queue(), (std::vector<Listed>{{Stored(a), "net", "messages", 0x800}}));
}

// A file on the current drive is stored without "X:"; given with the drive
// letter in the other case it keeps its drive. The path as it was given
// finds its entry again.
TEST_F(ImportQueueFiles, AFileOnTheCurrentDriveIsStoredWithoutItsDrive) {
  std::string a = MakeFile("msw1.tmp"), b = MakeFile("msw2.tmp");
  char current[MAX_PATH];
  ASSERT_TRUE(GetCurrentDirectoryA(sizeof current, current));
  ASSERT_EQ(current[1], ':');
  ASSERT_EQ(a[1], ':');
  a[0] = current[0];
  // b gets the current drive letter in the opposite case, while a matches it exactly.
  b[0] = static_cast<char>(isupper(static_cast<unsigned char>(current[0])) ? tolower(current[0]) : toupper(current[0]));
  char other[MAX_PATH];
  ASSERT_TRUE(GetTempPathA(sizeof other, other));
  ASSERT_EQ(toupper(other[0]), toupper(current[0]));
  SetCurrentDirectoryA(other);  // another directory of the same drive
  EXPECT_TRUE(QueueImport("net", a.c_str(), "", 0));
  EXPECT_TRUE(QueueImport("net", b.c_str(), "", 0));
  EXPECT_EQ(Queue(), (std::vector<Listed>{{a.substr(2), "net", "messages", 0}, {b, "net", "messages", 0}}));
  // The first record starts at byte 20, just after the header, and its path lacks the two drive
  // characters.
  EXPECT_EQ(ReadWholeFile(Path("import.dat")).substr(20, a.size() - 2), a.substr(2));
  // Each entry is found again by the path as given: b with its drive, a without.
  EXPECT_TRUE(UnqueueImport(b.c_str()));
  EXPECT_TRUE(UnqueueImport(a.substr(2).c_str()));
  EXPECT_TRUE(Queue().empty());
}

// On each refusal import.dat stays byte for byte and nothing is reported. The refusals are a
// missing file, a ~ name of 301 characters, which is longer than the 260-byte path field, and an
// absolute path that would not fit.
TEST_F(ImportQueueFiles, MissingFileIsRefusedAndTheQueueKept) {
  std::string a = MakeFile("msw1.tmp");
  ASSERT_TRUE(QueueImport("net", a.c_str(), "", 0));
  std::string before = ReadWholeFile(Path("import.dat"));
  EXPECT_FALSE(QueueImport("net", Path("gone.tmp").c_str(), "", 0));
  EXPECT_EQ(ReadWholeFile(Path("import.dat")), before);
  std::string tooLong = "~" + std::string(300, 'x');
  EXPECT_FALSE(QueueImport("net", tooLong.c_str(), "", 0));
  EXPECT_FALSE(QueueImport("net", (dir_ + std::string(300, 'y')).c_str(), "", 0));
  EXPECT_EQ(ReadWholeFile(Path("import.dat")), before);
  EXPECT_TRUE(Recorded().boxes.empty());
}

// Unqueue matches regardless of case. Removal rewrites the file in place, so its length stays that
// of two entries, and the byte after the header is a NUL, so the queue then reads as empty.
TEST_F(ImportQueueFiles, UnqueueRemovesTheEntryAndTheFileKeepsItsLength) {
  std::string a = MakeFile("msw1.tmp"), b = MakeFile("msw2.tmp");
  ASSERT_TRUE(QueueImport("net", a.c_str(), "", 0));
  ASSERT_TRUE(QueueImport("net", b.c_str(), "", 0));
  std::string before = ReadWholeFile(Path("import.dat"));

  std::string first = Stored(a);
  for (char& c : first) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(UnqueueImport(first.c_str()));
  EXPECT_EQ(Queue(), (std::vector<Listed>{{Stored(b), "net", "messages", 0}}));
  EXPECT_TRUE(UnqueueImport(Stored(b).c_str()));

  std::string after = ReadWholeFile(Path("import.dat"));
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 20), kHeader101);
  EXPECT_EQ(after[20], '\0');
  EXPECT_TRUE(ImportQueueEmpty());
  EXPECT_TRUE(Queue().empty());
}

// A "ZAVIDORU 1.00" queue counts as empty and is written in the current form
// on the next save; a queue of a form this program does not know (or too
// short for a header) is left as it is.
TEST_F(ImportQueueFiles, OlderQueueIsEmptyAndAnUnknownOneIsLeftAlone) {
  std::string a = MakeFile("msw1.tmp");
  WriteWholeFile(Path("import.dat"),
                 kHeader100 + EntryBytes("\\old\\msw9.tmp", "net", "messages", 0x880) + kTerminator);
  // The older header gives no entries, so the queue counts as empty. The next QueueImport writes a
  // 1.01 header holding only the new entry, so the old record is gone.
  EXPECT_TRUE(ImportQueueEmpty());
  EXPECT_TRUE(Queue().empty());
  ASSERT_TRUE(QueueImport("net", a.c_str(), "", 0x800));
  EXPECT_EQ(ReadWholeFile(Path("import.dat")),
            kHeader101 + EntryBytes(Stored(a).c_str(), "net", "messages", 0x800) + kTerminator);

  const std::string one = EntryBytes("\\q\\msw8.tmp", "net", "messages", 0);
  // Two unknown forms: 20 bytes of non-header text followed by a record, and a header cut to 12
  // bytes.
  for (const std::string& bytes : {"GARBAGE GARBAGE GARB" + one, kHeader101.substr(0, 12)}) {
    WriteWholeFile(Path("import.dat"), bytes);
    Recorded().boxes.clear();
    EXPECT_TRUE(ImportQueueEmpty());
    // Every operation refuses to touch such a file: it stays byte for byte, no import.bad copy
    // appears and nothing is reported, though ImportQueueEmpty still answers true.
    EXPECT_FALSE(LockImportQueue(false));
    EXPECT_FALSE(QueueImport("net", a.c_str(), "", 0));
    EXPECT_FALSE(UnqueueImport("\\q\\msw8.tmp"));
    EXPECT_EQ(ReadWholeFile(Path("import.dat")), bytes);
    EXPECT_EQ(GetFileAttributesA(Path("import.bad").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(Recorded().boxes.empty());
    // Nor is it held: the next writer opens it.
    FILE* again = std::fopen(Path("import.dat").c_str(), "r+b");
    EXPECT_TRUE(again);
    if (again) std::fclose(again);
  }
}

// A damaged queue is copied to import.bad and one message naming that file is reported. The queue
// is then rebuilt from the records that read whole, followed by the new entry.
TEST_F(ImportQueueFiles, DamagedQueueIsKeptAsideAndRebuiltFromWhatReadsWhole) {
  std::string a = MakeFile("msw1.tmp");
  std::string one = EntryBytes("\\q\\msw8.tmp", "net", "messages", 0);
  std::string two = EntryBytes("\\q\\msw9.tmp", "local", "inbox", 0x800);
  std::string noNul = one;
  // Fills all 64 kind bytes, so the field has no NUL.
  std::memset(noNul.data() + 270, 'k', 64);
  std::string pathNoNul = one;
  // Fills all 260 path bytes, so the field has no NUL.
  std::memset(pathNoNul.data(), 'p', 260);
  const Listed first = {"\\q\\msw8.tmp", "net", "messages", 0}, second = {"\\q\\msw9.tmp", "local", "inbox", 0x800},
               added = {Stored(a), "net", "messages", 0};
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Listed> queue;
  } cases[] = {
      {"cut inside an entry", kHeader101 + one + one.substr(0, 200), {first, added}},
      {"kind without its end", kHeader101 + noNul + kTerminator, {added}},
      {"path without its end between good ones",
       kHeader101 + one + pathNoNul + two + kTerminator,
       {first, second, added}},
  };
  // A record whose field lacks its NUL is skipped and reading goes on, so in the third case both
  // good neighbours stay; a record cut short by end of file is dropped.
  for (auto& c : cases) {
    WriteWholeFile(Path("import.dat"), c.bytes);
    // Removing import.bad lets each case's copy land under that name; while it exists, a new copy
    // goes to import1.bad instead, as the end of the test shows.
    DeleteFileA(Path("import.bad").c_str());
    Recorded().boxes.clear();
    EXPECT_TRUE(QueueImport("net", a.c_str(), "", 0)) << c.what;
    EXPECT_EQ(Queue(), c.queue) << c.what;
    EXPECT_EQ(ReadWholeFile(Path("import.bad")), c.bytes) << c.what;
    ASSERT_EQ(Recorded().boxes.size(), 1u) << c.what;
    EXPECT_NE(Recorded().boxes[0].find("import.bad"), std::string::npos) << Recorded().boxes[0];
    // Unqueuing the added entry confirms it was stored in its driveless form.
    EXPECT_TRUE(UnqueueImport(Stored(a).c_str())) << c.what;
  }
  // A second damaged queue does not overwrite the first one kept.
  const std::string cut = kHeader101 + one.substr(0, 100);
  WriteWholeFile(Path("import.dat"), cut);
  EXPECT_TRUE(QueueImport("net", a.c_str(), "", 0));
  EXPECT_EQ(ReadWholeFile(Path("import1.bad")), cut);
}

TEST_F(ImportQueueFiles, QueueThatCantBeWrittenIsAFailure) {
  std::string a = MakeFile("msw1.tmp");
  // A data directory that isn't there: no queue can be made in it.
  lstrcpynA(g_app.dataDir, (dir_ + "missing\\").c_str(), sizeof g_app.dataDir);
  // import.dat can't be opened in a missing directory, so the call fails with exactly one report.
  EXPECT_FALSE(QueueImport("net", a.c_str(), "", 0));
  ASSERT_EQ(Recorded().boxes.size(), 1u);
  EXPECT_EQ(Recorded().boxes[0].rfind("Can't open '", 0), 0u) << Recorded().boxes[0];
}

// A second LockImportQueue(true) while one is held fails and reports the error text, and the lock
// after it succeeds again. SaveImportQueue then writes the held mirror back.
TEST_F(ImportQueueFiles, SecondLockIsRefusedAndReleasesTheFirst) {
  ASSERT_TRUE(QueueImport("net", MakeFile("msw1.tmp").c_str(), "", 0));
  ASSERT_TRUE(LockImportQueue(true));
  EXPECT_EQ(ImportQueue.Count(), 1);
  EXPECT_FALSE(LockImportQueue(true));
  EXPECT_EQ(Recorded().boxes, std::vector<std::string>{"Error: attempting to lock twice"});
  ASSERT_TRUE(LockImportQueue(true));  // the stale handle was closed
  EXPECT_TRUE(SaveImportQueue());
}

// Registers a window of class MsgImport for QueueImport to find, and drains the commands posted to
// it with PeekMessage. With importToForeground at 0 nothing is posted. At 1, IDM_IMPORT_FOREGROUND
// is posted even when the file is already queued and QueueImport returns false.
TEST_F(ImportQueueFiles, ImportProgramIsBroughtForwardOnlyWhenTheSettingIsOn) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "MsgImport";
  RegisterClassA(&wc);
  HWND importer =
      CreateWindowA("MsgImport", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(importer, nullptr);
  auto posted = [&] {
    std::vector<WPARAM> commands;
    MSG msg;
    while (PeekMessageA(&msg, importer, WM_COMMAND, WM_COMMAND, PM_REMOVE)) commands.push_back(msg.wParam);
    return commands;
  };
  std::string a = MakeFile("msw1.tmp");
  // Drains anything already pending, so only the following call's posts are counted.
  posted();
  EXPECT_TRUE(QueueImport("net", a.c_str(), "", 0));
  EXPECT_TRUE(posted().empty());
  g_user.importToForeground = 1;
  EXPECT_FALSE(QueueImport("net", a.c_str(), "", 0));  // already queued: still woken
  EXPECT_EQ(posted(), std::vector<WPARAM>{IDM_IMPORT_FOREGROUND});
  DestroyWindow(importer);
}

// Holds the lock while importwriter.exe tries to queue another file; the child must still be
// running after 1.5 seconds. The entry appended to the held mirror is then saved, after which the
// child can read the file and add its own. Both end up in the queue, ours first.
TEST_F(ImportQueueFiles, HeldQueueKeepsAnotherWriterWaitingAndBothEntriesSurvive) {
  std::string mine = MakeFile("mine.tmp"), theirs = MakeFile("theirs.tmp");
  ASSERT_TRUE(LockImportQueue(true));

  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  *std::strrchr(exe, '\\') = 0;
  std::string command =
      "\"" + std::string(exe) + "\\importwriter.exe\" \"" + dir_.substr(0, dir_.size() - 1) + "\" \"" + theirs + "\"";
  PROCESS_INFORMATION pi = {};
  ASSERT_EQ(testproc::Launch(nullptr, command, 0, nullptr, &pi), "");

  // While the queue is held the other writer can't have read it yet, so our
  // entry and its entry must both survive.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 1500), static_cast<DWORD>(WAIT_TIMEOUT));
  ImportQueueEntry entry = {};
  lstrcpynA(entry.path, Stored(mine).c_str(), sizeof entry.path);
  lstrcpynA(entry.service, "net", sizeof entry.service);
  lstrcpynA(entry.kind, "messages", sizeof entry.kind);
  ImportQueue.Append(&entry);
  ASSERT_TRUE(SaveImportQueue());

  // Waits up to two minutes for the child to finish, then requires exit code 0.
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 120000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(Queue(), (std::vector<Listed>{{Stored(mine), "net", "messages", 0},
                                          {Stored(theirs), "net", "messages", IMPORT_DELETE_AFTER}}));
}

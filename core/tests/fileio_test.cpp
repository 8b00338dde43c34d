#include "core/fileio.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/tests/ui_recorder.h"
#include "tests/support/process.h"

namespace {

std::string HelperPath() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *std::strrchr(path, '\\') = 0;
  return std::string(path) + "\\filehold.exe";
}

void Touch(const std::string& path, const char* text = "x") {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs(text, f);
  std::fclose(f);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Another process holding a file until the test lets it go: it says when
// it has the file through an event, so a loaded machine only makes it slower.
class Holder {
 public:
  Holder(const std::string& path, const char* mode) {
    const std::string tag = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial_);
    const std::string heldName = "pl_filehold_held_" + tag, releaseName = "pl_filehold_release_" + tag;
    held_ = CreateEventA(nullptr, TRUE, FALSE, heldName.c_str());
    release_ = CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str());
    std::string command =
        "\"" + HelperPath() + "\" \"" + path + "\" " + mode + " " + heldName + " " + releaseName;
    EXPECT_EQ(testproc::Launch(nullptr, command, 0, nullptr, &pi_), "");
    HANDLE either[] = {held_, pi_.hProcess};
    const bool held = pi_.hProcess && WaitForMultipleObjects(2, either, FALSE, 60000) == WAIT_OBJECT_0;
    EXPECT_TRUE(held) << "the other process never held " << path;
  }
  ~Holder() {
    Release();
    if (pi_.hProcess) {
      WaitForSingleObject(pi_.hProcess, 60000);
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
    }
    CloseHandle(held_);
    CloseHandle(release_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  void Release() { SetEvent(release_); }
  // Lets go once this thread pumps messages, which a waiting open does
  // between its attempts: the next attempt finds the file free.
  void ReleaseAtFirstRetry() {
    pending_ = this;
    SetTimer(nullptr, 0, 1, ReleaseNow);
  }

 private:
  static void CALLBACK ReleaseNow(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (pending_) pending_->Release();
    pending_ = nullptr;
  }
  static inline Holder* pending_ = nullptr;
  static inline unsigned serial_ = 0;
  HANDLE held_ = nullptr, release_ = nullptr;
  PROCESS_INFORMATION pi_ = {};
};

class FileIo : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    dir_ = MakeTempDir("fileio");
    std::strcpy(g_app.dataDir, dir_.c_str());
  }
  std::string dir_;
};

}  // namespace

TEST_F(FileIo, ShareModesFromLockBits) {
  std::string path = dir_ + "shared.dat";
  Touch(path);
  struct Case {
    int lock;
    bool otherCanRead;
    bool otherCanWrite;
  } cases[] = {
      {0, true, true},
      {LOCK_DENY_WRITE, true, false},
      {LOCK_DENY_READ, false, true},
      {LOCK_EXCLUSIVE, false, false},
  };
  for (auto& c : cases) {
    FILE* f = fileopen(path.c_str(), _O_RDONLY | _O_BINARY, "rb", c.lock);
    ASSERT_NE(f, nullptr) << c.lock;
    int r = _sopen(path.c_str(), _O_RDONLY, _SH_DENYNO, 0);
    EXPECT_EQ(r >= 0, c.otherCanRead) << c.lock;
    if (r >= 0) _close(r);
    int w = _sopen(path.c_str(), _O_WRONLY, _SH_DENYNO, 0);
    EXPECT_EQ(w >= 0, c.otherCanWrite) << c.lock;
    if (w >= 0) _close(w);
    fileclose(f);
  }
  EXPECT_EQ(OpenFileCount(), 0);
}

TEST_F(FileIo, WaitsForAnotherProcessToLetGo) {
  std::string path = dir_ + "conf.ww";
  Touch(path);
  Holder holder(path, "excl");
  holder.ReleaseAtFirstRetry();
  DWORD start = GetTickCount();
  FILE* f = fopen_rw(path.c_str(), FO_BINARY);
  DWORD waited = GetTickCount() - start;
  ASSERT_NE(f, nullptr);
  fileclose(f);
  EXPECT_GE(waited, 1000u);  // it had to retry
  EXPECT_TRUE(Recorded().boxes.empty());
  ASSERT_FALSE(Recorded().status.empty());
  EXPECT_EQ(Recorded().status.back(), "");  // the status text is cleared
}

TEST_F(FileIo, TemporaryOpenOfAHeldFileFailsAtOnceAndKeepsIt) {
  std::string path = dir_ + "held.tmp";
  Touch(path);
  Holder holder(path, "excl");
  EXPECT_EQ(fopen_rtemp(path.c_str(), 0), nullptr);
  // A retry would have shown its status and cleared it.
  EXPECT_TRUE(Recorded().status.empty());
  EXPECT_TRUE(Recorded().boxes.empty());
  holder.Release();
  EXPECT_TRUE(Exists(path));
}

TEST_F(FileIo, MissingFilesAreQuiet) {
  std::string path = dir_ + "missing.txt";
  EXPECT_EQ(fopen_r(path.c_str(), 0), nullptr);
  EXPECT_TRUE(Recorded().boxes.empty());
  EXPECT_EQ(filetime(path.c_str()), static_cast<time_t>(-1));
  EXPECT_EQ(filesize(path.c_str()), 0);
}

// A path too long for the system is refused; the box that says so comes
// only when the caller did not ask for quiet and someone is there to see it.
TEST_F(FileIo, PathTooLongWarnsOnlyWhenNotQuietAndAttended) {
  std::string path = dir_ + std::string(320, 'a') + ".txt";
  struct Case {
    int flags;
    bool unattended;
    bool box;
  } cases[] = {{0, false, true}, {FO_QUIET, false, false}, {0, true, false}, {FO_QUIET, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " unattended " << c.unattended);
    Recorded() = UiRecord{};
    g_app.unattended = c.unattended;
    EXPECT_EQ(fopen_r(path.c_str(), c.flags), nullptr);
    EXPECT_EQ(fopen_w(path.c_str(), c.flags), nullptr);
    g_app.unattended = false;
    EXPECT_EQ(Recorded().boxes.size(), c.box ? 2u : 0u);
  }
}

TEST_F(FileIo, TableGrowsPastAHundredStreamsAndClosesThemAll) {
  std::vector<FILE*> streams;
  for (int i = 0; i < 105; ++i) {
    std::string path = dir_ + "f" + std::to_string(i) + ".tmp";
    FILE* f = fopen_wtemp(path.c_str(), 0);
    ASSERT_NE(f, nullptr) << i;
    streams.push_back(f);
  }
  EXPECT_EQ(OpenFileCount(), 105);
  for (FILE* f : streams) fileclose(f);
  EXPECT_EQ(OpenFileCount(), 0);
  EXPECT_TRUE(Recorded().boxes.empty());
  for (int i = 0; i < 105; ++i) EXPECT_FALSE(Exists(dir_ + "f" + std::to_string(i) + ".tmp")) << i;
}

TEST_F(FileIo, ClosingTwiceIsReported) {
  std::string path = dir_ + "twice.txt";
  FILE* f = fopen_w(path.c_str(), 0);
  ASSERT_NE(f, nullptr);
  fileclose(f);
  EXPECT_TRUE(Recorded().boxes.empty());
  fileclose(f);
  ASSERT_EQ(Recorded().boxes.size(), 1u);
  EXPECT_EQ(Recorded().boxes[0], "Internal error: attempting to close file twice");
  fileclose(nullptr);
  EXPECT_EQ(Recorded().boxes.size(), 1u);
}

TEST_F(FileIo, UserLockFileBesideTheUserFileOrInTheDataDirectory) {
  std::string sub = dir_ + "users\\";
  CreateDirectoryA(sub.c_str(), nullptr);
  FILE* a = openuserlock((sub + "jane.usr").c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(Exists(sub + "jane.ulk"));
  FILE* again = openuserlock((sub + "jane.usr").c_str());
  EXPECT_EQ(again, nullptr);  // the user is already active
  FILE* b = openuserlock("bob.usr");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(Exists(dir_ + "bob.ulk"));
  fileclose(a);
  fileclose(b);
  EXPECT_FALSE(Exists(sub + "jane.ulk"));
  EXPECT_FALSE(Exists(dir_ + "bob.ulk"));
  EXPECT_TRUE(Recorded().boxes.empty());
}

TEST_F(FileIo, TimesOfFilesPatternsAndDirectories) {
  std::string a = dir_ + "stamp.txt";
  Touch(a, "12345");
  const time_t t = filetime(a.c_str());
  ASSERT_NE(t, static_cast<time_t>(-1));
  // A name with wild cards gives the time of the first file it matches.
  EXPECT_EQ(filetime((dir_ + "stamp.t?t").c_str()), t);
  EXPECT_EQ(filetime((dir_ + "*.txt").c_str()), t);
  EXPECT_EQ(filetime((dir_ + "*.none").c_str()), static_cast<time_t>(-1));
  // A directory has a time; named with a closing backslash it has none, as
  // callers that test for a file's presence have always been told.
  std::string sub = dir_ + "timed";
  ASSERT_EQ(makedir(sub.c_str()), 0);
  EXPECT_NE(filetime(sub.c_str()), static_cast<time_t>(-1));
  EXPECT_EQ(filetime((sub + "\\").c_str()), static_cast<time_t>(-1));
  EXPECT_EQ(filetime((dir_ + "gone.txt").c_str()), static_cast<time_t>(-1));

  // A stamp tells a file's change of size or time, and its absence.
  const FileStamp first = FileStamp::Of(a.c_str());
  EXPECT_TRUE(first.present);
  EXPECT_EQ(first.sizeLow, 5u);
  EXPECT_TRUE(FileStamp::Of(a.c_str()) == first);
  EXPECT_FALSE(first.Settled()) << "written just now";
  Touch(a, "123456");
  EXPECT_FALSE(FileStamp::Of(a.c_str()) == first);
  FileStamp gone = FileStamp::Of((dir_ + "gone.txt").c_str());
  EXPECT_FALSE(gone.present);
  EXPECT_TRUE(gone.Settled());
  FileStamp old = first;
  old.written.dwHighDateTime -= 1;  // about seven minutes earlier
  EXPECT_TRUE(old.Settled());
}

TEST_F(FileIo, EraseRenameDirectoriesAndTimes) {
  std::string a = dir_ + "a.txt", b = dir_ + "b.txt";
  Touch(a, "12345");
  EXPECT_EQ(filesize(a.c_str()), 5);
  time_t t = filetime(a.c_str());
  EXPECT_NE(t, static_cast<time_t>(-1));
  EXPECT_LE(std::abs(static_cast<long>(t - time(nullptr))), 120L);
  EXPECT_EQ(filerename(a.c_str(), b.c_str()), 0);
  EXPECT_EQ(EraseFile(b.c_str()), 0);
  EXPECT_EQ(EraseFile(b.c_str()), -1);
  std::string d = dir_ + "sub";
  EXPECT_EQ(makedir(d.c_str()), 0);
  EXPECT_EQ(changedir(d.c_str()), 0);
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  EXPECT_EQ(lstrcmpiA(cwd, d.c_str()), 0);
  EXPECT_EQ(changedir(dir_.c_str()), 0);  // trailing backslash removed
  EXPECT_EQ(removedir(d.c_str()), 0);
}

TEST_F(FileIo, NormalisePathTable) {
  char out[MAX_PATH];
  EXPECT_EQ(NormalisePath("C:\\Data\\CONF.WW", out, sizeof out), 0);
  EXPECT_STREQ(out, "c:\\data\\conf.ww");

  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  EXPECT_EQ(NormalisePath("\\Pelmora\\X", out, sizeof out), 0);
  EXPECT_EQ(out[0], static_cast<char>(tolower(self[0])));
  EXPECT_STREQ(out + 1, ":\\pelmora\\x");

  char computer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof computer;
  ASSERT_TRUE(GetComputerNameA(computer, &size));
  std::string own = std::string("\\\\") + computer + "\\share\\dir\\file.txt";
  EXPECT_EQ(NormalisePath(own.c_str(), out, sizeof out), 0);
  EXPECT_STREQ(out, "\\dir\\file.txt");

  auto saved = g_fileIoHooks.getNetConnection;
  g_fileIoHooks.getNetConnection = [](const char* local, char* remote, DWORD*) -> DWORD {
    if (local[0] != 'Q') return ERROR_NOT_CONNECTED;
    lstrcpyA(remote, "\\\\FILESERVER\\Mail");
    return NO_ERROR;
  };
  EXPECT_EQ(NormalisePath("\\\\fileserver\\mail\\Users\\x.usr", out, sizeof out), 0);
  EXPECT_STREQ(out, "q:\\users\\x.usr");
  EXPECT_EQ(NormalisePath("\\\\other\\share\\y", out, sizeof out), 0);
  EXPECT_STREQ(out, "\\\\other\\share\\y");
  g_fileIoHooks.getNetConnection = saved;

  // Below the data directory the directory keeps its own spelling, and only
  // the names below it fold; a directory that merely starts alike folds whole.
  char savedDataDir[sizeof g_app.dataDir];
  lstrcpynA(savedDataDir, g_app.dataDir, sizeof savedDataDir);
  lstrcpynA(g_app.dataDir, "C:\\Users\\Pat\\Pelmora\\", sizeof g_app.dataDir);
  const struct {
    const char* path;
    const char* normal;
  } below[] = {
      {"c:\\USERS\\pat\\pelmora\\Quorl\\Chat\\General.IND", "C:\\Users\\Pat\\Pelmora\\quorl\\chat\\general.ind"},
      {"C:\\Users\\Pat\\Pelmora\\CONF.WW", "C:\\Users\\Pat\\Pelmora\\conf.ww"},
      {"C:\\Users\\Pat\\Pelmora\\", "C:\\Users\\Pat\\Pelmora\\"},
      {"C:\\Users\\Pat\\PelmoraOld\\conf.ww", "c:\\users\\pat\\pelmoraold\\conf.ww"},
      {"C:\\Users\\Pat\\Pelmora", "c:\\users\\pat\\pelmora"},
      {"D:\\Users\\Pat\\Pelmora\\conf.ww", "d:\\users\\pat\\pelmora\\conf.ww"},
  };
  for (const auto& c : below) {
    EXPECT_EQ(NormalisePath(c.path, out, sizeof out), 0) << c.path;
    EXPECT_STREQ(out, c.normal) << c.path;
  }
  lstrcpynA(g_app.dataDir, savedDataDir, sizeof g_app.dataDir);

  // Too long for the caller's buffer, or for any path: nothing, never a cut
  // path that names another file.
  char small[8];
  EXPECT_EQ(NormalisePath("C:\\data\\conf.ww", small, sizeof small), 1);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(NormalisePath("C:\\x", small, sizeof small), 0);
  EXPECT_STREQ(small, "c:\\x");
  std::string huge = "C:\\" + std::string(MAX_PATH, 'a');
  EXPECT_EQ(NormalisePath(huge.c_str(), out, sizeof out), 1);
  EXPECT_STREQ(out, "");
}

// A network name that cannot be expanded, because the computer's name is
// unknown, is reported once and the open goes on with the path as it stands.
// "\\?\" names a local file as a network form does, so the open can succeed.
TEST_F(FileIo, UnknownComputerNameWarnsAndOpensThePathAsItStands) {
  std::string path = dir_ + "Shared.txt";
  Touch(path, "kept");
  const std::string network = "\\\\?\\" + path;
  auto saved = g_fileIoHooks.getComputerName;
  g_fileIoHooks.getComputerName = [](char*, DWORD*) -> BOOL { return FALSE; };

  char out[MAX_PATH];
  EXPECT_EQ(NormalisePath(network.c_str(), out, sizeof out), 1);
  std::string lower = network;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(lower, out);

  FILE* f = fopen_r(network.c_str(), FO_BINARY);
  g_fileIoHooks.getComputerName = saved;
  ASSERT_NE(f, nullptr);
  char text[8] = "";
  EXPECT_EQ(std::fread(text, 1, 4, f), 4u);
  EXPECT_STREQ(text, "kept");
  fileclose(f);
  ASSERT_EQ(Recorded().boxes.size(), 1u);
  EXPECT_EQ(Recorded().boxes[0], "Unable to find path: " + network + ".\n\nUse Explorer to connect to network device.");

  // With the name known again, the same path expands and opens without a box.
  f = fopen_r(network.c_str(), FO_BINARY);
  ASSERT_NE(f, nullptr);
  fileclose(f);
  EXPECT_EQ(Recorded().boxes.size(), 1u);
}

// The file-error box names the file as the caller gave it; the open itself
// goes to the folded path.
TEST_F(FileIo, FileErrorBoxNamesThePathAsGiven) {
  const std::string path = dir_ + "Exists.DAT";
  Touch(path);
  FILE* f = fileopen(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL, "w", 0);
  EXPECT_EQ(f, nullptr);
  ASSERT_EQ(Recorded().boxes.size(), 1u);
  EXPECT_EQ(Recorded().boxes[0], path + ": File error " + std::to_string(EEXIST));
  EXPECT_EQ(fileopen(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL, "w", LOCK_QUIET), nullptr);
  EXPECT_EQ(Recorded().boxes.size(), 1u);  // quiet: no box
}

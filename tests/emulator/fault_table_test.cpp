// Each processor fault a Windows program can meet raises the exception code
// Windows gives it, and the ones a program may go on from let it go on. Under
// a user-mode emulator this rests on the trap number the emulator hands Wine
// (tests/emulator/trap_number.c).
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

struct Fault {
  const char* name;
  const char* expected;  // what fault_child writes, or how it starts
};

const Fault kFaults[] = {
    {"null-read", "c0000005 0\n"},
    {"null-write", "c0000005 1\n"},
    {"read-only-write", "c0000005 1\n"},
    {"divide-by-zero", "c0000094 0\n"},
    {"guard-page", "80000001 1\nresumed\nno fault\n"},
    {"execute-data", "c0000005 8\n"},
    {"illegal-instruction", "c000001d 0\n"},
    {"breakpoint", "80000003 0\nresumed\nno fault\n"},
    {"privileged-instruction", "c0000096 0\n"},
    // The access that overflows is the stack probe's read-and-write, which an
    // emulator may fault as its read: only the code is compared.
    {"stack-overflow", "c00000fd "},
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FaultTable, EachFaultRaisesTheExceptionWindowsGives) {
  testfs::TempDir dir;
  // All at once: a process start is slow under an emulator.
  std::vector<PROCESS_INFORMATION> running;
  for (const Fault& fault : kFaults) {
    std::string out = dir.path() + fault.name + ".txt";
    std::string command = std::string("\"") + FAULT_CHILD_EXE + "\" " + fault.name + " \"" + out + "\"";
    PROCESS_INFORMATION process = {};
    std::string error = testproc::Launch(FAULT_CHILD_EXE, command, 0, nullptr, &process);
    ASSERT_EQ(error, "") << fault.name;
    running.push_back(process);
  }
  for (size_t i = 0; i < running.size(); ++i) {
    EXPECT_EQ(WaitForSingleObject(running[i].hProcess, testtime::Scaled(60000)), WAIT_OBJECT_0) << kFaults[i].name;
    CloseHandle(running[i].hThread);
    CloseHandle(running[i].hProcess);
  }
  for (const Fault& fault : kFaults) {
    const std::string written = ReadAll(dir.path() + fault.name + ".txt");
    const std::string expected = fault.expected;
    if (expected.back() == '\n') {
      EXPECT_EQ(written, expected) << fault.name;
    } else {
      EXPECT_EQ(written.substr(0, expected.size()), expected) << fault.name;
    }
  }
}

// Under the emulator Wine's device service (winedevice.exe, which hosts the
// mount manager and the network proxy) dies at start; what the program asks
// of drives (free space before a prune or a save, the network name of a
// drive) is answered without it.
TEST(FaultTable, DriveQueriesOfTheProgramNeedNoDeviceService) {
  testfs::TempDir dir;
  ULARGE_INTEGER available = {}, total = {}, free = {};
  ASSERT_TRUE(GetDiskFreeSpaceExA(dir.path().c_str(), &available, &total, &free)) << GetLastError();
  EXPECT_GT(total.QuadPart, 0u);
  DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
  const std::string root = dir.path().substr(0, 3);
  ASSERT_TRUE(GetDiskFreeSpaceA(root.c_str(), &sectors, &bytes, &freeClusters, &clusters)) << GetLastError();
  EXPECT_GT(clusters, 0u);
  char remote[MAX_PATH] = "";
  DWORD size = sizeof remote;
  const std::string drive = dir.path().substr(0, 2);
  // A local drive has no network name: an answer, not a wait.
  EXPECT_NE(WNetGetConnectionA(drive.c_str(), remote, &size), static_cast<DWORD>(NO_ERROR));
}

}  // namespace

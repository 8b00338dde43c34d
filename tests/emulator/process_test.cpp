// A process keeps what Windows gives a 32-bit one: each thread its own thread
// block while others start, sleep and end beside it (a reindex starts its
// readers so), and the 2 GB of address space below the system's half. Under
// a user-mode emulator both rest on the emulator (scripts/build-qemu.sh).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

struct Worker {
  DWORD id = 0;
  DWORD slot = 0;
  std::atomic<int>* wrong = nullptr;
};

// Sleeping hands the thread back to the system and a signal may come back
// to it: each time the thread block it finds must still be its own.
void SleepAndCheck(const Worker& worker, void* mine) {
  for (int i = 0; i < 20; ++i) {
    Sleep(10);
    if (TlsGetValue(worker.slot) != mine || GetCurrentThreadId() != worker.id) ++*worker.wrong;
  }
}

DWORD WINAPI RunWorker(void* arg) {
  Worker* worker = static_cast<Worker*>(arg);
  worker->id = GetCurrentThreadId();
  TlsSetValue(worker->slot, worker);
  SleepAndCheck(*worker, worker);
  return 0;
}

TEST(EmulatedProcess, ThreadsStartedTogetherEachKeepTheirOwnThreadBlock) {
  const DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  std::atomic<int> wrong{0};
  // Rounds of threads that start and end, so a thread's set-up and its
  // ending both happen while others run.
  for (int round = 0; round < 3; ++round) {
    std::vector<Worker> workers(4);
    std::vector<HANDLE> threads;
    for (Worker& worker : workers) {
      worker.slot = slot;
      worker.wrong = &wrong;
      HANDLE thread = CreateThread(nullptr, 0, RunWorker, &worker, 0, nullptr);
      ASSERT_NE(thread, nullptr) << GetLastError();
      threads.push_back(thread);
    }
    Worker main;
    main.id = GetCurrentThreadId();
    main.slot = slot;
    main.wrong = &wrong;
    TlsSetValue(slot, &main);
    SleepAndCheck(main, &main);
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, 60000),
              WAIT_OBJECT_0);
    for (HANDLE thread : threads) CloseHandle(thread);
  }
  TlsFree(slot);
  EXPECT_EQ(wrong.load(), 0) << "a thread found another thread's block";
}

TEST(EmulatedProcess, ReservesAtLeastOneAndAHalfGigabytes) {
  // In pieces, as a heap grows: where they lie is the system's choice (its
  // own libraries split the space), how much there is is the process's.
  const SIZE_T piece = 16u << 20;
  const SIZE_T wanted = SIZE_T(1536) << 20;
  std::vector<void*> reserved;
  SIZE_T total = 0;
  while (total < wanted) {
    void* p = VirtualAlloc(nullptr, piece, MEM_RESERVE, PAGE_NOACCESS);
    if (!p) break;
    reserved.push_back(p);
    total += piece;
  }
  // And what is reserved can be used.
  for (void* p : reserved) {
    char* page = static_cast<char*>(VirtualAlloc(p, 4096, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(page, nullptr) << p;
    page[0] = 1;
  }
  for (void* p : reserved) VirtualFree(p, 0, MEM_RELEASE);
  EXPECT_GE(total >> 20, wanted >> 20);
}

}  // namespace

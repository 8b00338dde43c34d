// Commits one processor fault, named on its command line, and writes what the
// system made of it to the file that follows: the exception code and the
// first parameter (for an access violation: 0 read, 1 write, 8 execute),
// then "resumed" when the program could go on after it.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

HANDLE g_out = INVALID_HANDLE_VALUE;
bool g_resume = false;

void Say(const char* text) {
  DWORD written = 0;
  WriteFile(g_out, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

LONG CALLBACK OnFault(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  char line[64];
  unsigned long first = record->NumberParameters > 0 ? static_cast<unsigned long>(record->ExceptionInformation[0]) : 0;
  std::snprintf(line, sizeof line, "%08lx %lu\n", static_cast<unsigned long>(record->ExceptionCode), first);
  Say(line);
  if (g_resume) {
    g_resume = false;
    // The system leaves a breakpoint's context at the instruction itself.
    if (record->ExceptionCode == EXCEPTION_BREAKPOINT) {
#ifdef _WIN64
      pointers->ContextRecord->Rip += 1;
#else
      pointers->ContextRecord->Eip += 1;
#endif
    }
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  FlushFileBuffers(g_out);
  TerminateProcess(GetCurrentProcess(), 0);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Deeper until the stack runs out; the limit only keeps the compiler from
// calling the recursion endless.
int Recurse(volatile char* previous, unsigned depth) {
  volatile char frame[4096];
  frame[0] = previous ? previous[0] : 1;
  if (depth == 0) return frame[0];
  return Recurse(frame, depth - 1) + frame[1];
}

void Commit(const char* fault) {
  volatile int zero = 0;
  if (!std::strcmp(fault, "null-read")) {
    volatile int value = *static_cast<volatile int*>(nullptr);
    (void)value;
  } else if (!std::strcmp(fault, "null-write")) {
    *static_cast<volatile int*>(nullptr) = 1;
  } else if (!std::strcmp(fault, "read-only-write")) {
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY);
    *static_cast<volatile int*>(page) = 1;
  } else if (!std::strcmp(fault, "divide-by-zero")) {
    volatile int value = 7 / zero;
    (void)value;
  } else if (!std::strcmp(fault, "guard-page")) {
    // The first touch raises the guard-page exception and lifts the guard;
    // the same touch made again then succeeds.
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE | PAGE_GUARD);
    g_resume = true;
    static_cast<volatile char*>(page)[0] = 1;
    if (static_cast<volatile char*>(page)[0] == 1) Say("resumed\n");
  } else if (!std::strcmp(fault, "execute-data")) {
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    static_cast<unsigned char*>(page)[0] = 0xC3;  // ret
    reinterpret_cast<void (*)()>(page)();
  } else if (!std::strcmp(fault, "illegal-instruction")) {
    __asm__ volatile("ud2");
  } else if (!std::strcmp(fault, "breakpoint")) {
    // A debugger's breakpoint: after it the program goes on.
    g_resume = true;
    __asm__ volatile("int3");
    Say("resumed\n");
  } else if (!std::strcmp(fault, "privileged-instruction")) {
    __asm__ volatile("hlt");
  } else if (!std::strcmp(fault, "stack-overflow")) {
    Recurse(nullptr, 1u << 30);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  g_out = CreateFileA(argv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_out == INVALID_HANDLE_VALUE) return 3;
  AddVectoredExceptionHandler(1, OnFault);
  Commit(argv[1]);
  Say("no fault\n");
  CloseHandle(g_out);
  return 0;
}

/*
 * Gives tests a forked child whose SafeWriteHooks die by SIGKILL at a chosen point of a chosen
 * rewrite. The child's globals hold that point and rewrite number. CreateKillable counts each
 * rewrite as it opens a temp file, and WriteThenDie and MoveOrDie compare that count with the
 * chosen one. The parent only learns how the child ended. Elsewhere, both entry points report that
 * nothing can run.
 */
#include "tests/support/killed_write.h"

#include <cstdio>

#if defined(__unix__)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testkill {

const char* KillPointName(KillAt at) {
  return at == KillAt::MidWrite        ? "in the middle of writing"
         : at == KillAt::BeforeReplace ? "before the replace"
                                       : "after the replace";
}

#if defined(__unix__)

namespace {

KillAt g_killAt = KillAt::MidWrite;
int g_killRewrite = 1;
int g_rewrites = 0;

ssize_t WriteThenDie(void* cookie, const char* data, size_t size) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(cookie));
  // Half the buffer plus one byte is written (7 of 12), leaving the file partly new; a failed
  // write exits with 4 instead of the signal.
  if (g_rewrites == g_killRewrite && g_killAt == KillAt::MidWrite) {
    // Part of the buffer reaches the file, then the process is gone.
    if (write(fd, data, size / 2 + 1) < 0) _exit(4);
    raise(SIGKILL);
  }
  return write(fd, data, size);
}
int CloseFd(void* cookie) { return close(static_cast<int>(reinterpret_cast<intptr_t>(cookie))); }

FILE* CreateKillable(const char* temp) {
  ++g_rewrites;
  const int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return nullptr;
  cookie_io_functions_t io = {nullptr, WriteThenDie, nullptr, CloseFd};
  return fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), "w", io);
}

bool MoveOrDie(const char* from, const char* to) {
  // A rewrite that only moves a finished file opens no temp through these hooks, so its move
  // counts as rewrite 1.
  if (g_rewrites == 0) g_rewrites = 1;
  if (g_rewrites == g_killRewrite && g_killAt == KillAt::BeforeReplace) raise(SIGKILL);
  const bool moved = StdioMoveOver(from, to);
  if (g_rewrites == g_killRewrite && g_killAt == KillAt::AfterReplace) raise(SIGKILL);
  return moved;
}

const SafeWriteHooks kKillable = {CreateKillable, StdioCloseTemp, MoveOrDie, StdioEraseTemp};

}  // namespace

bool HasKilledWrites() { return true; }

bool KilledAt(KillAt at, int which, const std::function<void(const SafeWriteHooks&)>& run) {
  // Flushed before fork so the child does not write out the parent's pending stdio buffers a
  // second time.
  fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    g_killAt = at;
    g_killRewrite = which;
    g_rewrites = 0;
    run(kKillable);
    // A run that returns without being killed exits with 3, which the parent reports as false.
    _exit(3);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  // Only death by SIGKILL counts; a normal exit or any other signal gives false.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

#else

bool HasKilledWrites() { return false; }
bool KilledAt(KillAt, int, const std::function<void(const SafeWriteHooks&)>&) { return false; }

#endif

}  // namespace testkill

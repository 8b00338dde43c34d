/* Preloaded into the 32-bit Linux processes of Wine when they run under the
 * user-mode emulator. The emulator hands a fault's signal over with the trap
 * number in the signal context left at -1 and no instruction-fetch bit in the
 * error code; Wine decides from those two which Windows exception a fault is,
 * and with -1 it calls every access violation an illegal instruction and guard
 * pages stop working. Each fault signal handler the process installs is
 * wrapped: the trap number the processor would have given is put back from
 * the signal and its code before the handler runs. On real hardware the trap
 * number is never -1 and nothing is changed. Built for x86_64 it is empty: the
 * native programs these processes start (Wine's server) inherit the preload
 * and load it without a word. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stddef.h>
#include <sys/ucontext.h>

#ifdef __i386__

enum {
  TRAP_DIVIDE = 0,
  TRAP_SINGLE_STEP = 1,
  TRAP_BREAKPOINT = 3,
  TRAP_INVALID_OPCODE = 6,
  TRAP_PROTECTION = 13,
  TRAP_PAGE_FAULT = 14,
  TRAP_X87 = 16,
  TRAP_ALIGNMENT = 17,
  TRAP_SIMD = 19,
};
/* Page-fault error code bits, as the processor sets them; the emulator
 * gives the present and write bits. */
enum { ERR_USER = 0x4, ERR_FETCH = 0x10 };

typedef int (*sigaction_fn)(int, const struct sigaction*, struct sigaction*);
typedef void (*info_handler)(int, siginfo_t*, void*);

static info_handler wrapped[NSIG];

static int fault_signal(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE || sig == SIGTRAP;
}

static int trap_of(int sig, const siginfo_t* info, const ucontext_t* uc) {
  switch (sig) {
    case SIGSEGV:
      /* A general-protection fault (privileged instruction, bad selector)
       * comes from the kernel with no address; the rest are page faults. */
      return info->si_code == SI_KERNEL ? TRAP_PROTECTION : TRAP_PAGE_FAULT;
    case SIGBUS:
      return info->si_code == BUS_ADRALN ? TRAP_ALIGNMENT : TRAP_PAGE_FAULT;
    case SIGILL:
      return TRAP_INVALID_OPCODE;
    case SIGFPE:
      if (info->si_code == FPE_INTDIV || info->si_code == FPE_INTOVF) return TRAP_DIVIDE;
      /* An x87 fault leaves an unmasked exception pending in its status word;
       * otherwise it came from the SIMD unit. */
      if (uc->uc_mcontext.fpregs &&
          (uc->uc_mcontext.fpregs->sw & ~uc->uc_mcontext.fpregs->cw & 0x3f))
        return TRAP_X87;
      return TRAP_SIMD;
    case SIGTRAP:
      return info->si_code == TRAP_TRACE ? TRAP_SINGLE_STEP : TRAP_BREAKPOINT;
  }
  return -1;
}

static void fix_context(int sig, siginfo_t* info, void* context) {
  ucontext_t* uc = context;
  greg_t* regs = uc->uc_mcontext.gregs;
  if (regs[REG_TRAPNO] != -1) return;
  regs[REG_TRAPNO] = trap_of(sig, info, uc);
  if (regs[REG_TRAPNO] == TRAP_PAGE_FAULT) {
    greg_t err = regs[REG_ERR] | ERR_USER;
    /* A fault at the instruction pointer itself was the fetch. */
    if ((greg_t)(size_t)info->si_addr == regs[REG_EIP]) err |= ERR_FETCH;
    regs[REG_ERR] = err;
  }
}

static void trampoline(int sig, siginfo_t* info, void* context) {
  fix_context(sig, info, context);
  wrapped[sig](sig, info, context);
}

static sigaction_fn next_sigaction(void) {
  static sigaction_fn next;
  if (!next) next = (sigaction_fn)dlsym(RTLD_NEXT, "sigaction");
  return next;
}

int sigaction(int sig, const struct sigaction* act, struct sigaction* old) {
  sigaction_fn next = next_sigaction();
  if (sig <= 0 || sig >= NSIG || !fault_signal(sig)) return next(sig, act, old);
  struct sigaction mine;
  const struct sigaction* install = act;
  info_handler previous = wrapped[sig];
  if (act && (act->sa_flags & SA_SIGINFO) && act->sa_sigaction) {
    mine = *act;
    mine.sa_sigaction = trampoline;
    install = &mine;
    /* Known before the trampoline can run. */
    wrapped[sig] = act->sa_sigaction;
  }
  int result = next(sig, install, old);
  if (result != 0) {
    wrapped[sig] = previous;
    return result;
  }
  /* The caller sees its own handler, never the trampoline. */
  if (old && (old->sa_flags & SA_SIGINFO) && old->sa_sigaction == trampoline) old->sa_sigaction = previous;
  return 0;
}

#endif

// Start-up, the main loop and shutdown.
#pragma once
#include <windows.h>

#include "shell/cmdline.h"

// The whole program: WinMain's steps, the loop and the clean-up.
int RunProgram(HINSTANCE instance, const char* commandLine, int showState);
// Installs every subsystem's hook tables into the program, as start-up does.
void InstallProgramHooks();
struct ShellOps;
// The shell's own operations, built from its functions (g_shellOps).
ShellOps ShellOperations();
bool InitControlsAndAccelerators();
void ReadDataPath();
void ShutdownCleanup();
// Abandons the running command (or start-up) through the fatal-error guard.
[[noreturn]] void AbortCommand();

// The command line as start-up read it.
extern CommandLine g_commandLine;

// The 18 accelerator tables, by name.
struct AcceleratorTables {
  HACCEL modFlist, my, subscribe, flist, global, msgEd, nonmodal, status, review, bmk, connect, addr, sched, join,
      butJoin, res, view, ctrlTab;
};
extern AcceleratorTables g_accelerators;

// The main loop's parts.
int RunMessageLoop();
bool PreTranslateAppMessage(MSG* msg);
void RefreshFolders();
bool IsRefreshing();

// While one lives, message pumps dispatch nothing (the quit-seen flag), so
// that a folder refresh or switch is not entered again from a timer; an
// abandoned command puts the flag back too.
class NoNestedPumping {
 public:
  NoNestedPumping();
  ~NoNestedPumping();
  NoNestedPumping(const NoNestedPumping&) = delete;
  NoNestedPumping& operator=(const NoNestedPumping&) = delete;

 private:
  bool was_;
};

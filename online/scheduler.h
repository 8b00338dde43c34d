// Routine jobs run at connection time: the due jobs of a service become its
// outbasket actions. Win32.
#pragma once
#include <windows.h>

#include <string>

struct JobDate;

struct SchedulerHooks {
  // Today's local date.
  void (*now)(JobDate* date);
  // The service chooser under the prompt: the one the scheduler window is
  // for when no folder is current, and the one Reconstruct Service catches
  // up; "" when none is chosen.
  std::string (*selectService)(const char* prompt);
};
extern SchedulerHooks g_schedulerHooks;
extern const SchedulerHooks kDefaultSchedulerHooks;

// Queues the actions of the service's due jobs (Connect calls it per service).
void RunDueJobs(const char* service);
// Appends a user-defined job file of the service directory to the service's
// actions; a file of the earlier form is erased with a word to the user.
void CopyUserJob(const char* service, const char* file);
// Hands a job of the Jobs menu (1-10) to the scheduler program to run now,
// offering to start the program when it is not running.
void RunSchedulerJobNow(int job);

// The scheduler window "Kestle Gold" for the current folder's service
// (activated when open), and its handle while it is open.
void OpenSchedulerWindow();
HWND SchedulerWindowHandle();
// The script command chooser "Selscript": the chosen command's name; false
// when cancelled.
bool SelectScriptCommand(std::string* name);
struct WindowClassProcs;
// The window's class.
void AddSchedulerWindowClass(WindowClassProcs& procs);
struct OnlineOps;
void AddSchedulerWindowOperations(OnlineOps& ops);

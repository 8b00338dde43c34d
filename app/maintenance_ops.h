// The message base's maintenance (reindex, prune, delete and resign,
// statistics) as the commands and the command line start it. The shell's
// start-up builds the table from the message base's calls
// (MaintenanceOperations, shell/startup_win32.cpp) and installs it whole.
#pragma once
#include <windows.h>

#include "app/command_state.h"

#define PELMORA_MAINTENANCE_OPERATIONS(X)                     \
  X(void, RebuildMessageBase, (), ())                         \
  X(void, PruneMessageBase, (int interactive), (interactive)) \
  X(void, SetPruneDialog, (), ())                             \
  X(void, DoDelResign, (), ())                                \
  X(void, DoShowStats, (), ())

// "/build" and "/prune": without questions when unattended.
#define PELMORA_MAINTENANCE_QUERIES(X)  \
  X(void, rebuildAtStartup, (), void()) \
  X(void, pruneAtStartup, (), void())

struct MaintenanceOps {
  PELMORA_MAINTENANCE_OPERATIONS(PELMORA_OPS_MEMBER)
  PELMORA_MAINTENANCE_QUERIES(PELMORA_OPS_MEMBER)
};
extern MaintenanceOps g_maintenanceOps;
extern const MaintenanceOps kDefaultMaintenanceOps;

#define MAINTENANCE_OP_SET(name) (g_maintenanceOps.name != kDefaultMaintenanceOps.name)

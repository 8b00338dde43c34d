// The outbasket's and the connections' operations, as the shell and the
// browser reach them. Online builds the table (OnlineOperations) and
// start-up installs it whole.
#pragma once
#include <windows.h>

#include "app/command_state.h"

#define PELMORA_ONLINE_OPERATIONS(X)                              \
  X(void, OpenConnectWindow, (int how), (how))                    \
  X(void, ReconstructService, (int how), (how))                   \
  X(void, Review, (const char* service, int how), (service, how)) \
  X(void, OpenSchedulerWindow, (), ())                            \
  X(void, RunSchedulerJobNow, (int job), (job))                   \
  X(void, PostConnectRequest, (), ())                             \
  X(int, CommsSetupDialog, (const char* service, int session), (service, session))

#define PELMORA_ONLINE_QUERIES(X)                                                    \
  X(bool, TerminalConnectionRuns, (), false)                                         \
  /* unset, connecting says "Connecting is not available yet" */                     \
  X(void, connect, (int command, const char* services, long count), RefuseConnect()) \
  X(void, optimiseDials, (const char* target), void())                               \
  /* the connection animation's picture, 1 to 4; 0 when none runs */                 \
  X(int, terminalState, (), 0)

struct OnlineOps {
  PELMORA_ONLINE_OPERATIONS(PELMORA_OPS_MEMBER)
  PELMORA_ONLINE_QUERIES(PELMORA_OPS_MEMBER)
};
extern OnlineOps g_onlineOps;
extern const OnlineOps kDefaultOnlineOps;

#define ONLINE_OP_SET(name) (g_onlineOps.name != kDefaultOnlineOps.name)

void RefuseConnect();

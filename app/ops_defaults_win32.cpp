// The defaults of every subsystem's table of operations: an operation refuses
// the command being dispatched, a question answers as if its window or state
// were absent. Tests and the audit compare with them.
#include "app/browser_ops.h"
#include "app/compose_ops.h"
#include "app/online_ops.h"
#include "app/subscribe_ops.h"
#include "app/maintenance_ops.h"
#include "app/shell_ops.h"

#include "core/resstr.h"
#include "core/user_settings.h"
#include "resources/shell_ids.h"

// The user's settings know the current set and the sets' names.
int DefaultBookmarkSet() {
  return g_user.currentBookSet < BOOK_SET_COUNT ? static_cast<int>(g_user.currentBookSet) : 0;
}
const char* DefaultBookmarkSetName(int set) { return set >= 0 && set < BOOK_SET_COUNT ? g_bookSetNames[set] : ""; }
// Connections are not built: say so instead of pretending.
void RefuseConnect() { setstatusid(IDS_CONNECT_REFUSED); }

namespace {
PELMORA_BROWSER_OPERATIONS(PELMORA_OPS_REFUSING)
PELMORA_BROWSER_QUERIES(PELMORA_OPS_NEUTRAL)
PELMORA_COMPOSE_OPERATIONS(PELMORA_OPS_REFUSING)
PELMORA_COMPOSE_QUERIES(PELMORA_OPS_NEUTRAL)
PELMORA_ONLINE_OPERATIONS(PELMORA_OPS_REFUSING)
PELMORA_ONLINE_QUERIES(PELMORA_OPS_NEUTRAL)
PELMORA_SUBSCRIBE_OPERATIONS(PELMORA_OPS_REFUSING)
PELMORA_SUBSCRIBE_QUERIES(PELMORA_OPS_NEUTRAL)
PELMORA_MAINTENANCE_OPERATIONS(PELMORA_OPS_REFUSING)
PELMORA_MAINTENANCE_QUERIES(PELMORA_OPS_NEUTRAL)
PELMORA_SHELL_OPERATIONS(PELMORA_OPS_REFUSING)
PELMORA_SHELL_QUERIES(PELMORA_OPS_NEUTRAL)
}  // namespace

const BrowserOps kDefaultBrowserOps = {PELMORA_BROWSER_OPERATIONS(PELMORA_OPS_REFUSING_ENTRY)
                                           PELMORA_BROWSER_QUERIES(PELMORA_OPS_NEUTRAL_ENTRY)};
// A seam for the whole process, replaced by tests.
BrowserOps g_browserOps = kDefaultBrowserOps;

const ComposeOps kDefaultComposeOps = {PELMORA_COMPOSE_OPERATIONS(PELMORA_OPS_REFUSING_ENTRY)
                                           PELMORA_COMPOSE_QUERIES(PELMORA_OPS_NEUTRAL_ENTRY)};
// A seam for the whole process, replaced by tests.
ComposeOps g_composeOps = kDefaultComposeOps;

const OnlineOps kDefaultOnlineOps = {PELMORA_ONLINE_OPERATIONS(PELMORA_OPS_REFUSING_ENTRY)
                                         PELMORA_ONLINE_QUERIES(PELMORA_OPS_NEUTRAL_ENTRY)};
// A seam for the whole process, replaced by tests.
OnlineOps g_onlineOps = kDefaultOnlineOps;

const SubscribeOps kDefaultSubscribeOps = {PELMORA_SUBSCRIBE_OPERATIONS(PELMORA_OPS_REFUSING_ENTRY)
                                               PELMORA_SUBSCRIBE_QUERIES(PELMORA_OPS_NEUTRAL_ENTRY)};
// A seam for the whole process, replaced by tests.
SubscribeOps g_subscribeOps = kDefaultSubscribeOps;

const MaintenanceOps kDefaultMaintenanceOps = {PELMORA_MAINTENANCE_OPERATIONS(PELMORA_OPS_REFUSING_ENTRY)
                                                   PELMORA_MAINTENANCE_QUERIES(PELMORA_OPS_NEUTRAL_ENTRY)};
// A seam for the whole process, replaced by tests.
MaintenanceOps g_maintenanceOps = kDefaultMaintenanceOps;

const ShellOps kDefaultShellOps = {PELMORA_SHELL_OPERATIONS(PELMORA_OPS_REFUSING_ENTRY)
                                       PELMORA_SHELL_QUERIES(PELMORA_OPS_NEUTRAL_ENTRY)};
// A seam for the whole process, replaced by tests.
ShellOps g_shellOps = kDefaultShellOps;

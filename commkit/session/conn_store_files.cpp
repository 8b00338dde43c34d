// The toolbox's file calls where a rename replaces its target.
#include <cstdio>
#include <string>

#include "commkit/session/conn_store.h"

const SafeWriteHooks kToolboxSafeWriteHooks = kStdioSafeWriteHooks;

std::string StoreInstalledEntry() { return {}; }

char StorePathSeparator() { return '/'; }

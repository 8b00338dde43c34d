// The program rewrites through its own Windows calls.
#include "core/safe_write.h"

const SafeWriteHooks* SubscribeDefaultSafeWrite() { return &kDefaultSafeWriteHooks; }

// The native build rewrites through the C library.
#include "core/safe_write.h"

const SafeWriteHooks* SubscribeDefaultSafeWrite() { return &kStdioSafeWriteHooks; }

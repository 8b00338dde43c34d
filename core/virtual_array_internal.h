// What the virtual array's files share among themselves. Not for other modules.
#pragma once

#include "core/virtual_array.h"

namespace virtual_array_internal {

inline constexpr char kModule[] = "Virtar32";
inline constexpr char kAccessorModule[] = "virtar32";

// Unbinds every pointer of a buffer: their element is gone or moved away.
void DropLocks(VirtualArrayBuffer* buffer);

}  // namespace virtual_array_internal

// A rewrite killed for real: the operation runs in a forked child whose safe
// rewrite dies by SIGKILL in the middle of writing its new file, just before
// that file replaces the old one, or just after. Unix only (the child is
// forked); HasKilledWrites() says whether it can run here.
#pragma once
#include <functional>

#include "core/safe_write.h"

namespace testkill {

enum class KillAt { MidWrite, BeforeReplace, AfterReplace };
constexpr KillAt kKillPoints[] = {KillAt::MidWrite, KillAt::BeforeReplace, KillAt::AfterReplace};
const char* KillPointName(KillAt at);

bool HasKilledWrites();

// Runs `run` in a child given hooks that kill it at `at` of its `which`th
// rewrite (1 the first); true when the child died there by SIGKILL. A
// rewrite that only moves a complete file into place counts as one too.
bool KilledAt(KillAt at, int which, const std::function<void(const SafeWriteHooks&)>& run);

}  // namespace testkill

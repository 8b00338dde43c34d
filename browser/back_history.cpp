/*
 * Keeps up to kBackHistoryEntries shown (folder, number) pairs, with a position on the newest
 * entry Go Back can reach. Push drops everything after the position and appends the new pair.
 * GoBack moves the position back and reaches the program only through the hooks, which open
 * folders and select messages. While GoBack runs, moving_ is non-zero, so the Pushes caused by its
 * own selections are ignored.
 */
#include "browser/back_history.h"

#include <string>

#include "core/text1252.h"

namespace {
bool Same(const std::string& a, const char* b) { return SameText1252(a.c_str(), b ? b : ""); }
}  // namespace

void BackHistory::Push(const char* folder, long number) {
  if (moving_ || !folder || !*folder || number <= 0) return;
  if (position_ >= 0) {
    const BackHistoryEntry& at = entries_[static_cast<size_t>(position_)];
    if (Same(at.folder, folder) && at.number == number) return;
  }
  // At the cap, the oldest entry shifts out and the position stays on the last slot.
  if (position_ == kBackHistoryEntries - 1) {
    entries_.erase(entries_.begin());
  } else {
    ++position_;
  }
  entries_.resize(static_cast<size_t>(position_) + 1);
  entries_[static_cast<size_t>(position_)] = {folder, number};
}

void BackHistory::GoBack(const GoBackHooks& hooks) {
  if (position_ < 0) return;
  ++moving_;
  const std::string wasOpen = hooks.openFolder();
  {
    const BackHistoryEntry& at = entries_[static_cast<size_t>(position_)];
    // When the entry at the position is the message shown now, Go Back starts from the one below
    // it. Entry 0 is never stepped past here.
    if (position_ > 0 && Same(at.folder, wasOpen.c_str()) && at.number == hooks.shownNumber()) --position_;
  }
  for (;;) {
    const BackHistoryEntry entry = entries_[static_cast<size_t>(position_)];
    if (Same(entry.folder, hooks.openFolder())) {
      hooks.select(entry.number);
      break;
    }
    if (hooks.inFolderList(entry.folder.c_str()) && hooks.switchTo(entry.folder.c_str())) {
      hooks.select(entry.number);
      break;
    }
    if (position_ > 0) {
      --position_;
      continue;
    }
    // Nothing left to go back to: the reader stays where it was.
    if (!wasOpen.empty() && !Same(wasOpen, hooks.openFolder())) hooks.switchTo(wasOpen.c_str());
    break;
  }
  // The position ends one below the entry returned to. A run that finds nothing from entry 0
  // leaves it at -1, so Has becomes false.
  --position_;
  --moving_;
}

void BackHistory::Clear() {
  entries_.clear();
  position_ = -1;
}

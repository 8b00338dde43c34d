// The ghosts' defaults in the program: the data directory of the running
// instance, and the open topic's hooks.
#include "core/appstate.h"
#include "core/folder_names.h"
#include "msgbase/topic_open.h"
#include "online/ghosts.h"

namespace {
const char* OpenTopicName() { return OpenFolderNameOrNull(); }
const char* DataDirectory() { return g_app.dataDir; }
void NoRepaint() {}
}  // namespace

const GhostHooks kDefaultGhostHooks = {OpenTopicName, DataDirectory, GhostFileTime, GhostReadFile, NoRepaint};
// A seam for the whole process, replaced by tests.
GhostHooks g_ghostHooks = kDefaultGhostHooks;

void AddGhostTopicOpenHooks(TopicOpenHooks& hooks) {
  hooks.ghostsChanged = GhostsChanged;
  hooks.refreshGhosts = RefreshGhosts;
}

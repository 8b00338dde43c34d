// Reconstruct Service (1196): Quorl's catch-up script and its "recon"
// command, Dravenet's set-high actions. Win32.
#pragma once
#include <string>

struct ReconstructHooks {
  // The service chooser under the prompt; "" when cancelled (as the default
  // answers, which chooses none).
  std::string (*selectService)(const char* prompt);
};
extern ReconstructHooks g_reconstructHooks;
extern const ReconstructHooks kDefaultReconstructHooks;

void ReconstructService(int how);

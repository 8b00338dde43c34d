// Reconstruct Service (1196): Quorl's catch-up script and its "recon"
// command, Dravenet's set-high actions. Win32.
#pragma once

// The service is asked through the scheduler's chooser
// (`g_schedulerHooks.selectService`); "" chooses none.
void ReconstructService(int how);

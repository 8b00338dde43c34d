// A save killed for real under Windows: the test program starts itself again
// running one child test that saves over and over, and kills it by
// TerminateProcess once the child says it is saving, so the kill lands at any
// moment of a save. Windows only.
#pragma once

namespace testkill {

// In the parent: runs this program's test `childTest` (its full gtest name)
// and kills it once it called ChildIsSaving. Variables set with
// SetEnvironmentVariable before reach the child. False when the child ended
// or could not start first.
bool KillChildWhileSaving(const char* childTest);

// In the child: true when this run is a parent's child (else the child test
// skips itself).
bool IsKilledChild();
// In the child: tells the parent it may kill now.
void ChildIsSaving();

}  // namespace testkill

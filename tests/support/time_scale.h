// Deadlines of the tests that wait for programs, stretched where every
// program runs slower than the machine it is on: PELMORA_TIME_SCALE (a whole
// number, 1 when unset) multiplies them. The i686 stage under the user-mode
// emulator sets it. Portable.
#pragma once

namespace testtime {

unsigned long Scale();
unsigned long Scaled(unsigned long ms);
// A count of polls, stretched the same way.
int ScaledCount(int count);

}  // namespace testtime

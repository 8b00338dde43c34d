// File names that Windows opens as devices. Portable.
#pragma once

// True when a file name (no directory) names a device wherever it is put:
// "nul", "NUL.txt", "com1.tar.gz", "con .log", "aux." and the like. The
// device word is the name before its first dot, trailing blanks ignored,
// in any case: CON, PRN, AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM1 to COM9 and
// LPT1 to LPT9 (also with the superscript digits 1, 2 and 3).
bool IsDeviceFileName(const char* name);

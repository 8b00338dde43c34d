// The toolbox's settings files (dranet.ini) written as WritePrivateProfileString
// writes them, but whole or nothing: a kill or a full disk during a save leaves
// the old file, never a cut or empty one (core/profile_write.h).
#pragma once

// The same arguments and meaning as WritePrivateProfileStringA (a bare file
// name is in the Windows directory); nonzero once the change is on disk.
int ToolboxIniWrite(const char* section, const char* key, const char* value, const char* file);

#include "app/shell_state.h"

// The program's one frame and its windows, which every part reaches.
ShellWindows g_shell;

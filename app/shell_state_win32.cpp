#include "app/shell_state.h"

ShellWindows g_shell;

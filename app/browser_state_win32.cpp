#include "app/browser_state.h"

// The program's one browser: the menus, tools and other windows read its state.
BrowserState g_browser;

#include "app/browser_state.h"

BrowserState g_browser;

// FTTabCtrl, the program's tabbed-dialog control. The owning dialog adds pages
// by template name; the control copies each page's controls into the dialog
// and shows one page's set at a time.
#pragma once
#include <windows.h>

#include "app/tab_ctrl_messages.h"

bool RegisterTabCtrlClass();
void UnregisterTabCtrlClass();
// Registers the class; when that fails, leaves nothing registered.
bool TabCtrlModule(HINSTANCE instance);

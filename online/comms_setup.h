// The communication settings dialogs of the dial-up conferencing services
// and the phone directory their phone field picks from. Windows only.
#pragma once
#include <windows.h>

// Opens DvnComms for "dvn", else QuorlComms, on session (below 1: the first
// session that has a description); the dialog's result, 1 after OK.
int CommsSetupDialog(const char* service, int session);

// The phone directory over <data>phone.dir for the owner dialog, whose
// phone field (4110) it starts from with no file and fills on OK.
int OpenPhoneDirectory(HWND owner);

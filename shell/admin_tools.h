// Users and administration, add-on tools and keyboard macros: their commands
// installed into the dispatcher.
#pragma once
#include <windows.h>

void InstallUsers();
void InstallParticipants();
void InstallTools();
void InstallRules();
void InstallMacros();

// The user chooser: the buffer (20 bytes) receives the chosen name, empty when
// none was chosen or the choice was cancelled.
void SelectUser(char* buffer);

// The journal hooks' procedures as the system calls them while a macro records
// or plays.
LRESULT CALLBACK MacroRecordHook(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MacroPlaybackHook(int code, WPARAM wParam, LPARAM lParam);

// The Options dialog and the program's fonts made from the appearance table.
#pragma once
#include <windows.h>

// Runs the dialog on tab index page; -1 opens the page shown last.
void DoOptions(int page);
// True when a WM_COMMAND notification changes a control's value.
bool IsControlChange(HWND dialog, WPARAM wParam, HWND control);
// Moves the selected lines of a multi-selection list: deleted from `from`
// with remove, else copied before `to`'s selection (or appended).
void MoveListItems(HWND dialog, int fromList, int toList, bool remove);
// Makes the fonts of the appearance table anew and hands them to the windows.
void RebuildFonts();
// The weight-700 form RebuildFonts makes of appearance entry 0, 8 or 14;
// null for another entry or one without a face.
HFONT BoldItemFont(int entry);
void CreateSmallFonts();
void DeleteSmallFonts();
void DeleteProgramFonts();
// The Proxy Setup dialog over the frame.
void DoProxySetup();
// Create New Folder over the frame.
void NewFolder();
// Brings every Internet service directory to the newest configuration
// and list.ini (start-up's "/sync").
void SyncNetServiceConfig();
// The Select Service chooser: 0 with the chosen service in `service` ("" for
// local), -1 when cancelled or when no service qualifies (`service` kept).
// One qualifying service is chosen without showing the list.
int SelectService(const char* title, char* service, size_t size, int mode);
// Internet Setup for the service's section of the program's INI file: 1
// after OK stored it, 0 after Cancel.
int Net(const char* service);
// Comms Setup: the service asked for when none is given (its non-zero
// answer returned when cancelled), its connection settings opened with
// `session` (below 1: the first described), its settings loaded again.
int CommsSetup(const char* service, int session);
// The service directories Connect can reach (local left out).
int CountServicesBesideLocal();
struct UserSettingsHooks;
// The fonts rebuilt when the settings change.
void AddOptionsSettingsHooks(UserSettingsHooks& hooks);
struct ShellOps;
// The dialogs and the "/sync" rescan, in the shell's table.
void AddOptionsOperations(ShellOps& ops);

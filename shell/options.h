// The Options dialog and the program's fonts made from the appearance table.
#pragma once
#include <windows.h>

// Runs the dialog on tab index page; -1 opens the page shown last.
void DoOptions(int page);
// True when a WM_COMMAND notification changes a control's value.
bool IsControlChange(HWND dialog, WPARAM wParam, HWND control);
// Moves the selected lines of a multi-selection list: deleted from `from`
// with remove, else copied before `to`'s selection (or appended).
void MoveListItems(HWND dialog, int fromId, int toId, bool remove);
// Makes the fonts of the appearance table anew and hands them to the windows.
void RebuildFonts();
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
// Puts the dialogs and the font rebuild in the command and settings tables.
void InstallOptions();

// Users and administration, add-on tools and keyboard macros: their
// commands in the shell's table, and what they put in the lower tables.
#pragma once
#include <windows.h>

struct ShellOps;
struct ConnectHooks;
struct ModeratorListHooks;

// The user chooser behind the moderator list's, its table whole.
ModeratorListHooks ProgramModeratorListHooks();
// The tools' calls before and after a connection.
void AddToolConnectHooks(ConnectHooks& hooks);
// The author of the message the browser now shows, for the tools' context.
void ToolsMessageShown(const char* author);
void AddUserOperations(ShellOps& ops);
void AddParticipantOperations(ShellOps& ops);
void AddToolOperations(ShellOps& ops);
void AddRulesOperations(ShellOps& ops);
void AddMacroOperations(ShellOps& ops);

// The user chooser: the buffer (20 bytes) receives the chosen name, empty when
// none was chosen or the choice was cancelled.
void SelectUser(char* buffer);
// The logged-on Windows user's name into buffer (empty when it cannot be
// had); its length.
size_t GetWindowsUserName(char* buffer, size_t size);

// The journal hooks' procedures as the system calls them while a macro records
// or plays.
LRESULT CALLBACK MacroRecordHook(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MacroPlaybackHook(int code, WPARAM wParam, LPARAM lParam);

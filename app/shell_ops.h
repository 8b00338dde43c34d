// The shell's own operations (its dialogs, tools, macros, menus and toolbar,
// the active child), as the dispatcher and the lower subsystems reach them.
// The shell builds the table (ShellOperations, shell/startup.h) and start-up
// installs it whole.
#pragma once
#include <windows.h>

#include "app/command_state.h"

#define PELMORA_SHELL_OPERATIONS(X)                                          \
  X(void, AboutBox, (HWND owner), (owner))                                   \
  X(void, ShowImportQueue, (), ())                                           \
  X(void, ShowToolManager, (), ())                                           \
  X(int, CheckHotkey, (int value), (value))                                  \
  X(void, ToggleAdministrator, (), ())                                       \
  X(int, CommsSetup, (const char* service, int session), (service, session)) \
  X(void, EditUsers, (), ())                                                 \
  X(void, ShowWho, (), ())                                                   \
  X(void, DoParticipants, (), ())                                            \
  X(void, DoOptions, (int page), (page))                                     \
  X(void, ShowTips, (), ())                                                  \
  /* optional: the rules library is an outside DLL that may be absent */     \
  X(void, MessageRulesDialog, (int command), (command))                      \
  X(void, NewFolder, (), ())                                                 \
  X(void, ProxyDialog, (), ())                                               \
  X(void, MacroRecord, (), ())                                               \
  X(void, PlayMacroFile, (const char* path), (path))                         \
  X(void, MacroLoad, (), ())                                                 \
  X(void, MacroSave, (), ())                                                 \
  X(void, MacroStartup, (), ())                                              \
  X(void, MoreMacros, (), ())

#define PELMORA_SHELL_QUERIES(X)                                \
  X(ActiveChild, ActiveChildKind, (), ActiveChild::None)        \
  X(HWND, WindowOf, (ActiveChild kind), nullptr)                \
  X(int, CountServices, (), 0)                                  \
  X(bool, StartupMacroSet, (), false)                           \
  X(bool, StartupFinished, (), true)                            \
  X(HBITMAP, GetToolBitmap, (const char* tool), nullptr)        \
  X(int, BuildToolsMenu, (HMENU menu), 0)                        \
  X(void, loadForumNames, (const char* service), void())        \
  /* add-on tools: true when a tool took the command */         \
  X(bool, checkTrap, (int command, LPARAM lParam), false)       \
  X(void, genericCall, (int flags, int event), void())          \
  X(bool, macroPlaying, (), false)                              \
  X(bool, macroRecording, (), false)                            \
  X(bool, macroLoaded, (), false)                               \
  X(void, rebuildAddonBitmaps, (), void())                      \
  X(void, openPortraitWindow, (), void())                       \
  X(HWND, portraitWindow, (), nullptr)                          \
  X(void, writeProtocolRegistrations, (), void())               \
  X(void, setToolbarState, (int command, bool enabled), void()) \
  X(void, repaintToolbar, (), void())                           \
  X(void, layoutToolbar, (), void())                            \
  /* the "/sync" rescan */                                      \
  X(void, rescanServiceDirs, (), void())                        \
  /* a long task's percentage on the status bar (0 ends it) */  \
  X(void, setStatusProgress, (int percent), void())             \
  /* the status bar's text while it shows one, else "" */       \
  X(const char*, statusBarText, (), "")

struct ShellOps {
  PELMORA_SHELL_OPERATIONS(PELMORA_OPS_MEMBER)
  PELMORA_SHELL_QUERIES(PELMORA_OPS_MEMBER)
};
extern ShellOps g_shellOps;
extern const ShellOps kDefaultShellOps;

#define SHELL_OP_SET(name) (g_shellOps.name != kDefaultShellOps.name)

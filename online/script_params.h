// The parameter dialog "PopupScript" of a script command: one row per value
// the command still needs, lists and choosers where the prompt asks for
// them, values pre-filled from the current message. Win32.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "online/script_template.h"

// The choosers and lists of other parts; a null entry leaves its button or
// list items out.
struct ScriptParamsHooks {
  // The forum's message sections chooser over `sections`; 1 on OK.
  int (*chooseForumSections)(std::string* sections, const char* forum);
  // The library chooser over `sections` (4096 bytes); 1 on OK.
  int (*chooseLibraries)(const char* folder, char* sections);
  // Fills a combo box with the folder's libraries ("Libraries Available").
  void (*loadLibraries)(HWND combo, const char* folder);
  // Fills a combo box with the folder's sections.
  void (*loadSections)(HWND combo, const char* folder);
  // The address book's names.
  void (*addressBookNames)(std::vector<std::string>* names);
  // The open-file prompt behind a file row's "Browse..." (path: 260 bytes).
  bool (*promptFile)(HWND owner, char* path);
  // The current message's lines up to its first empty line; false when there
  // is none.
  bool (*currentMessageStart)(std::string* text);
};
extern ScriptParamsHooks g_scriptParamsHooks;
extern const ScriptParamsHooks kDefaultScriptParamsHooks;

// ScriptCmdHooks::askParameters through the dialog: false on Cancel.
bool AskScriptParameters(const char* title, const std::vector<ScriptPrompt>& prompts, ScriptArgs* args,
                         std::string* section, std::string* message);

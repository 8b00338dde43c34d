// Run: a chosen file opened with the system's default action.
#include "browser/run_file.h"

#include <shellapi.h>

#include <cstdio>

#include "app/shell_state.h"
#include "core/resstr.h"
#include "core/system_helpers.h"

namespace {
bool Choose(char* path) { return PromptOpenFileName(g_shell.frame, "Run", path, "All Files (*.*)\0*.*\0", false); }
INT_PTR Open(const char* path) {
  // ShellExecuteA returns an HINSTANCE that holds an integer code. Values above 32 mean success,
  // and smaller values are error codes.
  return reinterpret_cast<INT_PTR>(ShellExecuteA(g_shell.frame, "open", path, nullptr, nullptr, SW_SHOWNORMAL));
}
}  // namespace

const RunFileHooks kDefaultRunFileHooks = {Choose, Open};
// A seam for the whole process, replaced by tests.
RunFileHooks g_runFileHooks = kDefaultRunFileHooks;

std::string RunFileError(INT_PTR result) {
  // For example, a result of 42 gives an empty string, SE_ERR_FNF (2) gives the not-found text,
  // and an unlisted code such as 8 gives "ShellExecute() error 8.".
  if (result > 32) return "";
  if (result == SE_ERR_NOASSOC)
    return "There is no application associated with this file.\n\nPlease run Explorer and choose Associate from "
           "the File menu to create an association.";
  if (result == SE_ERR_FNF || result == SE_ERR_PNF)
    return "%PROGRAM% cannot find the specified file (or one of its components).\n\nMake sure the path and "
           "filename are correct and that all required libraries are available.";
  char text[64];
  std::snprintf(text, sizeof text, "ShellExecute() error %d.", static_cast<int>(result));
  return text;
}

void RunFile() {
  char path[MAX_PATH] = "";
  // A cancelled chooser or an empty path does nothing.
  if (!g_runFileHooks.choose(path) || !path[0]) return;
  const std::string error = RunFileError(g_runFileHooks.open(path));
  if (!error.empty()) {
    char text[512];
    // The text is copied into a writable buffer so that ExpandTextMacros can replace %PROGRAM% in
    // place. Text beyond 511 characters is cut off.
    lstrcpynA(text, error.c_str(), sizeof text);
    ExpandTextMacros(text, sizeof text);
    msgwarn(text);
  }
}

// Run (1141): a chosen file opened with the system's default action.
#pragma once
#include <windows.h>

#include <string>

struct RunFileHooks {
  // The file chooser titled "Run"; false when cancelled.
  bool (*choose)(char* path);
  // ShellExecute's result for opening the file.
  INT_PTR (*open)(const char* path);
};
extern RunFileHooks g_runFileHooks;
extern const RunFileHooks kDefaultRunFileHooks;

// The text for ShellExecute's result, empty for success.
std::string RunFileError(INT_PTR result);
void RunFile();

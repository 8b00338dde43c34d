// Link registration in the registry: RegisterProtocols and the DefMailNews
// question. Windows only.
#pragma once
#include <windows.h>

#include <string>

#include "shell/protocol_registration.h"

// The registry and the question, replaced by tests.
struct RegistryHooks {
  void (*writeValue)(const RegistryValue& value);
  std::string (*readDefault)(RegistryRoot root, const char* key);
  INT_PTR (*askDefault)(HWND owner);  // the DefMailNews dialog: 1 for Yes, 0 for No
};
extern RegistryHooks g_registryHooks;
extern const RegistryHooks kDefaultRegistryHooks;

INT_PTR CALLBACK DefMailNewsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Writes the client keys; asks to become the default client when the
// setting says so, a user is there to answer and another program is.
void RegisterProtocols();
struct ShellOps;
void AddProtocolRegistrationOperations(ShellOps& ops);

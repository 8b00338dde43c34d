// The stand-in host (qvxhost.exe) on loopback TCP, started with a script of
// what it expects and answers; its log says what it heard.
#pragma once
#include <windows.h>

#include <string>

#include "fake_client.h"

struct StandInHost {
  TempDir dir;
  HANDLE process = nullptr;
  int tcpPort = 0;

  // Starts the host and waits for the port it listens on; false when it did
  // not start or never said its port.
  bool Start(const std::string& script);
  // The host's log holds the entry as a line of its own (waits up to 10 s, scaled).
  bool Heard(const std::string& entry);
  std::string Log();
  // Waits for the host to end its script, else ends it.
  ~StandInHost();
};

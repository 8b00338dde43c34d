// What the toolbox decides about dial-up networking, apart from the calls
// into the system: the texts of progress and failures, whether to dial
// again, and what ending the toolbox's use of a connection does.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kRasStateDone = 0x2000;
constexpr uint32_t kRasErrorNoEntry = 623;
constexpr uint32_t kRasErrorBusy = 676;
constexpr uint32_t kRasErrorNoAnswer = 678;

// Notice 769's progress text for a connection state; 0 sends nothing.
unsigned DunProgressText(uint32_t state);
// The toolbox's own text for a dial-up error; 0 when the system's text is
// shown after "Dial-Up Networking failed: ".
unsigned DunErrorText(uint32_t rasError);
// A failed attempt is followed by another: a busy line or no answer, not
// stopped by the client, with attempts left.
bool DunDialsAgain(uint32_t rasError, bool stoppedByClient, int attemptsLeft);

// The ForceDisconnect setting of the external applications.
enum class DunForce { Normal, Always, Never };
DunForce DunForceSetting(const char* text);

// A process other than this one counts as a user of the connection unless it
// is the shell or the dial-up program itself; the winsock module marks it.
bool DunProcessCounts(const char* programPath);
bool DunIsWinsockModule(const char* moduleName);

struct DunDisconnectFacts {
  bool connectionUp = false;      // a dial-up connection is active, whoever dialled it
  bool autodialMonitor = false;   // the system's autodial dialled it instead
  int otherUsers = 0;             // programs using winsock over it
  DunForce force = DunForce::Normal;
};

enum class DunDisconnectAction {
  Nothing,            // no connection is up: nothing to end
  HangUp,             // hang up the first active connection
  Ask,                // box 605: Yes hangs up, No keeps it
  Keep,               // keep it: record the linkwatch keys and start linkwatch.exe
  ReleaseMonitor,     // autodial with users: forget the monitor, stop the keep-alive
  DisconnectMonitor,  // autodial alone: ask the monitor to disconnect (1127), then forget it
};

DunDisconnectAction DunPlanDisconnect(const DunDisconnectFacts& facts);
// The user's answer to box 605.
DunDisconnectAction DunAfterAnswer(bool hangUp);

// Box 605's text: the introduction, one line per program, the question.
std::string DunDeferredText(const std::string& intro, const std::vector<std::string>& programs,
                            const std::string& question);

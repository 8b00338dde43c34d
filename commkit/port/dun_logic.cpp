#include "dun_logic.h"
#include "core/text1252.h"

#include <cctype>
#include <cstring>

namespace {
const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  return base;
}
}  // namespace

unsigned DunProgressText(uint32_t state) {
  switch (state) {
    case 2: return 600;
    case 19: return 601;
    case 14: return 602;
    default: return 0;
  }
}

unsigned DunErrorText(uint32_t rasError) {
  switch (rasError) {
    case 677: return 606;
    case 678: return 607;
    case 679: return 608;
    case 680: return 609;
    case 630: return 610;
    case 676: return 615;
    default: return 0;
  }
}

bool DunDialsAgain(uint32_t rasError, bool stoppedByClient, int attemptsLeft) {
  if (stoppedByClient || attemptsLeft <= 0) return false;
  return rasError == kRasErrorBusy || rasError == kRasErrorNoAnswer;
}

DunForce DunForceSetting(const char* text) {
  if (!text) return DunForce::Normal;
  if (SameText1252(text, "ALWAYS")) return DunForce::Always;
  if (SameText1252(text, "NEVER")) return DunForce::Never;
  return DunForce::Normal;
}

bool DunProcessCounts(const char* programPath) {
  if (!programPath) return false;
  const char* name = BaseName(programPath);
  return !SameText1252(name, "explorer.exe") && !SameText1252(name, "rnaapp.exe");
}

bool DunIsWinsockModule(const char* moduleName) { return moduleName && SameText1252(BaseName(moduleName), "WSOCK32.DLL"); }

DunDisconnectAction DunPlanDisconnect(const DunDisconnectFacts& facts) {
  if (facts.autodialMonitor)
    return facts.otherUsers > 0 ? DunDisconnectAction::ReleaseMonitor : DunDisconnectAction::DisconnectMonitor;
  // Without an autodial monitor the connection counts as the toolbox's own,
  // even one that was already up when it dialled.
  if (!facts.connectionUp) return DunDisconnectAction::Nothing;
  if (facts.otherUsers == 0) return DunDisconnectAction::HangUp;
  switch (facts.force) {
    case DunForce::Always: return DunDisconnectAction::HangUp;
    case DunForce::Never: return DunDisconnectAction::Keep;
    default: return DunDisconnectAction::Ask;
  }
}

DunDisconnectAction DunAfterAnswer(bool hangUp) {
  return hangUp ? DunDisconnectAction::HangUp : DunDisconnectAction::Keep;
}

std::string DunDeferredText(const std::string& intro, const std::vector<std::string>& programs,
                            const std::string& question) {
  std::string text = intro;
  for (const std::string& program : programs) text += program + "\n";
  text += "\n" + question;
  return text;
}

// What the join dialogs do with their answers: the counts read from their
// fields, the name a join takes, and the join itself. Portable.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "subscribe/subscribe_changes.h"

struct JoinChoice {
  bool full = true;           // full messages, else headers only
  bool lastMessages = false;  // "Retrieve last" N messages
  int32_t messages = 100;
  bool lastDays = false;  // Dravenet: the last N days
  int32_t days = 5;
  std::string handle;
};

// A count field's number; an empty or non-numeric field gives the fallback.
int32_t ReadCount(const char* text, int32_t fallback);
// The name a join takes from the typed text: trimmed, and cut at '/' unless
// the service is Quorl; a Dravenet forum loses its service prefix and case.
std::string JoinName(const SubscribeKind& kind, const char* typed);
// Whether a name can be written to confs.sel and a header: not empty, at
// most 100 characters, without blanks or tabs.
bool IsJoinableName(const std::string& name);

enum class JoinResult { Joined, BadName, NotRecorded };
// The "Join unlisted" dialog's OK. windowOnService: the subscribe window is
// open on this service, so a net newsgroup joins its list instead of the file.
// *listChanged is set when an entry was added to the window's list.
JoinResult JoinUnlisted(const SubscribeContext& context, const char* typed, const JoinChoice& choice,
                        bool windowOnService, bool* listChanged);
// The "Subscribe" dialog's OK for the window's selected entries.
void JoinSelected(const SubscribeContext& context, const std::vector<int>& indices, const JoinChoice& choice);

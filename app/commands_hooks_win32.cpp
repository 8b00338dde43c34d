// The default operations: each refuses the command being dispatched, so an
// operation of a subsystem not built yet says so instead of doing nothing.
#include "app/commands_hooks.h"

#include <cstdio>
#include <cstring>

#include "core/resstr.h"
#include "resources/menus_ids.h"

namespace {

// Each operation the macro generates reports the command being dispatched as refused, then returns
// a value-initialised result, which is zero, false or null for the scalar results.
#define PELMORA_REFUSING_OPERATION(result, name, params, args) \
  result Unavailable##name params {                            \
    RefuseNotAvailable(CurrentCommand());                      \
    return result();                                           \
  }
PELMORA_COMMAND_OPERATIONS(PELMORA_REFUSING_OPERATION)
#undef PELMORA_REFUSING_OPERATION

#define PELMORA_NEUTRAL_QUERY(result, name, params, neutral) \
  result Neutral##name params { return neutral; }
PELMORA_COMMAND_QUERIES(PELMORA_NEUTRAL_QUERY)
#undef PELMORA_NEUTRAL_QUERY

// "Reindex Folders" from the command's description, or its number.
void CommandName(int id, char* out, size_t size) {
  // For example "&Reindex Folders...\tAlt+R" gives "Reindex Folders": ampersands are dropped, the
  // copy stops at the tab, and trailing dots and spaces are trimmed. An id of zero or less, or an
  // empty text, gives "Command <id>".
  const char* text = id > 0 ? loadstr(id) : "";
  if (!text || !*text) {
    std::snprintf(out, size, "Command %d", id);
    return;
  }
  size_t n = 0;
  for (const char* p = text; *p && *p != '\t' && n + 1 < size; ++p)
    if (*p != '&') out[n++] = *p;
  while (n && (out[n - 1] == '.' || out[n - 1] == ' ')) --n;
  out[n] = 0;
}

int s_refusals = 0;
// Zero until SetCurrentCommand is called, so a refusal made before then names "Command 0".
int s_currentCommand = 0;

void RefuseWith(int textId, int id) {
  ++s_refusals;
  char name[96];
  CommandName(id, name, sizeof name);
  char text[200];
  // The resource text is the format and the command's name is its argument; the result is cut at
  // 199 characters.
  std::snprintf(text, sizeof text, loadstr(textId), name);
  setstatus(text);
}

}  // namespace

// Filled in the order of the two macro lists, operations first, then queries.
const CommandHooks kDefaultCommandHooks = {
#define PELMORA_DEFAULT_OPERATION(result, name, params, args) Unavailable##name,
    PELMORA_COMMAND_OPERATIONS(PELMORA_DEFAULT_OPERATION)
#undef PELMORA_DEFAULT_OPERATION
#define PELMORA_DEFAULT_QUERY(result, name, params, neutral) Neutral##name,
        PELMORA_COMMAND_QUERIES(PELMORA_DEFAULT_QUERY)
#undef PELMORA_DEFAULT_QUERY
};

CommandHooks g_commandHooks = kDefaultCommandHooks;

int CommandRefusals() { return s_refusals; }

int CurrentCommand() { return s_currentCommand; }
void SetCurrentCommand(int id) { s_currentCommand = id; }

void RefuseNotAvailable(int id) { RefuseWith(IDS_COMMAND_NOT_AVAILABLE, id); }
void RefuseNoRight(int id) { RefuseWith(IDS_COMMAND_NO_RIGHT, id); }

// The refusal of an operation not installed: a status text naming the command
// being dispatched, so it says so instead of doing nothing.
#include "app/command_state.h"

#include <cstdio>
#include <cstring>

#include "core/resstr.h"
#include "resources/menus_ids.h"

namespace {

// "Reindex Folders" from the command's description, or its number.
void CommandName(int id, char* out, size_t size) {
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

// One command is dispatched at a time in the process, whichever window sent it.
int s_refusals = 0;
int s_currentCommand = 0;

void RefuseWith(int textId, int id) {
  ++s_refusals;
  char name[96];
  CommandName(id, name, sizeof name);
  char text[200];
  std::snprintf(text, sizeof text, loadstr(textId), name);
  setstatus(text);
}

}  // namespace

int CommandRefusals() { return s_refusals; }

int CurrentCommand() { return s_currentCommand; }
void SetCurrentCommand(int id) { s_currentCommand = id; }

void RefuseNotAvailable(int id) { RefuseWith(IDS_COMMAND_NOT_AVAILABLE, id); }
void RefuseNoRight(int id) { RefuseWith(IDS_COMMAND_NO_RIGHT, id); }

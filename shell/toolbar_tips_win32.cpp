// The texts of the toolbar's tips; the pop-up that shows them is app/tool_tip.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/folder_names.h"
#include "core/ini.h"
#include "core/resstr.h"
#include "core/text1252.h"
#include "core/user_settings.h"
#include "resources/command_ids.h"
#include "shell/menus.h"
#include "shell/toolbar.h"

namespace {

// A menu text up to its tab, without "&".
void PlainMenuText(int id, char* out, size_t size) {
  MenuItemText(g_shell.mainMenu, id, out, static_cast<int>(size), true);
}

// The n-th bookmark set that has a name.
const char* NamedBookSet(int n) {
  // n counts from 1 over named sets only: with names in slots 0 and 2, n of 2 gives slot 2's name,
  // and an n past the last named set gives an empty string.
  for (int i = 0; i < BOOK_SET_COUNT; ++i)
    if (g_bookSetNames[i][0] && --n == 0) return g_bookSetNames[i];
  return "";
}

}  // namespace

// The tip's text for a command (empty: no tip).
void CommandTipText(int id, char* text, size_t size) {
  // Macro slots drop only a ".KBD" extension, matched by SameText1252, and the name is then
  // lowered and recased. Scheduled jobs take the Title of their section, numbered from 1, so the
  // first job reads "Scheduler Job1". Other commands with a glyph load the string at id +
  // IDM_TIP_OFFSET while tips are on, and the command's own string otherwise.
  text[0] = 0;
  if (id <= 0 || id == TOOLBAR_SEPARATOR) return;
  if (id >= IDM_MACRO_SLOT_FIRST && id <= IDM_MACRO_SLOT_LAST) {
    const char* path = g_menuState.macroSlots[id - IDM_MACRO_SLOT_FIRST];
    const char* file = std::strrchr(path, '\\');
    std::snprintf(text, size, "%s", file ? file + 1 : path);
    char* dot = std::strrchr(text, '.');
    if (dot && SameText1252(dot, ".KBD")) *dot = 0;
    StrLower1252(text);
    FixNameCase(text);  // shown as folder names are: "my_macro" is "My Macro"
  } else if (id >= IDM_TOOLBAR_BOOKMARK_SET_FIRST && id <= IDM_TOOLBAR_BOOKMARK_SET_LAST) {
    std::snprintf(text, size, "%s", NamedBookSet(id - IDM_TOOLBAR_BOOKMARK_SET_FIRST + 1));
  } else if (id >= IDM_FAVOURITE_FIRST && id <= IDM_FAVOURITE_LAST) {
    std::snprintf(text, size, "%s", g_favourites[id - IDM_FAVOURITE_FIRST]);
  } else if (id >= IDM_SEND_TO_FIRST && id <= IDM_SEND_TO_LAST) {
    std::snprintf(text, size, "Send to %s", g_favourites[id - IDM_SEND_TO_FIRST]);
  } else if (id >= IDM_SCHEDULED_JOB_FIRST && id <= IDM_SCHEDULED_JOB_LAST) {
    char section[32];
    std::snprintf(section, sizeof section, "Scheduler Job%d", id - IDM_SCHEDULED_JOB_FIRST + 1);
    const char* title = GetIniString(section, "Title");
    std::snprintf(text, size, "%s", title ? title : "");
  } else if (id >= IDM_TOOL_FIRST && id <= IDM_TOOL_LAST) {
    PlainMenuText(id, text, size);
  } else {
    bool glyph = std::strcmp(ToolbarGlyphName(id), "tspare") != 0;
    std::snprintf(text, size, "%s", loadstr(glyph && g_toolbarSettings.tips ? id + IDM_TIP_OFFSET : id));
  }
}

// With tips off the text goes to the status line instead of a pop-up; with tips on, an empty text
// removes the tip being shown.
void ShowCommandTip(int id, POINT point) {
  char text[256];
  CommandTipText(id, text, sizeof text);
  if (!g_toolbarSettings.tips) {
    setstatus(text);
    return;
  }
  if (!*text) {
    RemoveToolTip();
    return;
  }
  ShowToolTip(text, point.x, point.y);
}


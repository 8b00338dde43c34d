// The texts of the toolbar's tips; the pop-up that shows them is app/tool_tip.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/ini.h"
#include "core/resstr.h"
#include "core/user_settings.h"
#include "shell/menus.h"
#include "shell/toolbar.h"

namespace {

// A menu text up to its tab, without "&".
void PlainMenuText(int id, char* out, size_t size) {
  MenuItemText(g_shell.mainMenu, id, out, static_cast<int>(size), true);
}

// The n-th bookmark set that has a name.
const char* NamedBookSet(int n) {
  for (int i = 0; i < BOOK_SET_COUNT; ++i)
    if (g_bookSetNames[i][0] && --n == 0) return g_bookSetNames[i];
  return "";
}

}  // namespace

// The tip's text for a command (empty: no tip).
void CommandTipText(int id, char* text, size_t size) {
  text[0] = 0;
  if (id <= 0 || id == TOOLBAR_SEPARATOR) return;
  if (id >= 1264 && id <= 1282) {
    const char* path = g_menuState.macroSlots[id - 1264];
    const char* file = std::strrchr(path, '\\');
    std::snprintf(text, size, "%s", file ? file + 1 : path);
    char* dot = std::strrchr(text, '.');
    if (dot && lstrcmpiA(dot, ".KBD") == 0) *dot = 0;
    CharLowerA(text);
    if (*text) *text = static_cast<char>(toupper(static_cast<unsigned char>(*text)));
  } else if (id >= 1241 && id <= 1250) {
    std::snprintf(text, size, "%s", NamedBookSet(id - 1240));
  } else if (id >= 1477 && id <= 1486) {
    std::snprintf(text, size, "%s", g_favourites[id - 1477]);
  } else if (id >= 1876 && id <= 1885) {
    std::snprintf(text, size, "Send to %s", g_favourites[id - 1876]);
  } else if (id >= 1859 && id <= 1868) {
    char section[32];
    std::snprintf(section, sizeof section, "Scheduler Job%d", id - 1858);
    const char* title = GetIniString(section, "Title");
    std::snprintf(text, size, "%s", title ? title : "");
  } else if (id >= 1013 && id <= 1098) {
    PlainMenuText(id, text, size);
  } else {
    bool glyph = std::strcmp(ToolbarGlyphName(id), "tspare") != 0;
    std::snprintf(text, size, "%s", loadstr(glyph && g_toolbarSettings.tips ? id + 10000 : id));
  }
}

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


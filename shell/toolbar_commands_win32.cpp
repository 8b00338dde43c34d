// The command lists of the options dialog's Toolbar page: which commands are
// offered, and how each is drawn (glyph and name).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/shell_state.h"
#include "core/folder_names.h"
#include "core/resstr.h"
#include "core/user_settings.h"
#include "resources/command_ids.h"
#include "shell/menus.h"
#include "shell/toolbar.h"

namespace {

// The id goes in as the item itself and DrawCommandItem reads it back from itemData; this holds
// only while the list box is owner-drawn without strings.
void AddId(HWND list, int id) { SendMessageA(list, LB_ADDSTRING, 0, id); }

// Walks the menu depth first, descending into submenus instead of listing them. Separators (id
// below 1), the window-list and service-menu ranges, the short and no-header modes, and ids with
// every bit of 0xF000 set are left out. The full-header mode is listed as IDM_NEXT_HEADER_MODE, so
// the header modes appear as one command.
void AddMenuLevel(HWND list, HMENU menu) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      AddMenuLevel(list, sub);
      continue;
    }
    int id = static_cast<int>(GetMenuItemID(menu, i));
    if (id < 1 || (id >= IDM_WINDOW_LIST_FIRST && id <= IDM_WINDOW_LIST_LAST) ||
        (id >= IDM_SERVICE_MENU_FIRST && id <= IDM_SERVICE_MENU_LAST + 1) || id == IDM_HEADERS_SHORT ||
        id == IDM_HEADERS_NONE)
      continue;
    if ((id & 0xF000) == 0xF000) continue;
    AddId(list, id == IDM_HEADERS_FULL ? IDM_NEXT_HEADER_MODE : id);
  }
}

// Macro slots show the file name after the last backslash, cut at its last dot: "C:\m\daily.kbd"
// gives "daily". Tool and service items take their text from the main menu; any other id uses its
// string resource.
void SlotText(int id, char* text, size_t size) {
  text[0] = 0;
  if (id >= IDM_MACRO_SLOT_FIRST && id <= IDM_MACRO_SLOT_LAST) {
    const char* path = g_menuState.macroSlots[id - IDM_MACRO_SLOT_FIRST];
    const char* file = std::strrchr(path, '\\');
    std::snprintf(text, size, "%s", file ? file + 1 : path);
    if (char* dot = std::strrchr(text, '.')) *dot = 0;
  } else if (id >= IDM_FAVOURITE_FIRST && id <= IDM_FAVOURITE_LAST) {
    std::snprintf(text, size, "%s", g_favourites[id - IDM_FAVOURITE_FIRST]);
  } else if (id >= IDM_SEND_TO_FIRST && id <= IDM_SEND_TO_LAST) {
    std::snprintf(text, size, "Send to %s", g_favourites[id - IDM_SEND_TO_FIRST]);
  } else if ((id >= IDM_TOOL_FIRST && id <= IDM_TOOL_LAST) ||
             (id >= IDM_SERVICE_MENU_FIRST && id <= IDM_SERVICE_MENU_LAST + 1)) {
    MenuItemText(g_shell.mainMenu, id, text, static_cast<int>(size), true);
  } else {
    std::snprintf(text, size, "%s", loadstr(id));
  }
}

}  // namespace

// The separator comes first, then the menu's commands, then commands the menu lacks. With a null
// menu only the separator and these extras are listed, and the five moderator commands appear only
// while the current service is "dvn".
void AddMenuCommands(HWND list, HMENU menu) {
  AddId(list, TOOLBAR_SEPARATOR);
  if (menu) AddMenuLevel(list, menu);
  for (int id : {IDM_THREAD_PAGE_UP, IDM_THREAD_PAGE_DOWN, IDM_REFRESH_FOLDERS, IDM_ZOOM_THREAD_VIEW,
                 IDM_ZOOM_MESSAGE_VIEW, IDM_MIXED_VIEW})
    AddId(list, id);
  for (int id = IDM_TOOLBAR_BOOKMARK_SET_FIRST; id <= IDM_TOOLBAR_BOOKMARK_SET_LAST; ++id) AddId(list, id);
  AddId(list, IDM_MODIFY_MODERATORS_FLIST);
  if (iscurservice("dvn"))
    for (int id = IDM_MODERATOR_FIRST; id <= IDM_MODERATOR_FIRST + 4; ++id) AddId(list, id);
}

// An itemID of -1 means there is no item to draw, so nothing is drawn. The glyph is loaded and
// deleted on each draw, and the text starts 48 pixels in with large buttons, 30 otherwise.
void DrawCommandItem(const DRAWITEMSTRUCT* item) {
  if (item->itemID == static_cast<UINT>(-1)) return;
  int id = static_cast<int>(item->itemData);
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  bool selected = item->itemState & ODS_SELECTED;
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_WINDOWTEXT : COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_WINDOW : COLOR_WINDOWTEXT));
  if (id != TOOLBAR_SEPARATOR) {
    HBITMAP glyph = LoadToolbarGlyph(ToolbarGlyphName(id), false, false);
    DrawButtonFace(dc, glyph, r.left + 2, r.top + 2, false, true);
    if (glyph) DeleteObject(glyph);
  }
  char text[128];
  SlotText(id, text, sizeof text);
  RECT textRect = {r.left + (g_toolbarSettings.large ? 48 : 30), r.top, r.right, r.bottom};
  DrawTextA(dc, text, -1, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

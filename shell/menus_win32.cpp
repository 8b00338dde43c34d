// Building the main menu: load a set, delete what does not apply, expand the
// placeholders, tidy, check the titles, refresh the texts, install.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/browser_ops.h"
#include "app/compose_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "app/window_classes.h"
#include "core/appstate.h"
#include "core/folder_names.h"
#include "core/ini.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/service_dirs.h"
#include "core/user_settings.h"
#include "core/folder_paths.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"
#include "resources/menus_ids.h"
#include "shell/commands.h"
#include "shell/menus.h"
#include "shell/menus_model.h"

// The frame's one menu bar, which every window's commands update.
MenuState g_menuState;

namespace {

bool TopicOpen() { return g_topic.log != nullptr; }

// DeleteMenu by command also searches pop-ups and removes one match per call, so it repeats until
// no item with the id is left.
void DeleteAll(HMENU menu, int id) {
  while (DeleteMenu(menu, id, MF_BYCOMMAND)) {}
}
void DeleteEach(HMENU menu, std::initializer_list<int> ids) {
  for (int id : ids) DeleteAll(menu, id);
}

HMENU LoadMenuSet() {
  HMODULE module = StringModule();
  // Short menus ignore the test switch; a test set that fails to load falls back to the full set.
  if (!g_user.fullMenus) return LoadMenuA(module, "PL_SHORT");
  if (g_menuState.testMenuSet) {
    char name[32];
    std::snprintf(name, sizeof name, "PL_TEST%d", g_menuState.testMenuSet);
    if (HMENU test = LoadMenuA(module, name)) return test;
  }
  return LoadMenuA(module, "PL_FULL");
}

// Items that do not apply to the active window, the services and the rights.
void DeleteInapplicableItems(HMENU menu) {
  ActiveChild child = g_shellOps.ActiveChildKind();
  if (!TopicOpen() && !g_browserOps.MessageBaseOpen()) DeleteAll(menu, IDM_ADD_TO_ADDRESS_BOOK);
  // The editor keeps its editing items and loses the message-marking ones. Every other window
  // loses the editing items, with Cut and Paste kept only for the window kinds listed.
  if (child == ActiveChild::Editor) {
    DeleteEach(menu, {IDM_SAVE_AS, IDM_MARK_IGNORE, IDM_MARK_KEEP, IDM_MARK_DELETE, IDM_MARK_BOOKMARK, IDM_MARK_READ,
                      IDM_MARK_UNREAD, IDM_MARK_UNREAD_LOCK, IDM_PREVIOUS_MESSAGE});
  } else {
    if (child != ActiveChild::AddressBook && child != ActiveChild::Browser) DeleteAll(menu, IDM_CUT);
    if (child != ActiveChild::AddressBook && child != ActiveChild::MessageBase && child != ActiveChild::Browser &&
        child != ActiveChild::BookmarkManager)
      DeleteAll(menu, IDM_PASTE);
    DeleteEach(menu, {IDM_PASTE_AS_REFERENCE, IDM_PASTE_AS_QUOTED, IDM_CLEAR, IDM_SAVE_FOR_LATER,
                      IDM_SAVE_AS_BOILERPLATE, IDM_INSERT_BOILERPLATE, IDM_INSERT_USER_NOTE, IDM_INSERT_FILE,
                      IDM_SPELL_CHECK, IDM_PGP_ENCRYPTION, IDM_WORD_WRAP, IDM_UNDO});
  }
  // Service items go when none of the services that use them is installed; deleting an id that is
  // already gone does nothing.
  bool dvn = HaveDvn(), quorl = HaveQuorl(), local = HaveLocal(), net = HaveNet();
  if (!dvn && !quorl && !local)
    DeleteEach(menu, {IDM_GOTO_MESSAGE, IDM_GOTO_CURRENT_FILE_LIST, IDM_DOWNLOAD_FILE, IDM_UPLOAD_FILE});
  if (!dvn && !quorl) DeleteEach(menu, {IDM_REFRESH_FILE_LISTS, IDM_PLACE_SCRIPTS, IDM_RECONSTRUCT, IDM_JOIN_UNLISTED});
  if (!dvn && !quorl && !net) DeleteAll(menu, IDM_SET_ROUTINE);
  if (!net && !dvn) DeleteAll(menu, IDM_FETCH_FULL_MESSAGE);
  if (!dvn) DeleteAll(menu, IDM_POST_FAX);
  if (!net && !dvn && !quorl)
    DeleteEach(menu, {IDM_KILL_BY_AUTHOR, IDM_KILL_BY_SUBJECT, IDM_GET_BY_AUTHOR, IDM_GET_BY_SUBJECT,
                      IDM_REDIRECT_BY_AUTHOR, IDM_REDIRECT_BY_SUBJECT, IDM_EDIT_MESSAGE_RULES});
  if (!iscurservice("quorl")) DeleteEach(menu, {IDM_RESUMES, IDM_MY_RESUME});
  if (!g_composeOps.PgpSetUp()) DeleteAll(menu, IDM_PGP_ENCRYPTION);
  // Administrators lose the log-in item; everyone else loses the administrative ones.
  if (!HasRight(RIGHT_ADMINISTRATOR))
    DeleteEach(menu, {IDM_START_SCHEDULER, IDM_LOGOUT, IDM_CURRENTLY_USING, IDM_BROADCAST_MESSAGE, IDM_PRUNE_OPTIONS,
                      IDM_COMMS_SETUP, IDM_USERS, IDM_SET_ROUTINE, IDM_INSTALL_REMOVE});
  else
    DeleteAll(menu, IDM_LOGIN);
  if (!HasRight(RIGHT_MODERATOR)) DeleteEach(menu, {IDM_NEW_SERVICE, IDM_NEW_FOLDER});
  if (!HasRight(RIGHT_REVIEW)) DeleteAll(menu, IDM_REVIEW_OUTBASKET);
  if (!HasRight(RIGHT_PRUNE)) DeleteAll(menu, IDM_PRUNE_UNWANTED);
  if (!HasRight(RIGHT_REINDEX)) DeleteAll(menu, IDM_REINDEX_FOLDERS);
  if (!HasRight(RIGHT_RECONSTRUCT)) DeleteAll(menu, IDM_RECONSTRUCT);
  if (!HasRight(RIGHT_IMPORT)) DeleteAll(menu, IDM_IMPORT_MESSAGES);
  if (!HasRight(RIGHT_SUBSCRIBE)) DeleteEach(menu, {IDM_SUBSCRIBE, IDM_JOIN_UNLISTED});
  if (!HasRight(RIGHT_CONNECT)) DeleteEach(menu, {IDM_CONNECT, IDM_CONNECT_TO_ALL});
  if (!HasRight(RIGHT_CANCEL)) DeleteAll(menu, IDM_CANCEL_MESSAGE);
  if (!HasRight(RIGHT_KEEP_DELETE)) DeleteEach(menu, {IDM_MARK_KEEP, IDM_MARK_DELETE});
}

// Compares the top-level titles by position with the ';'-ended list. An extra item, a different
// title or a title left over all fail.
bool TitlesMatch(HMENU menu) {
  const char* expected = ExpectedMenuTitles();
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char title[41];
    GetMenuStringA(menu, i, title, sizeof title, MF_BYPOSITION);
    const char* end = std::strchr(expected, ';');
    if (!end) return false;
    if (std::strlen(title) != static_cast<size_t>(end - expected) || std::strncmp(title, expected, end - expected) != 0)
      return false;
    expected = end + 1;
  }
  return *expected == 0;
}

// The id and the number shown follow the slot, so an empty slot leaves a gap rather than shifting
// later favourites. The same number serves as the mnemonic and the Ctrl key.
void AppendFavourites(HMENU menu) {
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  for (int n = 1; n <= FAVOURITE_COUNT; ++n) {
    if (!g_favourites[n - 1][0]) continue;
    char name[FAVOURITE_MAX + 1];
    std::snprintf(name, sizeof name, "%s", g_favourites[n - 1]);
    FixNameCase(name);
    char text[160];
    FavouriteItemText(n, name, text, sizeof text);
    AppendMenuA(menu, MF_STRING, IDM_FAVOURITE_FIRST + n - 1, text);
  }
}

// Names go in here as stored. The separator appears only when some favourite was listed, and the
// any-folder item always ends the list.
void AppendSendTo(HMENU menu) {
  bool any = false;
  for (int n = 1; n <= FAVOURITE_COUNT; ++n) {
    if (!g_favourites[n - 1][0]) continue;
    char text[160];
    std::snprintf(text, sizeof text, "&%d %s", n, g_favourites[n - 1]);
    AppendMenuA(menu, MF_STRING, IDM_SEND_TO_FIRST + n - 1, text);
    any = true;
  }
  if (any) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, IDM_SEND_TO_ANY_FOLDER, loadstr(IDS_ANY_FOLDER));
}

// menu takes pop-ups, and into takes items and separators; both start as the menu itself.
struct ScriptWalk {
  HMENU menu;
  HMENU into;
};

// After a pop-up, every later item and separator goes into it; the walk never returns to the top
// level.
void AddScriptStep(const ScriptMenuStep& step, void* context) {
  ScriptWalk& walk = *static_cast<ScriptWalk*>(context);
  switch (step.kind) {
    case ScriptMenuStep::Separator: AppendMenuA(walk.into, MF_SEPARATOR, 0, nullptr); break;
    case ScriptMenuStep::Popup: {
      HMENU popup = CreatePopupMenu();
      AppendMenuA(walk.menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), step.text);
      walk.into = popup;
      break;
    }
    case ScriptMenuStep::Item: AppendMenuA(walk.into, MF_STRING, step.id, step.text); break;
  }
}

}  // namespace

// Order matters: TitlesMatch checks by position, and each title must end with ';', the last one
// included.
const char* ExpectedMenuTitles() {
  if (HaveDvn() || HaveQuorl() || HaveLocal()) return "&File;&Edit;&View;&Goto;&Message;&Special;&Tools;&Window;&Help;";
  return "&File;&Edit;&View;&Goto;&Message;&Tools;&Window;&Help;";
}

// Adds nothing without an open topic, with short menus, or under the net service. A local
// moderator gets only the moderator-list item; otherwise the service's script lines, capped at
// MAX_SCRIPT_COMMANDS, become items and pop-ups.
void AppendServiceScripts(HMENU menu) {
  if (!TopicOpen() || !g_user.fullMenus || iscurservice("net")) return;
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  if (iscurservice("local") && g_browserOps.CanModerateTopic()) {
    char text[80];
    std::snprintf(text, sizeof text, "&%s", loadstr(IDS_MODIFY_MODERATORS_FLIST));
    AppendMenuA(menu, MF_STRING, IDM_MODIFY_MODERATORS_FLIST, text);
    return;
  }
  const char* lines[MAX_SCRIPT_COMMANDS];
  int count = g_hconf.commandCount < MAX_SCRIPT_COMMANDS ? g_hconf.commandCount : MAX_SCRIPT_COMMANDS;
  for (int i = 0; i < count; ++i) lines[i] = g_hconf.commands[i].menuName;
  ScriptWalk walk{menu, menu};
  WalkScriptMenu(lines, count, AddScriptStep, &walk);
}

void AppendMacroMenu(HMENU menu) {
  const std::string pattern = DataDirPath("*.kbd");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  // "More Macros..." follows the slots, so at most 19 files get items of their own.
  constexpr int kMacroItems = IDM_MACRO_SLOT_LAST - IDM_MACRO_SLOT_FIRST + 1;
  static_assert(kMacroItems == 19 && IDM_MORE_MACROS == IDM_MACRO_SLOT_LAST + 1);
  int n = 0;
  // Directories are skipped without using a slot. The first file brings the separator, and each
  // item's full path is stored in the slot of the same index. A twentieth file adds "More Macros"
  // instead and ends the search.
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (n == kMacroItems) {
      AppendMenuA(menu, MF_STRING, IDM_MORE_MACROS, loadstr(IDS_MORE_MACROS));
      break;
    }
    if (n == 0) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    char text[MAX_PATH + 300];
    MacroItemText(n + 1, g_app.dataDir, found.cFileName, text, sizeof text);
    AppendMenuA(menu, MF_STRING, IDM_MACRO_SLOT_FIRST + n, text);
    JoinPath(g_menuState.macroSlots[n], sizeof g_menuState.macroSlots[n], {g_app.dataDir, found.cFileName});
    ++n;
  } while (FindNextFileA(search, &found));
  // Reached after the break too, so the search handle is closed either way.
  FindClose(search);
}

// Needs the connect right. At most ten jobs are read, and a job without a title is skipped while
// later ids still follow their job numbers. The separator comes with the first listed job.
void AppendSchedulerJobs(HMENU menu) {
  if (!HasRight(RIGHT_CONNECT)) return;
  int count = GetIniInt("Scheduler Settings", "Job Count");
  if (count > 10) count = 10;
  bool any = false;
  for (int job = 1; job <= count; ++job) {
    char section[32];
    std::snprintf(section, sizeof section, "Scheduler Job%d", job);
    const char* title = GetIniString(section, "Title");
    if (!title || !*title) continue;
    if (!any) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    any = true;
    char text[300];
    std::snprintf(text, sizeof text, "&%d %s", job, title);
    AppendMenuA(menu, MF_STRING, IDM_SCHEDULED_JOB_FIRST + job - 1, text);
  }
}

// Recurses into every pop-up and swaps each placeholder item for the list its function appends;
// returns the menu's item count.
int ExpandMenuPlaceholders(HMENU menu) {
  for (int i = 0; i < GetMenuItemCount(menu);) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      ExpandMenuPlaceholders(sub);
      ++i;
      continue;
    }
    int id = static_cast<int>(GetMenuItemID(menu, i));
    void (*append)(HMENU) = nullptr;
    switch (id) {
      case IDM_PLACE_SCRIPTS: append = AppendServiceScripts; break;
      case IDM_PLACE_MACROS: append = AppendMacroMenu; break;
      // The lambda captures nothing, so it converts to the plain function pointer.
      case IDM_PLACE_TOOLS: append = [](HMENU m) { g_shellOps.BuildToolsMenu(m); }; break;
      case IDM_PLACE_FAVOURITES: append = AppendFavourites; break;
      case IDM_PLACE_SEND_TO: append = AppendSendTo; break;
      case IDM_PLACE_SCHEDULED_JOBS: append = AppendSchedulerJobs; break;
      default: ++i; continue;
    }
    // The placeholders close their pop-ups, so the list goes at the end.
    DeleteMenu(menu, i, MF_BYPOSITION);
    int before = GetMenuItemCount(menu);
    append(menu);
    // This equals the new item count, so the appended items are not scanned again and the loop
    // ends there.
    i = before + (GetMenuItemCount(menu) - before);
  }
  return GetMenuItemCount(menu);
}

// Rebuilds each item's text by its kind, recursing into pop-ups, and writes only texts that
// differ; returns 1 when any text here or below changed. Separators and service-menu ids are left
// alone.
int RefreshMenuTexts(HMENU menu) {
  if (g_app.fatalError || !menu) return 0;
  int changed = 0;
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char old[96] = "";
    // Reads at most 80 characters; the new text is built in a larger buffer so that macro
    // expansion has room.
    GetMenuStringA(menu, i, old, 81, MF_BYPOSITION);
    char text[400];
    std::snprintf(text, sizeof text, "%s", old);
    HMENU sub = GetSubMenu(menu, i);
    int id = sub ? 0 : static_cast<int>(GetMenuItemID(menu, i));
    if (sub) {
      changed |= RefreshMenuTexts(sub);
      ExpandTextMacros(text, sizeof text);
    } else if (id >= IDM_BOOKMARK_SET_FIRST && id <= IDM_BOOKMARK_SET_FIRST + 9) {
      int n = id - IDM_BOOKMARK_SET_FIRST + 1;
      // n runs from 1 to 10 for the ten bookmark sets, each named from g_bookSetNames.
      BookmarkSetItemText(loadstr(IDS_BOOKMARK_SET_ITEM), n, g_bookSetNames[n - 1], text, 81);
    } else if (id == IDM_MACRO_STARTUP) {
      // Toggles the label between its two forms while keeping whatever follows the 12- or
      // 14-character prefix, such as a tab and accelerator.
      bool set = g_shellOps.StartupMacroSet() || g_user.startupMacro[0];
      if (set && std::strncmp(text, "Se&t Startup", 12) == 0) {
        char rest[300];
        std::snprintf(rest, sizeof rest, "%s", text + 12);
        std::snprintf(text, sizeof text, "&Clear Startup%s", rest);
      } else if (!set && std::strncmp(text, "&Clear Startup", 14) == 0) {
        char rest[300];
        std::snprintf(rest, sizeof rest, "%s", text + 14);
        std::snprintf(text, sizeof text, "Se&t Startup%s", rest);
      }
    } else if (id == IDM_GOTO_CURRENT_FILE_LIST) {
      const char* folder = TopicOpen() ? g_topic.openName : "";
      // The words are swapped by whether the open folder is a library folder; with no topic open
      // the folder name is empty.
      SwapFileListWords(text, 81, IsDvnLibraryFolder(folder));
      ExpandTextMacros(text, sizeof text);
    } else if (id > 0 && (id < IDM_SERVICE_MENU_FIRST || id > IDM_SERVICE_MENU_LAST)) {
      ExpandTextMacros(text, sizeof text);
    } else {
      continue;
    }
    // Cut to the same 80 characters as the read, so an unchanged long item compares equal instead
    // of being rewritten every time.
    text[80] = 0;
    if (!MenuTextsDiffer(old, text)) continue;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = text;
    SetMenuItemInfoA(menu, i, TRUE, &info);
    changed = 1;
  }
  return changed;
}


// Depth first: the first disabled or grayed pop-up rebuilds the whole main menu and returns 0,
// which stops every level above.
int CheckPopupsEnabled(HMENU menu) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    HMENU sub = GetSubMenu(menu, i);
    if (!sub) continue;
    if (GetMenuState(menu, i, MF_BYPOSITION) & (MF_DISABLED | MF_GRAYED)) {
      LoadMainMenu();
      return 0;
    }
    if (!CheckPopupsEnabled(sub)) return 0;
  }
  return 1;
}

// Pop-ups are detached before recursing, so each is destroyed once, by its own call; plain items
// are deleted.
void DestroyMenuTree(HMENU menu) {
  if (!menu) return;
  while (GetMenuItemCount(menu) > 0) {
    if (HMENU sub = GetSubMenu(menu, 0)) {
      RemoveMenu(menu, 0, MF_BYPOSITION);
      DestroyMenuTree(sub);
    } else {
      DeleteMenu(menu, 0, MF_BYPOSITION);
    }
  }
  DestroyMenu(menu);
}

// Drops every '&' and, when asked, stops at a tab. A null menu or a missing id gives an empty
// string and false.
bool MenuItemText(HMENU menu, int id, char* out, int size, bool cutAtTab) {
  char text[256];
  if (!menu || GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND) <= 0) {
    if (size) out[0] = 0;
    return false;
  }
  int n = 0;
  for (const char* p = text; *p && n + 1 < size; ++p) {
    if (cutAtTab && *p == '\t') break;
    if (*p != '&') out[n++] = *p;
  }
  out[n] = 0;
  return true;
}

void LoadMainMenu() {
  // While the MDI client creates a child it rebuilds once the child is there.
  if (g_shell.childBeingCreated) {
    // The MDI client's creation handler clears this flag before creating and rebuilds afterwards
    // if it was set.
    g_shell.menuChangeRequested = true;
    return;
  }
  if (g_app.fatalError || !g_shell.frame) return;
  HMENU menu = nullptr;
  // Up to five builds: a build whose titles do not match the expected list is destroyed and built
  // again, and the fifth is kept whatever its titles.
  for (int attempt = 0; attempt < 5; ++attempt) {
    menu = LoadMenuSet();
    if (!menu) return;
    DeleteInapplicableItems(menu);
    ExpandMenuPlaceholders(menu);
    TidyMenu(menu);
    if (TitlesMatch(menu) || attempt == 4) break;
    DestroyMenuTree(menu);
  }
  RefreshMenuTexts(menu);
  int count = GetMenuItemCount(menu);
  // The second-to-last pop-up is the window menu, where the MDI client lists its children; with
  // fewer than two items there is none.
  HMENU windowMenu = count >= 2 ? GetSubMenu(menu, count - 2) : nullptr;
  if (g_shell.mdiClient)
    SendMessageA(g_shell.mdiClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                 reinterpret_cast<LPARAM>(windowMenu));
  SetMenu(g_shell.frame, menu);
  if (g_shell.mdiClient) SendMessageA(g_shell.mdiClient, WM_MDIREFRESHMENU, 0, 0);
  // The old menu is destroyed only after the new one is installed, and never when the same handle
  // came back.
  HMENU previous = g_shell.mainMenu;
  g_shell.mainMenu = menu;
  if (previous && previous != menu) DestroyMenuTree(previous);
  g_menuState.justRebuilt = true;
  DrawMenuBar(g_shell.frame);
  UpdateCommandStates();
}

/*
 * Loads and saves the logged-in user's settings in a per-user INI file whose name comes from the
 * login name, with sections suffixed by the settings set number when one is chosen. Table-driven
 * rows (IniKey arrays ending in an empty key) bind INI keys to fields of global structs, and
 * readini/writeini walk those tables. ReadSettings first resets everything to defaults and then
 * overlays the file, so any key that is missing keeps its default. It then reads book set names,
 * find history, fonts, toolbar hooks, window placements and favourites inside one read batch. The
 * Write functions mirror this, and the Service functions read and write per-service sections,
 * keeping the POP password scrambled on disk.
 */
#include "core/user_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/appstate.h"
#include "core/folder_names.h"
#include "core/ini.h"
#include "core/password_scramble.h"
#include "core/paths.h"
#include "core/profile_write.h"
#include "core/rights.h"
#include "core/settings.h"
#include "core/text1252.h"

// The logged-in user's settings, one user for the process.
UserMainSettings g_user;
// Every row binds an INI key in the user's Main section to a field of g_user, typed as a flag,
// unsigned, ulong or string. The empty-key row ends the table for readini and writeini. The last
// member starts at 0 and is the found flag that the service readers test after a read.
IniKey g_userMainTable[] = {
    {"Always Internet Quote", &g_user.alwaysInternetQuote, INI_FLAG, 0},
    {"DVN <<>> Quote", &g_user.dvnQuoteBrackets, INI_FLAG, 0},
    {"DVN >><< Quote", &g_user.dvnQuoteReversed, INI_FLAG, 0},
    {"Avoid Html", &g_user.avoidHtml, INI_FLAG, 0},
    {"Single Click", &g_user.singleClick, INI_FLAG, 0},
    {"Default Mail Service", g_user.defaultMailService, INI_STRING, 0},
    {"Check Default Mail and News", &g_user.checkDefaultMailAndNews, INI_FLAG, 0},
    {"Default Open Path", g_user.defaultOpenPath, INI_STRING, 0},
    {"Font Styles", &g_user.fontStyles, INI_FLAG, 0},
    {"Delete Attachments", g_user.deleteAttachments, INI_STRING, 0},
    {"Warn Before Overwrite", &g_user.warnBeforeOverwrite, INI_UNSIGNED, 0},
    {"Auto Send As Shown", g_user.autoSendAsShown, INI_STRING, 0},
    {"MIME", &g_user.mime, INI_FLAG, 0},
    {"Highlight Quotes", &g_user.highlightQuotes, INI_FLAG, 0},
    {"Auto Close Connect", &g_user.autoCloseConnect, INI_FLAG, 0},
    {"Review Before Connect", &g_user.reviewBeforeConnect, INI_FLAG, 0},
    {"Import To Foreground", &g_user.importToForeground, INI_FLAG, 0},
    {"Always Refresh Unread", &g_user.alwaysRefreshUnread, INI_FLAG, 0},
    {"Status Bar", &g_user.statusBar, INI_FLAG, 0},
    {"User Flags", &g_user.userFlags, INI_UNSIGNED, 0},
    {"Reading Mode", &g_user.readingMode, INI_UNSIGNED, 0},
    {"Message File", g_user.messageFile, INI_STRING, 0},
    {"No Format", &g_user.noFormat, INI_FLAG, 0},
    {"Handle", g_user.handle, INI_STRING, 0},
    {"Fixed Font", &g_user.fixedFont, INI_FLAG, 0},
    {"FAX No Cover Sheet", &g_user.faxNoCoverSheet, INI_FLAG, 0},
    {"Full Menus", &g_user.fullMenus, INI_FLAG, 0},
    {"Address Book Open", &g_user.addressBookOpen, INI_FLAG, 0},
    {"Address Book Sort", &g_user.addressBookSort, INI_FLAG, 0},
    {"Address Book Email", &g_user.addressBookEmail, INI_UNSIGNED, 0},
    {"Address Book Notes", &g_user.addressBookNotes, INI_UNSIGNED, 0},
    {"Address Book Private", &g_user.addressBookPrivate, INI_FLAG, 0},
    {"Address Book Sort First", &g_user.addressBookSortFirst, INI_FLAG, 0},
    {"Sound", &g_user.sound, INI_FLAG, 0},
    {"Current Book Set", &g_user.currentBookSet, INI_ULONG, 0},
    {"Show Bookmark Window", &g_user.showBookmarkWindow, INI_FLAG, 0},
    {"Startup Macro", g_user.startupMacro, INI_STRING, 0},
    {"Window Ratio", g_user.windowRatio, INI_STRING, 0},
    {"No Comments", &g_user.noComments, INI_FLAG, 0},
    {"Portrait Window", &g_user.portraitWindow, INI_FLAG, 0},
    {"MessageBase Window", &g_user.messagebaseWindow, INI_FLAG, 0},
    {"Connect Window", &g_user.connectWindow, INI_FLAG, 0},
    {"MessageBase Style", &g_user.messagebaseStyle, INI_UNSIGNED, 0},
    {"MessageBase Unread", &g_user.messagebaseUnread, INI_FLAG, 0},
    {"Show Post Its", &g_user.showPostIts, INI_FLAG, 0},
    {"Last Post It", &g_user.lastPostIt, INI_ULONG, 0},
    {"Editor Tab Size", &g_user.editorTabSize, INI_UNSIGNED, 0},
    {"Auto Indent", &g_user.autoIndent, INI_FLAG, 0},
    {"Right Margin", &g_user.rightMargin, INI_UNSIGNED, 0},
    {"Word Wrap", &g_user.wordWrap, INI_FLAG, 0},
    {"Auto Complete", &g_user.autoComplete, INI_FLAG, 0},
    {"Warn On Replys", &g_user.warnOnReplys, INI_FLAG, 0},
    {"Last Folder", g_user.lastFolder, INI_STRING, 0},
    {"No Auto Join Topic", &g_user.noAutoJoinTopic, INI_FLAG, 0},
    {"Thread Number", &g_user.threadNumber, INI_UNSIGNED, 0},
    {"Thread From", &g_user.threadFrom, INI_UNSIGNED, 0},
    {"Thread Subject", &g_user.threadSubject, INI_UNSIGNED, 0},
    {"Review Actions", &g_user.reviewActions, INI_UNSIGNED, 0},
    {"Review Options", &g_user.reviewOptions, INI_UNSIGNED, 0},
    {"Information Bar Flags", &g_user.informationBarFlags, INI_UNSIGNED, 0},
    {"Printer Margin", g_user.printerMargin, INI_STRING, 0},
    {"Tip Of The Day", &g_user.tipOfTheDay, INI_FLAG, 0},
    {"Auto Spellcheck", &g_user.autoSpellcheck, INI_FLAG, 0},
    {"Actions Only", &g_user.actionsOnly, INI_FLAG, 0},
    {"Maximised MDI", &g_user.maximisedMdi, INI_FLAG, 0},
    {"Keep Focus", &g_user.keepFocus, INI_FLAG, 0},
    {"Movement Mode B", &g_user.movementModeB, INI_UNSIGNED, 0},
    {"Movement Mode D", &g_user.movementModeD, INI_UNSIGNED, 0},
    {"Movement Mode F", &g_user.movementModeF, INI_UNSIGNED, 0},
    {"Movement Mode I", &g_user.movementModeI, INI_UNSIGNED, 0},
    {"Movement Mode K", &g_user.movementModeK, INI_UNSIGNED, 0},
    {"Movement Mode L", &g_user.movementModeL, INI_UNSIGNED, 0},
    {"Header Mode", &g_user.headerMode, INI_UNSIGNED, 0},
    {"Auto Decode", &g_user.autoDecode, INI_FLAG, 0},
    {"Multi Part", &g_user.multiPart, INI_FLAG, 0},
    {"Decode Unread Only", &g_user.decodeUnreadOnly, INI_FLAG, 0},
    {"View Inline", &g_user.viewInline, INI_FLAG, 0},
    {"Save Images", &g_user.saveImages, INI_FLAG, 0},
    {"Save Files", &g_user.saveFiles, INI_FLAG, 0},
    {"Dictionary Options", &g_user.dictionaryOptions, INI_ULONG, 0},
    {"Dictionary 1", &g_user.dictionary1, INI_UNSIGNED, 0},
    {"Dictionary 2", &g_user.dictionary2, INI_UNSIGNED, 0},
    {"Dictionary 3", &g_user.dictionary3, INI_UNSIGNED, 0},
    {"Dictionary 4", &g_user.dictionary4, INI_UNSIGNED, 0},
    {"Last Attachment", g_user.lastAttachment, INI_STRING, 0},
    {"Shell Execute", &g_user.shellExecute, INI_FLAG, 0},
    {"Decode Path", g_user.decodePath, INI_STRING, 0},
    {"Pgp Program", g_user.pgpProgram, INI_STRING, 0},
    {"Gif2Bmp", g_user.gif2Bmp, INI_STRING, 0},
    {"Pgp User Id", g_user.pgpUserId, INI_STRING, 0},
    {"Append Only", &g_user.appendOnly, INI_FLAG, 0},
    {"Delete After", &g_user.deleteAfter, INI_FLAG, 0},
    {"Review Timeout", &g_user.reviewTimeout, INI_UNSIGNED, 0},
    {"Hide Deleted", &g_user.hideDeleted, INI_FLAG, 0},
    {"MBW State", &g_user.mbwState, INI_UNSIGNED, 0},
    {"Hide Buttons", &g_user.hideButtons, INI_FLAG, 0},
    {"Old MVW", &g_user.oldMvw, INI_FLAG, 0},
    {"Newsgroup reply types", &g_user.newsgroupReplyTypes, INI_UNSIGNED, 0},
    {"Find Forward", &g_user.findForward, INI_FLAG, 0},
    {"Find Bookmark", &g_user.findBookmark, INI_FLAG, 0},
    {"Find Empty Bookmark", &g_user.findEmptyBookmark, INI_FLAG, 0},
    {"Find Open Bookmark", &g_user.findOpenBookmark, INI_FLAG, 0},
    {"Find Header", &g_user.findHeader, INI_FLAG, 0},
    {"Find Body", &g_user.findBody, INI_FLAG, 0},
    {"MfM Empty Bookmark", &g_user.mfmEmptyBookmark, INI_FLAG, 0},
    {"MfM Direct", &g_user.mfmDirect, INI_FLAG, 0},
    {"MfM All", &g_user.mfmAll, INI_FLAG, 0},
    {"MfM Set", &g_user.mfmSet, INI_UNSIGNED, 0},
    {"Hide Bookmark Buttons", &g_user.hideBookmarkButtons, INI_FLAG, 0},
    {"Subscribe Tab", &g_user.subscribeTab, INI_UNSIGNED, 0},
    {"Subscribe Recent", &g_user.subscribeRecent, INI_UNSIGNED, 0},
    {"Subscribe Recent Days", &g_user.subscribeRecentDays, INI_UNSIGNED, 0},
    {"Subscribe Full", &g_user.subscribeFull, INI_FLAG, 0},
    {"Subscribe Last", &g_user.subscribeLast, INI_FLAG, 0},
    {"Subscribe Last Days", &g_user.subscribeLastDays, INI_FLAG, 0},
    {"Subscribe Expand", &g_user.subscribeExpand, INI_FLAG, 0},
    {"ZoomMode", &g_user.zoomMode, INI_UNSIGNED, 0},
    {"", nullptr, 0, 0},
};

// The logged-in user's settings, one user for the process.
char g_bookSetNames[BOOK_SET_COUNT][kIniStringValue];
// Find history entries are read and written through direct profile calls, not through an IniKey
// table, so their width is FIND_HISTORY_MAX plus the terminator.
char g_findHistory[FIND_HISTORY_COUNT][FIND_HISTORY_MAX + 1];
char g_favourites[FAVOURITE_COUNT][kIniStringValue];
// Indexed by window kind; index 0 is never filled, because ReadWindowPlacements and
// WriteWindowPlacements reject kind 0.
WindowPlacement g_windowPlacements[WINDOW_KIND_COUNT];
FontTableEntry g_fonts[FONT_ENTRY_COUNT];
// Index i names the Appearance key for g_fonts[i], so the order must match the font table.
// ReadAppearance relies on indices 11 to 13 being "Mvw Url", "Mvw Quoted" and "Mvw Highlight".
const char* const kAppearanceKeys[FONT_ENTRY_COUNT] = {
    "Thread",           "Thread Involved", "Thread Group",    "Thread Ignored", "Current",
    "Current Involved", "Current Group",   "Current Ignored", "Infobar",        "Mvw",
    "Mvw Fixed",        "Mvw Url",         "Mvw Quoted",      "Mvw Highlight",  "Mbw",
    "Mbw Files",        "Mbw Info",        "Editor",          "Printer",        "Terminal",
    "Tool Tips",        "Review",          "Addressbook",     "Subscribe"};
// The logged-in user's settings, one user for the process.
SpellLexiconNames g_spellLexicons;

// The logged-in user's settings, one user for the process.
ServiceAddress g_serviceAddress;
// WriteAddressTo copies rows 0 to 2 by position and replaces row 3 with the scrambled password, so
// the password must stay fourth.
IniKey g_serviceAddressTable[] = {
    {"Email Address", g_serviceAddress.emailAddress, INI_STRING, 0},
    {"Real Name", g_serviceAddress.realName, INI_STRING, 0},
    {"Pop Account", g_serviceAddress.popAccount, INI_STRING, 0},
    {"Pop Password", g_serviceAddress.popPassword, INI_STRING, 0},
    {"", nullptr, 0, 0},
};
// The logged-in user's settings, one user for the process.
ServiceQuoting g_serviceQuoting;
// ReadServiceQuoting fills both fields with per-service defaults before this table is read, so
// absent keys keep those defaults.
IniKey g_serviceQuotingTable[] = {
    {"Attribution", g_serviceQuoting.attribution, INI_STRING, 0},
    {"Copy Only", &g_serviceQuoting.copyOnly, INI_FLAG, 0},
    {"", nullptr, 0, 0},
};
// The logged-in user's settings, one user for the process.
char g_serviceRealName[kIniStringValue];
// Holds just the one key, so reading or writing a real name touches nothing else in the service
// section.
IniKey g_serviceRealNameTable[] = {
    {"Real Name", g_serviceRealName, INI_STRING, 0},
    {"", nullptr, 0, 0},
};

// The logged-in user's settings, one user for the process.
char g_userIniName[16];
// Zero means plain section names such as "Main"; any other value n gives "Main/n" through
// SettingsSection.
int g_settingsSet;
// Fraction used to split the frame. ReadSettings keeps it within 0.1 to 0.9, and WriteSettings
// stores it back into g_user.windowRatio as text.
double g_windowRatio = 0.5;
FrameLayout g_frameLayout;
namespace {
// Default for both hooks, so reading settings does no toolbar or rebuild work unless the hooks are
// replaced.
void NoShellWork() {}
}  // namespace
const UserSettingsHooks kDefaultUserSettingsHooks = {NoShellWork, NoShellWork};
// A seam for the whole process, replaced by tests.
UserSettingsHooks g_userSettingsHooks = kDefaultUserSettingsHooks;
// When true, ReadSettings ends by calling the rebuild hook; clearing it lets settings load without
// that step.
bool g_settingsRebuild = true;

namespace {


// Fills the metrics that ReadWindowPlacements needs for its default positions, straight from
// GetSystemMetrics.
void SystemScreenMetrics(ScreenMetrics* out) {
  out->width = GetSystemMetrics(SM_CXSCREEN);
  out->height = GetSystemMetrics(SM_CYSCREEN);
  out->captionHeight = GetSystemMetrics(SM_CYCAPTION);
  out->frameWidth = GetSystemMetrics(SM_CXFRAME);
  out->frameHeight = GetSystemMetrics(SM_CYFRAME);
  out->menuHeight = GetSystemMetrics(SM_CYMENU);
}

// In the file 32768 stands for the system's default placement.
constexpr int kStoredDefault = 32768;

// Zeroes the whole struct and then sets only the non-zero defaults, so any field not named here
// defaults to 0 or an empty string. ReadSettings calls this before readini, so keys absent from
// the file keep these values.
void SetMainDefaults() {
  UserMainSettings& u = g_user;
  std::memset(&u, 0, sizeof u);
  u.dvnQuoteBrackets = 1;
  u.singleClick = 1;
  u.checkDefaultMailAndNews = 1;
  u.fontStyles = 1;
  u.warnBeforeOverwrite = 1;
  u.highlightQuotes = 1;
  u.autoCloseConnect = 1;
  u.reviewBeforeConnect = 1;
  u.alwaysRefreshUnread = 1;
  u.statusBar = 1;
  u.userFlags = 1;
  u.readingMode = 4;
  CopyText(u.messageFile, sizeof u.messageFile, "message.txt");
  u.fullMenus = 1;
  u.addressBookEmail = 170;
  u.addressBookNotes = 340;
  u.sound = 1;
  u.currentBookSet = 2;
  u.noComments = 1;
  u.messagebaseWindow = 1;
  u.messagebaseStyle = 2;
  u.showPostIts = 1;
  u.editorTabSize = 4;
  u.autoIndent = 1;
  u.rightMargin = 72;
  u.wordWrap = 1;
  u.autoComplete = 1;
  u.threadNumber = 64;
  u.threadFrom = 172;
  u.threadSubject = 324;
  u.reviewActions = 50;
  u.reviewOptions = 150;
  u.informationBarFlags = 115;
  CopyText(u.printerMargin, sizeof u.printerMargin, "1080 1080 1080 1080");
  u.tipOfTheDay = 1;
  u.autoSpellcheck = 1;
  u.movementModeD = 1;
  u.movementModeF = 1;
  u.movementModeI = 1;
  u.movementModeK = 1;
  u.movementModeL = 1;
  u.headerMode = 1;
  u.autoDecode = 1;
  u.multiPart = 1;
  u.viewInline = 1;
  u.saveImages = 1;
  u.saveFiles = 1;
  u.dictionaryOptions = 75614084;
  u.shellExecute = 1;
  u.appendOnly = 1;
  u.hideButtons = 1;
  u.findForward = 1;
  u.findOpenBookmark = 1;
  u.findHeader = 1;
  u.findBody = 1;
  u.mfmDirect = 1;
  u.mfmAll = 1;
  u.subscribeRecent = 100;
  u.subscribeRecentDays = 5;
  u.subscribeFull = 1;
  u.subscribeLast = 1;
  // The first dictionary defaults to one of two values, chosen by the application's britishEnglish
  // flag.
  u.dictionary1 = g_app.britishEnglish ? 2057 : 1033;
}

// The user INI file in the data directory; out: MAX_PATH bytes.
void UserIniPath(char* out, size_t size) { IniFilePath(g_userIniName, out, size); }

// Window positions live beside the message base.
void PlacementIniPath(char* out, size_t size) {
  // Prefers the expanded message path and falls back to the raw one. When both are empty,
  // placements go to the user INI file instead.
  const char* dir = g_main.messagePathExpanded[0] ? g_main.messagePathExpanded : g_main.messagePath;
  if (!dir[0]) {
    UserIniPath(out, size);
    return;
  }
  // Twice MAX_PATH leaves room to join the directory and the file name before checking the length
  // against the caller's buffer.
  char joined[2 * MAX_PATH];
  JoinPath(joined, sizeof joined, {dir, g_userIniName});
  // An over-long join is cleared rather than truncated, so the caller receives an empty path.
  if (strlen(joined) >= size) joined[0] = 0;  // a cut path would name some other file
  CopyText(out, size, joined);
}

// For example, the key "dvn" gives the section "Service dvn"; no settings set suffix is added.
void ServiceSection(const char* key, char* out, size_t size) { snprintf(out, size, "Service %s", key); }

// Book set names always use the plain "Main" section, not the settings-set one, so they are shared
// by every settings set. Names are cleared first so missing keys read as empty.
void ReadBookSetNames() {
  for (auto& name : g_bookSetNames) name[0] = 0;
  // Holds one row per name plus the terminator. Each row points into keys, so keys must outlive
  // the readini call.
  IniKey table[BOOK_SET_COUNT + 1];
  char keys[BOOK_SET_COUNT][16];
  for (int i = 0; i < BOOK_SET_COUNT; ++i) {
    snprintf(keys[i], sizeof keys[i], "BookName %d", i + 1);
    table[i] = {keys[i], g_bookSetNames[i], INI_STRING, 0};
  }
  table[BOOK_SET_COUNT] = {"", nullptr, 0, 0};
  readini(g_userIniName, "Main", table);
  // Caps every name at BOOK_NAME_MAX characters, however long the stored value was.
  for (auto& name : g_bookSetNames) name[BOOK_NAME_MAX] = 0;
}

// Mirrors ReadBookSetNames, writing keys "BookName 1" onward to the plain "Main" section.
void WriteBookSetNames() {
  IniKey table[BOOK_SET_COUNT + 1];
  char keys[BOOK_SET_COUNT][16];
  for (int i = 0; i < BOOK_SET_COUNT; ++i) {
    snprintf(keys[i], sizeof keys[i], "BookName %d", i + 1);
    // Truncates the name in memory before writing, so the file never holds more than BOOK_NAME_MAX
    // characters.
    g_bookSetNames[i][BOOK_NAME_MAX] = 0;
    table[i] = {keys[i], g_bookSetNames[i], INI_STRING, 0};
  }
  table[BOOK_SET_COUNT] = {"", nullptr, 0, 0};
  writeini(g_userIniName, "Main", table);
}

// Find History entries are longer than a table row can carry.
void ReadFindHistory() {
  // The batch lives for the whole loop, so all the history keys are read under it.
  IniReadBatch batch;
  char path[MAX_PATH];
  UserIniPath(path, sizeof path);
  for (int i = 0; i < FIND_HISTORY_COUNT; ++i) {
    char key[16];
    snprintf(key, sizeof key, "History %d", i + 1);
    // Missing keys read as the empty default, which clears any entry left from earlier. The
    // history uses a fixed "Find History" section with no settings-set suffix.
    ReadProfileString("Find History", key, "", g_findHistory[i], sizeof g_findHistory[i], path);
  }
}

// Writes every entry in one WriteProfileKeys call, empty ones included, so stale keys in the file
// are overwritten.
void WriteFindHistory() {
  char path[MAX_PATH];
  UserIniPath(path, sizeof path);
  char keys[FIND_HISTORY_COUNT][16];
  ProfileChange changes[FIND_HISTORY_COUNT];
  for (int i = 0; i < FIND_HISTORY_COUNT; ++i) {
    snprintf(keys[i], sizeof keys[i], "History %d", i + 1);
    changes[i] = {"Find History", keys[i], g_findHistory[i]};
  }
  WriteProfileKeys(path, changes, FIND_HISTORY_COUNT);
}

// Needs room for FAVOURITE_COUNT + 1 rows in table and FAVOURITE_COUNT keys. The rows point into
// keys, so both arrays must stay alive while the table is used.
void FavouritesTable(IniKey* table, char (*keys)[16]) {
  for (int i = 0; i < FAVOURITE_COUNT; ++i) {
    snprintf(keys[i], 16, "Favourite %d", i + 1);
    table[i] = {keys[i], g_favourites[i], INI_STRING, 0};
  }
  table[FAVOURITE_COUNT] = {"", nullptr, 0, 0};
}

// Clears every favourite before reading and caps each at FAVOURITE_MAX afterwards. Unlike book
// names, favourites use the settings-set section.
void ReadFavourites() {
  for (auto& favourite : g_favourites) favourite[0] = 0;
  IniKey table[FAVOURITE_COUNT + 1];
  char keys[FAVOURITE_COUNT][16];
  FavouritesTable(table, keys);
  char section[64];
  SettingsSection("Favourites", section, sizeof section);
  readini(g_userIniName, section, table);
  for (auto& favourite : g_favourites) favourite[FAVOURITE_MAX] = 0;
}

// Writes one key per font entry in the form ReadAppearance parses, for example "<Face> 10 0 0 255"
// for size 10, style 0, text colour 0 and back colour 255.
void WriteAppearance() {
  char path[MAX_PATH], section[64];
  UserIniPath(path, sizeof path);
  SettingsSection("Appearance", section, sizeof section);
  char values[FONT_ENTRY_COUNT][128];
  ProfileChange changes[FONT_ENTRY_COUNT];
  for (int i = 0; i < FONT_ENTRY_COUNT; ++i) {
    const FontTableEntry& e = g_fonts[i];
    snprintf(values[i], sizeof values[i], "<%s> %d %d %lu %lu", e.face, static_cast<int>(e.size),
             static_cast<int>(e.style), static_cast<unsigned long>(e.textColour),
             static_cast<unsigned long>(e.backColour));
    // Each change points at values[i] and at the shared section buffer, both of which live until
    // WriteProfileKeys returns.
    changes[i] = {section, kAppearanceKeys[i], values[i]};
  }
  WriteProfileKeys(path, changes, FONT_ENTRY_COUNT);
}

// Gives other modules pointers into g_main rather than copies, so they see later changes to these
// switches without being rebound.
void BindSettingsSwitches() {
  g_folderNameSettings.serviceAliases = g_main.aliases;
  g_userRights.allReview = &g_main.allReview;
  g_userRights.openModerators = &g_main.openModerators;
}

}  // namespace

// Default screen hook reading the live system metrics; a test can replace g_screenHooks to fix the
// screen size.
const ScreenHooks kDefaultScreenHooks = {SystemScreenMetrics};
// A seam for the whole process, replaced by tests.
ScreenHooks g_screenHooks = kDefaultScreenHooks;

// Cuts the login name at its first slash in place and returns the set number after it. For
// example, "name/3" becomes "name" and returns 3. With no slash, a number outside 1 to 99999, or
// text that is not a number, the result is 0, but any slash still cuts the name.
int SplitSettingsSet(char* loginName) {
  char* slash = std::strchr(loginName, '/');
  if (!slash) return 0;
  *slash = 0;
  long n = std::strtol(slash + 1, nullptr, 10);
  return n > 0 && n < 100000 ? static_cast<int>(n) : 0;
}

// Only the first eight characters of the user name are used: "abcdefghij" gives "abcdefgh.ini". A
// null name gives ".ini".
void SetSettingsUser(const char* userName, int settingsSet) {
  snprintf(g_userIniName, sizeof g_userIniName, "%.8s.ini", userName ? userName : "");
  g_settingsSet = settingsSet;
}

// For example, base "Windows" with settings set 2 gives "Windows/2".
void SettingsSection(const char* base, char* out, size_t size) {
  if (g_settingsSet)
    snprintf(out, size, "%s/%d", base, g_settingsSet);
  else
    snprintf(out, size, "%s", base);
}

// Kinds 1 and up map to fixed key names. Kind 0 and out-of-range kinds print as their number, so
// any kind still gets a key.
void WindowKindName(int kind, char* out, size_t size) {
  static const char* const kNames[WINDOW_KIND_COUNT] = {
      "",        "Say",           "Comment",      "Mail",          "Reply",          "Fax",     "Edit",
      "Address", "Viewer",        "Review",       "Message",       "Status",         "Main",    "Scheduler",
      "Headers", "Portrait",      "Message Base", "Bookmark List", "Moderate Flist", "Billing", "Resumes",
      "Connect", "Spell Checker", "Subscribe",    "Resume Edit"};
  if (kind >= 1 && kind < WINDOW_KIND_COUNT)
    snprintf(out, size, "%s", kNames[kind]);
  else
    snprintf(out, size, "%d", kind);
}

// Builds a default placement from the screen size, overlays any stored value, then maps the file's
// 32768 markers and negative coordinates to usable values. Kinds outside 1 to WINDOW_KIND_COUNT-1
// are ignored.
void ReadWindowPlacements(int kind) {
  if (kind <= 0 || kind >= WINDOW_KIND_COUNT) return;
  ScreenMetrics m{};
  g_screenHooks.metrics(&m);
  const int W = m.width;
  // On a 1280x1024 screen with a 23-pixel caption: H = 1024-23-8 = 993, w = 1024, h = 768. The
  // main window then sits at left (1280-1024)/2 = 128 and top (993-768)/2-31 = 81.
  const int H = m.height - m.captionHeight - 8;
  const int w = W < 1024 ? W : 1024;
  const int h = H < 768 ? H : 768;
  // Height taken by the frame's borders, caption, menu, toolbar and optional status bar. The
  // toolbar takes 37 pixels with large buttons and 29 otherwise.
  const int chrome = 2 * m.frameHeight + m.captionHeight + m.menuHeight + (g_frameLayout.largeButtons ? 37 : 29) +
                     (g_user.statusBar ? g_frameLayout.statusBarHeight : 0);
  const int paneHeight = h - chrome - 3 - (g_frameLayout.secondBarShown ? g_frameLayout.secondBarHeight : 0);

  // Kinds not handled below get the system default position and size with show 1. The status
  // window keeps the default size but moves to 300,300.
  WindowPlacement p = {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 1};
  switch (kind) {
    case WINDOW_MAIN: p = {(W - w) / 2, (H - h) / 2 - m.captionHeight - 8, w, h, 0}; break;
    case WINDOW_MESSAGE_BASE: p = {0, 0, w / 3, paneHeight, 1}; break;
    case WINDOW_MESSAGE: p = {w / 3, 0, 2 * w / 3 - 2 * m.frameWidth - 3, paneHeight, 1}; break;
    case WINDOW_STATUS:
      p.left = 300;
      p.top = 300;
      break;
  }

  char path[MAX_PATH], section[64], key[32], value[128];
  PlacementIniPath(path, sizeof path);
  SettingsSection("Windows", section, sizeof section);
  WindowKindName(kind, key, sizeof key);
  ReadProfileString(section, key, "", value, sizeof value, path);
  WindowPlacement stored;
  // A value that does not hold all five numbers is not a position.
  if (value[0] &&
      std::sscanf(value, "%d %d %d %d %d", &stored.left, &stored.top, &stored.width, &stored.height, &stored.show) == 5)
    p = stored;

  // When both coordinates hold the marker, the system places the window. When only one does, the
  // window goes to the corner instead.
  if (p.left == kStoredDefault && p.top == kStoredDefault) {
    p.left = p.top = CW_USEDEFAULT;
  } else if (p.left == kStoredDefault || p.top == kStoredDefault) {
    p.left = p.top = 0;
  }
  if (p.width == kStoredDefault) p.width = CW_USEDEFAULT;
  // A stored default height becomes 0 rather than CW_USEDEFAULT, unlike the width.
  if (p.height == kStoredDefault) p.height = 0;
  // CW_USEDEFAULT is itself negative as an int, so it is excluded before clamping other negative
  // coordinates to 0.
  if (p.left < 0 && p.left != CW_USEDEFAULT) p.left = 0;
  if (p.top < 0 && p.top != CW_USEDEFAULT) p.top = 0;
  // A scheduler instance always starts minimized without taking focus, whatever was stored.
  if (kind == WINDOW_MAIN && IsSchedulerInstance()) p.show = SW_SHOWMINNOACTIVE;
  g_windowPlacements[kind] = p;
}

// Writes the placement as five numbers, turning CW_USEDEFAULT and -1 sizes or positions into 32768
// so ReadWindowPlacements can map them back.
void WriteWindowPlacements(int kind) {
  if (kind <= 0 || kind >= WINDOW_KIND_COUNT) return;
  WindowPlacement p = g_windowPlacements[kind];
  // A placement still shown normally with both left and width at -1 is not written, so the file
  // keeps whatever value it already has.
  if (p.show == 1 && p.left == -1 && p.width == -1) return;
  for (int* v : {&p.left, &p.top, &p.width, &p.height})
    if (*v == CW_USEDEFAULT || *v == -1) *v = kStoredDefault;
  char path[MAX_PATH], section[64], key[32], value[128];
  PlacementIniPath(path, sizeof path);
  SettingsSection("Windows", section, sizeof section);
  WindowKindName(kind, key, sizeof key);
  snprintf(value, sizeof value, "%d %d %d %d %d", p.left, p.top, p.width, p.height, p.show);
  WriteProfileKey(section, key, value, path);
}

// Takes either a full INI file name (anything with a dot) or a bare user name. Entries that are
// missing or malformed keep their current g_fonts values rather than being reset.
void ReadAppearance(const char* iniName, int settingsSet) {
  // A bare user name names its INI file as the log-in does.
  char fileName[16], path[MAX_PATH], section[64];
  if (iniName && std::strchr(iniName, '.'))
    snprintf(fileName, sizeof fileName, "%s", iniName);
  else
    snprintf(fileName, sizeof fileName, "%.8s.ini", iniName ? iniName : "");
  IniFilePath(fileName, path, sizeof path);
  // This batch nests inside ReadSettings' own batch when called from there.
  IniReadBatch batch;
  if (settingsSet)
    snprintf(section, sizeof section, "Appearance/%d", settingsSet);
  else
    snprintf(section, sizeof section, "Appearance");
  for (int i = 0; i < FONT_ENTRY_COUNT; ++i) {
    char value[kIniStringValue];
    ReadProfileString(section, kAppearanceKeys[i], "", value, sizeof value, path);
    const char* close = std::strchr(value, '>');
    // A value must start with '<' and contain '>'. Everything between them is the face name, which
    // may include spaces.
    if (value[0] != '<' || !close) continue;
    int size = 0, style = 0;
    unsigned long text = 0, back = 0;
    // A single space after '>' is skipped. The sscanf conversions would skip it anyway, so a value
    // with or without it parses the same.
    const char* numbers = close[1] == ' ' ? close + 2 : close + 1;
    if (std::sscanf(numbers, "%d %d %lu %lu", &size, &style, &text, &back) != 4) continue;
    FontTableEntry& e = g_fonts[i];
    // For "<Face> 10 0 0 255", close points at offset 5, so the length is 5-0-1 = 4. Longer names
    // are cut to fit the face buffer.
    size_t faceLength = static_cast<size_t>(close - value - 1);
    if (faceLength >= sizeof e.face) faceLength = sizeof e.face - 1;
    std::memcpy(e.face, value + 1, faceLength);
    e.face[faceLength] = 0;
    e.size = size;
    e.style = static_cast<uint32_t>(style);
    e.textColour = static_cast<uint32_t>(text);
    e.backColour = static_cast<uint32_t>(back);
  }
  // These three take their style from the message text; "none" is plain.
  for (int i : {11, 12, 13})
    if (g_fonts[i].style == 0xFFFFFFFFu) g_fonts[i].style = 0;
}

// Warning boxes beep with the user's Sound setting, read at log-in and taken
// again whenever the settings are saved (the options dialog's OK).
static void FollowSoundSetting() { g_app.beep = g_user.sound != 0; }

// Order matters here: defaults are set before the file is read so absent keys keep them, and
// clamps and window moves run only after every section has been read.
void ReadSettings() {
  // Derives the INI name from the application's user name only when no earlier SetSettingsUser
  // call has set one, keeping any settings set already chosen.
  if (!g_userIniName[0]) SetSettingsUser(g_app.userName, g_settingsSet);
  BindSettingsSwitches();
  CopyText(g_spellLexicons.autocorrect, sizeof g_spellLexicons.autocorrect, "autocorr.tlx");
  CopyText(g_spellLexicons.ignore, sizeof g_spellLexicons.ignore, "ignore.tlx");
  CopyText(g_spellLexicons.suggest, sizeof g_spellLexicons.suggest, "suggest.tlx");
  SetMainDefaults();

  // Rights are read from the user name independently of the INI file.
  g_userRights.word = ReadUserRights(g_app.userName);

  {
    // Each section of the user's file is read once, not once for each of
    // its keys: that took most of the log-in under Wine.
    IniReadBatch batch;
    char section[64];
    SettingsSection("Main", section, sizeof section);
    readini(g_userIniName, section, g_userMainTable);
    ReadBookSetNames();
    ReadFindHistory();
    ReadAppearance(g_userIniName, g_settingsSet);
    g_userSettingsHooks.readToolbarSettings();
    for (int kind = 0; kind < WINDOW_KIND_COUNT; ++kind) ReadWindowPlacements(kind);
    ReadFavourites();
  }

  // Book sets below 2 are raised to 2, which is also the default in SetMainDefaults.
  if (g_user.currentBookSet < 2) g_user.currentBookSet = 2;
  // Unless the reserved flag for named sets is on, empty book set names get "Bookmark Set n", cut
  // to BOOK_NAME_MAX characters.
  if (!(g_main.reserved & kReservedNamedSets))
    for (int i = 0; i < BOOK_SET_COUNT; ++i)
      if (!g_bookSetNames[i][0]) snprintf(g_bookSetNames[i], BOOK_NAME_MAX + 1, "Bookmark Set %d", i + 1);

  double ratio = 0;
  // Text that fails to parse, or a value outside the open range 0 to 1, resets to 0.5; a valid
  // value is then clamped. For example, "0.05" becomes 0.1 and "0.95" becomes 0.9.
  if (std::sscanf(g_user.windowRatio, "%lf", &ratio) != 1 || !(ratio > 0 && ratio < 1)) ratio = 0.5;
  g_windowRatio = ratio < 0.1 ? 0.1 : ratio > 0.9 ? 0.9 : ratio;
  HWND frame = g_app.mainWindow;
  const WindowPlacement& main = g_windowPlacements[WINDOW_MAIN];
  // Moves an existing frame only when it is neither maximized nor minimized and the stored main
  // placement has a real position and width.
  if (frame && !IsZoomed(frame) && !IsIconic(frame) && main.left != CW_USEDEFAULT && main.width != CW_USEDEFAULT)
    MoveWindow(frame, main.left, main.top, main.width, main.height, TRUE);

  FollowSoundSetting();
  if (g_settingsRebuild) g_userSettingsHooks.rebuild();
}

// Writes the Main table and book names, but leaves the window ratio text and the beep setting as
// they are, unlike WriteSettings.
void WriteMainItem() {
  char section[64];
  SettingsSection("Main", section, sizeof section);
  writeini(g_userIniName, section, g_userMainTable);
  WriteBookSetNames();
}

// With whole false, only the Main section is written. With whole true, book names, fonts, find
// history and favourites follow, but window placements are not written here.
void WriteSettings(bool whole) {
  FollowSoundSetting();
  // Puts the live ratio back into the Main table's string field before the table is written.
  snprintf(g_user.windowRatio, sizeof g_user.windowRatio, "%f", g_windowRatio);
  char section[64];
  SettingsSection("Main", section, sizeof section);
  writeini(g_userIniName, section, g_userMainTable);
  if (!whole) return;
  WriteBookSetNames();
  WriteAppearance();
  WriteFindHistory();
  WriteFavourites();
}

void SaveSettings() { WriteSettings(true); }

void WriteFavourites() {
  IniKey table[FAVOURITE_COUNT + 1];
  char keys[FAVOURITE_COUNT][16];
  FavouritesTable(table, keys);
  char section[64];
  SettingsSection("Favourites", section, sizeof section);
  writeini(g_userIniName, section, table);
}

// Returns true when at least one address key was present in the user's service section. The
// password is unscrambled in place, so g_serviceAddress holds it in plain form afterwards.
bool ReadServiceSettings(const char* serviceKey) {
  if (!serviceKey || !serviceKey[0]) return false;
  // Keys this service lacks read as empty, never as the last service's.
  std::memset(&g_serviceAddress, 0, sizeof g_serviceAddress);
  char section[64];
  ServiceSection(serviceKey, section, sizeof section);
  readini(g_userIniName, section, g_serviceAddressTable);
  char plain[kIniStringValue];
  UnscrambleIniPassword(g_serviceAddress.popPassword, plain, sizeof plain);
  CopyText(g_serviceAddress.popPassword, sizeof g_serviceAddress.popPassword, plain);
  // Walks rows until the empty key, using the found flags that readini left on the shared table.
  for (const IniKey* row = g_serviceAddressTable; row->key[0]; ++row)
    if (row->found) return true;
  return false;
}

namespace {
// The address table with the password row pointing at its scrambled form, so
// the plain password in memory is never changed by a write.
void WriteAddressTo(const char* fileName, const char* serviceKey) {
  // The scrambled form gets two more bytes than a stored value, leaving room for whatever
  // ScrambleIniPassword adds.
  char scrambled[kIniStringValue + 2];
  char plain[kIniStringValue];
  CopyText(plain, sizeof plain, g_serviceAddress.popPassword);
  ScrambleIniPassword(plain, scrambled, sizeof scrambled);
  // Copies the first three rows by value and gives the password row its own buffer, so the shared
  // table and its plain password are left untouched.
  IniKey table[] = {
      g_serviceAddressTable[0], g_serviceAddressTable[1],
      g_serviceAddressTable[2], {"Pop Password", scrambled, INI_STRING, 0},
      {"", nullptr, 0, 0},
  };
  char section[64];
  ServiceSection(serviceKey, section, sizeof section);
  writeini(fileName, section, table);
}
}  // namespace

// Writes to the user's file; an empty or null key writes nothing.
void WriteServiceAddress(const char* serviceKey) {
  if (!serviceKey || !serviceKey[0]) return;
  WriteAddressTo(g_userIniName, serviceKey);
}

// Same as ReadServiceSettings, but reads through readmainini instead of from the user INI file.
bool ReadServiceAddress(const char* serviceKey) {
  if (!serviceKey || !serviceKey[0]) return false;
  std::memset(&g_serviceAddress, 0, sizeof g_serviceAddress);
  char section[64];
  ServiceSection(serviceKey, section, sizeof section);
  readmainini(section, g_serviceAddressTable);
  char plain[kIniStringValue];
  UnscrambleIniPassword(g_serviceAddress.popPassword, plain, sizeof plain);
  CopyText(g_serviceAddress.popPassword, sizeof g_serviceAddress.popPassword, plain);
  for (const IniKey* row = g_serviceAddressTable; row->key[0]; ++row)
    if (row->found) return true;
  return false;
}

// Writes any caller-supplied table into the user's "Service <key>" section; a null table or key
// writes nothing.
void WriteServiceTable(const char* serviceKey, IniKey* table) {
  if (!serviceKey || !serviceKey[0] || !table) return;
  char section[64];
  ServiceSection(serviceKey, section, sizeof section);
  writeini(g_userIniName, section, table);
}

// Returns a static buffer that the next call overwrites. The per-service defaults are set first,
// so the user's section only overrides keys it holds. A null or empty key returns an empty string
// and leaves copyOnly unset.
const char* ReadServiceQuoting(const char* serviceKey, uint32_t* copyOnly) {
  static char attribution[kIniStringValue];
  attribution[0] = 0;
  if (!serviceKey || !serviceKey[0]) return attribution;
  // "\n" stays the two characters backslash and n: the editor expands them.
  if (sameservice(serviceKey, "dvn") || sameservice(serviceKey, "quorl") || SameText1252(serviceKey, "fenwold")) {
    g_serviceQuoting.copyOnly = 0;
    CopyText(g_serviceQuoting.attribution, sizeof g_serviceQuoting.attribution, "%firstname%,\\n\\n");
  } else if (sameservice(serviceKey, "local")) {
    g_serviceQuoting.copyOnly = 1;
    CopyText(g_serviceQuoting.attribution, sizeof g_serviceQuoting.attribution, "None");
  } else {
    g_serviceQuoting.copyOnly = 1;
    CopyText(g_serviceQuoting.attribution, sizeof g_serviceQuoting.attribution,
             "In article %messageid%, %realname% wrote:\\n");
  }
  char section[64];
  ServiceSection(serviceKey, section, sizeof section);
  readini(g_userIniName, section, g_serviceQuotingTable);
  CopyText(attribution, sizeof attribution, g_serviceQuoting.attribution);
  if (copyOnly) *copyOnly = g_serviceQuoting.copyOnly;
  return attribution;
}

// Clears the shared field before reading, so a service lacking the key, or a null key, yields an
// empty name. The result is a static copy that the next call overwrites.
const char* ReadServiceRealName(const char* serviceKey) {
  static char realName[kIniStringValue];
  g_serviceRealName[0] = 0;
  if (serviceKey && serviceKey[0]) {
    char section[64];
    ServiceSection(serviceKey, section, sizeof section);
    readini(g_userIniName, section, g_serviceRealNameTable);
  }
  CopyText(realName, sizeof realName, g_serviceRealName);
  return realName;
}

// Writes only the Real Name key, through the single-row table.
void WriteServiceRealName(const char* serviceKey) {
  if (!serviceKey || !serviceKey[0]) return;
  WriteServiceTable(serviceKey, g_serviceRealNameTable);
}

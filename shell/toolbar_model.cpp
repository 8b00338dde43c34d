/*
 * Keeps the toolbar's button list as a plain int array ended by 0, with TOOLBAR_SEPARATOR marking
 * gaps. ParseToolbarButtons builds such a list from the stored "Buttons" text, renaming two ids
 * and dropping retired ones, and FormatToolbarButtons writes a list back as blank-separated
 * numbers. A list read back therefore matches what was written, apart from those filters and the
 * closing separator that parsing adds. LayoutToolbarButtons turns a list into one pixel rectangle
 * per row. The glyph table maps each command to the bitmap resource its button and the options
 * page draw.
 */
#include "shell/toolbar_model.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Ends with a separator before the 0, so ParseToolbarButtons copies it as it stands and adds none;
// it is far shorter than the row limit, which that path does not check.
const int kDefaultToolbarButtons[] = {IDM_NEXT_UNREAD_MESSAGE,
                                      TOOLBAR_SEPARATOR,
                                      IDM_CONNECT,
                                      TOOLBAR_SEPARATOR,
                                      IDM_PRINT,
                                      TOOLBAR_SEPARATOR,
                                      IDM_POST_NEW_MAIL,
                                      IDM_POST_NEW_MESSAGE,
                                      IDM_REPLY_TO_MESSAGE,
                                      TOOLBAR_SEPARATOR,
                                      IDM_ADDRESS_BOOK,
                                      TOOLBAR_SEPARATOR,
                                      IDM_FIND,
                                      TOOLBAR_SEPARATOR,
                                      IDM_HELP_CONTENTS,
                                      TOOLBAR_SEPARATOR,
                                      IDM_EXIT,
                                      TOOLBAR_SEPARATOR,
                                      0};

namespace {
// Ids that ParseToolbarButtons drops from a stored list; the static_assert below pins the count at
// 59, so adding or removing an id means changing both.
const int kRetiredIds[] = {1100, 1102, 1104, 1105, 1106, 1107, 1108, 1110, 1112, 1116, 1121, 1136, 1167, 1197, 1204,
                           1207, 1211, 1212, 1213, 1214, 1216, 1232, 1234, 1251, 1252, 1253, 1254, 1256, 1258, 1313,
                           1320, 1329, 1336, 1338, 1339, 1342, 1453, 1470, 1693, 1694, 1695, 1696, 1697, 1698, 1699,
                           1701, 1702, 1703, 1704, 1705, 1706, 1707, 1708, 1709, 1731, 1738, 1739, 1765, 1782};
static_assert(sizeof kRetiredIds / sizeof kRetiredIds[0] == 59);
}  // namespace

// A linear scan; ParseToolbarButtons calls it after renaming, so a renamed id is judged by its new
// value.
bool IsRetiredToolbarId(int id) {
  for (int retired : kRetiredIds)
    if (retired == id) return true;
  return false;
}

// Only these two stored ids change; every other id, valid or not, comes back as given.
int CurrentToolbarId(int id) {
  if (id == 1191) return IDM_SAVE_AS;
  if (id == 1192) return IDM_PRINT;
  return id;
}

void ParseToolbarButtons(const char* value, int* list) {
  int n = 0;
  // Null and empty both mean the user has no list: the defaults are copied with their 0 end, and
  // no separator is added.
  if (!value || !*value) {
    for (; kDefaultToolbarButtons[n]; ++n) list[n] = kDefaultToolbarButtons[n];
    list[n] = 0;
    return;
  }
  // One row stays free for a closing separator and one for the end mark.
  const int keep = TOOLBAR_MAX_ROWS - 2;
  const char* p = value;
  while (*p) {
    char* end = nullptr;
    // strtol also skips leading white space and takes a sign, so blanks need no handling and "-4"
    // is read, then dropped below for not being above 0. Example: "5 x 7" reads 5, skips the blank
    // and the x one character at a time, reads 7, and ends as 5, 7, a separator, 0.
    long number = std::strtol(p, &end, 10);
    if (end == p) {
      ++p;  // not a number: skip the character
      continue;
    }
    p = end;
    int id = CurrentToolbarId(static_cast<int>(number));
    if (id <= 0 || IsRetiredToolbarId(id)) continue;
    // Ids past the limit are still read but dropped, so an over-long value keeps its first 298
    // ids.
    if (n < keep) list[n++] = id;
  }
  // n is at most 298 here, so the separator and the 0 end land at rows 298 and 299 at most. A
  // value with no usable id, such as "0", gives just a separator and the end.
  if (n == 0 || list[n - 1] != TOOLBAR_SEPARATOR) list[n++] = TOOLBAR_SEPARATOR;
  list[n] = 0;
}

// Each id is appended only when it fits together with its terminating 0; the first that does not
// fit ends the output, so a long list loses its tail but never part of a number. Example: {5, 7,
// 0} gives "5 ", then "5 7 ", trimmed to "5 7"; an outSize of 1 gives an empty string.
void FormatToolbarButtons(const int* list, char* out, size_t outSize) {
  if (!outSize) return;
  size_t used = 0;
  out[0] = 0;
  for (int i = 0; i < TOOLBAR_MAX_ROWS && list[i]; ++i) {
    char number[16];
    int len = std::snprintf(number, sizeof number, "%u ", static_cast<unsigned>(list[i]));
    if (used + len >= outSize) break;
    std::memcpy(out + used, number, len + 1);
    used += len;
  }
  // used is 0 when nothing was written, which keeps out[used - 1] in range.
  if (used && out[used - 1] == ' ') out[--used] = 0;
}

// Horizontal rows move x on by each rect's width; vertical ones move y by the button height, but
// by only 11 after a 12-pixel-high separator. Example, small buttons without newShell, for button,
// separator, button: horizontal gives {4,3,28,25}, {28,3,40,15}, {40,3,64,25}; vertical gives
// {3,3,27,25}, {3,25,15,37}, {3,36,27,58}.
int LayoutToolbarButtons(const int* list, const ToolbarLayoutOptions& options, ToolbarRect* rects) {
  int x = options.vertical ? 3 : 4;
  int y = options.newShell ? 4 : 3;
  const int width = options.large ? 30 : 24;
  const int height = options.large ? 31 : 22;
  int n = 0;
  for (; n < TOOLBAR_MAX_ROWS && list[n]; ++n) {
    bool separator = list[n] == TOOLBAR_SEPARATOR;
    int w = separator ? 12 : width;
    int h = separator ? 12 : height;
    rects[n] = {x, y, x + w, y + h};
    if (options.vertical)
      y += separator ? 11 : height;
    else
      x += w;
  }
  return n;
}

namespace {
// kGlyphs ends with a row whose name is empty; both lookups stop there, so that row's id 0 is
// never matched or copied.
struct GlyphRow {
  int id;
  const char* name;
};
// Command id to bitmap resource name; the large form is "l" and the name.
const GlyphRow kGlyphs[] = {
    {IDM_SAVE_AS, "tfile"},
    {IDM_PRINT, "tprint"},
    {IDM_CLOSE, "tclose"},
    {IDM_PROXY_SETUP, "tproxy"},
    {IDM_PAGE_SETUP, "tcfgprin"},
    {IDM_MARK_AS_READ, "tmark"},
    {IDM_IMPORT_MESSAGES, "timport"},
    {IDM_RUN, "trun"},
    {IDM_NOTES, "tnotes"},
    {IDM_SAVE_AS_BOILERPLATE, "tsaveb"},
    {IDM_INSERT_BOILERPLATE, "topenb"},
    {IDM_EXIT, "texit"},
    {IDM_UNDO, "tundo"},
    {IDM_CUT, "tcut"},
    {IDM_COPY, "tcopy"},
    {IDM_PASTE, "tpaste"},
    {IDM_PASTE_AS_REFERENCE, "tpasteln"},
    {IDM_PASTE_AS_QUOTED, "tpasteq"},
    {IDM_CLEAR, "tclear"},
    {IDM_SELECT_ALL, "tselall"},
    {IDM_FIND, "tfind"},
    {IDM_FIND_AGAIN, "tfindn"},
    {IDM_FIND_NEW_MESSAGES_TO_ME, "tmfm"},
    {IDM_MY_SIGNATURES, "tsig"},
    {IDM_MY_RESUME, "tedres"},
    {IDM_SET_FAVOURITE_PLACES, "tfave"},
    {IDM_MARK_IGNORE, "tignore"},
    {IDM_MARK_KEEP, "tkeep"},
    {IDM_MARK_DELETE, "tdelete"},
    {IDM_MARK_UNREAD_LOCK, "treadloc"},
    {IDM_PROPORTIONAL_FONT, "tfixed"},
    {IDM_NEXT_HEADER_MODE, "ttoghead"},
    {IDM_SOURCE, "tsource"},
    {IDM_RESUMES, "tresumes"},
    {IDM_GOTO_CURRENT_FILE_LIST, "tshflist"},
    {IDM_REJOIN_FOLDERS, "treg"},
    {IDM_MESSAGEBASE_STATISTICS, "tstats"},
    {IDM_MESSAGEBASE, "tmbw"},
    {IDM_NEXT_FOLDER, "tnext"},
    {IDM_PREVIOUS_FOLDER, "tprev"},
    {IDM_SHORT_MENUS, "tshmenu"},
    {IDM_FULL_MENUS, "tfumenu"},
    {IDM_ORDER_THREADS, "tthread"},
    {IDM_ORDER_ROOTS_ONLY, "troot"},
    {IDM_ORDER_CHRONOLOGICAL, "tcron"},
    {IDM_ORDER_UNREAD_ONLY, "tbunr"},
    {IDM_ORDER_REVERSE_CHRONOLOGICAL, "tcronb"},
    {IDM_REPLY_TO_MESSAGE, "tcomment"},
    {IDM_POST_NEW_MESSAGE, "tsay"},
    {IDM_FETCH_FULL_MESSAGE, "tfull"},
    {IDM_CANCEL_MESSAGE, "twithdra"},
    {IDM_ORIGINAL_MESSAGE, "torig"},
    {IDM_NEXT_UNREAD_MESSAGE, "tnextunr"},
    {IDM_MARK_READ, "tmarkrd"},
    {IDM_MARK_UNREAD, "tmarkunr"},
    {IDM_PREVIOUS_MESSAGE, "tbacktra"},
    {IDM_REFRESH_FILE_LISTS, "tslib"},
    {IDM_DOWNLOAD_FILE, "tfdl"},
    {IDM_UPLOAD_FILE, "tful"},
    {IDM_MODIFY_MODERATORS_FLIST, "tmodfli"},
    {IDM_MARK_TOPIC_AS_READ, "tmarktop"},
    {IDM_GOTO_MESSAGE, "tgoto"},
    {IDM_RETHREAD_MESSAGE, "treattac"},
    {IDM_OPERATE_ON_MESSAGE, "tat"},
    {IDM_ADDRESS_BOOK, "taddr"},
    {IDM_POST_NEW_MAIL, "tmail"},
    {IDM_MAIL_REPLY, "trepmai"},
    {IDM_CLEAR_MAIL, "tclrmail"},
    {IDM_POST_FAX, "tfax"},
    {IDM_FORWARD_BY_MAIL, "tforward"},
    {IDM_SUBSCRIBE, "tvconfs"},
    {IDM_JOIN_UNLISTED, "trjoin"},
    {IDM_MARK_BOOKMARK, "tbmk"},
    {IDM_NEXT_BOOKMARKED_MESSAGE, "tbmknext"},
    {IDM_TOOLBAR_BOOKMARK_SET_FIRST, "t1"},
    {IDM_TOOLBAR_BOOKMARK_SET_FIRST + 1, "t2"},
    {IDM_TOOLBAR_BOOKMARK_SET_FIRST + 2, "t3"},
    {IDM_TOOLBAR_BOOKMARK_SET_FIRST + 3, "t4"},
    {IDM_TOOLBAR_BOOKMARK_SET_FIRST + 4, "t5"},
    {IDM_TOOLBAR_BOOKMARK_SET_FIRST + 5, "t6"},
    {IDM_TOOLBAR_BOOKMARK_SET_FIRST + 6, "t7"},
    {IDM_TOOLBAR_BOOKMARK_SET_FIRST + 7, "t8"},
    {IDM_TOOLBAR_BOOKMARK_SET_FIRST + 8, "t9"},
    {IDM_TOOLBAR_BOOKMARK_SET_FIRST + 9, "t10"},
    {IDM_BOOKMARKS, "tbmkman"},
    {IDM_ADD_TO_ADDRESS_BOOK, "taddnew"},
    {IDM_INSTALL_REMOVE, "ttools"},
    {IDM_MACRO_RECORD, "tlek"},
    {IDM_MACRO_PLAY, "tlplay"},
    {IDM_MACRO_LOAD, "tlload"},
    {IDM_MACRO_SAVE, "tlsave"},
    {IDM_MACRO_STARTUP, "tlstartu"},
    {IDM_LOGIN, "tadmin"},
    {IDM_LOGOUT, "tnoadmin"},
    {IDM_REVIEW_OUTBASKET, "treview"},
    {IDM_CONNECT, "tconnect"},
    {IDM_CONNECT_TO_ALL, "tconnall"},
    {IDM_CURRENTLY_USING, "twho"},
    {IDM_BROADCAST_MESSAGE, "tbroad"},
    {IDM_OPTIONS, "toptions"},
    {IDM_COMMS_SETUP, "tcommcfg"},
    {IDM_REINDEX_FOLDERS, "tbuild"},
    {IDM_PRUNE_UNWANTED, "tprune"},
    {IDM_RECONSTRUCT, "trecon"},
    {IDM_PRUNE_OPTIONS, "tsetprun"},
    {IDM_SET_ROUTINE, "tsched"},
    {IDM_USERS, "teduser"},
    {IDM_NEW_SERVICE, "tnserv"},
    {IDM_NEW_FOLDER, "tntopic"},
    {IDM_DELETE_RESIGN_FOLDERS, "tresign"},
    {IDM_TILE, "ttile"},
    {IDM_CASCADE, "tcascade"},
    {IDM_ARRANGE_ICONS, "ticons"},
    {IDM_CLOSE_ALL, "tcloseal"},
    {IDM_HELP_CONTENTS, "thelp"},
    {IDM_HELP_SEARCH, "thlpsrch"},
    {IDM_ROADMAP_GUIDE, "thlprd"},
    {IDM_USING_HELP, "tusing"},
    {IDM_TECHNICAL_SUPPORT, "tsupport"},
    {IDM_ABOUT, "tabout"},
    {IDM_TIP_OF_THE_DAY, "ttotd"},
    {IDM_THREAD_PAGE_UP, "tpgup"},
    {IDM_THREAD_PAGE_DOWN, "tpgdn"},
    {IDM_FAVOURITE_FIRST, "tfave1"},
    {IDM_FAVOURITE_FIRST + 1, "tfave2"},
    {IDM_FAVOURITE_FIRST + 2, "tfave3"},
    {IDM_FAVOURITE_FIRST + 3, "tfave4"},
    {IDM_FAVOURITE_FIRST + 4, "tfave5"},
    {IDM_FAVOURITE_FIRST + 5, "tfave6"},
    {IDM_FAVOURITE_FIRST + 6, "tfave7"},
    {IDM_FAVOURITE_FIRST + 7, "tfave8"},
    {IDM_FAVOURITE_FIRST + 8, "tfave9"},
    {IDM_FAVOURITE_FIRST + 9, "tfave10"},
    {IDM_SEND_TO_FIRST, "tsend1"},
    {IDM_SEND_TO_FIRST + 1, "tsend2"},
    {IDM_SEND_TO_FIRST + 2, "tsend3"},
    {IDM_SEND_TO_FIRST + 3, "tsend4"},
    {IDM_SEND_TO_FIRST + 4, "tsend5"},
    {IDM_SEND_TO_FIRST + 5, "tsend6"},
    {IDM_SEND_TO_FIRST + 6, "tsend7"},
    {IDM_SEND_TO_FIRST + 7, "tsend8"},
    {IDM_SEND_TO_FIRST + 8, "tsend9"},
    {IDM_SEND_TO_FIRST + 9, "tsend0"},
    {IDM_SEND_TO_ANY_FOLDER, "tsendany"},
    {IDM_SCHEDULED_JOB_FIRST, "tstart1"},
    {IDM_SCHEDULED_JOB_FIRST + 1, "tstart2"},
    {IDM_SCHEDULED_JOB_FIRST + 2, "tstart3"},
    {IDM_SCHEDULED_JOB_FIRST + 3, "tstart4"},
    {IDM_SCHEDULED_JOB_FIRST + 4, "tstart5"},
    {IDM_SCHEDULED_JOB_FIRST + 5, "tstart6"},
    {IDM_SCHEDULED_JOB_FIRST + 6, "tstart7"},
    {IDM_SCHEDULED_JOB_FIRST + 7, "tstart8"},
    {IDM_SCHEDULED_JOB_FIRST + 8, "tstart9"},
    {IDM_SCHEDULED_JOB_FIRST + 9, "tstart0"},
    {IDM_SAVE_FOR_LATER, "tesaveas"},
    {IDM_INSERT_USER_NOTE, "tereadus"},
    {IDM_QUOTE_MESSAGE, "teinclud"},
    {IDM_INSERT_FILE, "teread"},
    {IDM_SPELL_CHECK, "tspell"},
    {IDM_PGP_ENCRYPTION, "tpgp"},
    {IDM_WORD_WRAP, "tedwrap"},
    {IDM_REFRESH_FOLDERS, "trefresh"},
    {IDM_MESSAGE_STYLES, "teffect"},
    {IDM_CLEAR_ALL_IGNORE_FLAGS, "tigclear"},
    {IDM_DELETE_ALL_IGNORED, "tigdel"},
    {IDM_KILL_BY_SUBJECT, "tkills"},
    {IDM_KILL_BY_AUTHOR, "tkilla"},
    {IDM_GET_BY_SUBJECT, "tgets"},
    {IDM_GET_BY_AUTHOR, "tgeta"},
    {IDM_REDIRECT_BY_SUBJECT, "tmoves"},
    {IDM_REDIRECT_BY_AUTHOR, "tmovea"},
    {IDM_START_SCHEDULER, "tstartsc"},
    {IDM_EDIT_MESSAGE_RULES, "troute"},
    {IDM_MAIL_REPLY_TO_SENDER, "trepsend"},
    {IDM_MAIL_REPLY_TO_ALL, "trepall"},
    {IDM_ZOOM_THREAD_VIEW, "tzthr"},
    {IDM_ZOOM_MESSAGE_VIEW, "tzmess"},
    {IDM_MIXED_VIEW, "tznorm"},
    {IDM_MODERATOR_FIRST, "txmodss"},
    {IDM_MODERATOR_FIRST + 1, "txhold"},
    {IDM_MODERATOR_FIRST + 2, "txfmb1"},
    {IDM_MODERATOR_FIRST + 3, "txfmbnew"},
    {IDM_MODERATOR_FIRST + 4, "txfma"},
    {IDM_TOOLBAR_SEPARATOR, "tblank"},
    {0, ""},
};
}  // namespace

// The first row with the id wins; an id not in the table, 0 included, gets "tspare".
const char* ToolbarGlyphName(int id) {
  for (const GlyphRow* row = kGlyphs; row->name[0]; ++row)
    if (row->id == id) return row->name;
  return "tspare";
}

// Copies ids in table order, at most size of them, and returns the count written.
int ToolbarGlyphIds(int* out, int size) {
  int n = 0;
  for (const GlyphRow* row = kGlyphs; row->name[0] && n < size; ++row) out[n++] = row->id;
  return n;
}

/*
 * Parses the lines of a service configuration file into the global g_hconf. The first eight lines
 * fill fixed header slots, and every later line is either a setting (b, h, i, n, q, r, z/Z) or a
 * script command. A script command is split into a number, an optional quoted menu name, a keyword
 * and a text, then appended to the command table together with a menu entry; the menu is kept
 * ended by a zeroed entry. AllocServiceConfig must run before any read, since SetSlot does nothing
 * while slots is null.
 */
#include "msgbase/service_config.h"

#include <cstdlib>
#include <cstring>

#include "core/text1252.h"

// The open folder's service rules: one folder is open at a time.
ServiceConfig g_hconf;

namespace {
// Header lines go to slots 0–4 and 6–8 in file order; slot 5 and slots 9–13 are left to the
// setting lines.
constexpr int kHeaderSlots[8] = {0, 1, 2, 3, 4, 6, 7, 8};

void Status(const ServiceConfigContext& context, const char* text) {
  if (context.status) context.status(text);
}

// Text longer than HCONF_SLOT_SIZE - 1 characters is cut, then its line end is stripped and its
// escapes are resolved in place.
void SetSlot(int slot, const char* rest) {
  if (!g_hconf.slots) return;
  char* out = g_hconf.slots[slot];
  StrCopyN(out, rest, HCONF_SLOT_SIZE - 1);
  hconfpath(out);
}

// Zeroes the entry after the last command, whose id 0 ends the menu; menu holds
// MAX_SCRIPT_COMMANDS + 1 entries, so this stays in bounds at the limit.
void AddMenuEnd() { std::memset(&g_hconf.menu[g_hconf.commandCount], 0, sizeof(ScriptMenuEntry)); }

// The slots live as long as the process. Never written, they read as empty
// without a page of them being touched; a block from the heap is cleared
// page by page first, which under some systems costs more than the load
// that asked for it. Only the slots a file fills take memory.
char s_slots[HCONF_SLOTS][HCONF_SLOT_SIZE];
bool s_slotsWritten = false;
}  // namespace

bool AllocServiceConfig() {
  if (!g_hconf.slots) g_hconf.slots = s_slots;
  // On the first call the static array is still all zero and is left untouched; later calls empty
  // each slot through its first byte.
  if (s_slotsWritten)
    for (int i = 0; i < HCONF_SLOTS; ++i) g_hconf.slots[i][0] = 0;
  s_slotsWritten = true;
  return true;
}

void FreeServiceConfig() {
  g_hconf.slots = nullptr;
  // Frees every entry's text, not only those below commandCount, because ResetScriptCommands
  // leaves texts in place.
  for (ScriptCommand& c : g_hconf.commands) {
    std::free(c.text);
    c.text = nullptr;
  }
  g_hconf.commandCount = 0;
  AddMenuEnd();
  g_hconf.cacheValid = false;
  g_hconf.lastReadKept = false;
}

void ResetScriptCommands() {
  g_hconf.commandCount = 0;
  AddMenuEnd();
  // These are the slots of the "r" and "i" lines.
  if (g_hconf.slots) g_hconf.slots[HCONF_R][0] = g_hconf.slots[HCONF_I][0] = 0;
}

void hconfpath(char* text) {
  size_t n = std::strlen(text);
  // The "\n" goes first, so a "\r\n" ending is removed whole.
  if (n && text[n - 1] == '\n') text[--n] = 0;
  if (n && text[n - 1] == '\r') text[--n] = 0;
  char* out = text;
  for (const char* p = text; *p;) {
    if (*p != '\\') {
      *out++ = *p++;
      continue;
    }
    if (!p[1]) break;  // a lone backslash at the end
    if (p[1] == 'n') {
      *out++ = '\n';
      p += 2;
    } else if (!std::strcmp(p, "\\x20")) {
      *out++ = ' ';
      p += 4;
    } else {
      *out++ = p[1];
      p += 2;
    }
  }
  *out = 0;
}

void ParseScriptCommand(const char* line, int force, const ServiceConfigContext& context) {
  const unsigned char type = static_cast<unsigned char>(line[0]);
  switch (type) {
    case 'b': {
      if (!line[1]) return;
      g_hconf.bLineChar = line[1];
      const char* rest = line + 2;
      CopyBounded(g_hconf.bLineText, sizeof g_hconf.bLineText, rest, std::strcspn(rest, "\r\n"));
      return;
    }
    case 'h': SetSlot(HCONF_H, line + 1); return;
    case 'i': SetSlot(HCONF_I, line + 1); return;
    case 'n': SetSlot(HCONF_N, line + 1); return;
    case 'q':
      SetSlot(HCONF_Q, line + 1);
      g_hconf.qLine = true;
      return;
    case 'r': SetSlot(HCONF_R, line + 1); return;
    case 'z':
    case 'Z': SetSlot(HCONF_Z, line + 1); return;
    default: break;
  }
  // Upper-case lines are always taken; "x" needs administrator mode or force, "m" a moderated
  // folder or force; any other line is ignored.
  int capital;
  if (IsUpper1252(type))
    capital = 1;
  else if (type == 'x' && (context.administratorMode || force))
    capital = 0;
  else if (type == 'm' && (context.moderatedFolder || force))
    capital = 0;
  else
    return;

  if (g_hconf.forumFirstKind && stristr(line, "(Ascii)")) return;
  if (g_hconf.forumOtherKind && stristr(line, "(Voze)")) return;
  if (g_hconf.commandCount >= MAX_SCRIPT_COMMANDS) {
    Status(context, "Too many script commands defined.");
    return;
  }

  const char* p = line + 1;
  char digits[16];
  size_t nd = 0;
  // Digits and '-' are all skipped, but at most 15 are kept; strtol then reads "12-3" as 12, and
  // no digits as 0.
  while ((*p >= '0' && *p <= '9') || *p == '-') {
    if (nd < sizeof digits - 1) digits[nd++] = *p;
    ++p;
  }
  digits[nd] = 0;
  int32_t number = static_cast<int32_t>(std::strtol(digits, nullptr, 10));

  char menuName[SCRIPT_MENU_NAME_SIZE] = "";
  if (*p == '\'') {
    const char* end = std::strchr(p + 1, '\'');
    // An unclosed quote takes the rest of the line as the name.
    size_t length = end ? static_cast<size_t>(end - (p + 1)) : std::strcspn(p + 1, "\r\n");
    CopyBounded(menuName, sizeof menuName, p + 1, length);
    // Only the first "\t" becomes a tab.
    if (char* tab = std::strstr(menuName, "\\t")) {
      *tab = '\t';
      std::memmove(tab + 1, tab + 2, std::strlen(tab + 2) + 1);
    }
    p = end ? end + 1 : p + 1 + length;
  }
  while (IsBlankChar(*p)) ++p;
  char keyword[SCRIPT_KEYWORD_SIZE];
  size_t keywordLength = std::strcspn(p, " \t\r\n");
  CopyBounded(keyword, sizeof keyword, p, keywordLength);
  p += keywordLength;
  while (IsBlankChar(*p)) ++p;

  size_t textLength = std::strlen(p);
  char* text = static_cast<char*>(std::malloc(textLength + 1));
  if (!text) return;
  std::memcpy(text, p, textLength + 1);
  hconfpath(text);
  // An empty text drops the command unless its menu name starts with '-' or '.'.
  if (!text[0] && menuName[0] != '-' && menuName[0] != '.') {
    std::free(text);
    return;
  }
  if (context.delnewsFolder && (std::strstr(text, "%c") || std::strstr(text, "%n"))) {
    std::free(text);
    return;
  }

  const int index = g_hconf.commandCount;
  ScriptCommand& entry = g_hconf.commands[index];
  // An entry reused after a reset still holds its old text, which is freed here.
  std::free(entry.text);
  entry.text = text;
  entry.capital = capital;
  entry.number = number;
  std::memcpy(entry.menuName, menuName, sizeof menuName);
  std::memcpy(entry.keyword, keyword, sizeof keyword);
  ScriptMenuEntry& pair = g_hconf.menu[index];
  std::memset(&pair, 0, sizeof pair);
  StrCopyN(pair.text, keyword, sizeof pair.text - 1);
  // The ids start at 1, so 0 stays free for the menu's end.
  pair.id = index + 1;
  g_hconf.commandCount = index + 1;
  AddMenuEnd();
}

namespace {
// One line of at most the limit; a longer line's rest is read as the next.
bool ReadLine(FILE* stream, char* line) { return std::fgets(line, HCONF_LINE_LIMIT + 1, stream) != nullptr; }
}  // namespace

void ReadScriptCommandLines(FILE* stream, int force, const ServiceConfigContext& context) {
  // fgets reads at most HCONF_LINE_LIMIT characters plus the NUL; the rest of a longer line is
  // parsed as a line of its own.
  static char line[HCONF_LINE_LIMIT + 2];
  while (ReadLine(stream, line)) ParseScriptCommand(line, force, context);
}

void ReadServiceConfigLines(FILE* stream, int force, const ServiceConfigContext& context) {
  static char line[HCONF_LINE_LIMIT + 2];
  for (int slot : kHeaderSlots) {
    // A missing header line gives a notice, leaves its slot unchanged and does not stop the loop.
    if (!ReadLine(stream, line)) {
      Status(context, ".CNF file format error");
      continue;
    }
    SetSlot(slot, line);
  }
  ReadScriptCommandLines(stream, force, context);
}

void ReadForumKind(FILE* nameList) {
  char line[262];
  for (int i = 0; i < 6 && std::fgets(line, sizeof line, nameList); ++i)
    if (StartsWithNoCase(line, "Voze forum")) g_hconf.forumFirstKind = true;
  // Only the first six lines are checked; forumOtherKind is set unless forumFirstKind is true
  // after the loop.
  if (!g_hconf.forumFirstKind) g_hconf.forumOtherKind = true;
}

/*
 * Builds menu-item texts without touching any menu: mnemonic picking, the script-menu walk, and
 * numbered bookmark, favourite and macro items. WalkScriptMenu parses each line, marks it through
 * PickMnemonic with a letter set kept per level, and hands the result to the caller's callback,
 * which does the appending.
 */
#include "shell/menus_model.h"

#include <cstdio>
#include <cstring>

#include "core/text1252.h"

namespace {

// The cast keeps bytes above 127 from turning negative before the 1252 test.
bool IsLetter(char c) { return IsAlpha1252(static_cast<unsigned char>(c)); }

// Splices to in place of the first match only; the tail is copied out first because the
// replacement may overwrite it.
void Replace(char* text, size_t size, const char* from, const char* to) {
  char* at = std::strstr(text, from);
  if (!at) return;
  char rest[256];
  std::snprintf(rest, sizeof rest, "%s", at + std::strlen(from));
  size_t head = static_cast<size_t>(at - text);
  std::snprintf(at, size - head, "%s%s", to, rest);
}

}  // namespace

// Marks the first letter before any tab whose capital is not yet in letters, then records that
// capital. For example, "Download" with letters "DUR" gives "D&ownload" and letters "DURO". With
// no free letter the text is copied unmarked.
char* PickMnemonic(const char* text, char* letters, char* out, size_t outSize) {
  if (!outSize) return out;
  const char* pick = nullptr;
  for (const char* p = text; *p && *p != '\t'; ++p) {
    if (IsLetter(*p) && !std::strchr(letters, UpperChar1252(*p))) {
      pick = p;
      break;
    }
  }
  size_t n = 0;
  for (const char* p = text; *p && n + 1 < outSize; ++p) {
    if (p == pick && n + 2 < outSize) out[n++] = '&';
    out[n++] = *p;
  }
  out[n] = 0;
  size_t used = std::strlen(letters);
  if (pick && used < 26) {
    letters[used] = UpperChar1252(*pick);
    letters[used + 1] = 0;
  }
  return out;
}

// Stops at a "." line. A "-" line is a separator, "-Name" opens a pop-up and empties the item
// letters, and any other line is an item. Ids follow the line index, so separators use ids too.
void WalkScriptMenu(const char* const* lines, int count, void (*step)(const ScriptMenuStep&, void*), void* context) {
  char itemLetters[32] = "DUR";  // the fixed items of the same menu
  char titleLetters[32] = "";
  for (int i = 0; i < count; ++i) {
    const char* line = lines[i] ? lines[i] : "";
    if (std::strcmp(line, ".") == 0) break;
    ScriptMenuStep s{};
    s.id = 1489 + i;
    if (std::strcmp(line, "-") == 0) {
      s.kind = ScriptMenuStep::Separator;
    } else if (line[0] == '-') {
      s.kind = ScriptMenuStep::Popup;
      PickMnemonic(line + 1, titleLetters, s.text, sizeof s.text);
      itemLetters[0] = 0;
    } else {
      s.kind = ScriptMenuStep::Item;
      PickMnemonic(line, itemLetters, s.text, sizeof s.text);
    }
    step(s, context);
  }
}

void BookmarkSetItemText(const char* format, int n, const char* name, char* out, size_t outSize) {
  std::snprintf(out, outSize, format, n, name, n % 10);
  // For n of 10, a result starting "&10" becomes "1&0", so the mnemonic is the digit 0.
  if (std::strncmp(out, "&10", 3) == 0 && outSize > 3) {
    out[0] = '1';
    out[1] = '&';
    out[2] = '0';
  }
}

void FavouriteItemText(int n, const char* name, char* out, size_t outSize) {
  std::snprintf(out, outSize, "&%d %s\tCtrl+%d", n, name, n);
}

void SwapFileListWords(char* text, size_t size, bool inListFolder) {
  if (inListFolder) {
    Replace(text, size, "FileList", "Message Topic");
    Replace(text, size, "LibraryList", "Message Section");
  } else {
    Replace(text, size, "Message Topic", "FileList");
    Replace(text, size, "Message Section", "LibraryList");
  }
}

void MacroItemText(int n, const char* dir, const char* file, char* out, size_t outSize) {
  std::snprintf(out, outSize, "&%d %s%s", n, dir, file);
}

bool MenuTextsDiffer(const char* a, const char* b) { return !SameText1252(a, b); }

/*
 * Prepares folder and bookmark text under Windows-1252 rules: it tests names for capitals,
 * lower-cases names into file-safe form, cleans bookmark authors, and formats numbered Select Set
 * menu items.
 */
#include "browser/name_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/folder_names.h"
#include "core/text1252.h"

bool HasUpperCase(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (ToLower1252(*p) != *p) return true;
  return false;
}

char* MakeSafeFileName(char* name) {
  static const char kKept[] = " $%'-_@~`!()^#&.";
  for (unsigned char* p = reinterpret_cast<unsigned char*>(name); *p; ++p) {
    *p = ToLower1252(*p);
    if (*p == 127 || IsAlnum1252(*p) || std::strchr(kKept, *p)) continue;
    *p = '_';
  }
  return name;
}

std::string BookmarkListAuthor(const char* folder, const char* author) {
  std::string who = author ? author : "";
  if (!who.empty() && who[0] == '!') who.erase(std::remove(who.begin(), who.end(), '!'), who.end());
  const bool mail = ismailfolder(folder);
  // For Dravenet library folders only mail decides; for other folders, mail or the dvn service.
  const bool blanks = IsDvnLibraryFolder(folder) ? mail : mail || sameservice(folder, "dvn");
  if (blanks) std::replace(who.begin(), who.end(), '_', ' ');
  return who;
}

std::string BookmarkSetMenuText(int listed, const char* name) {
  char text[140];
  // For example, listed 12 and "Work" give "&12 Work\tAlt+2".
  std::snprintf(text, sizeof text, "&%d %s\tAlt+%d", listed, name ? name : "", listed % 10);
  return text;
}

// What the section lists need from the shell above them.
#pragma once
#include <cstddef>

struct SectionHooks {
  // SelectService: 0 with the chosen key (empty for local), -1 cancelled.
  int (*selectService)(const char* title, char* service, size_t size, int mode);
};
extern SectionHooks g_sectionHooks;
extern const SectionHooks kDefaultSectionHooks;  // cancels the choice
// The path of libs.lst of the service SelectLibrary chose.
extern char g_libraryListPath[260];

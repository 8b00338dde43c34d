// The sections and libraries of Dravenet forums for other dialogs: the array
// "SelConf" (kept apart from the subscribe window's), the rows a list shows,
// the chosen library and libs.lst. Portable: files through SubscribeFileHooks.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "msgbase/conf_list.h"
#include "subscribe/subscribe_lists.h"

// Merges one forum's .nam list under `heading` into SelConf (msgbase/conf_list.h); names begin
// with "<service>:" when prefixFlag is set. The steps go to `log`.
std::string DvnNamParse(const char* service, const char* path, const char* heading, int prefixFlag,
                        const std::function<void(const std::string&)>& log = nullptr);
// Another service's plain section list: after the line beginning "-", one
// word per line names a section, until a line that begins with a blank or a
// control character.
void ReadPlainSectionList(const char* forum, const char* path);
// Empties SelConf, reads the list file ("name flags" lines) and, when
// readNamFiles, every forum's .nam of serviceDir under the heading.
void LoadSelectionList(const char* heading, const char* listFile, const char* serviceDir, bool readNamFiles,
                       const std::function<void(const std::string&)>& log = nullptr);
// The rows a list box gets for SelConf: the name after its "/" when
// `afterSlash`, else the whole name, case restored; a library heading (one
// beginning with "L") shows the section letter as "L".
std::vector<std::string> SectionRows(bool afterSlash, const char* heading);
// A name with its words capitalised, "_" kept.
std::string RowCase(const std::string& name);
// The number a row names after its first letter ("L3_Utilities": 3), or -1.
int RowNumber(const char* row);
// Whether number is one of the blank-separated numbers of list.
bool ListHoldsNumber(const std::string& list, int number);
// Every entry named folder (any case) is collected no more.
void StopCollecting(const char* folderWithoutService);
// libs.lst: "name flags" for every listed entry.
std::string LibraryListText();
// A chosen entry's library: the name up to the first "_" after its "/".
std::string LibraryOfEntry(const std::string& name);
// The library numbers a folder "forum/L<n>_Name" names after its "/" and
// letter: "<n>", or the blank-separated numbers of a gathered request
// "forum/L<n> <m>".
std::string LibrarySectionsOfFolder(const std::string& folderWithoutService);
// The library-list requests of Refresh File Lists for the marked folders, in
// their order: a Dravenet forum's folders make one request, "forum/L"
// followed by the blank-separated library numbers of its "/L" folders (or,
// without any, the section numbers of its "/S" folders), each number once;
// any other folder is its own request.
std::vector<std::string> LibraryListRequests(const std::vector<std::string>& markedFolders);

// Folder names ("service:conference/topic"), the file names that belong to a
// folder, and the service tests built on them. Portable: no Windows headers.
#pragma once
#include <string>
#include <cstddef>

// Settings the name rules read. The settings layer points these at its
// variables after reading them; null means unset.
struct FolderNameSettings {
  const char* serviceAliases = nullptr;  // "name=key" entries separated by ";" or ","
  const char* localDirName = nullptr;    // directory of local folders; "local" when empty
};
extern FolderNameSettings g_folderNameSettings;

// The open folder's name, or null when no folder is open. The message base
// sets it; by default no folder is open.
struct FolderNameHooks {
  const char* (*openFolderName)();
};
extern FolderNameHooks g_folderNameHooks;
extern const FolderNameHooks kDefaultFolderNameHooks;
const char* OpenFolderNameOrNull();

bool sameservice(const char* nameOrKey, const char* key);
bool iscurservice(const char* key);
bool ismailfolder(const char* name);
// Whether the folder's conference is "mail", behind a service key or, for a
// local folder, with none (unlike ismailfolder, mail services don't count).
bool InMailConference(const char* name);
bool isnewsfolder(const char* name);
bool IsDvnLibraryFolder(const char* name);
// Whether a folder's stored messages begin with a header of their own (mail,
// news and Dravenet folders; a local folder only when it is a mail folder)
// rather than with the index fields alone.
bool MessagesHaveOwnHeader(const char* name);
char* firstpart(char* name);
char* droppart(char* name);
char* FixNameCase(char* name);
// A local folder's name as the folder list keeps it, without service prefix:
// "local:" (any case) in front, the form the windows show and the form an
// earlier release stored, is the same folder. Other names come back as given.
const char* BareLocalName(const char* name);
// The stored name of a local folder: local directory, first and second part.
// size is the size of the name's buffer; the result is cut to fit.
char* MakeLocalFolderName(char* name, size_t size);

// The last "." after the last backslash or slash, or the terminating zero.
char* fileext(char* name);
const char* fileext(const char* name);
// Replaces or appends the extension (with its dot); size bounds the buffer.
char* setext(char* name, const char* extension, size_t size = 260);
// The path with its extension replaced or added, within the 260 bytes of a path.
std::string WithExtension(const std::string& path, const char* extension);
char* setindext(char* name, size_t size = 260);
// A copy without the extension, in a static buffer the next call overwrites.
const char* stripext(const char* name);

// Swaps the two halves of every byte up to the terminating zero.
char* nibbleswap(char* text);

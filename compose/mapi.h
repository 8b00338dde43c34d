// Mail of the msmail and ccmail services, collected through the system's
// simple messaging interface (MAPI32.DLL and MAPIVI32.DLL) into a file of
// import text. Windows only.
#pragma once

// 0 bound; 2 the library is not in the program's or the system directory or
// does not load; 4 one of the twelve functions is missing.
int LoadMapi();
int LoadMapiVim();
// Logs off an open session and frees the library.
void UnloadMapi();
void UnloadMapiVim();
// Appends every unread message to the file, reading with the peek flag so
// that nothing is marked read yet. 0 when the walk ended normally; -3 not
// bound or out of memory; -2 the log-on failed; -4 the file could not be
// written; else the failed read's code (after a warning box).
int CollectMapiMail(const char* path);
int CollectVimMail(const char* path);
// Marks read what the last collection appended, once its file is safely
// queued for import.
void MarkMapiMailRead();
void MarkVimMailRead();

// The loaders, unloaders and collectors, into compose's table.
struct ComposeOps;
void AddMapiOperations(ComposeOps& ops);

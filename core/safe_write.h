// The one safe rewrite of a file that holds user data: the new contents go to
// a temporary file beside it, every write is checked, and only a complete new
// file replaces the old one, which is never removed first. Portable; the file
// calls come from a hooks table (the platform's, or a test's).
#pragma once
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct SafeWriteHooks {
  // Creates the temporary file for one rewrite, empty, open for writing.
  FILE* (*createTemp)(const char* temp);
  // Flushes and closes it; false when any write to it failed.
  bool (*closeTemp)(FILE* file);
  // Puts `from` in the place of `to`, replacing it.
  bool (*moveOver)(const char* from, const char* to);
  void (*eraseTemp)(const char* temp);
};
// The C library's and std::filesystem's calls (the move replaces an existing
// file on Windows too); the last three alone, for a table that creates its
// temporary file in its own way.
extern const SafeWriteHooks kStdioSafeWriteHooks;
bool StdioCloseTemp(FILE* file);
bool StdioMoveOver(const char* from, const char* to);
void StdioEraseTemp(const char* temp);
// The program's table, the Windows calls from the start (Win32 builds only):
// expanded paths, an exclusive temporary file, and a move that waits a little
// while another instance reads the old file.
extern const SafeWriteHooks kDefaultSafeWriteHooks;

// "<path without extension>.new": the temporary file beside `path`; empty when
// it does not fit size bytes (a cut name would be some other file's).
void TempPathBeside(const char* path, char* out, size_t size);

// The Windows calls of kDefaultSafeWriteHooks, for the rewrites that do more
// than write one file (a backup kept, a held file overwritten after): the
// temporary file is exclusive and created in one attempt; CloseTemp flushes
// and is false when any write failed; MoveOver retries a little while another
// instance reads `to`.
FILE* CreateTempBeside(const char* temp);
bool CloseTemp(FILE* file);
bool MoveOver(const char* from, const char* to);
// Gives `from` the name `to`, which no file may hold: never replaces one.
bool MoveToFreeName(const char* from, const char* to);
// MoveOver for a file other programs read: one that keeps `to` open shared
// for deleting (a thread list keeps its folder's thread file) goes on
// reading the old file, which is moved aside under a name of its own and
// deleted, to go when that reader lets it go. A file held without that share
// is waited for as fileopen waits (WaitForHeldFile: bounded, the status line
// naming it); false once that wait gives up or the move fails otherwise.
bool ReplaceReadFile(const char* from, const char* to);

// Writes `path` anew through its temporary file: `write` gives the contents
// and returns false when it could not. True once the new file is in place;
// false leaves the old file as it was and no temporary file behind.
bool WriteFileSafely(const char* path, const std::function<bool(FILE*)>& write,
                     const SafeWriteHooks& hooks = kDefaultSafeWriteHooks);
// The same with a temporary file named by the caller.
bool WriteFileSafelyVia(const char* path, const char* temp, const std::function<bool(FILE*)>& write,
                        const SafeWriteHooks& hooks = kDefaultSafeWriteHooks);

// Several files changed as one: each new file is written whole beside its
// file ("<path>~"), then a journal naming them is put in place (the moment
// the change is made), then each replaces its file and the journal goes.
// Stopped before the journal is in place, every file is the old one; after,
// FinishFilesTogether, which the readers of the files run first, puts the
// rest in place, so every file is the new one. False when a new file or the
// journal could not be written (the old files stand, no temporary file is
// left), or a replace failed (the journal stays for the next
// FinishFilesTogether).
struct FileRewrite {
  std::string path;
  std::function<bool(FILE*)> write;
};
bool WriteFilesTogether(const char* journal, const std::vector<FileRewrite>& files,
                        const SafeWriteHooks& hooks = kDefaultSafeWriteHooks);
// Puts in place the files of a change a stopped WriteFilesTogether left
// behind its journal; true when no change is left pending.
bool FinishFilesTogether(const char* journal, const SafeWriteHooks& hooks = kDefaultSafeWriteHooks);

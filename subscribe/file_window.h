// A topic's file library (Win32): the file window "Tandry Ale" over the
// topic's .mod list, the collection of file lists and directories, and the
// downloads, uploads, erasures and renames of library files.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <string>

// The path of a folder's companion file of that kind (0 .fil, 1 .mod, 2
// .fdr, 3 .dir, other: the stem); empty when the folder is not in the list.
void TopicFilePath(const char* folder, char* path, size_t size, int kind);
// Opens the file window for the topic (empty: the current folder); true
// when it exists afterwards.
bool OpenModerateFileList(const char* topic);
// The open file window, or null.
HWND ModerateFileListWindow();
bool RequestFileList(const char* folder);
bool RequestFileDirectory();
int QueueFileDownload(const char* folder, const char* file);
// The open message of a Dravenet file finder's results queues its file.
int QueueFileFinderDownload(const char* service);
int QueueFileUpload(const char* folder, const char* file);
int QueueFileErase(const char* folder, const char* name);
int QueueFileRename(const char* folder, const char* oldName, const char* newName);
// Adds an action to the end of a service's action file under its lock; a
// warning names the file when it cannot be opened or written. True when all
// of it was written.
bool AppendToActionFile(const std::string& path, const std::string& action);
// Copies a file, checking every write; a failed copy leaves no part behind
// and a file it would have replaced as it was. 1 when the whole file was
// copied.
int CopyFileWithProgress(const char* source, const char* destination);
// Its block writes (fwrite's form), where a test makes the disk full.
struct CopyFileHooks {
  size_t (*write)(const void* data, size_t size, FILE* out);
};
extern CopyFileHooks g_copyFileHooks;
extern const CopyFileHooks kDefaultCopyFileHooks;

struct WindowClassProcs;
// The window's class; its commands go into g_subscribeOps.
void AddFileWindowClass(WindowClassProcs& procs);
struct SubscribeOps;
void AddFileWindowOperations(SubscribeOps& ops);

// The file list window the library's views open (the browser's).
struct FileListHooks {
  void (*openFileList)(const char* path, const char* title);
  // A download was queued: the open folder's pending-download marks are rebuilt.
  void (*QueueDownloadScript)();
  // The plain-file editor on the file, titled so; its OK saves the file and
  // queues the resume's upload.
  void (*editPlainFile)(const char* path, const char* title);
};
extern FileListHooks g_fileListHooks;
extern const FileListHooks kDefaultFileListHooks;  // opens nothing

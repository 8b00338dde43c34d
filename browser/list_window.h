// The file list window "Old Thistle": a text file's lines in a list, for
// file directories, resumes and library lists.
#pragma once
#include <windows.h>

// Opens the file in a list window titled `title`; false when the file cannot
// be read or no window can be made.
bool OpenFileList(const char* path, const char* title);
void InstallListWindow();

// Users' resumes (Win32): the resumes window "Tollicks Pale Ale", the
// collection of another user's resume, the user's own resume in the editor.
#pragma once
#include <windows.h>

#include <string>

void OpenResumesWindow();
// The open resumes window, or null.
HWND ResumesWindowHandle();
// Queues the collection of the named user's resume; the path of the file
// that waits for it, empty when nothing was queued.
std::string CollectResumeFor(const std::string& service, const std::string& name);
void ShowResume();
// Queues the user's own edited resume for sending; nonzero when nothing
// needed queueing.
int QueuePutResume();
struct WindowClassProcs;
// The resumes window's class.
void AddResumesWindowClass(WindowClassProcs& procs);
struct SubscribeOps;
void AddResumeOperations(SubscribeOps& ops);

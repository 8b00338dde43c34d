// Library lists (Win32): the collection of a Quorl topic's file list or the
// search of a Dravenet forum's libraries.
#pragma once

// The answer: 6 Yes, 7 No, 4503 Yes to All, 2 Cancel for a Quorl folder; 1
// OK, 0 Cancel for a Dravenet forum; -1 for any other folder. `several`
// asks with Yes to All; 2 begins a run over several folders.
int RequestLibraryList(const char* folder, int several);

struct SubscribeOps;
void AddLibraryListOperations(SubscribeOps& ops);

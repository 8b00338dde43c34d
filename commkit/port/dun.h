// Dial-up networking: the binding of the dial-up library, dialling a
// phonebook entry for the winsock line, and ending the toolbox's use of
// the connection.
#pragma once
#include "port.h"

// The questions the toolbox puts to the user (tests answer them): box 595
// whether to create a missing entry, box 605 whether to hang up a connection
// that other programs use; the start of the linkwatch program.
struct DunHooks {
  int (*messageBox)(HWND owner, const char* text, const char* title, UINT flags);
  int (*startProgram)(const char* commandLine);
};
extern DunHooks g_dunHooks;
extern const DunHooks kDefaultDunHooks;

// Notice 769 carries a progress text of the dial (lParam).
constexpr UINT kNoticeDunProgress = 769;
constexpr uint32_t kErrDunFailed = 596;

// Dials the phonebook entry for the port; 1 when connected.
int DunDial(PortObject* port, const char* entry);
// 1 when any dial-up connection is up.
int DunHasConnection();

// The system's autodial monitor when its autodial dialled the connection the
// winsock line uses; ending the toolbox's use tells it, or only forgets it.
void DunNoteAutodialMonitor(HWND monitor);

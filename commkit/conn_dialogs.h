// The toolbox's connection dialogs and status window (conn_dialogs_win32.cpp,
// resources in conn_dialogs.rc).
#pragma once
#include <stdint.h>

#include "commkit.h"
#include "commkit/session/conn_session.h"

// How the dialogs are run: tests hand them to their drivers.
struct DialogHooks {
  INT_PTR (*dialogBox)(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param);
};
INT_PTR DefaultDialogBox(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param);
constexpr DialogHooks kDefaultDialogHooks = {DefaultDialogBox};
extern DialogHooks g_dialogHooks;

// ConnectBox's record; kind 666 is the dialer's account box, any other the
// manual-dial box. A non-zero first word starts the monitor with the
// session's capture buffer.
constexpr int32_t kConnectBoxDialer = 666;
#pragma pack(push, 1)
struct ConnectBoxRecord {
  int32_t firstWord;
  int32_t kind;
  int32_t result;
  ConnSession* session;
};
#pragma pack(pop)

// Notice 775, the help key in a dialog: the dialog's title and that title
// with ":" and the focused control's label, letters and digits only.
constexpr unsigned kNoticeHelp = 775;
struct HelpRecord {
  const char* title;
  const char* context;
  int32_t unused;
};

extern "C" {
// Notice 771's prompt: 1 on OK with the entry in the record's buffer.
int ZRTAPI PasswordDialog(HWND owner, ConnPrompt* prompt);
INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The active connection of an INI file; OK writes it.
int ZRTAPI PickActiveDialog(ConnSession* s, HWND owner, const char* iniFile);
INT_PTR CALLBACK PickActiveDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The modem strings and options of a record from modem.db ("modem.db" when
// none is named); OK writes the edited copy back.
int ZRTAPI ModemDialog(HWND owner, ConnSettings* record, const char* database);
INT_PTR CALLBACK ModemDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Shows a text in the status window (made on the first text; it stands in
// for the client window until it closes), closes it without a text.
int ZRTAPI ConnStatus(ConnSession* s, const char* text);
INT_PTR CALLBACK ConnStatusProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A terminal on the session's port: 1 Continue, 0 Cancel.
int ZRTAPI ConnectBox(HWND owner, ConnectBoxRecord* record);
}

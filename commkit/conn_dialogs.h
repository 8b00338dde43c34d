// The toolbox's connection dialogs and status window (conn_*_win32.cpp,
// resources in conn_dialogs.rc).
#pragma once
#include <stdint.h>

#include <string>

#include "commkit.h"
#include "commkit/session/conn_session.h"

// How the dialogs are run: tests hand them to their drivers.
struct DialogHooks {
  INT_PTR (*dialogBox)(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param);
  // The ports the settings dialog offers, each with its item data (8: a
  // direct line); the default is the toolbox's list of the ports present
  // on the session's port object, every port name without one.
  int (*listPorts)(void* port, void (*add)(void* list, const char* name, uint32_t data), void* list);
  // The whole country file of the advanced settings; false when it cannot
  // be opened or read completely. The default reads support\country.dat
  // beneath the service directory.
  bool (*readCountryFile)(std::string* bytes);
};
INT_PTR DefaultDialogBox(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param);
int DefaultListPorts(void* port, void (*add)(void* list, const char* name, uint32_t data), void* list);
bool DefaultReadCountryFile(std::string* bytes);
constexpr DialogHooks kDefaultDialogHooks = {DefaultDialogBox, DefaultListPorts, DefaultReadCountryFile};

// A port list entry the list lacked: the saved port of a connection.
constexpr uint32_t kPortNotPresent = 0xDEADBEEFu;
constexpr uint32_t kPortDirect = 8;

// The settings dialog's context (also filled for a client by
// ConnSettingsBegin): the session, two working copies loaded from the INI
// file, the one the dialog leaves alone and the one it edits, the
// connection, the INI file, the modem database and a help procedure.
struct ConnSettingsContext {
  ConnSession* session;
  ConnSession* unchanged;
  ConnSession* edited;
  char* connection;
  char* iniFile;
  char* modemDatabase;
  void* help;
};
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
// The Ostrel mailbox fields of a record (a copy, written back on OK).
int ZRTAPI OstrelDialog(HWND owner, ConnSettings* record);
INT_PTR CALLBACK OstrelDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The advanced settings of a record (a copy, written back on OK): host
// command, logon time-out (at least 30), retries, secure login, language and
// country.
int AdvancedDialog(HWND owner, ConnSettings* record);
INT_PTR CALLBACK AdvancedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The connection settings: OK saves the keys that changed and gives the
// session the edited settings; 1 when accepted and saved.
int ZRTAPI ConnSettingsDialog(ConnSession* s, HWND owner, const char* loadFirst, const char* connection,
                              const char* iniFile, const char* modemDatabase);
int ZRTAPI ConnSignupDialog(ConnSession* s, HWND owner, const char* connection, const char* iniFile,
                            const char* modemDatabase);
int ZRTAPI ConnSettingsBegin(ConnSession* s, void* ignored, const char* connection, const char* iniFile,
                             const char* modemDatabase, ConnSettingsContext* context);
int ZRTAPI ConnSettingsEnd(ConnSession* s, ConnSettingsContext* context, int accepted);
int ZRTAPI ConnSettingsApply(HWND dialog, ConnSession* s, ConnSettingsContext* context);
INT_PTR CALLBACK ConnSettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The line settings of a LAN (INT 14) port, one whose name begins with "I":
// speed, data bits and parity into the session's port settings on OK (1); 0
// for any other port.
int ZRTAPI LanDialog(HWND owner, ConnSession* s);
INT_PTR CALLBACK LanDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The telephony line to use, from a data-modem list: the chosen row's
// device index, 65535 when cancelled or when the list has no rows.
constexpr uint16_t kNoLineChosen = 65535;
uint16_t ZRTAPI TapiLineDialog(HWND owner, const TapiModemList* list);
INT_PTR CALLBACK TapiLineDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A terminal on the session's port: 1 Continue, 0 Cancel.
int ZRTAPI ConnectBox(HWND owner, ConnectBoxRecord* record);
}

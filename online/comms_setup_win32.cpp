// The communication settings of the dial-up conferencing services: one
// tabbed dialog per service over "[Service <svc>]" and the numbered sessions
// "[Comms <svc> <n>]" of the program's INI file, which the terminal engine
// reads, with the modem, dial-up and Zmodem sub-dialogs.
#include <windows.h>

#include <ras.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/child_process.h"
#include "app/shell_state.h"
#include "app/tab_ctrl_messages.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/ini.h"
#include "core/profile_write.h"
#include "core/resstr.h"
#include "core/ui_seams.h"
#include "core/text1252.h"
#include "core/dlg_items.h"
#include "online/comms_settings.h"
#include "online/comms_setup.h"
#include "online/connect.h"
#include "resources/online_ids.h"

namespace {

// Dialog template names of the three tab pages, in tab order; InitComms adds one list or the other
// to the tab control and gives each tab a third of its width.
constexpr const char* kDvnPages[] = {"DVNCOMMS_SERVICE", "DVNCOMMS_MESSAGES", "DVNCOMMS_COMMS"};
constexpr const char* kQuorlPages[] = {"QUORLCOMMS_SERVICE", "QUORLCOMMS_MESSAGES", "QUORLCOMMS_COMMS"};
// Compared with the first EnumEntries result in FillRasEntries; on a match the entry buffer is
// regrown once, to the size in bytes that the call reported.
constexpr DWORD kRasBufferTooSmall = 603;
// PortChosen compares the Connect by selection index with this, so it holds only while the list
// that CommsPortList builds keeps WINSOCK in fifth place.
constexpr int kWinsockIndex = 4;  // the fifth item of Connect by
// Character limit InitComms puts on the phone field.
constexpr int kPhoneLimit = 150;
using EntryName = RASENTRYNAMEA;

// One per CommsSetupDialog call, living on its stack; the main dialog and every sub-dialog edit
// this same instance, so a sub-dialog's OK changes line directly, and values reach the INI file
// only when Store or a session switch saves them.
struct CommsDialog {
  std::string service;
  bool dravenet = false;
  bool telephony = true;  // the platform offers the telephony interface
  // The "[Service <svc>]" values, kept in plain form while the dialog is open; saving scrambles
  // them, writes them and then restores the plain form.
  CommsServiceSettings settings{};
  // The session being edited, with its number in session; TakeSession copies the Comms page into
  // it and SaveSessionSettings writes it under that number.
  CommsSessionSettings line{};
  int session = 1;
  bool filling = false;  // changes made by the dialog itself enable nothing
};
// The setup being edited: the Comms dialog and its sub-dialogs each take it
// as their parameter, kept at DWLP_USER from WM_INITDIALOG.
CommsDialog* CommsOf(HWND dialog) { return reinterpret_cast<CommsDialog*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// Full path of fenwold.ini as IniFilePath gives it, rebuilt on each call; the direct profile reads
// and writes below go to this file.
std::string MainIniPath() {
  char path[MAX_PATH];
  IniFilePath("fenwold.ini", path, sizeof path);
  return path;
}

// Reads only enough of Description to test its first character: the "\x01" default marks an absent
// key, so an absent key and an empty value both give false, and "Home" gives true.
bool HasDescription(const std::string& service, int session) {
  char value[8];
  const std::string section = CommsSessionSection(service, session);
  GetPrivateProfileStringA(section.c_str(), "Description", "\x01", value, sizeof value, MainIniPath().c_str());
  // An empty description, as older versions left on Delete, is no session.
  return value[0] && value[0] != '\x01';
}

template <size_t N>
void FieldInto(HWND dialog, int id, char (&out)[N]) {
  // N is the array's own size, so the text is cut to fit with its terminator; this serves the
  // fixed Text fields of both settings structs.
  GetDlgItemTextA(dialog, id, out, static_cast<int>(N));
}
void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

void LoadSessionSettings(CommsDialog* d, int session) {
  // The number is set first so the next save goes to this section; defaults go in before reading
  // so keys absent from the section keep them, all three tables are read whatever the service, and
  // AfterRead then turns the stored forms back into plain ones.
  d->session = session;
  CommsSessionDefaults(&d->line, g_app.dataDir, d->service, session, d->telephony);
  const std::string section = CommsSessionSection(d->service, session);
  for (int which = 0; which < 3; ++which) {
    IniKey table[kCommsTableRows];
    CommsSessionTable(&d->line, which, table);
    readmainini(section.c_str(), table);
  }
  CommsSessionAfterRead(&d->line);
}

void SaveSessionSettings(CommsDialog* d) {
  const std::string section = CommsSessionSection(d->service, d->session);
  // Scrambled only for the write and restored at the end, so line stays plain for further editing
  // after a save.
  CommsSessionForWriting(&d->line);
  for (int which : CommsTablesToSave(d->dravenet)) {
    IniKey table[kCommsTableRows];
    CommsSessionTable(&d->line, which, table);
    writemainini(section.c_str(), table);
  }
  CommsSessionAfterRead(&d->line);
}

void LoadServiceCommsSettings(CommsDialog* d) {
  // Same pattern as LoadSessionSettings, over "[Service <svc>]": defaults, all three tables, then
  // AfterRead.
  CommsServiceDefaults(&d->settings, g_app.dataDir, d->service);
  const std::string section = "Service " + d->service;
  for (int which = 0; which < 3; ++which) {
    IniKey table[kCommsTableRows];
    CommsServiceTable(&d->settings, which, table);
    readmainini(section.c_str(), table);
  }
  CommsServiceAfterRead(&d->settings);
}

// False after "Cannot create download directory"; the rest is stored all the same.
bool SaveServiceCommsSettings(HWND dialog, CommsDialog* d) {
  // ForWriting runs first, so the directory is created from its form without the trailing
  // separator; only ERROR_PATH_NOT_FOUND warns, so a directory that already exists passes quietly.
  // Example: "C:\" becomes "C:", two characters, a drive root, and no creation is tried.
  CommsServiceForWriting(&d->settings);
  bool created = true;
  if (CommsCreatesDownloadDirectory(d->settings.downloadDirectory) &&
      !CreateDirectoryA(d->settings.downloadDirectory, nullptr) && GetLastError() == ERROR_PATH_NOT_FOUND) {
    g_ui.messageBox(dialog, loadstr(IDS_COMMS_NO_DOWNLOAD_DIR), nullptr, MB_OK | MB_ICONEXCLAMATION);
    created = false;
  }
  const std::string section = "Service " + d->service;
  for (int which : CommsTablesToSave(d->dravenet)) {
    IniKey table[kCommsTableRows];
    CommsServiceTable(&d->settings, which, table);
    writemainini(section.c_str(), table);
  }
  CommsServiceAfterRead(&d->settings);
  return created;
}

}  // namespace

// Empties a combo or list box, adds each item of list and selects selected,
// which is added when the list lacks it.
void FillListFromString(HWND dialog, int control, const char* list, const char* selected) {
  // One function serves both box kinds: the class name picks the CB_ or LB_ messages. A null list
  // gives an empty box. Example: list "1200,2400" with selected "9600" finds no match, so "9600"
  // is added and then selected.
  HWND box = GetDlgItem(dialog, control);
  char kind[32] = "";
  GetClassNameA(box, kind, sizeof kind);
  const bool combo = SameText1252(kind, "combobox");
  const UINT reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT, add = combo ? CB_ADDSTRING : LB_ADDSTRING,
             find = combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, select = combo ? CB_SETCURSEL : LB_SETCURSEL;
  SendMessageA(box, reset, 0, 0);
  for (const std::string& item : SplitCommaList(list ? list : ""))
    SendMessageA(box, add, 0, reinterpret_cast<LPARAM>(item.c_str()));
  // With no selection given, the box is left with nothing selected.
  if (!selected || !selected[0]) return;
  LRESULT at = SendMessageA(box, find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(selected));
  // The index the add message returns is the one selected, so the right item is chosen even when
  // the box sorts its items.
  if (at < 0) at = SendMessageA(box, add, 0, reinterpret_cast<LPARAM>(selected));
  SendMessageA(box, select, static_cast<WPARAM>(at), 0);
}

namespace {

int ListedSessions(HWND dialog) {
  // Fed to CommsButtonsFor; after FillSessions it is at least 1, because the fallback there always
  // adds an item.
  return static_cast<int>(SendDlgItemMessageA(dialog, IDC_COMMS_SESSION, CB_GETCOUNT, 0, 0));
}

void UpdateButtons(HWND dialog) {
  // The buttons follow the listed count and the selected Connect by text; Baud and Dial share one
  // flag.
  const CommsButtons b = CommsButtonsFor(ListedSessions(dialog), ComboSelectionText(dialog, IDC_COMMS_PORT));
  Enable(dialog, IDC_COMMS_NEW, b.newSession);
  Enable(dialog, IDC_COMMS_DELETE, b.deleteSession);
  Enable(dialog, IDC_COMMS_DIALUP, b.dialUp);
  Enable(dialog, IDC_COMMS_MODEM, b.modem);
  Enable(dialog, IDC_COMMS_BAUD, b.baudAndDial);
  Enable(dialog, IDC_COMMS_DIAL, b.baudAndDial);
}

// The session list: sessions 1 to 19 that have a description, each item's
// data its number; or session 1's default when none has.
void FillSessions(HWND dialog) {
  // Each listed session costs two reads of the file, HasDescription's and the full Description.
  // Item data, not position, carries the session number, so OnSessionChosen gets the right session
  // whatever order the box shows; when d->session is not among those listed, nothing is selected.
  CommsDialog* d = CommsOf(dialog);
  HWND box = GetDlgItem(dialog, IDC_COMMS_SESSION);
  SendMessageA(box, CB_RESETCONTENT, 0, 0);
  for (int n = kCommsFirstSession; n <= kCommsLastSession; ++n) {
    if (!HasDescription(d->service, n)) continue;
    char value[kIniStringValue];
    GetPrivateProfileStringA(CommsSessionSection(d->service, n).c_str(), "Description", "", value, sizeof value,
                             MainIniPath().c_str());
    const LRESULT at = SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value));
    SendMessageA(box, CB_SETITEMDATA, static_cast<WPARAM>(at), n);
    if (n == d->session) SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
  // With no described session on file, the list still offers session 1 under its default
  // description; nothing is written to the file here.
  if (SendMessageA(box, CB_GETCOUNT, 0, 0) == 0) {
    CommsSessionSettings first;
    CommsSessionDefaults(&first, g_app.dataDir, d->service, 1, d->telephony);
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(first.description));
    SendMessageA(box, CB_SETITEMDATA, 0, 1);
    SendMessageA(box, CB_SETCURSEL, 0, 0);
  }
}

void ShowSession(HWND dialog) {
  CommsDialog* d = CommsOf(dialog);
  const CommsSessionSettings& s = d->line;
  // filling stays set until the end so that Changed ignores the notifications these fills raise;
  // speed and packet size are turned into text so FillListFromString can match them, and a value
  // not in its list is appended and selected.
  d->filling = true;
  FillListFromString(dialog, IDC_COMMS_PORT, CommsPortList(d->telephony).c_str(), s.port);
  SetDlgItemTextA(dialog, IDC_COMMS_PHONE, s.phone);
  FillListFromString(dialog, IDC_COMMS_BAUD, kCommsBaudRates, std::to_string(s.speed).c_str());
  FillListFromString(dialog, IDC_COMMS_DIAL, "Tone,Pulse", s.dial);
  SetDlgItemInt(dialog, IDC_COMMS_RETRIES, s.retries, FALSE);
  // Dravenet's page has network, 7-bit, packet size and timeout; Quorl's has only the script
  // choice.
  if (d->dravenet) {
    FillListFromString(dialog, IDC_COMMS_NETWORK, kCommsNetworks, s.network);
    SetDlgChecked(dialog, IDC_COMMS_SEVEN_BIT, s.sevenBit != 0);
    FillListFromString(dialog, IDC_COMMS_PACKET, kCommsPacketSizes, std::to_string(s.qvxPacketSize).c_str());
    SetDlgItemInt(dialog, IDC_COMMS_TIMEOUT, s.qvxTimeout, FALSE);
  } else {
    // The script list is every *.scr file in the service's script directory; names holding a comma
    // are left out, since the list is passed comma-separated. Example: "a.scr" and "b,c.scr" give
    // "a.scr".
    std::string scripts;
    WIN32_FIND_DATAA found;
    const std::string pattern = std::string(d->settings.scriptDirectory) + "\\*.scr";
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (!std::strchr(found.cFileName, ',')) scripts += std::string(scripts.empty() ? "" : ",") + found.cFileName;
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    FillListFromString(dialog, IDC_COMMS_SCRIPT, scripts.c_str(), s.scriptname);
  }
  // Run after the port list is filled, so the buttons match the port just shown.
  UpdateButtons(dialog);
  d->filling = false;
}

// The Comms page's fields into the session.
void TakeSession(HWND dialog) {
  // An empty combo selection keeps the stored value, so port, speed, dial, network, packet size
  // and script are never cleared here; phone, retries and timeout are taken as they stand, and
  // GetDlgItemInt gives 0 for text that is not a number.
  CommsDialog* comms = CommsOf(dialog);
  CommsSessionSettings& s = comms->line;
  const std::string port = ComboSelectionText(dialog, IDC_COMMS_PORT);
  if (!port.empty()) lstrcpynA(s.port, port.c_str(), sizeof s.port);
  FieldInto(dialog, IDC_COMMS_PHONE, s.phone);
  const std::string speed = ComboSelectionText(dialog, IDC_COMMS_BAUD);
  if (!speed.empty()) s.speed = static_cast<uint32_t>(std::strtoul(speed.c_str(), nullptr, 10));
  const std::string dial = ComboSelectionText(dialog, IDC_COMMS_DIAL);
  if (!dial.empty()) lstrcpynA(s.dial, dial.c_str(), sizeof s.dial);
  s.retries = GetDlgItemInt(dialog, IDC_COMMS_RETRIES, nullptr, FALSE);
  if (comms->dravenet) {
    const std::string network = ComboSelectionText(dialog, IDC_COMMS_NETWORK);
    if (!network.empty()) lstrcpynA(s.network, network.c_str(), sizeof s.network);
    s.sevenBit = IsDlgChecked(dialog, IDC_COMMS_SEVEN_BIT);
    const std::string packet = ComboSelectionText(dialog, IDC_COMMS_PACKET);
    if (!packet.empty()) s.qvxPacketSize = static_cast<uint32_t>(std::strtoul(packet.c_str(), nullptr, 10));
    s.qvxTimeout = GetDlgItemInt(dialog, IDC_COMMS_TIMEOUT, nullptr, FALSE);
  } else {
    const std::string script = ComboSelectionText(dialog, IDC_COMMS_SCRIPT);
    if (!script.empty()) lstrcpynA(s.scriptname, script.c_str(), sizeof s.scriptname);
  }
}

void ShowService(HWND dialog) {
  // Only the Dravenet dialog has the HMN radio pair, and one of the two is checked from localHmn.
  // Service fields without a control here, such as workPath or forumFile, keep their loaded values
  // and are saved unchanged.
  CommsDialog* comms = CommsOf(dialog);
  const CommsServiceSettings& s = comms->settings;
  comms->filling = true;
  SetDlgItemTextA(dialog, IDC_COMMS_NAME, s.name);
  SetDlgItemTextA(dialog, IDC_COMMS_PASS, s.pass);
  SetDlgItemTextA(dialog, IDC_COMMS_MAIL_NAME, s.mailName);
  SetDlgItemTextA(dialog, IDC_COMMS_GROUP_NAMES, s.groupNames);
  SetDlgItemTextA(dialog, IDC_COMMS_DOWNLOAD, s.downloadDirectory);
  SetDlgItemTextA(dialog, IDC_COMMS_PERSONAL, s.personalAddress);
  SetDlgChecked(dialog, IDC_COMMS_FETCHMAIL, s.fetchmail != 0);
  SetDlgChecked(dialog, IDC_COMMS_DELETE_MAIL, s.deleteMail != 0);
  SetDlgChecked(dialog, IDC_COMMS_THREAD_MAIL, s.threadMailBySubject != 0);
  SetDlgChecked(dialog, IDC_COMMS_THREAD_MS, s.threadMicrosoftMail != 0);
  SetDlgChecked(dialog, IDC_COMMS_THREAD_SUBJECT, s.threadBySubject != 0);
  SetDlgChecked(dialog, IDC_COMMS_CAPTURE, s.capture != 0);
  if (comms->dravenet) SetDlgChecked(dialog, s.localHmn ? IDC_COMMS_HMN_LOCAL : IDC_COMMS_HMN_SERVICE, true);
  comms->filling = false;
}

void TakeService(HWND dialog) {
  // The password is taken in plain form; it is scrambled only inside SaveServiceCommsSettings.
  CommsDialog* comms = CommsOf(dialog);
  CommsServiceSettings& s = comms->settings;
  FieldInto(dialog, IDC_COMMS_NAME, s.name);
  FieldInto(dialog, IDC_COMMS_PASS, s.pass);
  FieldInto(dialog, IDC_COMMS_MAIL_NAME, s.mailName);
  FieldInto(dialog, IDC_COMMS_GROUP_NAMES, s.groupNames);
  FieldInto(dialog, IDC_COMMS_DOWNLOAD, s.downloadDirectory);
  FieldInto(dialog, IDC_COMMS_PERSONAL, s.personalAddress);
  s.fetchmail = IsDlgChecked(dialog, IDC_COMMS_FETCHMAIL);
  s.deleteMail = IsDlgChecked(dialog, IDC_COMMS_DELETE_MAIL);
  s.threadMailBySubject = IsDlgChecked(dialog, IDC_COMMS_THREAD_MAIL);
  s.threadMicrosoftMail = IsDlgChecked(dialog, IDC_COMMS_THREAD_MS);
  s.threadBySubject = IsDlgChecked(dialog, IDC_COMMS_THREAD_SUBJECT);
  s.capture = IsDlgChecked(dialog, IDC_COMMS_CAPTURE);
  if (comms->dravenet) s.localHmn = IsDlgChecked(dialog, IDC_COMMS_HMN_LOCAL);
}

bool Store(HWND dialog) {
  // The session is saved before the service. The result reflects only the download directory
  // check, and Apply is disabled either way; the OK path ignores the result and closes.
  CommsDialog* comms = CommsOf(dialog);
  TakeService(dialog);
  TakeSession(dialog);
  SaveSessionSettings(comms);
  const bool stored = SaveServiceCommsSettings(dialog, comms);
  EnableWindow(GetDlgItem(dialog, IDC_COMMS_APPLY), FALSE);
  return stored;
}

void SelectSession(HWND dialog, int session) {
  // Load, then refill the list so added or deleted names show and the selection follows the new
  // number, then show. Callers save the session being left first, since line is overwritten here.
  CommsDialog* comms = CommsOf(dialog);
  LoadSessionSettings(comms, session);
  FillSessions(dialog);
  ShowSession(dialog);
}

void Changed(HWND dialog) {
  CommsDialog* comms = CommsOf(dialog);
  // Only enables Apply; nothing is stored until Store runs.
  if (comms && !comms->filling) EnableWindow(GetDlgItem(dialog, IDC_COMMS_APPLY), TRUE);
}

// ---- New, Delete --------------------------------------------------------------

INT_PTR OnNewSessionInit(HWND dialog, LPARAM name) {
  SetWindowLongPtrA(dialog, DWLP_USER, name);  // the string the name goes to
  LocaliseDialog(dialog, WM_INITDIALOG, 0, 0);
  // Leaves room in a Text field for the terminator.
  SendDlgItemMessageA(dialog, IDC_NEW_SESSION_NAME, EM_LIMITTEXT, kIniStringValue - 1, 0);
  return TRUE;
}

INT_PTR OnNewSessionCommand(HWND dialog, int id) {
  // OK copies the field into the caller's string and ends with 1, the only result NewSession
  // accepts.
  if (id == IDOK) {
    *reinterpret_cast<std::string*>(GetWindowLongPtrA(dialog, DWLP_USER)) = DlgItemString(dialog, IDC_NEW_SESSION_NAME);
    EndDialog(dialog, 1);
  } else if (id == IDCANCEL) {
    EndDialog(dialog, 0);
  }
  return TRUE;
}

INT_PTR CALLBACK NewSessionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Every message except WM_INITDIALOG goes to DlgInitHook; on WM_INITDIALOG, OnNewSessionInit
  // localises the dialog itself.
  if (message != WM_INITDIALOG) DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: return OnNewSessionInit(dialog, lParam);
    case WM_COMMAND: return OnNewSessionCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

void NewSession(HWND dialog) {
  // Order: ask for a name, refuse duplicates, save the current session, find a free number, clear
  // its section, write the description, then show it.
  CommsDialog* comms = CommsOf(dialog);
  std::string name;
  const INT_PTR answer =
      g_ui.dialogBox(g_app.instance, "CommsNewSession", dialog, NewSessionProc, reinterpret_cast<LPARAM>(&name));
  if (answer != 1 || name.empty()) return;
  // A name another session has is refused without a word.
  if (SendDlgItemMessageA(dialog, IDC_COMMS_SESSION, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>(name.c_str())) != CB_ERR)
    return;
  TakeSession(dialog);
  SaveSessionSettings(comms);
  const std::string service = comms->service;
  // The first number from 1 to 19 without a description. Example: with sessions 1, 2 and 4
  // described, 3 is chosen.
  const int free = FindSession(true, [&](int n) { return HasDescription(service, n); });
  // With all nineteen described, nothing is written, though the current session has already been
  // saved.
  if (!free) return;
  // A stale section without a description is not carried into the new session.
  WriteProfileKey(CommsSessionSection(service, free).c_str(), nullptr, nullptr, MainIniPath().c_str());
  WriteProfileKey(CommsSessionSection(service, free).c_str(), "Description", name.c_str(),
                             MainIniPath().c_str());
  // The new section holds only Description, so the session shows its defaults; Apply is enabled so
  // that a Store writes those defaults into the section.
  SelectSession(dialog, free);
  EnableWindow(GetDlgItem(dialog, IDC_COMMS_APPLY), TRUE);
}

void DeleteSession(HWND dialog) {
  CommsDialog* comms = CommsOf(dialog);
  // The section is removed from the file at once, not on OK or Apply, so Cancel does not restore
  // it; unsaved edits to line are dropped when the next session loads.
  if (g_ui.messageBox(dialog, loadstr(IDS_COMMS_DELETE_SESSION), nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The whole section goes: its number, dial-up entry and password with it.
  WriteProfileKey(CommsSessionSection(comms->service, comms->session).c_str(), nullptr, nullptr, MainIniPath().c_str());
  const std::string service = comms->service;
  const int first = FindSession(false, [&](int n) { return HasDescription(service, n); });
  // Falls back to session 1, shown with its defaults, when no described session remains.
  SelectSession(dialog, first ? first : 1);
}

// ---- the sub-dialogs ----------------------------------------------------------

std::string ModemsIni() { return DataDirPath("modems.ini"); }

void ShowModem(HWND dialog, const std::string& modem) {
  // Picking a modem replaces the fields with its modems.ini values over the defaults
  // CommsModemFrom applies; the "\x01" default lets the lookup tell an absent key from an empty
  // one. Nothing reaches line until OK.
  CommsDialog* comms = CommsOf(dialog);
  const std::string ini = ModemsIni();
  const CommsModemStrings m = CommsModemFrom(comms->dravenet, [&](const char* key, std::string* value) {
    char text[kIniStringValue];
    GetPrivateProfileStringA(modem.c_str(), key, "\x01", text, sizeof text, ini.c_str());
    if (text[0] == '\x01') return false;
    *value = text;
    return true;
  });
  SetDlgItemTextA(dialog, IDC_MODEM_INIT, m.init.c_str());
  SetDlgItemTextA(dialog, IDC_MODEM_HANGUP, m.hangup.c_str());
  SetDlgItemTextA(dialog, IDC_MODEM_ACK, m.ack.c_str());
  SetDlgItemTextA(dialog, IDC_MODEM_TONE, m.tone.c_str());
  SetDlgItemTextA(dialog, IDC_MODEM_PULSE, m.pulse.c_str());
  // The hardware box changes only when the section names a flow control; 2 means hardware.
  if (comms->dravenet && m.flowControl >= 0) SetDlgChecked(dialog, IDC_MODEM_HARDWARE, m.flowControl == 2);
}

INT_PTR OnModemInit(HWND dialog) {
  CommsDialog* comms = CommsOf(dialog);
  CommsSessionSettings& s = comms->line;
  LocaliseDialog(dialog, WM_INITDIALOG, 0, 0);
  // Section names come back as a list of null-terminated names ending in an empty one.
  std::vector<char> names(32768);
  const DWORD length =
      GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), ModemsIni().c_str());
  // Walks name by name until the returned length or the empty name. Example: "A\0B\0\0" with
  // length 4 adds "A" at 0, "B" at 2, then stops at 4.
  for (DWORD i = 0; i < length && names[i]; i += static_cast<DWORD>(std::strlen(&names[i])) + 1)
    SendDlgItemMessageA(dialog, IDC_MODEM_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&names[i]));
  // CB_SELECTSTRING selects the first item that begins with the stored name.
  if (s.modem[0])
    SendDlgItemMessageA(dialog, IDC_MODEM_LIST, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(s.modem));
  // Ack is held to kCommsAckLimit here and again in StoreModem by substr.
  SendDlgItemMessageA(dialog, IDC_MODEM_ACK, EM_LIMITTEXT, kCommsAckLimit, 0);
  SetDlgItemTextA(dialog, IDC_MODEM_INIT, s.init);
  SetDlgItemTextA(dialog, IDC_MODEM_HANGUP, s.hangup);
  SetDlgItemTextA(dialog, IDC_MODEM_ACK, s.ack);
  SetDlgItemTextA(dialog, IDC_MODEM_TONE, s.toneDial);
  SetDlgItemTextA(dialog, IDC_MODEM_PULSE, s.pulseDial);
  if (comms->dravenet) SetDlgChecked(dialog, IDC_MODEM_HARDWARE, s.flowControl == 2);
  return TRUE;
}

void StoreModem(HWND dialog, CommsSessionSettings& s) {
  CommsDialog* comms = CommsOf(dialog);
  // An empty modem choice keeps the stored name; flow control becomes 2 when hardware is checked,
  // else 1, on Dravenet only.
  const std::string modem = ComboSelectionText(dialog, IDC_MODEM_LIST);
  if (!modem.empty()) lstrcpynA(s.modem, modem.c_str(), sizeof s.modem);
  FieldInto(dialog, IDC_MODEM_INIT, s.init);
  std::string ack = DlgItemString(dialog, IDC_MODEM_ACK).substr(0, kCommsAckLimit);
  lstrcpynA(s.ack, ack.c_str(), sizeof s.ack);
  FieldInto(dialog, IDC_MODEM_TONE, s.toneDial);
  FieldInto(dialog, IDC_MODEM_PULSE, s.pulseDial);
  FieldInto(dialog, IDC_MODEM_HANGUP, s.hangup);
  if (comms->dravenet) s.flowControl = IsDlgChecked(dialog, IDC_MODEM_HARDWARE) ? 2 : 1;
}

INT_PTR OnModemCommand(HWND dialog, int id, int code) {
  CommsDialog* comms = CommsOf(dialog);
  switch (id) {
    // A selection change only fills the fields; comms->line changes on OK alone.
    case IDC_MODEM_LIST:
      if (code == CBN_SELCHANGE) ShowModem(dialog, ComboSelectionText(dialog, IDC_MODEM_LIST));
      return TRUE;
    case IDOK:
      StoreModem(dialog, comms->line);
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
  }
  return TRUE;
}

INT_PTR CALLBACK ModemProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // lParam is the CommsDialog that RunSubDialog passes; it is stored before OnModemInit reads it
  // through CommsOf. RasProc and ZmodemProc follow the same pattern.
  if (message == WM_INITDIALOG)
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  else
    DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: return OnModemInit(dialog);
    case WM_COMMAND: return OnModemCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default: break;
  }
  return FALSE;
}

// The dial-up library of the running setup, loaded once for the process.
CRasApi* s_ras = nullptr;

// The dial-up entries: room for one first, then once more the size the
// library asks for.
void FillRasEntries(HWND dialog, const char* selected) {
  // Asks with room for one entry first; on the too-small error, bytes holds the size needed.
  // Example: when bytes reports three entries' worth, four entries are allocated and bytes is
  // reset to the whole vector.
  std::vector<EntryName> names(1);
  names[0].dwSize = sizeof names[0];
  DWORD bytes = sizeof names[0], count = 0;
  DWORD error = s_ras->EnumEntries(nullptr, nullptr, names.data(), &bytes, &count);
  if (error == kRasBufferTooSmall) {
    DebugLogF("RAS: %lu bytes wanted for the entries", static_cast<unsigned long>(bytes));
    names.assign(bytes / sizeof names[0] + 1, EntryName{});
    names[0].dwSize = sizeof names[0];
    bytes = static_cast<DWORD>(names.size() * sizeof names[0]);
    error = s_ras->EnumEntries(nullptr, nullptr, names.data(), &bytes, &count);
  }
  if (error != 0) {
    DebugLogF("RAS: listing the entries failed with %lu", static_cast<unsigned long>(error));
    return;
  }
  // count is bounded by the vector's size as well.
  for (DWORD i = 0; i < count && i < names.size(); ++i)
    SendDlgItemMessageA(dialog, IDC_RAS_ENTRY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i].szEntryName));
  // When the stored entry is not listed, the first entry is selected.
  if (SendDlgItemMessageA(dialog, IDC_RAS_ENTRY, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>(selected)) == CB_ERR)
    SendDlgItemMessageA(dialog, IDC_RAS_ENTRY, CB_SETCURSEL, 0, 0);
}

INT_PTR OnRasInit(HWND dialog) {
  CommsDialog* comms = CommsOf(dialog);
  CommsSessionSettings& s = comms->line;
  LocaliseDialog(dialog, WM_INITDIALOG, 0, 0);
  // Entries are listed only when the library loaded; without it the box stays empty.
  SendDlgItemMessageA(dialog, IDC_RAS_PASSWORD, EM_LIMITTEXT, kCommsPasswordLimit, 0);
  if (s_ras) FillRasEntries(dialog, s.rasEntry);
  SetDlgChecked(dialog, IDC_RAS_DIAL, s.rasDial != 0);
  SetDlgChecked(dialog, IDC_RAS_EXISTING, s.rasUseExisting != 0);
  SetDlgItemTextA(dialog, IDC_RAS_USER, s.rasUsername);
  SetDlgItemTextA(dialog, IDC_RAS_PASSWORD, s.rasPassword);
  return TRUE;
}

void StoreDialUp(HWND dialog, CommsSessionSettings& s) {
  // rasEntry is overwritten only while the library is loaded, so a visit without it keeps the
  // stored entry; with it, an empty selection clears the entry.
  s.rasDial = IsDlgChecked(dialog, IDC_RAS_DIAL);
  s.rasUseExisting = IsDlgChecked(dialog, IDC_RAS_EXISTING);
  const std::string entry = ComboSelectionText(dialog, IDC_RAS_ENTRY);
  if (s_ras) lstrcpynA(s.rasEntry, entry.c_str(), sizeof s.rasEntry);
  FieldInto(dialog, IDC_RAS_USER, s.rasUsername);
  FieldInto(dialog, IDC_RAS_PASSWORD, s.rasPassword);
}

INT_PTR OnRasCommand(HWND dialog, int id) {
  CommsDialog* comms = CommsOf(dialog);
  switch (id) {
    case IDOK:
      StoreDialUp(dialog, comms->line);
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
  }
  return TRUE;
}

INT_PTR CALLBACK RasProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG)
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  else
    DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: return OnRasInit(dialog);
    case WM_COMMAND: return OnRasCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

INT_PTR OnZmodemInit(HWND dialog) {
  CommsDialog* comms = CommsOf(dialog);
  CommsSessionSettings& s = comms->line;
  LocaliseDialog(dialog, WM_INITDIALOG, 0, 0);
  SetDlgChecked(dialog, IDC_ZMODEM_OLD, s.oldZmodem != 0);
  SetDlgChecked(dialog, IDC_ZMODEM_BLOCK, s.blockWrite != 0);
  return TRUE;
}

INT_PTR OnZmodemCommand(HWND dialog, int id) {
  CommsDialog* comms = CommsOf(dialog);
  CommsSessionSettings& s = comms->line;
  // Only OK copies the two boxes into line.
  if (id == IDOK) {
    s.oldZmodem = IsDlgChecked(dialog, IDC_ZMODEM_OLD);
    s.blockWrite = IsDlgChecked(dialog, IDC_ZMODEM_BLOCK);
    EndDialog(dialog, 1);
  } else if (id == IDCANCEL) {
    EndDialog(dialog, 0);
  }
  return TRUE;
}

INT_PTR CALLBACK ZmodemProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG)
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  else
    DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: return OnZmodemInit(dialog);
    case WM_COMMAND: return OnZmodemCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

void RunSubDialog(HWND dialog, const char* suffix, DLGPROC proc) {
  CommsDialog* comms = CommsOf(dialog);
  // TakeSession runs first, so the page's current edits are in line before the sub-dialog reads or
  // changes it. The template name joins the service prefix and suffix, giving for example
  // "DvnComms_Modem"; OK marks the dialog changed.
  TakeSession(dialog);
  const std::string name = std::string(comms->dravenet ? "DvnComms_" : "QuorlComms_") + suffix;
  if (g_ui.dialogBox(g_app.instance, name.c_str(), dialog, proc, reinterpret_cast<LPARAM>(comms)) == 1) Changed(dialog);
}

void Modem(HWND dialog) {
  // With TELEPHONY, modem setup goes to the platform's Control Panel modem applet instead of the
  // sub-dialog, and Apply is not enabled.
  if (ComboSelectionText(dialog, IDC_COMMS_PORT) == "TELEPHONY") {
    g_childProcessHooks.winExec("control.exe modem.cpl", SW_SHOWNORMAL);
    return;
  }
  RunSubDialog(dialog, "Modem", ModemProc);
}

void DialUp(HWND dialog) {
  // The dial-up library lives only for this call; s_ras points to it while the RAS dialog runs and
  // is cleared before Release. When Load fails, the dialog still opens with s_ras null.
  CRasApi ras;
  s_ras = ras.Load() ? &ras : nullptr;
  RunSubDialog(dialog, "RAS", RasProc);
  s_ras = nullptr;
  ras.Release();
}

void PortChosen(HWND dialog) {
  CommsDialog* comms = CommsOf(dialog);
  const LRESULT at = SendDlgItemMessageA(dialog, IDC_COMMS_PORT, CB_GETCURSEL, 0, 0);
  // Only WINSOCK changes other values: the phone field becomes the service's host, then Dravenet
  // selects the "Internet" network, while Quorl changes the session's init string, which has no
  // field on this page. Other ports only refresh the buttons.
  if (at == kWinsockIndex) {
    SetDlgItemTextA(dialog, IDC_COMMS_PHONE, CommsDefaultHost(comms->service));
    if (comms->dravenet)
      SendDlgItemMessageA(dialog, IDC_COMMS_NETWORK, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>("Internet"));
    else
      lstrcpynA(comms->line.init, "ATS1002=1", sizeof comms->line.init);
  }
  UpdateButtons(dialog);
}

void InitComms(HWND dialog) {
  CommsDialog* d = CommsOf(dialog);
  HWND tabs = GetDlgItem(dialog, IDC_COMMS_TABS);
  RECT client;
  GetClientRect(tabs, &client);
  // Each of the three tabs gets a third of the control's width; the pages are added before
  // LocaliseDialog runs.
  SendMessageA(tabs, TAB_SET_WIDTH, static_cast<WPARAM>(client.right / 3), 0);
  for (const char* page : d->dravenet ? kDvnPages : kQuorlPages)
    SendMessageA(tabs, TAB_ADD_PAGE, reinterpret_cast<WPARAM>(g_app.instance), reinterpret_cast<LPARAM>(page));
  SendMessageA(tabs, TAB_SELECT_PAGE, 0, 0);
  LocaliseDialog(dialog, WM_INITDIALOG, 0, 0);
  char caption[128], name[32];
  GetWindowTextA(dialog, caption, sizeof caption);
  // Service names longer than 31 characters are cut for the caption.
  lstrcpynA(name, d->service.c_str(), sizeof name);
  const std::string title = std::string(caption) + " - " + FixNameCase(name);
  SetWindowTextA(dialog, title.c_str());
  SendDlgItemMessageA(dialog, IDC_COMMS_PASS, EM_LIMITTEXT, kCommsPasswordLimit, 0);
  SendDlgItemMessageA(dialog, IDC_COMMS_PHONE, EM_LIMITTEXT, kPhoneLimit, 0);
  for (int id : {IDC_COMMS_NAME, IDC_COMMS_MAIL_NAME, IDC_COMMS_GROUP_NAMES, IDC_COMMS_DOWNLOAD, IDC_COMMS_PERSONAL})
    SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kIniStringValue - 2, 0);
  FillSessions(dialog);
  ShowService(dialog);
  ShowSession(dialog);
  // Apply starts disabled after the fills, which filling has kept from enabling it.
  EnableWindow(GetDlgItem(dialog, IDC_COMMS_APPLY), FALSE);
}

// The session left is stored before the chosen one is shown.
void OnSessionChosen(HWND dialog) {
  CommsDialog* comms = CommsOf(dialog);
  const LRESULT at = SendDlgItemMessageA(dialog, IDC_COMMS_SESSION, CB_GETCURSEL, 0, 0);
  const int session = static_cast<int>(SendDlgItemMessageA(dialog, IDC_COMMS_SESSION, CB_GETITEMDATA, at, 0));
  // Choosing the session already shown does nothing; otherwise the one being left is saved before
  // the chosen one loads.
  if (at == CB_ERR || session == comms->session) return;
  TakeSession(dialog);
  SaveSessionSettings(comms);
  SelectSession(dialog, session);
}

void TakePortChoice(HWND dialog) {
  PortChosen(dialog);
  Changed(dialog);
}

INT_PTR OnCommsCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDC_COMMS_TABS:
      if (code == TAB_CHANGING) SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
      return TRUE;
    case IDC_COMMS_SESSION:
      if (code == CBN_SELCHANGE) OnSessionChosen(dialog);
      return TRUE;
    case IDC_COMMS_PORT:
      if (code == CBN_SELCHANGE) TakePortChoice(dialog);
      return TRUE;
    case IDC_COMMS_NEW: NewSession(dialog); return TRUE;
    case IDC_COMMS_DELETE: DeleteSession(dialog); return TRUE;
    case IDC_COMMS_MODEM: Modem(dialog); return TRUE;
    case IDC_COMMS_DIALUP: DialUp(dialog); return TRUE;
    case IDC_COMMS_ZMODEM: RunSubDialog(dialog, "Zmodem", ZmodemProc); return TRUE;
    case IDC_COMMS_PHONE_DIR:
      if (OpenPhoneDirectory(dialog) == IDOK) Changed(dialog);
      return TRUE;
    // Apply stores but leaves the dialog open.
    case IDC_COMMS_APPLY: Store(dialog); return TRUE;
    case IDOK:
      Store(dialog);
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default:
      // Edits, clicks and selection changes in any other control enable Apply; filling suppresses
      // the ones the Show functions raise.
      if (code == EN_CHANGE || code == BN_CLICKED || code == CBN_SELCHANGE) Changed(dialog);
      return TRUE;
  }
}

INT_PTR CALLBACK CommsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG)
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  else
    DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: InitComms(dialog); return TRUE;
    case WM_COMMAND: return OnCommsCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default: break;
  }
  return FALSE;
}

}  // namespace

int CommsSetupDialog(const char* service, int session) {
  // With no service given, no dialog opens and the result is 0.
  if (!service || !service[0]) return 0;
  CommsDialog state;
  state.service = service;
  state.dravenet = IsDravenetService(service);
  // A session below 1 becomes the first described one, or 1 when FindSession finds none.
  if (session < 1) session = FindSession(false, [&](int n) { return HasDescription(state.service, n); });
  // Both sections are loaded before the dialog opens, since InitComms only shows them.
  LoadServiceCommsSettings(&state);
  LoadSessionSettings(&state, session < 1 ? 1 : session);
  HWND owner = GetActiveWindow();
  // The owner is the active window, else the shell frame; the result is 1 after OK and 0 after
  // Cancel.
  const INT_PTR result = g_ui.dialogBox(g_app.instance, state.dravenet ? "DvnComms" : "QuorlComms",
                                        owner ? owner : g_shell.frame, CommsProc, reinterpret_cast<LPARAM>(&state));
  return static_cast<int>(result);
}

// Internet Setup: the Internet service's servers, names, logging and dial-up
// settings on five pages, and the advanced dialogs for ports and sizes. The
// outside Internet engine reads the same section of the program's INI file.
#include <windows.h>

#include <commdlg.h>
#include <ras.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/ini.h"
#include "core/ras_records.h"
#include "core/resstr.h"
#include "core/system_helpers.h"
#include "core/ui_seams.h"
#include "core/dlg_items.h"
#include "online/connect.h"
#include "resources/options_ids.h"
#include "shell/net_settings.h"
#include "shell/options.h"
#include "shell/tab_ctrl.h"

namespace {

// The order of the tab pages; StoreNet selects page 2, "NET_NAMES", when a required name is
// missing.
constexpr const char* kNetPages[] = {"NET_MAIL", "NET_NEWS", "NET_NAMES", "NET_LOGGING", "NET_RAS"};
// Listed in NET_MAIL_* order so a combo index is the mail type itself.
constexpr const char* kMailTypes[] = {"IMAP4", "POP3", "SMTP", "NONE"};
// Indexed by the NET_ADVANCED_* value from NetAdvancedForType.
constexpr const char* kAdvancedMail[] = {"Net_AdvancedImap", "Net_AdvancedPop3", "Net_AdvancedSmtp"};
// The error EnumEntries returns when the buffer is too small; FillEntries then retries with the
// size reported in bytes.
constexpr DWORD kRasBufferTooSmall = 603;
using EntryName = RASENTRYNAMEA;

// Lives in Net's stack frame for the whole modal dialog; its address is the dialog parameter, so
// every handler edits the same settings.
struct NetDialog {
  NetSettings settings;
  std::string service;
  bool dialUp = false;  // the dial-up library loaded
  CRasApi ras;
  // Set by ShowAdvancedMail just before the mail dialog opens and read by NetAdvancedMailProc to
  // pick the fields.
  int advanced = -1;  // the advanced mail dialog running
};
// The setup being edited: the Net dialog and its advanced dialogs each take
// it as their parameter, kept at DWLP_USER from WM_INITDIALOG.
NetDialog* SetupOf(HWND dialog) { return reinterpret_cast<NetDialog*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// No selection counts as NONE; otherwise the index equals the type because of kMailTypes' order.
int MailType(HWND dialog) {
  const LRESULT at = SendDlgItemMessageA(dialog, IDC_NET_MAIL_TYPE, CB_GETCURSEL, 0, 0);
  return at == CB_ERR ? NET_MAIL_NONE : static_cast<int>(at);
}

void Enable(HWND dialog, std::initializer_list<int> ids, bool on) {
  for (int id : ids) EnableWindow(GetDlgItem(dialog, id), on);
}

// Mail user, password and delay apply only to IMAP and POP3; outgoing is disabled for SMTP, where
// it shows the marker; incoming and Advanced are disabled for NONE; news logon and dial-up fields
// follow their check boxes.
void UpdateNetControls(HWND dialog) {
  const int type = MailType(dialog);
  const bool box = type == NET_MAIL_IMAP4 || type == NET_MAIL_POP3;
  Enable(dialog,
         {IDC_NET_MAIL_USER, IDC_NET_MAIL_PASSWORD, IDC_NET_USER_LABEL, IDC_NET_PASSWORD_LABEL, IDC_NET_MAIL_DELAY},
         box);
  Enable(dialog, {IDC_NET_OUTGOING, IDC_NET_OUTGOING_LABEL, IDC_NET_OUTGOING_LABEL2}, type != NET_MAIL_SMTP);
  Enable(dialog, {IDC_NET_INCOMING, IDC_NET_INCOMING_LABEL, IDC_NET_MAIL_ADVANCED}, type != NET_MAIL_NONE);
  Enable(dialog, {IDC_NET_NEWS_USER, IDC_NET_NEWS_PASSWORD, IDC_NET_NEWS_USER_LABEL, IDC_NET_NEWS_PASSWORD_LABEL},
         IsDlgChecked(dialog, IDC_NET_NEWS_AUTHINFO));
  Enable(dialog, {IDC_NET_RAS_ENTRY, IDC_NET_RAS_USER, IDC_NET_RAS_PASSWORD, IDC_NET_RAS_REDIALS, IDC_NET_RAS_EXISTING},
         IsDlgChecked(dialog, IDC_NET_RAS_DIAL));
}

// The phone book's user name and password of the chosen entry replace the
// fields, each only when the book holds one.
void ShowEntryLogon(HWND dialog) {
  NetDialog* setup = SetupOf(dialog);
  // Nothing happens without the dial-up library, with an empty entry name, or when the library
  // call returns non-zero.
  if (!setup->dialUp) return;
  RasDialParamsRecord params = {};
  params.dwSize = sizeof params;
  lstrcpynA(params.szEntryName, ComboSelectionText(dialog, IDC_NET_RAS_ENTRY).c_str(), sizeof params.szEntryName);
  if (!params.szEntryName[0]) return;
  BOOL passwordFound = FALSE;
  if (setup->ras.GetEntryDialParams(nullptr, &params, &passwordFound) != 0) return;
  if (params.szUserName[0]) SetDlgItemTextA(dialog, IDC_NET_RAS_USER, params.szUserName);
  if (params.szPassword[0]) SetDlgItemTextA(dialog, IDC_NET_RAS_PASSWORD, params.szPassword);
}

// The phone book's entries: room for ten first, then the size the library
// asks for.
void FillEntries(HWND dialog, const char* selected) {
  NetDialog* setup = SetupOf(dialog);
  // The first element's dwSize tells the library which record layout is used.
  std::vector<EntryName> names(10);
  names[0].dwSize = sizeof names[0];
  DWORD bytes = static_cast<DWORD>(names.size() * sizeof names[0]), count = 0;
  DWORD error = setup->ras.EnumEntries(nullptr, nullptr, names.data(), &bytes, &count);
  if (error == kRasBufferTooSmall) {
    // One extra record covers a byte count that is not a whole number of records.
    names.assign(bytes / sizeof names[0] + 1, EntryName{});
    names[0].dwSize = sizeof names[0];
    bytes = static_cast<DWORD>(names.size() * sizeof names[0]);
    error = setup->ras.EnumEntries(nullptr, nullptr, names.data(), &bytes, &count);
  }
  if (error != 0) return;
  HWND list = GetDlgItem(dialog, IDC_NET_RAS_ENTRY);
  // The count is also checked against the buffer size so a larger count cannot read past it.
  for (DWORD i = 0; i < count && i < names.size(); ++i)
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i].szEntryName));
  LRESULT at = selected[0]
                   ? SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(selected))
                   : CB_ERR;
  // A missing or empty saved entry selects the first entry in the list.
  if (at == CB_ERR) at = 0;
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  // The selected entry's stored user name and password then replace the fields read from the file.
  ShowEntryLogon(dialog);
}

void LimitFields(HWND dialog) {
  // Passwords take two fewer characters than a string key so their scrambled form still fits.
  for (int id : {IDC_NET_MAIL_PASSWORD, IDC_NET_NEWS_PASSWORD, IDC_NET_RAS_PASSWORD})
    SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kNetPasswordLimit, 0);
  for (int id : {IDC_NET_INCOMING, IDC_NET_OUTGOING, IDC_NET_MAIL_USER, IDC_NET_NEWS_SERVER, IDC_NET_NEWS_USER,
                 IDC_NET_REAL_NAME, IDC_NET_EMAIL, IDC_NET_ORGANIZATION, IDC_NET_WORKGROUP, IDC_NET_RAS_USER})
    SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kIniStringValue - 1, 0);
  SendDlgItemMessageA(dialog, IDC_NET_LOG_FILE, EM_LIMITTEXT, MAX_PATH - 1, 0);
  for (int id : {IDC_NET_BACKUP_DAYS, IDC_NET_RAS_REDIALS})
    SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kNetNumberDigits, 0);
}

void InitNet(HWND dialog) {
  NetDialog* setup = SetupOf(dialog);
  HWND tabs = GetDlgItem(dialog, IDC_NET_TABS);
  RECT client;
  GetClientRect(tabs, &client);
  // The tab width is one fifth of the control for its five pages.
  SendMessageA(tabs, TAB_SET_WIDTH, static_cast<WPARAM>(client.right / 5), 0);
  for (const char* page : kNetPages)
    SendMessageA(tabs, TAB_ADD_PAGE, reinterpret_cast<WPARAM>(g_app.instance), reinterpret_cast<LPARAM>(page));
  SendMessageA(tabs, TAB_SELECT_PAGE, 0, 0);
  LocaliseDialog(dialog, WM_INITDIALOG, 0, 0);
  char caption[128];
  GetWindowTextA(dialog, caption, sizeof caption);
  // The caption gets " - " and the service name after localisation, so the translated title is
  // kept.
  const std::string title = std::string(caption) + " - " + setup->service;
  SetWindowTextA(dialog, title.c_str());
  LimitFields(dialog);

  const NetFields f = NetFieldsFromSettings(setup->settings);
  for (const char* type : kMailTypes)
    SendDlgItemMessageA(dialog, IDC_NET_MAIL_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
  SendDlgItemMessageA(dialog, IDC_NET_MAIL_TYPE, CB_SETCURSEL, static_cast<WPARAM>(f.mailType), 0);
  SetDlgItemTextA(dialog, IDC_NET_INCOMING, f.incoming.c_str());
  SetDlgItemTextA(dialog, IDC_NET_OUTGOING, f.outgoing.c_str());
  SetDlgItemTextA(dialog, IDC_NET_MAIL_USER, f.mailUser.c_str());
  SetDlgItemTextA(dialog, IDC_NET_MAIL_PASSWORD, f.mailPassword.c_str());
  SetDlgChecked(dialog, IDC_NET_MAIL_DELAY, f.mailDelay);
  SetDlgItemTextA(dialog, IDC_NET_NEWS_SERVER, f.newsServer.c_str());
  SetDlgChecked(dialog, f.authInfo ? IDC_NET_NEWS_AUTHINFO : IDC_NET_NEWS_NO_LOGON, true);
  SetDlgItemTextA(dialog, IDC_NET_NEWS_USER, f.newsUser.c_str());
  SetDlgItemTextA(dialog, IDC_NET_NEWS_PASSWORD, f.newsPassword.c_str());
  SetDlgItemTextA(dialog, IDC_NET_REAL_NAME, f.realName.c_str());
  SetDlgItemTextA(dialog, IDC_NET_EMAIL, f.email.c_str());
  SetDlgItemTextA(dialog, IDC_NET_ORGANIZATION, f.organization.c_str());
  SetDlgItemTextA(dialog, IDC_NET_WORKGROUP, f.groupNames.c_str());
  SetDlgItemTextA(dialog, IDC_NET_LOG_FILE, f.logFile.c_str());
  SetDlgItemTextA(dialog, IDC_NET_BACKUP_DAYS, f.backupDays.c_str());
  std::string choices = kNetLoggingChoices;
  // Each comma-separated name becomes one entry; the last has no comma, so end becomes the size
  // and start moves past it, ending the loop.
  for (size_t start = 0; start <= choices.size();) {
    size_t end = choices.find(',', start);
    if (end == std::string::npos) end = choices.size();
    const std::string choice = choices.substr(start, end - start);
    SendDlgItemMessageA(dialog, IDC_NET_LOGGING, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.c_str()));
    start = end + 1;
  }
  const LRESULT logging = SendDlgItemMessageA(dialog, IDC_NET_LOGGING, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(f.logging.c_str()));
  // A logging value not in the list selects the first choice, "None".
  SendDlgItemMessageA(dialog, IDC_NET_LOGGING, CB_SETCURSEL, static_cast<WPARAM>(logging == CB_ERR ? 0 : logging), 0);
  SetDlgChecked(dialog, IDC_NET_RAS_DIAL, f.rasDial);
  SetDlgChecked(dialog, IDC_NET_RAS_EXISTING, f.rasUseExisting);
  SetDlgItemTextA(dialog, IDC_NET_RAS_USER, f.rasUser.c_str());
  SetDlgItemTextA(dialog, IDC_NET_RAS_PASSWORD, f.rasPassword.c_str());
  SetDlgItemTextA(dialog, IDC_NET_RAS_REDIALS, f.redials.c_str());
  // Without the library the dial box is cleared, but ShownFields keeps the stored dial flag and
  // entry so OK does not lose them.
  setup->dialUp = setup->ras.Load() != 0;
  if (setup->dialUp)
    FillEntries(dialog, f.rasEntry.c_str());
  else
    SetDlgChecked(dialog, IDC_NET_RAS_DIAL, false);
  // Runs last so the enabled states match the type and boxes just set.
  UpdateNetControls(dialog);
}

// Reads every page at once; the selected tab does not matter.
NetFields ShownFields(HWND dialog) {
  NetDialog* setup = SetupOf(dialog);
  NetFields f;
  f.mailType = MailType(dialog);
  f.incoming = DlgItemString(dialog, IDC_NET_INCOMING);
  f.outgoing = DlgItemString(dialog, IDC_NET_OUTGOING);
  f.mailUser = DlgItemString(dialog, IDC_NET_MAIL_USER);
  f.mailPassword = DlgItemString(dialog, IDC_NET_MAIL_PASSWORD);
  f.mailDelay = IsDlgChecked(dialog, IDC_NET_MAIL_DELAY);
  f.newsServer = DlgItemString(dialog, IDC_NET_NEWS_SERVER);
  f.authInfo = IsDlgChecked(dialog, IDC_NET_NEWS_AUTHINFO);
  f.newsUser = DlgItemString(dialog, IDC_NET_NEWS_USER);
  f.newsPassword = DlgItemString(dialog, IDC_NET_NEWS_PASSWORD);
  f.realName = DlgItemString(dialog, IDC_NET_REAL_NAME);
  f.email = DlgItemString(dialog, IDC_NET_EMAIL);
  f.organization = DlgItemString(dialog, IDC_NET_ORGANIZATION);
  f.groupNames = DlgItemString(dialog, IDC_NET_WORKGROUP);
  f.backupDays = DlgItemString(dialog, IDC_NET_BACKUP_DAYS);
  f.logFile = DlgItemString(dialog, IDC_NET_LOG_FILE);
  f.logging = ComboSelectionText(dialog, IDC_NET_LOGGING);
  f.rasUseExisting = IsDlgChecked(dialog, IDC_NET_RAS_EXISTING);
  f.rasUser = DlgItemString(dialog, IDC_NET_RAS_USER);
  f.rasPassword = DlgItemString(dialog, IDC_NET_RAS_PASSWORD);
  f.redials = DlgItemString(dialog, IDC_NET_RAS_REDIALS);
  if (setup->dialUp) {
    f.rasDial = IsDlgChecked(dialog, IDC_NET_RAS_DIAL);
    f.rasEntry = ComboSelectionText(dialog, IDC_NET_RAS_ENTRY);
  } else {
    // Without dial-up networking the page shows nothing of these: keep what
    // was read.
    f.rasDial = setup->settings.rasDial != 0;
    f.rasEntry = setup->settings.rasEntry;
  }
  return f;
}

bool StoreNet(HWND dialog) {
  NetDialog* setup = SetupOf(dialog);
  // On a refusal NetStoreFields has changed nothing, so the user can correct the name and press OK
  // again.
  const int missing = NetStoreFields(&setup->settings, ShownFields(dialog), g_app.dataDir, setup->service.c_str());
  if (missing) {
    g_ui.messageBox(dialog, loadstr(missing), nullptr, MB_OK | MB_ICONEXCLAMATION);
    // Real name and email are both on the NET_NAMES page, selected before the focus moves.
    const int field = missing == IDS_NET_NO_REAL_NAME ? IDC_NET_REAL_NAME : IDC_NET_EMAIL;
    SendDlgItemMessageA(dialog, IDC_NET_TABS, TAB_SELECT_PAGE, 2, 0);
    SetFocus(GetDlgItem(dialog, field));
    // False keeps the setup dialog open.
    return false;
  }
  IniKey table[kNetKeyCount + 1];
  NetKeyTable(&setup->settings, table);
  char section[64];
  // Same section name that Net reads from.
  std::snprintf(section, sizeof section, "Service %s", setup->service.c_str());
  // Scramble, write, then unscramble, so the passwords stay plain in memory if the dialog is used
  // again.
  NetPasswordsForWriting(&setup->settings);
  writemainini(section, table);
  NetPasswordsRead(&setup->settings);
  return true;
}

void BrowseLogFile(HWND dialog) {
  char path[MAX_PATH];
  // The current field text is the starting name, so the file dialog opens on the present log file.
  GetDlgItemTextA(dialog, IDC_NET_LOG_FILE, path, sizeof path);
  // The literal's own terminator adds the second null that ends the filter list.
  const char filter[] = "Log Files\0*.log\0";
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrTitle = loadstr(IDS_NET_LOG_FILE_PROMPT);
  ofn.Flags = OFN_HIDEREADONLY;
  // The field changes only when the file dialog reports a choice.
  if (g_systemHelperHooks.runFileDialog(&ofn, false)) SetDlgItemTextA(dialog, IDC_NET_LOG_FILE, path);
}

void LimitNumbers(HWND dialog, std::initializer_list<int> ids) {
  for (int id : ids) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kNetNumberDigits, 0);
}

void OnAdvancedMailInitDialog(HWND dialog, const NetDialog* setup, int which) {
  LocaliseDialog(dialog, WM_INITDIALOG, 0, 0);
  // One procedure serves all three dialogs; SetDlgItemText on a control a dialog lacks just fails,
  // so unused fields are not shown.
  const NetAdvancedFields f = NetAdvancedFieldsFrom(setup->settings, which);
  LimitNumbers(dialog, {IDC_NETADV_DELETE_DAYS, IDC_NETADV_INCOMING, IDC_NETADV_OUTGOING, IDC_NETADV_TERMINATE,
                        IDC_NETADV_SESSIONS, IDC_NETADV_UUENCODE_SIZE, IDC_NETADV_MIME_SIZE});
  if (which == NET_ADVANCED_SMTP) {
    SetDlgItemTextA(dialog, IDC_NETADV_TERMINATE, f.autoTerminate.c_str());
    SetDlgItemTextA(dialog, IDC_NETADV_SESSIONS, f.maxSessions.c_str());
  } else {
    SetDlgChecked(dialog, IDC_NETADV_CHECK_TWICE, f.checkTwice);
    SetDlgChecked(dialog, IDC_NETADV_DELETE_MAIL, f.deleteMail);
    SetDlgItemTextA(dialog, IDC_NETADV_DELETE_DAYS, f.deleteDays.c_str());
    // Days are typed only while the delete box is clear.
    EnableWindow(GetDlgItem(dialog, IDC_NETADV_DELETE_DAYS), !f.deleteMail);
  }
  SetDlgItemTextA(dialog, IDC_NETADV_INCOMING, f.incomingPort.c_str());
  SetDlgItemTextA(dialog, IDC_NETADV_OUTGOING, f.outgoingPort.c_str());
  SetDlgChecked(dialog, IDC_NETADV_THREAD_SUBJECT, f.threadMailBySubject);
  SetDlgChecked(dialog, IDC_NETADV_THREAD_MS, f.threadMicrosoftMail);
  SetDlgChecked(dialog, IDC_NETADV_MIME, f.mime);
  SetDlgItemTextA(dialog, IDC_NETADV_UUENCODE_SIZE, f.maxUUEncode.c_str());
  SetDlgItemTextA(dialog, IDC_NETADV_MIME_SIZE, f.maxMime.c_str());
}

// Mail kept on the server is asked about before the box is cleared.
void OnDeleteMailClicked(HWND dialog) {
  // Clearing the box needs a Yes; any other answer checks it again before the days field is
  // updated.
  if (!IsDlgChecked(dialog, IDC_NETADV_DELETE_MAIL) &&
      g_ui.messageBox(dialog, loadstr(IDS_NET_KEEP_MAIL), nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES)
    SetDlgChecked(dialog, IDC_NETADV_DELETE_MAIL, true);
  EnableWindow(GetDlgItem(dialog, IDC_NETADV_DELETE_DAYS), !IsDlgChecked(dialog, IDC_NETADV_DELETE_MAIL));
}

void OnAdvancedMailOk(HWND dialog, NetDialog* setup, int which) {
  // Every control is read whatever the dialog, and NetAdvancedStore uses only the ones that dialog
  // owns.
  NetAdvancedFields f;
  f.checkTwice = IsDlgChecked(dialog, IDC_NETADV_CHECK_TWICE);
  f.deleteMail = IsDlgChecked(dialog, IDC_NETADV_DELETE_MAIL);
  f.deleteDays = DlgItemString(dialog, IDC_NETADV_DELETE_DAYS);
  f.autoTerminate = DlgItemString(dialog, IDC_NETADV_TERMINATE);
  f.maxSessions = DlgItemString(dialog, IDC_NETADV_SESSIONS);
  f.incomingPort = DlgItemString(dialog, IDC_NETADV_INCOMING);
  f.outgoingPort = DlgItemString(dialog, IDC_NETADV_OUTGOING);
  f.threadMailBySubject = IsDlgChecked(dialog, IDC_NETADV_THREAD_SUBJECT);
  f.threadMicrosoftMail = IsDlgChecked(dialog, IDC_NETADV_THREAD_MS);
  f.mime = IsDlgChecked(dialog, IDC_NETADV_MIME);
  f.maxUUEncode = DlgItemString(dialog, IDC_NETADV_UUENCODE_SIZE);
  f.maxMime = DlgItemString(dialog, IDC_NETADV_MIME_SIZE);
  NetAdvancedStore(&setup->settings, which, f);
  EndDialog(dialog, 1);
}

void OnAdvancedMailCommand(HWND dialog, NetDialog* setup, int which, int id, int code) {
  switch (id) {
    case IDC_NETADV_DELETE_MAIL:
      if (code == BN_CLICKED) OnDeleteMailClicked(dialog);
      break;
    case IDOK: OnAdvancedMailOk(dialog, setup, which); break;
    case IDCANCEL: EndDialog(dialog, 0); break;
  }
}

INT_PTR CALLBACK NetAdvancedMailProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // DWLP_USER is set on WM_INITDIALOG before SetupOf reads it; messages sent before then find it
  // null, hence the check in WM_COMMAND.
  if (message == WM_INITDIALOG)
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  else
    DlgInitHook(dialog, message, wParam, lParam);
  NetDialog* setup = SetupOf(dialog);
  switch (message) {
    case WM_INITDIALOG: OnAdvancedMailInitDialog(dialog, setup, setup->advanced); return TRUE;
    case WM_COMMAND:
      if (setup) OnAdvancedMailCommand(dialog, setup, setup->advanced, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
  }
  return FALSE;
}

void OnAdvancedNewsInitDialog(HWND dialog, const NetSettings& s) {
  LocaliseDialog(dialog, WM_INITDIALOG, 0, 0);
  LimitNumbers(dialog, {IDC_NETNEWS_RETRIES, IDC_NETNEWS_PORT});
  SetDlgChecked(dialog, IDC_NETNEWS_FILTER, s.filterCrossPosts != 0);
  SetDlgItemInt(dialog, IDC_NETNEWS_RETRIES, s.nntpConnectRetries, FALSE);
  SetDlgChecked(dialog, IDC_NETNEWS_THREAD, s.threadBySubject != 0);
  SetDlgItemTextA(dialog, IDC_NETNEWS_PORT, s.nntpSocket);
}

void OnAdvancedNewsOk(HWND dialog, NetSettings& s) {
  s.filterCrossPosts = IsDlgChecked(dialog, IDC_NETNEWS_FILTER);
  // A typed number keeps its first four characters, the same rule as the other number fields.
  s.nntpConnectRetries = NetNumberField(DlgItemString(dialog, IDC_NETNEWS_RETRIES));
  s.threadBySubject = IsDlgChecked(dialog, IDC_NETNEWS_THREAD);
  // The news port is cut to kNetNumberDigits characters, with lstrcpynA bounding it to the field.
  lstrcpynA(s.nntpSocket, DlgItemString(dialog, IDC_NETNEWS_PORT).substr(0, kNetNumberDigits).c_str(),
            sizeof s.nntpSocket);
  EndDialog(dialog, 1);
}

void OnAdvancedNewsCommand(HWND dialog, NetSettings& s, int id) {
  switch (id) {
    case IDOK: OnAdvancedNewsOk(dialog, s); break;
    case IDCANCEL: EndDialog(dialog, 0); break;
  }
}

INT_PTR CALLBACK NetAdvancedNewsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG)
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  else
    DlgInitHook(dialog, message, wParam, lParam);
  NetDialog* setup = SetupOf(dialog);
  switch (message) {
    case WM_INITDIALOG: OnAdvancedNewsInitDialog(dialog, setup->settings); return TRUE;
    case WM_COMMAND:
      if (setup) OnAdvancedNewsCommand(dialog, setup->settings, LOWORD(wParam));
      return TRUE;
  }
  return FALSE;
}

// The usual outgoing server follows the mail type chosen.
void OnMailTypeChosen(HWND dialog) {
  NetDialog* setup = SetupOf(dialog);
  const std::string outgoing =
      NetOutgoingForType(MailType(dialog), DlgItemString(dialog, IDC_NET_OUTGOING), setup->settings);
  SetDlgItemTextA(dialog, IDC_NET_OUTGOING, outgoing.c_str());
  UpdateNetControls(dialog);
}

void ShowAdvancedMail(HWND dialog) {
  NetDialog* setup = SetupOf(dialog);
  // The enable flags follow the chosen type before the dialog opens, so it shows the right
  // settings; NONE opens nothing.
  const int which = NetAdvancedForType(&setup->settings, MailType(dialog));
  if (which < 0) return;
  setup->advanced = which;
  g_ui.dialogBox(g_app.instance, kAdvancedMail[which], dialog, NetAdvancedMailProc, reinterpret_cast<LPARAM>(setup));
}

INT_PTR OnNetCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDC_NET_TABS:
      // Only the changing notice is answered here, with 1 passed back through DWLP_MSGRESULT;
      // other tab notices fall through.
      if (code != TAB_CHANGING) break;
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
      return TRUE;
    case IDC_NET_MAIL_TYPE:
      if (code == CBN_SELCHANGE) OnMailTypeChosen(dialog);
      break;
    case IDC_NET_NEWS_NO_LOGON:
    case IDC_NET_NEWS_AUTHINFO:
    case IDC_NET_RAS_DIAL: UpdateNetControls(dialog); break;
    case IDC_NET_RAS_ENTRY:
      if (code == CBN_SELCHANGE) ShowEntryLogon(dialog);
      break;
    case IDC_NET_LOG_BROWSE: BrowseLogFile(dialog); break;
    case IDC_NET_MAIL_ADVANCED: ShowAdvancedMail(dialog); break;
    case IDC_NET_NEWS_ADVANCED:
      g_ui.dialogBox(g_app.instance, "Net_AdvancedNews", dialog, NetAdvancedNewsProc,
                     reinterpret_cast<LPARAM>(SetupOf(dialog)));
      break;
    case IDOK:
      // The dialog ends with 1 only when the settings were stored and written.
      if (StoreNet(dialog)) EndDialog(dialog, 1);
      break;
    case IDCANCEL: EndDialog(dialog, 0); break;
  }
  return TRUE;
}

INT_PTR CALLBACK NetSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // DlgInitHook sees every message except WM_INITDIALOG.
  if (message != WM_INITDIALOG) DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      InitNet(dialog);
      return TRUE;
    case WM_COMMAND: return OnNetCommand(dialog, LOWORD(wParam), HIWORD(wParam));
  }
  return FALSE;
}

}  // namespace

int Net(const char* service) {
  NetDialog state;
  state.service = service;
  // Defaults first, then a key table over the same settings, then the read and the password
  // unscrambling, as NetKeyTable requires.
  NetDefaults(&state.settings, g_app.dataDir, service);
  IniKey table[kNetKeyCount + 1];
  NetKeyTable(&state.settings, table);
  char section[64];
  std::snprintf(section, sizeof section, "Service %s", service);
  readmainini(section, table);
  NetPasswordsRead(&state.settings);
  HWND owner = GetActiveWindow();
  // With no active window the shell frame owns the dialog.
  const INT_PTR result = g_ui.dialogBox(g_app.instance, "Net", owner ? owner : g_shell.frame, NetSetupProc,
                                        reinterpret_cast<LPARAM>(&state));
  // Released after the dialog whether or not InitNet loaded the library.
  state.ras.Release();
  return static_cast<int>(result);
}

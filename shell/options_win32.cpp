// The Options dialog: eleven pages on one tabbed control, each control bound
// to its setting by the page tables of options_model, plus the appearance
// font table, the toolbar lists, the reading order and the user's services.
#include <windows.h>

#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/compose_ops.h"
#include "app/shell_ops.h"
#include "compose/pgp.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/dlg_items.h"
#include "core/fileio.h"
#include "core/folder_paths.h"
#include "core/help.h"
#include "core/ini.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/safe_write.h"
#include "core/service_dirs.h"
#include "core/settings.h"
#include "core/system_helpers.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "core/text1252.h"
#include "core/file_exists.h"
#include "msgbase/conf_list.h"
#include "msgbase/read_state.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
#include "resources/command_ids.h"
#include "resources/options_ids.h"
#include "shell/commands.h"
#include "shell/options.h"
#include "shell/options_model.h"
#include "shell/options_preview_window.h"
#include "shell/tab_ctrl.h"
#include "shell/toolbar.h"
#include "spell/front.h"
#include "spell/spell_front_win32.h"

namespace {

// Page help is this topic plus the current tab index, e.g. tab 3 gives 8063.
constexpr int kHelpTopicFirst = 8060;
// The font table entries whose new fonts RebuildFonts pushes into the open editor and address
// book; kEditorBody and kAddressBookList are the controls in those windows that receive them.
constexpr int kEditorEntry = 17, kAddressBookEntry = 22;
constexpr int kEditorBody = 3000, kAddressBookList = 4084;
// The window property that holds a command list's previous window procedure while
// CommandListHelpProc is installed.
constexpr char kListProcProperty[] = "PelmoraListProc";

// What lasts between openings.
int s_lastPage = 0;
int s_lastItem = 0;
// The colour chooser's custom colours, kept from one opening to the next.
COLORREF s_customColours[16];
// 8-point fonts made by CreateSmallFonts, used for the icon labels and the Bold and Italic boxes.
HFONT s_smallFonts[3];  // regular, italic, bold
// The weight-700 forms of the appearance entries in kBoldEntries.
constexpr int kBoldEntries[] = {0, 8, 14};
// Made once and kept for the process, as the appearance entries they draw are.
HFONT s_boldFonts[3];

// The dialog's own state while it runs.
struct OptionsState {
  // A page outside the pages this user gets falls back to the first page.
  int requestedPage = 0;
  // Set by the first edit and cleared by Apply; it mirrors whether the Apply button is enabled.
  bool changed = false;
  // The index into work of the appearance entry the page shows.
  int item = 0;
  // The Appearance page edits this copy of g_fonts, and the preview draws from it. OK copies it
  // back but keeps the live font handles.
  FontTableEntry work[FONT_ENTRY_COUNT];
  // Control id to control state. FillOptionForm fills it, ShowForm shows it, ReadForm reads it
  // back and StoreOptionForm stores it.
  OptionForm form;
  OptionContext context;
  // The service shown on the Users page; empty when its list has no selection.
  char usersService[16] = "";
  char quoteService[16] = "";
  // What was typed for a service before another was chosen: written on OK
  // or Apply with the rest, so that Cancel drops it.
  std::map<std::string, ServiceQuoting> quoting;
  // Typed addresses by service, kept and written like quoting.
  std::map<std::string, ServiceAddress> addresses;
  // Looked up once an opening: telling a service directory from another one
  // asks for files inside it, which costs the more the fuller it is.
  std::vector<std::string> services;
};
// The dialog's state, handed to it at WM_INITDIALOG.
OptionsState* StateOf(HWND dialog) { return reinterpret_cast<OptionsState*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// ---- Settings as the page tables see them -----------------------------------

IniKey* FindKey(OptionFile file, const char* key) {
  // The chosen file's table ends at the first row with an empty key, and keys are matched with
  // SameText1252. An unknown key gives null: Get then reports false and Set does nothing.
  for (IniKey* row = file == OptionFile::User ? g_userMainTable : g_mainTable; row->key[0]; ++row)
    if (SameText1252(row->key, key)) return row;
  return nullptr;
}

// Reads and writes the variables the settings tables point at. Nothing reaches disk until
// ApplyOptions saves. Every row that is not INI_STRING is treated as a uint32_t.
class TableSettings : public OptionSettings {
 public:
  bool GetNumber(OptionFile file, const char* key, uint32_t* value) const override {
    const IniKey* row = FindKey(file, key);
    if (!row || row->type == INI_STRING) return false;
    *value = *static_cast<const uint32_t*>(row->target);
    return true;
  }
  void SetNumber(OptionFile file, const char* key, uint32_t value) override {
    IniKey* row = FindKey(file, key);
    if (row && row->type != INI_STRING) *static_cast<uint32_t*>(row->target) = value;
  }
  bool GetText(OptionFile file, const char* key, std::string* value) const override {
    const IniKey* row = FindKey(file, key);
    if (!row || row->type != INI_STRING) return false;
    *value = static_cast<const char*>(row->target);
    return true;
  }
  void SetText(OptionFile file, const char* key, const std::string& value) override {
    IniKey* row = FindKey(file, key);
    // A text longer than kIniStringValue - 1 characters is cut to fit.
    if (row && row->type == INI_STRING) lstrcpynA(static_cast<char*>(row->target), value.c_str(), kIniStringValue);
  }
};

bool IsAdministrator() { return HasRight(RIGHT_ADMINISTRATOR); }

// Lists the dictionaries present and keeps the ids in kSpellLanguages order. The break adds each
// language at most once, even when its file name matches more than one found name.
OptionContext MakeContext() {
  OptionContext context;
  context.administrator = IsAdministrator();
  context.allReview = g_main.allReview != 0;
  context.dataDir = g_app.dataDir;
  context.pgpAvailable = true;  // the encryption part is built in
  // One listing of the dictionaries rather than a look-up each: under some
  // systems each missing name costs a search of the whole data directory.
  std::vector<std::string> present;
  // Directories whose names end in ".clx" are skipped.
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(DataDirPath("*.clx").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) present.push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  for (size_t i = 0; i < kSpellLanguageCount; ++i)
    for (const std::string& name : present)
      if (SameText1252(name.c_str(), kSpellLanguages[i].file)) {
        context.languages.push_back(kSpellLanguages[i].id);
        break;
      }
  return context;
}

// ---- Controls ----------------------------------------------------------------

std::string ClassOf(HWND control) {
  // Names longer than the buffer are cut. Only the short standard class names are compared.
  char name[32] = "";
  GetClassNameA(control, name, sizeof name);
  return name;
}

// The control's class decides what a value means. A Button gets its check state, a ComboBox gets
// its selection index (where -1 clears it), and any other control gets the text. Ids with no
// control, such as those on a page this user lacks, are skipped. Enabled is applied to every
// control.
void ShowForm(HWND dialog, const OptionForm& form) {
  for (const auto& [id, value] : form) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) continue;
    const std::string cls = ClassOf(control);
    if (SameText1252(cls.c_str(), "Button"))
      SendMessageA(control, BM_SETCHECK, value.state ? BST_CHECKED : BST_UNCHECKED, 0);
    else if (SameText1252(cls.c_str(), "ComboBox"))
      SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(value.state), 0);
    else
      SetWindowTextA(control, value.text.c_str());
    EnableWindow(control, value.enabled);
  }
}

// The reverse of ShowForm, except that enabled is not read back. Entries with no control keep the
// values they were filled with.
void ReadForm(HWND dialog, OptionForm* form) {
  for (auto& [id, value] : *form) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) continue;
    const std::string cls = ClassOf(control);
    if (SameText1252(cls.c_str(), "Button"))
      value.state = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    else if (SameText1252(cls.c_str(), "ComboBox"))
      value.state = static_cast<int>(SendMessageA(control, CB_GETCURSEL, 0, 0));
    else
      value.text = WindowString(control);
  }
}

void AddStrings(HWND dialog, int id, std::initializer_list<const char*> texts) {
  for (const char* text : texts) SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// Must run before ShowForm, because list states are selection indexes into the entries added here.
// The second language list begins with "*None*", so its indexes are one higher than the main
// list's for the same language. Each of the lists 5896 to 5901 gets the same five strings from
// IDS_OPT_MOVE_FIRST. Each row's maxChars becomes its edit's limit.
void FillLists(HWND dialog, const OptionContext& context) {
  AddStrings(dialog, OPT_SEND_AS_SHOWN,
             {"Ask when inserting", "Yes when inserting", "No when inserting", "All messages"});
  AddStrings(dialog, OPT_DECODE_MODE,
             {"Automatic decode of all messages", "Automatic decode of unread messages", "Manual decode only"});
  AddStrings(dialog, 14749,
             {"Ask before overwriting files", "Overwrite files without asking",
              "Prompt for alternative filename if file already exists", "Stop decoding if the file already exists"});
  AddStrings(dialog, 4496, {"Closed", "Part Open", "Full Open"});
  for (int id = 5896; id <= 5901; ++id)
    for (int text = IDS_OPT_MOVE_FIRST; text < IDS_OPT_MOVE_FIRST + 5; ++text)
      SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(loadstr(text)));
  SendDlgItemMessageA(dialog, OPT_SECOND_LANGUAGE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("*None*"));
  for (uint32_t id : context.languages)
    for (size_t i = 0; i < kSpellLanguageCount; ++i) {
      if (kSpellLanguages[i].id != id) continue;
      for (int list : {OPT_MAIN_LANGUAGE, OPT_SECOND_LANGUAGE})
        SendDlgItemMessageA(dialog, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kSpellLanguages[i].name));
    }
  for (size_t i = 0; i < kOptionRowCount; ++i) {
    const OptionRow& row = kOptionRows[i];
    if (row.maxChars > 0) SendDlgItemMessageA(dialog, row.control, EM_LIMITTEXT, static_cast<WPARAM>(row.maxChars), 0);
  }
  SendDlgItemMessageA(dialog, OPT_DECODE_PATH, EM_LIMITTEXT, kDecodePathMax, 0);
  SendDlgItemMessageA(dialog, OPT_PGP_PROGRAM, EM_LIMITTEXT, kPgpProgramMax, 0);
  if (context.pgpAvailable) ListPgpKeys(GetDlgItem(dialog, OPT_PGP_USER_ID), false);
}

// The chosen key row's text goes with the form, for its key id.
void ReadPgpUserRow(HWND dialog, OptionForm* form) {
  // The text is cleared first, so no selection leaves an empty key row for the store to use.
  auto it = form->find(OPT_PGP_USER_ID);
  if (it == form->end()) return;
  it->second.text.clear();
  HWND list = GetDlgItem(dialog, OPT_PGP_USER_ID);
  const LRESULT at = SendMessageA(list, CB_GETCURSEL, 0, 0);
  // With no selection, at is negative and the length check turns it into CB_ERR.
  const LRESULT length = at < 0 ? CB_ERR : SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0);
  if (length == CB_ERR) return;
  // One extra byte for the terminating null.
  std::vector<char> row(static_cast<size_t>(length) + 1);
  if (SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row.data())) != CB_ERR)
    it->second.text = row.data();
}

// A cancelled chooser leaves the field as it was. The filter's closing double null comes from the
// literal's own terminator.
void BrowsePgpProgram(HWND dialog) {
  char path[MAX_PATH] = "";
  GetDlgItemTextA(dialog, OPT_PGP_PROGRAM, path, sizeof path);
  static const char kFilter[] = "Executable Files\0*.exe\0";
  if (PromptOpenFileName(dialog, "Filename: ", path, kFilter, false)) SetDlgItemTextA(dialog, OPT_PGP_PROGRAM, path);
}

// The service directories of the data directory, in directory order.
std::vector<std::string> ServiceDirectories() {
  // Skips files, names that begin with '.' (this covers "." and "..") and names that begin with
  // '%'. IsServiceDir decides the rest.
  std::vector<std::string> out;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(DataDirPath("*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.cFileName[0] == '.' || found.cFileName[0] == '%')
      continue;
    if (IsServiceDir(found.cFileName)) out.push_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return out;
}

// ---- Editor: the default mail service and the attribution per service -------

void FillEditorServices(HWND dialog) {
  // Entry 0, "*Current Service*", stands for an empty default. A saved default that is not among
  // the listed services also selects entry 0. The attribution suggestions hold a backslash
  // followed by n as typed text.
  OptionsState* options = StateOf(dialog);
  HWND mail = GetDlgItem(dialog, IDC_OPT_MAIL_SERVICE);
  SendMessageA(mail, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("*Current Service*"));
  HWND quote = GetDlgItem(dialog, IDC_OPT_QUOTE_SERVICE);
  for (const std::string& service : options->services) {
    SendMessageA(mail, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(service.c_str()));
    SendMessageA(quote, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(service.c_str()));
  }
  LRESULT at = g_user.defaultMailService[0]
                   ? SendMessageA(mail, CB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>(g_user.defaultMailService))
                   : 0;
  SendMessageA(mail, CB_SETCURSEL, at == CB_ERR ? 0 : static_cast<WPARAM>(at), 0);
  for (const char* text : {"None", "%firstname%,\\n\\n", "In article %messageid%, %realname% wrote:\\n"})
    SendDlgItemMessageA(dialog, IDC_OPT_ATTRIBUTION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void ShowQuoting(HWND dialog) {
  // What was typed earlier for a service takes precedence over its stored values, so going back to
  // a service shows the unsaved edit.
  OptionsState* options = StateOf(dialog);
  HWND quote = GetDlgItem(dialog, IDC_OPT_QUOTE_SERVICE);
  const LRESULT at = SendMessageA(quote, CB_GETCURSEL, 0, 0);
  options->quoteService[0] = 0;
  if (at != CB_ERR)
    SendMessageA(quote, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(options->quoteService));
  uint32_t copyOnly = 0;
  const char* attribution = "";
  const auto kept = options->quoting.find(options->quoteService);
  if (kept != options->quoting.end()) {
    attribution = kept->second.attribution;
    copyOnly = kept->second.copyOnly;
  } else {
    attribution = ReadServiceQuoting(options->quoteService, &copyOnly);
  }
  SetDlgItemTextA(dialog, IDC_OPT_ATTRIBUTION, attribution);
  CheckDlgButton(dialog, IDC_OPT_COPY_ONLY, copyOnly ? BST_CHECKED : BST_UNCHECKED);
}

// The shown service's attribution is kept for OK, not written yet.
void KeepQuoting(HWND dialog) {
  // With no service shown there is nothing to keep. An attribution longer than its buffer is cut
  // to fit.
  OptionsState* options = StateOf(dialog);
  if (!options->quoteService[0]) return;
  ServiceQuoting& kept = options->quoting[options->quoteService];
  GetDlgItemTextA(dialog, IDC_OPT_ATTRIBUTION, kept.attribution, sizeof kept.attribution);
  kept.copyOnly = IsDlgButtonChecked(dialog, IDC_OPT_COPY_ONLY) == BST_CHECKED;
}

// Keeps the shown service's values first, so the last edit is included. Each changed service is
// written through the shared g_serviceQuoting. The map is then emptied, so the next Apply compares
// afresh.
void StoreQuoting(HWND dialog) {
  OptionsState* options = StateOf(dialog);
  KeepQuoting(dialog);
  // Only a service whose values the user changed is written: a service
  // merely looked at gets no section of its own.
  for (const auto& [service, kept] : options->quoting) {
    uint32_t storedCopyOnly = 0;
    const std::string stored = ReadServiceQuoting(service.c_str(), &storedCopyOnly);
    // copyOnly is compared as true or false, not by its exact value.
    if (stored == kept.attribution && (storedCopyOnly != 0) == (kept.copyOnly != 0)) continue;
    g_serviceQuoting = kept;
    WriteServiceTable(service.c_str(), g_serviceQuotingTable);
  }
  options->quoting.clear();
}

void StoreEditorServices(HWND dialog) {
  // Entry 0 clears the default. With no selection the default stays as it was.
  HWND mail = GetDlgItem(dialog, IDC_OPT_MAIL_SERVICE);
  const LRESULT at = SendMessageA(mail, CB_GETCURSEL, 0, 0);
  if (at == 0)
    g_user.defaultMailService[0] = 0;
  else if (at != CB_ERR)
    SendMessageA(mail, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(g_user.defaultMailService));
  StoreQuoting(dialog);
}

// ---- Users: the services' addresses and the log-on password -----------------

bool UsersServiceIsDvn(const OptionsState* options) { return SameText1252(options->usersService, "dvn"); }

// For dvn only the real name is shown; the other fields are blanked and disabled, as they also are
// when no service is chosen. ReadServiceSettings overwrites the shared g_serviceAddress. The
// service's "Imap Enabled" flag switches the account and password labels between IMAP4 and POP3.
void ShowUsersService(HWND dialog) {
  OptionsState* options = StateOf(dialog);
  HWND list = GetDlgItem(dialog, IDC_OPT_SERVICE);
  const LRESULT at = SendMessageA(list, CB_GETCURSEL, 0, 0);
  options->usersService[0] = 0;
  if (at != CB_ERR)
    SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(options->usersService));
  const bool dvn = UsersServiceIsDvn(options);
  const auto kept = options->addresses.find(options->usersService);
  if (kept != options->addresses.end()) {
    SetDlgItemTextA(dialog, IDC_OPT_REAL_NAME, kept->second.realName);
    SetDlgItemTextA(dialog, IDC_OPT_EMAIL, kept->second.emailAddress);
    SetDlgItemTextA(dialog, IDC_OPT_POP_ACCOUNT, kept->second.popAccount);
    SetDlgItemTextA(dialog, IDC_OPT_POP_PASSWORD, kept->second.popPassword);
  } else if (dvn) {
    SetDlgItemTextA(dialog, IDC_OPT_REAL_NAME, ReadServiceRealName(options->usersService));
    for (int id : {IDC_OPT_EMAIL, IDC_OPT_POP_ACCOUNT, IDC_OPT_POP_PASSWORD}) SetDlgItemTextA(dialog, id, "");
  } else {
    ReadServiceSettings(options->usersService);
    SetDlgItemTextA(dialog, IDC_OPT_REAL_NAME, g_serviceAddress.realName);
    SetDlgItemTextA(dialog, IDC_OPT_EMAIL, g_serviceAddress.emailAddress);
    SetDlgItemTextA(dialog, IDC_OPT_POP_ACCOUNT, g_serviceAddress.popAccount);
    SetDlgItemTextA(dialog, IDC_OPT_POP_PASSWORD, g_serviceAddress.popPassword);
  }
  for (int id : {IDC_OPT_EMAIL, IDC_OPT_POP_ACCOUNT, IDC_OPT_POP_PASSWORD, IDC_OPT_EMAIL_LABEL, IDC_OPT_ACCOUNT_LABEL,
                 IDC_OPT_PASSWORD_LABEL})
    EnableWindow(GetDlgItem(dialog, id), !dvn && options->usersService[0]);
  SetDlgItemTextA(dialog, IDC_OPT_USERS_GROUP, loadstr(dvn ? IDS_OPT_DVN_GROUP : IDS_OPT_NET_GROUP));
  char section[64];
  // The section name is cut at 63 characters.
  std::snprintf(section, sizeof section, "Service %s", options->usersService);
  const bool imap = options->usersService[0] && GetIniBool(section, "Imap Enabled");  // a flag, "YES" or "NO"
  SetDlgItemTextA(dialog, IDC_OPT_ACCOUNT_LABEL, imap ? "IMAP4 &Account" : "POP3 &Account");
  SetDlgItemTextA(dialog, IDC_OPT_PASSWORD_LABEL, imap ? "IMAP4 &Password" : "POP3 &Password");
}

// The shown service's fields are kept for OK, not written yet.
void KeepUsersService(HWND dialog) {
  // Each field is cut to its buffer's size.
  OptionsState* options = StateOf(dialog);
  if (!options->usersService[0]) return;
  ServiceAddress& kept = options->addresses[options->usersService];
  GetDlgItemTextA(dialog, IDC_OPT_REAL_NAME, kept.realName, sizeof kept.realName);
  GetDlgItemTextA(dialog, IDC_OPT_EMAIL, kept.emailAddress, sizeof kept.emailAddress);
  GetDlgItemTextA(dialog, IDC_OPT_POP_ACCOUNT, kept.popAccount, sizeof kept.popAccount);
  GetDlgItemTextA(dialog, IDC_OPT_POP_PASSWORD, kept.popPassword, sizeof kept.popPassword);
}

// Dravenet keeps only the real name; every other service all four keys.
void StoreUsersService(HWND dialog) {
  // Compares each kept service with a fresh read and writes only changed ones. For other services
  // the read overwrites g_serviceAddress, which is then replaced by the kept values before
  // WriteServiceAddress. The map is emptied afterwards.
  OptionsState* options = StateOf(dialog);
  KeepUsersService(dialog);
  for (const auto& [service, kept] : options->addresses) {
    if (SameText1252(service.c_str(), "dvn")) {
      if (std::string(ReadServiceRealName(service.c_str())) == kept.realName) continue;
      lstrcpynA(g_serviceRealName, kept.realName, sizeof g_serviceRealName);
      WriteServiceRealName(service.c_str());
    } else {
      // As the page showed it: unchanged, nothing is written.
      ReadServiceSettings(service.c_str());
      const ServiceAddress& stored = g_serviceAddress;
      if (!std::strcmp(stored.realName, kept.realName) && !std::strcmp(stored.emailAddress, kept.emailAddress) &&
          !std::strcmp(stored.popAccount, kept.popAccount) && !std::strcmp(stored.popPassword, kept.popPassword))
        continue;
      g_serviceAddress = kept;
      WriteServiceAddress(service.c_str());
    }
  }
  options->addresses.clear();
}

// Only the "net" and "dvn" services are listed, and the first one is chosen. The log-on password
// fields take 20 characters. The POP password's limit comes from PasswordFieldLimit, so its
// scrambled form fits the stored buffer.
void FillUsers(HWND dialog) {
  OptionsState* options = StateOf(dialog);
  HWND list = GetDlgItem(dialog, IDC_OPT_SERVICE);
  for (const std::string& service : options->services)
    if (SameText1252(service.c_str(), "net") || SameText1252(service.c_str(), "dvn"))
      SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(service.c_str()));
  SendMessageA(list, CB_SETCURSEL, 0, 0);
  for (int id : {IDC_OPT_OLD_PASSWORD, IDC_OPT_NEW_PASSWORD, IDC_OPT_VERIFY_PASSWORD})
    SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 20, 0);
  SendDlgItemMessageA(dialog, IDC_OPT_POP_PASSWORD, EM_LIMITTEXT,
                      static_cast<WPARAM>(PasswordFieldLimit(sizeof g_serviceAddress.popPassword)), 0);
  ShowUsersService(dialog);
}

// ---- Read Order ------------------------------------------------------------

// The user's folder file with ".odr" for its extension, as the folder order reads it.
std::string OrderFilePath() {
  // The user file is g_userFileName when it is set; otherwise it is derived from the user name
  // with ".usr". An empty result, which callers treat as "no order file", comes back when
  // FolderOrderPath fails.
  char user[MAX_PATH], path[MAX_PATH];
  if (g_userFileName[0])
    lstrcpynA(user, g_userFileName, sizeof user);
  else
    UserFilePath(g_app.userName, ".usr", user, sizeof user);
  return FolderOrderPath(user, path, sizeof path) ? path : "";
}

// Null entries of the conference list are skipped.
std::vector<OrderFolder> ConferenceFolders() {
  std::vector<OrderFolder> folders;
  for (int i = 0; i < Conferences.Count(); ++i)
    if (const auto* rec = static_cast<const ConfRec*>(Conferences.At(i))) folders.push_back({rec->name, rec->flags});
  return folders;
}

// Room for the candidates is reserved once: the count, plus bytes that include each line's
// terminator (three 5-character lines give 18). Drawing stays off until the list is full. A
// missing order file reads as empty text. LB_SETSEL with index 0 selects each list's first entry,
// and the horizontal extent lets long names scroll.
void FillReadOrder(HWND dialog) {
  HWND candidates = GetDlgItem(dialog, IDC_OPT_CANDIDATES);
  HWND order = GetDlgItem(dialog, IDC_OPT_ORDER);
  // Thousands of folders: room made once and no drawing until the list is full.
  const std::vector<std::string> lines = ReadOrderCandidates(ConferenceFolders());
  size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size() + 1;
  SendMessageA(candidates, WM_SETREDRAW, FALSE, 0);
  SendMessageA(candidates, LB_INITSTORAGE, lines.size(), bytes);
  for (const std::string& line : lines)
    SendMessageA(candidates, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  SendMessageA(candidates, WM_SETREDRAW, TRUE, 0);
  std::string text;
  const std::string path = OrderFilePath();
  if (FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
  }
  for (const std::string& line : ParseOrderFile(text))
    SendMessageA(order, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  for (HWND list : {candidates, order}) {
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    SendMessageA(list, LB_SETHORIZONTALEXTENT, 300, 0);
  }
}

// Returns every entry's text in list order.
std::vector<std::string> ListLines(HWND list) {
  std::vector<std::string> lines;
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::vector<char> text(static_cast<size_t>(SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1);
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    lines.push_back(text.data());
  }
  return lines;
}

// A new order file replaces the old one only once it is whole; an empty
// order removes it.
void StoreReadOrder(HWND dialog) {
  // With no conferences loaded the order file is left alone. WriteFileSafely's callback reports
  // success only when every byte is written. applyFolderOrder runs after a write or a removal.
  if (ConferenceFolders().empty()) return;
  const std::vector<std::string> lines = ListLines(GetDlgItem(dialog, IDC_OPT_ORDER));
  const std::string path = OrderFilePath();
  if (path.empty()) return;
  if (lines.empty()) {
    DeleteFileA(path.c_str());
  } else {
    const std::string text = OrderFileText(lines);
    WriteFileSafely(path.c_str(),
                    [&text](FILE* file) { return std::fwrite(text.data(), 1, text.size(), file) == text.size(); });
  }
  g_messageBaseHooks.applyFolderOrder();
}

// Add needs a selected candidate and Remove needs a selected order line.
void UpdateReadOrderButtons(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, IDC_OPT_ORDER_ADD),
               SendDlgItemMessageA(dialog, IDC_OPT_CANDIDATES, LB_GETSELCOUNT, 0, 0) > 0);
  EnableWindow(GetDlgItem(dialog, IDC_OPT_ORDER_REMOVE),
               SendDlgItemMessageA(dialog, IDC_OPT_ORDER, LB_GETSELCOUNT, 0, 0) > 0);
}

}  // namespace

void MoveListItems(HWND dialog, int fromList, int toList, bool remove) {
  HWND from = GetDlgItem(dialog, fromList);
  HWND to = GetDlgItem(dialog, toList);
  const LRESULT count = SendMessageA(from, LB_GETSELCOUNT, 0, 0);
  if (count <= 0) return;
  std::vector<int> selected(static_cast<size_t>(count));
  SendMessageA(from, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(selected.data()));
  if (remove) {
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) SendMessageA(from, LB_DELETESTRING, *it, 0);
    return;
  }
  const LRESULT target = SendMessageA(to, LB_GETSELCOUNT, 0, 0);
  int at = -1;
  if (target > 0) SendMessageA(to, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&at));
  SendMessageA(to, LB_SETSEL, FALSE, -1);
  for (int index : selected) {
    std::vector<char> text(static_cast<size_t>(SendMessageA(from, LB_GETTEXTLEN, index, 0)) + 1);
    SendMessageA(from, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    const LRESULT put =
        SendMessageA(to, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.data()));
    if (put >= 0) SendMessageA(to, LB_SETSEL, TRUE, put);
    if (at >= 0) ++at;
  }
}

// Edits, list selections and clicks on buttons whose style sets bit 2, 4 or 8 count as changes.
// Push buttons (styles 0 and 1), such as OK, Apply and Add, do not.
bool IsControlChange(HWND dialog, WPARAM wParam, HWND control) {
  (void)dialog;
  const WORD code = HIWORD(wParam);
  const std::string cls = control ? ClassOf(control) : std::string();
  if (SameText1252(cls.c_str(), "Edit")) return code == EN_CHANGE;
  if (SameText1252(cls.c_str(), "ListBox")) return code == LBN_SELCHANGE;
  if (SameText1252(cls.c_str(), "ComboBox")) return code == CBN_SELCHANGE || code == CBN_EDITCHANGE;
  if (SameText1252(cls.c_str(), "Button") && code == BN_CLICKED)
    return (GetWindowLongA(control, GWL_STYLE) & (2 | 4 | 8)) != 0;
  return false;
}

namespace {

// ---- Toolbar ---------------------------------------------------------------

void ShowSelectedCommandHelp(HWND list) {
  // The entry's data is its command id; with no selection or an id of 0, no help is shown.
  const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
  const LRESULT command = at == LB_ERR ? 0 : SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
  if (command > 0) ShowHelp(static_cast<long>(command), nullptr);
}

// A right click on a command list shows the help of its selected command.
LRESULT CALLBACK CommandListHelpProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  // On WM_NCDESTROY the previous procedure is put back and the property removed. The message is
  // still passed on to that procedure.
  const auto next = reinterpret_cast<WNDPROC>(GetPropA(list, kListProcProperty));
  switch (message) {
    case WM_RBUTTONUP: ShowSelectedCommandHelp(list); break;
    case WM_NCDESTROY:
      RemovePropA(list, kListProcProperty);
      SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
      break;
  }
  return CallWindowProcA(next, list, message, wParam, lParam);
}

// Subclasses both lists and keeps each list's previous procedure in its property. The buttons list
// gets the toolbar's ids up to the first 0 or TOOLBAR_MAX_ROWS, each passed as the entry's value.
// The move buttons stay disabled until a selection enables them.
void FillToolbar(HWND dialog) {
  HWND available = GetDlgItem(dialog, IDC_OPT_AVAILABLE);
  HWND buttons = GetDlgItem(dialog, IDC_OPT_BUTTONS);
  for (HWND list : {available, buttons})
    SetPropA(list, kListProcProperty,
             reinterpret_cast<HANDLE>(
                 SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CommandListHelpProc))));
  AddMenuCommands(available, g_shell.mainMenu);
  for (int i = 0; g_toolbarButtons && i < TOOLBAR_MAX_ROWS && g_toolbarButtons[i]; ++i)
    SendMessageA(buttons, LB_ADDSTRING, 0, g_toolbarButtons[i]);
  for (HWND list : {available, buttons}) SendMessageA(list, LB_SETHORIZONTALEXTENT, 360, 0);
  CheckDlgButton(dialog, IDC_OPT_SHOWN, g_toolbarSettings.shown ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_OPT_VERTICAL, g_toolbarSettings.totempole ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_OPT_TIPS, g_toolbarSettings.tips ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_OPT_LARGE, g_toolbarSettings.large ? BST_CHECKED : BST_UNCHECKED);
  for (int id : {IDC_OPT_ADD, IDC_OPT_UP, IDC_OPT_DOWN, IDC_OPT_REMOVE}) EnableWindow(GetDlgItem(dialog, id), FALSE);
}

// Up needs a selection below the top, and Down one above the last line.
void UpdateToolbarButtons(HWND dialog) {
  HWND buttons = GetDlgItem(dialog, IDC_OPT_BUTTONS);
  const LRESULT at = SendMessageA(buttons, LB_GETCURSEL, 0, 0);
  const LRESULT count = SendMessageA(buttons, LB_GETCOUNT, 0, 0);
  EnableWindow(GetDlgItem(dialog, IDC_OPT_ADD),
               SendDlgItemMessageA(dialog, IDC_OPT_AVAILABLE, LB_GETCURSEL, 0, 0) >= 0);
  EnableWindow(GetDlgItem(dialog, IDC_OPT_UP), at > 0);
  EnableWindow(GetDlgItem(dialog, IDC_OPT_DOWN), at >= 0 && at < count - 1);
  EnableWindow(GetDlgItem(dialog, IDC_OPT_REMOVE), at >= 0);
}

void ToolbarCommand(HWND dialog, int id) {
  OptionsState* options = StateOf(dialog);
  HWND available = GetDlgItem(dialog, IDC_OPT_AVAILABLE);
  HWND buttons = GetDlgItem(dialog, IDC_OPT_BUTTONS);
  LRESULT at = SendMessageA(buttons, LB_GETCURSEL, 0, 0);
  const LRESULT count = SendMessageA(buttons, LB_GETCOUNT, 0, 0);
  if (id == IDC_OPT_ADD) {
    const LRESULT from = SendMessageA(available, LB_GETCURSEL, 0, 0);
    if (from < 0 || count >= TOOLBAR_MAX_ROWS - 1) return;
    const LPARAM command = SendMessageA(available, LB_GETITEMDATA, static_cast<WPARAM>(from), 0);
    at = SendMessageA(buttons, LB_INSERTSTRING, static_cast<WPARAM>(at), command);
    SendMessageA(buttons, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  } else if (id == IDC_OPT_REMOVE && at >= 0) {
    SendMessageA(buttons, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    SendMessageA(buttons, LB_SETCURSEL, static_cast<WPARAM>(at < count - 1 ? at : at - 1), 0);
  } else if ((id == IDC_OPT_UP && at > 0) || (id == IDC_OPT_DOWN && at >= 0 && at < count - 1)) {
    const LRESULT other = id == IDC_OPT_UP ? at - 1 : at + 1;
    const LPARAM moved = SendMessageA(buttons, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    SendMessageA(buttons, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    SendMessageA(buttons, LB_INSERTSTRING, static_cast<WPARAM>(other), moved);
    SendMessageA(buttons, LB_SETCURSEL, static_cast<WPARAM>(other), 0);
  } else {
    return;
  }
  UpdateToolbarButtons(dialog);
  EnableWindow(GetDlgItem(dialog, IDC_OPT_APPLY), TRUE);
  options->changed = true;
}

// Stores the page's flags and list; true when anything differs from before.
bool StoreToolbar(HWND dialog) {
  HWND buttons = GetDlgItem(dialog, IDC_OPT_BUTTONS);
  const ToolbarSettings before = g_toolbarSettings;
  g_toolbarSettings.shown = IsDlgButtonChecked(dialog, IDC_OPT_SHOWN) == BST_CHECKED;
  g_toolbarSettings.totempole = IsDlgButtonChecked(dialog, IDC_OPT_VERTICAL) == BST_CHECKED;
  g_toolbarSettings.tips = IsDlgButtonChecked(dialog, IDC_OPT_TIPS) == BST_CHECKED;
  g_toolbarSettings.large = IsDlgButtonChecked(dialog, IDC_OPT_LARGE) == BST_CHECKED;
  bool changed = before.shown != g_toolbarSettings.shown || before.totempole != g_toolbarSettings.totempole ||
                 before.tips != g_toolbarSettings.tips || before.large != g_toolbarSettings.large;
  if (!g_toolbarButtons) return changed;
  const LRESULT count = SendMessageA(buttons, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count && i < TOOLBAR_MAX_ROWS - 1; ++i) {
    const int id = static_cast<int>(SendMessageA(buttons, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    changed = changed || g_toolbarButtons[i] != id;
    g_toolbarButtons[i] = id;
  }
  const LRESULT end = count < TOOLBAR_MAX_ROWS - 1 ? count : TOOLBAR_MAX_ROWS - 1;
  changed = changed || g_toolbarButtons[end] != 0;
  g_toolbarButtons[end] = 0;
  return changed;
}

// Saving and then loading builds the new toolbar from what was stored. The WM_SIZE with the
// current client size makes the frame lay out its children again around the new or hidden toolbar.
void RebuildToolbarAndFrame() {
  SaveToolbarSettings(g_app.userName);
  LoadToolbarSettings(g_app.userName);
  if (g_shell.toolbar) DestroyWindow(g_shell.toolbar);
  FreeToolbar();
  CreateToolbar();
  if (!g_toolbarSettings.shown && g_shell.toolbar) ShowWindow(g_shell.toolbar, SW_HIDE);
  RECT client;
  GetClientRect(g_shell.frame, &client);
  SendMessageA(g_shell.frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

// ---- Appearance ------------------------------------------------------------

constexpr COLORREF kNoColour = 0xFFFFFFFFu;
// The sixteen fixed entries of each colour list; entry 16, kNoColour, is the "user" entry.
constexpr COLORREF kColours[16] = {RGB(255, 255, 255), RGB(0, 0, 0),   RGB(192, 192, 192), RGB(128, 128, 128),
                                   RGB(255, 0, 0),     RGB(128, 0, 0), RGB(255, 255, 0),   RGB(128, 128, 0),
                                   RGB(0, 255, 0),     RGB(0, 128, 0), RGB(0, 255, 255),   RGB(0, 128, 128),
                                   RGB(0, 0, 255),     RGB(0, 0, 128), RGB(255, 0, 255),   RGB(128, 0, 128)};
// Each icon's string id, which is also stored as its entry data and read by the preview as its
// kind, paired with the appearance entry that choosing the icon shows.
constexpr int kIconItems[7][2] = {{IDS_OPT_ICON_READING, 0},       {IDS_OPT_ICON_MESSAGE_BASE, 14},
                                  {IDS_OPT_ICON_EDITOR, 17},       {IDS_OPT_ICON_TERMINAL, 19},
                                  {IDS_OPT_ICON_ADDRESS_BOOK, 22}, {IDS_OPT_ICON_OUTBASKET, 21},
                                  {IDS_OPT_ICON_PRINTER, 18}};
// The item list offers entries 0 to 22, named by consecutive strings from IDS_OPT_ITEM_FIRST.
constexpr int kOfferedItems = 23;

// For these items the face list shows only fixed-pitch faces.
bool FixedPitchItem(int item) { return item == 10 || item == 17 || item == 19; }

// Skips vertical faces (those beginning with '@') and, when asked, faces that are not fixed-pitch.
// A face reported again for another character set is added only once. Returning 1 continues the
// enumeration.
int CALLBACK AddFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM lParam) {
  auto* args = reinterpret_cast<std::pair<HWND, bool>*>(lParam);
  if (font->lfFaceName[0] == '@') return 1;
  if (args->second && (font->lfPitchAndFamily & 3) != FIXED_PITCH) return 1;
  if (SendMessageA(args->first, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(font->lfFaceName)) == CB_ERR)
    SendMessageA(args->first, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font->lfFaceName));
  return 1;
}

// Each entry's data is its COLORREF, which DrawColourItem paints.
void FillColours(HWND list) {
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  for (COLORREF colour : kColours) SendMessageA(list, CB_ADDSTRING, 0, static_cast<LPARAM>(colour));
  SendMessageA(list, CB_ADDSTRING, 0, static_cast<LPARAM>(kNoColour));
}

// A colour that is not in the table, whether kNoColour or one from the chooser, selects entry 16.
void SelectColour(HWND list, COLORREF colour) {
  int at = 16;
  for (int i = 0; i < 16; ++i)
    if (kColours[i] == colour) at = i;
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

// With refill, the faces are listed again, because the fixed-pitch filter depends on the item, and
// the sizes 6 to 72 are added. A size not in the list is shown as typed text. Without a face, or
// with an all-ones style, the controls for those values are disabled, and an item with no colour
// gets a disabled colour list. The item list is synchronised and the preview repainted.
void ShowAppearanceItem(HWND dialog, bool refill) {
  OptionsState* options = StateOf(dialog);
  const FontTableEntry& e = options->work[options->item];
  HWND face = GetDlgItem(dialog, IDC_OPT_FACE);
  HWND size = GetDlgItem(dialog, IDC_OPT_SIZE);
  if (refill) {
    SendMessageA(face, CB_RESETCONTENT, 0, 0);
    HDC dc = GetDC(dialog);
    LOGFONTA want{};
    want.lfCharSet = DEFAULT_CHARSET;
    std::pair<HWND, bool> args{face, FixedPitchItem(options->item)};
    EnumFontFamiliesExA(dc, &want, AddFace, reinterpret_cast<LPARAM>(&args), 0);
    ReleaseDC(dialog, dc);
    SendMessageA(size, CB_RESETCONTENT, 0, 0);
    for (int points = 6; points <= 72; ++points) {
      char text[8];
      std::snprintf(text, sizeof text, "%d", points);
      SendMessageA(size, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
  }
  const bool hasFace = e.face[0] != 0;
  const bool hasStyle = hasFace && e.style != 0xFFFFFFFFu;
  // CB_SELECTSTRING matches by prefix; a face not in the freshly filled list leaves no face
  // selected.
  SendMessageA(face, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(e.face));
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(e.size));
  const LRESULT at = SendMessageA(size, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
  if (at != CB_ERR)
    SendMessageA(size, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  else
    SetWindowTextA(size, text);
  CheckDlgButton(dialog, IDC_OPT_BOLD, hasStyle && (e.style & 1) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_OPT_ITALIC, hasStyle && (e.style & 2) ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(face, hasFace);
  EnableWindow(size, hasFace);
  EnableWindow(GetDlgItem(dialog, IDC_OPT_BOLD), hasStyle);
  EnableWindow(GetDlgItem(dialog, IDC_OPT_ITALIC), hasStyle);
  HWND fore = GetDlgItem(dialog, IDC_OPT_FOREGROUND);
  HWND back = GetDlgItem(dialog, IDC_OPT_BACKGROUND);
  FillColours(fore);
  FillColours(back);
  SelectColour(fore, e.textColour);
  SelectColour(back, e.backColour);
  EnableWindow(fore, e.textColour != kNoColour);
  EnableWindow(back, e.backColour != kNoColour);
  SendDlgItemMessageA(dialog, IDC_OPT_ITEM, CB_SETCURSEL, static_cast<WPARAM>(options->item), 0);
  InvalidateRect(GetDlgItem(dialog, IDC_OPT_PREVIEW), nullptr, TRUE);
}

// Only entries that have a face take a face and size. The face is copied only when it fits e.face,
// and a size of 0 or less is ignored. The style keeps the bits above the low four and takes bold
// and italic from the boxes. Colour entry 16 is skipped here because ChooseItemColour handles it,
// and an item with no colour keeps none.
void StoreAppearanceItem(HWND dialog) {
  OptionsState* options = StateOf(dialog);
  FontTableEntry& e = options->work[options->item];
  if (e.face[0]) {
    HWND face = GetDlgItem(dialog, IDC_OPT_FACE);
    const LRESULT at = SendMessageA(face, CB_GETCURSEL, 0, 0);
    if (at != CB_ERR &&
        SendMessageA(face, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) < static_cast<LRESULT>(sizeof e.face))
      SendMessageA(face, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(e.face));
    char text[16] = "";
    HWND size = GetDlgItem(dialog, IDC_OPT_SIZE);
    const LRESULT sizeAt = SendMessageA(size, CB_GETCURSEL, 0, 0);
    if (sizeAt != CB_ERR)
      SendMessageA(size, CB_GETLBTEXT, static_cast<WPARAM>(sizeAt), reinterpret_cast<LPARAM>(text));
    else
      GetWindowTextA(size, text, sizeof text);
    const int points = std::atoi(text);
    if (points > 0) e.size = points;
  }
  if (e.face[0] && e.style != 0xFFFFFFFFu)
    e.style = (e.style & ~0xFu) | (IsDlgButtonChecked(dialog, IDC_OPT_BOLD) == BST_CHECKED ? 1u : 0u) |
              (IsDlgButtonChecked(dialog, IDC_OPT_ITALIC) == BST_CHECKED ? 2u : 0u);
  for (int id : {IDC_OPT_FOREGROUND, IDC_OPT_BACKGROUND}) {
    const LRESULT at = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    if (at < 0 || at >= 16) continue;
    uint32_t& target = id == IDC_OPT_FOREGROUND ? e.textColour : e.backColour;
    if (target != kNoColour) target = static_cast<uint32_t>(kColours[at]);
  }
}

// The "user" entry: the colour chooser writes into the item directly.
void ChooseItemColour(HWND dialog, int id) {
  // Runs only for the "user" entry. The chooser starts on the current colour, and cancelling
  // leaves the colour unchanged. The ShowAppearanceItem that follows shows a chosen colour as
  // entry 16.
  OptionsState* options = StateOf(dialog);
  const LRESULT at = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  if (at != 16) return;
  FontTableEntry& e = options->work[options->item];
  uint32_t& target = id == IDC_OPT_FOREGROUND ? e.textColour : e.backColour;
  CHOOSECOLORA choose{};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = dialog;
  choose.rgbResult = static_cast<COLORREF>(target);
  choose.lpCustColors = s_customColours;
  choose.Flags = CC_FULLOPEN | CC_RGBINIT;
  if (ChooseColorA(&choose)) target = static_cast<uint32_t>(choose.rgbResult);
}

// The memcpy also copies the live font handles; ApplyOptions keeps g_fonts' own handles when it
// copies back. Selecting the first icon makes the preview show the window of item 0.
void InitAppearancePage(HWND dialog) {
  OptionsState* options = StateOf(dialog);
  std::memcpy(options->work, g_fonts, sizeof options->work);
  options->item = 0;
  HWND items = GetDlgItem(dialog, IDC_OPT_ITEM);
  for (int i = 0; i < kOfferedItems; ++i)
    SendMessageA(items, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(loadstr(IDS_OPT_ITEM_FIRST + i)));
  HWND icons = GetDlgItem(dialog, IDC_OPT_ICONS);
  for (const auto& icon : kIconItems) SendMessageA(icons, LB_ADDSTRING, 0, icon[0]);
  SendMessageA(icons, LB_SETCURSEL, 0, 0);  // the window of item 0, for the preview
  if (s_smallFonts[2])
    SendDlgItemMessageA(dialog, IDC_OPT_BOLD, WM_SETFONT, reinterpret_cast<WPARAM>(s_smallFonts[2]), 0);
  if (s_smallFonts[1])
    SendDlgItemMessageA(dialog, IDC_OPT_ITALIC, WM_SETFONT, reinterpret_cast<WPARAM>(s_smallFonts[1]), 0);
  ShowAppearanceItem(dialog, true);
}

// itemID -1 is an empty list. The icon and label positions fit the 52-pixel height set in
// OnOptionsMeasureItem.
void DrawAppearanceIcon(const DRAWITEMSTRUCT* item) {
  if (item->itemID == static_cast<UINT>(-1)) return;
  const bool selected = item->itemState & ODS_SELECTED;
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_WINDOWTEXT : COLOR_WINDOW));
  SetBkMode(item->hDC, TRANSPARENT);
  SetTextColor(item->hDC, GetSysColor(selected ? COLOR_WINDOW : COLOR_WINDOWTEXT));
  const int id = static_cast<int>(item->itemData);
  if (HICON icon = LoadIconA(g_app.instance, MAKEINTRESOURCEA(id)))
    DrawIcon(item->hDC, item->rcItem.left + 8, item->rcItem.top + 2, icon);
  HGDIOBJ old = s_smallFonts[0] ? SelectObject(item->hDC, s_smallFonts[0]) : nullptr;
  TextOutA(item->hDC, item->rcItem.left + 2, item->rcItem.top + 36, loadstr(id), lstrlenA(loadstr(id)));
  if (old) SelectObject(item->hDC, old);
  if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
}

// The "user" entry draws its word only while the list is enabled, so an item with no colour shows
// a blank entry.
void DrawColourItem(const DRAWITEMSTRUCT* item) {
  if (item->itemID == static_cast<UINT>(-1)) return;
  const bool selected = item->itemState & ODS_SELECTED;
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const COLORREF colour = static_cast<COLORREF>(item->itemData);
  RECT r = item->rcItem;
  InflateRect(&r, -2, -2);
  if (colour != kNoColour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(item->hDC, &r, brush);
    DeleteObject(brush);
  } else if (IsWindowEnabled(item->hwndItem)) {
    SetBkMode(item->hDC, TRANSPARENT);
    DrawTextA(item->hDC, "user", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
}

// Runs for every WM_COMMAND, before OnOptionsControl. Each switch of item stores the shown item
// first, so its edits stay in the working copy. An icon index outside kIconItems is ignored.
void AppearanceCommand(HWND dialog, int id, int code) {
  OptionsState* options = StateOf(dialog);
  if (id == IDC_OPT_ITEM && code == CBN_SELCHANGE) {
    StoreAppearanceItem(dialog);
    const LRESULT at = SendDlgItemMessageA(dialog, IDC_OPT_ITEM, CB_GETCURSEL, 0, 0);
    if (at >= 0) options->item = static_cast<int>(at);
    ShowAppearanceItem(dialog, true);
  } else if (id == IDC_OPT_ICONS && code == LBN_SELCHANGE) {
    const LRESULT at = SendDlgItemMessageA(dialog, IDC_OPT_ICONS, LB_GETCURSEL, 0, 0);
    if (at < 0 || at >= 7) return;
    StoreAppearanceItem(dialog);
    options->item = kIconItems[at][1];
    ShowAppearanceItem(dialog, true);
  } else if ((id == IDC_OPT_FACE || id == IDC_OPT_SIZE) && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
    StoreAppearanceItem(dialog);
    InvalidateRect(GetDlgItem(dialog, IDC_OPT_PREVIEW), nullptr, TRUE);
  } else if ((id == IDC_OPT_BOLD || id == IDC_OPT_ITALIC) && code == BN_CLICKED) {
    StoreAppearanceItem(dialog);
    InvalidateRect(GetDlgItem(dialog, IDC_OPT_PREVIEW), nullptr, TRUE);
  } else if ((id == IDC_OPT_FOREGROUND || id == IDC_OPT_BACKGROUND) && code == CBN_SELCHANGE) {
    ChooseItemColour(dialog, id);
    StoreAppearanceItem(dialog);
    ShowAppearanceItem(dialog, false);
  }
}

// ---- Advanced spelling -------------------------------------------------------

constexpr int kAdvancedBits[][2] = {{IDC_ADV_HYPHENS, 10},     {IDC_ADV_APOSTROPHES, 11}, {IDC_ADV_CONCATENATE, 12},
                                    {IDC_ADV_SPLIT, 13},       {IDC_ADV_PHONETIC, 14},    {IDC_ADV_TYPO, 15},
                                    {IDC_ADV_POSSESSIVES, 16}, {IDC_ADV_MIXED_REPORT, 5}, {IDC_ADV_MIXED_IGNORE, 1}};

// Writes the nine bits into g_user.dictionaryOptions at once, without waiting for the Options
// dialog's OK.
void OnAdvancedSpellCommand(HWND dialog, int id) {
  if (id == IDOK) {
    for (const auto& row : kAdvancedBits) {
      const uint32_t bit = 1u << row[1];
      g_user.dictionaryOptions = IsDlgButtonChecked(dialog, row[0]) == BST_CHECKED ? g_user.dictionaryOptions | bit
                                                                                   : g_user.dictionaryOptions & ~bit;
    }
    EndDialog(dialog, 1);
  } else if (id == IDCANCEL) {
    EndDialog(dialog, 0);
  }
}

// Each row pairs a check box with a bit number in dictionaryOptions.
INT_PTR CALLBACK AdvancedSpellProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG:
      for (const auto& row : kAdvancedBits)
        CheckDlgButton(dialog, row[0], (g_user.dictionaryOptions >> row[1]) & 1 ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND: OnAdvancedSpellCommand(dialog, LOWORD(wParam)); return TRUE;
  }
  return FALSE;
}

// The lexicon editor on the user's AutoCorrect, Ignore or Suggestion
// dictionary; an open editor reads its AutoCorrect list again afterwards.
void EditUserDictionary(HWND dialog, int button) {
  // Any button other than AutoCorrect or Ignore opens the Suggestion dictionary.
  const SpellDictionary which = button == IDC_OPT_EDIT_AUTOCORRECT ? DICT_AUTOCORRECT
                                : button == IDC_OPT_EDIT_IGNORE    ? DICT_IGNORE
                                                                   : DICT_SUGGESTION;
  EditLexicon(dialog, which, SpellSessionOpen());
  if (which != DICT_AUTOCORRECT) return;
  if (HWND editor = g_composeOps.ActiveEditorWindow()) SendMessageA(editor, WM_COMMAND, IDM_REFRESH_FOLDERS, 0);
}

// ---- OK and Apply ----------------------------------------------------------

// The password fields are checked before anything is stored: a refusal keeps
// the dialog open with every setting as it was.
bool CheckPasswordFields(HWND dialog, bool* change, std::string* newPassword) {
  // Each field is read into 63 characters. Focus goes to the old password field when it was wrong,
  // and to the new one for any other refusal.
  char old[64] = "", typed[64] = "", verify[64] = "";
  GetDlgItemTextA(dialog, IDC_OPT_OLD_PASSWORD, old, sizeof old);
  GetDlgItemTextA(dialog, IDC_OPT_NEW_PASSWORD, typed, sizeof typed);
  GetDlgItemTextA(dialog, IDC_OPT_VERIFY_PASSWORD, verify, sizeof verify);
  int refusal = 0;
  switch (CheckPasswordChange(old, g_userPassword, typed, verify)) {
    case PasswordChange::None: *change = false; return true;
    case PasswordChange::Change:
      *change = true;
      *newPassword = typed;
      return true;
    case PasswordChange::WrongOld: refusal = IDS_OPT_NOT_CURRENT_PASSWORD; break;
    case PasswordChange::Empty: refusal = IDS_OPT_EMPTY_PASSWORD; break;
    case PasswordChange::Mismatch: refusal = IDS_OPT_PASSWORDS_DIFFER; break;
  }
  msgwarnid(refusal);
  SetFocus(GetDlgItem(dialog, refusal == IDS_OPT_NOT_CURRENT_PASSWORD ? IDC_OPT_OLD_PASSWORD : IDC_OPT_NEW_PASSWORD));
  return false;
}

// "Show &Portraits window" opens the author picture window, in front, or closes it.
void ShowPortraitWindow() {
  // The window follows g_user.portraitWindow, which the form store may just have changed.
  HWND portrait = g_shellOps.portraitWindow();
  if (g_user.portraitWindow && !portrait)
    g_shellOps.openPortraitWindow();
  else if (!g_user.portraitWindow && portrait)
    SendMessageA(portrait, WM_CLOSE, 0, 0);
}

// The steps run in a fixed order. Passwords and the form are checked first, and a refusal there
// stores nothing and keeps the dialog open. Then come the services' quoting, the main file, the
// read order, fonts and toolbar, followed by a save, menu and browser rebuild. The new password is
// stored after everything else, and the Users addresses last of all. The MDI child that was active
// is activated again because the rebuilds can change which one is.
bool ApplyOptions(HWND dialog) {
  OptionsState* options = StateOf(dialog);
  bool passwordChange = false;
  std::string newPassword;
  if (!CheckPasswordFields(dialog, &passwordChange, &newPassword)) return false;
  ReadForm(dialog, &options->form);
  ReadPgpUserRow(dialog, &options->form);
  TableSettings settings;
  if (StoreOptionForm(options->form, options->context, &settings) != OptionStoreError::None) {
    msgwarnid(IDS_OPT_DECODE_PATH_LONG);
    return false;
  }
  BeginWait();
  HWND active =
      g_shell.mdiClient ? reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0)) : nullptr;
  // The form store can change the status bar setting, and a change calls for the same frame
  // rebuild as a toolbar change.
  const uint32_t statusBarBefore = g_user.statusBar;
  StoreEditorServices(dialog);
  if (options->context.administrator) writemainini("Main", g_mainTable);
  StoreReadOrder(dialog);

  StoreAppearanceItem(dialog);
  // The working copy goes back into g_fonts with each live handle kept. RebuildFonts can then
  // delete the old fonts after making the new ones.
  for (int i = 0; i < FONT_ENTRY_COUNT; ++i) {
    const HFONT live = g_fonts[i].font;
    g_fonts[i] = options->work[i];
    g_fonts[i].font = live;
  }
  RebuildFonts();

  if (StoreToolbar(dialog) || statusBarBefore != g_user.statusBar) RebuildToolbarAndFrame();

  SaveSettings();
  LoadMainMenu();
  if (g_topicOpenHooks.browserOpen()) g_browserOps.RecreateBrowser();
  if (active && IsWindow(active)) SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(active), 0);
  ShowPortraitWindow();
  EndWait();

  if (passwordChange) {
    lstrcpynA(g_userPassword, newPassword.c_str(), sizeof g_userPassword);
    wtuconf();
    for (int id : {IDC_OPT_OLD_PASSWORD, IDC_OPT_NEW_PASSWORD, IDC_OPT_VERIFY_PASSWORD})
      SetDlgItemTextA(dialog, id, "");
  }
  StoreUsersService(dialog);
  // Remembered for the next opening, which starts on this page.
  s_lastPage = static_cast<int>(SendDlgItemMessageA(dialog, IDC_OPT_TABS, TAB_CURRENT_PAGE, 0, 0));
  return true;
}

// The pages are added in kOptionsPageNames order, so tab index equals OPTIONS_PAGE_*. A user who
// is not the administrator gets all pages but the last. Lists are filled before the form is shown,
// and the service directories are scanned once, before the Editor and Users pages use them. The
// fills send change notifications that OnOptionsCommand counts as edits, so Apply and changed are
// reset at the end.
void InitOptions(HWND dialog) {
  OptionsState* options = StateOf(dialog);
  BeginWait();
  HWND tabs = GetDlgItem(dialog, IDC_OPT_TABS);
  RECT client;
  GetClientRect(tabs, &client);
  SendMessageA(tabs, TAB_SET_WIDTH, static_cast<WPARAM>(client.right / 6 - 1), 0);
  options->context = MakeContext();
  const int pages = options->context.administrator ? OPTIONS_PAGE_COUNT : OPTIONS_PAGE_COUNT - 1;
  for (int i = 0; i < pages; ++i)
    SendMessageA(tabs, TAB_ADD_PAGE, reinterpret_cast<WPARAM>(g_app.instance),
                 reinterpret_cast<LPARAM>(kOptionsPageNames[i]));
  const int page = options->requestedPage >= 0 && options->requestedPage < pages ? options->requestedPage : 0;
  SendMessageA(tabs, TAB_SELECT_PAGE, static_cast<WPARAM>(page), 0);
  // Runs after the pages are added, so their controls are included.
  LocaliseDialog(dialog, WM_INITDIALOG, 0, 0);

  FillLists(dialog, options->context);
  TableSettings settings;
  FillOptionForm(settings, options->context, &options->form);
  // The key list's selection comes from PgpOwnKeyRow instead of the form's rule.
  if (options->context.pgpAvailable) options->form[OPT_PGP_USER_ID].state = PgpOwnKeyRow();
  ShowForm(dialog, options->form);
  options->services = ServiceDirectories();
  FillEditorServices(dialog);
  SendDlgItemMessageA(dialog, IDC_OPT_QUOTE_SERVICE, CB_SETCURSEL, 0, 0);
  ShowQuoting(dialog);
  FillUsers(dialog);
  FillReadOrder(dialog);
  UpdateReadOrderButtons(dialog);
  FillToolbar(dialog);
  InitAppearancePage(dialog);

  EnableWindow(GetDlgItem(dialog, IDC_OPT_APPLY), FALSE);
  options->changed = false;
  EndWait();
}

// The icon list's entries are 52 pixels and the colour lists' 15. The toolbar's command lists
// follow the toolbar's large setting.
void OnOptionsMeasureItem(MEASUREITEMSTRUCT* measure) {
  if (measure->CtlID == IDC_OPT_ICONS)
    measure->itemHeight = 52;
  else if (measure->CtlID == IDC_OPT_FOREGROUND || measure->CtlID == IDC_OPT_BACKGROUND)
    measure->itemHeight = 15;
  else
    measure->itemHeight = g_toolbarSettings.large ? 34 : 26;
}

void OnOptionsDrawItem(const DRAWITEMSTRUCT* item) {
  if (item->CtlID == IDC_OPT_ICONS)
    DrawAppearanceIcon(item);
  else if (item->CtlID == IDC_OPT_FOREGROUND || item->CtlID == IDC_OPT_BACKGROUND)
    DrawColourItem(item);
  else
    DrawCommandItem(item);
}

// A double click in either list of the toolbar page does what `doubleClick` does.
void OnToolbarListNotice(HWND dialog, int code, int doubleClick) {
  if (code == LBN_DBLCLK)
    ToolbarCommand(dialog, doubleClick);
  else if (code == LBN_SELCHANGE)
    UpdateToolbarButtons(dialog);
}

void MoveReadOrderItems(HWND dialog, int from, bool removing) {
  MoveListItems(dialog, from, IDC_OPT_ORDER, removing);
  UpdateReadOrderButtons(dialog);
}

// The fields of the service left are kept before those of the one chosen show.
void SwitchUsersService(HWND dialog) {
  KeepUsersService(dialog);
  ShowUsersService(dialog);
}

void SwitchQuotingService(HWND dialog) {
  KeepQuoting(dialog);
  ShowQuoting(dialog);
}

void ShowPageHelp(HWND dialog) {
  ShowHelp(kHelpTopicFirst + static_cast<long>(SendDlgItemMessageA(dialog, IDC_OPT_TABS, TAB_CURRENT_PAGE, 0, 0)),
           nullptr);
}

// On a refusal, Apply stays enabled and changed stays set.
void ApplyAndStay(HWND dialog) {
  OptionsState* options = StateOf(dialog);
  if (!ApplyOptions(dialog)) return;
  EnableWindow(GetDlgItem(dialog, IDC_OPT_APPLY), FALSE);
  options->changed = false;
}

// Cancel stores nothing. The kept quoting and addresses live only in the dialog's state, so they
// are dropped with it.
void OnOptionsControl(HWND dialog, int id, int code) {
  switch (id) {
    case IDC_OPT_ADD:
    case IDC_OPT_REMOVE:
    case IDC_OPT_UP:
    case IDC_OPT_DOWN: ToolbarCommand(dialog, id); break;
    case IDC_OPT_AVAILABLE: OnToolbarListNotice(dialog, code, IDC_OPT_ADD); break;
    case IDC_OPT_BUTTONS: OnToolbarListNotice(dialog, code, IDC_OPT_REMOVE); break;
    case IDC_OPT_ORDER_ADD: MoveReadOrderItems(dialog, IDC_OPT_CANDIDATES, false); break;
    case IDC_OPT_ORDER_REMOVE: MoveReadOrderItems(dialog, IDC_OPT_ORDER, true); break;
    case IDC_OPT_CANDIDATES:
    case IDC_OPT_ORDER:
      if (code == LBN_SELCHANGE) UpdateReadOrderButtons(dialog);
      break;
    case IDC_OPT_SERVICE:
      if (code == CBN_SELCHANGE) SwitchUsersService(dialog);
      break;
    case IDC_OPT_QUOTE_SERVICE:
      if (code == CBN_SELCHANGE) SwitchQuotingService(dialog);
      break;
    case OPT_PGP_BROWSE: BrowsePgpProgram(dialog); break;
    case IDC_OPT_SPELL_ADVANCED: g_ui.dialogBox(g_app.instance, "AdvancedSpell", dialog, AdvancedSpellProc, 0); break;
    case IDC_OPT_EDIT_AUTOCORRECT:
    case IDC_OPT_EDIT_IGNORE:
    case IDC_OPT_EDIT_SUGGESTIONS: EditUserDictionary(dialog, id); break;
    case IDC_OPT_HELP: ShowPageHelp(dialog); break;
    case IDC_OPT_APPLY: ApplyAndStay(dialog); break;
    case IDOK:
      if (ApplyOptions(dialog)) EndDialog(dialog, 1);
      break;
    case IDCANCEL:
      s_lastPage = static_cast<int>(SendDlgItemMessageA(dialog, IDC_OPT_TABS, TAB_CURRENT_PAGE, 0, 0));
      EndDialog(dialog, 0);
      break;
  }
}

// Only the first change enables Apply; later ones find changed already set.
INT_PTR OnOptionsCommand(HWND dialog, WPARAM wParam, HWND control) {
  OptionsState* options = StateOf(dialog);
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (options && !options->changed && IsControlChange(dialog, wParam, control)) {
    EnableWindow(GetDlgItem(dialog, IDC_OPT_APPLY), TRUE);
    options->changed = true;
  }
  if (id == IDC_OPT_TABS && code == TAB_CHANGING) {
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
    return TRUE;
  }
  AppearanceCommand(dialog, id, code);
  OnOptionsControl(dialog, id, code);
  return TRUE;
}

// WM_INITDIALOG skips DlgInitHook; InitOptions calls LocaliseDialog itself once the pages exist.
// lParam is DoOptions' OptionsState, kept in DWLP_USER for StateOf.
INT_PTR CALLBACK OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INITDIALOG) DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      InitOptions(dialog);
      return TRUE;
    case WM_MEASUREITEM: OnOptionsMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); return TRUE;
    case WM_DRAWITEM: OnOptionsDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_COMMAND: return OnOptionsCommand(dialog, wParam, reinterpret_cast<HWND>(lParam));
  }
  return FALSE;
}

}  // namespace

// Makes 8-point fonts for the screen's dpi: 96 dpi gives -11, since MulDiv rounds 10.67. Index 0
// is regular, 1 italic and 2 bold. Any earlier fonts are deleted first.
void CreateSmallFonts() {
  DeleteSmallFonts();
  HDC screen = GetDC(nullptr);
  const int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  for (int i = 0; i < 3; ++i)
    s_smallFonts[i] = CreateFontA(height, 0, 0, 0, i == 2 ? FW_BOLD : FW_NORMAL, i == 1, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                                  0, "MS Sans Serif");
}

void DeleteSmallFonts() {
  for (HFONT& font : s_smallFonts) {
    if (font) DeleteObject(font);
    font = nullptr;
  }
}

// Deletes the live font of every entry and the bold forms, and clears the handles so a later
// delete finds nothing.
void DeleteProgramFonts() {
  for (FontTableEntry& e : g_fonts) {
    if (e.font) DeleteObject(e.font);
    e.font = nullptr;
  }
  for (HFONT& font : s_boldFonts) {
    if (font) DeleteObject(font);
    font = nullptr;
  }
}

// Null for an entry outside kBoldEntries and before RebuildFonts has run.
HFONT BoldItemFont(int entry) {
  for (int i = 0; i < 3; ++i)
    if (kBoldEntries[i] == entry) return s_boldFonts[i];
  return nullptr;
}

// New fonts are made before the old ones are deleted. The open windows receive the new handles
// first, and the message base window is destroyed and opened again to pick them up. Each bold form
// adds bit 1 to its entry's style.
void RebuildFonts() {
  HFONT replaced[FONT_ENTRY_COUNT];
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  for (int i = 0; i < FONT_ENTRY_COUNT; ++i) {
    replaced[i] = g_fonts[i].font;
    g_fonts[i].font = MakeItemFont(g_fonts[i], i, dpi);
  }
  HFONT replacedBold[3];
  for (int i = 0; i < 3; ++i) {
    FontTableEntry bold = g_fonts[kBoldEntries[i]];
    bold.style = (bold.style == 0xFFFFFFFFu ? 0 : bold.style) | 1;  // all ones: no style applies
    replacedBold[i] = s_boldFonts[i];
    s_boldFonts[i] = MakeItemFont(bold, kBoldEntries[i], dpi);
  }
  // The windows that hold a replaced font get the new one before it goes;
  // the browser made again makes its view again (re-making the view alone
  // is the Fixed Font switch, which would flip it).
  if (g_topicOpenHooks.browserOpen()) g_browserOps.RecreateBrowser();
  if (HWND editor = g_composeOps.ActiveEditorWindow())
    if (g_fonts[kEditorEntry].font)
      SendDlgItemMessageA(editor, kEditorBody, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[kEditorEntry].font), TRUE);
  if (HWND book = g_composeOps.addressBookWindow())
    if (g_fonts[kAddressBookEntry].font)
      SendDlgItemMessageA(book, kAddressBookList, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[kAddressBookEntry].font),
                          TRUE);
  if (HWND mbw = g_browserOps.mbwWindow(); mbw && g_shell.mdiClient) {
    SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(mbw), 0);
    g_browserOps.OpenMbw();
  }
  for (HFONT font : replaced)
    if (font) DeleteObject(font);
  for (HFONT font : replacedBold)
    if (font) DeleteObject(font);
}

// Does nothing when the preview class cannot be registered. A negative page reopens the last page.
// The preview draws from this dialog's working copy, and the previous table is put back
// afterwards. The owner is the focused window, or the frame when nothing has focus.
void DoOptions(int page) {
  if (!RegisterPreviewClass(g_app.instance)) return;
  if (!s_smallFonts[0]) CreateSmallFonts();
  OptionsState state;
  state.requestedPage = page < 0 ? s_lastPage : page;
  // An Options opened from within Options gives the preview back to the outer one.
  const FontTableEntry* outerFonts = SetPreviewFonts(state.work);
  HWND owner = GetFocus();
  g_ui.dialogBox(g_app.instance, "NewOptions", owner ? owner : g_shell.frame, OptionsDlgProc,
                 reinterpret_cast<LPARAM>(&state));
  SetPreviewFonts(outerFonts);
  s_lastItem = state.item;
  UpdateCommandStates();
}

void AddOptionsSettingsHooks(UserSettingsHooks& hooks) { hooks.rebuild = RebuildFonts; }

// rescanServiceDirs syncs the net service's configuration and then forgets the cached scan of
// service directories.
void AddOptionsOperations(ShellOps& ops) {
  ops.DoOptions = DoOptions;
  ops.ProxyDialog = DoProxySetup;
  ops.NewFolder = NewFolder;
  ops.CommsSetup = CommsSetup;
  ops.CountServices = CountServicesBesideLocal;
  ops.rescanServiceDirs = [] {
    SyncNetServiceConfig();
    ForgetServiceDirScan();
  };
}

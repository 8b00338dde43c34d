// The modem dialog over modem.db, and the modem's own security box.
#include "conn_dialogs.h"

#include "conn_dialog_ids.h"
#include "conn_dialog_parts.h"

#include <stddef.h>
#include <string.h>

#include <string>

#include "commkit/session/conn_store.h"
#include "internal.h"

using namespace conndlg;

namespace {

// ---------------------------------------------------------------- modem

struct ModemContext {
  // The caller's settings, written only when the dialog accepts.
  ConnSettings* record;
  // The working copy that the controls and the security box edit.
  ConnSettings copy;
  // The database file; ModemDialog puts "modem.db" here when given none.
  const char* database;
  // Name of the last database modem that OnModemChosen loaded. AcceptModem stores it as the modem
  // name when a database row is chosen.
  std::string currentName;
};

// Binds an edit control to a fixed-width char field of ConnSettings by offset and size, so one
// loop can fill, limit and read them all.
struct ModemField {
  int id;
  size_t offset, width;
};
#define MODEM_FIELD(id, member) \
  { id, offsetof(ConnSettings, member), sizeof(ConnSettings::member) }
const ModemField kModemFields[] = {
    MODEM_FIELD(IDC_CON_ACK, modemAck),         MODEM_FIELD(IDC_CON_TONE, modemTone),
    MODEM_FIELD(IDC_CON_PULSE, modemPulse),     MODEM_FIELD(IDC_CON_RESET, modemReset),
    MODEM_FIELD(IDC_CON_SUCCESS, modemSuccess), MODEM_FIELD(IDC_CON_FAILURE, modemFailure),
    MODEM_FIELD(IDC_CON_PREFIX, modemPrefix),   MODEM_FIELD(IDC_CON_ESCAPE, modemEscape),
    MODEM_FIELD(IDC_CON_HANGUP, modemHangup),   MODEM_FIELD(IDC_CON_SUFFIX, modemSuffix),
    MODEM_FIELD(IDC_CON_FLOW, modemFlow),       MODEM_FIELD(IDC_CON_INIT, modemInit),
};
#undef MODEM_FIELD

// Points at the field's first byte inside `c`.
char* FieldOf(ConnSettings& c, const ModemField& f) { return reinterpret_cast<char*>(&c) + f.offset; }

void ShowModem(HWND dialog, ConnSettings& c) {
  for (const ModemField& f : kModemFields) {
    // A field may fill its whole width with no terminator, so its text stops at strnlen.
    std::string text(FieldOf(c, f), strnlen(FieldOf(c, f), f.width));
    SetDlgItemTextA(dialog, f.id, text.c_str());
  }
  CheckDlgButton(dialog, IDC_CON_SPEAKER, c.speaker ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_CON_EC, c.errorCorrection ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_CON_DC, c.compression ? BST_CHECKED : BST_UNCHECKED);
}

void GatherModem(HWND dialog, ConnSettings& c) {
  // GetDlgItemTextA writes at most width-1 characters and a terminator, so a 40-byte field takes
  // 39 characters. Every field is rewritten, changed or not.
  for (const ModemField& f : kModemFields) GetDlgItemTextA(dialog, f.id, FieldOf(c, f), int(f.width));
  // Only BST_CHECKED counts as on; any other state stores false.
  c.speaker = IsDlgButtonChecked(dialog, IDC_CON_SPEAKER) == BST_CHECKED;
  c.errorCorrection = IsDlgButtonChecked(dialog, IDC_CON_EC) == BST_CHECKED;
  c.compression = IsDlgButtonChecked(dialog, IDC_CON_DC) == BST_CHECKED;
}

// The modem's own user id and password, on the modem dialog's copy.
struct ModemSecurityField {
  int id;
  size_t offset, width;
};
// Same scheme as kModemFields, for the user id and password that the security box edits.
const ModemSecurityField kModemSecurityFields[] = {
    {IDC_CON_MDM_USER, offsetof(ConnSettings, modemUserId), sizeof(ConnSettings::modemUserId)},
    {IDC_CON_MDM_PASSWORD, offsetof(ConnSettings, modemPassword), sizeof(ConnSettings::modemPassword)},
};

INT_PTR OnInitModemSecurity(HWND dialog, ConnSettings* c) {
  SetContext(dialog, c);
  HelpKeyForControls(dialog);
  for (const ModemSecurityField& f : kModemSecurityFields) {
    const char* field = reinterpret_cast<const char*>(c) + f.offset;
    // The edit takes width-1 characters, leaving room for the terminator.
    SendDlgItemMessageA(dialog, f.id, EM_LIMITTEXT, f.width - 1, 0);
    SetDlgItemTextA(dialog, f.id, std::string(field, strnlen(field, f.width)).c_str());
  }
  Centre(dialog, false);
  return TRUE;
}

INT_PTR AcceptModemSecurity(HWND dialog) {
  auto* c = Context<ConnSettings>(dialog);
  for (const ModemSecurityField& f : kModemSecurityFields) {
    char* field = reinterpret_cast<char*>(c) + f.offset;
    std::string text = TextOf(GetDlgItem(dialog, f.id));
    // A field whose text is unchanged is skipped, so its bytes after the terminator stay as they
    // were. Text is compared only up to the width-1 characters the field can hold.
    if (std::string(field, strnlen(field, f.width)) == text.substr(0, f.width - 1)) continue;
    // Zeroing first leaves no old bytes after the new terminator.
    memset(field, 0, f.width);
    CopyBounded(field, f.width, text.c_str());
  }
  // Only the ModemContext copy changes here; it reaches the record when AcceptModem runs for the
  // modem dialog.
  return 1;
}

INT_PTR CALLBACK ModemSecurityProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitModemSecurity(dialog, reinterpret_cast<ConnSettings*>(lParam));
    case WM_COMMAND: return EndOnOkOrCancel(dialog, wParam, AcceptModemSecurity);
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

INT_PTR OnInitModem(HWND dialog, ModemContext* modem) {
  SetContext(dialog, modem);
  HelpKeyForControls(dialog);
  // Each modem edit is limited to its field's width, less one for the terminator.
  for (const ModemField& f : kModemFields) SendDlgItemMessageA(dialog, f.id, EM_LIMITTEXT, f.width - 1, 0);
  HWND list = GetDlgItem(dialog, IDC_CON_MODEMS);
  // The first row keeps the record's own strings.
  char* current = LoadStrDup(IDS_CON_CURRENT_MODEM);
  char row[160];
  // With a modem name, the row reads the loaded text followed by the name in parentheses;
  // otherwise it reads the text alone. A failed load gives an empty text.
  if (modem->copy.modemName[0]) {
    FormatBounded(row, sizeof row, "%s (%s)", current ? current : "", modem->copy.modemName);
  } else {
    FormatBounded(row, sizeof row, "%s", current ? current : "");
  }
  ZrtMemFree(reinterpret_cast<void**>(&current));
  SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  // A blank session is all ModemList is given besides the database.
  ConnSession lookup = {};
  char* names = ModemList(&lookup, modem->database);
  // The names come back as one block of strings, each ended by a NUL, with an empty string ending
  // the block. The loop steps over each name and its NUL; a null block adds nothing.
  for (const char* p = names; p && *p; p += strlen(p) + 1)
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
  ZrtMemFree(reinterpret_cast<void**>(&names));
  // Row 0, the record's own strings, starts selected and its values are shown.
  SendMessageA(list, CB_SETCURSEL, 0, 0);
  ShowModem(dialog, modem->copy);
  Centre(dialog, false);
  return TRUE;
}

// The first row shows the record's own strings again, any other the
// database's modem of that name.
void OnModemChosen(HWND dialog, ModemContext* modem) {
  HWND list = GetDlgItem(dialog, IDC_CON_MODEMS);
  LRESULT chosen = SendMessageA(list, CB_GETCURSEL, 0, 0);
  ConnSession lookup = {};
  // Seeding the lookup with the copy keeps its other fields; ModemLoad fills the database modem in
  // over it.
  lookup.settings = modem->copy;
  if (chosen == 0) {
    // Row 0 brings back the copy, which this handler never changes. Values shown from the database
    // reach the copy only through GatherModem in AcceptModem.
    ShowModem(dialog, modem->copy);
  } else if (chosen != CB_ERR) {
    // The buffer holds the row's text and its terminator; the resize then drops whatever follows
    // the text.
    std::string name(size_t(SendMessageA(list, CB_GETLBTEXTLEN, WPARAM(chosen), 0)) + 1, '\0');
    SendMessageA(list, CB_GETLBTEXT, WPARAM(chosen), reinterpret_cast<LPARAM>(&name[0]));
    name.resize(strlen(name.c_str()));
    // A failed load leaves the shown values and currentName as they were.
    if (ModemLoad(&lookup, name.c_str(), modem->database)) {
      CopyBounded(lookup.settings.modemName, sizeof lookup.settings.modemName, name.c_str());
      modem->currentName = name;
      ShowModem(dialog, lookup.settings);
    }
  }
}

INT_PTR AcceptModem(HWND dialog) {
  auto* modem = Context<ModemContext>(dialog);
  // The controls are read into the copy first, so the values on show are what gets stored, whether
  // they came from the record or from a database modem.
  GatherModem(dialog, modem->copy);
  // A row above 0 is a database modem; its name comes from currentName.
  if (SendDlgItemMessageA(dialog, IDC_CON_MODEMS, CB_GETCURSEL, 0, 0) > 0)
    CopyBounded(modem->copy.modemName, sizeof modem->copy.modemName, modem->currentName.c_str());
  *modem->record = modem->copy;
  return 1;
}

INT_PTR OnModemCommand(HWND dialog, int id, int code) {
  auto* modem = Context<ModemContext>(dialog);
  // Commands can arrive before WM_INITDIALOG sets the context, so every branch needs `modem`.
  if (id == IDC_CON_MODEMS && code == CBN_SELCHANGE && modem) {
    OnModemChosen(dialog, modem);
    return TRUE;
  }
  if (!modem) return FALSE;
  // The security box edits the copy in place and its result is ignored. Its edits reach the record
  // only through AcceptModem.
  if (id == IDC_CON_SECURITY) {
    g_dialogHooks.dialogBox(Instance(), "CONMDMSECUREDLG", dialog, ModemSecurityProc,
                            reinterpret_cast<LPARAM>(&modem->copy));
    return TRUE;
  }
  return EndOnOkOrCancel(dialog, WPARAM(id), AcceptModem);
}

}  // namespace

extern "C" {

INT_PTR CALLBACK ModemDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitModem(dialog, reinterpret_cast<ModemContext*>(lParam));
    case WM_COMMAND: return OnModemCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

int ZRTAPI ModemDialog(HWND owner, ConnSettings* record, const char* database) {
  if (!record) return 0;
  // The context lives on this stack frame, which outlasts the modal dialog.
  ModemContext modem;
  modem.record = record;
  modem.copy = *record;
  // A null or empty database name falls back to "modem.db".
  modem.database = database && *database ? database : "modem.db";
  // The record's warning flag shows the same dialog with a word of caution.
  const char* resource = record->dialogFlag ? "CONMODEMWARNDLG" : "CONMODEMDLG";
  // Any result but 1 comes back as 0.
  return g_dialogHooks.dialogBox(Instance(), resource, owner, ModemDialogProc, reinterpret_cast<LPARAM>(&modem)) == 1
             ? 1
             : 0;
}

}  // extern "C"

// The connection settings dialog over two working copies of the settings,
// and the dialogs it opens of its own: the new connection's name, the
// advanced settings and the Ostrel mailbox.
#include "conn_dialogs.h"

#include "conn_dialog_ids.h"
#include "conn_dialog_parts.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "commkit/session/conn_store.h"
#include "commkit/session/country_list.h"
#include "core/text1252.h"
#include "internal.h"
#include "port/tapi.h"

using namespace conndlg;

namespace {

// ---------------------------------------------------------------- Ostrel

struct OstrelContext {
  // The caller's settings, written whole by AcceptOstrel.
  ConnSettings* record;
  // The working copy the controls are read into.
  ConnSettings copy;
};

struct OstrelField {
  int id;
  size_t offset, width;
};
#define OSTREL_FIELD(id, member) \
  { id, offsetof(ConnSettings, member), sizeof(ConnSettings::member) }
// Each entry binds an edit to a fixed-width ConnSettings field by offset and size, so the loops
// below fill, limit and read them alike.
const OstrelField kOstrelFields[] = {
    OSTREL_FIELD(IDC_CON_OTL_NUMBER, ostrelNumber),
    OSTREL_FIELD(IDC_CON_OTL_PASSWORD, ostrelPassword),
    OSTREL_FIELD(IDC_CON_OTL_ADDRESS, ostrelAddress),
    OSTREL_FIELD(IDC_CON_OTL_INDIVIDUAL, ostrelIndividual),
};
#undef OSTREL_FIELD

INT_PTR OnInitOstrel(HWND dialog, OstrelContext* o) {
  SetContext(dialog, o);
  HelpKeyForControls(dialog);
  for (const OstrelField& f : kOstrelFields) {
    const char* field = reinterpret_cast<const char*>(&o->copy) + f.offset;
    // Each edit takes one character less than its field, keeping room for the terminator.
    SendDlgItemMessageA(dialog, f.id, EM_LIMITTEXT, f.width - 1, 0);
    SetDlgItemTextA(dialog, f.id, std::string(field, strnlen(field, f.width)).c_str());
  }
  CheckDlgButton(dialog, IDC_CON_OTL_FOR_MAIL, o->copy.ostrelForMail ? BST_CHECKED : BST_UNCHECKED);
  Centre(dialog, false);
  return TRUE;
}

INT_PTR AcceptOstrel(HWND dialog) {
  auto* o = Context<OstrelContext>(dialog);
  for (const OstrelField& f : kOstrelFields) {
    char* field = reinterpret_cast<char*>(&o->copy) + f.offset;
    std::string text = TextOf(GetDlgItem(dialog, f.id));
    // Only fields whose text changed are rewritten, leaving the copy's other bytes as they were.
    // The comparison looks at no more than the width-1 characters the field can hold.
    if (std::string(field, strnlen(field, f.width)) != text.substr(0, f.width - 1)) {
      memset(field, 0, f.width);
      CopyBounded(field, f.width, text.c_str());
    }
  }
  uint32_t forMail = IsDlgButtonChecked(dialog, IDC_CON_OTL_FOR_MAIL) == BST_CHECKED;
  // The flag is written only when it differs, in keeping with the fields.
  if (o->copy.ostrelForMail != forMail) o->copy.ostrelForMail = forMail;
  *o->record = o->copy;
  return 1;
}

// ---------------------------------------------------------------- settings

const char kNone[] = "[None]";

// Text of a fixed-width field, which has no terminator when it is full.
std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// Writes a field only when its text changes, so that the change flags (a
// byte comparison of the two copies) see no change where the user made none.
void SetField(char* field, size_t width, const std::string& text) {
  // Text is compared up to width-1 characters, what the field can hold. With width 8, field
  // "abcdefg" and text "abcdefgh" count as unchanged.
  if (Field(field, width) == text.substr(0, width - 1)) return;
  memset(field, 0, width);
  CopyBounded(field, width, text.c_str());
}
// The width comes from the member's sizeof, so the macro is for array members, not pointers.
#define SET_FIELD(settings, member, text) SetField((settings).member, sizeof((settings).member), text)

std::string LoadText(unsigned id) {
  char text[256] = {};
  // A missing string leaves the zeroed buffer, giving an empty text.
  ZrtLoadStr(id, text, int(sizeof text));
  return text;
}

int Ask(HWND dialog, unsigned textId, unsigned captionId, const std::string& argument, UINT style) {
  std::string format = LoadText(textId);
  char text[512];
  // The loaded text is the format, with `argument` as its one string argument. The message is cut
  // to 511 characters.
  FormatBounded(text, sizeof text, format.c_str(), argument.c_str());
  // Returns the button pressed, such as IDYES.
  return MessageBoxA(dialog, text, LoadText(captionId).c_str(), style);
}

std::string ComboText(HWND combo, LRESULT index) {
  LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
  // A bad index, CB_ERR included, gives an empty string.
  if (length == CB_ERR) return std::string();
  std::string text(size_t(length) + 1, '\0');
  SendMessageA(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
  // The buffer had room for the terminator; the resize drops it.
  text.resize(size_t(length));
  return text;
}

// Has the shape of the callback that listPorts takes: `list` is the port combo, and `data` becomes
// the row's item data.
void AddPort(void* list, const char* name, uint32_t data) {
  HWND combo = static_cast<HWND>(list);
  LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // Negative results, the combo's errors, get no item data.
  if (at >= 0) SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(data));
}

// The port list entry of the port field's text: its item data, or none.
bool PortData(HWND dialog, uint32_t* data) {
  HWND combo = GetDlgItem(dialog, IDC_CON_PORT);
  std::string text = TextOf(combo);
  // An empty port text matches nothing. Otherwise the whole list is searched for a row whose text
  // equals it, ignoring case, so typed text that names no row gives false.
  LRESULT at = text.empty()
                   ? CB_ERR
                   : SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
  if (at == CB_ERR) return false;
  *data = uint32_t(SendMessageA(combo, CB_GETITEMDATA, WPARAM(at), 0));
  return true;
}

LRESULT SelectedData(HWND dialog, int id, LRESULT none) {
  LRESULT at = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  // `none` is returned when nothing is selected.
  return at == CB_ERR ? none : SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, WPARAM(at), 0);
}

// Names of the INI file's connections in the file's order.
std::vector<std::string> Connections(const char* iniFile) {
  std::vector<std::string> names;
  ConnListEntry* entries = ConnListConnections(iniFile, iniFile);
  // The chain comes in reverse key order, so inserting each name at the front restores the file's
  // order.
  for (ConnListEntry* e = entries; e; e = e->next) names.insert(names.begin(), e->name);
  ConnFreeList(entries);
  return names;
}

bool Listed(const std::vector<std::string>& names, const std::string& name) {
  // Case is ignored through SameText1252.
  for (const std::string& n : names)
    if (SameText1252(n.c_str(), name.c_str())) return true;
  return false;
}

// The copies start as the session's settings, then take the connection's
// stored ones when the file lists it; a new connection keeps the session's.
bool LoadCopies(ConnSettingsContext* c, const std::string& name) {
  // Both copies are built the same way, so they start equal and ConnChangedKeys finds nothing
  // until the user edits.
  for (ConnSession* copy : {c->unchanged, c->edited}) {
    copy->settings = c->session->settings;
    // The connection name is set before loading and stays as is for a new connection, which loads
    // nothing.
    memset(copy->settings.connectionName, 0, sizeof copy->settings.connectionName);
    CopyBounded(copy->settings.connectionName, sizeof copy->settings.connectionName, name.c_str());
    // A failed load returns false with c->connection still the old name, though the copies are
    // already overwritten.
    if (Listed(Connections(c->iniFile), name) &&
        !ConnLoadSettings(copy, c->iniFile, c->session->sessionName, name.c_str(), c->session->ostrelMode, 0, 0))
      return false;
  }
  // The old name is replaced only after both copies loaded.
  char* connection = StrDup(name.c_str());
  if (!connection) return false;
  ZrtMemFree(reinterpret_cast<void**>(&c->connection));
  c->connection = connection;
  return true;
}

void FreeContext(ConnSettingsContext* c) {
  // Destroys both copies and frees the strings, then clears the context so that a second call
  // frees nothing.
  if (c->unchanged) ConnDestroy(c->unchanged);
  if (c->edited) ConnDestroy(c->edited);
  ZrtMemFree(reinterpret_cast<void**>(&c->connection));
  ZrtMemFree(reinterpret_cast<void**>(&c->iniFile));
  ZrtMemFree(reinterpret_cast<void**>(&c->modemDatabase));
  *c = ConnSettingsContext{};
}

// The keys that differ between the two copies are saved; then the session
// takes the edited settings with the INI file and connection names. A new
// connection, absent from the file, is saved whole.
int SaveEdited(ConnSession* s, ConnSettingsContext* c, bool keepNames = false) {
  // The file is read again on each save, so once a connection has been saved it is later saved by
  // changed keys only.
  bool listed = Listed(Connections(c->iniFile), c->connection);
  uint32_t flags[kSaveWords] = {};
  // Each set bit in `flags` marks a key whose value differs between the copies.
  ConnChangedKeys(c->unchanged->settings, c->edited->settings, flags);
  bool any = false;
  for (uint32_t word : flags) any = any || word;
  int ostrel = c->edited->settings.ostrelEnabled ? 1 : 0;
  int saved = 1;
  // An unlisted connection is written whole. A listed one with no changes writes nothing and
  // counts as saved.
  if (!listed)
    saved = ConnSaveAll(c->edited, c->iniFile, c->connection, ostrel);
  else if (any)
    saved = ConnSaveSettings(c->edited, c->iniFile, c->connection, flags, ostrel);
  if (!saved) {
    // On failure the edited copy's error goes to the session, and the copies are left as they
    // were.
    s->error = c->edited->error;
    return 0;
  }
  // The unchanged copy takes the saved values, so a later Changed finds nothing new.
  c->unchanged->settings = c->edited->settings;
  // With keepNames, the session keeps its own connection name and INI path while it takes the rest
  // of the settings.
  if (keepNames) {
    char name[sizeof s->settings.connectionName];
    memcpy(name, s->settings.connectionName, sizeof name);
    s->settings = c->edited->settings;
    memcpy(s->settings.connectionName, name, sizeof name);
    return 1;
  }
  s->settings = c->edited->settings;
  // When copying the path fails, the session keeps its old path.
  char* path = StrDup(c->iniFile);
  if (path) {
    ZrtMemFree(reinterpret_cast<void**>(&s->iniFile));
    s->iniFile = path;
  }
  return 1;
}

void ShowCopy(HWND dialog, ConnSettingsContext* c);

// ---------------------------------------------------------------- advanced

struct AdvancedContext {
  // The caller's settings and the working copy, written back by AcceptAdvanced.
  ConnSettings* record;
  ConnSettings copy;
};

// OnInitAdvanced raises a lower logon timeout to this value on the copy; a lower value typed in is
// still stored as typed.
constexpr uint16_t kShortestLogonTimeout = 30;

void FillNumbered(HWND dialog, int id, const std::vector<CountryListEntry>& list, uint16_t current) {
  HWND combo = GetDlgItem(dialog, id);
  for (const CountryListEntry& e : list) {
    LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.name.c_str()));
    SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(e.number));
    // The row whose number equals `current` is selected. With no match none is, and AcceptAdvanced
    // then keeps the old id.
    if (e.number == current) SendMessageA(combo, CB_SETCURSEL, WPARAM(at), 0);
  }
}

uint16_t NumberOf(HWND dialog, int id) {
  // Text that is not a number gives 0. Values past 65535 wrap in the cast, so the largest
  // five-digit entry, 99999, stores 34463.
  return uint16_t(strtoul(TextOf(GetDlgItem(dialog, id)).c_str(), nullptr, 10));
}

INT_PTR OnInitAdvanced(HWND dialog, AdvancedContext* a) {
  SetContext(dialog, a);
  HelpKeyForControls(dialog);
  ConnSettings& e = a->copy;
  if (e.logonTimeout < kShortestLogonTimeout) e.logonTimeout = kShortestLogonTimeout;
  SendDlgItemMessageA(dialog, IDC_CON_HOSTCMD, EM_LIMITTEXT, sizeof e.hostCommand - 1, 0);
  // Five characters for each number.
  SendDlgItemMessageA(dialog, IDC_CON_TIMEOUT, EM_LIMITTEXT, 5, 0);
  SendDlgItemMessageA(dialog, IDC_CON_RETRIES, EM_LIMITTEXT, 5, 0);
  SendDlgItemMessageA(dialog, IDC_CON_X121, EM_LIMITTEXT, sizeof e.port.x121Address - 1, 0);
  SetDlgItemTextA(dialog, IDC_CON_HOSTCMD, Field(e.hostCommand, sizeof e.hostCommand).c_str());
  SetDlgItemTextA(dialog, IDC_CON_X121, Field(e.port.x121Address, sizeof e.port.x121Address).c_str());
  SetDlgItemInt(dialog, IDC_CON_TIMEOUT, e.logonTimeout, FALSE);
  SetDlgItemInt(dialog, IDC_CON_RETRIES, e.retries, FALSE);
  CheckDlgButton(dialog, IDC_CON_NOSECURE, e.disableSecureLogin ? BST_CHECKED : BST_UNCHECKED);
  std::string bytes;
  // The country file's bytes come through a hook; when it cannot be read, the built-in lists are
  // used.
  CountryLists lists = g_dialogHooks.readCountryFile(&bytes) ? ParseCountryFile(bytes) : BuiltInCountryLists();
  FillNumbered(dialog, IDC_CON_LANGUAGE, lists.languages, e.languageId);
  FillNumbered(dialog, IDC_CON_COUNTRY, lists.countries, e.countryId);
  Centre(dialog, false);
  return TRUE;
}

INT_PTR AcceptAdvanced(HWND dialog) {
  auto* a = Context<AdvancedContext>(dialog);
  ConnSettings& e = a->copy;
  SET_FIELD(e, hostCommand, TextOf(GetDlgItem(dialog, IDC_CON_HOSTCMD)));
  // Timeout and retries are taken as typed.
  e.logonTimeout = NumberOf(dialog, IDC_CON_TIMEOUT);
  e.retries = NumberOf(dialog, IDC_CON_RETRIES);
  SET_FIELD(e.port, x121Address, TextOf(GetDlgItem(dialog, IDC_CON_X121)));
  e.disableSecureLogin = IsDlgButtonChecked(dialog, IDC_CON_NOSECURE) == BST_CHECKED;
  // With no selection the old id stays.
  e.languageId = uint16_t(SelectedData(dialog, IDC_CON_LANGUAGE, e.languageId));
  e.countryId = uint16_t(SelectedData(dialog, IDC_CON_COUNTRY, e.countryId));
  *a->record = a->copy;
  return 1;
}

// ---------------------------------------------------------------- settings

constexpr LRESULT kMethodDialUp = 2;
// The kind of choice list that holds the connection methods. kMethodDialUp is the item value
// UpdateButtons treats as dial-up.
constexpr unsigned kMethodChoices = 7;

// The connection methods this system offers, and the copy's own method
// even when it is not offered, so that showing a connection changes nothing.
void FillMethods(HWND dialog, ConnSettingsContext* c) {
  HWND methods = GetDlgItem(dialog, IDC_CON_METHOD);
  // Emptied first, since ShowCopy calls this again for each connection shown.
  SendMessageA(methods, CB_RESETCONTENT, 0, 0);
  int32_t method = c->edited->settings.port.connectMethod;
  bool listed = false;
  uint16_t count = 0;
  ChoiceRow* rows = ChoiceList(static_cast<PortObject*>(c->session->port), kMethodChoices, &count);
  auto add = [&](const char* text, uint16_t item) {
    LRESULT at = SendMessageA(methods, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(methods, CB_SETITEMDATA, WPARAM(at), LPARAM(item));
    // Selecting the copy's own method marks it as found.
    if (item == method) {
      SendMessageA(methods, CB_SETCURSEL, WPARAM(at), 0);
      listed = true;
    }
  };
  for (uint16_t i = 0; rows && i < count; ++i) add(rows[i].text, rows[i].item);
  void* block = rows;
  ZrtMemFree(&block);
  // A method the choice list lacks is added from the string table at IDS_CON_METHODS plus its
  // value, but only for methods 0 to 2. Other methods stay unlisted and unselected.
  if (!listed && method >= 0 && method <= kMethodDialUp)
    add(LoadText(IDS_CON_METHODS + unsigned(method)).c_str(), uint16_t(method));
}

// OK needs a user id and a way to reach the host: a direct or manual line,
// a phone number, or a winsock connection over dial-up networking. The modem
// button is for dialled lines; the port set-up button for a named port that
// is not a COM port. The connection method and the dial-up controls are for
// winsock; the phone number is not ours to give while dial-up networking
// dials the entry's own.
void UpdateButtons(HWND dialog) {
  auto* c = Context<ConnSettingsContext>(dialog);
  if (!c) return;
  // Dial type 2 or 3 is not dialled; a direct port counts as type 2 whatever the combo shows.
  LRESULT type = SelectedData(dialog, IDC_CON_DIALTYPE, 0);
  uint32_t data = 0;
  if (PortData(dialog, &data) && data == kPortDirect) type = 2;
  bool dialled = type != 2 && type != 3;
  bool winsock = IsDlgButtonChecked(dialog, IDC_CON_WINSOCK) == BST_CHECKED;
  bool dialUp = winsock && SelectedData(dialog, IDC_CON_METHOD, 0) == kMethodDialUp;
  // With dial type 0, winsock unchecked and an empty phone, OK is disabled. With winsock, method 2
  // and no phone, OK is enabled as soon as a user id is typed.
  bool ok = !TextOf(GetDlgItem(dialog, IDC_CON_USERID)).empty() &&
            (!dialled || !TextOf(GetDlgItem(dialog, IDC_CON_PHONE)).empty() || dialUp);
  EnableWindow(GetDlgItem(dialog, IDOK), ok);
  for (int id : {IDC_CON_METHOD, IDC_CON_DUNENTRY, IDC_CON_OURPHONE, IDC_CON_DUNPHONE})
    EnableWindow(GetDlgItem(dialog, id), winsock);
  // The phone edit is disabled only when winsock is checked and IDC_CON_DUNPHONE is chosen.
  EnableWindow(GetDlgItem(dialog, IDC_CON_PHONE),
               !(winsock && IsDlgButtonChecked(dialog, IDC_CON_DUNPHONE) == BST_CHECKED));
  EnableWindow(GetDlgItem(dialog, IDC_CON_MODEM), dialled);
  std::string port = TextOf(GetDlgItem(dialog, IDC_CON_PORT));
  // A port beginning with "I" or "i" labels the button for the LAN dialog, and any other port
  // labels it for the telephony one. A port beginning with "C" or "c", or no port, disables the
  // button.
  bool lan = !port.empty() && (port[0] == 'I' || port[0] == 'i');
  SetDlgItemTextA(dialog, IDC_CON_PORTSETUP, LoadText(lan ? IDS_CON_LAN : IDS_CON_TELE).c_str());
  EnableWindow(GetDlgItem(dialog, IDC_CON_PORTSETUP), !port.empty() && port[0] != 'C' && port[0] != 'c');
  // Whether the ostrel button shows follows the edited copy's ostrelEnabled, not a control.
  ShowWindow(GetDlgItem(dialog, IDC_CON_OSTREL), c->edited->settings.ostrelEnabled ? SW_SHOW : SW_HIDE);
  // Delete needs at least one connection in the combo.
  EnableWindow(GetDlgItem(dialog, IDC_CON_DELETE),
               SendDlgItemMessageA(dialog, IDC_CON_CONNECTION, CB_GETCOUNT, 0, 0) > 0);
}

void FillConnections(HWND dialog, ConnSettingsContext* c) {
  HWND list = GetDlgItem(dialog, IDC_CON_CONNECTION);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  std::vector<std::string> names = Connections(c->iniFile);
  // A connection the file does not list, a new one, still gets a row so that it can be shown and
  // selected.
  if (!Listed(names, c->connection)) names.push_back(c->connection);
  for (const std::string& n : names) SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  SendMessageA(list, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(c->connection));
  HWND alternate = GetDlgItem(dialog, IDC_CON_ALTERNATE);
  SendMessageA(alternate, CB_RESETCONTENT, 0, 0);
  // The alternates are "[None]" followed by the same names, the current connection among them;
  // OnSettingsOk refuses that one.
  SendMessageA(alternate, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNone));
  for (const std::string& n : names) SendMessageA(alternate, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
}

void ShowCopy(HWND dialog, ConnSettingsContext* c) {
  const ConnSettings& e = c->edited->settings;
  FillConnections(dialog, c);
  std::string alternate = Field(e.alternateName, sizeof e.alternateName);
  HWND alternates = GetDlgItem(dialog, IDC_CON_ALTERNATE);
  // A stored alternate that names no listed connection shows as "[None]".
  if (alternate.empty() ||
      SendMessageA(alternates, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(alternate.c_str())) == CB_ERR)
    alternate = kNone;
  SendMessageA(alternates, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(alternate.c_str()));
  SetDlgItemTextA(dialog, IDC_CON_USERNAME, Field(e.userName, sizeof e.userName).c_str());
  SetDlgItemTextA(dialog, IDC_CON_USERID, Field(e.userId, sizeof e.userId).c_str());
  SetDlgItemTextA(dialog, IDC_CON_PASSWORD, Field(e.password, sizeof e.password).c_str());
  SetDlgItemTextA(dialog, IDC_CON_NETWORK, Field(e.networkName, sizeof e.networkName).c_str());
  SetDlgItemTextA(dialog, IDC_CON_PHONE, Field(e.phone, sizeof e.phone).c_str());
  CheckDlgButton(dialog, IDC_CON_WINSOCK, e.commTypeWinsock ? BST_CHECKED : BST_UNCHECKED);
  FillMethods(dialog, c);
  SetDlgItemTextA(dialog, IDC_CON_DUNENTRY, Field(e.port.dunEntry, sizeof e.port.dunEntry).c_str());
  // A set dialTapiThroughDun checks IDC_CON_OURPHONE, which Gather reads back into the same flag.
  CheckRadioButton(dialog, IDC_CON_OURPHONE, IDC_CON_DUNPHONE,
                   e.port.dialTapiThroughDun ? IDC_CON_OURPHONE : IDC_CON_DUNPHONE);
  // The port list, with the saved port marked absent when the list lacks it.
  HWND ports = GetDlgItem(dialog, IDC_CON_PORT);
  SendMessageA(ports, CB_RESETCONTENT, 0, 0);
  g_dialogHooks.listPorts(c->session ? c->session->port : nullptr, AddPort, ports);
  // With winsock the port field shows winsockCommType; otherwise it shows portName.
  std::string port = e.commTypeWinsock ? Field(e.winsockCommType, sizeof e.winsockCommType)
                                       : Field(e.port.portName, sizeof e.port.portName);
  // A saved port the system did not list is added marked kPortNotPresent, which PortQuestion and
  // OnPortChanged look for.
  if (!port.empty() &&
      SendMessageA(ports, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(port.c_str())) == CB_ERR)
    AddPort(ports, port.c_str(), kPortNotPresent);
  SendMessageA(ports, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(port.c_str()));
  // The edit text is set as well, so an empty port leaves the field empty.
  SetWindowTextA(ports, port.c_str());
  char speed[16];
  // The speed is shown unsigned: 9600 shows as "9600" and -1 as "4294967295".
  FormatBounded(speed, sizeof speed, "%lu", static_cast<unsigned long>(uint32_t(e.port.speed)));
  SetDlgItemTextA(dialog, IDC_CON_SPEED, speed);
  HWND types = GetDlgItem(dialog, IDC_CON_DIALTYPE);
  SendMessageA(types, CB_RESETCONTENT, 0, 0);
  // Four dial types are added, each with its number as item data. A connectionType above 3 selects
  // none, and SelectedData then gives 0.
  for (unsigned type = 0; type < 4; ++type) {
    std::string text = LoadText(IDS_CON_DIAL_TYPES + type);
    LRESULT at = SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(types, CB_SETITEMDATA, WPARAM(at), LPARAM(type));
    if (type == e.connectionType) SendMessageA(types, CB_SETCURSEL, WPARAM(at), 0);
  }
  // Runs last, because the buttons depend on every control filled above.
  UpdateButtons(dialog);
}

// The controls into the edited copy.
void Gather(HWND dialog, ConnSettingsContext* c) {
  ConnSettings& e = c->edited->settings;
  auto text = [&](int id) { return TextOf(GetDlgItem(dialog, id)); };
  // SET_FIELD leaves unchanged fields byte for byte as they were, so ConnChangedKeys finds only
  // real edits.
  SET_FIELD(e, userId, text(IDC_CON_USERID));
  SET_FIELD(e, password, text(IDC_CON_PASSWORD));
  SET_FIELD(e, userName, text(IDC_CON_USERNAME));
  // An emptied network edit keeps the old network name.
  if (!text(IDC_CON_NETWORK).empty()) SET_FIELD(e, networkName, text(IDC_CON_NETWORK));
  SET_FIELD(e, alternateName,
            ComboText(GetDlgItem(dialog, IDC_CON_ALTERNATE),
                      SendDlgItemMessageA(dialog, IDC_CON_ALTERNATE, CB_GETCURSEL, 0, 0)));
  // No alternate selected stores "[None]".
  if (e.alternateName[0] == 0) SET_FIELD(e, alternateName, kNone);
  uint32_t winsock = IsDlgButtonChecked(dialog, IDC_CON_WINSOCK) == BST_CHECKED;
  if (e.commTypeWinsock != winsock) e.commTypeWinsock = winsock;
  std::string port = text(IDC_CON_PORT);
  if (winsock) {
    // With winsock the port text becomes the winsock comm type and portName becomes "WINSOCK". A
    // port text of "com3" also sets portIndex to 2.
    SET_FIELD(e, winsockCommType, port);
    // Only COM1 to COM8 name a port index.
    if (port.size() == 4 && StartsWithNoCase(port.c_str(), "COM") && port[3] >= '1' && port[3] <= '8')
      e.port.portIndex = port[3] - '1';
    SET_FIELD(e.port, portName, "WINSOCK");
  } else {
    // Without winsock, portIndex is left as it was.
    SET_FIELD(e.port, portName, port);
  }
  int32_t speed = int32_t(strtoul(text(IDC_CON_SPEED).c_str(), nullptr, 10));
  if (e.port.speed != speed) e.port.speed = speed;
  SET_FIELD(e, phone, text(IDC_CON_PHONE));
  // The one phone edit feeds both the phone and the telephony number.
  SET_FIELD(e.port, tapiNumber, text(IDC_CON_PHONE));
  // No method selected stores 0.
  int32_t method = int32_t(SelectedData(dialog, IDC_CON_METHOD, 0));
  if (e.port.connectMethod != method) e.port.connectMethod = method;
  SET_FIELD(e.port, dunEntry, text(IDC_CON_DUNENTRY));
  uint32_t data = 0;
  // A direct port stores connection type 2 and returns, leaving the phone choice and the dial type
  // as they were.
  if (PortData(dialog, &data) && data == kPortDirect) {
    e.connectionType = 2;
    return;
  }
  int32_t ourPhone = IsDlgButtonChecked(dialog, IDC_CON_OURPHONE) == BST_CHECKED;
  if (e.port.dialTapiThroughDun != ourPhone) e.port.dialTapiThroughDun = ourPhone;
  uint32_t type = uint32_t(SelectedData(dialog, IDC_CON_DIALTYPE, 0));
  if (e.connectionType != type) e.connectionType = type;
}

int PortQuestion(HWND dialog) {
  uint32_t data = 0;
  // Returns IDYES without asking unless the port text names a row marked kPortNotPresent;
  // otherwise it returns the user's Yes, No or Cancel.
  if (!PortData(dialog, &data) || data != kPortNotPresent) return IDYES;
  return Ask(dialog, IDS_CON_PORT_ABSENT_SAVE, IDS_CON_PORT_ABSENT_SAVE_CAPTION,
             TextOf(GetDlgItem(dialog, IDC_CON_PORT)), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
}

// Changed in a way a save would write.
bool Changed(HWND dialog, ConnSettingsContext* c) {
  // Gather writes the controls into the edited copy, so a caller that saves next saves what is on
  // screen.
  Gather(dialog, c);
  uint32_t flags[kSaveWords] = {};
  ConnChangedKeys(c->unchanged->settings, c->edited->settings, flags);
  for (uint32_t word : flags)
    if (word) return true;
  return false;
}

INT_PTR OnInitNewName(HWND dialog, std::string* name) {
  SetContext(dialog, name);
  HelpKeyForControls(dialog);
  // The name is limited to what a connection list entry holds, less the terminator.
  SendDlgItemMessageA(dialog, IDC_CON_NEWNAME, EM_LIMITTEXT, sizeof(ConnListEntry::name) - 1, 0);
  Centre(dialog, false);
  return TRUE;
}

INT_PTR AcceptNewName(HWND dialog) {
  *Context<std::string>(dialog) = TextOf(GetDlgItem(dialog, IDC_CON_NEWNAME));
  // The typed name is stored as it stands; AddConnection turns away an empty one.
  return IDOK;
}

INT_PTR CALLBACK NewNameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitNewName(dialog, reinterpret_cast<std::string*>(lParam));
    case WM_COMMAND: return EndOnOkOrCancel(dialog, wParam, AcceptNewName, IDCANCEL);
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// Switching to another connection first offers to save the changes made to
// this one.
void Switch(HWND dialog, ConnSettingsContext* c, const std::string& name) {
  // No discards the edits, since LoadCopies overwrites both copies. A failed save or load goes
  // unreported here.
  if (Changed(dialog, c) &&
      Ask(dialog, IDS_CON_CHANGED, IDS_CON_CHANGED_CAPTION, "", MB_YESNO | MB_ICONQUESTION) == IDYES)
    SaveEdited(c->session, c);
  LoadCopies(c, name);
  ShowCopy(dialog, c);
}

void AddConnection(HWND dialog, ConnSettingsContext* c) {
  std::string name;
  if (g_dialogHooks.dialogBox(Instance(), "CONNEWSESSIONDLG", dialog, NewNameProc, reinterpret_cast<LPARAM>(&name)) !=
          IDOK ||
      name.empty())
    return;
  // A name already in the file, or already in the combo (such as an unsaved new connection), is
  // turned away, ignoring case.
  if (Listed(Connections(c->iniFile), name) ||
      SendDlgItemMessageA(dialog, IDC_CON_CONNECTION, CB_FINDSTRINGEXACT, WPARAM(-1),
                          reinterpret_cast<LPARAM>(name.c_str())) != CB_ERR) {
    MessageBoxA(dialog, LoadText(IDS_CON_EXISTS).c_str(), TextOf(dialog).c_str(), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The new connection starts from the session's settings, since the file does not list it.
  Switch(dialog, c, name);
}

void DeleteConnection(HWND dialog, ConnSettingsContext* c) {
  std::string name = c->connection;
  if (Ask(dialog, IDS_CON_DELETE, IDS_CON_DELETE_CAPTION, name, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // A connection that was never saved has nothing to delete in the file. A failed delete leaves
  // everything as it was.
  if (Listed(Connections(c->iniFile), name) && !ConnDeleteConnection(c->session, name.c_str(), c->iniFile)) return;
  std::vector<std::string> left = Connections(c->iniFile);
  // The first remaining connection in file order is shown next. With none left, the same name
  // comes back as a new, unsaved connection.
  LoadCopies(c, left.empty() ? name : left.front());
  ShowCopy(dialog, c);
}

INT_PTR OnInitSettings(HWND dialog, ConnSettingsContext* c) {
  SetContext(dialog, c);
  HelpKeyForControls(dialog);
  // Each edit keeps room for its field's terminator.
  const ConnSettings& e = c->edited->settings;
  const struct {
    int id;
    size_t width;
  } limits[] = {{IDC_CON_USERNAME, sizeof e.userName},     {IDC_CON_USERID, sizeof e.userId},
                {IDC_CON_PASSWORD, sizeof e.password},     {IDC_CON_NETWORK, sizeof e.networkName},
                {IDC_CON_PHONE, sizeof e.phone},           {IDC_CON_SPEED, 11},
                {IDC_CON_DUNENTRY, sizeof e.port.dunEntry}};
  // Speed takes 10 digits, enough for any 32-bit value such as 4294967295.
  for (const auto& l : limits) SendDlgItemMessageA(dialog, l.id, EM_LIMITTEXT, l.width - 1, 0);
  // The port combo's edit is limited by the winsock comm type's width.
  SendDlgItemMessageA(dialog, IDC_CON_PORT, CB_LIMITTEXT, sizeof e.winsockCommType - 1, 0);
  ShowCopy(dialog, c);
  Centre(dialog, false);
  return TRUE;
}

// OK, while enabled, refuses an alternate that is this connection itself,
// asks about a port the list marked absent, then saves.
INT_PTR OnSettingsOk(HWND dialog, ConnSettingsContext* c) {
  // A disabled OK does nothing, whatever sent the command.
  if (!IsWindowEnabled(GetDlgItem(dialog, IDOK))) return TRUE;
  std::string alternate = ComboText(GetDlgItem(dialog, IDC_CON_ALTERNATE),
                                    SendDlgItemMessageA(dialog, IDC_CON_ALTERNATE, CB_GETCURSEL, 0, 0));
  // Compared ignoring case; the dialog stays open.
  if (SameText1252(alternate.c_str(), c->connection)) {
    MessageBoxA(dialog, LoadText(IDS_CON_ALTERNATE_IS_SELF).c_str(), TextOf(dialog).c_str(),
                MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
  }
  // A port the list marked absent: Yes saves, No leaves without
  // saving, Cancel stays.
  switch (PortQuestion(dialog)) {
    case IDCANCEL: return TRUE;
    // No ends the dialog with 0 and saves nothing.
    case IDNO: EndDialog(dialog, 0); return TRUE;
    default: break;
  }
  Gather(dialog, c);
  // The dialog's result is SaveEdited's: 1 when saved, 0 when the save failed.
  EndDialog(dialog, SaveEdited(c->session, c));
  return TRUE;
}

// Leaving with changes offers to save them.
INT_PTR OnSettingsCancel(HWND dialog, ConnSettingsContext* c) {
  // Changed gathers the controls first, so Yes saves what is on screen. No, or no changes, ends
  // the dialog with 0.
  if (Changed(dialog, c) &&
      Ask(dialog, IDS_CON_CHANGED, IDS_CON_CHANGED_CAPTION, "", MB_YESNO | MB_ICONQUESTION) == IDYES) {
    EndDialog(dialog, SaveEdited(c->session, c));
    return TRUE;
  }
  EndDialog(dialog, 0);
  return TRUE;
}

// LAN... for a port beginning with "I", the speed it sets shown here; Tele...
// chooses the telephony line among the data modems.
void OnPortSetup(HWND dialog, ConnSettingsContext* c) {
  // Gather runs first, so the port name tested below is the one on screen.
  Gather(dialog, c);
  ConnSettings& e = c->edited->settings;
  if (e.port.portName[0] == 'I' || e.port.portName[0] == 'i') {
    // LanDialog edits the edited session's port settings in place. The new speed is written into
    // the speed edit, or the next Gather would put the old speed back.
    if (LanDialog(dialog, c->edited)) SetDlgItemInt(dialog, IDC_CON_SPEED, UINT(e.port.speed), FALSE);
    return;
  }
  // A null or empty modem list makes TapiLineDialog return kNoLineChosen without a dialog; the
  // list is freed either way.
  TapiModemList* lines = TapiDataModems(static_cast<PortObject*>(c->session->port));
  uint16_t line = TapiLineDialog(dialog, lines);
  if (line != kNoLineChosen) {
    e.port.tapiLineId = line;
    // The name goes with the id, so the stored connection says which modem it meant.
    for (uint32_t i = 0; lines && i < lines->count; ++i)
      if (lines->rows[i].deviceIndex == line)
        CopyBounded(e.port.tapiLineName, sizeof e.port.tapiLineName, lines->rows[i].name);
  }
  void* block = lines;
  ZrtMemFree(&block);
}

void OnConnectionChosen(HWND dialog, ConnSettingsContext* c) {
  HWND list = GetDlgItem(dialog, IDC_CON_CONNECTION);
  std::string name = ComboText(list, SendMessageA(list, CB_GETCURSEL, 0, 0));
  // Choosing the connection already shown, ignoring case, does nothing.
  if (!name.empty() && !SameText1252(name.c_str(), c->connection)) Switch(dialog, c, name);
}

// A port chosen from the list that the list marks absent is said so.
void OnPortChanged(HWND dialog, int code) {
  if (code == CBN_SELCHANGE) {
    HWND ports = GetDlgItem(dialog, IDC_CON_PORT);
    LRESULT at = SendMessageA(ports, CB_GETCURSEL, 0, 0);
    std::string name = ComboText(ports, at);
    // The edit takes the chosen row's text before the check, so PortData sees it.
    SetWindowTextA(ports, name.c_str());
    if (at != CB_ERR && uint32_t(SendMessageA(ports, CB_GETITEMDATA, WPARAM(at), 0)) == kPortNotPresent)
      Ask(dialog, IDS_CON_PORT_ABSENT, IDS_CON_PORT_ABSENT_CAPTION, name, MB_OK | MB_ICONEXCLAMATION);
  }
  // Typing in the port field updates the buttons too.
  if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) UpdateButtons(dialog);
}

INT_PTR OnSettingsCommand(HWND dialog, int id, int code) {
  auto* c = Context<ConnSettingsContext>(dialog);
  // Commands that arrive before WM_INITDIALOG sets the context go to default processing.
  if (!c) return FALSE;
  switch (id) {
    case IDOK: return OnSettingsOk(dialog, c);
    case IDCANCEL: return OnSettingsCancel(dialog, c);
    case IDC_CON_ADD: AddConnection(dialog, c); return TRUE;
    case IDC_CON_DELETE: DeleteConnection(dialog, c); return TRUE;
    case IDC_CON_OSTREL:
      // Each sub-dialog edits the edited copy, and Gather runs first so it starts from what is on
      // screen. What a sub-dialog accepts is written into that copy, while the main controls keep
      // their text.
      Gather(dialog, c);
      OstrelDialog(dialog, &c->edited->settings);
      return TRUE;
    case IDC_CON_MODEM:
      Gather(dialog, c);
      ModemDialog(dialog, &c->edited->settings, c->modemDatabase);
      return TRUE;
    case IDC_CON_ADVANCED:
      Gather(dialog, c);
      AdvancedDialog(dialog, &c->edited->settings);
      return TRUE;
    case IDC_CON_PORTSETUP: OnPortSetup(dialog, c); return TRUE;
    case IDC_CON_CONNECTION:
      if (code == CBN_SELCHANGE) OnConnectionChosen(dialog, c);
      return TRUE;
    case IDC_CON_PORT: OnPortChanged(dialog, code); return TRUE;
    case IDC_CON_USERID:
    case IDC_CON_PHONE:
      if (code == EN_CHANGE) UpdateButtons(dialog);
      return TRUE;
    case IDC_CON_DIALTYPE:
    case IDC_CON_METHOD:
      if (code == CBN_SELCHANGE) UpdateButtons(dialog);
      return TRUE;
    case IDC_CON_WINSOCK:
    case IDC_CON_OURPHONE:
    case IDC_CON_DUNPHONE: UpdateButtons(dialog); return TRUE;
    default: return FALSE;
  }
}

int RunSettings(ConnSession* s, HWND owner, const char* resource, const char* connection, const char* iniFile,
                const char* modemDatabase) {
  ConnSettingsContext c = {};
  // ConnSettingsBegin builds the two copies; on failure no dialog is shown.
  if (!ConnSettingsBegin(s, nullptr, connection, iniFile, modemDatabase, &c)) return 0;
  INT_PTR result =
      g_dialogHooks.dialogBox(Instance(), resource, owner, ConnSettingsDialogProc, reinterpret_cast<LPARAM>(&c));
  // ConnSettingsEnd is told nothing was accepted, so it only frees. Saving happens inside the
  // dialog, in OnSettingsOk or OnSettingsCancel.
  ConnSettingsEnd(s, &c, 0);
  return result == 1 ? 1 : 0;
}

}  // namespace

extern "C" {

int ZRTAPI OstrelDialog(HWND owner, ConnSettings* record) {
  if (!record) return 0;
  // The context lives on this frame, which outlasts the modal dialog; the record changes only in
  // AcceptOstrel.
  OstrelContext o;
  o.record = record;
  o.copy = *record;
  return g_dialogHooks.dialogBox(Instance(), "CONOTLDLG", owner, OstrelDialogProc, reinterpret_cast<LPARAM>(&o)) == 1
             ? 1
             : 0;
}

INT_PTR CALLBACK OstrelDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitOstrel(dialog, reinterpret_cast<OstrelContext*>(lParam));
    case WM_COMMAND: return EndOnOkOrCancel(dialog, wParam, AcceptOstrel);
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// Same scheme as OstrelDialog: any result but 1 comes back as 0.
int AdvancedDialog(HWND owner, ConnSettings* record) {
  if (!record) return 0;
  AdvancedContext a;
  a.record = record;
  a.copy = *record;
  return g_dialogHooks.dialogBox(Instance(), "CONMOREDLG", owner, AdvancedDialogProc, reinterpret_cast<LPARAM>(&a)) == 1
             ? 1
             : 0;
}

INT_PTR CALLBACK AdvancedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitAdvanced(dialog, reinterpret_cast<AdvancedContext*>(lParam));
    case WM_COMMAND: return EndOnOkOrCancel(dialog, wParam, AcceptAdvanced);
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

int ZRTAPI ConnSettingsBegin(ConnSession* s, void*, const char* connection, const char* iniFile,
                             const char* modemDatabase, ConnSettingsContext* context) {
  // The second argument is not used.
  if (!s || !context) return 0;
  *context = ConnSettingsContext{};
  // The context was cleared just above, so FreeContext is harmless on any failure below.
  if (!iniFile || !*iniFile) {
    s->error = kConnErrIniFile;
    return 0;
  }
  if (!connection || !*connection) {
    s->error = kNoticeMadeUpSections;
    return 0;
  }
  ConnSettingsContext& c = *context;
  c.session = s;
  c.unchanged = ConnCreate(s->window);
  c.edited = ConnCreate(s->window);
  c.iniFile = StrDup(iniFile);
  // A null or empty modem database becomes "modem.db".
  c.modemDatabase = StrDup(modemDatabase && *modemDatabase ? modemDatabase : "modem.db");
  if (!c.unchanged || !c.edited || !c.iniFile || !c.modemDatabase) {
    FreeContext(&c);
    s->error = kConnErrMemory;
    return 0;
  }
  if (!LoadCopies(&c, connection)) {
    // The edited copy's error wins, then the unchanged copy's; with neither, a memory error is
    // reported.
    s->error = c.edited->error ? c.edited->error : c.unchanged->error;
    if (!s->error) s->error = kConnErrMemory;
    FreeContext(&c);
    return 0;
  }
  return 1;
}

int ZRTAPI ConnSettingsEnd(ConnSession* s, ConnSettingsContext* context, int accepted) {
  if (!context) return 0;
  // Saves only when accepted and the edited copy exists, then frees the context either way.
  // Returns 1 only after a save.
  int result = accepted && s && context->edited ? SaveEdited(s, context) : 0;
  FreeContext(context);
  return result;
}

// The port question first: Cancel applies nothing (1), No saves nothing (0),
// Yes gathers the controls and saves.
int ZRTAPI ConnSettingsApply(HWND dialog, ConnSession* s, ConnSettingsContext* context) {
  if (!s || !context || !context->edited) return 0;
  switch (PortQuestion(dialog)) {
    case IDCANCEL: return 1;
    case IDNO: return 0;
    default: break;
  }
  Gather(dialog, context);
  // With keepNames, the session keeps its connection name and INI path.
  return SaveEdited(s, context, true);
}

INT_PTR CALLBACK ConnSettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitSettings(dialog, reinterpret_cast<ConnSettingsContext*>(lParam));
    case WM_COMMAND: return OnSettingsCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

int ZRTAPI ConnSettingsDialog(ConnSession* s, HWND owner, const char* loadFirst, const char* connection,
                              const char* iniFile, const char* modemDatabase) {
  if (!s) return 0;
  // Given a connection to load first and an INI file, the session takes those settings before the
  // dialog copies them. A failed load returns 0 with no dialog.
  if (loadFirst && *loadFirst && iniFile && *iniFile &&
      !ConnLoadSettings(s, iniFile, s->sessionName, loadFirst, s->ostrelMode, 0, 0))
    return 0;
  return RunSettings(s, owner, "CONYTRSETDLG", connection, iniFile, modemDatabase);
}

int ZRTAPI ConnSignupDialog(ConnSession* s, HWND owner, const char* connection, const char* iniFile,
                            const char* modemDatabase) {
  if (!s) return 0;
  // Runs the same way as ConnSettingsDialog, on its own resource and with nothing loaded first.
  return RunSettings(s, owner, "CONSIGNUPSETDLG", connection, iniFile, modemDatabase);
}

}  // extern "C"

// The toolbox's own connection dialogs: the password prompt of notice 771,
// the active-connection picker, the modeless status window that stands in
// for the client window during a connection, and the terminal boxes that let
// the user answer the host by hand.
#include "conn_dialogs.h"

#include "conn_dialog_ids.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "commkit/session/conn_session.h"
#include "commkit/session/conn_store.h"
#include "internal.h"

namespace {

HINSTANCE Instance() { return g_commkitInstance ? g_commkitInstance : GetModuleHandleA(nullptr); }

// Each dialog keeps its context under LPCON. A 64-bit build's pointers do not
// fit the 32-bit property, so there the property holds the pointer itself.
const char kContextProp[] = "LPCON";
void SetContext(HWND window, void* context) {
#ifdef _WIN64
  SetPropA(window, kContextProp, context);
#else
  SetProp32(window, kContextProp, uint32_t(reinterpret_cast<uintptr_t>(context)));
#endif
}
template <class T>
T* Context(HWND window) {
#ifdef _WIN64
  return static_cast<T*>(GetPropA(window, kContextProp));
#else
  return reinterpret_cast<T*>(uintptr_t(GetProp32(window, kContextProp)));
#endif
}
void DropContext(HWND window) {
#ifdef _WIN64
  RemovePropA(window, kContextProp);
#else
  RemoveProp32(window, kContextProp);
#endif
}

// Centred over the owner, or over the screen when it would not fit there or
// there is no owner.
void Centre(HWND dialog, bool topmost) {
  RECT box, area;
  GetWindowRect(dialog, &box);
  HWND owner = GetWindow(dialog, GW_OWNER);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  RECT over = area;
  if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &over);
  int width = box.right - box.left, height = box.bottom - box.top;
  int x = over.left + (over.right - over.left - width) / 2;
  int y = over.top + (over.bottom - over.top - height) / 2;
  if (x < area.left || y < area.top || x + width > area.right || y + height > area.bottom) {
    x = area.left + (area.right - area.left - width) / 2;
    y = area.top + (area.bottom - area.top - height) / 2;
  }
  SetWindowPos(dialog, topmost ? HWND_TOPMOST : nullptr, x, y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | (topmost ? 0 : SWP_NOZORDER));
}

LRESULT Notify(HWND window, unsigned code, LPARAM lParam) {
  return window ? SendMessageA(window, WM_USER, code, lParam) : 0;
}

std::string LettersAndDigits(const std::string& text) {
  std::string out;
  for (char c : text)
    if (IsCharAlphaNumericA(c)) out += c;
  return out;
}

std::string TextOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, int(sizeof text));
  return text;
}

// The help key: notice 775 to the owner with the dialog's title and the
// label of the focused control (its own text for a button, else the static
// text before it), each reduced to letters and digits; nothing when either
// is empty.
void SendHelp(HWND dialog) {
  std::string title = LettersAndDigits(TextOf(dialog));
  HWND focus = GetFocus();
  if (!focus || !IsChild(dialog, focus)) return;
  char kind[32] = {};
  GetClassNameA(focus, kind, int(sizeof kind));
  HWND labelled = focus;
  if (lstrcmpiA(kind, "Button") != 0) {
    for (labelled = GetWindow(focus, GW_HWNDPREV); labelled; labelled = GetWindow(labelled, GW_HWNDPREV)) {
      GetClassNameA(labelled, kind, int(sizeof kind));
      if (lstrcmpiA(kind, "Static") == 0) break;
    }
  }
  std::string label = labelled ? LettersAndDigits(TextOf(labelled)) : std::string();
  if (title.empty() || label.empty()) return;
  std::string context = title + ":" + label;
  HelpRecord record{title.c_str(), context.c_str(), 0};
  Notify(GetWindow(dialog, GW_OWNER), kNoticeHelp, reinterpret_cast<LPARAM>(&record));
}

// Every control of a dialog hears the help key itself; the procedure it had
// is kept in a property.
const char kHelpProp[] = "conn.help";
LRESULT CALLBACK HelpKeyProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropA(control, kHelpProp));
  if (message == WM_KEYDOWN && wParam == VK_F1) {
    SendHelp(GetParent(control));
    return 0;
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemovePropA(control, kHelpProp);
  }
  return previous ? CallWindowProcA(previous, control, message, wParam, lParam)
                  : DefWindowProcA(control, message, wParam, lParam);
}
BOOL CALLBACK HearHelpKey(HWND control, LPARAM) {
  auto previous = SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HelpKeyProc));
  SetPropA(control, kHelpProp, reinterpret_cast<HANDLE>(previous));
  return TRUE;
}
void HelpKeyForControls(HWND dialog) { EnumChildWindows(dialog, HearHelpKey, 0); }

// ---------------------------------------------------------------- password

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* prompt = reinterpret_cast<ConnPrompt*>(lParam);
      SetContext(dialog, prompt);
      HelpKeyForControls(dialog);
      if (prompt->title && *prompt->title) SetWindowTextA(dialog, prompt->title);
      SetDlgItemTextA(dialog, IDC_CON_PROMPT, prompt->prompt ? prompt->prompt : "");
      int shown = prompt->maximum == 0 ? 0 : prompt->hidden ? IDC_CON_SECRET : IDC_CON_ENTRY;
      for (int id : {IDC_CON_ENTRY, IDC_CON_SECRET}) {
        ShowWindow(GetDlgItem(dialog, id), id == shown ? SW_SHOW : SW_HIDE);
        EnableWindow(GetDlgItem(dialog, id), id == shown);
        SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, prompt->maximum, 0);
      }
      Centre(dialog, true);
      if (shown) {
        SetFocus(GetDlgItem(dialog, shown));
        return FALSE;
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto* prompt = Context<ConnPrompt>(dialog);
        if (prompt && prompt->buffer && prompt->maximum) {
          int id = prompt->hidden ? IDC_CON_SECRET : IDC_CON_ENTRY;
          GetDlgItemTextA(dialog, id, prompt->buffer, int(prompt->maximum) + 1);
        }
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// ---------------------------------------------------------------- picker

struct PickContext {
  ConnSession* session;
  const char* iniFile;
};

INT_PTR CALLBACK PickProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* pick = reinterpret_cast<PickContext*>(lParam);
      SetContext(dialog, pick);
      HelpKeyForControls(dialog);
      HWND list = GetDlgItem(dialog, IDC_CON_SESSIONS);
      ConnListEntry* entries = ConnListConnections(pick->iniFile, pick->iniFile);
      int active = -1;
      // The list is in reverse key order; the dialog shows the file's order.
      for (ConnListEntry* e = entries; e; e = e->next) {
        SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(e->name));
        if (active >= 0) ++active;
        if (e->tried) active = 0;
      }
      ConnFreeList(entries);
      SendMessageA(list, LB_SETCURSEL, WPARAM(active >= 0 ? active : 0), 0);
      Centre(dialog, false);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id == IDC_CON_SESSIONS && HIWORD(wParam) == LBN_DBLCLK) id = IDOK;
      if (id == IDOK) {
        auto* pick = Context<PickContext>(dialog);
        HWND list = GetDlgItem(dialog, IDC_CON_SESSIONS);
        LRESULT chosen = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (chosen != LB_ERR) {
          std::string name(size_t(SendMessageA(list, LB_GETTEXTLEN, WPARAM(chosen), 0)) + 1, '\0');
          SendMessageA(list, LB_GETTEXT, WPARAM(chosen), reinterpret_cast<LPARAM>(&name[0]));
          ConnSetActive(name.c_str(), pick->iniFile);
        }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// ---------------------------------------------------------------- modem

struct ModemContext {
  ConnSettings* record;
  ConnSettings copy;
  const char* database;
  std::string currentName;
};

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

char* FieldOf(ConnSettings& c, const ModemField& f) { return reinterpret_cast<char*>(&c) + f.offset; }

void ShowModem(HWND dialog, ConnSettings& c) {
  for (const ModemField& f : kModemFields) {
    std::string text(FieldOf(c, f), strnlen(FieldOf(c, f), f.width));
    SetDlgItemTextA(dialog, f.id, text.c_str());
  }
  CheckDlgButton(dialog, IDC_CON_SPEAKER, c.speaker ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_CON_EC, c.errorCorrection ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_CON_DC, c.compression ? BST_CHECKED : BST_UNCHECKED);
}

void GatherModem(HWND dialog, ConnSettings& c) {
  for (const ModemField& f : kModemFields) GetDlgItemTextA(dialog, f.id, FieldOf(c, f), int(f.width));
  c.speaker = IsDlgButtonChecked(dialog, IDC_CON_SPEAKER) == BST_CHECKED;
  c.errorCorrection = IsDlgButtonChecked(dialog, IDC_CON_EC) == BST_CHECKED;
  c.compression = IsDlgButtonChecked(dialog, IDC_CON_DC) == BST_CHECKED;
}

INT_PTR CALLBACK ModemProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* modem = reinterpret_cast<ModemContext*>(lParam);
      SetContext(dialog, modem);
      HelpKeyForControls(dialog);
      for (const ModemField& f : kModemFields) SendDlgItemMessageA(dialog, f.id, EM_LIMITTEXT, f.width - 1, 0);
      HWND list = GetDlgItem(dialog, IDC_CON_MODEMS);
      // The first row keeps the record's own strings.
      char* current = LoadStrDup(IDS_CON_CURRENT_MODEM);
      char row[160];
      if (modem->copy.modemName[0]) {
        FormatBounded(row, sizeof row, "%s (%s)", current ? current : "", modem->copy.modemName);
      } else {
        FormatBounded(row, sizeof row, "%s", current ? current : "");
      }
      ZrtMemFree(reinterpret_cast<void**>(&current));
      SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
      ConnSession lookup = {};
      char* names = ModemList(&lookup, modem->database);
      for (const char* p = names; p && *p; p += strlen(p) + 1)
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
      ZrtMemFree(reinterpret_cast<void**>(&names));
      SendMessageA(list, CB_SETCURSEL, 0, 0);
      ShowModem(dialog, modem->copy);
      Centre(dialog, false);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* modem = Context<ModemContext>(dialog);
      if (LOWORD(wParam) == IDC_CON_MODEMS && HIWORD(wParam) == CBN_SELCHANGE && modem) {
        HWND list = GetDlgItem(dialog, IDC_CON_MODEMS);
        LRESULT chosen = SendMessageA(list, CB_GETCURSEL, 0, 0);
        ConnSession lookup = {};
        lookup.settings = modem->copy;
        if (chosen == 0) {
          ShowModem(dialog, modem->copy);
        } else if (chosen != CB_ERR) {
          std::string name(size_t(SendMessageA(list, CB_GETLBTEXTLEN, WPARAM(chosen), 0)) + 1, '\0');
          SendMessageA(list, CB_GETLBTEXT, WPARAM(chosen), reinterpret_cast<LPARAM>(&name[0]));
          name.resize(strlen(name.c_str()));
          if (ModemLoad(&lookup, name.c_str(), modem->database)) {
            CopyBounded(lookup.settings.modemName, sizeof lookup.settings.modemName, name.c_str());
            modem->currentName = name;
            ShowModem(dialog, lookup.settings);
          }
        }
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK && modem) {
        GatherModem(dialog, modem->copy);
        if (SendDlgItemMessageA(dialog, IDC_CON_MODEMS, CB_GETCURSEL, 0, 0) > 0)
          CopyBounded(modem->copy.modemName, sizeof modem->copy.modemName, modem->currentName.c_str());
        *modem->record = modem->copy;
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// ---------------------------------------------------------------- status window

// The previous client window and title, kept while the window stands in.
struct StatusContext {
  ConnSession* session;
  HWND client;
  HWND owner;
  std::string clientTitle;
  bool retitled = false;
  bool cancelPressed = false;
};

// Notices of the status window's own.
enum : unsigned { kNoticeText = 769, kNoticeText2 = 770, kNoticeTapiText = 528, kNoticeGoOn = 512 };

INT_PTR CALLBACK StatusProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetContext(dialog, reinterpret_cast<StatusContext*>(lParam));
      Centre(dialog, false);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        if (auto* status = Context<StatusContext>(dialog)) status->cancelPressed = true;
        return TRUE;
      }
      return FALSE;
    case WM_USER: {
      auto* status = Context<StatusContext>(dialog);
      if (!status) return FALSE;
      LRESULT answer = 0;
      switch (unsigned(wParam)) {
        case kNoticeText:
        case kNoticeText2:
        case kNoticeTapiText:
          SetDlgItemTextA(dialog, IDC_CON_STATUS, lParam ? reinterpret_cast<const char*>(lParam) : "");
          break;
        case kNoticeGoOn:
        case kNoticeAbortQuestion:
          if (status->cancelPressed && lParam) {
            status->cancelPressed = false;
            *reinterpret_cast<int32_t*>(lParam) = 1;
          }
          break;
        case kNoticePrompt: answer = PasswordDialog(dialog, reinterpret_cast<ConnPrompt*>(lParam)); break;
        case kNoticeLinkStarting: EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE); break;
        case kNoticeLinkUp: EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE); break;
        default: answer = Notify(status->owner, unsigned(wParam), lParam); break;
      }
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_DESTROY: {
      // The client window comes back whether or not a status owner took the
      // window, so later notices never go to this destroyed one.
      auto* status = Context<StatusContext>(dialog);
      DropContext(dialog);
      if (status) {
        if (status->session->window == dialog) status->session->window = status->client;
        if (status->session->statusDialog == dialog) status->session->statusDialog = nullptr;
        if (status->retitled && IsWindow(status->client)) SetWindowTextA(status->client, status->clientTitle.c_str());
        delete status;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

HWND OpenStatusWindow(ConnSession* s) {
  auto* status = new StatusContext;
  status->session = s;
  status->client = static_cast<HWND>(s->window);
  status->owner = s->statusOwner ? static_cast<HWND>(s->statusOwner) : status->client;
  bool full = s->statusMode == 0 || s->statusMode == 1;
  HWND dialog = CreateDialogParamA(Instance(), full ? "CONSTATUSDLG" : "CONMSGONLYDLG", status->owner, StatusProc,
                                   reinterpret_cast<LPARAM>(status));
  if (!dialog) {
    delete status;
    return nullptr;
  }
  if (full && status->client) {
    char title[256] = {};
    GetWindowTextA(status->client, title, int(sizeof title));
    status->clientTitle = title;
    std::string before = status->clientTitle.substr(0, status->clientTitle.find(':'));
    char shown[96];
    FormatBounded(shown, sizeof shown, "%-.35s: %-.40s", before.c_str(), s->settings.connectionName);
    SetWindowTextA(status->client, shown);
    status->retitled = true;
  }
  ShowWindow(dialog, SW_SHOWNORMAL);
  s->statusDialog = dialog;
  s->window = dialog;
  return dialog;
}

// ---------------------------------------------------------------- connect boxes

constexpr UINT_PTR kPortTimer = 1;
constexpr size_t kMonitorKeep = 895;
constexpr int kInputLimit = 128;

struct BoxContext {
  ConnectBoxRecord* record;
  std::string monitor;
  WNDPROC inputProc = nullptr;
};

void ShowMonitor(HWND dialog, BoxContext* box) {
  if (box->monitor.size() >= kMonitorKeep) box->monitor.erase(0, box->monitor.size() - kMonitorKeep / 2);
  HWND monitor = GetDlgItem(dialog, IDC_CON_MONITOR);
  // The edit control breaks lines at CR LF only.
  std::string shown;
  for (char c : box->monitor) {
    if (c == '\n') continue;
    if (c == '\r') {
      shown += "\r\n";
    } else {
      shown += c;
    }
  }
  SetWindowTextA(monitor, shown.c_str());
  SendMessageA(monitor, EM_LINESCROLL, 0, SendMessageA(monitor, EM_GETLINECOUNT, 0, 0));
}

// Up to 127 bytes a pass, 7 bits each; a NUL or CR ends the pass (the rest
// waits for the next one).
void ReadPort(HWND dialog, BoxContext* box) {
  auto* port = static_cast<PortObject*>(box->record->session->port);
  bool changed = false;
  for (int i = 0; i < 127; ++i) {
    uint16_t got = PortGetChar(port);
    if (got > 0xFF) break;
    char c = char(got & 0x7F);
    if (c == 0) break;
    box->monitor += c;
    changed = true;
    if (c == '\r') break;
  }
  if (changed) ShowMonitor(dialog, box);
}

void SendInput(HWND dialog, BoxContext* box) {
  char line[kInputLimit + 1] = {};
  GetDlgItemTextA(dialog, IDC_CON_INPUT, line, int(sizeof line));
  std::string text = std::string(line) + "\r";
  SendRawString(box->record->session, text.c_str());
  SetDlgItemTextA(dialog, IDC_CON_INPUT, "");
}

// The input line sends a control key to the port at once and Enter as Send.
LRESULT CALLBACK InputProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND dialog = GetParent(edit);
  auto* box = Context<BoxContext>(dialog);
  if (!box) return DefWindowProcA(edit, message, wParam, lParam);
  if (message == WM_GETDLGCODE)
    return CallWindowProcA(box->inputProc, edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
  if (message == WM_CHAR && wParam == '\r') {
    SendInput(dialog, box);
    return 0;
  }
  if (message == WM_CHAR && wParam < 32 && wParam != '\b' && wParam != '\t' && wParam != 27) {
    PortPutChar(static_cast<PortObject*>(box->record->session->port), int(wParam));
    return 0;
  }
  return CallWindowProcA(box->inputProc, edit, message, wParam, lParam);
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* box = reinterpret_cast<BoxContext*>(lParam);
      SetContext(dialog, box);
      HelpKeyForControls(dialog);
      ConnSession* s = box->record->session;
      if (box->record->firstWord && s->capture) box->monitor.assign(s->capture, s->captureCount);
      ShowMonitor(dialog, box);
      HWND input = GetDlgItem(dialog, IDC_CON_INPUT);
      SendMessageA(input, EM_LIMITTEXT, kInputLimit, 0);
      box->inputProc =
          reinterpret_cast<WNDPROC>(SetWindowLongPtrA(input, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(InputProc)));
      SetTimer(dialog, kPortTimer, 100, nullptr);
      Centre(dialog, true);
      SetFocus(input);
      return FALSE;
    }
    case WM_TIMER:
      if (wParam == kPortTimer)
        if (auto* box = Context<BoxContext>(dialog)) ReadPort(dialog, box);
      return TRUE;
    case WM_COMMAND: {
      auto* box = Context<BoxContext>(dialog);
      switch (LOWORD(wParam)) {
        case IDC_CON_SEND:
          if (box) SendInput(dialog, box);
          SetFocus(GetDlgItem(dialog, IDC_CON_INPUT));
          return TRUE;
        case IDC_CON_CONTINUE: EndDialog(dialog, 1); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
      }
    }
    case WM_DESTROY: {
      KillTimer(dialog, kPortTimer);
      auto* box = Context<BoxContext>(dialog);
      if (box && box->inputProc)
        SetWindowLongPtrA(GetDlgItem(dialog, IDC_CON_INPUT), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(box->inputProc));
      DropContext(dialog);
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace

INT_PTR DefaultDialogBox(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param) {
  return DialogBoxParamA(module, name, owner, proc, param);
}
DialogHooks g_dialogHooks = kDefaultDialogHooks;

extern "C" {

int ZRTAPI PasswordDialog(HWND owner, ConnPrompt* prompt) {
  if (!prompt) return 0;
  return g_dialogHooks.dialogBox(Instance(), "CONPASSWORDDLG", owner, PasswordProc, reinterpret_cast<LPARAM>(prompt)) ==
                 1
             ? 1
             : 0;
}

INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PasswordProc(dialog, message, wParam, lParam);
}

int ZRTAPI PickActiveDialog(ConnSession* s, HWND owner, const char* iniFile) {
  if (!iniFile || !*iniFile) {
    if (s) s->error = kConnErrIniFile;
    return 0;
  }
  PickContext pick{s, iniFile};
  return int(g_dialogHooks.dialogBox(Instance(), "CONPICKSESSION", owner, PickProc, reinterpret_cast<LPARAM>(&pick)));
}

int ZRTAPI ModemDialog(HWND owner, ConnSettings* record, const char* database) {
  if (!record) return 0;
  ModemContext modem;
  modem.record = record;
  modem.copy = *record;
  modem.database = database && *database ? database : "modem.db";
  return g_dialogHooks.dialogBox(Instance(), "CONMODEMDLG", owner, ModemProc, reinterpret_cast<LPARAM>(&modem)) == 1
             ? 1
             : 0;
}

INT_PTR CALLBACK ModemDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return ModemProc(dialog, message, wParam, lParam);
}

INT_PTR CALLBACK PickActiveDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PickProc(dialog, message, wParam, lParam);
}

int ZRTAPI ConnStatus(ConnSession* s, const char* text) {
  if (!s) return 0;
  HWND dialog = static_cast<HWND>(s->statusDialog);
  if (dialog && !IsWindow(dialog)) dialog = nullptr;
  if (!text) {
    if (!dialog) return 0;
    DestroyWindow(dialog);
    return 1;
  }
  if (!*text) return 1;
  if (!dialog) dialog = OpenStatusWindow(s);
  if (!dialog) return 0;
  SendMessageA(dialog, WM_USER, kNoticeText, reinterpret_cast<LPARAM>(text));
  return 1;
}

INT_PTR CALLBACK ConnStatusProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return StatusProc(dialog, message, wParam, lParam);
}

int ZRTAPI ConnectBox(HWND owner, ConnectBoxRecord* record) {
  if (!record || !record->session) return 0;
  BoxContext box;
  box.record = record;
  const char* name = record->kind == kConnectBoxDialer ? "CONDIALERCONNECTBOX" : "CONMANUALCONNECTBOX";
  record->result = g_dialogHooks.dialogBox(Instance(), name, owner, BoxProc, reinterpret_cast<LPARAM>(&box)) == 1;
  return int(record->result);
}

}  // extern "C"

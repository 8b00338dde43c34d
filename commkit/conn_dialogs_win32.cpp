// The toolbox's own connection dialogs: the password prompt of notice 771,
// the active-connection picker, the modeless status window that stands in
// for the client window during a connection, and the terminal boxes that let
// the user answer the host by hand.
#include "conn_dialogs.h"
#include "core/text1252.h"

#include "conn_dialog_ids.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "commkit/session/conn_session.h"
#include "commkit/session/conn_store.h"
#include "commkit/session/country_list.h"
#include "internal.h"
#include "port/tapi.h"

namespace {

// Resolves the module that every dialog template below is loaded from: the toolbox's own instance
// when one is set, otherwise the executable's module handle (GetModuleHandleA with null).
HINSTANCE Instance() { return g_commkitInstance ? g_commkitInstance : GetModuleHandleA(nullptr); }

// Each dialog keeps its context under LPCON. A 64-bit build's pointers do not
// fit the 32-bit property, so there the property holds the pointer itself.
const char kContextProp[] = "LPCON";
// Stores a dialog's context pointer under the property LPCON. Each dialog procedure calls this
// first in WM_INITDIALOG, so that its later handlers can find the context again through Context.
void SetContext(HWND window, void* context) {
#ifdef _WIN64
  SetPropA(window, kContextProp, context);
#else
  SetProp32(window, kContextProp, uint32_t(reinterpret_cast<uintptr_t>(context)));
#endif
}
// Reads back whatever SetContext stored, with no check of its type. The caller must ask for the
// same type that its WM_INITDIALOG stored. On 64-bit builds GetPropA returns null once the
// property is gone, and the handlers test for that where they can run after WM_DESTROY.
template <class T>
T* Context(HWND window) {
#ifdef _WIN64
  return static_cast<T*>(GetPropA(window, kContextProp));
#else
  return reinterpret_cast<T*>(uintptr_t(GetProp32(window, kContextProp)));
#endif
}
// Each dialog calls this from WM_DESTROY, because a window's properties must be removed before the
// window itself is gone.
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
  // Worked example: an owner at (100,100) sized 800x600 and a dialog 400x300 give x = 100 + (800 -
  // 400) / 2 = 300 and y = 100 + (600 - 300) / 2 = 250. The dialog keeps its own size throughout.
  RECT box, area;
  GetWindowRect(dialog, &box);
  HWND owner = GetWindow(dialog, GW_OWNER);
  // The work area is the screen less the taskbar. It is the fallback frame and also the bounds
  // checked below.
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  RECT over = area;
  // A hidden owner counts the same as no owner, so a dialog is never centred over a window the
  // user cannot see.
  if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &over);
  int width = box.right - box.left, height = box.bottom - box.top;
  int x = over.left + (over.right - over.left - width) / 2;
  int y = over.top + (over.bottom - over.top - height) / 2;
  // If any edge would leave the work area, for example an owner near the screen's right edge, the
  // dialog is centred on the work area instead.
  if (x < area.left || y < area.top || x + width > area.right || y + height > area.bottom) {
    x = area.left + (area.right - area.left - width) / 2;
    y = area.top + (area.bottom - area.top - height) / 2;
  }
  // Topmost dialogs are raised into the topmost band. Other dialogs keep their place in the
  // z-order (SWP_NOZORDER). Neither case takes activation or changes the size.
  SetWindowPos(dialog, topmost ? HWND_TOPMOST : nullptr, x, y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | (topmost ? 0 : SWP_NOZORDER));
}

// Sends WM_USER with the notice code in wParam and its payload in lParam, and waits for the answer
// because SendMessage is synchronous. A null window answers 0, which callers read as no answer.
LRESULT Notify(HWND window, unsigned code, LPARAM lParam) {
  return window ? SendMessageA(window, WM_USER, code, lParam) : 0;
}

// Keeps only the characters that IsCharAlphaNumericA accepts. For example, "Phone number:" becomes
// "Phonenumber".
std::string LettersAndDigits(const std::string& text) {
  std::string out;
  for (char c : text)
    if (IsCharAlphaNumericA(c)) out += c;
  return out;
}

// Reads at most 255 characters into a zeroed buffer. Longer text is cut short, and a failed read
// yields an empty string.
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
  // The title is reduced before the focus check. It is used only once both the title and the label
  // turn out non-empty.
  std::string title = LettersAndDigits(TextOf(dialog));
  HWND focus = GetFocus();
  // F1 pressed while focus sits outside this dialog sends no help.
  if (!focus || !IsChild(dialog, focus)) return;
  char kind[32] = {};
  GetClassNameA(focus, kind, int(sizeof kind));
  HWND labelled = focus;
  // A control that is not a button is named by the nearest Static control before it in window
  // order. If no such sibling exists, labelled ends null and nothing is sent.
  if (!SameText1252(kind, "Button")) {
    for (labelled = GetWindow(focus, GW_HWNDPREV); labelled; labelled = GetWindow(labelled, GW_HWNDPREV)) {
      GetClassNameA(labelled, kind, int(sizeof kind));
      if (SameText1252(kind, "Static")) break;
    }
  }
  std::string label = labelled ? LettersAndDigits(TextOf(labelled)) : std::string();
  // Example: the title "Dial-up Settings" and the label "Phone number:" give the context
  // "DialupSettings:Phonenumber".
  if (title.empty() || label.empty()) return;
  std::string context = title + ":" + label;
  // The record points into the local strings title and context. This holds because Notify's
  // SendMessage has returned before either string goes away.
  HelpRecord record{title.c_str(), context.c_str(), 0};
  // The notice goes to the dialog's owner. A dialog with no owner sends nothing, because Notify
  // returns 0 for a null window.
  Notify(GetWindow(dialog, GW_OWNER), kNoticeHelp, reinterpret_cast<LPARAM>(&record));
}

// Every control of a dialog hears the help key itself; the procedure it had
// is kept in a property.
const char kHelpProp[] = "conn.help";
// The original procedure is read from the property on each message, so every control forwards to
// its own original procedure.
LRESULT CALLBACK HelpKeyProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropA(control, kHelpProp));
  // F1 is consumed here and never reaches the control's own procedure. The help goes out for the
  // control's parent dialog.
  if (message == WM_KEYDOWN && wParam == VK_F1) {
    SendHelp(GetParent(control));
    return 0;
  }
  // WM_NCDESTROY is a window's last message. The original procedure and the property are put back
  // first, and the message is still forwarded below so the original procedure can finish its own
  // teardown.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemovePropA(control, kHelpProp);
  }
  // Without a stored procedure, default window handling stands in.
  return previous ? CallWindowProcA(previous, control, message, wParam, lParam)
                  : DefWindowProcA(control, message, wParam, lParam);
}
// Swaps in HelpKeyProc and keeps the procedure it replaced under the help property. Returning TRUE
// lets the enumeration go on. EnumChildWindows also visits nested descendants, so controls inside
// child windows hear F1 too.
BOOL CALLBACK HearHelpKey(HWND control, LPARAM) {
  auto previous = SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HelpKeyProc));
  SetPropA(control, kHelpProp, reinterpret_cast<HANDLE>(previous));
  return TRUE;
}
// Called from each modal dialog's WM_INITDIALOG once its controls exist. A control subclassed
// again afterwards, as BoxProc does with its input line, ends up forwarding to HelpKeyProc.
void HelpKeyForControls(HWND dialog) { EnumChildWindows(dialog, HearHelpKey, 0); }

// The end the dialogs' OK and Cancel share: OK takes the dialog's result
// from `accept` (which stores what the dialog edited), Cancel ends it with
// `cancelled`; other commands are left to the dialog.
template <class Accept>
INT_PTR EndOnOkOrCancel(HWND dialog, WPARAM wParam, Accept accept, INT_PTR cancelled = 0) {
  // Returns TRUE to tell the dialog manager that the command was handled. The accept callback runs
  // only on IDOK, and its value becomes the dialog's return. Cancel ends the dialog with
  // cancelled, which is 0 unless a caller passes something else.
  switch (LOWORD(wParam)) {
    case IDOK: EndDialog(dialog, accept()); return TRUE;
    case IDCANCEL: EndDialog(dialog, cancelled); return TRUE;
    default: return FALSE;
  }
}

// ---------------------------------------------------------------- password

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Modal password prompt. Its result is 1 on OK and 0 on Cancel, and on OK the prompt's buffer
  // receives the typed text.
  switch (message) {
    case WM_INITDIALOG: {
      // The prompt comes from PasswordDialog and must stay alive for the whole modal loop, since
      // OK writes into its buffer.
      auto* prompt = reinterpret_cast<ConnPrompt*>(lParam);
      SetContext(dialog, prompt);
      HelpKeyForControls(dialog);
      // A null or empty title keeps the template's caption.
      if (prompt->title && *prompt->title) SetWindowTextA(dialog, prompt->title);
      SetDlgItemTextA(dialog, IDC_CON_PROMPT, prompt->prompt ? prompt->prompt : "");
      // A maximum of 0 shows neither edit (shown = 0). Otherwise the hidden flag chooses the
      // secret control over the plain entry control, and the unused one is hidden and disabled so
      // it can neither take focus nor be read.
      int shown = prompt->maximum == 0 ? 0 : prompt->hidden ? IDC_CON_SECRET : IDC_CON_ENTRY;
      for (int id : {IDC_CON_ENTRY, IDC_CON_SECRET}) {
        ShowWindow(GetDlgItem(dialog, id), id == shown ? SW_SHOW : SW_HIDE);
        EnableWindow(GetDlgItem(dialog, id), id == shown);
        SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, prompt->maximum, 0);
      }
      Centre(dialog, true);
      // After SetFocus, returning FALSE stops the dialog manager from moving focus to its own
      // default. When no edit is shown, TRUE lets it pick the first tab stop.
      if (shown) {
        SetFocus(GetDlgItem(dialog, shown));
        return FALSE;
      }
      return TRUE;
    }
    case WM_COMMAND:
      return EndOnOkOrCancel(dialog, wParam, [&] {
        auto* prompt = Context<ConnPrompt>(dialog);
        if (prompt && prompt->buffer && prompt->maximum) {
          int id = prompt->hidden ? IDC_CON_SECRET : IDC_CON_ENTRY;
          // The buffer must hold maximum + 1 bytes. For example, a maximum of 8 copies up to 8
          // characters plus the terminator. A null buffer or a zero maximum copies nothing, yet OK
          // still ends with 1.
          GetDlgItemTextA(dialog, id, prompt->buffer, int(prompt->maximum) + 1);
        }
        return 1;
      });
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// ---------------------------------------------------------------- picker

struct PickContext {
  ConnSession* session;
  // The INI file the picker lists and whose active connection OK sets. It is borrowed from
  // PickActiveDialog's caller for the length of the modal loop.
  const char* iniFile;
};

INT_PTR CALLBACK PickProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* pick = reinterpret_cast<PickContext*>(lParam);
      SetContext(dialog, pick);
      HelpKeyForControls(dialog);
      HWND list = GetDlgItem(dialog, IDC_CON_SESSIONS);
      // The returned linked list belongs to this code and is freed with ConnFreeList once the rows
      // are inserted.
      ConnListEntry* entries = ConnListConnections(pick->iniFile, pick->iniFile);
      int active = -1;
      // The list is in reverse key order; the dialog shows the file's order.
      for (ConnListEntry* e = entries; e; e = e->next) {
        // Inserting each name at index 0 reverses the list. Example: the entries C, B, A become
        // the rows A, B, C.
        SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(e->name));
        // The active index follows the tried entry as later insertions push it down. With C tried
        // in the example above, active goes 0, then 1, then 2, which is C's final row. When
        // several entries are tried, the last one met in the list wins.
        if (active >= 0) ++active;
        if (e->tried) active = 0;
      }
      ConnFreeList(entries);
      // With no tried entry the first row is chosen. An empty list leaves nothing selected, and OK
      // then only returns IDOK.
      SendMessageA(list, LB_SETCURSEL, WPARAM(active >= 0 ? active : 0), 0);
      Centre(dialog, false);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // A double-click on a row acts as OK.
      if (id == IDC_CON_SESSIONS && HIWORD(wParam) == LBN_DBLCLK) id = IDOK;
      return EndOnOkOrCancel(
          dialog, WPARAM(id),
          [&] {
            auto* pick = Context<PickContext>(dialog);
            HWND list = GetDlgItem(dialog, IDC_CON_SESSIONS);
            LRESULT chosen = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (chosen != LB_ERR) {
              // The extra byte holds GetText's terminator. c_str() stops at that terminator, so
              // the trailing NUL never reaches ConnSetActive.
              std::string name(size_t(SendMessageA(list, LB_GETTEXTLEN, WPARAM(chosen), 0)) + 1, '\0');
              SendMessageA(list, LB_GETTEXT, WPARAM(chosen), reinterpret_cast<LPARAM>(&name[0]));
              // The chosen name becomes the INI file's active connection. The dialog ends with
              // IDOK either way, and Cancel ends with IDCANCEL.
              ConnSetActive(name.c_str(), pick->iniFile);
            }
            return IDOK;
          },
          IDCANCEL);
    }
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// ---------------------------------------------------------------- LAN port

constexpr int kSpeedChoices = 2, kDataBitChoices = 3, kParityChoices = 4;

// A choice list of the toolbox into a combo box, the row whose text is
// `current` chosen.
void FillChoices(HWND dialog, int id, PortObject* port, int kind, const std::string& current) {
  // Fills the combo from ChoiceList and keeps each row's item number as its item data. The row
  // whose text matches current under SameText1252 becomes the selection, and with no match nothing
  // is selected.
  HWND combo = GetDlgItem(dialog, id);
  uint16_t count = 0;
  ChoiceRow* rows = ChoiceList(port, kind, &count);
  for (uint16_t i = 0; rows && i < count; ++i) {
    LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rows[i].text));
    SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(rows[i].item));
    if (SameText1252(rows[i].text, current.c_str())) SendMessageA(combo, CB_SETCURSEL, WPARAM(at), 0);
  }
  // The rows block is freed through ZrtMemFree, which takes the address of the pointer.
  void* block = rows;
  ZrtMemFree(&block);
}

// Returns the text of the selected row, or an empty string when nothing is selected.
std::string ChosenText(HWND dialog, int id) {
  HWND combo = GetDlgItem(dialog, id);
  LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return std::string();
  // The buffer is sized to ChoiceRow::text because every row came from a ChoiceRow. A row's text
  // therefore always fits.
  char text[sizeof ChoiceRow::text] = {};
  SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
  return text;
}

// LAN port dialog over the session's own port settings. OK writes straight into s->settings.port,
// and Cancel leaves them alone.
INT_PTR CALLBACK LanProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* s = reinterpret_cast<ConnSession*>(lParam);
      SetContext(dialog, s);
      HelpKeyForControls(dialog);
      const PortSettings& p = s->settings.port;
      auto* port = static_cast<PortObject*>(s->port);
      // portName may fill its whole array without a terminator, so strnlen bounds the copy.
      SetDlgItemTextA(dialog, IDC_CON_LAN_PORT,
                      std::string(p.portName, strnlen(p.portName, sizeof p.portName)).c_str());
      // The numbers are matched as decimal text. A speed of 9600 selects the row reading "9600",
      // and a value with no matching row leaves the combo empty.
      FillChoices(dialog, IDC_CON_LAN_SPEED, port, kSpeedChoices, std::to_string(p.speed));
      FillChoices(dialog, IDC_CON_LAN_BITS, port, kDataBitChoices, std::to_string(p.dataBits));
      FillChoices(dialog, IDC_CON_LAN_PARITY, port, kParityChoices,
                  std::string(p.parityName, strnlen(p.parityName, sizeof p.parityName)));
      Centre(dialog, false);
      return TRUE;
    }
    case WM_COMMAND:
      return EndOnOkOrCancel(dialog, wParam, [&] {
        PortSettings& p = Context<ConnSession>(dialog)->settings.port;
        std::string speed = ChosenText(dialog, IDC_CON_LAN_SPEED), bits = ChosenText(dialog, IDC_CON_LAN_BITS);
        // An empty choice keeps the stored value. Otherwise the row's leading digits are parsed,
        // so "19200" stores 19200.
        if (!speed.empty()) p.speed = int32_t(strtoul(speed.c_str(), nullptr, 10));
        if (!bits.empty()) p.dataBits = int32_t(strtoul(bits.c_str(), nullptr, 10));
        LRESULT parity = SendDlgItemMessageA(dialog, IDC_CON_LAN_PARITY, CB_GETCURSEL, 0, 0);
        if (parity != CB_ERR) {
          std::string name = ChosenText(dialog, IDC_CON_LAN_PARITY);
          // Clearing first leaves the bytes after the name zero, so the name compares the same way
          // byte by byte each time.
          memset(p.parityName, 0, sizeof p.parityName);
          CopyBounded(p.parityName, sizeof p.parityName, name.c_str());
          // The parity keeps both its row text and the item number that ChoiceList gave the row.
          p.parityIndex = int32_t(SendDlgItemMessageA(dialog, IDC_CON_LAN_PARITY, CB_GETITEMDATA, WPARAM(parity), 0));
        }
        return 1;
      });
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// ---------------------------------------------------------------- telephony line

INT_PTR CALLBACK TapiLineProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The list is borrowed from TapiLineDialog's caller. const is cast away only so the pointer
      // can be stored as the dialog's property, and the rows are only read.
      auto* list = reinterpret_cast<const TapiModemList*>(lParam);
      SetContext(dialog, const_cast<TapiModemList*>(list));
      HelpKeyForControls(dialog);
      HWND lines = GetDlgItem(dialog, IDC_CON_LINES);
      for (uint32_t i = 0; i < list->count; ++i) {
        const TapiModemRow& row = list->rows[i];
        // Row names are bounded by their array size, since a name may fill it without a
        // terminator.
        std::string name(row.name, strnlen(row.name, sizeof row.name));
        SendMessageA(lines, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      }
      // The first row is preselected. TapiLineDialog opens this dialog only when count > 0, so
      // that row exists.
      SendMessageA(lines, LB_SETCURSEL, 0, 0);
      Centre(dialog, false);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // A double-click on a line acts as OK.
      if (id == IDC_CON_LINES && HIWORD(wParam) == LBN_DBLCLK) id = IDOK;
      return EndOnOkOrCancel(
          dialog, WPARAM(id),
          [&]() -> INT_PTR {
            auto* list = Context<TapiModemList>(dialog);
            LRESULT chosen = SendDlgItemMessageA(dialog, IDC_CON_LINES, LB_GETCURSEL, 0, 0);
            // Rejects a missing selection and any index past count. Either way the result is
            // kNoLineChosen, the same value Cancel returns.
            if (chosen == LB_ERR || uint32_t(chosen) >= list->count) return kNoLineChosen;
            // The dialog's result is the row's device index cut to 16 bits, which TapiLineDialog
            // passes on.
            return uint16_t(list->rows[chosen].deviceIndex);
          },
          kNoLineChosen);
    }
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// ---------------------------------------------------------------- modem

struct ModemContext {
  // The caller's settings, written only when OK is pressed.
  ConnSettings* record;
  // The working copy, which the security subdialog and OK edit. A cancelled dialog discards it.
  ConnSettings copy;
  // Path of the modem database used for both listing and loading.
  const char* database;
  // The last database modem that loaded successfully. OK names the copy after it when a database
  // row is selected.
  std::string currentName;
};

// Locates one text field of ConnSettings for a control: the control id, the field's byte offset
// and its array width.
struct ModemField {
  int id;
  size_t offset, width;
};
// Takes the offset and the width from the member itself, so a change to a field's size carries
// through to its edit limit and copies.
#define MODEM_FIELD(id, member) \
  { id, offsetof(ConnSettings, member), sizeof(ConnSettings::member) }
// ShowModem, GatherModem and ModemProc's edit limits all loop over this table, so one row ties a
// control to its field.
const ModemField kModemFields[] = {
    MODEM_FIELD(IDC_CON_ACK, modemAck),         MODEM_FIELD(IDC_CON_TONE, modemTone),
    MODEM_FIELD(IDC_CON_PULSE, modemPulse),     MODEM_FIELD(IDC_CON_RESET, modemReset),
    MODEM_FIELD(IDC_CON_SUCCESS, modemSuccess), MODEM_FIELD(IDC_CON_FAILURE, modemFailure),
    MODEM_FIELD(IDC_CON_PREFIX, modemPrefix),   MODEM_FIELD(IDC_CON_ESCAPE, modemEscape),
    MODEM_FIELD(IDC_CON_HANGUP, modemHangup),   MODEM_FIELD(IDC_CON_SUFFIX, modemSuffix),
    MODEM_FIELD(IDC_CON_FLOW, modemFlow),       MODEM_FIELD(IDC_CON_INIT, modemInit),
};
#undef MODEM_FIELD

// Byte offset into the settings struct, giving a pointer to the field's first char.
char* FieldOf(ConnSettings& c, const ModemField& f) { return reinterpret_cast<char*>(&c) + f.offset; }

// Each field is bounded by strnlen because it may fill its width without a terminator. Shows any
// settings without changing them, whether the copy or a database modem.
void ShowModem(HWND dialog, ConnSettings& c) {
  for (const ModemField& f : kModemFields) {
    std::string text(FieldOf(c, f), strnlen(FieldOf(c, f), f.width));
    SetDlgItemTextA(dialog, f.id, text.c_str());
  }
  CheckDlgButton(dialog, IDC_CON_SPEAKER, c.speaker ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_CON_EC, c.errorCorrection ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_CON_DC, c.compression ? BST_CHECKED : BST_UNCHECKED);
}

// GetDlgItemTextA with the field's width writes at most width - 1 characters plus a terminator.
// Every field is written whether or not it changed.
void GatherModem(HWND dialog, ConnSettings& c) {
  for (const ModemField& f : kModemFields) GetDlgItemTextA(dialog, f.id, FieldOf(c, f), int(f.width));
  c.speaker = IsDlgButtonChecked(dialog, IDC_CON_SPEAKER) == BST_CHECKED;
  c.errorCorrection = IsDlgButtonChecked(dialog, IDC_CON_EC) == BST_CHECKED;
  c.compression = IsDlgButtonChecked(dialog, IDC_CON_DC) == BST_CHECKED;
}

// The modem's own user id and password, on the modem dialog's copy.
struct ModemSecurityField {
  // The control id, byte offset and width of one of the modem's two security fields, used the same
  // way as in ModemField.
  int id;
  size_t offset, width;
};
const ModemSecurityField kModemSecurityFields[] = {
    {IDC_CON_MDM_USER, offsetof(ConnSettings, modemUserId), sizeof(ConnSettings::modemUserId)},
    {IDC_CON_MDM_PASSWORD, offsetof(ConnSettings, modemPassword), sizeof(ConnSettings::modemPassword)},
};

// Edits the modem dialog's copy, not the caller's record. What it changes reaches the record only
// if the modem dialog then ends with OK.
INT_PTR CALLBACK ModemSecurityProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* c = reinterpret_cast<ConnSettings*>(lParam);
      SetContext(dialog, c);
      HelpKeyForControls(dialog);
      for (const ModemSecurityField& f : kModemSecurityFields) {
        const char* field = reinterpret_cast<const char*>(c) + f.offset;
        // The edit limit leaves one byte of the field for its terminator.
        SendDlgItemMessageA(dialog, f.id, EM_LIMITTEXT, f.width - 1, 0);
        SetDlgItemTextA(dialog, f.id, std::string(field, strnlen(field, f.width)).c_str());
      }
      Centre(dialog, false);
      return TRUE;
    }
    case WM_COMMAND:
      return EndOnOkOrCancel(dialog, wParam, [&] {
        auto* c = Context<ConnSettings>(dialog);
        for (const ModemSecurityField& f : kModemSecurityFields) {
          char* field = reinterpret_cast<char*>(c) + f.offset;
          std::string text = TextOf(GetDlgItem(dialog, f.id));
          // Only the first width - 1 characters of the control count, which is all the field can
          // hold. A field that is unchanged by that measure keeps every byte as it was.
          if (std::string(field, strnlen(field, f.width)) == text.substr(0, f.width - 1)) continue;
          // A changed field is cleared, then the text is copied in within the field's width.
          memset(field, 0, f.width);
          CopyBounded(field, f.width, text.c_str());
        }
        return 1;
      });
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// Modem settings dialog over ModemContext's copy. Row 0 of the combo shows the copy, and the other
// rows load a modem from the database for display.
INT_PTR CALLBACK ModemProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* modem = reinterpret_cast<ModemContext*>(lParam);
      SetContext(dialog, modem);
      HelpKeyForControls(dialog);
      // Each edit leaves room for its field's terminator.
      for (const ModemField& f : kModemFields) SendDlgItemMessageA(dialog, f.id, EM_LIMITTEXT, f.width - 1, 0);
      HWND list = GetDlgItem(dialog, IDC_CON_MODEMS);
      // The first row keeps the record's own strings.
      char* current = LoadStrDup(IDS_CON_CURRENT_MODEM);
      char row[160];
      if (modem->copy.modemName[0]) {
        // Example: the label "Current modem" and the name "Fast56" give the row "Current modem
        // (Fast56)". Without a name, only the label is shown.
        FormatBounded(row, sizeof row, "%s (%s)", current ? current : "", modem->copy.modemName);
      } else {
        FormatBounded(row, sizeof row, "%s", current ? current : "");
      }
      ZrtMemFree(reinterpret_cast<void**>(&current));
      SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
      // A zeroed session used only as ModemList's working record. The dialog's copy is not
      // involved.
      ConnSession lookup = {};
      char* names = ModemList(&lookup, modem->database);
      // The names come packed, each followed by a NUL, and an empty name ends them. For example,
      // "A\0B\0\0" adds A and then B.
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
      // A new row only changes what the controls show. The copy and the record stay as they were
      // until OK.
      if (LOWORD(wParam) == IDC_CON_MODEMS && HIWORD(wParam) == CBN_SELCHANGE && modem) {
        HWND list = GetDlgItem(dialog, IDC_CON_MODEMS);
        LRESULT chosen = SendMessageA(list, CB_GETCURSEL, 0, 0);
        ConnSession lookup = {};
        // The lookup starts from the copy, so a field that ModemLoad does not set keeps the copy's
        // value on screen.
        lookup.settings = modem->copy;
        if (chosen == 0) {
          ShowModem(dialog, modem->copy);
        } else if (chosen != CB_ERR) {
          std::string name(size_t(SendMessageA(list, CB_GETLBTEXTLEN, WPARAM(chosen), 0)) + 1, '\0');
          SendMessageA(list, CB_GETLBTEXT, WPARAM(chosen), reinterpret_cast<LPARAM>(&name[0]));
          // Drops the terminator byte that was added for GetLBText.
          name.resize(strlen(name.c_str()));
          // When the load fails, the controls and currentName stay as they were.
          if (ModemLoad(&lookup, name.c_str(), modem->database)) {
            CopyBounded(lookup.settings.modemName, sizeof lookup.settings.modemName, name.c_str());
            modem->currentName = name;
            ShowModem(dialog, lookup.settings);
          }
        }
        return TRUE;
      }
      // Commands that arrive before the context exists are left to the dialog manager.
      if (!modem) return FALSE;
      // The security subdialog edits the copy directly. The modem fields on screen stay in their
      // controls until OK gathers them.
      if (LOWORD(wParam) == IDC_CON_SECURITY) {
        g_dialogHooks.dialogBox(Instance(), "CONMDMSECUREDLG", dialog, ModemSecurityProc,
                                reinterpret_cast<LPARAM>(&modem->copy));
        return TRUE;
      }
      return EndOnOkOrCancel(dialog, wParam, [&] {
        // OK takes whatever the controls show, even a database modem's values, into the copy.
        GatherModem(dialog, modem->copy);
        // A database row (index above 0) names the copy after currentName. Row 0 keeps the copy's
        // own name.
        if (SendDlgItemMessageA(dialog, IDC_CON_MODEMS, CB_GETCURSEL, 0, 0) > 0)
          CopyBounded(modem->copy.modemName, sizeof modem->copy.modemName, modem->currentName.c_str());
        *modem->record = modem->copy;
        return 1;
      });
    }
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// ---------------------------------------------------------------- status window

// The previous client window and title, kept while the window stands in.
struct StatusContext {
  // Borrowed from ConnStatus's caller. WM_DESTROY gives its window and port back to client.
  ConnSession* session;
  // The session's window before the status window took its place, restored on destroy.
  HWND client;
  // Receives every notice StatusProc does not handle itself: statusOwner when set, otherwise
  // client.
  HWND owner;
  // The client's title before retitling, put back on destroy when retitled is set.
  std::string clientTitle;
  bool retitled = false;
  // Latched by Cancel and cleared by the next poll notice, so one press answers exactly one poll.
  bool cancelPressed = false;
};

// Notices of the status window's own.
enum : unsigned { kNoticeText = 769, kNoticeText2 = 770, kNoticeTapiText = 528, kNoticeGoOn = 512 };

// Modeless status window created by OpenStatusWindow. Unlike the modal dialogs, its controls get
// no F1 subclassing.
INT_PTR CALLBACK StatusProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetContext(dialog, reinterpret_cast<StatusContext*>(lParam));
      Centre(dialog, false);
      return TRUE;
    case WM_COMMAND:
      // Cancel does not close the window. It only sets the flag that the next poll notice reports.
      if (LOWORD(wParam) == IDCANCEL) {
        if (auto* status = Context<StatusContext>(dialog)) status->cancelPressed = true;
        return TRUE;
      }
      return FALSE;
    // Notices sent to the session's window arrive here. A dialog procedure's return value only
    // says whether the message was handled, so the real answer travels through DWLP_MSGRESULT.
    case WM_USER: {
      auto* status = Context<StatusContext>(dialog);
      if (!status) return FALSE;
      LRESULT answer = 0;
      switch (unsigned(wParam)) {
        case kNoticeText:
        case kNoticeText2:
        case kNoticeTapiText:
          // Every text notice replaces the single status line, and a null payload clears it.
          SetDlgItemTextA(dialog, IDC_CON_STATUS, lParam ? reinterpret_cast<const char*>(lParam) : "");
          break;
        case kNoticeGoOn:
        case kNoticeAbortQuestion:
          // A pending Cancel writes 1 into the caller's int32 and clears the latch. Without a
          // pending Cancel, the caller's value stays untouched.
          if (status->cancelPressed && lParam) {
            status->cancelPressed = false;
            *reinterpret_cast<int32_t*>(lParam) = 1;
          }
          break;
        // The prompt notice opens the password dialog owned by the status window. Its 1 or 0 is
        // the answer.
        case kNoticePrompt: answer = PasswordDialog(dialog, reinterpret_cast<ConnPrompt*>(lParam)); break;
        // Cancel is disabled from the link-starting notice until the link-up notice.
        case kNoticeLinkStarting: EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE); break;
        case kNoticeLinkUp: EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE); break;
        // Any other notice is passed to the owner, and the owner's answer is returned. With no
        // owner the answer is 0.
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
        // Each pointer is restored only if it still names this window, so a window set by someone
        // else since then is kept.
        if (status->session->window == dialog) status->session->window = status->client;
        if (auto* port = static_cast<PortObject*>(status->session->port); port && port->client == dialog)
          PortSetWindow(port, status->client, 0);
        if (status->session->statusDialog == dialog) status->session->statusDialog = nullptr;
        // The old title is restored only if it was changed and the client window still exists.
        if (status->retitled && IsWindow(status->client)) SetWindowTextA(status->client, status->clientTitle.c_str());
        // The context was allocated by OpenStatusWindow and belongs to the window, so it is freed
        // here exactly once.
        delete status;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// Creates the modeless status window and installs it as the session's window and status dialog.
// Later notices to the session therefore reach StatusProc until WM_DESTROY hands them back.
HWND OpenStatusWindow(ConnSession* s) {
  auto* status = new StatusContext;
  status->session = s;
  status->client = static_cast<HWND>(s->window);
  status->owner = s->statusOwner ? static_cast<HWND>(s->statusOwner) : status->client;
  // A statusMode of 0 or 1 chooses the full template and retitles the client. Any other mode uses
  // the message-only template and leaves the title alone.
  bool full = s->statusMode == 0 || s->statusMode == 1;
  HWND dialog = CreateDialogParamA(Instance(), full ? "CONSTATUSDLG" : "CONMSGONLYDLG", status->owner, StatusProc,
                                   reinterpret_cast<LPARAM>(status));
  // If creation fails, the context is freed here, since no WM_DESTROY will ever run for it.
  if (!dialog) {
    delete status;
    return nullptr;
  }
  if (full && status->client) {
    char title[256] = {};
    GetWindowTextA(status->client, title, int(sizeof title));
    status->clientTitle = title;
    // Keeps the title up to its first colon. A title without a colon is kept whole, because find
    // returns npos and substr then takes everything.
    std::string before = status->clientTitle.substr(0, status->clientTitle.find(':'));
    char shown[96];
    // At most 35 characters of the prefix and 40 of the connection name. Example: "Mail: Old" with
    // the connection "Office" becomes "Mail: Office", so repeated connections do not pile up
    // prefixes.
    FormatBounded(shown, sizeof shown, "%-.35s: %-.40s", before.c_str(), s->settings.connectionName);
    SetWindowTextA(status->client, shown);
    status->retitled = true;
  }
  ShowWindow(dialog, SW_SHOWNORMAL);
  s->statusDialog = dialog;
  // From here, notices sent to the session's window go to the status window instead of the client.
  s->window = dialog;
  // The line's own news (the telephony and dial-up progress, the polls of a
  // dial's wait) shows here too.
  if (s->port) PortSetWindow(static_cast<PortObject*>(s->port), dialog, 0);
  return dialog;
}

// ---------------------------------------------------------------- connect boxes

constexpr UINT_PTR kPortTimer = 1;
// Once the monitor reaches 895 characters, it is cut back to its last 447 (895 / 2).
constexpr size_t kMonitorKeep = 895;
// Length limit of the input line, which SendInput's buffer and BoxProc's edit limit share.
constexpr int kInputLimit = 128;

struct BoxContext {
  // Borrowed from ConnectBox. It gives the session whose port and capture the box uses.
  ConnectBoxRecord* record;
  // All text received so far, with CR kept and LF still present. ShowMonitor trims it and converts
  // it for display.
  std::string monitor;
  // The input edit's procedure before InputProc replaced it, which is HelpKeyProc once
  // HelpKeyForControls has run. It is restored in WM_DESTROY.
  WNDPROC inputProc = nullptr;
};

void ShowMonitor(HWND dialog, BoxContext* box) {
  // Example: 900 characters erase the first 453, leaving 447. Below 895, nothing is erased.
  if (box->monitor.size() >= kMonitorKeep) box->monitor.erase(0, box->monitor.size() - kMonitorKeep / 2);
  HWND monitor = GetDlgItem(dialog, IDC_CON_MONITOR);
  // The edit control breaks lines at CR LF only.
  std::string shown;
  // LF bytes are dropped and each CR becomes CR LF. "OK\r\n" shows as one line, and "a\nb" shows
  // as "ab".
  for (char c : box->monitor) {
    if (c == '\n') continue;
    if (c == '\r') {
      shown += "\r\n";
    } else {
      shown += c;
    }
  }
  SetWindowTextA(monitor, shown.c_str());
  // Scrolling down by the full line count brings the newest text into view.
  SendMessageA(monitor, EM_LINESCROLL, 0, SendMessageA(monitor, EM_GETLINECOUNT, 0, 0));
}

// Up to 127 bytes a pass, 7 bits each; a NUL or CR ends the pass (the rest
// waits for the next one).
void ReadPort(HWND dialog, BoxContext* box) {
  auto* port = static_cast<PortObject*>(box->record->session->port);
  bool changed = false;
  for (int i = 0; i < 127; ++i) {
    // A value above 0xFF means no byte is waiting, and the pass ends.
    uint16_t got = PortGetChar(port);
    if (got > 0xFF) break;
    // The eighth bit is stripped, so 0xC1 arrives as 'A' (0x41).
    char c = char(got & 0x7F);
    if (c == 0) break;
    box->monitor += c;
    changed = true;
    // The CR itself is kept before the pass stops, so a line shows up complete with its ending.
    if (c == '\r') break;
  }
  // The control is redrawn only when something arrived, so an idle port costs nothing per tick.
  if (changed) ShowMonitor(dialog, box);
}

void SendInput(HWND dialog, BoxContext* box) {
  // Holds kInputLimit characters plus the terminator, matching the edit's limit.
  char line[kInputLimit + 1] = {};
  GetDlgItemTextA(dialog, IDC_CON_INPUT, line, int(sizeof line));
  // Each line goes to the host ending in CR. An empty input sends a lone CR.
  std::string text = std::string(line) + "\r";
  SendRawString(box->record->session, text.c_str());
  SetDlgItemTextA(dialog, IDC_CON_INPUT, "");
}

// The input line sends a control key to the port at once and Enter as Send.
LRESULT CALLBACK InputProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  // The box's context is found through the edit's parent dialog, where BoxProc stored it.
  HWND dialog = GetParent(edit);
  auto* box = Context<BoxContext>(dialog);
  // Without a context the stored procedure is unknown, so the default procedure handles the
  // message.
  if (!box) return DefWindowProcA(edit, message, wParam, lParam);
  if (message == WM_GETDLGCODE)
    return CallWindowProcA(box->inputProc, edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
  if (message == WM_CHAR && wParam == '\r') {
    SendInput(dialog, box);
    return 0;
  }
  // Other control characters, such as Ctrl+C (3), go to the port at once and never enter the edit.
  // Backspace, Tab and Esc (27) keep their usual handling.
  if (message == WM_CHAR && wParam < 32 && wParam != '\b' && wParam != '\t' && wParam != 27) {
    PortPutChar(static_cast<PortObject*>(box->record->session->port), int(wParam));
    return 0;
  }
  return CallWindowProcA(box->inputProc, edit, message, wParam, lParam);
}

// Terminal box. A 100 ms timer copies port input into the monitor, the input line sends text, and
// Continue ends the box with 1 while Cancel ends it with 0.
INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* box = reinterpret_cast<BoxContext*>(lParam);
      SetContext(dialog, box);
      HelpKeyForControls(dialog);
      ConnSession* s = box->record->session;
      // When firstWord is set, the monitor starts with the session's captured bytes (captureCount
      // of them) instead of empty.
      if (box->record->firstWord && s->capture) box->monitor.assign(s->capture, s->captureCount);
      ShowMonitor(dialog, box);
      HWND input = GetDlgItem(dialog, IDC_CON_INPUT);
      SendMessageA(input, EM_LIMITTEXT, kInputLimit, 0);
      // The edit is subclassed after HelpKeyForControls, so InputProc runs first and passes on to
      // HelpKeyProc.
      box->inputProc =
          reinterpret_cast<WNDPROC>(SetWindowLongPtrA(input, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(InputProc)));
      SetTimer(dialog, kPortTimer, 100, nullptr);
      Centre(dialog, true);
      // Returning FALSE keeps the focus on the input line instead of the dialog's default.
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
          // Focus goes back to the input line so typing can continue after Send is clicked.
          SetFocus(GetDlgItem(dialog, IDC_CON_INPUT));
          return TRUE;
        case IDC_CON_CONTINUE: EndDialog(dialog, 1); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
      }
    }
    case WM_DESTROY: {
      // The timer is killed first, so no ReadPort can run after the context is dropped.
      KillTimer(dialog, kPortTimer);
      auto* box = Context<BoxContext>(dialog);
      // The parent's WM_DESTROY comes before its children's destruction. Putting the edit's
      // procedure back here lets HelpKeyProc undo its own subclass at the edit's WM_NCDESTROY.
      if (box && box->inputProc)
        SetWindowLongPtrA(GetDlgItem(dialog, IDC_CON_INPUT), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(box->inputProc));
      DropContext(dialog);
      return FALSE;
    }
    default: return FALSE;
  }
}

// ---------------------------------------------------------------- Ostrel

struct OstrelContext {
  // The caller's settings, overwritten with the copy only on OK.
  ConnSettings* record;
  // Working copy that the dialog shows and gathers into. A cancelled dialog discards it.
  ConnSettings copy;
};

// The control id, byte offset and width of one of the four text fields below.
struct OstrelField {
  int id;
  size_t offset, width;
};
#define OSTREL_FIELD(id, member) \
  { id, offsetof(ConnSettings, member), sizeof(ConnSettings::member) }
// OstrelProc limits, shows and gathers exactly these four fields, each through its offset and
// width.
const OstrelField kOstrelFields[] = {
    OSTREL_FIELD(IDC_CON_OTL_NUMBER, ostrelNumber),
    OSTREL_FIELD(IDC_CON_OTL_PASSWORD, ostrelPassword),
    OSTREL_FIELD(IDC_CON_OTL_ADDRESS, ostrelAddress),
    OSTREL_FIELD(IDC_CON_OTL_INDIVIDUAL, ostrelIndividual),
};
#undef OSTREL_FIELD

// Ostrel settings dialog over OstrelContext's copy. Its result is 1 on OK and 0 on Cancel.
INT_PTR CALLBACK OstrelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* o = reinterpret_cast<OstrelContext*>(lParam);
      SetContext(dialog, o);
      HelpKeyForControls(dialog);
      for (const OstrelField& f : kOstrelFields) {
        const char* field = reinterpret_cast<const char*>(&o->copy) + f.offset;
        // The edit limit leaves room for the field's terminator.
        SendDlgItemMessageA(dialog, f.id, EM_LIMITTEXT, f.width - 1, 0);
        SetDlgItemTextA(dialog, f.id, std::string(field, strnlen(field, f.width)).c_str());
      }
      CheckDlgButton(dialog, IDC_CON_OTL_FOR_MAIL, o->copy.ostrelForMail ? BST_CHECKED : BST_UNCHECKED);
      Centre(dialog, false);
      return TRUE;
    }
    case WM_COMMAND:
      return EndOnOkOrCancel(dialog, wParam, [&] {
        auto* o = Context<OstrelContext>(dialog);
        for (const OstrelField& f : kOstrelFields) {
          char* field = reinterpret_cast<char*>(&o->copy) + f.offset;
          std::string text = TextOf(GetDlgItem(dialog, f.id));
          // A field changes only when its text, cut to width - 1 characters, differs. An unchanged
          // field keeps every byte.
          if (std::string(field, strnlen(field, f.width)) != text.substr(0, f.width - 1)) {
            memset(field, 0, f.width);
            CopyBounded(field, f.width, text.c_str());
          }
        }
        uint32_t forMail = IsDlgButtonChecked(dialog, IDC_CON_OTL_FOR_MAIL) == BST_CHECKED;
        // The flag is written only when it differs, the same change-only rule the text fields
        // follow.
        if (o->copy.ostrelForMail != forMail) o->copy.ostrelForMail = forMail;
        *o->record = o->copy;
        return 1;
      });
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// ---------------------------------------------------------------- settings

const char kNone[] = "[None]";

// Builds a string from a fixed field that may lack a terminator, stopping at width bytes.
std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// Writes a field only when its text changes, so that the change flags (a
// byte comparison of the two copies) see no change where the user made none.
void SetField(char* field, size_t width, const std::string& text) {
  // Example: width 8 with the text "abcdefghij" compares against "abcdefg", the most the field can
  // hold. On a match nothing is written.
  if (Field(field, width) == text.substr(0, width - 1)) return;
  memset(field, 0, width);
  CopyBounded(field, width, text.c_str());
}
// The field's width is taken from the member itself, so callers cannot pass a wrong size.
#define SET_FIELD(settings, member, text) SetField((settings).member, sizeof((settings).member), text)

// Loads a string resource of up to 255 characters. A missing resource gives an empty string.
std::string LoadText(unsigned id) {
  char text[256] = {};
  ZrtLoadStr(id, text, int(sizeof text));
  return text;
}

// The text resource is a format with one %s that argument fills. The caption is a second resource,
// and the result is the pressed button's id.
int Ask(HWND dialog, unsigned textId, unsigned captionId, const std::string& argument, UINT style) {
  std::string format = LoadText(textId);
  char text[512];
  FormatBounded(text, sizeof text, format.c_str(), argument.c_str());
  return MessageBoxA(dialog, text, LoadText(captionId).c_str(), style);
}

// Passing CB_ERR as the index makes GetLBTextLen fail, so "no selection" yields an empty string.
std::string ComboText(HWND combo, LRESULT index) {
  LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
  if (length == CB_ERR) return std::string();
  std::string text(size_t(length) + 1, '\0');
  SendMessageA(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
  // Drops the terminator byte so the string's length is the text's own.
  text.resize(size_t(length));
  return text;
}

// Matches the listPorts hook's callback. list is the port combo passed through as void*, and each
// port keeps its number as item data.
void AddPort(void* list, const char* name, uint32_t data) {
  HWND combo = static_cast<HWND>(list);
  LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // A negative result (CB_ERR or CB_ERRSPACE) means the row was not added, so no data is set.
  if (at >= 0) SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(data));
}

// The port list entry of the port field's text: its item data, or none.
bool PortData(HWND dialog, uint32_t* data) {
  HWND combo = GetDlgItem(dialog, IDC_CON_PORT);
  std::string text = TextOf(combo);
  // CB_FINDSTRINGEXACT searches from the start and ignores case. An empty text never matches.
  LRESULT at = text.empty()
                   ? CB_ERR
                   : SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
  if (at == CB_ERR) return false;
  *data = uint32_t(SendMessageA(combo, CB_GETITEMDATA, WPARAM(at), 0));
  return true;
}

// Returns the selected row's item data, or none when nothing is selected.
LRESULT SelectedData(HWND dialog, int id, LRESULT none) {
  LRESULT at = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  return at == CB_ERR ? none : SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, WPARAM(at), 0);
}

// Names of the INI file's connections in the file's order.
std::vector<std::string> Connections(const char* iniFile) {
  std::vector<std::string> names;
  ConnListEntry* entries = ConnListConnections(iniFile, iniFile);
  for (ConnListEntry* e = entries; e; e = e->next) names.insert(names.begin(), e->name);
  ConnFreeList(entries);
  return names;
}

// Comparison with SameText1252, the same test the settings code uses everywhere to find a
// connection by name.
bool Listed(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (SameText1252(n.c_str(), name.c_str())) return true;
  return false;
}

// The copies start as the session's settings, then take the connection's
// stored ones when the file lists it; a new connection keeps the session's.
bool LoadCopies(ConnSettingsContext* c, const std::string& name) {
  // unchanged and edited are loaded the same way, so a compare right after loading finds no
  // changed keys.
  for (ConnSession* copy : {c->unchanged, c->edited}) {
    copy->settings = c->session->settings;
    // The name is cleared before copying, so no bytes of a longer previous name remain.
    memset(copy->settings.connectionName, 0, sizeof copy->settings.connectionName);
    CopyBounded(copy->settings.connectionName, sizeof copy->settings.connectionName, name.c_str());
    // Only a name the file lists is read from it. A load failure returns false at once, keeping
    // the old connection name.
    if (Listed(Connections(c->iniFile), name) &&
        !ConnLoadSettings(copy, c->iniFile, c->session->sessionName, name.c_str(), c->session->ostrelMode, 0, 0))
      return false;
  }
  // The new name is duplicated before the old one is freed, so a failed duplicate keeps the old
  // name.
  char* connection = StrDup(name.c_str());
  if (!connection) return false;
  ZrtMemFree(reinterpret_cast<void**>(&c->connection));
  c->connection = connection;
  return true;
}

// Frees both sessions and the three strings, then zeroes the whole context. Begin's failure paths
// call it on partly filled contexts.
void FreeContext(ConnSettingsContext* c) {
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
int SaveEdited(ConnSession* s, ConnSettingsContext* c) {
  bool listed = Listed(Connections(c->iniFile), c->connection);
  // One bit per settings key, filled by comparing the two copies.
  uint32_t flags[kSaveWords] = {};
  ConnChangedKeys(c->unchanged->settings, c->edited->settings, flags);
  bool any = false;
  for (uint32_t word : flags) any = any || word;
  int ostrel = c->edited->settings.ostrelEnabled ? 1 : 0;
  // A listed connection with nothing changed writes nothing yet counts as saved, so the session
  // still takes the edited settings.
  int saved = 1;
  if (!listed)
    saved = ConnSaveAll(c->edited, c->iniFile, c->connection, ostrel);
  else if (any)
    saved = ConnSaveSettings(c->edited, c->iniFile, c->connection, flags, ostrel);
  // On failure the edited copy's error moves to the session, and the session keeps its old
  // settings.
  if (!saved) {
    s->error = c->edited->error;
    return 0;
  }
  s->settings = c->edited->settings;
  char* path = StrDup(c->iniFile);
  // The session's INI path is replaced only if the duplicate succeeds. Otherwise it keeps the path
  // it had.
  if (path) {
    ZrtMemFree(reinterpret_cast<void**>(&s->iniFile));
    s->iniFile = path;
  }
  // The baseline moves up to what was saved, so the next Changed or Switch compares against the
  // saved state.
  c->unchanged->settings = c->edited->settings;
  return 1;
}

// Declared ahead because the connection switching below redraws through it.
void ShowCopy(HWND dialog, ConnSettingsContext* c);

// ---------------------------------------------------------------- advanced

struct AdvancedContext {
  // The caller's settings, overwritten with the copy only on OK.
  ConnSettings* record;
  // Working copy, raised to the shortest timeout on open and gathered on OK.
  ConnSettings copy;
};

// A stored logon timeout below this is shown and saved as 30. For example, 10 opens as 30.
constexpr uint16_t kShortestLogonTimeout = 30;

// Keeps each entry's number as item data and selects the row whose number equals current. With no
// match nothing is selected.
void FillNumbered(HWND dialog, int id, const std::vector<CountryListEntry>& list, uint16_t current) {
  HWND combo = GetDlgItem(dialog, id);
  for (const CountryListEntry& e : list) {
    LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.name.c_str()));
    SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(e.number));
    if (e.number == current) SendMessageA(combo, CB_SETCURSEL, WPARAM(at), 0);
  }
}

uint16_t NumberOf(HWND dialog, int id) {
  // Parsing stops at the first non-digit, and a blank field gives 0. The uint16 cast wraps, so
  // 70000 stores 4464.
  return uint16_t(strtoul(TextOf(GetDlgItem(dialog, id)).c_str(), nullptr, 10));
}

INT_PTR CALLBACK AdvancedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* a = reinterpret_cast<AdvancedContext*>(lParam);
      SetContext(dialog, a);
      HelpKeyForControls(dialog);
      ConnSettings& e = a->copy;
      if (e.logonTimeout < kShortestLogonTimeout) e.logonTimeout = kShortestLogonTimeout;
      SendDlgItemMessageA(dialog, IDC_CON_HOSTCMD, EM_LIMITTEXT, sizeof e.hostCommand - 1, 0);
      // Five characters are enough for any uint16 value, up to 65535.
      SendDlgItemMessageA(dialog, IDC_CON_TIMEOUT, EM_LIMITTEXT, 5, 0);
      SendDlgItemMessageA(dialog, IDC_CON_RETRIES, EM_LIMITTEXT, 5, 0);
      SendDlgItemMessageA(dialog, IDC_CON_X121, EM_LIMITTEXT, sizeof e.port.x121Address - 1, 0);
      SetDlgItemTextA(dialog, IDC_CON_HOSTCMD, Field(e.hostCommand, sizeof e.hostCommand).c_str());
      SetDlgItemTextA(dialog, IDC_CON_X121, Field(e.port.x121Address, sizeof e.port.x121Address).c_str());
      SetDlgItemInt(dialog, IDC_CON_TIMEOUT, e.logonTimeout, FALSE);
      SetDlgItemInt(dialog, IDC_CON_RETRIES, e.retries, FALSE);
      CheckDlgButton(dialog, IDC_CON_NOSECURE, e.disableSecureLogin ? BST_CHECKED : BST_UNCHECKED);
      std::string bytes;
      // The country file comes through the readCountryFile hook. If it cannot be read, the
      // built-in lists are used instead.
      CountryLists lists = g_dialogHooks.readCountryFile(&bytes) ? ParseCountryFile(bytes) : BuiltInCountryLists();
      FillNumbered(dialog, IDC_CON_LANGUAGE, lists.languages, e.languageId);
      FillNumbered(dialog, IDC_CON_COUNTRY, lists.countries, e.countryId);
      Centre(dialog, false);
      return TRUE;
    }
    case WM_COMMAND:
      return EndOnOkOrCancel(dialog, wParam, [&] {
        auto* a = Context<AdvancedContext>(dialog);
        ConnSettings& e = a->copy;
        // The host command and the X.121 address use SetField, so unchanged text leaves their
        // bytes untouched.
        SET_FIELD(e, hostCommand, TextOf(GetDlgItem(dialog, IDC_CON_HOSTCMD)));
        e.logonTimeout = NumberOf(dialog, IDC_CON_TIMEOUT);
        e.retries = NumberOf(dialog, IDC_CON_RETRIES);
        SET_FIELD(e.port, x121Address, TextOf(GetDlgItem(dialog, IDC_CON_X121)));
        e.disableSecureLogin = IsDlgButtonChecked(dialog, IDC_CON_NOSECURE) == BST_CHECKED;
        // With no row selected, the language and country keep their current ids.
        e.languageId = uint16_t(SelectedData(dialog, IDC_CON_LANGUAGE, e.languageId));
        e.countryId = uint16_t(SelectedData(dialog, IDC_CON_COUNTRY, e.countryId));
        *a->record = a->copy;
        return 1;
      });
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// ---------------------------------------------------------------- settings

constexpr LRESULT kMethodDialUp = 2;
// The ChoiceList kind that returns the connection methods.
constexpr unsigned kMethodChoices = 7;

// The connection methods this system offers, and the copy's own method
// even when it is not offered, so that showing a connection changes nothing.
void FillMethods(HWND dialog, ConnSettingsContext* c) {
  HWND methods = GetDlgItem(dialog, IDC_CON_METHOD);
  // The combo is emptied each time, since ShowCopy refills it for every connection shown.
  SendMessageA(methods, CB_RESETCONTENT, 0, 0);
  int32_t method = c->edited->settings.port.connectMethod;
  bool listed = false;
  uint16_t count = 0;
  ChoiceRow* rows = ChoiceList(static_cast<PortObject*>(c->session->port), kMethodChoices, &count);
  auto add = [&](const char* text, uint16_t item) {
    LRESULT at = SendMessageA(methods, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(methods, CB_SETITEMDATA, WPARAM(at), LPARAM(item));
    // Selects the row whose item equals the copy's method and notes that it was offered.
    if (item == method) {
      SendMessageA(methods, CB_SETCURSEL, WPARAM(at), 0);
      listed = true;
    }
  };
  for (uint16_t i = 0; rows && i < count; ++i) add(rows[i].text, rows[i].item);
  void* block = rows;
  ZrtMemFree(&block);
  // A method from 0 to 2 that the system does not offer is still added under its resource name,
  // IDS_CON_METHODS + method. Any other unoffered method leaves nothing selected.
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
  // The dial type defaults to 0 when nothing is selected. A port whose item data is kPortDirect
  // counts as type 2.
  LRESULT type = SelectedData(dialog, IDC_CON_DIALTYPE, 0);
  uint32_t data = 0;
  if (PortData(dialog, &data) && data == kPortDirect) type = 2;
  // Types 2 and 3 are not dialled, so they need no phone number and no modem button.
  bool dialled = type != 2 && type != 3;
  bool winsock = IsDlgButtonChecked(dialog, IDC_CON_WINSOCK) == BST_CHECKED;
  bool dialUp = winsock && SelectedData(dialog, IDC_CON_METHOD, 0) == kMethodDialUp;
  bool ok = !TextOf(GetDlgItem(dialog, IDC_CON_USERID)).empty() &&
            (!dialled || !TextOf(GetDlgItem(dialog, IDC_CON_PHONE)).empty() || dialUp);
  EnableWindow(GetDlgItem(dialog, IDOK), ok);
  for (int id : {IDC_CON_METHOD, IDC_CON_DUNENTRY, IDC_CON_OURPHONE, IDC_CON_DUNPHONE})
    EnableWindow(GetDlgItem(dialog, id), winsock);
  EnableWindow(GetDlgItem(dialog, IDC_CON_PHONE),
               !(winsock && IsDlgButtonChecked(dialog, IDC_CON_DUNPHONE) == BST_CHECKED));
  EnableWindow(GetDlgItem(dialog, IDC_CON_MODEM), dialled);
  std::string port = TextOf(GetDlgItem(dialog, IDC_CON_PORT));
  bool lan = !port.empty() && (port[0] == 'I' || port[0] == 'i');
  SetDlgItemTextA(dialog, IDC_CON_PORTSETUP, LoadText(lan ? IDS_CON_LAN : IDS_CON_TELE).c_str());
  // COM ports and an empty port have no set-up, so the button is disabled for them.
  EnableWindow(GetDlgItem(dialog, IDC_CON_PORTSETUP), !port.empty() && port[0] != 'C' && port[0] != 'c');
  ShowWindow(GetDlgItem(dialog, IDC_CON_OSTREL), c->edited->settings.ostrelEnabled ? SW_SHOW : SW_HIDE);
  // Delete needs at least one connection row. FillConnections always adds the current one, so the
  // button is enabled whenever the list was filled.
  EnableWindow(GetDlgItem(dialog, IDC_CON_DELETE),
               SendDlgItemMessageA(dialog, IDC_CON_CONNECTION, CB_GETCOUNT, 0, 0) > 0);
}

void FillConnections(HWND dialog, ConnSettingsContext* c) {
  HWND list = GetDlgItem(dialog, IDC_CON_CONNECTION);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  std::vector<std::string> names = Connections(c->iniFile);
  // A new connection that the file does not list yet still gets a row, so it can be shown and
  // selected.
  if (!Listed(names, c->connection)) names.push_back(c->connection);
  for (const std::string& n : names) SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  SendMessageA(list, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(c->connection));
  HWND alternate = GetDlgItem(dialog, IDC_CON_ALTERNATE);
  SendMessageA(alternate, CB_RESETCONTENT, 0, 0);
  // "[None]" comes first in the alternate list. The current connection is offered there too, and
  // OK rejects choosing it.
  SendMessageA(alternate, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNone));
  for (const std::string& n : names) SendMessageA(alternate, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
}

void ShowCopy(HWND dialog, ConnSettingsContext* c) {
  const ConnSettings& e = c->edited->settings;
  FillConnections(dialog, c);
  std::string alternate = Field(e.alternateName, sizeof e.alternateName);
  HWND alternates = GetDlgItem(dialog, IDC_CON_ALTERNATE);
  // An alternate that is empty or not listed is shown as [None].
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
  // A dialTapiThroughDun flag that is set checks IDC_CON_OURPHONE. Gather reads it back the same
  // way.
  CheckRadioButton(dialog, IDC_CON_OURPHONE, IDC_CON_DUNPHONE,
                   e.port.dialTapiThroughDun ? IDC_CON_OURPHONE : IDC_CON_DUNPHONE);
  // The port list, with the saved port marked absent when the list lacks it.
  HWND ports = GetDlgItem(dialog, IDC_CON_PORT);
  SendMessageA(ports, CB_RESETCONTENT, 0, 0);
  // The ports come from the listPorts hook. By default these are COM1 to COM4, with data 0 to 3.
  g_dialogHooks.listPorts(AddPort, ports);
  // A winsock connection shows its winsock comm type in the port field, and any other shows the
  // port name.
  std::string port = e.commTypeWinsock ? Field(e.winsockCommType, sizeof e.winsockCommType)
                                       : Field(e.port.portName, sizeof e.port.portName);
  // A saved port missing from the list is added with kPortNotPresent, so selecting or saving it
  // brings up the absent-port warning.
  if (!port.empty() &&
      SendMessageA(ports, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(port.c_str())) == CB_ERR)
    AddPort(ports, port.c_str(), kPortNotPresent);
  SendMessageA(ports, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(port.c_str()));
  // Sets the combo's edit text directly, so the field also shows the port when the selection
  // fails.
  SetWindowTextA(ports, port.c_str());
  char speed[16];
  FormatBounded(speed, sizeof speed, "%lu", static_cast<unsigned long>(uint32_t(e.port.speed)));
  SetDlgItemTextA(dialog, IDC_CON_SPEED, speed);
  HWND types = GetDlgItem(dialog, IDC_CON_DIALTYPE);
  SendMessageA(types, CB_RESETCONTENT, 0, 0);
  // Adds the four dial types from consecutive string resources, with item data 0 to 3. The row
  // equal to connectionType is selected.
  for (unsigned type = 0; type < 4; ++type) {
    std::string text = LoadText(IDS_CON_DIAL_TYPES + type);
    LRESULT at = SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(types, CB_SETITEMDATA, WPARAM(at), LPARAM(type));
    if (type == e.connectionType) SendMessageA(types, CB_SETCURSEL, WPARAM(at), 0);
  }
  // Runs last, once every control it reads has been filled.
  UpdateButtons(dialog);
}

// The controls into the edited copy.
void Gather(HWND dialog, ConnSettingsContext* c) {
  ConnSettings& e = c->edited->settings;
  auto text = [&](int id) { return TextOf(GetDlgItem(dialog, id)); };
  // SetField writes only fields whose text changed, so untouched fields leave no change flags.
  SET_FIELD(e, userId, text(IDC_CON_USERID));
  SET_FIELD(e, password, text(IDC_CON_PASSWORD));
  SET_FIELD(e, userName, text(IDC_CON_USERNAME));
  // An empty network field keeps the stored network name.
  if (!text(IDC_CON_NETWORK).empty()) SET_FIELD(e, networkName, text(IDC_CON_NETWORK));
  SET_FIELD(e, alternateName,
            ComboText(GetDlgItem(dialog, IDC_CON_ALTERNATE),
                      SendDlgItemMessageA(dialog, IDC_CON_ALTERNATE, CB_GETCURSEL, 0, 0)));
  // An empty alternate is stored as [None]. Nothing selected reads as empty.
  if (e.alternateName[0] == 0) SET_FIELD(e, alternateName, kNone);
  uint32_t winsock = IsDlgButtonChecked(dialog, IDC_CON_WINSOCK) == BST_CHECKED;
  if (e.commTypeWinsock != winsock) e.commTypeWinsock = winsock;
  std::string port = text(IDC_CON_PORT);
  if (winsock) {
    // With winsock on, the port text is stored as the winsock comm type and the port name becomes
    // "WINSOCK".
    SET_FIELD(e, winsockCommType, port);
    // Only COM1 to COM8 name a port index.
    if (port.size() == 4 && StartsWithNoCase(port.c_str(), "COM") && port[3] >= '1' && port[3] <= '8')
      e.port.portIndex = port[3] - '1';
    SET_FIELD(e.port, portName, "WINSOCK");
  } else {
    SET_FIELD(e.port, portName, port);
  }
  int32_t speed = int32_t(strtoul(text(IDC_CON_SPEED).c_str(), nullptr, 10));
  if (e.port.speed != speed) e.port.speed = speed;
  SET_FIELD(e, phone, text(IDC_CON_PHONE));
  // The phone text also goes into the telephony number, so both stay the same.
  SET_FIELD(e.port, tapiNumber, text(IDC_CON_PHONE));
  int32_t method = int32_t(SelectedData(dialog, IDC_CON_METHOD, 0));
  if (e.port.connectMethod != method) e.port.connectMethod = method;
  SET_FIELD(e.port, dunEntry, text(IDC_CON_DUNENTRY));
  uint32_t data = 0;
  // A direct port forces connection type 2 and returns early. The phone radio and the dial type
  // keep their stored values.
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
  // Any port except one marked absent counts as Yes without asking. A marked port asks Yes, No or
  // Cancel with its name.
  if (!PortData(dialog, &data) || data != kPortNotPresent) return IDYES;
  return Ask(dialog, IDS_CON_PORT_ABSENT_SAVE, IDS_CON_PORT_ABSENT_SAVE_CAPTION,
             TextOf(GetDlgItem(dialog, IDC_CON_PORT)), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
}

// Changed in a way a save would write.
bool Changed(HWND dialog, ConnSettingsContext* c) {
  // Gather writes the controls into the edited copy first, so this call also updates that copy.
  Gather(dialog, c);
  uint32_t flags[kSaveWords] = {};
  ConnChangedKeys(c->unchanged->settings, c->edited->settings, flags);
  for (uint32_t word : flags)
    if (word) return true;
  return false;
}

// Asks for a new connection name into the std::string that AddConnection passes as the context. OK
// returns IDOK, and Cancel returns IDCANCEL.
INT_PTR CALLBACK NewNameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetContext(dialog, reinterpret_cast<void*>(lParam));
      HelpKeyForControls(dialog);
      // The limit matches the name array of a listed connection, less its terminator.
      SendDlgItemMessageA(dialog, IDC_CON_NEWNAME, EM_LIMITTEXT, sizeof(ConnListEntry::name) - 1, 0);
      Centre(dialog, false);
      return TRUE;
    case WM_COMMAND:
      return EndOnOkOrCancel(
          dialog, wParam,
          [&] {
            *Context<std::string>(dialog) = TextOf(GetDlgItem(dialog, IDC_CON_NEWNAME));
            return IDOK;
          },
          IDCANCEL);
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// Switching to another connection first offers to save the changes made to
// this one.
void Switch(HWND dialog, ConnSettingsContext* c, const std::string& name) {
  // The save offer appears only if there are changes. No drops them, and the next connection's
  // copies are then loaded over them.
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
  // Names already in the file or in the combo are refused. The combo also holds an unsaved new
  // connection, and the match ignores case.
  if (Listed(Connections(c->iniFile), name) ||
      SendDlgItemMessageA(dialog, IDC_CON_CONNECTION, CB_FINDSTRINGEXACT, WPARAM(-1),
                          reinterpret_cast<LPARAM>(name.c_str())) != CB_ERR) {
    MessageBoxA(dialog, LoadText(IDS_CON_EXISTS).c_str(), TextOf(dialog).c_str(), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // LoadCopies gives a name the file lacks the session's settings, so a new connection starts from
  // those.
  Switch(dialog, c, name);
}

void DeleteConnection(HWND dialog, ConnSettingsContext* c) {
  std::string name = c->connection;
  if (Ask(dialog, IDS_CON_DELETE, IDS_CON_DELETE_CAPTION, name, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // A connection the file does not list is only dropped from view. If the file deletion fails, the
  // dialog stays on the connection.
  if (Listed(Connections(c->iniFile), name) && !ConnDeleteConnection(c->session, name.c_str(), c->iniFile)) return;
  std::vector<std::string> left = Connections(c->iniFile);
  // The first remaining connection is shown next. With none left, the same name is shown again as
  // a new, unsaved connection.
  LoadCopies(c, left.empty() ? name : left.front());
  ShowCopy(dialog, c);
}

// Main settings dialog over a ConnSettingsContext. OK saves the edited copy and ends with
// SaveEdited's result, and Cancel ends with 0.
INT_PTR CALLBACK SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* c = reinterpret_cast<ConnSettingsContext*>(lParam);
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
      for (const auto& l : limits) SendDlgItemMessageA(dialog, l.id, EM_LIMITTEXT, l.width - 1, 0);
      // The port combo is limited by winsockCommType, the field its text goes to when winsock is
      // on.
      SendDlgItemMessageA(dialog, IDC_CON_PORT, CB_LIMITTEXT, sizeof e.winsockCommType - 1, 0);
      ShowCopy(dialog, c);
      Centre(dialog, false);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* c = Context<ConnSettingsContext>(dialog);
      if (!c) return FALSE;
      int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case IDOK: {
          // OK is honoured only while UpdateButtons has it enabled, whatever sent the command.
          if (!IsWindowEnabled(GetDlgItem(dialog, IDOK))) return TRUE;
          std::string alternate = ComboText(GetDlgItem(dialog, IDC_CON_ALTERNATE),
                                            SendDlgItemMessageA(dialog, IDC_CON_ALTERNATE, CB_GETCURSEL, 0, 0));
          // A connection cannot name itself as its alternate. The dialog stays open with a
          // warning.
          if (SameText1252(alternate.c_str(), c->connection)) {
            MessageBoxA(dialog, LoadText(IDS_CON_ALTERNATE_IS_SELF).c_str(), TextOf(dialog).c_str(),
                        MB_OK | MB_ICONEXCLAMATION);
            return TRUE;
          }
          // A port the list marked absent: Yes saves, No leaves without
          // saving, Cancel stays.
          switch (PortQuestion(dialog)) {
            case IDCANCEL: return TRUE;
            case IDNO: EndDialog(dialog, 0); return TRUE;
            default: break;
          }
          Gather(dialog, c);
          // 1 when the save succeeds and 0 when it fails. RunSettings turns this into its own
          // result.
          EndDialog(dialog, SaveEdited(c->session, c));
          return TRUE;
        }
        // Cancel discards only unsaved edits. A save accepted earlier while switching connections
        // stays saved.
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_CON_ADD: AddConnection(dialog, c); return TRUE;
        case IDC_CON_DELETE: DeleteConnection(dialog, c); return TRUE;
        case IDC_CON_OSTREL:
          // Gathers first so the subdialog copies the current controls. Its OK then writes into
          // the edited settings.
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
        case IDC_CON_PORTSETUP: {
          // LAN... for a port beginning with "I", the speed it sets shown
          // here; Tele... chooses the telephony line among the data modems.
          Gather(dialog, c);
          ConnSettings& e = c->edited->settings;
          if (e.port.portName[0] == 'I' || e.port.portName[0] == 'i') {
            // LanDialog edits the edited session's port. On OK, the speed it chose is shown in the
            // speed field.
            if (LanDialog(dialog, c->edited)) SetDlgItemInt(dialog, IDC_CON_SPEED, UINT(e.port.speed), FALSE);
            return TRUE;
          }
          // TapiLineDialog returns kNoLineChosen for a null or empty list, and the block is freed
          // afterwards either way.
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
          return TRUE;
        }
        case IDC_CON_CONNECTION:
          if (code == CBN_SELCHANGE) {
            HWND list = GetDlgItem(dialog, IDC_CON_CONNECTION);
            std::string name = ComboText(list, SendMessageA(list, CB_GETCURSEL, 0, 0));
            // Selecting the connection already shown does nothing.
            if (!name.empty() && !SameText1252(name.c_str(), c->connection)) Switch(dialog, c, name);
          }
          return TRUE;
        case IDC_CON_PORT:
          if (code == CBN_SELCHANGE) {
            HWND ports = GetDlgItem(dialog, IDC_CON_PORT);
            LRESULT at = SendMessageA(ports, CB_GETCURSEL, 0, 0);
            std::string name = ComboText(ports, at);
            // The edit text is synced with the chosen row, since PortData and UpdateButtons read
            // the text.
            SetWindowTextA(ports, name.c_str());
            if (at != CB_ERR && uint32_t(SendMessageA(ports, CB_GETITEMDATA, WPARAM(at), 0)) == kPortNotPresent)
              Ask(dialog, IDS_CON_PORT_ABSENT, IDS_CON_PORT_ABSENT_CAPTION, name, MB_OK | MB_ICONEXCLAMATION);
          }
          // Typed changes and selections both refresh the buttons, because the port decides the
          // modem, set-up and OK states.
          if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) UpdateButtons(dialog);
          return TRUE;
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
        // Check boxes and radio buttons send clicks, so any command from them refreshes the
        // buttons.
        case IDC_CON_DUNPHONE: UpdateButtons(dialog); return TRUE;
        default: return FALSE;
      }
    }
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// Begin loads the copies, and the dialog saves on its own OK. End is then told nothing was
// accepted, so it only frees the context. The result is 1 only after a successful save.
int RunSettings(ConnSession* s, HWND owner, const char* resource, const char* connection, const char* iniFile,
                const char* modemDatabase) {
  ConnSettingsContext c = {};
  if (!ConnSettingsBegin(s, nullptr, connection, iniFile, modemDatabase, &c)) return 0;
  INT_PTR result = g_dialogHooks.dialogBox(Instance(), resource, owner, SettingsProc, reinterpret_cast<LPARAM>(&c));
  ConnSettingsEnd(s, &c, 0);
  return result == 1 ? 1 : 0;
}

}  // namespace

// Default behind g_dialogHooks.dialogBox. It runs the template modally and returns its result.
INT_PTR DefaultDialogBox(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param) {
  return DialogBoxParamA(module, name, owner, proc, param);
}
// Default port list of COM1 to COM4 with data 0 to 3. This matches the portIndex that Gather
// derives from "COM1" to "COM8". Returns the count, 4.
int DefaultListPorts(void (*add)(void* list, const char* name, uint32_t data), void* list) {
  for (uint32_t i = 0; i < 4; ++i) {
    char name[8];
    FormatBounded(name, sizeof name, "COM%u", unsigned(i + 1));
    add(list, name, i);
  }
  return 4;
}
bool DefaultReadCountryFile(std::string* bytes) {
  char directory[MAX_PATH] = {};
  ToolboxServiceDir(directory, int(sizeof directory));
  std::string path = directory;
  // A separator is added only when the directory lacks one, so "C:\svc" and "C:\svc\" give the
  // same path.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += "support\\country.dat";
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  // The output is cleared only once the file is open, so a missing file leaves bytes untouched.
  bytes->clear();
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) bytes->append(chunk, got);
  // A read error makes the result false even though part of the file was appended.
  bool whole = !ferror(f);
  fclose(f);
  return whole;
}
// Starts with the defaults. Replacing a member changes how every dialog here is run or filled.
DialogHooks g_dialogHooks = kDefaultDialogHooks;

extern "C" {

int ZRTAPI PasswordDialog(HWND owner, ConnPrompt* prompt) {
  // A null prompt returns 0 without showing anything. Otherwise the result is 1 only for OK.
  if (!prompt) return 0;
  return g_dialogHooks.dialogBox(Instance(), "CONPASSWORDDLG", owner, PasswordProc, reinterpret_cast<LPARAM>(prompt)) ==
                 1
             ? 1
             : 0;
}

INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Exported entry for the password procedure, for callers that run the template themselves.
  return PasswordProc(dialog, message, wParam, lParam);
}

int ZRTAPI PickActiveDialog(ConnSession* s, HWND owner, const char* iniFile) {
  // A missing or empty INI name sets the session's error when there is a session and returns 0.
  if (!iniFile || !*iniFile) {
    if (s) s->error = kConnErrIniFile;
    return 0;
  }
  PickContext pick{s, iniFile};
  // Returns the picker's raw result: IDOK or IDCANCEL.
  return int(g_dialogHooks.dialogBox(Instance(), "CONPICKSESSION", owner, PickProc, reinterpret_cast<LPARAM>(&pick)));
}

int ZRTAPI ModemDialog(HWND owner, ConnSettings* record, const char* database) {
  if (!record) return 0;
  ModemContext modem;
  modem.record = record;
  // The dialog works on a copy, so the record changes only when ModemProc's OK copies back.
  modem.copy = *record;
  // Without a database name, "modem.db" is used.
  modem.database = database && *database ? database : "modem.db";
  // The record's warning flag shows the same dialog with a word of caution.
  const char* resource = record->dialogFlag ? "CONMODEMWARNDLG" : "CONMODEMDLG";
  return g_dialogHooks.dialogBox(Instance(), resource, owner, ModemProc, reinterpret_cast<LPARAM>(&modem)) == 1 ? 1 : 0;
}

INT_PTR CALLBACK ModemDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return ModemProc(dialog, message, wParam, lParam);
}

INT_PTR CALLBACK PickActiveDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PickProc(dialog, message, wParam, lParam);
}

// One entry for the whole status window: null text closes it, empty text does nothing, and any
// other text creates the window if needed and shows the text.
int ZRTAPI ConnStatus(ConnSession* s, const char* text) {
  if (!s) return 0;
  HWND dialog = static_cast<HWND>(s->statusDialog);
  // A stale handle whose window is gone is treated as no window.
  if (dialog && !IsWindow(dialog)) dialog = nullptr;
  if (!text) {
    if (!dialog) return 0;
    DestroyWindow(dialog);
    return 1;
  }
  // Empty text returns 1 without opening a window.
  if (!*text) return 1;
  if (!dialog) dialog = OpenStatusWindow(s);
  if (!dialog) return 0;
  // The text goes through StatusProc's own text notice, the same path as text from other senders.
  SendMessageA(dialog, WM_USER, kNoticeText, reinterpret_cast<LPARAM>(text));
  return 1;
}

INT_PTR CALLBACK ConnStatusProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return StatusProc(dialog, message, wParam, lParam);
}

int ZRTAPI LanDialog(HWND owner, ConnSession* s) {
  if (!s || (s->settings.port.portName[0] != 'I' && s->settings.port.portName[0] != 'i')) return 0;
  return g_dialogHooks.dialogBox(Instance(), "CONINT14DLG", owner, LanProc, reinterpret_cast<LPARAM>(s)) == 1 ? 1 : 0;
}

INT_PTR CALLBACK LanDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return LanProc(dialog, message, wParam, lParam);
}

uint16_t ZRTAPI TapiLineDialog(HWND owner, const TapiModemList* list) {
  // No list or no rows means no line, and nothing is shown.
  if (!list || list->count == 0) return kNoLineChosen;
  return uint16_t(
      g_dialogHooks.dialogBox(Instance(), "CONTAPILINEDLG", owner, TapiLineProc, reinterpret_cast<LPARAM>(list)));
}

INT_PTR CALLBACK TapiLineDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return TapiLineProc(dialog, message, wParam, lParam);
}

int ZRTAPI ConnectBox(HWND owner, ConnectBoxRecord* record) {
  // A record without a session returns 0, since the box reads that session's port and capture.
  if (!record || !record->session) return 0;
  BoxContext box;
  box.record = record;
  const char* name = record->kind == kConnectBoxDialer ? "CONDIALERCONNECTBOX" : "CONMANUALCONNECTBOX";
  // The result is stored on the record and returned: 1 for Continue, 0 for Cancel.
  record->result = g_dialogHooks.dialogBox(Instance(), name, owner, BoxProc, reinterpret_cast<LPARAM>(&box)) == 1;
  return int(record->result);
}

int ZRTAPI OstrelDialog(HWND owner, ConnSettings* record) {
  if (!record) return 0;
  OstrelContext o;
  o.record = record;
  // The dialog works on a copy, so the record changes only on OK.
  o.copy = *record;
  return g_dialogHooks.dialogBox(Instance(), "CONOTLDLG", owner, OstrelProc, reinterpret_cast<LPARAM>(&o)) == 1 ? 1 : 0;
}

INT_PTR CALLBACK OstrelDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return OstrelProc(dialog, message, wParam, lParam);
}

int AdvancedDialog(HWND owner, ConnSettings* record) {
  if (!record) return 0;
  AdvancedContext a;
  a.record = record;
  // The dialog works on a copy, so the record changes only on OK.
  a.copy = *record;
  return g_dialogHooks.dialogBox(Instance(), "CONMOREDLG", owner, AdvancedProc, reinterpret_cast<LPARAM>(&a)) == 1 ? 1
                                                                                                                   : 0;
}

INT_PTR CALLBACK AdvancedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return AdvancedProc(dialog, message, wParam, lParam);
}

int ZRTAPI ConnSettingsBegin(ConnSession* s, void*, const char* connection, const char* iniFile,
                             const char* modemDatabase, ConnSettingsContext* context) {
  if (!s || !context) return 0;
  *context = ConnSettingsContext{};
  if (!iniFile || !*iniFile) {
    s->error = kConnErrIniFile;
    return 0;
  }
  if (!connection || !*connection) {
    // A missing connection name reports kNoticeMadeUpSections as the session's error.
    s->error = kNoticeMadeUpSections;
    return 0;
  }
  ConnSettingsContext& c = *context;
  c.session = s;
  // Two sessions on the caller's window: the baseline and the copy the dialog edits.
  c.unchanged = ConnCreate(s->window);
  c.edited = ConnCreate(s->window);
  c.iniFile = StrDup(iniFile);
  // Without a modem database name, "modem.db" is used.
  c.modemDatabase = StrDup(modemDatabase && *modemDatabase ? modemDatabase : "modem.db");
  if (!c.unchanged || !c.edited || !c.iniFile || !c.modemDatabase) {
    FreeContext(&c);
    s->error = kConnErrMemory;
    return 0;
  }
  if (!LoadCopies(&c, connection)) {
    // The error comes from the edited copy first, then the baseline. With neither set, it is
    // reported as a memory error.
    s->error = c.edited->error ? c.edited->error : c.unchanged->error;
    if (!s->error) s->error = kConnErrMemory;
    FreeContext(&c);
    return 0;
  }
  return 1;
}

int ZRTAPI ConnSettingsEnd(ConnSession* s, ConnSettingsContext* context, int accepted) {
  if (!context) return 0;
  // Saves only when accepted with a session and an edited copy. It always frees the context, which
  // leaves it zeroed.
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
  // Controls are gathered only after Yes or an unmarked port, then the edits are saved with
  // SaveEdited's result.
  Gather(dialog, context);
  return SaveEdited(s, context);
}

INT_PTR CALLBACK ConnSettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return SettingsProc(dialog, message, wParam, lParam);
}

int ZRTAPI ConnSettingsDialog(ConnSession* s, HWND owner, const char* loadFirst, const char* connection,
                              const char* iniFile, const char* modemDatabase) {
  if (!s) return 0;
  // loadFirst is read into the session before Begin copies the session's settings, so a connection
  // the file lacks starts from it.
  if (loadFirst && *loadFirst && iniFile && *iniFile &&
      !ConnLoadSettings(s, iniFile, s->sessionName, loadFirst, s->ostrelMode, 0, 0))
    return 0;
  // The settings template. ConnSignupDialog runs the same flow with its own template.
  return RunSettings(s, owner, "CONYTRSETDLG", connection, iniFile, modemDatabase);
}

int ZRTAPI ConnSignupDialog(ConnSession* s, HWND owner, const char* connection, const char* iniFile,
                            const char* modemDatabase) {
  if (!s) return 0;
  // Same flow as ConnSettingsDialog without the preload, using the sign-up template.
  return RunSettings(s, owner, "CONSIGNUPSETDLG", connection, iniFile, modemDatabase);
}

}  // extern "C"

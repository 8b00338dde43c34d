// The line dialogs: a LAN port's line settings and the telephony line chosen
// among the data modems.
#include "conn_dialogs.h"

#include "conn_dialog_ids.h"
#include "conn_dialog_parts.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/text1252.h"
#include "internal.h"
#include "port/tapi.h"

using namespace conndlg;

namespace {

// ---------------------------------------------------------------- LAN port

constexpr int kSpeedChoices = 2, kDataBitChoices = 3, kParityChoices = 4;

// A choice list of the toolbox into a combo box, the row whose text is
// `current` chosen.
void FillChoices(HWND dialog, int id, PortObject* port, int kind, const std::string& current) {
  // ChoiceList hands back its rows and puts their number in `count`. A null block leaves the combo
  // empty, and the block is freed below once every row is in the combo.
  HWND combo = GetDlgItem(dialog, id);
  uint16_t count = 0;
  ChoiceRow* rows = ChoiceList(port, kind, &count);
  for (uint16_t i = 0; rows && i < count; ++i) {
    // CB_ADDSTRING returns the index the row landed at, which in a sorted combo need not be `i`.
    // The item data and the selection therefore use `at`.
    LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rows[i].text));
    SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(rows[i].item));
    // Texts are compared with SameText1252. When no row matches, nothing is selected; when several
    // match, the last one stays selected.
    if (SameText1252(rows[i].text, current.c_str())) SendMessageA(combo, CB_SETCURSEL, WPARAM(at), 0);
  }
  void* block = rows;
  ZrtMemFree(&block);
}

std::string ChosenText(HWND dialog, int id) {
  HWND combo = GetDlgItem(dialog, id);
  LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // No selection gives an empty string, which AcceptLan reads as leaving that setting alone.
  if (at == CB_ERR) return std::string();
  // The buffer is as wide as a choice row's text, the widest text FillChoices puts in these
  // combos.
  char text[sizeof ChoiceRow::text] = {};
  SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
  return text;
}

INT_PTR OnInitLan(HWND dialog, ConnSession* s) {
  SetContext(dialog, s);
  HelpKeyForControls(dialog);
  const PortSettings& p = s->settings.port;
  auto* port = static_cast<PortObject*>(s->port);
  // The port name may fill its whole array with no terminator, so strnlen bounds the copy.
  SetDlgItemTextA(dialog, IDC_CON_LAN_PORT, std::string(p.portName, strnlen(p.portName, sizeof p.portName)).c_str());
  // Numbers are matched as decimal text: a speed of 9600 selects the row whose text is "9600".
  FillChoices(dialog, IDC_CON_LAN_SPEED, port, kSpeedChoices, std::to_string(p.speed));
  FillChoices(dialog, IDC_CON_LAN_BITS, port, kDataBitChoices, std::to_string(p.dataBits));
  FillChoices(dialog, IDC_CON_LAN_PARITY, port, kParityChoices,
              std::string(p.parityName, strnlen(p.parityName, sizeof p.parityName)));
  Centre(dialog, false);
  // TRUE leaves the default focus to the dialog manager.
  return TRUE;
}

INT_PTR AcceptLan(HWND dialog) {
  PortSettings& p = Context<ConnSession>(dialog)->settings.port;
  std::string speed = ChosenText(dialog, IDC_CON_LAN_SPEED), bits = ChosenText(dialog, IDC_CON_LAN_BITS);
  // Text is turned back into a number, so "9600" becomes 9600. An empty choice keeps the old speed
  // or data bits.
  if (!speed.empty()) p.speed = int32_t(strtoul(speed.c_str(), nullptr, 10));
  if (!bits.empty()) p.dataBits = int32_t(strtoul(bits.c_str(), nullptr, 10));
  LRESULT parity = SendDlgItemMessageA(dialog, IDC_CON_LAN_PARITY, CB_GETCURSEL, 0, 0);
  if (parity != CB_ERR) {
    std::string name = ChosenText(dialog, IDC_CON_LAN_PARITY);
    // Zeroing first leaves no old bytes after the new terminator.
    memset(p.parityName, 0, sizeof p.parityName);
    CopyBounded(p.parityName, sizeof p.parityName, name.c_str());
    // The parity index is the chosen row's item data, the `item` that FillChoices stored with it.
    p.parityIndex = int32_t(SendDlgItemMessageA(dialog, IDC_CON_LAN_PARITY, CB_GETITEMDATA, WPARAM(parity), 0));
  }
  return 1;
}

// ---------------------------------------------------------------- telephony line

INT_PTR OnInitTapiLine(HWND dialog, const TapiModemList* list) {
  // The list is only read, here and in AcceptTapiLine; the const_cast just lets it pass through
  // SetContext.
  SetContext(dialog, const_cast<TapiModemList*>(list));
  HelpKeyForControls(dialog);
  HWND lines = GetDlgItem(dialog, IDC_CON_LINES);
  // Rows go in in the list's order. AcceptTapiLine maps the chosen row number straight back to
  // list->rows, so the two orders must stay the same.
  for (uint32_t i = 0; i < list->count; ++i) {
    const TapiModemRow& row = list->rows[i];
    std::string name(row.name, strnlen(row.name, sizeof row.name));
    SendMessageA(lines, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  // The first line is preselected, so OK has a line to return unless the selection is cleared.
  SendMessageA(lines, LB_SETCURSEL, 0, 0);
  Centre(dialog, false);
  return TRUE;
}

INT_PTR AcceptTapiLine(HWND dialog) {
  auto* list = Context<TapiModemList>(dialog);
  LRESULT chosen = SendDlgItemMessageA(dialog, IDC_CON_LINES, LB_GETCURSEL, 0, 0);
  // No selection, or a row past the list's end, gives kNoLineChosen.
  if (chosen == LB_ERR || uint32_t(chosen) >= list->count) return kNoLineChosen;
  // The dialog's result is the chosen modem's device index cut to 16 bits, not its row number.
  return uint16_t(list->rows[chosen].deviceIndex);
}

// A double click on a line is OK.
INT_PTR OnTapiLineCommand(HWND dialog, int id, int code) {
  if (id == IDC_CON_LINES && code == LBN_DBLCLK) id = IDOK;
  // kNoLineChosen is passed as the last argument, the same value TapiLineDialog's callers read as
  // no line.
  return EndOnOkOrCancel(dialog, WPARAM(id), AcceptTapiLine, kNoLineChosen);
}

}  // namespace

extern "C" {

INT_PTR CALLBACK LanDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // lParam carries the session that LanDialog passed to dialogBox.
    case WM_INITDIALOG: return OnInitLan(dialog, reinterpret_cast<ConnSession*>(lParam));
    case WM_COMMAND: return EndOnOkOrCancel(dialog, wParam, AcceptLan);
    // The context set at WM_INITDIALOG is dropped as the dialog goes; FALSE lets default
    // processing run.
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

int ZRTAPI LanDialog(HWND owner, ConnSession* s) {
  // Only ports whose name begins with "I" or "i" get this dialog. Any other port, or a null
  // session, returns 0 without showing it.
  if (!s || (s->settings.port.portName[0] != 'I' && s->settings.port.portName[0] != 'i')) return 0;
  // Any result but 1 comes back as 0.
  return g_dialogHooks.dialogBox(Instance(), "CONINT14DLG", owner, LanDialogProc, reinterpret_cast<LPARAM>(s)) == 1 ? 1
                                                                                                                    : 0;
}

INT_PTR CALLBACK TapiLineDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitTapiLine(dialog, reinterpret_cast<const TapiModemList*>(lParam));
    case WM_COMMAND: return OnTapiLineCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

uint16_t ZRTAPI TapiLineDialog(HWND owner, const TapiModemList* list) {
  // A null or empty list returns kNoLineChosen without opening the dialog, which OnPortSetup
  // relies on.
  if (!list || list->count == 0) return kNoLineChosen;
  // The dialog's result, a device index or kNoLineChosen, is returned as a 16-bit value.
  return uint16_t(
      g_dialogHooks.dialogBox(Instance(), "CONTAPILINEDLG", owner, TapiLineDialogProc, reinterpret_cast<LPARAM>(list)));
}

}  // extern "C"

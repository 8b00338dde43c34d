// The control's modal dialogs: each procedure fills its fields from the
// window, checks them on OK and leaves the answer in the call's record; the
// asking front ends then apply it through the same calls a host makes.
#include "wrx/wrx_block.h"
#include "core/dlg_items.h"
#include "core/text1252.h"
#include "wrx/wrx_dlgmodel.h"
#include "wrx/wrx_paramodel.h"
#include "wrx/wrx_styles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// What a dialog hands back beside its end value.
struct Answer {
  // Three integer slots whose meaning each dialog sets for itself. Some asking functions seed
  // results[0] before the dialog opens (the picture's font index, the style kind, the object id),
  // and the procedure reads it on WM_INITDIALOG.
  int32_t results[3] = {0, 0, 0};
  std::string text, text2;
  std::vector<int32_t> positions;  // tab stops listed by the tab dialogs
  // Starts at 1. The section dialog sets 2 only when landscape is checked and printer view is on,
  // so answering that dialog outside printer view always leaves 1.
  int32_t orientation = 1;
  // AskObjectAttrib fills this from ObjectLook before the dialog opens. The attribute dialog then
  // edits it in place, and the caller copies it out only when the dialog ends with 1.
  WrxObjectLook look{};  // the object dialogs' drawing object
};

// The record every procedure gets with WM_INITDIALOG.
struct DialogParam {
  // The window the procedures read their starting values from. The table and page dialogs also
  // write their results straight into it instead of into the answer.
  WrxWindow* w;
  // Points at an Answer on the asking function's stack. It stays valid because DialogBoxParamA is
  // modal and returns only after the dialog has ended.
  Answer* answer;
};

// Reads the pointer Bind stored in the dialog's DWLP_USER slot. That slot is zero until
// WM_INITDIALOG stores the record.
DialogParam* Param(HWND dialog) { return reinterpret_cast<DialogParam*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

bool Metric(const WrxWindow* w) { return (w->flags & WRXF_METRIC) != 0; }

// Beeps through the hook and moves focus to the offending field without a message box. Callers
// return TRUE right after, so the dialog stays open for another try.
void Refuse(HWND dialog, int id) {
  g_wrxHooks.beep(MB_OK);
  SetFocus(GetDlgItem(dialog, id));
}

// Shows the text for an error code with the dialog as owner, so the box is modal over the dialog
// rather than over the control window.
void MessageInDialog(HWND dialog, int code, const char* title) {
  g_wrxHooks.messageBox(dialog, WrxErrorText(code), title, MB_OK);
}

// Takes the record on WM_INITDIALOG; false for every other message before it.
bool Bind(HWND dialog, UINT msg, LPARAM lp) {
  // The lp of WM_INITDIALOG is the DialogParam pointer that Ask passes through CallDialogBox.
  // Storing it first makes Param work in the init handler that runs next.
  if (msg == WM_INITDIALOG) SetWindowLongPtrA(dialog, DWLP_USER, lp);
  return Param(dialog) != nullptr;
}

const wrxfmt::WrxParaRecord* CursorParaRecord(WrxWindow* w) {
  // The clamp keeps the index inside 0..lineCount-1 when curLine is out of range. This needs at
  // least one line, since std::clamp requires its low bound not to exceed its high bound.
  const int32_t p = w->lines[std::clamp(w->curLine, 0, w->lineCount - 1)]->para;
  // A negative or too-large paragraph index gives null rather than an out-of-range read. Index 0
  // counts as a real paragraph here, unlike cells and rows, where 0 means none.
  return p >= 0 && size_t(p) < w->paras.size() ? &w->paras[size_t(p)] : nullptr;
}

// The record the paragraph dialogs show: the edited paragraph style's while
// one is edited (their answers change it), else the one record of the
// highlighted lines; false when those use several.
bool ShownParaRecord(WrxWindow* w, wrxfmt::WrxParaRecord* out) {
  // While a paragraph style is edited, its record is shown whatever is highlighted.
  if (EditingParaStyle(w)) {
    *out = EditedStylePara(w);
    return true;
  }
  if (w->hilight) {
    const int32_t first = std::clamp(std::min(w->hlFirstLine, w->hlLastLine), 0, w->lineCount - 1);
    const int32_t last = std::clamp(std::max(w->hlFirstLine, w->hlLastLine), 0, w->lineCount - 1);
    // Each line is compared with the first highlighted line. The first mismatch returns false and
    // leaves *out untouched, so the spacing fields stay blank and the border boxes show undecided.
    for (int32_t i = first + 1; i <= last; ++i)
      if (w->lines[i]->para != w->lines[first]->para) return false;
  }
  // When all highlighted lines share one paragraph, the record shown is still taken from the
  // cursor line, not from the first highlighted line.
  const wrxfmt::WrxParaRecord* r = CursorParaRecord(w);
  if (r) *out = *r;
  return r != nullptr;
}

// The stops the tab dialogs list: the edited paragraph style's, else the
// cursor paragraph's.
wrxpara::WrxTab CursorTabs(WrxWindow* w) {
  // With no style edited, the cursor paragraph's tab id is used. No paragraph record at all counts
  // as tab id 0.
  const int32_t tabId = EditingParaStyle(w) ? EditedStylePara(w).tabId
                                            : (CursorParaRecord(w) ? CursorParaRecord(w)->tabId : 0);
  // Id 0 and ids beyond the table both give a default-constructed WrxTab.
  if (tabId <= 0 || size_t(tabId) >= w->tabs.size()) return wrxpara::WrxTab{};
  return wrxpara::TabFromRecord(w->tabs[size_t(tabId)]);
}

INT_PTR ZoomInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  // A zoom of 0 is shown as 100.
  SetDlgItemInt(dialog, WRX_IDC_ZOOM, UINT(p->w->zoom ? p->w->zoom : 100), FALSE);
  return TRUE;
}

INT_PTR ZoomCommand(HWND dialog, WPARAM wp) {
  // Cancel ends with -1, which AskZoom treats as no change. OK ends with the percent itself, so
  // the end value doubles as the answer and the Answer record stays unused.
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, -1), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  int percent;
  // CheckDlgNumber has already shown its message and focused the field on failure, so the dialog
  // just stays open.
  if (!CheckDlgNumber(dialog, WRX_IDC_ZOOM, &percent)) return TRUE;
  // ZoomAccepted decides the allowed range. A refused value only beeps and refocuses the field.
  if (!wrxdlg::ZoomAccepted(percent)) return Refuse(dialog, WRX_IDC_ZOOM), TRUE;
  EndDialog(dialog, percent);
  return TRUE;
}

INT_PTR CALLBACK ZoomProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return ZoomInitDialog(dialog);
    case WM_COMMAND: return ZoomCommand(dialog, wp);
    default: return FALSE;
  }
}

INT_PTR JumpCommand(HWND dialog, WPARAM wp) {
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, -1), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  int line;
  if (!CheckDlgNumber(dialog, WRX_IDC_JUMP_LINE, &line)) return TRUE;
  // Negative line numbers become 0 here. Only Cancel ends with -1, which AskJump turns into 0
  // without jumping.
  EndDialog(dialog, std::max(line, 0));
  return TRUE;
}

INT_PTR CALLBACK JumpProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND: return JumpCommand(dialog, wp);
    default: return FALSE;
  }
}

INT_PTR SearchInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  // The 38-character limit on the edit matches the substr(0, 38) applied on OK.
  SendDlgItemMessageA(dialog, WRX_IDC_SEARCH_TEXT, EM_LIMITTEXT, 38, 0);
  SetDlgItemTextA(dialog, WRX_IDC_SEARCH_TEXT, p->w->searchText.c_str());
  // The case box mirrors the 16 bit of searchFlags. AskSearch keeps that bit across searches while
  // resetting the others.
  CheckDlgButton(dialog, WRX_IDC_SEARCH_CASE, (p->w->searchFlags & 16) ? BST_CHECKED : BST_UNCHECKED);
  // The direction always opens on the whole-text button, whatever was picked last time.
  CheckRadioButton(dialog, WRX_IDC_SEARCH_ENTIRE, WRX_IDC_SEARCH_BACKWARD, WRX_IDC_SEARCH_ENTIRE);
  return TRUE;
}

INT_PTR SearchCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  // Cancel ends with 0. AskSearch also treats an empty search text as cancelled, even after OK.
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  p->answer->text = DlgItemString(dialog, WRX_IDC_SEARCH_TEXT).substr(0, 38);
  // The case box becomes the flag value 16 or 0, and the direction becomes one of the letters 'E',
  // 'F' or 'B'. AskSearch passes both on to SearchParam.
  p->answer->results[0] = IsDlgButtonChecked(dialog, WRX_IDC_SEARCH_CASE) == BST_CHECKED ? 16 : 0;
  p->answer->results[1] = IsDlgButtonChecked(dialog, WRX_IDC_SEARCH_ENTIRE)    ? 'E'
                          : IsDlgButtonChecked(dialog, WRX_IDC_SEARCH_FORWARD) ? 'F'
                                                                               : 'B';
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK SearchProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return SearchInitDialog(dialog);
    case WM_COMMAND: return SearchCommand(dialog, wp);
    default: return FALSE;
  }
}

INT_PTR ReplaceInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  SendDlgItemMessageA(dialog, WRX_IDC_REPLACE_FIND, EM_LIMITTEXT, 38, 0);
  SendDlgItemMessageA(dialog, WRX_IDC_REPLACE_WITH, EM_LIMITTEXT, 38, 0);
  // The block button is preselected whenever any highlight exists.
  CheckRadioButton(dialog, WRX_IDC_REPLACE_WHOLE, WRX_IDC_REPLACE_BLOCK,
                   p->w->hilight ? WRX_IDC_REPLACE_BLOCK : WRX_IDC_REPLACE_WHOLE);
  return TRUE;
}

INT_PTR ReplaceCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  const bool inBlock = IsDlgButtonChecked(dialog, WRX_IDC_REPLACE_BLOCK) == BST_CHECKED;
  // The block scope is accepted only for hilight values 1 and 2. Any other value shows message 83,
  // moves focus to the block button and keeps the dialog open.
  if (inBlock && p->w->hilight != 1 && p->w->hilight != 2) {
    MessageInDialog(dialog, 83, "");
    SetFocus(GetDlgItem(dialog, WRX_IDC_REPLACE_BLOCK));
    return TRUE;
  }
  p->answer->text = DlgItemString(dialog, WRX_IDC_REPLACE_FIND).substr(0, 38);
  p->answer->text2 = DlgItemString(dialog, WRX_IDC_REPLACE_WITH).substr(0, 38);
  // results[0] holds the confirm box as 1 or 0 and results[1] the block scope. AskReplace passes
  // them to ReplaceParam in that order.
  p->answer->results[0] = IsDlgButtonChecked(dialog, WRX_IDC_REPLACE_CONFIRM) == BST_CHECKED;
  p->answer->results[1] = inBlock;
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK ReplaceProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return ReplaceInitDialog(dialog);
    case WM_COMMAND: return ReplaceCommand(dialog, wp);
    default: return FALSE;
  }
}

INT_PTR TableInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  // Values of 0 or less fall back to 3 rows and 2 columns. The dialog otherwise reopens with the
  // last accepted size, since OK stores it in the window.
  SetDlgItemInt(dialog, WRX_IDC_TABLE_ROWS, UINT(p->w->tableRows > 0 ? p->w->tableRows : 3), FALSE);
  SetDlgItemInt(dialog, WRX_IDC_TABLE_COLUMNS, UINT(p->w->tableColumns > 0 ? p->w->tableColumns : 2), FALSE);
  return TRUE;
}

INT_PTR TableCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  // Both fields are range-checked before either is stored: rows 1 to 999, columns 1 to 30. A
  // failing field keeps the dialog open with nothing changed.
  if (!CheckDlgRange(dialog, 'I', WRX_IDC_TABLE_ROWS, 1, 999) ||
      !CheckDlgRange(dialog, 'I', WRX_IDC_TABLE_COLUMNS, 1, 30))
    return TRUE;
  // The size goes into the window rather than the answer. AskTable reads tableRows and
  // tableColumns back from there.
  p->w->tableRows = int32_t(GetDlgItemInt(dialog, WRX_IDC_TABLE_ROWS, nullptr, TRUE));
  p->w->tableColumns = int32_t(GetDlgItemInt(dialog, WRX_IDC_TABLE_COLUMNS, nullptr, TRUE));
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK TableProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return TableInitDialog(dialog);
    case WM_COMMAND: return TableCommand(dialog, wp);
    default: return FALSE;
  }
}

INT_PTR ParaSpaceInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  // When the highlighted lines use several paragraphs, every field is left as the dialog template
  // has it.
  if (wrxfmt::WrxParaRecord r; ShownParaRecord(p->w, &r)) {
    // Stored values are shown divided by 20, so a spaceBefore of 240 shows as 12. AskParaSpacing
    // multiplies by 20 again.
    SetDlgItemInt(dialog, WRX_IDC_SPACE_BEFORE, UINT(r.spaceBefore / 20), TRUE);
    SetDlgItemInt(dialog, WRX_IDC_SPACE_AFTER, UINT(r.spaceAfter / 20), TRUE);
    // A negative line spacing marks exact spacing. It is shown as its magnitude with the exact box
    // checked, so -480 shows as 24 checked.
    SetDlgItemInt(dialog, WRX_IDC_LINE_SPACING, UINT(std::abs(r.lineSpacing) / 20), TRUE);
    CheckDlgButton(dialog, WRX_IDC_EXACT_SPACING, r.lineSpacing < 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  return TRUE;
}

INT_PTR ParaSpaceCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  int before, after, spacing;
  if (!CheckDlgNumber(dialog, WRX_IDC_SPACE_BEFORE, &before) || !CheckDlgNumber(dialog, WRX_IDC_SPACE_AFTER, &after) ||
      !CheckDlgNumber(dialog, WRX_IDC_LINE_SPACING, &spacing))
    return TRUE;
  p->answer->results[0] = before;
  p->answer->results[1] = after;
  // The exact box turns the number negative again. For example, 24 checked becomes -24 here and
  // -480 in AskParaSpacing, which round-trips the stored value.
  p->answer->results[2] = IsDlgButtonChecked(dialog, WRX_IDC_EXACT_SPACING) == BST_CHECKED ? -spacing : spacing;
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK ParaSpaceProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return ParaSpaceInitDialog(dialog);
    case WM_COMMAND: return ParaSpaceCommand(dialog, wp);
    default: return FALSE;
  }
}

std::vector<uint8_t> SpecialChars(const WrxWindow* w) {
  // Copies the whole markers array, then the paragraph-end and cell-end bytes. The list goes to
  // FootnoteValid with each part of the footnote.
  std::vector<uint8_t> specials(w->markers, w->markers + sizeof w->markers);
  specials.push_back(w->paraEnd);
  specials.push_back(w->cellEnd);
  return specials;
}

INT_PTR FootnoteInitDialog(HWND dialog) {
  SendDlgItemMessageA(dialog, WRX_IDC_FOOTNOTE_MARKER, EM_LIMITTEXT, 10, 0);
  // Both limits match the substr lengths applied on OK: 10 for the marker and 2036 for the note.
  SendDlgItemMessageA(dialog, WRX_IDC_FOOTNOTE_TEXT, EM_LIMITTEXT, 2036, 0);
  CheckDlgButton(dialog, WRX_IDC_FOOTNOTE_RAISED, BST_CHECKED);
  return TRUE;
}

INT_PTR FootnoteCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  const std::string marker = DlgItemString(dialog, WRX_IDC_FOOTNOTE_MARKER).substr(0, 10),
                    note = DlgItemString(dialog, WRX_IDC_FOOTNOTE_TEXT).substr(0, 2036);
  const std::vector<uint8_t> specials = SpecialChars(p->w);
  // Each part is checked on its own, so focus can go to the part that failed. If the marker
  // passes, the note is the one that failed.
  if (!wrxdlg::FootnoteValid(marker, "", specials) || !wrxdlg::FootnoteValid("", note, specials)) {
    MessageInDialog(dialog, 2, "");
    SetFocus(GetDlgItem(dialog,
                        wrxdlg::FootnoteValid(marker, "", specials) ? WRX_IDC_FOOTNOTE_TEXT : WRX_IDC_FOOTNOTE_MARKER));
    return TRUE;
  }
  // An empty marker passes the validity check but is then refused with a beep.
  if (marker.empty()) return Refuse(dialog, WRX_IDC_FOOTNOTE_MARKER), TRUE;
  p->answer->text = marker;
  p->answer->text2 = note;
  // The raised box is passed on as 16 or 0 and reaches FootnoteParam as a DWORD.
  p->answer->results[0] = IsDlgButtonChecked(dialog, WRX_IDC_FOOTNOTE_RAISED) == BST_CHECKED ? 16 : 0;
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK FootnoteProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return FootnoteInitDialog(dialog);
    case WM_COMMAND: return FootnoteCommand(dialog, wp);
    default: return FALSE;
  }
}

INT_PTR ParaBoxInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  wrxfmt::WrxParaRecord r;
  const bool shared = ShownParaRecord(p->w, &r);
  // The six boxes have consecutive ids from WRX_IDC_BORDER_TOP, and kBorderBits[i] is the flag bit
  // for box i. When the highlighted lines use several paragraphs, every box shows undecided.
  for (int i = 0; i < 6; ++i)
    CheckDlgButton(dialog, WRX_IDC_BORDER_TOP + i,
                   !shared                              ? BST_INDETERMINATE
                   : (r.flags & wrxdlg::kBorderBits[i]) ? BST_CHECKED
                                                        : BST_UNCHECKED);
  // Shading is shown divided by 100, and only when one record is shared. Otherwise the field keeps
  // its template text.
  if (shared) SetDlgItemInt(dialog, WRX_IDC_PARA_SHADING, UINT(r.shading / 100), FALSE);
  return TRUE;
}

INT_PTR ParaBoxCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  const int id = LOWORD(wp);
  // Clicks on the six boxes are handled here so a box only alternates between checked and
  // unchecked. An undecided box reads as BST_INDETERMINATE, so it becomes unchecked and never
  // returns to undecided.
  if (id >= WRX_IDC_BORDER_TOP && id <= WRX_IDC_BORDER_THICK && HIWORD(wp) == BN_CLICKED) {
    // A click on an undecided box decides it: unchecked first.
    CheckDlgButton(dialog, id, IsDlgButtonChecked(dialog, id) == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
  }
  if (id == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (id != IDOK) return FALSE;
  wrxdlg::BoxState states[6];
  for (int i = 0; i < 6; ++i) {
    const UINT s = IsDlgButtonChecked(dialog, WRX_IDC_BORDER_TOP + i);
    states[i] = s == BST_CHECKED ? wrxdlg::kChecked : s == BST_UNCHECKED ? wrxdlg::kUnchecked : wrxdlg::kUndecided;
  }
  // BorderMasks turns the three-way states into two masks, results[0] and results[1], which
  // ParaBoxParam receives in that order.
  wrxdlg::BorderMasks(states, &p->answer->results[0], &p->answer->results[1]);
  // Shading is passed on as trimmed text, not a number, so a blank field arrives as an empty
  // string.
  p->answer->text = TrimmedBlanks(DlgItemString(dialog, WRX_IDC_PARA_SHADING).substr(0, 2048));
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK ParaBoxProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return ParaBoxInitDialog(dialog);
    case WM_COMMAND: return ParaBoxCommand(dialog, wp);
    default: return FALSE;
  }
}

void ShowTabStop(HWND dialog, const wrxpara::WrxTab& t, int index) {
  int kind = 0, leader = 0;
  // An index of -1, or one past the stops, shows a left stop with no leader. SetTabInitDialog uses
  // -1 to show that default before anything is picked.
  if (index >= 0 && index < t.count) kind = t.kinds[index], leader = t.leaders[index];
  // The four kind buttons have consecutive ids from WRX_IDC_TAB_LEFT. The kind is clamped to 0..3
  // so an unknown kind still checks a button.
  CheckRadioButton(dialog, WRX_IDC_TAB_LEFT, WRX_IDC_TAB_DECIMAL, WRX_IDC_TAB_LEFT + std::clamp(kind, 0, 3));
  // Leader codes 0, 1, 2 and 4 map to buttons. Code 3 has a zero entry and, like any code outside
  // 0..4, falls back to the no-leader button.
  const int leaderIds[5] = {WRX_IDC_LEADER_NONE, WRX_IDC_LEADER_DOTS, WRX_IDC_LEADER_HYPHENS, 0,
                            WRX_IDC_LEADER_UNDERLINE};
  const int leaderId = leader >= 0 && leader <= 4 && leaderIds[leader] ? leaderIds[leader] : WRX_IDC_LEADER_NONE;
  // Each leader button is set on its own, checking the chosen one and unchecking the rest.
  // SetTabCommand reads the same four buttons back into the codes 0, 1, 2 and 4.
  for (int id : {WRX_IDC_LEADER_NONE, WRX_IDC_LEADER_DOTS, WRX_IDC_LEADER_HYPHENS, WRX_IDC_LEADER_UNDERLINE})
    CheckDlgButton(dialog, id, id == leaderId ? BST_CHECKED : BST_UNCHECKED);
}

INT_PTR SetTabInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  const wrxpara::WrxTab tabs = CursorTabs(p->w);
  // The units label changes only in metric mode. Otherwise the template's label stays.
  if (Metric(p->w)) SetDlgItemTextA(dialog, WRX_IDC_UNITS, wrxdlg::MetricLabel(0));
  for (int i = 0; i < tabs.count; ++i)
    SendDlgItemMessageA(dialog, WRX_IDC_LIST, CB_ADDSTRING, 0,
                        LPARAM(wrxdlg::FormatLength(tabs.positions[i], Metric(p->w)).c_str()));
  ShowTabStop(dialog, tabs, -1);
  SetFocus(GetDlgItem(dialog, WRX_IDC_LIST));
  // Returning FALSE keeps the focus set just above. Returning TRUE would let the dialog manager
  // move focus to its first control.
  return FALSE;
}

INT_PTR SetTabCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  // The stops are read again on every command from the live window, not kept from init.
  const wrxpara::WrxTab tabs = CursorTabs(p->w);
  if (LOWORD(wp) == WRX_IDC_LIST && HIWORD(wp) == CBN_SELCHANGE) {
    ShowTabStop(dialog, tabs, int(SendDlgItemMessageA(dialog, WRX_IDC_LIST, CB_GETCURSEL, 0, 0)));
    return TRUE;
  }
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  double value;
  // The combo's edit text is read, so OK accepts either a typed position or the listed one last
  // picked.
  const std::string text = DlgItemString(dialog, WRX_IDC_LIST).substr(0, 99);
  // Text that does not parse gives 0, and it is refused just like any position of 0 or less.
  const int32_t twips = wrxdlg::ParseDecimal(text.c_str(), &value) ? wrxdlg::LengthToTwips(value, Metric(p->w)) : 0;
  if (twips <= 0) return Refuse(dialog, WRX_IDC_LIST), TRUE;
  int kind = 0;
  // With all four kind buttons unchecked the kind stays 0; if several are checked the last one
  // wins.
  for (int i = 0; i < 4; ++i)
    if (IsDlgButtonChecked(dialog, WRX_IDC_TAB_LEFT + i) == BST_CHECKED) kind = i;
  int leader = 0;
  if (IsDlgButtonChecked(dialog, WRX_IDC_LEADER_DOTS) == BST_CHECKED) leader = 1;
  if (IsDlgButtonChecked(dialog, WRX_IDC_LEADER_HYPHENS) == BST_CHECKED) leader = 2;
  // Later checks override earlier ones, so the leader codes come out as 1, 2 or 4, matching the
  // leaderIds table.
  if (IsDlgButtonChecked(dialog, WRX_IDC_LEADER_UNDERLINE) == BST_CHECKED) leader = 4;
  // AskSetTab passes these on as kind, twips, leader, in a different order from the slots.
  p->answer->results[0] = twips;
  p->answer->results[1] = kind;
  p->answer->results[2] = leader;
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK SetTabProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return SetTabInitDialog(dialog);
    case WM_COMMAND: return SetTabCommand(dialog, wp);
    default: return FALSE;
  }
}

INT_PTR ClearTabInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  // Listed in inches whatever the mode: the positions are only picked here.
  for (const std::string& t : wrxdlg::TabPositionTexts(p->answer->positions, false))
    SendDlgItemMessageA(dialog, WRX_IDC_LIST, LB_ADDSTRING, 0, LPARAM(t.c_str()));
  // The first entry is preselected so an immediate OK picks a stop.
  SendDlgItemMessageA(dialog, WRX_IDC_LIST, LB_SETCURSEL, 0, 0);
  return TRUE;
}

INT_PTR ClearTabCommand(HWND dialog, WPARAM wp) {
  // A double click on the list picks a stop exactly like OK.
  const bool pick = LOWORD(wp) == IDOK || (LOWORD(wp) == WRX_IDC_LIST && HIWORD(wp) == LBN_DBLCLK);
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, -1), TRUE;
  if (!pick) return FALSE;
  // Ends with the list index, or LB_ERR (-1) when nothing is selected. AskClearTab maps the index
  // back to positions and rejects anything outside them.
  EndDialog(dialog, SendDlgItemMessageA(dialog, WRX_IDC_LIST, LB_GETCURSEL, 0, 0));
  return TRUE;
}

INT_PTR CALLBACK ClearTabProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return ClearTabInitDialog(dialog);
    case WM_COMMAND: return ClearTabCommand(dialog, wp);
    default: return FALSE;
  }
}

size_t CursorSection(WrxWindow* w) {
  // Section 0 is the fallback and is never tested itself. Among the in-use sections from 1 on, the
  // last one containing the cursor line wins.
  size_t section = 0;
  for (size_t i = 1; i < w->sections.size(); ++i)
    if (w->sections[i].inUse && w->sections[i].firstLine <= w->curLine && w->curLine <= w->sections[i].lastLine)
      section = i;
  return section;
}

INT_PTR SectionInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  WrxWindow* w = p->w;
  // Printer view decides whether the columns, spacing and landscape controls are enabled and
  // whether they are checked on OK.
  const bool printer = w->arg.printView != 0;
  const wrxfmt::WrxSectionRecord& s = w->sections[CursorSection(w)];
  if (Metric(w)) SetDlgItemTextA(dialog, WRX_IDC_UNITS, wrxdlg::MetricLabel(1));
  SetDlgItemInt(dialog, WRX_IDC_SECTION_COLUMNS, UINT(std::max(1, int(s.columns))), FALSE);
  SetDlgItemTextA(dialog, WRX_IDC_SECTION_SPACE,
                  wrxdlg::FormatLength(int32_t(s.columnSpace > 0 ? s.columnSpace * 1440 : 720), Metric(w)).c_str());
  CheckRadioButton(dialog, WRX_IDC_PORTRAIT, WRX_IDC_LANDSCAPE,
                   s.orientation == 2 ? WRX_IDC_LANDSCAPE : WRX_IDC_PORTRAIT);
  // The new-page box is checked unless the section is continuous.
  CheckDlgButton(dialog, WRX_IDC_SECTION_NEW_PAGE, s.continuous ? BST_UNCHECKED : BST_CHECKED);
  for (int id : {WRX_IDC_SECTION_COLUMNS, WRX_IDC_SECTION_SPACE, WRX_IDC_LANDSCAPE})
    EnableWindow(GetDlgItem(dialog, id), printer);
  return TRUE;
}

INT_PTR SectionCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  WrxWindow* w = p->w;
  const bool printer = w->arg.printView != 0;
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  // The metric bounds are the inch bounds 0.1 and 4.0 multiplied by 2.54.
  const double low = Metric(w) ? 0.254 : 0.1, high = Metric(w) ? 10.16 : 4.0;
  // The columns and spacing are checked only in printer view, since outside it those fields are
  // disabled and their answers are not used.
  if (printer && (!CheckDlgRange(dialog, 'I', WRX_IDC_SECTION_COLUMNS, 1, 4) ||
                  !CheckDlgRange(dialog, 'F', WRX_IDC_SECTION_SPACE, low, high)))
    return TRUE;
  // Starts at 0.5 in case parsing fails. In printer view the range check above has already
  // accepted the text.
  double space = 0.5;
  wrxdlg::ParseDecimal(DlgItemString(dialog, WRX_IDC_SECTION_SPACE).substr(0, 99).c_str(), &space);
  // Outside printer view the columns come back as 0 and the spacing as -1. AskSection reads
  // columns below 1 as meaning only the new-page box counts.
  p->answer->results[0] = printer ? int32_t(GetDlgItemInt(dialog, WRX_IDC_SECTION_COLUMNS, nullptr, FALSE)) : 0;
  p->answer->results[1] = printer ? wrxdlg::LengthToTwips(space, Metric(w)) : -1;
  // 0 means a new page and 1 means continuous. AskSection stores this value straight into the
  // section's continuous field.
  p->answer->results[2] = IsDlgButtonChecked(dialog, WRX_IDC_SECTION_NEW_PAGE) == BST_CHECKED ? 0 : 1;
  p->answer->orientation = IsDlgButtonChecked(dialog, WRX_IDC_LANDSCAPE) == BST_CHECKED && printer ? 2 : 1;
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK SectionProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return SectionInitDialog(dialog);
    case WM_COMMAND: return SectionCommand(dialog, wp);
    default: return FALSE;
  }
}

INT_PTR RangeInitDialog(HWND dialog) {
  WrxWindow* w = Param(dialog)->w;
  // The block button is preselected when there is a highlight.
  CheckRadioButton(dialog, WRX_IDC_PRINT_ALL, WRX_IDC_PRINT_BLOCK,
                   w->hilight ? WRX_IDC_PRINT_BLOCK : WRX_IDC_PRINT_ALL);
  return TRUE;
}

INT_PTR RangeCommand(HWND dialog, WPARAM wp) {
  WrxWindow* w = Param(dialog)->w;
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  const bool block = IsDlgButtonChecked(dialog, WRX_IDC_PRINT_BLOCK) == BST_CHECKED;
  if (block && !w->hilight) {
    // Message 93 is shown with the text of code 83 as its title, and the dialog stays open.
    MessageInDialog(dialog, 93, WrxErrorText(83));
    return TRUE;
  }
  // Ends with the chosen button's id. AskPrintRange passes on only these two ids, and Cancel's 0
  // becomes 0.
  EndDialog(dialog, block ? WRX_IDC_PRINT_BLOCK : WRX_IDC_PRINT_ALL);
  return TRUE;
}

INT_PTR CALLBACK RangeProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return RangeInitDialog(dialog);
    case WM_COMMAND: return RangeCommand(dialog, wp);
    default: return FALSE;
  }
}

INT_PTR PageInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  WrxWindow* w = p->w;
  const size_t section = CursorSection(w);
  const wrxfmt::WrxSectionRecord& s = w->sections[section];
  if (Metric(w)) SetDlgItemTextA(dialog, WRX_IDC_UNITS, wrxdlg::MetricLabel(2));
  // Margins are stored as float inches. They are converted to rounded twips for display, so 1.25
  // becomes 1800.
  const float margins[4] = {s.leftMargin, s.rightMargin, s.topMargin, s.bottomMargin};
  for (int k = 0; k < 4; ++k)
    SetDlgItemTextA(dialog, WRX_IDC_MARGIN_LEFT + k,
                    wrxdlg::FormatLength(int32_t(std::lround(margins[k] * 1440.0f)), Metric(w)).c_str());
  return TRUE;
}

INT_PTR PageCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  WrxWindow* w = p->w;
  const size_t section = CursorSection(w);
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  double inches[4];
  for (int k = 0; k < 4; ++k) {
    // Each margin must pass the 0 to 9 range check before it is parsed. The first failing field
    // stops the loop with the dialog still open.
    if (!CheckDlgRange(dialog, 'F', WRX_IDC_MARGIN_LEFT + k, 0, 9)) return TRUE;
    double value = 0;
    wrxdlg::ParseDecimal(DlgItemString(dialog, WRX_IDC_MARGIN_LEFT + k).substr(0, 99).c_str(), &value);
    // The shown value goes through LengthToTwips and back to inches, so 1440 twips becomes 1.0.
    inches[k] = wrxdlg::LengthToTwips(value, Metric(w)) / 1440.0;
  }
  // The paper as the printer has it now.
  if (w->printerAvailable) OpenCurPrinter(w);
  SetSectionPageSizes(w);
  // sectionPages is indexed like sections, so the same cursor section picks its page size.
  const wrxsect::WrxSectionPage& page = w->sectionPages[section];
  // The margins must fit the page. If they do not, message 87 is shown, focus moves to the left
  // margin and nothing is stored.
  if (!wrxdlg::MarginsFit(inches[0], inches[1], inches[2], inches[3], page.pageWidth, page.pageHeight)) {
    MessageInDialog(dialog, 87, "");
    SetFocus(GetDlgItem(dialog, WRX_IDC_MARGIN_LEFT));
    return TRUE;
  }
  // This dialog writes the section record itself instead of returning the margins.
  wrxfmt::WrxSectionRecord& s = w->sections[section];
  s.leftMargin = float(inches[0]), s.rightMargin = float(inches[1]);
  s.topMargin = float(inches[2]), s.bottomMargin = float(inches[3]);
  // Lowering staleLine to the section's first line marks the text from there on for new layout.
  w->staleLine = std::min(w->staleLine, s.firstLine);
  ++w->modified;
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK PageProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return PageInitDialog(dialog);
    case WM_COMMAND: return PageCommand(dialog, wp);
    default: return FALSE;
  }
}

int CALLBACK AddFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM lp) {
  HWND combo = reinterpret_cast<HWND>(lp);
  if (font->lfFaceName[0] == '@') return 1;  // vertical variants
  // A face enumerated under several character sets is added once, because each name is looked up
  // exactly first.
  if (SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(font->lfFaceName)) == CB_ERR)
    SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(font->lfFaceName));
  // The callback returns nonzero to go on and 0 to stop, so enumeration ends once the combo holds
  // 50 faces.
  return SendMessageA(combo, CB_GETCOUNT, 0, 0) < 50;
}

// The sizes of the face in the field, keeping the size shown.
void FillSizes(WrxWindow* w, HWND dialog, const std::string& face) {
  // A negative parse result is passed on as 0.
  const int32_t size = wrxdlg::ParsePointSize(DlgItemString(dialog, WRX_IDC_SIZE).substr(0, 15).c_str());
  SetPointSizes(w, dialog, face.c_str(), std::max(0, size));
}

INT_PTR FontInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  WrxWindow* w = p->w;
  LOGFONTA all{};
  all.lfCharSet = DEFAULT_CHARSET;
  // All families of every character set are enumerated with DEFAULT_CHARSET. The combo's handle
  // travels to AddFace as the LPARAM.
  EnumFontFamiliesExA(w->dc, &all, AddFace, reinterpret_cast<LPARAM>(GetDlgItem(dialog, WRX_IDC_FACE)), 0);
  // An edited style shows its own face and size where it sets them.
  const WrxFont& f = w->fonts[GetCurrentFont(w)];
  const wrxstyle::WrxStyle edited = GetStyle(w, w->editStyle);
  // strnlen stops at the array's last byte, so a face that fills the array without a terminator
  // still gives a bounded string.
  const std::string styleFace(edited.face, strnlen(edited.face, sizeof edited.face - 1));
  // While a style is edited, its own face and size win wherever they are set. An empty face or a
  // size of 0 or less falls back to the current font.
  const char* face = w->editStyle >= 0 && !styleFace.empty() ? styleFace.c_str() : f.face;
  const int32_t size = w->editStyle >= 0 && edited.pointSize > 0 ? edited.pointSize : f.pointSize;
  SetDlgItemTextA(dialog, WRX_IDC_FACE, face);
  SetPointSizes(w, dialog, face, size);
  return TRUE;
}

INT_PTR FontCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  if (LOWORD(wp) == WRX_IDC_FACE && HIWORD(wp) == CBN_SELCHANGE) {
    // The field shows the old face until the change is handled.
    const LRESULT at = SendDlgItemMessageA(dialog, WRX_IDC_FACE, CB_GETCURSEL, 0, 0);
    // Stays empty when nothing is selected or the entry is 64 bytes or longer, and FillSizes is
    // then given an empty face.
    char face[64] = "";
    if (at >= 0 && SendDlgItemMessageA(dialog, WRX_IDC_FACE, CB_GETLBTEXTLEN, WPARAM(at), 0) < LRESULT(sizeof face))
      SendDlgItemMessageA(dialog, WRX_IDC_FACE, CB_GETLBTEXT, WPARAM(at), LPARAM(face));
    return FillSizes(p->w, dialog, face), TRUE;
  }
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  const int32_t size = wrxdlg::ParsePointSize(DlgItemString(dialog, WRX_IDC_SIZE).substr(0, 15).c_str());
  // Only negative sizes are refused; 0 is passed on to SetWrxPointSize.
  if (size < 0) return Refuse(dialog, WRX_IDC_SIZE), TRUE;
  // A blank face field gives whatever FaceForEntry makes of an empty string. When that is empty,
  // AskFont leaves the face alone and sets only the size.
  p->answer->text = wrxdlg::FaceForEntry(TrimmedBlanks(DlgItemString(dialog, WRX_IDC_FACE).substr(0, 63)).c_str());
  p->answer->results[0] = size;
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK FontProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return FontInitDialog(dialog);
    case WM_COMMAND: return FontCommand(dialog, wp);
    default: return FALSE;
  }
}

const wrxfmt::WrxCellRecord* CursorCell(WrxWindow* w) {
  const int32_t c = w->lines[std::clamp(w->curLine, 0, w->lineCount - 1)]->cell;
  // Cell index 0 counts as no cell, so lines outside tables give null.
  return c > 0 && size_t(c) < w->cells.size() ? &w->cells[size_t(c)] : nullptr;
}

const wrxfmt::WrxRowRecord* CursorRow(WrxWindow* w) {
  const wrxfmt::WrxCellRecord* c = CursorCell(w);
  // Row 0 also counts as none, as does a row beyond the table.
  return c && c->row > 0 && size_t(c->row) < w->rows.size() ? &w->rows[size_t(c->row)] : nullptr;
}

// The checked one of the scope buttons, the last when none is.
int CheckedOf(HWND dialog, std::initializer_list<int> ids) {
  int last = 0;
  for (int id : ids) {
    // The first checked id in list order is returned. When none is checked, the last id listed is
    // the fallback, and an empty list gives 0.
    if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) return id;
    last = id;
  }
  return last;
}

INT_PTR DeleteCellsCommand(HWND dialog, WPARAM wp) {
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  // The end value is the checked button's id. DeleteCellsParam receives it as the scope, while
  // Cancel's 0 makes AskDeleteCells do nothing.
  EndDialog(dialog, CheckedOf(dialog, {WRX_IDC_SCOPE_CELLS, WRX_IDC_SCOPE_COLUMNS, WRX_IDC_SCOPE_ROWS}));
  return TRUE;
}

INT_PTR CALLBACK DeleteCellsProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      // The scope buttons from COLUMNS to CELLS form one radio range, and cells is the preselected
      // scope.
      return CheckRadioButton(dialog, WRX_IDC_SCOPE_COLUMNS, WRX_IDC_SCOPE_CELLS, WRX_IDC_SCOPE_CELLS), TRUE;
    case WM_COMMAND: return DeleteCellsCommand(dialog, wp);
    default: return FALSE;
  }
}

INT_PTR RowHeightInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  if (const wrxfmt::WrxRowRecord* r = CursorRow(p->w))
    SetDlgItemInt(dialog, WRX_IDC_ROW_HEIGHT, UINT(r->minHeight), TRUE);
  CheckRadioButton(dialog, WRX_IDC_SCOPE_ROWS, WRX_IDC_SCOPE_WHOLE_TABLE, WRX_IDC_SCOPE_ROWS);
  return TRUE;
}

INT_PTR RowHeightCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  int height;
  if (!CheckDlgNumber(dialog, WRX_IDC_ROW_HEIGHT, &height)) return TRUE;
  // Negative heights only refocus the field, with no message or beep.
  if (height < 0) return SetFocus(GetDlgItem(dialog, WRX_IDC_ROW_HEIGHT)), TRUE;
  p->answer->results[0] = height;
  // The scope is the end value: the whole-table or rows button id, with rows as the fallback.
  EndDialog(dialog, CheckedOf(dialog, {WRX_IDC_SCOPE_WHOLE_TABLE, WRX_IDC_SCOPE_ROWS}));
  return TRUE;
}

INT_PTR CALLBACK RowHeightProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return RowHeightInitDialog(dialog);
    case WM_COMMAND: return RowHeightCommand(dialog, wp);
    default: return FALSE;
  }
}

INT_PTR RowPositionInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  const wrxfmt::WrxRowRecord* r = CursorRow(p->w);
  // The low two bits give the alignment: 1 centre, 2 right, and 0 or 3 left.
  const int align = r ? (r->flags & 3) : 0;
  CheckRadioButton(dialog, WRX_IDC_ROW_LEFT, WRX_IDC_ROW_RIGHT,
                   align == 1   ? WRX_IDC_ROW_CENTRE
                   : align == 2 ? WRX_IDC_ROW_RIGHT
                                : WRX_IDC_ROW_LEFT);
  CheckRadioButton(dialog, WRX_IDC_SCOPE_ROWS, WRX_IDC_SCOPE_WHOLE_TABLE, WRX_IDC_SCOPE_WHOLE_TABLE);
  return TRUE;
}

INT_PTR RowPositionCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  // results[0] holds the alignment button's id itself, not a 0 to 2 code.
  p->answer->results[0] = CheckedOf(dialog, {WRX_IDC_ROW_LEFT, WRX_IDC_ROW_CENTRE, WRX_IDC_ROW_RIGHT});
  EndDialog(dialog, CheckedOf(dialog, {WRX_IDC_SCOPE_WHOLE_TABLE, WRX_IDC_SCOPE_ROWS}));
  return TRUE;
}

INT_PTR CALLBACK RowPositionProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return RowPositionInitDialog(dialog);
    case WM_COMMAND: return RowPositionCommand(dialog, wp);
    default: return FALSE;
  }
}

// The cells of the highlighted lines, else the cursor's cell.
std::vector<const wrxfmt::WrxCellRecord*> ShownCells(WrxWindow* w) {
  std::vector<const wrxfmt::WrxCellRecord*> cells;
  // Without a highlight the list holds at most the cursor's cell.
  if (!w->hilight) {
    if (const wrxfmt::WrxCellRecord* c = CursorCell(w)) cells.push_back(c);
    return cells;
  }
  const int32_t first = std::clamp(std::min(w->hlFirstLine, w->hlLastLine), 0, w->lineCount - 1);
  const int32_t last = std::clamp(std::max(w->hlFirstLine, w->hlLastLine), 0, w->lineCount - 1);
  for (int32_t line = first; line <= last; ++line) {
    const int32_t c = w->lines[line]->cell;
    // Lines outside tables, out-of-range cells and unused cells are skipped.
    if (c <= 0 || size_t(c) >= w->cells.size() || !w->cells[size_t(c)].inUse) continue;
    // Several lines belong to one cell, so cells are kept once each, compared by address.
    if (std::find(cells.begin(), cells.end(), &w->cells[size_t(c)]) == cells.end()) cells.push_back(&w->cells[size_t(c)]);
  }
  return cells;
}

// A field shows a value the cells share and stays blank when they differ.
template <typename Value>
void ShowShared(HWND dialog, int id, const std::vector<const wrxfmt::WrxCellRecord*>& cells, Value value) {
  // With no cells, the field is left as the template has it.
  if (cells.empty()) return;
  for (const wrxfmt::WrxCellRecord* c : cells)
    if (value(*c) != value(*cells.front())) return;
  SetDlgItemInt(dialog, id, UINT(value(*cells.front())), FALSE);
}

INT_PTR CellBorderInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  const std::vector<const wrxfmt::WrxCellRecord*> cells = ShownCells(p->w);
  for (int side = 0; side < 4; ++side)
    ShowShared(dialog, WRX_IDC_BORDER_TOP + side, cells,
               [side](const wrxfmt::WrxCellRecord& c) { return c.borderWidths[side]; });
  CheckRadioButton(dialog, WRX_IDC_SCOPE_COLUMNS, WRX_IDC_SCOPE_TABLE, WRX_IDC_SCOPE_CELLS);
  return TRUE;
}

INT_PTR CellBorderCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  for (int side = 0; side < 4; ++side) {
    // A blank field keeps the cells' own widths.
    if (IsDlgFieldBlank(dialog, WRX_IDC_BORDER_TOP + side)) {
      // -1 marks this side as unchanged for CellBorderParam.
      p->answer->positions.push_back(-1);
      continue;
    }
    // On a range failure the widths already collected are cleared, so the next OK starts from an
    // empty list and again collects exactly four.
    if (!CheckDlgRange(dialog, 'I', WRX_IDC_BORDER_TOP + side, 0, 720)) return p->answer->positions.clear(), TRUE;
    p->answer->positions.push_back(int32_t(GetDlgItemInt(dialog, WRX_IDC_BORDER_TOP + side, nullptr, FALSE)));
  }
  // The scope button id is the end value, with rows as the fallback. AskCellBorder also requires
  // four widths.
  EndDialog(dialog,
            CheckedOf(dialog, {WRX_IDC_SCOPE_TABLE, WRX_IDC_SCOPE_CELLS, WRX_IDC_SCOPE_COLUMNS, WRX_IDC_SCOPE_ROWS}));
  return TRUE;
}

INT_PTR CALLBACK CellBorderProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return CellBorderInitDialog(dialog);
    case WM_COMMAND: return CellBorderCommand(dialog, wp);
    default: return FALSE;
  }
}

INT_PTR CellShadingInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  ShowShared(dialog, WRX_IDC_CELL_SHADING, ShownCells(p->w), [](const wrxfmt::WrxCellRecord& c) { return c.shading; });
  CheckRadioButton(dialog, WRX_IDC_SCOPE_COLUMNS, WRX_IDC_SCOPE_TABLE, WRX_IDC_SCOPE_CELLS);
  return TRUE;
}

INT_PTR CellShadingCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  if (IsDlgFieldBlank(dialog, WRX_IDC_CELL_SHADING)) {
    // -1 marks a blank field, which AskCellShading treats as no change.
    p->answer->results[0] = -1;
  } else {
    // Shading must lie between 0 and 100.
    if (!CheckDlgRange(dialog, 'I', WRX_IDC_CELL_SHADING, 0, 100)) return TRUE;
    p->answer->results[0] = int32_t(GetDlgItemInt(dialog, WRX_IDC_CELL_SHADING, nullptr, FALSE));
  }
  EndDialog(dialog,
            CheckedOf(dialog, {WRX_IDC_SCOPE_TABLE, WRX_IDC_SCOPE_CELLS, WRX_IDC_SCOPE_COLUMNS, WRX_IDC_SCOPE_ROWS}));
  return TRUE;
}

INT_PTR CALLBACK CellShadingProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return CellShadingInitDialog(dialog);
    case WM_COMMAND: return CellShadingCommand(dialog, wp);
    default: return FALSE;
  }
}

INT_PTR EditPictureInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  // results[0] holds the picture's font index, seeded by AskEditPicture. The picture data is read
  // through that font's pict pointer.
  const WrxPictData& pict = *p->w->fonts[p->answer->results[0]].pict;
  char text[32];
  // The stored size is divided by 72 and shown with two decimals, so 144 shows as "2.00".
  snprintf(text, sizeof text, "%.2f", pict.width / 72.0);
  SetDlgItemTextA(dialog, WRX_IDC_PICTURE_WIDTH, text);
  snprintf(text, sizeof text, "%.2f", pict.height / 72.0);
  SetDlgItemTextA(dialog, WRX_IDC_PICTURE_HEIGHT, text);
  // The three alignment buttons have consecutive ids from WRX_IDC_ALIGN_BOTTOM, and alignMode is
  // clamped to 0..2.
  CheckRadioButton(dialog, WRX_IDC_ALIGN_BOTTOM, WRX_IDC_ALIGN_TOP,
                   WRX_IDC_ALIGN_BOTTOM + std::clamp(pict.alignMode, 0, 2));
  return TRUE;
}

INT_PTR EditPictureCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  if (!CheckDlgRange(dialog, 'F', WRX_IDC_PICTURE_WIDTH, 0.1, 15.0) ||
      !CheckDlgRange(dialog, 'F', WRX_IDC_PICTURE_HEIGHT, 0.1, 15.0))
    return TRUE;
  double width = 0, height = 0;
  wrxdlg::ParseDecimal(DlgItemString(dialog, WRX_IDC_PICTURE_WIDTH).substr(0, 99).c_str(), &width);
  wrxdlg::ParseDecimal(DlgItemString(dialog, WRX_IDC_PICTURE_HEIGHT).substr(0, 99).c_str(), &height);
  // Hundredths of an inch, as the front end takes them.
  p->answer->results[0] = int32_t(width * 100 + 0.5);
  p->answer->results[1] = int32_t(height * 100 + 0.5);
  // The offset from the bottom button turns the checked id back into 0, 1 or 2, with top as the
  // fallback.
  p->answer->results[2] =
      CheckedOf(dialog, {WRX_IDC_ALIGN_BOTTOM, WRX_IDC_ALIGN_MIDDLE, WRX_IDC_ALIGN_TOP}) - WRX_IDC_ALIGN_BOTTOM;
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK EditPictureProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return EditPictureInitDialog(dialog);
    case WM_COMMAND: return EditPictureCommand(dialog, wp);
    default: return FALSE;
  }
}

int CurrentStyleOf(WrxWindow* w, int kind) {
  // Character styles come from the current font's attribute. Paragraph styles come from the cursor
  // paragraph, with 0 when there is none.
  if (kind == wrxstyle::kCharStyle) return w->fonts[GetCurrentFont(w)].attribute;
  const wrxfmt::WrxParaRecord* r = CursorParaRecord(w);
  return r ? r->styleId : 0;
}

// Lists the styles of one kind in WRX_IDC_LIST (item data = the style's id).
void FillStyleList(WrxWindow* w, HWND dialog, int kind, bool selectCurrent) {
  SendDlgItemMessageA(dialog, WRX_IDC_LIST, LB_RESETCONTENT, 0, 0);
  // -1 matches no id, so nothing is preselected and the first entry ends up selected.
  const int current = selectCurrent ? CurrentStyleOf(w, kind) : -1;
  int selected = 0;
  for (size_t id = 0; id < w->styles.size(); ++id) {
    const wrxstyle::WrxStyle s = GetStyle(w, int(id));
    if (!s.inUse || s.kind != kind) continue;
    const LRESULT at = SendDlgItemMessageA(dialog, WRX_IDC_LIST, LB_ADDSTRING, 0, LPARAM(s.name));
    // A negative index (LB_ERR or LB_ERRSPACE) means the string was not added, so the entry gets
    // no item data.
    if (at < 0) continue;
    SendDlgItemMessageA(dialog, WRX_IDC_LIST, LB_SETITEMDATA, WPARAM(at), LPARAM(id));
    if (int(id) == current) selected = int(at);
  }
  // Sorted lists move earlier entries: find the current one again.
  if (current >= 0) {
    const LRESULT n = SendDlgItemMessageA(dialog, WRX_IDC_LIST, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
      if (SendDlgItemMessageA(dialog, WRX_IDC_LIST, LB_GETITEMDATA, WPARAM(i), 0) == current) selected = int(i);
  }
  // The list is never left without a selection when it has entries, so OK right away picks a
  // style.
  SendDlgItemMessageA(dialog, WRX_IDC_LIST, LB_SETCURSEL, WPARAM(selected), 0);
}

int SelectedStyle(HWND dialog) {
  const LRESULT at = SendDlgItemMessageA(dialog, WRX_IDC_LIST, LB_GETCURSEL, 0, 0);
  // Gives -1 when nothing is selected, else the style id stored as the entry's item data.
  return at < 0 ? -1 : int(SendDlgItemMessageA(dialog, WRX_IDC_LIST, LB_GETITEMDATA, WPARAM(at), 0));
}

INT_PTR SelectStyleInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  // results[0] carries the style kind AskStyle seeded, and the current style of that kind is
  // preselected.
  return FillStyleList(p->w, dialog, p->answer->results[0], true), TRUE;
}

INT_PTR SelectStyleCommand(HWND dialog, WPARAM wp) {
  // Cancel ends with -1. OK or a double click ends with the selected id, which AskStyle returns as
  // is.
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, -1), TRUE;
  if (LOWORD(wp) != IDOK && !(LOWORD(wp) == WRX_IDC_LIST && HIWORD(wp) == LBN_DBLCLK)) return FALSE;
  EndDialog(dialog, SelectedStyle(dialog));
  return TRUE;
}

INT_PTR CALLBACK SelectStyleProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return SelectStyleInitDialog(dialog);
    case WM_COMMAND: return SelectStyleCommand(dialog, wp);
    default: return FALSE;
  }
}

// The new-style switch decides which of the list and the name field counts.
void ShowNewStyleChoice(HWND dialog, bool isNew) {
  CheckDlgButton(dialog, WRX_IDC_NEW_STYLE, isNew ? BST_CHECKED : BST_UNCHECKED);
  // The list and its label work only when an existing style is picked, and the name field and its
  // label only when a new style is named.
  for (int id : {WRX_IDC_LIST, WRX_IDC_STYLES_LABEL}) EnableWindow(GetDlgItem(dialog, id), !isNew);
  for (int id : {WRX_IDC_STYLE_NAME, WRX_IDC_STYLE_NAME_LABEL}) EnableWindow(GetDlgItem(dialog, id), isNew);
}

int StyleCount(WrxWindow* w, int kind) {
  int n = 0;
  for (size_t id = 0; id < w->styles.size(); ++id) {
    const wrxstyle::WrxStyle s = GetStyle(w, int(id));
    // The bool adds as 0 or 1.
    n += s.inUse && s.kind == kind;
  }
  return n;
}

INT_PTR EditStyleInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  WrxWindow* w = p->w;
  SendDlgItemMessageA(dialog, WRX_IDC_STYLE_NAME, EM_LIMITTEXT, 63, 0);
  // The dialog opens on paragraph styles with the current one selected.
  CheckRadioButton(dialog, WRX_IDC_CHAR_STYLES, WRX_IDC_PARA_STYLES, WRX_IDC_PARA_STYLES);
  FillStyleList(w, dialog, wrxstyle::kParaStyle, true);
  ShowNewStyleChoice(dialog, false);
  return TRUE;
}

INT_PTR EditStyleCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  WrxWindow* w = p->w;
  const int id = LOWORD(wp);
  if ((id == WRX_IDC_CHAR_STYLES || id == WRX_IDC_PARA_STYLES) && HIWORD(wp) == BN_CLICKED) {
    const int kind = id == WRX_IDC_CHAR_STYLES ? wrxstyle::kCharStyle : wrxstyle::kParaStyle;
    FillStyleList(w, dialog, kind, true);
    // Character styles switch to naming a new style when at most one exists. Paragraph styles
    // always start with the list.
    ShowNewStyleChoice(dialog, kind == wrxstyle::kCharStyle && StyleCount(w, kind) <= 1);
    return TRUE;
  }
  if (id == WRX_IDC_NEW_STYLE && HIWORD(wp) == BN_CLICKED) {
    ShowNewStyleChoice(dialog, IsDlgButtonChecked(dialog, WRX_IDC_NEW_STYLE) == BST_CHECKED);
    return TRUE;
  }
  if (id == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  // A double click on the list ends the dialog like OK.
  if (id != IDOK && !(id == WRX_IDC_LIST && HIWORD(wp) == LBN_DBLCLK)) return FALSE;
  const bool isNew = IsDlgButtonChecked(dialog, WRX_IDC_NEW_STYLE) == BST_CHECKED;
  p->answer->results[0] = isNew;
  p->answer->results[1] =
      IsDlgButtonChecked(dialog, WRX_IDC_CHAR_STYLES) == BST_CHECKED ? wrxstyle::kCharStyle : wrxstyle::kParaStyle;
  if (isNew) {
    std::vector<wrxdlg::StyleName> names;
    for (size_t s = 0; s < w->styles.size(); ++s) {
      const wrxstyle::WrxStyle item = GetStyle(w, int(s));
      // Every style in use, of either kind, is passed with its kind so CheckNewStyleName can
      // compare the new name against them.
      if (item.inUse) names.push_back({item.name, item.kind});
    }
    const int code =
        wrxdlg::CheckNewStyleName(DlgItemString(dialog, WRX_IDC_STYLE_NAME).substr(0, 63), names, &p->answer->text);
    // A nonzero code is shown as a message and keeps the dialog open with focus on the name. Zero
    // accepts the name CheckNewStyleName left in answer->text.
    if (code) {
      MessageInDialog(dialog, code, "");
      SetFocus(GetDlgItem(dialog, WRX_IDC_STYLE_NAME));
      return TRUE;
    }
  } else {
    const int style = SelectedStyle(dialog);
    // No selection only beeps and refocuses the list.
    if (style < 0) return Refuse(dialog, WRX_IDC_LIST), TRUE;
    p->answer->text = GetStyle(w, style).name;
  }
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK EditStyleProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return EditStyleInitDialog(dialog);
    case WM_COMMAND: return EditStyleCommand(dialog, wp);
    default: return FALSE;
  }
}

INT_PTR DrawObjectInitDialog(HWND dialog) {
  CheckRadioButton(dialog, WRX_IDC_TEXT_BOX, WRX_IDC_LINE, WRX_IDC_TEXT_BOX);
  return TRUE;
}

INT_PTR DrawObjectCommand(HWND dialog, WPARAM wp) {
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  const int checked = CheckedOf(dialog, {WRX_IDC_TEXT_BOX, WRX_IDC_RECTANGLE, WRX_IDC_LINE});
  // The kinds map to 1, 2 and 3. With none checked, the line button is the fallback and gives 3.
  EndDialog(dialog, checked == WRX_IDC_TEXT_BOX ? 1 : checked == WRX_IDC_RECTANGLE ? 2 : 3);
  return TRUE;
}

INT_PTR CALLBACK DrawObjectProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return DrawObjectInitDialog(dialog);
    case WM_COMMAND: return DrawObjectCommand(dialog, wp);
    default: return FALSE;
  }
}

INT_PTR ObjectPosInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  // Reads word 10 of the object's frame. The 0x20 bit picks the page button, else the 0x40 bit the
  // margin button, else paragraph; page wins when both bits are set.
  const int32_t flags = FrameWordValue(p->w, p->answer->results[0], 10);
  CheckRadioButton(dialog, WRX_IDC_FROM_PAGE, WRX_IDC_FROM_PARAGRAPH,
                   (flags & 0x20)   ? WRX_IDC_FROM_PAGE
                   : (flags & 0x40) ? WRX_IDC_FROM_MARGIN
                                    : WRX_IDC_FROM_PARAGRAPH);
  return TRUE;
}

INT_PTR ObjectPosCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  if (LOWORD(wp) == IDCANCEL) return EndDialog(dialog, 0), TRUE;
  if (LOWORD(wp) != IDOK) return FALSE;
  const int checked = CheckedOf(dialog, {WRX_IDC_FROM_PAGE, WRX_IDC_FROM_MARGIN, WRX_IDC_FROM_PARAGRAPH});
  // 0, 1 or 2 goes to results[1], because results[0] still holds the object id. AskObjectPos
  // returns -1 on Cancel.
  p->answer->results[1] = checked == WRX_IDC_FROM_PAGE ? 0 : checked == WRX_IDC_FROM_MARGIN ? 1 : 2;
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK ObjectPosProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return ObjectPosInitDialog(dialog);
    case WM_COMMAND: return ObjectPosCommand(dialog, wp);
    default: return FALSE;
  }
}

// The system colour dialog over the object dialog, grey custom colours; a
// cancelled pick keeps the colour.
COLORREF PickColour(HWND owner, COLORREF current) {
  // The static table is refilled on every call, so custom colours set during one pick are reset at
  // the next.
  static COLORREF greys[16];
  for (int i = 1; i <= 16; ++i) {
    // 15.9375 is 255 divided by 16, so the sixteen greys run from 15 for i = 1 up to 255 for i =
    // 16.
    const int g = int(i * 15.9375);
    greys[i - 1] = RGB(g, g, g);
  }
  CHOOSECOLORA request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = owner;
  // Only the low 24 bits are passed as the start colour.
  request.rgbResult = current & 0xFFFFFF;
  request.lpCustColors = greys;
  // This pick opens with the custom colour part shown, unlike ChooseWrxColor, which prevents it.
  request.Flags = CC_RGBINIT | CC_FULLOPEN;
  // The call goes through the replaceable hook. A cancelled pick returns the current value without
  // masking it.
  return g_wrxColourHooks.chooseColor(&request) ? request.rgbResult & 0xFFFFFF : current;
}

void EnableOutline(HWND dialog, bool on) {
  for (int id : {WRX_IDC_OUTLINE_WIDTH, WRX_IDC_OUTLINE_COLOUR, WRX_IDC_OUTLINE_SOLID, WRX_IDC_OUTLINE_DOTTED})
    EnableWindow(GetDlgItem(dialog, id), on);
}

INT_PTR ObjectAttribInitDialog(HWND dialog) {
  DialogParam* p = Param(dialog);
  // The look is edited in place. Colour picks change it at once, but the caller copies it out only
  // when OK ends the dialog with 1, so Cancel drops them.
  WrxObjectLook& look = p->answer->look;
  SetDlgItemInt(dialog, WRX_IDC_OUTLINE_WIDTH, UINT(std::max(0, look.width)), FALSE);
  CheckDlgButton(dialog, WRX_IDC_OUTLINE, look.outline ? BST_CHECKED : BST_UNCHECKED);
  // Outline 2 checks dotted, and any other value, including 0, checks solid. The outline controls
  // are disabled when outline is 0.
  CheckRadioButton(dialog, WRX_IDC_OUTLINE_SOLID, WRX_IDC_OUTLINE_DOTTED,
                   look.outline == 2 ? WRX_IDC_OUTLINE_DOTTED : WRX_IDC_OUTLINE_SOLID);
  EnableOutline(dialog, look.outline != 0);
  CheckDlgButton(dialog, WRX_IDC_NO_FILL, look.fill ? BST_UNCHECKED : BST_CHECKED);
  EnableWindow(GetDlgItem(dialog, WRX_IDC_FILL_COLOUR), look.fill != 0);
  // The 0x100 bit of the kind disables both fill controls, whatever fill holds.
  if (look.kind & 0x100) {
    // A line has nothing to fill.
    EnableWindow(GetDlgItem(dialog, WRX_IDC_NO_FILL), FALSE);
    EnableWindow(GetDlgItem(dialog, WRX_IDC_FILL_COLOUR), FALSE);
  }
  return TRUE;
}

INT_PTR ObjectAttribCommand(HWND dialog, WPARAM wp) {
  DialogParam* p = Param(dialog);
  WrxObjectLook& look = p->answer->look;
  switch (LOWORD(wp)) {
    // Any notification from the outline and no-fill boxes updates the dependent controls, not only
    // BN_CLICKED.
    case WRX_IDC_OUTLINE:
      EnableOutline(dialog, IsDlgButtonChecked(dialog, WRX_IDC_OUTLINE) == BST_CHECKED);
      return TRUE;
    case WRX_IDC_NO_FILL:
      EnableWindow(GetDlgItem(dialog, WRX_IDC_FILL_COLOUR), IsDlgButtonChecked(dialog, WRX_IDC_NO_FILL) != BST_CHECKED);
      return TRUE;
    case WRX_IDC_OUTLINE_COLOUR: look.outlineColour = PickColour(dialog, look.outlineColour); return TRUE;
    case WRX_IDC_FILL_COLOUR: look.fillColour = PickColour(dialog, look.fillColour); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDOK: break;
    default: return FALSE;
  }
  int width;
  // The width must be a whole number of 0 or more; a negative width only beeps and refocuses.
  if (!CheckDlgNumber(dialog, WRX_IDC_OUTLINE_WIDTH, &width)) return TRUE;
  if (width < 0) return Refuse(dialog, WRX_IDC_OUTLINE_WIDTH), TRUE;
  look.width = width;
  // 0 means no outline, 2 dotted and 1 solid. This is the same coding the init handler reads.
  look.outline = IsDlgButtonChecked(dialog, WRX_IDC_OUTLINE) != BST_CHECKED          ? 0
                 : IsDlgButtonChecked(dialog, WRX_IDC_OUTLINE_DOTTED) == BST_CHECKED ? 2
                                                                                     : 1;
  look.fill = IsDlgButtonChecked(dialog, WRX_IDC_NO_FILL) != BST_CHECKED;
  EndDialog(dialog, 1);
  return TRUE;
}

INT_PTR CALLBACK ObjectAttribProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (!Bind(dialog, msg, lp)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return ObjectAttribInitDialog(dialog);
    case WM_COMMAND: return ObjectAttribCommand(dialog, wp);
    default: return FALSE;
  }
}

// The record lives on this stack frame, which outlasts the dialog because CallDialogBox returns
// only after the dialog has ended.
INT_PTR Ask(WrxWindow* w, const char* name, DLGPROC proc, Answer& answer) {
  DialogParam param{w, &answer};
  return CallDialogBox(w, name, proc, reinterpret_cast<LPARAM>(&param));
}

}  // namespace

INT_PTR CallDialogBox(WrxWindow* w, const char* name, DLGPROC proc, LPARAM param) {
  // dialogOpen is 1 for exactly as long as the modal dialog runs.
  w->dialogOpen = 1;
  const INT_PTR result = DialogBoxParamA(g_wrxInstance, name, w->hwnd, proc, param);
  w->dialogOpen = 0;
  // The control window may be destroyed while the dialog runs, so focus and caret are restored
  // only when it still exists.
  if (IsWindow(w->hwnd)) {
    SetFocus(w->hwnd);
    ShowWrxCaret(w);
  }
  return result;
}

int CheckDlgNumber(HWND dialog, int id, int* value) {
  int32_t v;
  // At most 99 characters are parsed. On failure *value is untouched, error 80 is shown without a
  // title and focus moves to the field.
  if (wrxdlg::ParseWholeNumber(DlgItemString(dialog, id).substr(0, 99).c_str(), &v)) {
    *value = v;
    return 1;
  }
  g_wrxHooks.messageBox(dialog, WrxErrorText(80), nullptr, MB_OK);
  SetFocus(GetDlgItem(dialog, id));
  return 0;
}

int CheckDlgRange(HWND dialog, char kind, int id, double minimum, double maximum) {
  // kind is 'I' or 'F' in the calls shown, for whole and decimal fields. A failure shows error 80
  // titled with the text of code 111.
  if (wrxdlg::FieldInRange(kind, DlgItemString(dialog, id).substr(0, 99).c_str(), minimum, maximum)) return 1;
  g_wrxHooks.messageBox(dialog, WrxErrorText(80), WrxErrorText(111), MB_OK);
  SetFocus(GetDlgItem(dialog, id));
  return 0;
}

// Reads the first 99 characters of the field and passes them to IsBlankText.
int IsDlgFieldBlank(HWND dialog, int id) { return IsBlankText(DlgItemString(dialog, id).substr(0, 99)); }

int AskZoom(WrxWindow* w) {
  Answer a;
  const INT_PTR percent = Ask(w, "ZoomParam", ZoomProc, a);
  // Cancel gives -1 without calling ZoomParam; otherwise ZoomParam's result is returned.
  return percent < 0 ? -1 : ZoomParam(w->hwnd, int(percent));
}

int AskJump(WrxWindow* w) {
  Answer a;
  const INT_PTR line = Ask(w, "JumpParam", JumpProc, a);
  return line < 0 ? 0 : JumpParam(w, int32_t(line));
}

int AskSearch(WrxWindow* w) {
  Answer a;
  // Resets the flags to 1 before the dialog reads them, keeping only the 16 bit from the last
  // search.
  w->searchFlags = 1 | (w->searchFlags & 16);
  if (Ask(w, "SearchParam", SearchProc, a) != 1 || a.text.empty()) return 0;
  // The case flag comes from results[0] and the direction letter from results[1].
  return SearchParam(w->hwnd, a.text.c_str(), char(a.results[1]), a.results[0]);
}

int AskReplace(WrxWindow* w) {
  Answer a;
  // Called before the dialog so the hilight it reads reflects NormalizeBlock.
  NormalizeBlock(w);
  if (Ask(w, "ReplaceParam", ReplaceProc, a) != 1 || a.text.empty()) return 0;
  return ReplaceParam(w->hwnd, a.text.c_str(), a.text2.c_str(), a.results[0], a.results[1]);
}

int AskTable(WrxWindow* w) {
  Answer a;
  if (Ask(w, "TableParam", TableProc, a) != 1) return 0;
  // The size is read from the window, where the table dialog stored it on OK.
  return TableInsert(w, w->tableRows, w->tableColumns, 1);
}

int AskParaSpacing(WrxWindow* w) {
  Answer a;
  if (Ask(w, "ParaSpaceParam", ParaSpaceProc, a) != 1) return 0;
  // Multiplying by 20 undoes the division by 20 used when the fields were filled.
  return SetParaSpacing(w->hwnd, a.results[0] * 20, a.results[1] * 20, a.results[2] * 20, 1);
}

int AskFootnote(WrxWindow* w) {
  Answer a;
  if (Ask(w, "FootnoteParam", FootnoteProc, a) != 1) return 0;
  return FootnoteParam(w->hwnd, a.text.c_str(), a.text2.c_str(), DWORD(a.results[0]), 1);
}

int AskParaBox(WrxWindow* w) {
  Answer a;
  if (Ask(w, "ParaBoxParam", ParaBoxProc, a) != 1) return 0;
  return ParaBoxParam(w->hwnd, a.results[0], a.results[1], a.text.c_str());
}

int AskSetTab(WrxWindow* w) {
  Answer a;
  if (Ask(w, "SetTabParam", SetTabProc, a) != 1) return 0;
  return SetTabParam(w->hwnd, a.results[1], a.results[0], a.results[2], 1);
}

int AskClearTab(WrxWindow* w) {
  Answer a;
  const wrxpara::WrxTab t = CursorTabs(w);
  // The positions are copied before the dialog so the list it shows and the index it returns refer
  // to the same snapshot. With no stops, no dialog opens.
  a.positions.assign(t.positions, t.positions + t.count);
  if (a.positions.empty()) return 0;
  const INT_PTR index = Ask(w, "ClearTabParam", ClearTabProc, a);
  if (index < 0 || size_t(index) >= a.positions.size()) return 0;
  // Clears the stop at the picked position, not at the list index.
  return WrxClearTab(w->hwnd, a.positions[size_t(index)], 1);
}

int AskSection(WrxWindow* w) {
  Answer a;
  if (Ask(w, "SectionParam", SectionProc, a) != 1) return 0;
  const size_t section = CursorSection(w);
  // The orientation is stored even when SectionParam follows. Outside printer view the answer is
  // always 1.
  w->sections[section].orientation = a.orientation;
  if (a.results[0] < 1) {
    // Without printer metrics only the new-page switch is the dialog's.
    w->sections[section].continuous = a.results[2];
    ++w->modified;
    return 1;
  }
  // SectionParam gets the columns, the spacing in twips and the continuous value.
  return SectionParam(w, a.results[0], a.results[1], a.results[2]);
}

int AskPrintRange(WrxWindow* w) {
  Answer a;
  const INT_PTR range = Ask(w, "RangeParam", RangeProc, a);
  return range == WRX_IDC_PRINT_ALL || range == WRX_IDC_PRINT_BLOCK ? int(range) : 0;
}

int PageParam(WrxWindow* w) {
  Answer a;
  // Only printer view repaginates and repaints after an accepted dialog. The function returns 1
  // even when the dialog is cancelled.
  if (Ask(w, "PageParam", PageProc, a) == 1 && w->arg.printView) {
    w->sectionsStale = 1;
    WrxRepaginate(w->hwnd, 0);
    InvalidateRect(w->hwnd, nullptr, TRUE);
  }
  return 1;
}

int AskFont(WrxWindow* w) {
  Answer a;
  if (Ask(w, "FontParam", FontProc, a) != 1) return 0;
  int done = 1;
  if (!a.text.empty()) done = SetWrxFontFace(w->hwnd, a.text.c_str(), 0);
  // The size is set first as the left operand, so it always runs. The result is 1 only when both
  // the size and any face change succeeded.
  return SetWrxPointSize(w->hwnd, a.results[0], 1) && done;
}

// The default hook calls ChooseColorA directly.
const WrxColourHooks kDefaultWrxColourHooks = {ChooseColorA};
// A seam for the whole process, replaced by tests.
WrxColourHooks g_wrxColourHooks = kDefaultWrxColourHooks;

int ChooseWrxColor(WrxWindow* w, int text) {
  COLORREF current = 0;
  // While a style is edited, its own text or back colour is the start colour.
  if (w->editStyle >= 0) {
    const wrxstyle::WrxStyle s = GetStyle(w, w->editStyle);
    current = COLORREF(text ? s.textColor : s.backColor);
  } else {
    const int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
    // A cursor at or past the line's end, an id outside the fonts, or a picture font all fall back
    // to font 0's colours.
    int id = w->curCol < w->lines[line]->length ? GetCharFont(w, line, w->curCol) : 0;
    if (id < 0 || id >= w->fontCount || (w->fonts[id].style & wrxfmt::kPictureStyle)) id = 0;
    current = text ? w->fonts[id].textColor : w->fonts[id].backColor;
  }
  // This is a separate static table from PickColour's, filled with the same sixteen greys.
  static COLORREF greys[16];
  for (int i = 1; i <= 16; ++i) {
    const int g = int(i * 15.9375);
    greys[i - 1] = RGB(g, g, g);
  }
  CHOOSECOLORA request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = w->hwnd;
  request.rgbResult = current & 0xFFFFFF;
  request.lpCustColors = greys;
  // Unlike PickColour, the custom colour part cannot be opened here.
  request.Flags = CC_RGBINIT | CC_PREVENTFULLOPEN;
  // dialogOpen brackets the colour dialog as CallDialogBox does for the others.
  w->dialogOpen = 1;
  const BOOL chosen = g_wrxColourHooks.chooseColor(&request);
  w->dialogOpen = 0;
  // If the window was destroyed during the pick, 0 is returned without touching it.
  if (!IsWindow(w->hwnd)) return 0;
  SetFocus(w->hwnd);
  ShowWrxCaret(w);
  if (!chosen) return 0;
  return text ? SetWrxColor(w->hwnd, request.rgbResult, 1) : SetWrxBkColor(w->hwnd, request.rgbResult, 1);
}

int AskDeleteCells(WrxWindow* w) {
  Answer a;
  const INT_PTR scope = Ask(w, "DeleteCellsParam", DeleteCellsProc, a);
  // The scope is the checked button's id, and only a positive value reaches DeleteCellsParam.
  return scope > 0 ? DeleteCellsParam(w->hwnd, int(scope), 1) : 0;
}

int AskRowHeight(WrxWindow* w) {
  Answer a;
  const INT_PTR scope = Ask(w, "RowHeightParam", RowHeightProc, a);
  // results[0] is the row height, and the scope comes from the end value.
  return scope > 0 ? RowHeightParam(w->hwnd, a.results[0], int(scope), 1) : 0;
}

int AskRowPosition(WrxWindow* w) {
  Answer a;
  const INT_PTR scope = Ask(w, "RowPositionParam", RowPositionProc, a);
  // results[0] holds the alignment button's id, passed on as is.
  return scope > 0 ? RowPositionParam(w->hwnd, a.results[0], int(scope), 1) : 0;
}

int AskCellBorder(WrxWindow* w) {
  Answer a;
  const INT_PTR scope = Ask(w, "CellBorderParam", CellBorderProc, a);
  // Exactly four entries are needed, one per side, where -1 keeps a side's width.
  if (scope <= 0 || a.positions.size() != 4) return 0;
  return CellBorderParam(w->hwnd, int(scope), a.positions[0], a.positions[1], a.positions[2], a.positions[3], 1);
}

int AskCellShading(WrxWindow* w) {
  Answer a;
  const INT_PTR scope = Ask(w, "CellShadingParam", CellShadingProc, a);
  // A blank field changes nothing.
  return scope > 0 && a.results[0] >= 0 ? CellShadingParam(w->hwnd, int(scope), a.results[0], 1) : 0;
}

int AskEditPicture(WrxWindow* w, int pictureId) {
  Answer a;
  // Seeds the picture's font index for the init handler. After OK this slot holds the width
  // instead.
  a.results[0] = pictureId;
  if (Ask(w, "EditPictureParam", EditPictureProc, a) != 1) return 0;
  return EditPictureParam(w->hwnd, a.results[0], a.results[1], a.results[2]);
}

int AskStyleToEdit(WrxWindow* w, std::string* name, int* isNew, int* kind) {
  Answer a;
  if (Ask(w, "EditStyleParam", EditStyleProc, a) != 1) return 0;
  *name = a.text;
  *isNew = a.results[0];
  *kind = a.results[1];
  return 1;
}

int AskStyle(WrxWindow* w, int kind) {
  Answer a;
  a.results[0] = kind;
  // Returns the selected style id, or -1 on Cancel or with no selection.
  return int(Ask(w, "SelectStyleParam", SelectStyleProc, a));
}

int AskDrawObjectKind(WrxWindow* w) {
  Answer a;
  // Negative end values are clamped to 0, so the result is 0 on Cancel and otherwise 1 to 3.
  return int(std::max<INT_PTR>(0, Ask(w, "DrawObjectParam", DrawObjectProc, a)));
}

int AskObjectPos(WrxWindow* w, int32_t id) {
  Answer a;
  a.results[0] = id;
  // -1 on Cancel, else 0, 1 or 2 for page, margin or paragraph.
  return Ask(w, "ObjectPosParam", ObjectPosProc, a) == 1 ? a.results[1] : -1;
}

bool AskObjectAttrib(WrxWindow* w, int32_t id, WrxObjectLook* look) {
  Answer a;
  a.results[0] = id;
  // When the object's look cannot be read, false is returned without opening the dialog.
  if (!ObjectLook(w, id, &a.look)) return false;
  if (Ask(w, "ObjectAttribParam", ObjectAttribProc, a) != 1) return false;
  *look = a.look;
  return true;
}

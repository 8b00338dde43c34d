// The Prune Options dialog and its folder picker: how long each folder, each
// pattern and the defaults keep their messages, the archive name and whether
// dormant folders go.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/dlg_items.h"
#include "core/folder_names.h"
#include "core/resstr.h"
#include "core/small_text.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "msgbase/maintenance.h"
#include "msgbase/maintenance_internal.h"
#include "resources/msgbase_ids.h"

namespace {


// The entry a list line stands for; null for "* Default *".
PruneEntry* EntryOfLine(int line) {
  // Counts only entries not marked kPruneRemoved, the same ones FillList shows, so list row n maps
  // to the nth live entry and row 0 (or any row past the end) gives null; with entries A
  // (removed), B and C, row 1 gives B, row 2 gives C and row 3 gives null.
  int shown = 0;
  if (line <= 0) return nullptr;
  for (PruneEntry& e : g_pruneList) {
    if (e.days == kPruneRemoved) continue;
    if (++shown == line) return &e;
  }
  return nullptr;
}

// The two stored default names get their display labels; any other name is cut to 100 characters
// in the 101-byte buffer and passed through FixNameCase.
std::string DisplayName(const char* name) {
  if (SameText1252(name, kPruneMailDefault)) return kPruneMailDisplay;
  if (SameText1252(name, kPruneLibraryDefault)) return kPruneLibraryDisplay;
  char shown[101];
  lstrcpynA(shown, name, sizeof shown);
  FixNameCase(shown);
  return shown;
}

// Undoes DisplayName only for the two default labels, matched case-sensitively; any other text is
// stored exactly as shown.
std::string StoredName(const char* shown) {
  if (!std::strcmp(shown, kPruneMailDisplay)) return kPruneMailDefault;
  if (!std::strcmp(shown, kPruneLibraryDisplay)) return kPruneLibraryDefault;
  return shown;
}

// The two special values show as words and any other count as a plain decimal number.
std::string DaysText(int32_t days) {
  if (days == kPruneNever) return "Never";
  if (days == kPruneDeleteOnly) return "Delete Only";
  return std::to_string(days);
}

// Returns a reference so callers can write through it; row 0, or a row with no live entry,
// resolves to the default days in g_pruneSettings.
int32_t& DaysOfLine(int line) {
  PruneEntry* e = EntryOfLine(line);
  return e ? e->days : g_pruneSettings.defaultDays;
}

// No selection (LB_ERR) counts as row 0, the "* Default *" row.
int SelectedLine(HWND dialog) {
  LRESULT at = SendDlgItemMessageA(dialog, IDC_PRUNE_LIST, LB_GETCURSEL, 0, 0);
  return at == LB_ERR ? 0 : static_cast<int>(at);
}

// Rebuilds the whole list: the default row first, then each live entry in g_pruneList order,
// matching EntryOfLine's row numbering. Redraw is off while adding and the list is repainted once
// at the end. A row past the end is clamped to the last, so removing the last of three rows
// (select 2, count 2) lands on row 1; a negative row selects 0.
void FillList(HWND dialog, int select) {
  HWND list = GetDlgItem(dialog, IDC_PRUNE_LIST);
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  std::string line = std::string(kPruneDefaultDisplay) + "\t" + DaysText(g_pruneSettings.defaultDays);
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  for (const PruneEntry& e : g_pruneList) {
    if (e.days == kPruneRemoved) continue;
    line = DisplayName(e.name) + "\t" + DaysText(e.days);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  if (select >= count) select = count - 1;
  SendMessageA(list, LB_SETCURSEL, select < 0 ? 0 : select, 0);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

bool s_showing = false;  // the number field is being filled, not typed in

void ShowSelection(HWND dialog) {
  int line = SelectedLine(dialog);
  // The default row has no entry to remove, so Remove is disabled there.
  EnableWindow(GetDlgItem(dialog, IDC_PRUNE_REMOVE), line != 0);
  int32_t days = DaysOfLine(line);
  int button = days == kPruneNever        ? IDC_PRUNE_NEVER
               : days == kPruneDeleteOnly ? IDC_PRUNE_DELETE_ONLY
                                          : IDC_PRUNE_DAYS;
  CheckRadioButton(dialog, IDC_PRUNE_DAYS, IDC_PRUNE_DELETE_ONLY, button);
  // Setting the box's text sends EN_CHANGE; with the flag set, OnDaysTyped ignores it instead of
  // writing the shown text back into the entry.
  s_showing = true;
  if (button == IDC_PRUNE_DAYS) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", days);
    SetDlgItemTextA(dialog, IDC_PRUNE_NUM_DAYS, text);
  } else {
    SetDlgItemTextA(dialog, IDC_PRUNE_NUM_DAYS, "");
  }
  s_showing = false;
}

// Writes through DaysOfLine, then refills the list so the row shows the new value, keeping the
// same row selected.
void SetSelectedDays(HWND dialog, int32_t days) {
  int line = SelectedLine(dialog);
  DaysOfLine(line) = days;
  FillList(dialog, line);
}

// Typing always checks the Days button. strtol reads the leading digits, so "30" stores 30, while
// an empty box or text such as "abc" (which gives 0) leaves the entry unchanged.
void OnDaysTyped(HWND dialog) {
  if (s_showing) return;
  CheckRadioButton(dialog, IDC_PRUNE_DAYS, IDC_PRUNE_DELETE_ONLY, IDC_PRUNE_DAYS);
  char text[16];
  GetDlgItemTextA(dialog, IDC_PRUNE_NUM_DAYS, text, sizeof text);
  long value = std::strtol(text, nullptr, 10);
  // 0 would throw away every message; the entry keeps its value.
  if (text[0] && value != 0) SetSelectedDays(dialog, static_cast<int32_t>(value));
}

// ---- the folder picker ----

void OnTopicsInitDialog(HWND dialog, LPARAM chosen) {
  // The caller's std::string pointer is kept in DWLP_USER for OnTopicsOk. The add lambda skips
  // names that already have a prune entry (compared by stored name) and names already in the list
  // (LB_FINDSTRINGEXACT does not match case).
  SetWindowLongPtrA(dialog, DWLP_USER, chosen);
  HWND list = GetDlgItem(dialog, IDC_TOPICS_LIST);
  auto add = [&](const std::string& name) {
    if (FindPruneEntry(g_pruneList, StoredName(name.c_str()).c_str())) return;
    if (SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str())) !=
        LB_ERR)
      return;
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  };
  add(kPruneMailDisplay);
  add(kPruneLibraryDisplay);
  // Folders whose name holds '\xFF' are skipped. Each name is cut to 100 characters and at its
  // first '/', and gets "local:" in front when it has no ':'; for example "news/sub" is offered as
  // "local:news", after FixNameCase.
  for (int i = 0; i < Conferences.Count(); ++i) {
    const ConfRec* rec = static_cast<ConfRec*>(Conferences.At(i));
    if (std::strchr(rec->name, '\xFF')) continue;
    char name[120];
    lstrcpynA(name, rec->name, 101);
    name[std::strcspn(name, "/")] = 0;
    if (!std::strchr(name, ':')) {
      char local[120];
      std::snprintf(local, sizeof local, "local:%s", name);
      lstrcpynA(name, local, sizeof name);
    }
    FixNameCase(name);
    add(name);
    // Folders of that one service, other than ":actions" ones, also offer their /Libraries and
    // /Messages sub-entries.
    if (sameservice(name, "dvn") && !stristr(name, ":actions")) {
      add(std::string(name) + "/Libraries");
      add(std::string(name) + "/Messages");
    }
  }
}

// Text that does not fit the 128-byte buffer, or no selection, leaves an empty string, which OnAdd
// treats as nothing chosen. Spaces become underscores unless the line starts with '*'.
void OnTopicsOk(HWND dialog) {
  auto* out = reinterpret_cast<std::string*>(GetWindowLongPtrA(dialog, DWLP_USER));
  HWND list = GetDlgItem(dialog, IDC_TOPICS_LIST);
  LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
  char text[128] = "";
  if (at != LB_ERR && SendMessageA(list, LB_GETTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof text))
    SendMessageA(list, LB_GETTEXT, at, reinterpret_cast<LPARAM>(text));
  if (text[0] != '*') strtr(text, ' ', '_');
  *out = text;
  EndDialog(dialog, IDOK);
}

INT_PTR OnTopicsCommand(HWND dialog, int id) {
  switch (id) {
    case IDOK: OnTopicsOk(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK TopicsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: OnTopicsInitDialog(dialog, lParam); return TRUE;
    case WM_COMMAND: return OnTopicsCommand(dialog, LOWORD(wParam));
    default: return FALSE;
  }
}

// The new entry starts with the current default days. Its row is found by counting live entries
// the same way FillList does, so it ends up selected; if no name matches, row 0 stays selected.
void OnAdd(HWND dialog) {
  std::string chosen;
  if (g_ui.dialogBox(ProgramModule(), "Topics", dialog, TopicsProc, reinterpret_cast<LPARAM>(&chosen)) != IDOK ||
      chosen.empty())
    return;
  AddPruneEntry(g_pruneList, StoredName(chosen.c_str()).c_str(), g_pruneSettings.defaultDays);
  int line = 0, at = 0;
  for (const PruneEntry& e : g_pruneList) {
    if (e.days == kPruneRemoved) continue;
    ++at;
    if (SameText1252(e.name, StoredName(chosen.c_str()).c_str())) line = at;
  }
  FillList(dialog, line);
  ShowSelection(dialog);
}

// Row 0 has no entry, so nothing happens there. The entry is marked rather than erased, so every
// loop here skips it; the same row number then selects the next row, or the last one through
// FillList's clamp.
void OnRemove(HWND dialog) {
  int line = SelectedLine(dialog);
  PruneEntry* e = EntryOfLine(line);
  if (!e) return;
  e->days = kPruneRemoved;
  e->name[0] = '@';
  FillList(dialog, line);
  ShowSelection(dialog);
}

void OnInit(HWND dialog) {
  // The lock is taken before anything is read; if it fails, the dialog ends as cancelled without
  // reading or unlocking.
  if (!LockPruneList()) {
    msgwarn("The prune options are being changed by another user.\n\nPlease try again later.");
    EndDialog(dialog, IDCANCEL);
    return;
  }
  ReadPruneList();
  ReadPruneSettings();
  int base = LOWORD(GetDialogBaseUnits());
  int stops[5];
  // There are five tab stops, 4 units apart, starting at 17 base units plus 3; with a base unit of
  // 8 they are 139, 143, 147, 151 and 155.
  for (int i = 0; i < 5; ++i) stops[i] = 17 * base + 3 + 4 * i;
  SendDlgItemMessageA(dialog, IDC_PRUNE_LIST, LB_SETTABSTOPS, 5, reinterpret_cast<LPARAM>(stops));
  FillList(dialog, 0);
  ShowSelection(dialog);
  CheckDlgButton(dialog, IDC_PRUNE_PURGE, g_pruneSettings.purge ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessageA(dialog, IDC_PRUNE_ARCHIVE, EM_LIMITTEXT, 260, 0);
  SetDlgItemTextA(dialog, IDC_PRUNE_ARCHIVE, g_pruneSettings.fileName);
}

// The settings are written before the list, and the lock taken in OnInit is released only after
// both writes; Cancel releases it without writing.
void OnOk(HWND dialog) {
  g_pruneSettings.purge = IsDlgButtonChecked(dialog, IDC_PRUNE_PURGE) == BST_CHECKED;
  GetDlgItemTextA(dialog, IDC_PRUNE_ARCHIVE, g_pruneSettings.fileName, sizeof g_pruneSettings.fileName);
  WritePruneSettings();
  WritePruneList();
  UnlockPruneList();
  EndDialog(dialog, IDOK);
}

// The Never and Delete Only buttons store their special value, then ShowSelection empties the
// number box. The Days button re-reads the box, and the box itself acts only on EN_CHANGE.
INT_PTR OnCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDC_PRUNE_LIST:
      if (code == LBN_SELCHANGE) ShowSelection(dialog);
      return TRUE;
    case IDC_PRUNE_NEVER:
      SetSelectedDays(dialog, kPruneNever);
      ShowSelection(dialog);
      return TRUE;
    case IDC_PRUNE_DELETE_ONLY:
      SetSelectedDays(dialog, kPruneDeleteOnly);
      ShowSelection(dialog);
      return TRUE;
    case IDC_PRUNE_DAYS: OnDaysTyped(dialog); return TRUE;
    case IDC_PRUNE_NUM_DAYS:
      if (code == EN_CHANGE) OnDaysTyped(dialog);
      return TRUE;
    case IDC_PRUNE_ADD: OnAdd(dialog); return TRUE;
    case IDC_PRUNE_REMOVE: OnRemove(dialog); return TRUE;
    case IDOK: OnOk(dialog); return TRUE;
    case IDCANCEL:
      UnlockPruneList();
      EndDialog(dialog, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK SetPruneProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: OnInit(dialog); return TRUE;
    case WM_COMMAND: return OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default: return FALSE;
  }
}

}  // namespace

// Runs the dialog modally. Whether it ended with OK or Cancel, the in-memory list is then emptied,
// so each opening reads it fresh.
void SetPrune() {
  g_ui.dialogBox(ProgramModule(), "SetPrune", g_app.mainWindow, SetPruneProc, 0);
  g_pruneList.clear();
}

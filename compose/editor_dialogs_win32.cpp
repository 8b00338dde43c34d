// The editor's dialogs: send as shown, the message options with the sender
// forms and the newsgroups, the attachments, and the signatures.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compose/compose.h"
#include "compose/editor_internal.h"
#include "core/appstate.h"
#include "core/folder_lookup.h"
#include "core/folder_names.h"
#include "core/help.h"
#include "core/resstr.h"
#include "core/service_keys.h"
#include "core/small_text.h"
#include "core/system_helpers.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "core/dlg_items.h"
#include "msgbase/conf_list.h"
#include "msgbase/message_text.h"
#include "msgbase/topic_open.h"
#include "resources/compose_ids.h"

namespace {

// Runs the message editor's dialogs: the send-as-shown prompt, a new sender form, the folder or
// newsgroup choice, the message options, the attachments and the signature. Each dialog procedure
// calls DlgInitHook first, stores the pointer it was opened with in DWLP_USER on WM_INITDIALOG,
// and reads it back through DialogData. WM_COMMAND goes to per-dialog handlers, which mostly copy
// control contents into the EditorState, the sender-forms file or the signature store when OK is
// pressed. The options dialog opens the new-sender and folder dialogs on top of itself, sharing
// the same editor. The signature dialog swaps its edit control's window procedure and keeps the
// old one in a window property until WM_DESTROY.
template <typename T>
T* DialogData(HWND dialog) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The dialog goes through the g_ui seam using StringModule's resources, and data arrives as the
// WM_INITDIALOG lParam; the return value is whatever EndDialog was given.
INT_PTR RunDialog(const char* name, HWND owner, DLGPROC proc, void* data) {
  return g_ui.dialogBox(StringModule(), name, owner, proc, reinterpret_cast<LPARAM>(data));
}

// Only the "net" service qualifies, and only when mailing or posting news; this gates the custom
// headers and the sender-forms list.
bool IsNetMailOrNews(const EditorState* s) { return sameservice(s->szService, "net") && (s->bMailing || s->bNews); }

// --- "SendAsShown" -----------------------------------------------------------

INT_PTR OnSendAsShownCommand(HWND dialog, int id) {
  // Any other command id is reported as unhandled.
  if (id != IDOK && id != IDCANCEL) return FALSE;
  // With "always" checked, the answer (YES for OK, NO for Cancel) goes into the user settings,
  // which WriteMainItem then writes out.
  if (IsDlgButtonChecked(dialog, IDC_SENDASSHOWN_ALWAYS) == BST_CHECKED) {
    StrCopyN(g_user.autoSendAsShown, id == IDOK ? "YES" : "NO", sizeof g_user.autoSendAsShown - 1);
    WriteMainItem();
  }
  // Either button marks the message changed.
  if (EditorState* s = DialogData<EditorState>(dialog)) s->bChanged = 1;
  // SendAsShownDialog turns 1 into true, so Cancel yields false.
  EndDialog(dialog, id == IDOK ? 1 : 0);
  return TRUE;
}

INT_PTR CALLBACK SendAsShownProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    // lParam is the EditorState that SendAsShownDialog passed in.
    case WM_INITDIALOG: SetWindowLongPtrA(dialog, DWLP_USER, lParam); return TRUE;
    case WM_COMMAND: return OnSendAsShownCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

// --- "NewFrom" -------------------------------------------------------------------

struct NewFromData {
  // StoreNewFrom writes the typed name and address straight into this editor.
  EditorState* s;
};

void EnableNewFromOk(HWND dialog) {
  // OK is enabled only while both fields hold text; the lengths are untrimmed, so blanks alone
  // still enable it.
  EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthA(GetDlgItem(dialog, IDC_NEWFROM_NAME)) > 0 &&
                                             GetWindowTextLengthA(GetDlgItem(dialog, IDC_NEWFROM_ADDRESS)) > 0);
}

INT_PTR OnNewFromInit(HWND dialog, LPARAM lParam) {
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  // Both fields are limited to 40 characters.
  SendDlgItemMessageA(dialog, IDC_NEWFROM_NAME, EM_LIMITTEXT, 40, 0);
  SendDlgItemMessageA(dialog, IDC_NEWFROM_ADDRESS, EM_LIMITTEXT, 40, 0);
  EnableNewFromOk(dialog);
  return TRUE;
}

void StoreNewFrom(HWND dialog) {
  // Both values are trimmed, then cut to one less than the field size.
  EditorState* s = DialogData<NewFromData>(dialog)->s;
  StrCopyN(s->szRealname, TrimmedText(DlgItemString(dialog, IDC_NEWFROM_NAME)).c_str(), sizeof s->szRealname - 1);
  StrCopyN(s->szEmail, TrimmedText(DlgItemString(dialog, IDC_NEWFROM_ADDRESS)).c_str(), sizeof s->szEmail - 1);
}

INT_PTR OnNewFromCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDC_NEWFROM_NAME:
    case IDC_NEWFROM_ADDRESS:
      // The OK state is rechecked on every edit.
      if (code == EN_CHANGE) EnableNewFromOk(dialog);
      return TRUE;
    case IDOK:
      StoreNewFrom(dialog);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK NewFromProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: return OnNewFromInit(dialog, lParam);
    case WM_COMMAND: return OnNewFromCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default: break;
  }
  return FALSE;
}

// --- "SelectNewsgroups" ----------------------------------------------------------

// The folders a post can go to in the editor's service: mail and library
// folders left out; for news their newsgroup names.
std::vector<std::string> PostableFolders(const EditorState* s, bool news) {
  std::vector<std::string> out;
  // Without a conference list the result is empty.
  if (!g_conferenceList) return out;
  for (int i = 0; i < g_conferenceList->Count(); ++i) {
    const auto* rec = static_cast<const ConfRec*>(g_conferenceList->At(i));
    // A null record ends the scan rather than being skipped.
    if (!rec) break;
    char name[CONF_NAME_SIZE + 1];
    StrCopyN(name, rec->name, CONF_NAME_SIZE);
    char service[SERVICE_KEY_MAX + 1] = "";
    // The service is read from the full name before stripservice removes it, so comparison uses
    // the prefix and the stored entry does not.
    getservice(service, name);
    if (!sameservice(service, s->szService) || ismailfolder(name) || IsDvnLibraryFolder(name)) continue;
    stripservice(name);
    // Newsgroup naming applies only when the editor posts news.
    if (news) MakeUsenetName(name);
    out.push_back(name);
  }
  return out;
}

void EnableGroupsOk(HWND dialog, int list) {
  // A single-choice list gives 1 or 0 for whether a row is current; a multi-choice list gives its
  // selection count.
  LRESULT chosen = list == IDC_GROUPS_SINGLE ? (SendDlgItemMessageA(dialog, list, LB_GETCURSEL, 0, 0) != LB_ERR)
                                             : SendDlgItemMessageA(dialog, list, LB_GETSELCOUNT, 0, 0);
  EnableWindow(GetDlgItem(dialog, IDOK), chosen > 0);
}

INT_PTR OnGroupsInit(HWND dialog, LPARAM lParam) {
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  auto* s = reinterpret_cast<EditorState*>(lParam);
  // News posts to one folder, so only the single list is kept and the other control is destroyed.
  const int list = s->bNews ? IDC_GROUPS_SINGLE : IDC_GROUPS_MULTIPLE;
  DestroyWindow(GetDlgItem(dialog, list == IDC_GROUPS_SINGLE ? IDC_GROUPS_MULTIPLE : IDC_GROUPS_SINGLE));
  if (list == IDC_GROUPS_SINGLE) SetDlgItemTextA(dialog, IDC_GROUPS_LABEL, "Post to this &folder:");
  for (const std::string& name : PostableFolders(s, s->bNews != 0))
    SendDlgItemMessageA(dialog, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  // The folders chosen now, blanks stored as '_'.
  std::string current = s->szFolders;
  // szFolders is comma separated with blanks as '_'; for example "chat,the_lounge" is looked up as
  // "chat" and then "the lounge". Because the loop runs while at <= size, a piece after a trailing
  // comma is tried too.
  size_t at = 0;
  while (at <= current.size()) {
    size_t comma = current.find(',', at);
    std::string one = current.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    for (char& c : one)
      if (c == '_') c = ' ';
    LRESULT row = SendDlgItemMessageA(dialog, list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(one.c_str()));
    // A second lookup uses the trimmed name in case the stored piece carries surrounding blanks.
    if (row == LB_ERR)
      row = SendDlgItemMessageA(dialog, list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(TrimmedText(one).c_str()));
    if (row != LB_ERR) {
      // The single list makes the match current; the multi list adds it to the selection, so every
      // stored folder present in the list ends up marked.
      if (list == IDC_GROUPS_SINGLE)
        SendDlgItemMessageA(dialog, list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
      else
        SendDlgItemMessageA(dialog, list, LB_SETSEL, TRUE, row);
    }
    // The last piece has no comma after it, which ends the loop.
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  EnableGroupsOk(dialog, list);
  return TRUE;
}

// The chosen folders, blanks stored as '_', become the message's.
void OnGroupsOk(HWND dialog, EditorState* s, int list) {
  std::string chosen;
  int count = static_cast<int>(SendDlgItemMessageA(dialog, list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // In the single list only the current row counts as chosen.
    bool on = list == IDC_GROUPS_SINGLE ? SendDlgItemMessageA(dialog, list, LB_GETCURSEL, 0, 0) == i
                                        : SendDlgItemMessageA(dialog, list, LB_GETSEL, i, 0) > 0;
    if (!on) continue;
    char name[300] = "";
    // Rows of 300 characters or more are skipped instead of being cut.
    if (SendDlgItemMessageA(dialog, list, LB_GETTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof name)) continue;
    SendDlgItemMessageA(dialog, list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(name));
    // Blanks go back to '_' so that OnGroupsInit can split and match the result again.
    for (char* c = name; *c; ++c)
      if (*c == ' ') *c = '_';
    if (!chosen.empty()) chosen += ',';
    chosen += name;
  }
  // If the joined list does not fit, szFolders and the title stay as they were, yet the dialog
  // still closes with IDOK.
  if (chosen.size() < sizeof s->szFolders) {
    std::strcpy(s->szFolders, chosen.c_str());
    SetEditorTitle(s);
  }
  EndDialog(dialog, IDOK);
}

INT_PTR OnGroupsCommand(HWND dialog, EditorState* s, int list, int id, int code) {
  // A selection change only updates OK and then falls through unhandled.
  if (id == list && code == LBN_SELCHANGE) EnableGroupsOk(dialog, list);
  if (id == IDOK) {
    OnGroupsOk(dialog, s, list);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK SelectNewsgroupsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  // Before WM_INITDIALOG the stored pointer is null, so list falls back to the multiple list.
  auto* s = DialogData<EditorState>(dialog);
  int list = s && s->bNews ? IDC_GROUPS_SINGLE : IDC_GROUPS_MULTIPLE;
  switch (message) {
    case WM_INITDIALOG: return OnGroupsInit(dialog, lParam);
    case WM_COMMAND: return OnGroupsCommand(dialog, s, list, LOWORD(wParam), HIWORD(wParam));
    default: break;
  }
  return FALSE;
}

// --- "EditOptions" ------------------------------------------------------------------

struct OptionsData {
  EditorState* s;
  // Owned by EditOptionsDialog for the dialog's run; loaded from the sender-forms file in
  // InitOptions and saved back in OptionsOk.
  CAddrList* forms;
};

void AddSenderForm(HWND dialog, const char* name, const char* address, bool select) {
  std::string shown = FormatAddressDisplay(name, address, false);
  // An exact match is reused, so the same sender is never listed twice.
  LRESULT row = SendDlgItemMessageA(dialog, IDC_OPTIONS_FORMS, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(shown.c_str()));
  if (row == LB_ERR)
    row = SendDlgItemMessageA(dialog, IDC_OPTIONS_FORMS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  // row >= 0 excludes the negative error results of LB_ADDSTRING.
  if (select && row >= 0) SendDlgItemMessageA(dialog, IDC_OPTIONS_FORMS, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

void InitOptions(HWND dialog, OptionsData* d) {
  EditorState* s = d->s;
  bool netMail = IsNetMailOrNews(s);
  EnableWindow(GetDlgItem(dialog, IDC_OPTIONS_HEADERS), netMail);
  // The data source button needs a mailing that is not an edit action, and send-as-shown is off
  // for "quorl".
  EnableWindow(GetDlgItem(dialog, IDC_OPTIONS_DATASOURCE), s->bMailing && !s->bEditAction);
  EnableWindow(GetDlgItem(dialog, IDC_OPTIONS_SENDASSHOWN), !sameservice(s->szService, "quorl"));
  EnableWindow(GetDlgItem(dialog, IDC_OPTIONS_SENDTOSELF), s->bMailing);
  EnableWindow(GetDlgItem(dialog, IDC_OPTIONS_NEWSGROUPS), s->bSay || s->bNews);
  CheckDlgButton(dialog, IDC_OPTIONS_SENDASSHOWN, s->bSendAsShown ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_OPTIONS_SENDTOSELF, s->bSendToSelf ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextA(dialog, IDC_OPTIONS_HEADERS, s->szCustomHeaders);
  if (netMail) {
    // The forms are reloaded from the file on each opening, and the editor's current sender is
    // added and selected last.
    d->forms->LoadFromFile(SenderFormsPath().c_str());
    for (int i = 0; i < d->forms->Count(); ++i)
      if (AddrListEntry* e = d->forms->At(i)) AddSenderForm(dialog, e->name, e->address, false);
    if (s->szEmail[0]) AddSenderForm(dialog, s->szRealname, s->szEmail, true);
  } else {
    // Outside net mail and news the sender controls are disabled, and OptionsOk skips them as
    // well.
    for (int id : {IDC_OPTIONS_FORMS, IDC_OPTIONS_NEWFROM, IDC_OPTIONS_DELETE})
      EnableWindow(GetDlgItem(dialog, id), FALSE);
  }
}

void OptionsOk(HWND dialog, OptionsData* d) {
  EditorState* s = d->s;
  // The message is marked changed even if nothing was edited.
  s->bChanged = 1;
  if (IsNetMailOrNews(s)) {
    // The list as shown becomes the sender-forms file.
    d->forms->Clear();
    int count = static_cast<int>(SendDlgItemMessageA(dialog, IDC_OPTIONS_FORMS, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char shown[400] = "";
      if (SendDlgItemMessageA(dialog, IDC_OPTIONS_FORMS, LB_GETTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof shown))
        continue;
      SendDlgItemMessageA(dialog, IDC_OPTIONS_FORMS, LB_GETTEXT, i, reinterpret_cast<LPARAM>(shown));
      d->forms->Parse(shown, true);
    }
    d->forms->SaveToFile(SenderFormsPath().c_str());
    // The selected row becomes the sender; with no selection, szRealname and szEmail keep their
    // values.
    LRESULT row = SendDlgItemMessageA(dialog, IDC_OPTIONS_FORMS, LB_GETCURSEL, 0, 0);
    char shown[400] = "";
    if (row != LB_ERR &&
        SendDlgItemMessageA(dialog, IDC_OPTIONS_FORMS, LB_GETTEXTLEN, row, 0) < static_cast<LRESULT>(sizeof shown)) {
      SendDlgItemMessageA(dialog, IDC_OPTIONS_FORMS, LB_GETTEXT, row, reinterpret_cast<LPARAM>(shown));
      ParseAddress(shown, s->szRealname, sizeof s->szRealname, s->szEmail, sizeof s->szEmail);
    }
  }
  s->bSendAsShown = IsDlgButtonChecked(dialog, IDC_OPTIONS_SENDASSHOWN) == BST_CHECKED;
  s->bSendToSelf = IsDlgButtonChecked(dialog, IDC_OPTIONS_SENDTOSELF) == BST_CHECKED;
  std::string headers = TrimmedText(DlgItemString(dialog, IDC_OPTIONS_HEADERS));
  // Headers too long for the field leave the old headers in place.
  if (headers.size() < sizeof s->szCustomHeaders) std::strcpy(s->szCustomHeaders, headers.c_str());
  RefreshEditorStatus(s);
}

void AddNewSenderForm(HWND dialog, EditorState* s) {
  NewFromData data{s};
  // NewFrom has already written the name and address into the editor; they are then listed and
  // selected.
  if (RunDialog("NewFrom", dialog, NewFromProc, &data) == IDOK) AddSenderForm(dialog, s->szRealname, s->szEmail, true);
}

void ChooseMergeFile(HWND dialog, EditorState* s) {
  char path[MAX_PATH] = "";
  // szMergeFile changes only when a file was picked.
  if (PromptOpenFileName(dialog, "Select Datasource", path, "CSV (Comma delimited)\0*.csv\0", false))
    StrCopyN(s->szMergeFile, path, sizeof s->szMergeFile - 1);
  // The working directory is reset to the data directory whether or not a file was chosen.
  SetCurrentDirectoryA(g_app.dataDir);
}

INT_PTR OnOptionsCommand(HWND dialog, OptionsData* d, int id) {
  // Commands before WM_INITDIALOG find no data and are left unhandled.
  if (!d) return FALSE;
  switch (id) {
    case IDC_OPTIONS_NEWFROM: AddNewSenderForm(dialog, d->s); return TRUE;
    case IDC_OPTIONS_DELETE: {
      LRESULT row = SendDlgItemMessageA(dialog, IDC_OPTIONS_FORMS, LB_GETCURSEL, 0, 0);
      // Deleting only touches the list; the file is rewritten from the list on OK.
      if (row != LB_ERR) SendDlgItemMessageA(dialog, IDC_OPTIONS_FORMS, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
      return TRUE;
    }
    // The folder dialog writes szFolders on its own OK, whatever the options dialog ends with.
    case IDC_OPTIONS_NEWSGROUPS: RunDialog("SelectNewsgroups", dialog, SelectNewsgroupsProc, d->s); return TRUE;
    case IDC_OPTIONS_DATASOURCE: ChooseMergeFile(dialog, d->s); return TRUE;
    case IDOK:
      OptionsOk(dialog, d);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK EditOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  // d is null on WM_INITDIALOG itself, so InitOptions takes lParam directly.
  auto* d = DialogData<OptionsData>(dialog);
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      InitOptions(dialog, reinterpret_cast<OptionsData*>(lParam));
      return TRUE;
    case WM_COMMAND: return OnOptionsCommand(dialog, d, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

// --- "EditAttachments" ------------------------------------------------------------

void EnableRemove(HWND dialog) {
  // Remove is enabled only while at least one row is selected.
  EnableWindow(GetDlgItem(dialog, IDC_ATTACH_REMOVE),
               SendDlgItemMessageA(dialog, IDC_ATTACH_LIST, LB_GETSELCOUNT, 0, 0) > 0);
}

// The files an "Attach File" answer names: one path, or a directory and the
// names chosen in it (NUL separated).
std::vector<std::string> ChosenFiles(const char* answer) {
  // For example, "C:\docs\0a.txt\0b.txt\0\0" gives "C:\docs\a.txt" and "C:\docs\b.txt", while a
  // directory already ending in '\' gets no second separator; the answer must end with two NULs.
  std::vector<std::string> files;
  std::string dir = answer;
  const char* p = answer + dir.size() + 1;
  if (!*p) {
    // An empty answer gives no files.
    if (!dir.empty()) files.push_back(dir);
    return files;
  }
  for (; *p; p += std::strlen(p) + 1) files.push_back(dir + (dir.back() == '\\' ? "" : "\\") + p);
  return files;
}

INT_PTR OnAttachmentsInit(HWND dialog, LPARAM lParam) {
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  auto* s = reinterpret_cast<EditorState*>(lParam);
  // The list holds a working copy; the editor's attachments change only on OK.
  for (int i = 0; i < s->Attachments.count(); ++i)
    SendDlgItemMessageA(dialog, IDC_ATTACH_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s->Attachments.get(i)));
  CheckDlgButton(dialog, IDC_ATTACH_MIME, s->bMime ? BST_CHECKED : BST_UNCHECKED);
  // The MIME choice is offered only for the "net" service.
  EnableWindow(GetDlgItem(dialog, IDC_ATTACH_MIME), sameservice(s->szService, "net"));
  EnableRemove(dialog);
  return TRUE;
}

void OnAttachmentsOk(HWND dialog, EditorState* s) {
  s->bChanged = 1;
  s->bMime = IsDlgButtonChecked(dialog, IDC_ATTACH_MIME) == BST_CHECKED;
  // The attachments are rebuilt from the rows in list order.
  s->Attachments.clear();
  int count = static_cast<int>(SendDlgItemMessageA(dialog, IDC_ATTACH_LIST, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // Each buffer is sized from its row's length plus the NUL.
    std::vector<char> path(static_cast<size_t>(SendDlgItemMessageA(dialog, IDC_ATTACH_LIST, LB_GETTEXTLEN, i, 0)) + 1);
    SendDlgItemMessageA(dialog, IDC_ATTACH_LIST, LB_GETTEXT, i, reinterpret_cast<LPARAM>(path.data()));
    s->Attachments.add(path.data());
  }
  ShowAttachmentCount(s);
  EndDialog(dialog, IDOK);
}

void AddChosenAttachments(HWND dialog) {
  // The zero-filled 26000 bytes leave the double NUL that ChosenFiles needs after a multi-file
  // answer.
  std::vector<char> answer(26000, '\0');
  if (PromptAttachFileName(dialog, "Attach File", answer.data()))
    for (const std::string& file : ChosenFiles(answer.data()))
      SendDlgItemMessageA(dialog, IDC_ATTACH_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(file.c_str()));
  // The file prompt may move the working directory, so it is reset to the data directory.
  SetCurrentDirectoryA(g_app.dataDir);
}

void RemoveSelectedAttachments(HWND dialog) {
  int count = static_cast<int>(SendDlgItemMessageA(dialog, IDC_ATTACH_LIST, LB_GETCOUNT, 0, 0));
  // Deleting from the end keeps the indexes of rows not yet visited valid.
  for (int i = count - 1; i >= 0; --i)
    if (SendDlgItemMessageA(dialog, IDC_ATTACH_LIST, LB_GETSEL, i, 0) > 0)
      SendDlgItemMessageA(dialog, IDC_ATTACH_LIST, LB_DELETESTRING, i, 0);
  EnableRemove(dialog);
}

INT_PTR OnAttachmentsCommand(HWND dialog, EditorState* s, int id, int code) {
  if (!s) return FALSE;
  switch (id) {
    case IDC_ATTACH_LIST:
      if (code == LBN_SELCHANGE) EnableRemove(dialog);
      return TRUE;
    case IDC_ATTACH_ADD: AddChosenAttachments(dialog); return TRUE;
    case IDC_ATTACH_REMOVE: RemoveSelectedAttachments(dialog); return TRUE;
    case IDOK: OnAttachmentsOk(dialog, s); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK EditAttachmentsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  auto* s = DialogData<EditorState>(dialog);
  switch (message) {
    case WM_INITDIALOG: return OnAttachmentsInit(dialog, lParam);
    case WM_COMMAND: return OnAttachmentsCommand(dialog, s, LOWORD(wParam), HIWORD(wParam));
    default: break;
  }
  return FALSE;
}

// --- "Signature" ------------------------------------------------------------------------

// The signature key of a piece of the message base window's selection: a
// service ("quorl:") keys by its service, a conference ("quorl:chat/") by its
// conference, as the lookup for a new message reads them.
std::string SignatureKey(std::string name) {
  // For example, "quorl:" becomes "quorl" and "quorl:chat/" becomes "quorl:chat"; only one
  // trailing character is removed.
  if (!name.empty() && (name.back() == ':' || name.back() == '/')) name.pop_back();
  return name;
}

std::vector<std::string> SelectedFolders() {
  std::vector<std::string> out;
  // The selection is space separated; runs of spaces are skipped, and null counts as empty.
  const char* selection = g_messageBaseHooks.selection();
  std::string all = selection ? selection : "";
  size_t at = 0;
  while ((at = all.find_first_not_of(' ', at)) != std::string::npos) {
    size_t end = all.find(' ', at);
    out.push_back(SignatureKey(all.substr(at, end == std::string::npos ? std::string::npos : end - at)));
    // When end is npos, the next find_first_not_of returns npos and ends the loop.
    at = end;
  }
  return out;
}

struct SignatureData {
  std::vector<std::string> folders;  // the selection, or the one folder shown
};

void InitSignature(HWND dialog, SignatureData* d) {
  // The 319-character limit matches the 320-byte buffer below and the cut in SignatureOk.
  SendDlgItemMessageA(dialog, IDC_SIGNATURE_TEXT, EM_LIMITTEXT, 319, 0);
  std::string folder;
  // The key is the first selected folder, else the open topic's name, else the service of the
  // first conference.
  if (!d->folders.empty())
    folder = d->folders[0];
  else if (g_topic.log)
    folder = g_topic.openName;
  else if (g_conferenceList && g_conferenceList->Count() > 0) {
    const auto* rec = static_cast<const ConfRec*>(g_conferenceList->At(0));
    char service[SERVICE_KEY_MAX + 1] = "";
    if (rec) getservice(service, rec->name);
    folder = service;
  }
  char sig[320] = "";
  GetSig(folder.c_str(), sig);
  SetDlgItemTextA(dialog, IDC_SIGNATURE_TEXT, sig);
  char caption[200] = "";
  GetWindowTextA(dialog, caption, sizeof caption);
  std::string title = caption;
  // The caption grows a suffix: "Multiple Selection", or the folder's display name.
  if (d->folders.size() > 1) {
    title += " - Multiple Selection";
  } else if (!folder.empty()) {
    char shown[260];
    StrCopyN(shown, folder.c_str(), sizeof shown - 1);
    // News folders are shown dotted: "/." pairs are removed first, then every '/' becomes '.', so
    // "a/b/c" shows as "a.b.c".
    if (isnewsfolder(shown) && !ismailfolder(shown)) {
      std::string n = shown;
      size_t dot;
      while ((dot = n.find("/.")) != std::string::npos) n.erase(dot, 2);
      for (char& c : n)
        if (c == '/') c = '.';
      StrCopyN(shown, n.c_str(), sizeof shown - 1);
    }
    FixNameCase(shown);
    title += std::string(" - ") + shown;
  }
  SetWindowTextA(dialog, title.c_str());
}

void SignatureOk(HWND dialog, SignatureData* d) {
  std::string text = DlgItemString(dialog, IDC_SIGNATURE_TEXT);
  // The stored text is cut to 319 characters, like the control's limit.
  if (text.size() > 319) text.resize(319);
  // With no selected folders the text is saved under the empty key; otherwise the same text is
  // saved for each folder.
  if (d->folders.empty())
    SaveSig("", text.c_str());
  else
    for (const std::string& folder : d->folders) SaveSig(folder.c_str(), text.c_str());
  EndDialog(dialog, IDOK);
}

// Ctrl+Enter in the signature acts as OK; the line feed its character
// would type is dropped.
LRESULT CALLBACK SignatureEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  // The property holds the edit control's own procedure, stored by OnSignatureInit.
  auto original = reinterpret_cast<WNDPROC>(GetPropA(edit, "PlSigEdit"));
  switch (message) {
    case WM_CHAR:
      // Ctrl+Enter also types a line feed character, which is swallowed here.
      if (wParam == '\n') return 0;
      break;
    case WM_KEYDOWN:
      // GetKeyState is negative while Ctrl is held down.
      if (wParam != VK_RETURN || GetKeyState(VK_CONTROL) >= 0) break;
      // OK is posted, so the dialog handles it after this key message returns.
      PostMessageA(GetParent(edit), WM_COMMAND, IDOK, 0);
      return 0;
    default: break;
  }
  return CallWindowProcA(original, edit, message, wParam, lParam);
}

INT_PTR OnSignatureInit(HWND dialog, LPARAM lParam) {
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  InitSignature(dialog, reinterpret_cast<SignatureData*>(lParam));
  HWND edit = GetDlgItem(dialog, IDC_SIGNATURE_TEXT);
  // The replaced procedure returned by SetWindowLongPtrA is kept as the property for
  // SignatureEditProc and for the restore on destroy.
  SetPropA(
      edit, "PlSigEdit",
      reinterpret_cast<HANDLE>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SignatureEditProc))));
  return TRUE;
}

void OnSignatureDestroy(HWND dialog) {
  HWND edit = GetDlgItem(dialog, IDC_SIGNATURE_TEXT);
  // RemovePropA hands back the stored procedure, and a second destroy finds nothing to restore.
  if (HANDLE old = RemovePropA(edit, "PlSigEdit"))
    SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
}

INT_PTR OnSignatureCommand(HWND dialog, SignatureData* d, int id) {
  if (id == IDOK) {
    SignatureOk(dialog, d);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK SignatureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  auto* d = DialogData<SignatureData>(dialog);
  switch (message) {
    case WM_INITDIALOG: return OnSignatureInit(dialog, lParam);
    case WM_COMMAND:
      // Commands arriving before the data is stored are left unhandled.
      if (!d) return FALSE;
      return OnSignatureCommand(dialog, d, LOWORD(wParam));
    case WM_DESTROY: OnSignatureDestroy(dialog); break;
    default: break;
  }
  return FALSE;
}

}  // namespace

// True only when the dialog ended through OK.
int SendAsShownDialog(EditorState* s) { return RunDialog("SendAsShown", s->window, SendAsShownProc, s) == 1; }

void EditOptionsDialog(EditorState* s) {
  // The form list lives on this frame for the whole modal run.
  CAddrList forms;
  OptionsData data{s, &forms};
  RunDialog("EditOptions", s->window, EditOptionsProc, &data);
}

void EditAttachmentsDialog(EditorState* s) { RunDialog("EditAttachments", s->window, EditAttachmentsProc, s); }

void SignatureDialog() {
  SignatureData data;
  // The selection is read before the dialog opens and stays fixed while it runs.
  data.folders = SelectedFolders();
  // The help context is pushed for the dialog's run and popped once it closes.
  PushHelpContext(1215);
  // The dialog is owned by whichever window is active.
  RunDialog("Signature", GetActiveWindow(), SignatureProc, &data);
  PopHelpContext();
}

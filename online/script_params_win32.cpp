/*
 * Builds the "PopupScript" parameter dialog at run time, one row per prompt. AskScriptParameters
 * turns the prompts into Rows, with values pre-filled from the current message, and passes a
 * Dialog through DialogBoxParamA. WM_INITDIALOG stores the Dialog in DWLP_USER and BuildRows
 * creates each row's controls. On OK, Accept checks the rows in order and Store writes their
 * values into the caller's args, section and message; each "Browse..." button is routed by its
 * control id to Browse. Choosers, lists and message text come through g_scriptParamsHooks, and a
 * null hook leaves out the button or items it would supply.
 */
#include "online/script_params.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/appstate.h"
#include "core/dlg_items.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/help.h"
#include "core/resstr.h"
#include "core/system_helpers.h"
#include "core/text1252.h"
#include "core/file_exists.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"
#include "online/script_cmd.h"

namespace {

// Row k's input control has id kFirstRow + k, e.g. row 2 is 4256 and its "Browse..." button is
// 4356.
constexpr int kFirstRow = 4254;
constexpr int kBrowseOffset = 100;  // a row's "Browse..." button: its id plus this
constexpr int kHelpButton = 4078;
// These ids, 34200 through 34240, belong to controls in the shared template that BuildRows
// destroys.
constexpr int kFixedLast = 34240;  // the action editor's fixed lines and text block
constexpr int kFixedFirst = 34200;

bool PromptAnyFile(HWND owner, char* path) {
  return PromptOpenFileName(owner, "Filename", path, "All Files (*.*)\0*.*\0", false);
}

// The open topic's message up to its first empty line.
bool OpenMessageStart(std::string* text) {
  // Uses the same current message as the command builder, so the prefill matches the message the
  // action is built for.
  long number = g_scriptCmdHooks.currentMessage();
  if (!g_topic.log || number <= 0 || !scanmsg(number)) return false;
  MessageHeader header;
  if (ReadMessageStartAt(g_logReader, g_topic.cachedOffset, &header) != number) return false;
  // Lines are read after the header; CR and LF are stripped and the loop stops at the first empty
  // line. It returns true even when no line was added.
  while (g_logReader.remaining > 0 && readmsgline(g_logReader) > 0) {
    std::string line(g_logReader.line, g_logReader.lineLength);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty()) break;
    *text += line + "\n";
  }
  return true;
}

struct Row {
  ScriptPrompt prompt;
  // Created by BuildRows; Accept and Browse read the value from it.
  HWND control = nullptr;
  // Text from the message's header lines for prompts that contain a colon; it is shown as the
  // initial value or selection.
  std::string prefill;
};

struct Dialog {
  std::string title;
  std::vector<Row> rows;
  // These three point at the caller's outputs, which Store writes on OK.
  ScriptArgs* args;
  std::string* section;
  std::string* message;
  std::string folder;   // with its service key
  std::string service;
};

// The text is cut to limit characters before it is checked or stored.
std::string ControlText(HWND control, size_t limit) { return WindowString(control).substr(0, limit); }

bool IsKind(char kind, const char* kinds) { return std::strchr(kinds, kind) != nullptr; }

// Prompts with these exact texts get a "Browse..." button when the forum sections chooser is
// installed.
bool SectionsBrowse(const std::string& text) {
  return text == "Message Sections" || text == "Add Msg Sections" || text == "Remove Msg Sections";
}
bool LibrariesBrowse(const std::string& text) {
  return text == "Library Sections" || text == "Add Lib Sections" || text == "Remove Lib Sections";
}

// The prompt without a trailing colon and blanks, for the lists that go by
// name ("User ID:" names the same list as "User ID").
std::string ListName(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == ':')) text.pop_back();
  return text;
}

// CB_FINDSTRINGEXACT ignores case, so an entry that differs only in case is not added twice.
void AddItem(HWND combo, const std::string& text) {
  if (SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())) ==
      CB_ERR)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Empty or unmatched text leaves the current selection as it is.
void SelectItem(HWND combo, const std::string& text) {
  if (text.empty()) return;
  LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
  if (at != CB_ERR) SendMessageA(combo, CB_SETCURSEL, at, 0);
}

bool ListedFolder(const ConfRec& rec, const std::string& service) {
  // Records with any bit of 0x801 set, and library folders of the "dvn" service, are left out of
  // the lists.
  if (rec.flags & 0x801) return false;
  if (IsDvnLibraryFolder(rec.name)) return false;
  std::string name = rec.name;
  size_t colon = name.find(':');
  // Only folders whose key before the colon equals the dialog's service are listed; a name without
  // a colon is never listed.
  return colon != std::string::npos && SameText1252(name.substr(0, colon), service);
}

void FillList(Dialog* d, Row& row) {
  HWND combo = row.control;
  // The list is chosen by the prompt's text, lowercased and without any trailing colon, so
  // "Forums:" selects the forums list.
  std::string name = LowerText1252(ListName(row.prompt.text));
  if (name == "libraries") {
    if (g_scriptParamsHooks.loadLibraries) g_scriptParamsHooks.loadLibraries(combo, d->folder.c_str());
    // The library of the open library folder ("forum/L<n>") starts chosen.
    size_t slash = d->folder.find('/');
    if (slash != std::string::npos) {
      // For folder "dvn:forum/L12", the non-digits after the slash are skipped and 12 is wanted.
      // Each item's number is read the same way after its own '/', or from its start when it has
      // none.
      const char* digits = d->folder.c_str() + slash + 1;
      while (*digits && !isdigit(static_cast<unsigned char>(*digits))) ++digits;
      if (*digits) {
        long wanted = std::atol(digits);
        int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
          char item[512] = "";
          // Items of 512 characters or more are skipped so that CB_GETLBTEXT cannot overrun the
          // buffer.
          if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof item)) continue;
          SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
          const char* p = std::strchr(item, '/');
          p = p ? p + 1 : item;
          while (*p && !isdigit(static_cast<unsigned char>(*p))) ++p;
          if (*p && std::atol(p) == wanted) {
            SendMessageA(combo, CB_SETCURSEL, i, 0);
            break;
          }
        }
      }
    }
  } else if (name == "user id") {
    std::vector<std::string> names;
    if (g_scriptParamsHooks.addressBookNames) g_scriptParamsHooks.addressBookNames(&names);
    for (const std::string& n : names) AddItem(combo, n);
    // The prefill is added in case it is not in the address book, so that it can be selected.
    if (!row.prefill.empty()) AddItem(combo, row.prefill);
    SelectItem(combo, row.prefill);
  } else if (name == "new section" || name == "announce in section" || name == "forum libraries") {
    // userlist.ini is used when it exists, else list.ini. The section is the prompt's name in its
    // own case, and keys "1", "2" and so on are read until the first missing or empty value.
    std::string ini = DataDirPath({d->service.c_str(), "userlist.ini"});
    if (!PathExists(ini))
      ini = DataDirPath({d->service.c_str(), "list.ini"});
    std::string section = ListName(row.prompt.text);
    for (unsigned n = 1;; ++n) {
      char key[16], value[256] = "";
      std::snprintf(key, sizeof key, "%u", n);
      GetPrivateProfileStringA(section.c_str(), key, "", value, sizeof value, ini.c_str());
      if (!value[0]) break;
      AddItem(combo, value);
    }
    SelectItem(combo, row.prefill);
  } else if (name == "forums" || name == "conferences" || name == "sections" || name == "topics") {
    bool forums = name == "forums" || name == "conferences";
    // The current forum is the folder between its key and its first '/'; find returns npos for a
    // missing ':', and npos + 1 starts at 0, so the whole name is used.
    std::string current = d->folder.substr(d->folder.find(':') + 1);
    current = current.substr(0, current.find('/'));
    for (int i = 0; i < Conferences.Count(); ++i) {
      const ConfRec* rec = static_cast<const ConfRec*>(Conferences.At(i));
      if (!rec || !ListedFolder(*rec, d->service)) continue;
      // ListedFolder has already required a colon, so strchr cannot return null here.
      std::string folder = std::strchr(rec->name, ':') + 1;
      size_t slash = folder.find('/');
      std::string forum = folder.substr(0, slash);
      // Forums and conferences list each folder's forum part, with duplicates dropped by AddItem;
      // sections and topics list the part after the slash for the current forum's folders only.
      if (forums)
        AddItem(combo, forum);
      else if (slash != std::string::npos && SameText1252(forum, current))
        AddItem(combo, folder.substr(slash + 1));
    }
    if (SendMessageA(combo, CB_GETCOUNT, 0, 0) > 0) SendMessageA(combo, CB_SETCURSEL, 0, 0);
  }
}

// Creates a visible child control with the given id and gives it the dialog's font, so every row
// matches the template.
HWND Make(HWND dialog, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id,
          HFONT font, DWORD exStyle = 0) {
  HWND control = CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

void BuildRows(HWND dialog, Dialog* d) {
  SetWindowTextA(dialog, d->title.c_str());
  // The action editor's fixed lines stay in the template, unused here.
  for (int id = kFixedFirst; id <= kFixedLast; ++id)
    if (HWND fixed = GetDlgItem(dialog, id)) DestroyWindow(fixed);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  // Dialog units are mapped to pixels, so the layout follows the dialog font.
  RECT units = {6, 12, 50, 14};  // margin, line height, button width and height
  MapDialogRect(dialog, &units);
  const int margin = units.left, lineHeight = units.top, buttonWidth = units.right, buttonHeight = units.bottom;
  RECT client;
  GetClientRect(dialog, &client);
  RECT ok;
  GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&ok), 2);
  RECT cancel;
  GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&cancel), 2);
  // Help to the left of OK, as far from it as Cancel is to its right.
  int gap = cancel.left - ok.right;
  Make(dialog, "BUTTON", "&Help", BS_PUSHBUTTON | WS_TABSTOP, ok.left - gap - (ok.right - ok.left), ok.top,
       ok.right - ok.left, ok.bottom - ok.top, kHelpButton, font);

  const int n = static_cast<int>(d->rows.size());
  const int top = margin, bottom = ok.top - margin;
  // The rows share the height above OK but are never shorter than a line plus 2; e.g. with 200
  // pixels and 4 rows each row gets 50.
  const int rowHeight = n > 0 ? std::max(lineHeight + 2, (bottom - top) / n) : 0;
  const int usable = client.right - 2 * margin;
  // Labels take three eighths of the width: with a usable width of 400, the label gets 150 and the
  // input 250.
  const int labelWidth = usable * 3 / 8, inputWidth = usable - labelWidth;
  const int inputLeft = margin + labelWidth;
  for (int k = 0; k < n; ++k) {
    Row& row = d->rows[static_cast<size_t>(k)];
    const char kind = row.prompt.kind;
    const int id = kFirstRow + k;
    const int y = top + k * rowHeight;
    const int lineY = y + (rowHeight - lineHeight) / 2;
    // A checkbox row carries its prompt as the box's own text and spans the full width, with no
    // separate label.
    if (kind == 'a') {
      row.control = Make(dialog, "BUTTON", row.prompt.text.c_str(), BS_AUTOCHECKBOX | WS_TABSTOP, margin, lineY, usable,
                         lineHeight, id, font);
      continue;
    }
    // A message row is a multi-line edit filling the row's full height, pre-filled and without a
    // label.
    if (IsKind(kind, "mM")) {
      row.control = Make(dialog, "EDIT", row.prefill.c_str(),
                         ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP | WS_BORDER, margin,
                         y + 1, usable, rowHeight - 2, id, font, WS_EX_CLIENTEDGE);
      continue;
    }
    Make(dialog, "STATIC", row.prompt.text.c_str(), SS_NOPREFIX, margin, lineY + 2, labelWidth - margin,
         lineHeight - 2, -1, font);
    if (IsKind(kind, "bBzZ")) {
      // Only 'Z' can be typed into; the other combo kinds allow only a choice from the list. The
      // drop-down height is ten lines.
      DWORD style = kind == 'Z' ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST;
      row.control = Make(dialog, "COMBOBOX", "", style | WS_VSCROLL | WS_TABSTOP, inputLeft, lineY, inputWidth,
                         lineHeight * 10, id, font);
      if (IsKind(kind, "bB")) {
        if (g_scriptParamsHooks.loadSections) g_scriptParamsHooks.loadSections(row.control, d->folder.c_str());
        SelectItem(row.control, row.prefill);
      } else {
        FillList(d, row);
        // For 'Z', a prefill that matches no item is still shown as typed text.
        if (kind == 'Z' && SendMessageA(row.control, CB_GETCURSEL, 0, 0) == CB_ERR)
          SetWindowTextA(row.control, row.prefill.c_str());
      }
      continue;
    }
    // File rows always get a button; section and library rows get one only when their chooser hook
    // is set, and Browse checks the same conditions.
    bool browse = kind == 'f' || (SectionsBrowse(row.prompt.text) && g_scriptParamsHooks.chooseForumSections) ||
                  (LibrariesBrowse(row.prompt.text) && g_scriptParamsHooks.chooseLibraries);
    int editWidth = browse ? inputWidth - buttonWidth - margin / 2 : inputWidth;
    row.control = Make(dialog, "EDIT", row.prefill.c_str(), ES_AUTOHSCROLL | WS_TABSTOP, inputLeft, lineY, editWidth,
                       lineHeight, id, font, WS_EX_CLIENTEDGE);
    // 'u' rows take at most 4 characters; other edits take one less than kScriptArgSize.
    SendMessageA(row.control, EM_LIMITTEXT, kind == 'u' ? 4 : kScriptArgSize - 1, 0);
    if (browse)
      Make(dialog, "BUTTON", "Browse...", BS_PUSHBUTTON | WS_TABSTOP, inputLeft + inputWidth - buttonWidth,
           lineY - (buttonHeight - lineHeight) / 2, buttonWidth, buttonHeight, id + kBrowseOffset, font);
  }
  // The first row's control takes the focus; WM_INITDIALOG returns FALSE so that Windows does not
  // move it.
  if (n > 0) SetFocus(d->rows.front().control);
}

void Browse(HWND dialog, Dialog* d, size_t k) {
  Row& row = d->rows[k];
  if (row.prompt.kind == 'f') {
    char path[MAX_PATH] = "";
    // The current text seeds the file prompt, and the edit is changed only when the prompt returns
    // true.
    lstrcpynA(path, ControlText(row.control, MAX_PATH - 1).c_str(), sizeof path);
    if (g_scriptParamsHooks.promptFile(dialog, path)) SetWindowTextA(row.control, path);
    return;
  }
  if (SectionsBrowse(row.prompt.text) && g_scriptParamsHooks.chooseForumSections) {
    std::string sections = ControlText(row.control, kScriptArgSize - 1);
    // The forum is worked out from the dialog's folder in the same way as in FillList.
    std::string forum = d->folder.substr(d->folder.find(':') + 1);
    forum = forum.substr(0, forum.find('/'));
    if (g_scriptParamsHooks.chooseForumSections(&sections, forum.c_str()) == 1)
      SetWindowTextA(row.control, sections.c_str());
    return;
  }
  if (LibrariesBrowse(row.prompt.text) && g_scriptParamsHooks.chooseLibraries) {
    // The library chooser needs a 4096-byte buffer; it is seeded with the current text and read
    // back only when the chooser returns 1.
    std::vector<char> sections(4096, '\0');
    lstrcpynA(sections.data(), ControlText(row.control, kScriptArgSize - 1).c_str(), static_cast<int>(sections.size()));
    if (g_scriptParamsHooks.chooseLibraries(d->folder.c_str(), sections.data()) == 1)
      SetWindowTextA(row.control, sections.data());
  }
}

// Message rows go to the message, rows with a negative slot to the section, and all others to
// their argument slot.
void Store(Dialog* d, const Row& row, const std::string& value) {
  if (IsKind(row.prompt.kind, "mM"))
    *d->message = value;
  else if (row.prompt.slot < 0)
    *d->section = value;
  else
    d->args->args[row.prompt.slot] = value;
}

// The selected item's full list text wins; with no selection, the typed text is returned, cut to
// typedLimit.
std::string ComboValue(HWND combo, size_t typedLimit) {
  LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return ControlText(combo, typedLimit);
  LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, at, 0);
  if (length == CB_ERR) return "";
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(&text[0]));
  // The string is trimmed to its terminating NUL, dropping the extra character it was sized with.
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The rows checked and stored in order; false, with the focus on the row,
// at the first that fails.
bool Accept(HWND dialog, Dialog* d) {
  // Values are stored as each row passes, so when a later row fails, the rows before it have
  // already been written to the outputs.
  for (const Row& row : d->rows) {
    const char kind = row.prompt.kind;
    std::string value;
    if (kind == 'a') {
      // A checkbox is stored as "y" or "n".
      value = SendMessageA(row.control, BM_GETCHECK, 0, 0) == BST_CHECKED ? "y" : "n";
    } else if (IsKind(kind, "bB")) {
      value = SectionItemValue(ComboValue(row.control, kScriptArgSize - 1));
    } else if (IsKind(kind, "zZ")) {
      value = ComboValue(row.control, 79);
    } else if (IsKind(kind, "mM")) {
      // Up to 1 << 20 characters are taken and formatted by ScriptMessageBlock, which also gets
      // whether the service key is "dvn".
      value = ScriptMessageBlock(ControlText(row.control, 1u << 20), SameText1252(d->service, "dvn"));
    } else {
      value = ControlText(row.control, kScriptArgSize - 1);
      bool bad = false;
      // File rows must name an existing path, and number rows must pass ValidScriptNumber; neither
      // kind can be marked optional.
      if (kind == 'f' && !PathExists(value)) {
        WarnBoxF("File '%s' does not exist", value.c_str());
        bad = true;
      } else if (kind == 'u' && !ValidScriptNumber(value)) {
        MessageBeep(MB_ICONEXCLAMATION);
        bad = true;
      } else if (kind != 'f' && kind != 'u' && value.empty() && !row.prompt.optional) {
        WarnBoxF("This parameter must be filled in.");
        bad = true;
      }
      if (bad) {
        SetFocus(row.control);
        return false;
      }
    }
    Store(d, row, value);
  }
  return true;
}

INT_PTR OnCommand(HWND dialog, Dialog* d, int id, int code) {
  if (id == IDOK) {
    // The dialog stays open when a row fails, with the focus on that row.
    if (Accept(dialog, d)) EndDialog(dialog, 1);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  if (id == kHelpButton) {
    ShowHelp(kHelpButton, nullptr);
    return TRUE;
  }
  // Row ids and browse ids differ by kBrowseOffset: button 4356 gives k = 4356 - 4254 - 100 = 2.
  // Only clicks are routed to Browse.
  int k = id - kFirstRow - kBrowseOffset;
  if (k >= 0 && static_cast<size_t>(k) < d->rows.size() && code == BN_CLICKED) {
    Browse(dialog, d, static_cast<size_t>(k));
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK ParamsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // DlgInitHook sees every message before the dialog's own handling.
  DlgInitHook(dialog, message, wParam, lParam);
  // Before WM_INITDIALOG stores the Dialog, this reads null, which the WM_COMMAND case checks.
  Dialog* d = reinterpret_cast<Dialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      BuildRows(dialog, reinterpret_cast<Dialog*>(lParam));
      return FALSE;  // the focus is on the first row
    case WM_COMMAND:
      if (!d) break;
      return OnCommand(dialog, d, LOWORD(wParam), HIWORD(wParam));
    default: break;
  }
  return FALSE;
}

}  // namespace

// Only the file prompt and the message start have defaults, so sections, library lists and address
// book names appear only once their hooks are set.
const ScriptParamsHooks kDefaultScriptParamsHooks = {nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, PromptAnyFile, OpenMessageStart};
// A seam for the whole process, replaced by tests.
ScriptParamsHooks g_scriptParamsHooks = kDefaultScriptParamsHooks;

bool AskScriptParameters(const char* title, const std::vector<ScriptPrompt>& prompts, ScriptArgs* args,
                         std::string* section, std::string* message) {
  Dialog d;
  // A null or empty title becomes "Script".
  d.title = title && title[0] ? title : "Script";
  d.args = args;
  d.section = section;
  d.message = message;
  d.folder = ScriptCmdFolder();
  size_t colon = d.folder.find(':');
  // The service is the folder's key before its colon; "" when the folder has none.
  d.service = colon == std::string::npos ? "" : d.folder.substr(0, colon);
  // Values start from the current message's header lines in Dravenet, mail
  // and news folders.
  std::string start;
  // The prefill is read only when a topic log is open, the folder is a "dvn", mail or news folder,
  // and the message start can be read.
  bool prefill = g_topic.log && !d.folder.empty() &&
                 (sameservice(d.folder.c_str(), "dvn") || ismailfolder(d.folder.c_str()) ||
                  isnewsfolder(d.folder.c_str())) &&
                 g_scriptParamsHooks.currentMessageStart(&start);
  for (const ScriptPrompt& prompt : prompts) {
    Row row;
    row.prompt = prompt;
    // Only prompts whose text contains a colon are looked up in the message's header lines.
    if (prefill && prompt.text.find(':') != std::string::npos) row.prefill = PrefillFromMessage(start, prompt.text);
    d.rows.push_back(row);
  }
  INT_PTR result = DialogBoxParamA(StringModule(), "PopupScript", g_app.mainWindow, ParamsProc,
                                   reinterpret_cast<LPARAM>(&d));
  // Only OK ends the dialog with 1; Cancel gives 0, and a dialog that fails to open gives another
  // value, so both count as false.
  return result == 1;
}

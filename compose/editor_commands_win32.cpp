// The editor's commands beyond sending: the edit commands, word wrap,
// boilerplates, inserted and dropped files, the clipboard, recipients from
// the address book, the context menu and the mail merge.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "compose/compose.h"
#include "compose/editor_internal.h"
#include "compose/editor_text.h"
#include "compose/message_block.h"
#include "compose/message_view.h"
#include "core/appstate.h"
#include "core/clipboard.h"
#include "core/dlg_items.h"
#include "core/file_exists.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/help.h"
#include "core/resstr.h"
#include "core/safe_write.h"
#include "core/service_keys.h"
#include "core/small_text.h"
#include "core/system_helpers.h"
#include "core/text1252.h"
#include "core/user_settings.h"

namespace {

// Matches the class "Edit" without regard to case. A null handle or a failed class lookup gives
// false.
bool IsEdit(HWND w) {
  char cls[16] = "";
  return w && GetClassNameA(w, cls, sizeof cls) && SameText1252(cls, "Edit");
}

// The edit the user works in: the one with the focus, else the last one that
// had it, else the body.
HWND FocusedEdit(EditorState* s) {
  // The focused window counts only when it is a direct child of the editor. A remembered
  // focusControl that is not an edit, such as the service box, falls through to the body.
  HWND focus = GetFocus();
  if (focus && GetParent(focus) == s->window && IsEdit(focus)) return focus;
  if (s->focusControl && IsEdit(s->focusControl)) return s->focusControl;
  return s->bodyEdit;
}

// Reads in binary, so CR LF pairs are kept. ok is false for a null or empty path, an open failure
// or a read error. On a read error the text read so far is still returned.
std::string ReadWholeFile(const char* path, bool* ok) {
  std::string text;
  FILE* f = path && path[0] ? std::fopen(path, "rb") : nullptr;
  *ok = f != nullptr;
  if (!f) return text;
  char chunk[8192];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  if (std::ferror(f)) *ok = false;
  std::fclose(f);
  return text;
}

// Returns the start of the selection and, when asked, stores its end.
DWORD Caret(HWND edit, DWORD* end = nullptr) {
  DWORD start = 0, stop = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&stop));
  if (end) *end = stop;
  return start;
}

bool IsMultiLine(HWND edit) { return (GetWindowLongA(edit, GWL_STYLE) & ES_MULTILINE) != 0; }

// --- edit commands ----------------------------------------------------------

void LineStartOrEnd(HWND edit, bool end) {
  // A single-line edit jumps to the very start or end of its text. A multi-line edit works on the
  // caret's line, since wParam -1 means the current line.
  int length = GetWindowTextLengthA(edit);
  if (!IsMultiLine(edit)) {
    SendMessageA(edit, EM_SETSEL, end ? length : 0, end ? length : 0);
    return;
  }
  long line = static_cast<long>(SendMessageA(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
  long start = static_cast<long>(SendMessageA(edit, EM_LINEINDEX, line, 0));
  long target = start;
  if (end) {
    long next = static_cast<long>(SendMessageA(edit, EM_LINEINDEX, line + 1, 0));
    // The position two before the next line's start is just before this line's CR LF; for example
    // "abc\r\n" at 0 with the next line at 5 gives 3. The last line has no next index, so it ends
    // at the text's length.
    target = next > start ? next - 2 : length;
    if (next > start) {
      // A wrapped line has no break of its own to stop before.
      long own = start + static_cast<long>(SendMessageA(edit, EM_LINELENGTH, start, 0));
      // A wrapped line, for example "abcdef" at 0 with the next line at 6, gives 4 from the
      // subtraction, but its own length of 6 wins.
      if (own > target) target = own;
    }
  }
  SendMessageA(edit, EM_SETSEL, target, target);
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

// Removes the caret's line together with its line break, or up to the end of the text on the last
// line. A single-line edit is emptied completely.
void ClearLine(HWND edit) {
  if (!IsMultiLine(edit)) {
    SetWindowTextA(edit, "");
    return;
  }
  long line = static_cast<long>(SendMessageA(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
  long start = static_cast<long>(SendMessageA(edit, EM_LINEINDEX, line, 0));
  long next = static_cast<long>(SendMessageA(edit, EM_LINEINDEX, line + 1, 0));
  long end = next > start ? next : GetWindowTextLengthA(edit);
  SendMessageA(edit, EM_SETSEL, start, end);
  SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(""));
}

void DeleteWordRight(HWND edit) {
  std::string text = WindowString(edit);
  DWORD caret = Caret(edit);
  // A length of zero, with nothing to the right to delete, leaves the text as it is.
  size_t n = DeleteWordRightLength(text.c_str(), text.size(), caret);
  if (!n) return;
  SendMessageA(edit, EM_SETSEL, caret, caret + n);
  SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(""));
}

// Swaps in a new body edit built for the other wrap mode. The text, selection, modified flag and
// focus are captured from the old control before it is destroyed and then put back on the new one.
void ToggleWordWrap(EditorState* s) {
  std::string text = EditorBodyText(s);
  DWORD end = 0, start = Caret(s->bodyEdit, &end);
  bool hadFocus = GetFocus() == s->bodyEdit;
  BOOL modified = static_cast<BOOL>(SendMessageA(s->bodyEdit, EM_GETMODIFY, 0, 0));
  HWND old = s->bodyEdit;
  s->bWordWrap = !s->bWordWrap;
  // CreateBodyEdit reads bWordWrap and replaces s->bodyEdit, so the flag has to be flipped first
  // and the old handle kept for DestroyWindow.
  CreateBodyEdit(s);
  DestroyWindow(old);
  SetWindowTextA(s->bodyEdit, text.c_str());
  SendMessageA(s->bodyEdit, EM_SETMODIFY, modified, 0);
  SendMessageA(s->bodyEdit, EM_SETSEL, start, end);
  SendMessageA(s->bodyEdit, EM_SCROLLCARET, 0, 0);
  // Without this, focusControl would keep pointing at the destroyed window.
  if (s->focusControl == old) s->focusControl = s->bodyEdit;
  LayoutEditor(s);
  if (hadFocus || !s->focusControl) SetFocus(s->bodyEdit);
  RefreshEditorStatus(s);
}

// --- files and boilerplates ----------------------------------------------------

std::string BoilerplateDirectory() { return DataDirPath({"Boilerplates"}); }

// The directory is created if it is missing; a failure because it already exists is ignored. The
// "*.txt" path is the dialog's starting name. The current directory is set back to the data
// directory whether or not a file was chosen.
void InsertBoilerplate(EditorState* s) {
  std::string dir = BoilerplateDirectory();
  CreateDirectoryA(dir.c_str(), nullptr);
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s\\*.txt", dir.c_str());
  if (PromptOpenFileName(s->window, "Insert Boilerplate", path, "Text Files (*.txt)\0*.txt\0", false))
    InsertTextFile(s->window, path);
  SetCurrentDirectoryA(g_app.dataDir);
}

void SaveBoilerplate(EditorState* s) {
  char name[260] = "";
  // Nothing is saved when the prompt is cancelled or the name is empty.
  if (!askstr("Boilerplate Name", name) || !name[0]) return;
  // The name must not lead out of the boilerplate directory.
  if (!IsSafeBoilerplateName(name)) {
    MsgBoxF(MB_OK | MB_ICONEXCLAMATION, "'%s' cannot be a boilerplate name: leave out \\, /, : and ..", name);
    return;
  }
  std::string dir = BoilerplateDirectory();
  CreateDirectoryA(dir.c_str(), nullptr);
  std::string path = dir + "\\" + name + ".txt";
  if (PathExists(path) &&
      !askyesno("This boilerplate already exists.\n\nOverwrite?"))
    return;
  std::string body = EditorBodyText(s);
  std::string temp = path + ".new";
  // The body is first written to "<name>.txt.new" and then moved over the boilerplate, so an
  // existing one stays whole until the write succeeds.
  bool ok = WriteFileSafelyVia(path.c_str(), temp.c_str(),
                               [&](FILE* f) { return std::fwrite(body.data(), 1, body.size(), f) == body.size(); });
  if (!ok) {
    MsgBoxF(MB_OK | MB_ICONEXCLAMATION, "Unable to write %s", path.c_str());
  }
}

void InsertFileCommand(EditorState* s) {
  char path[MAX_PATH] = "";
  // The send-as-shown decision is made only when a file was actually chosen.
  if (PromptOpenFileName(s->window, "Insert File", path, "All Files (*.*)\0*.*\0", false)) {
    InsertTextFile(s->window, path);
    SendAsShownDecision(s);
  }
  SetCurrentDirectoryA(g_app.dataDir);
}

void InsertUserNote(EditorState* s) {
  // The "<user>.not" note goes in at the caret; when it cannot be read, nothing is inserted and no
  // error is shown.
  InsertTextFile(s->window, UserFilePath("not").c_str());
  if (!sameservice(s->szService, "quorl") && !s->bSendAsShown) SendAsShownDecision(s);
}

// --- the clipboard ---------------------------------------------------------------

std::string ClipboardText(UINT format) {
  std::string text;
  // Returns an empty string when the clipboard cannot be opened, the format is absent or the lock
  // fails.
  if (!OpenClipboardWaiting(nullptr)) return text;
  if (HANDLE h = GetClipboardData(format))
    if (const char* p = static_cast<const char*>(GlobalLock(h))) {
      // strnlen is bounded by the block size, so data without a terminator is read no further than
      // the block.
      text.assign(p, strnlen(p, GlobalSize(h)));
      GlobalUnlock(h);
    }
  CloseClipboard();
  return text;
}

// A registered format name gives the same format id in every process that registers it.
UINT MessageLinkFormat() { return RegisterClipboardFormatA("500_MESSAGE_LINK"); }

void PasteAsQuoted(EditorState* s) {
  // Whether to rewrap depends on the message on view: asked for while the
  // view is being built, it waits for the build to end.
  if (RunAfterViewBuild([editor = s->window] {
        // The lambda captures the window handle, not the state pointer, and checks IsWindow, so an
        // editor closed during the build is skipped.
        if (EditorState* again = IsWindow(editor) ? EditorStateOf(editor) : nullptr) PasteAsQuoted(again);
      }))
    return;
  if (!sameservice(s->szService, "quorl") && !s->bSendAsShown) SendAsShownDecision(s);
  std::string text = ClipboardText(CF_TEXT);
  // On dvn, without "always Internet quote", the text is quoted with brackets.
  bool bracket = sameservice(s->szService, "dvn") && !g_user.alwaysInternetQuote;
  // The view's decoded MIME paragraphs stand on one line each.
  bool rewrap = (sameservice(s->szService, "dvn") && g_user.alwaysInternetQuote) || ViewMessageIsMime();
  if (rewrap && !text.empty()) {
    // A right margin of zero means 72; three characters are kept for the quote prefix, so text is
    // wrapped at 69.
    int margin = g_user.rightMargin ? static_cast<int>(g_user.rightMargin) : 72;
    WrapText(&text[0], margin - 3);
  }
  QuoteText(s, text, bracket);
}

void PasteAsReference(EditorState* s) {
  // Nothing is inserted when no message link is on the clipboard; otherwise the link replaces the
  // focused edit's selection.
  std::string text = ClipboardText(MessageLinkFormat());
  HWND edit = FocusedEdit(s);
  if (text.empty()) return;
  SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

// --- fields, focus and the service box -----------------------------------------------

void ServiceChanged(EditorState* s) {
  LRESULT at = SendMessageA(s->serviceBox, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return;
  char chosen[32] = "";
  SendMessageA(s->serviceBox, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(chosen));
  // The chosen name is lower-cased before it is compared and stored.
  for (char* c = chosen; *c; ++c) *c = static_cast<char>(ToLower1252(static_cast<unsigned char>(*c)));
  if (sameservice(chosen, s->szService)) return;
  char old[sizeof s->szService];
  // The old name is needed after szService is overwritten, because QualifyAddresses rewrites each
  // field's addresses from the old service to the new one.
  StrCopyN(old, s->szService, sizeof old - 1);
  StrCopyN(s->szService, chosen, sizeof s->szService - 1);
  s->bChanged = 1;
  SetSender(s, false);
  struct Field {
    CAddrList* list;
    HWND edit;
  } fields[] = {{&s->To, s->toEdit}, {&s->Cc, s->ccEdit}, {&s->Bcc, s->bccEdit}};
  for (const Field& f : fields) {
    if (!f.edit) continue;
    // Each field is read back, requalified and shown again, so addresses the user typed carry over
    // to the new service.
    f.list->ReadControl(f.edit, false);
    f.list->QualifyAddresses(old, s->szService);
    f.list->FillControl(f.edit, s->szService, false);
  }
  bool quorl = sameservice(s->szService, "quorl");
  // Bcc is disabled while the service is quorl.
  if (s->bccEdit) EnableWindow(s->bccEdit, !quorl);
  if (s->bccLabel) EnableWindow(s->bccLabel, !quorl);
}

void FocusNext(EditorState* s, bool previous) {
  // Moves through the editor's tab order; previous goes backward.
  HWND next = GetNextDlgTabItem(s->window, GetFocus(), previous);
  if (next) SetFocus(next);
}

void TabCommand(EditorState* s) {
  HWND focus = GetFocus();
  if (focus == s->bodyEdit) {
    SendMessageA(focus, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("\t"));
    return;
  }
  // A trailing ';' in an address field is dropped before leaving it, so "a;b;" becomes "a;b"; fax
  // mode leaves the text alone.
  if (focus && (focus == s->toEdit || focus == s->ccEdit || focus == s->bccEdit) && !s->bFaxing) {
    std::string text = WindowString(focus);
    if (!text.empty() && text.back() == ';') {
      text.pop_back();
      SetWindowTextA(focus, text.c_str());
    }
  }
  FocusNext(s, false);
}

void ToggleBox(EditorState* s, HWND box) {
  if (!box) return;
  // Flips the box and marks the message changed; a null box is ignored.
  bool on = SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
  SendMessageA(box, BM_SETCHECK, on ? BST_UNCHECKED : BST_CHECKED, 0);
  s->bChanged = 1;
}

}  // namespace

// --- what the other editor files call ---------------------------------------------------


void EditorInsertText(HWND editor, const char* text, bool atStart) {
  EditorState* s = EditorStateOf(editor);
  // Does nothing without editor state, a body edit or text.
  if (!s || !s->bodyEdit || !text) return;
  // Redrawing is suspended around the replacement, and the whole edit is repainted afterwards.
  SendMessageA(s->bodyEdit, WM_SETREDRAW, FALSE, 0);
  if (atStart) SendMessageA(s->bodyEdit, EM_SETSEL, 0, 0);
  SendMessageA(s->bodyEdit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  SendMessageA(s->bodyEdit, WM_SETREDRAW, TRUE, 0);
  SendMessageA(s->bodyEdit, EM_SCROLLCARET, 0, 0);
  InvalidateRect(s->bodyEdit, nullptr, TRUE);
}

void EditorCaretToTop(HWND editor) {
  EditorState* s = EditorStateOf(editor);
  if (!s || !s->bodyEdit) return;
  SendMessageA(s->bodyEdit, EM_SETSEL, 0, 0);
  SendMessageA(s->bodyEdit, EM_SCROLLCARET, 0, 0);
  InvalidateRect(s->bodyEdit, nullptr, TRUE);
}

// Returns 1 when the file cannot be read. For example, "ab\0cd" inserts only "ab".
int InsertTextFile(HWND editor, const char* path) {
  bool ok = false;
  std::string text = ReadWholeFile(path, &ok);
  if (!ok) return 1;
  // The edit control stops at a NUL; the rest of a binary file would be lost
  // silently, so it goes in as far as the text goes.
  text.resize(std::strlen(text.c_str()));
  EditorInsertText(editor, LineFeedsToCrLf(text).c_str(), false);
  return 0;
}

int SaveEditText(HWND editor, const char* path) {
  EditorState* s = EditorStateOf(editor);
  if (!s) return 1;
  // CREATE_NEW fails on an existing file, which returns 1 without touching it. A failed write
  // deletes the partial file.
  HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  std::string body = EditorBodyText(s);
  DWORD written = 0;
  bool ok = WriteFile(h, body.data(), static_cast<DWORD>(body.size()), &written, nullptr) && written == body.size();
  CloseHandle(h);
  if (!ok) DeleteFileA(path);
  return ok ? 0 : 1;
}

void SendAsShownDecision(EditorState* s) {
  // Once bSendAsShown is set, it is never asked again. A "no" leaves it 0, so the next insert or
  // paste asks again.
  if (sameservice(s->szService, "quorl") || s->bSendAsShown) return;
  // The setting's first letter, Y or N in either case, decides without a dialog; anything else
  // shows the dialog.
  unsigned char first = ToUpper1252(static_cast<unsigned char>(g_user.autoSendAsShown[0]));
  if (first == 'Y')
    s->bSendAsShown = 1;
  else if (first == 'N')
    s->bSendAsShown = 0;
  else
    s->bSendAsShown = SendAsShownDialog(s);
}

void EditorDropFiles(EditorState* s, HDROP drop) {
  // Passing 0xFFFFFFFF asks for the count of dropped files. Each readable path is inserted at the
  // caret in drop order, and DragFinish releases the drop handle.
  UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    char path[MAX_PATH];
    if (DragQueryFileA(drop, i, path, sizeof path)) InsertTextFile(s->window, path);
  }
  DragFinish(drop);
}

void EditorAddRecipients(EditorState* s, WPARAM field, const char* text) {
  HWND edit = nullptr;
  CAddrList* list = nullptr;
  struct Field {
    int id;
    HWND edit;
    CAddrList* list;
  } fields[] = {
      {ID_EDITOR_TO, s->toEdit, &s->To}, {ID_EDITOR_CC, s->ccEdit, &s->Cc}, {ID_EDITOR_BCC, s->bccEdit, &s->Bcc}};
  // The field is chosen by the command's id, then by the focused field, then To is used.
  for (const Field& f : fields)
    if (static_cast<int>(field) == f.id && f.edit) edit = f.edit, list = f.list;
  if (!edit)
    for (const Field& f : fields)
      if (f.edit && f.edit == s->focusControl) edit = f.edit, list = f.list;
  if (!edit) edit = s->toEdit, list = &s->To;
  // Nothing is added in fax mode or for null text.
  if (!edit || s->bFaxing || !text) return;
  // When mailing, the edit is read back first so typed addresses are kept; Parse then adds the new
  // text to them.
  if (s->bMailing) list->ReadControl(edit, false);
  list->Parse(text, true);
  list->QualifyAddresses(s->szService, s->szService);
  list->FillControl(edit, s->szService, false);
  s->bChanged = 1;
  // Focus moves past the field only when this editor is active and the focus is already inside it.
  if (ActiveEditorWindow() == s->window && GetFocus() && IsChild(s->window, GetFocus())) {
    SetFocus(edit);
    FocusNext(s, false);
  }
}

namespace {

struct EditState {
  UINT id;
  bool on;
};

// The edit commands as the focused edit and the clipboard allow them.
std::vector<EditState> EditStates(EditorState* s) {
  // Cut, Copy and Clear need a non-empty selection; both plain and quoted paste need CF_TEXT;
  // reference needs the link format.
  HWND edit = FocusedEdit(s);
  DWORD end = 0, start = Caret(edit, &end);
  const bool text = IsClipboardFormatAvailable(CF_TEXT) != 0;
  return {{IDM_UNDO, SendMessageA(edit, EM_CANUNDO, 0, 0) != 0},
          {IDM_CUT, start != end},
          {IDM_COPY, start != end},
          {IDM_CLEAR, start != end},
          {IDM_PASTE, text},
          {IDM_PASTE_AS_QUOTED, text},
          {IDM_PASTE_AS_REFERENCE, IsClipboardFormatAvailable(MessageLinkFormat()) != 0}};
}

// The context menu, the main menu and the toolbar show the same states.
void ApplyEditStates(EditorState* s, HMENU menu) {
  for (const EditState& e : EditStates(s)) {
    // A null menu still updates the toolbar buttons.
    if (menu) EnableMenuItem(menu, e.id, MF_BYCOMMAND | (e.on ? MF_ENABLED : MF_GRAYED));
    g_shellOps.setToolbarState(static_cast<int>(e.id), e.on);
  }
  // The word-wrap check follows bWordWrap.
  if (menu) CheckMenuItem(menu, IDM_WORD_WRAP, MF_BYCOMMAND | (s->bWordWrap ? MF_CHECKED : MF_UNCHECKED));
}

}  // namespace

void EditorInitMenu(EditorState* s, HMENU menu) { ApplyEditStates(s, menu); }

void EditorPopupMenu(EditorState* s, POINT screen) {
  HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "PopMenu");
  if (!menu) return;
  HMENU popup = GetSubMenu(menu, 0);
  ApplyEditStates(s, popup);
  // PGP is not set up in this program yet.
  if (!g_user.pgpProgram[0]) DeleteMenu(popup, IDM_PGP_ENCRYPTION, MF_BYCOMMAND);
  HWND owner = ActiveEditorWindow() ? ActiveEditorWindow() : s->window;
  // Without TPM_RETURNCMD, the chosen command goes to the owner as WM_COMMAND before the call
  // returns, so the loaded menu can be destroyed right after.
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr);
  DestroyMenu(menu);
}

bool WriteMergeEntries(EditorState* s, FILE* outbasket) {
  // Returns false with a message when the merge file cannot be opened.
  FILE* data = fopen_rlock(s->szMergeFile, FO_BINARY);
  if (!data) {
    MsgBoxF(MB_OK | MB_ICONEXCLAMATION, "Unable to read the mail merge file %s", s->szMergeFile);
    return false;
  }
  // The fields as the user wrote them, put back after every line.
  std::string to = WindowString(s->toEdit), subject = WindowString(s->subjectEdit);
  std::string body = EditorBodyText(s);
  bool quoted = false, ok = true;
  std::string line;
  int c;
  auto writeLine = [&]() {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // Lines that are blank after trimming CR and LF produce no copy. quoted is kept between lines
    // and handed to each split.
    if (line.empty()) return;
    std::vector<std::string> fields = SplitMergeLine(line.c_str(), &quoted);
    if (s->toEdit) SetWindowTextA(s->toEdit, ReplaceMergeFields(to, fields).c_str());
    if (s->subjectEdit) SetWindowTextA(s->subjectEdit, ReplaceMergeFields(subject, fields).c_str());
    SetWindowTextA(s->bodyEdit, ReplaceMergeFields(body, fields).c_str());
    // Merged copies are never held, whichever button sent them.
    if (std::fprintf(outbasket, ";-; id:\t%s type:\tedit\r\n", g_app.userName) < 0 ||
        WriteDraft(s, outbasket, nullptr, nullptr) != 0)
      ok = false;
    line.clear();
  };
  // Reading stops after the first failed write.
  while (ok && (c = std::fgetc(data)) != EOF) {
    line += static_cast<char>(c);
    if (c == '\n') writeLine();
  }
  // Writes a final line that has no line break.
  if (ok) writeLine();
  fileclose(data);
  if (s->toEdit) SetWindowTextA(s->toEdit, to.c_str());
  if (s->subjectEdit) SetWindowTextA(s->subjectEdit, subject.c_str());
  SetWindowTextA(s->bodyEdit, body.c_str());
  return ok;
}

namespace {

// Text pasted into the body settles, as an inserted file does, whether the message goes as shown.
void PasteIntoFocusedEdit(EditorState* s) {
  HWND edit = FocusedEdit(s);
  // Only a paste into the body settles send-as-shown.
  if (edit == s->bodyEdit && !sameservice(s->szService, "quorl") && !s->bSendAsShown) SendAsShownDecision(s);
  SendMessageA(edit, WM_PASTE, 0, 0);
}

void OnServiceBoxNotice(EditorState* s, int code) {
  if (code == CBN_SELCHANGE) ServiceChanged(s);
  // Remembering the service box makes FocusedEdit fall back to the body.
  if (code == CBN_SETFOCUS) s->focusControl = s->serviceBox;
}

}  // namespace

// Returns true for a handled command and false to let the caller handle it.
bool EditorCommand(EditorState* s, int id, int code, LPARAM lParam) {
  (void)lParam;
  switch (id) {
    case IDM_EDITOR_CLEAR_LINE: ClearLine(FocusedEdit(s)); return true;
    case IDM_EDITOR_LINE_START: LineStartOrEnd(FocusedEdit(s), false); return true;
    case IDM_EDITOR_LINE_END: LineStartOrEnd(FocusedEdit(s), true); return true;
    case IDM_EDITOR_DELETE_WORD: DeleteWordRight(FocusedEdit(s)); return true;
    case IDM_WORD_WRAP: ToggleWordWrap(s); return true;
    case IDM_INSERT_BOILERPLATE: InsertBoilerplate(s); return true;
    case IDM_SAVE_AS_BOILERPLATE: SaveBoilerplate(s); return true;
    case IDM_INSERT_FILE: InsertFileCommand(s); return true;
    case IDM_INSERT_USER_NOTE: InsertUserNote(s); return true;
    // The spell hook's result is ignored.
    case IDM_SPELL_CHECK: g_editorSpellHooks.checkEditor(s->window); return true;
    case IDM_CUT: SendMessageA(FocusedEdit(s), WM_CUT, 0, 0); return true;
    case IDM_COPY: SendMessageA(FocusedEdit(s), WM_COPY, 0, 0); return true;
    case IDM_CLEAR: SendMessageA(FocusedEdit(s), WM_CLEAR, 0, 0); return true;
    case IDM_UNDO: SendMessageA(FocusedEdit(s), EM_UNDO, 0, 0); return true;
    case IDM_PASTE: PasteIntoFocusedEdit(s); return true;
    // 0 to -1 selects the whole text.
    case IDM_SELECT_ALL: SendMessageA(FocusedEdit(s), EM_SETSEL, 0, -1); return true;
    case IDM_PASTE_AS_REFERENCE: PasteAsReference(s); return true;
    case IDM_PASTE_AS_QUOTED: PasteAsQuoted(s); return true;
    // The help topic is 8015 plus the editor's nType.
    case ID_EDITOR_HELP: ShowHelp(8015 + s->nType, nullptr); return true;
    case ID_EDITOR_OPTIONS: EditOptionsDialog(s); return true;
    case ID_EDITOR_ATTACH: EditAttachmentsDialog(s); return true;
    case ID_EDITOR_SERVICE: OnServiceBoxNotice(s, code); return true;
    // Each focus command falls back to the body when its field is absent.
    case ID_EDITOR_FOCUS_TO: SetFocus(s->toEdit ? s->toEdit : s->bodyEdit); return true;
    case ID_EDITOR_FOCUS_CC: SetFocus(s->ccEdit ? s->ccEdit : s->bodyEdit); return true;
    case ID_EDITOR_FOCUS_SUBJECT: SetFocus(s->subjectEdit ? s->subjectEdit : s->bodyEdit); return true;
    case ID_EDITOR_FOCUS_BCC: SetFocus(s->bccEdit ? s->bccEdit : s->bodyEdit); return true;
    case ID_EDITOR_FOCUS_SERVICE:
      if (s->serviceBox) SetFocus(s->serviceBox);
      return true;
    case IDM_NEXT_CONTROL: TabCommand(s); return true;
    case IDM_PREVIOUS_CONTROL: FocusNext(s, true); return true;
    case ID_EDITOR_TOGGLE_URGENT: ToggleBox(s, s->urgentBox); return true;
    // Without a private box, the receipt box is toggled.
    case ID_EDITOR_TOGGLE_PRIVATE: ToggleBox(s, s->privateBox ? s->privateBox : s->receiptBox); return true;
    default: return false;
  }
}

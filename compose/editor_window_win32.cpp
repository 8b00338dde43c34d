// The editor window "Bramblewick": an MDI child holding one EditorState, its
// creation in a mode, its layout, and sending (the outbasket entry, or the
// import queue for the local service).
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/browser_ops.h"
#include "app/browser_state.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "app/window_classes.h"
#include "compose/addr_book_window.h"
#include "compose/compose.h"
#include "compose/editor_internal.h"
#include "compose/editor_text.h"
#include "compose/message_block.h"
#include "compose/message_view.h"
#include "compose/outgoing.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/dlg_items.h"
#include "core/fileio.h"
#include "core/folder_lookup.h"
#include "core/folder_names.h"
#include "core/lines.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "core/safe_write.h"
#include "core/service_dirs.h"
#include "core/service_keys.h"
#include "core/settings.h"
#include "core/small_text.h"
#include "core/text1252.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/message_ops.h"
#include "msgbase/message_text.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
#include "resources/addrbook_ids.h"
#include "resources/command_ids.h"
#include "wrx/wrx.h"

namespace {

// The class name is passed to WM_MDICREATE by OpenEditor, and ActiveEditorWindow compares the
// active MDI child's class name against it without regard to case to tell editors from other
// children.
constexpr char kEditorClass[] = "Bramblewick";

// The state pointer lives in GWLP_USERDATA: OnCreate stores it and EditorDestroy clears it, so
// this yields null before WM_CREATE and after WM_DESTROY.
EditorState* StateOf(HWND window) { return EditorStateOf(window); }

// A stock object: every control shares it and it is never passed to DeleteObject.
HFONT DialogFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// The average character width of the font the body is shown in, which the
// wrap column is counted in.
int DialogFontCharWidth() {
  // Starting at 0 lets a failed GetDC or GetTextMetricsA fall through to the horizontal dialog
  // base unit below, so the width is never zero or negative.
  int width = 0;
  if (HDC dc = GetDC(nullptr)) {
    // The previous font goes back into the screen DC before it is released, so the shared DC is
    // left as it was found.
    HGDIOBJ old = SelectObject(dc, DialogFont());
    TEXTMETRICA metrics;
    if (GetTextMetricsA(dc, &metrics)) width = metrics.tmAveCharWidth;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  return width > 0 ? width : LOWORD(GetDialogBaseUnits());
}

// Controls are made 10 by 10 at the origin and only get their real place from LayoutEditor; the id
// travels as the HMENU argument, and -1 is used for labels whose commands nobody reads.
HWND MakeControl(EditorState* s, const char* cls, const char* text, DWORD style, int id, bool clientEdge = false) {
  HWND c =
      CreateWindowExA(clientEdge ? WS_EX_CLIENTEDGE : 0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10,
                      s->window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  // FALSE: no redraw, since the control is not yet placed or shown.
  if (c) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), FALSE);
  return c;
}

// A one-line field that scrolls sideways; limit caps typed characters, e.g. 199 for a fax name or
// number, 24 for a dvn post's subject and 4095 for address fields.
HWND MakeEdit(EditorState* s, int id, int limit) {
  HWND e = MakeControl(s, "EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP, id, true);
  SendMessageA(e, EM_LIMITTEXT, limit, 0);
  return e;
}

// Only posts and replies in a topic get the smaller caps: a dvn reply gets 9800 characters, a
// quorl post 64000, and mail, faxes and plain files 2048000.
int BodyLimit(const EditorState* s) {
  bool topic = s->bSay || s->bComment;
  if (topic && sameservice(s->szService, "dvn")) return 9800;
  if (topic && sameservice(s->szService, "quorl")) return 64000;
  return 2048000;
}

}  // namespace

EditorState* EditorStateOf(HWND window) {
  return reinterpret_cast<EditorState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Only trailing blanks are cut, so a field holding nothing but blanks reads as empty in
// CheckFields, while leading blanks stay.
std::string EditorFieldText(HWND edit) {
  std::string text = WindowString(edit);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The buffer holds the terminator GetWindowTextA writes, and the string is then cut to the count
// actually copied, so no NUL bytes trail the text.
std::string EditorBodyText(EditorState* s) {
  int n = GetWindowTextLengthA(s->bodyEdit);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(s->bodyEdit, &text[0], n + 1)));
  return text;
}

// Without word wrap the body scrolls sideways instead of folding lines at the window's edge; with
// it, lines fold at the formatting rectangle that ApplyWrapWidth sets.
void CreateBodyEdit(EditorState* s) {
  DWORD style = WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL | WS_TABSTOP;
  if (!s->bWordWrap) style |= WS_HSCROLL | ES_AUTOHSCROLL;
  s->bodyEdit = MakeControl(s, "EDIT", "", style, ID_EDITOR_BODY);
  SendMessageA(s->bodyEdit, EM_LIMITTEXT, BodyLimit(s), 0);
  // One tab stop of "Editor Tab Size" characters, in dialog units.
  LONG units = GetDialogBaseUnits();
  int tabSize = g_user.editorTabSize ? static_cast<int>(g_user.editorTabSize) : 8;
  // EM_SETTABSTOPS counts in dialog units, four to an average dialog character; e.g. charWidth 7,
  // tab size 8 and base width 8 give 7*8*4/8 = 28 units, which is 56 pixels or eight 7-pixel
  // characters.
  int stop = s->charWidth * tabSize * 4 / (LOWORD(units) ? LOWORD(units) : 8);
  if (stop > 0) SendMessageA(s->bodyEdit, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  // Subclassed only after the limit and tab stops are set, and after every mode flag BodyLimit
  // reads has been settled by the caller.
  SubclassBodyEdit(s);
}

void SetEditorTitle(EditorState* s) {
  char folders[110];
  // A folder list over 100 characters shows its first 97 followed by "...", so the title stays
  // short.
  StrCopyN(folders, s->szFolders, 100);
  if (std::strlen(s->szFolders) > 100) std::strcpy(folders + 97, "...");
  FixNameCase(folders);
  char title[4300];
  // The flags are tested in this order, so a reply by mail, which also has bMailing set, reads
  // "Replying by mail"; a plain file falls to the last case and shows its path, held in szSubject.
  if (s->bReply)
    std::snprintf(title, sizeof title, "Replying by mail");
  else if (s->bFaxing)
    std::snprintf(title, sizeof title, "Faxing");
  else if (s->bMailing)
    std::snprintf(title, sizeof title, "Post New Mail");
  else if (s->bComment)
    std::snprintf(title, sizeof title, "Replying to %s, %.80s", folders, s->szReferences);
  else if (s->bSay)
    std::snprintf(title, sizeof title, "Post New Message - %s", folders);
  else
    std::snprintf(title, sizeof title, "%s", s->szSubject);
  // A subject with line breaks shows only up to its first LF, followed by "...".
  if (char* lf = std::strchr(title, '\n')) std::strcpy(lf, "...");
  SetWindowTextA(s->window, title);
}

// Pane 0 shows "line:column", both counted from 1, only when nothing is selected; e.g. a caret at
// offset 15 on line index 2 that starts at offset 10 shows "3:6".
void RefreshEditorStatus(EditorState* s, HWND edit) {
  if (!edit) edit = s->bodyEdit;
  if (!edit) return;
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  char text[32] = "";
  if (start == end) {
    long line = static_cast<long>(SendMessageA(edit, EM_LINEFROMCHAR, start, 0));
    long first = static_cast<long>(SendMessageA(edit, EM_LINEINDEX, line, 0));
    std::snprintf(text, sizeof text, "%u:%u", static_cast<unsigned>(line + 1),
                  static_cast<unsigned>(start - first + 1));
  }
  SetWindowTextA(s->statusPane[0], text);
  SetWindowTextA(s->statusPane[1], s->bInsert ? "INS" : "OVR");
  SetWindowTextA(s->statusPane[2], s->bWordWrap ? "WRAP" : "");
  // The fourth pane exists only for mail and news editors; it reads CUSTOM while any custom header
  // text is set.
  if (s->statusPane4) SetWindowTextA(s->statusPane4, s->szCustomHeaders[0] ? "CUSTOM" : "");
}

void ShowAttachmentCount(EditorState* s) {
  // The pane is made only when the Attachments button is, so editors without attachments skip
  // this.
  if (!s->attachPane) return;
  char text[40];
  int n = s->Attachments.count();
  if (n == 0)
    std::snprintf(text, sizeof text, "No Attached Files");
  else if (n == 1)
    std::snprintf(text, sizeof text, "1 Attached File");
  else
    std::snprintf(text, sizeof text, "%d Attached Files", n);
  SetWindowTextA(s->attachPane, text);
}

// Wrapped text breaks at the wrap column, not at the window's edge; once the
// user drags the window to a new size the body's new width is the wrap width.
void ApplyWrapWidth(EditorState* s) {
  if (!s->bodyEdit || !s->bWordWrap) return;
  // The control's own rectangle for its size, inside its border and margins,
  // as a size change makes it (from the client rectangle): text set from the
  // client's edge would start under the border and lose its first column.
  RECT client;
  // Resetting the formatting rectangle to the client area first makes the next EM_GETRECT report
  // the usable area for the body's current size, not a width left from an earlier call.
  GetClientRect(s->bodyEdit, &client);
  SendMessageA(s->bodyEdit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&client));
  RECT format = {};
  SendMessageA(s->bodyEdit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  int available = format.right - format.left;
  if (available <= 0) return;
  // bSizing is set between WM_SIZING and WM_EXITSIZEMOVE, so only a user's drag takes the new
  // width as the wrap width; a layout from code or a maximized window leaves wrapWidth as it was.
  if (s->bSizing && !IsZoomed(s->window)) s->wrapWidth = available;
  // Never wider than the body: text past its edge could not be seen.
  if (s->wrapWidth > 0 && s->wrapWidth < available) format.right = format.left + s->wrapWidth;
  SendMessageA(s->bodyEdit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
  // Some edit controls take the rectangle as an outer one and shrink it by
  // their border and margins: ask again for what is left over.
  RECT got = {};
  SendMessageA(s->bodyEdit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
  // When the control shrank the rectangle, it is widened on each side by what was lost; e.g. asked
  // for left 2 and given left 4, the retry asks for left 0.
  if (got.left > format.left || got.right < format.right) {
    RECT wider = format;
    wider.left -= got.left - format.left;
    wider.right += format.right - got.right;
    SendMessageA(s->bodyEdit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&wider));
  }
}

// Rows are stacked from the top, each h high with 4 pixels between them, and a row takes space
// only when its control exists; e.g. base units 8 by 16 give h = 22 and a button width b of 64.
void LayoutEditor(EditorState* s) {
  RECT rc;
  GetClientRect(s->window, &rc);
  LONG units = GetDialogBaseUnits();
  int x = LOWORD(units) ? LOWORD(units) : 8, half = (HIWORD(units) ? HIWORD(units) : 16) / 2;
  int h = 3 * half - 2, b = 8 * x, width = rc.right - rc.left;
  int y = 3;
  // Null handles are skipped, so absent controls can be passed freely, and widths are clamped to
  // at least 1 so a very narrow window never gives MoveWindow a zero or negative width.
  auto place = [](HWND w, int left, int top, int wd, int ht) {
    if (w) MoveWindow(w, left, top, wd > 0 ? wd : 1, ht, TRUE);
  };
  if (s->serviceBox) {
    place(s->serviceLabel, 3, y + 2, 6 * x, h);
    // A drop-down list's height includes its dropped list, here eight rows.
    place(s->serviceBox, 3 + 6 * x, y, 3 * b, h * 8);
    y += h + 4;
  }
  // A fax has no To row of its own: its name field is placed in the Cc row beside the number.
  if (s->toEdit && !s->bFaxing) {
    place(s->toLabel, 3, y, 5 * x, h);
    // The To field reaches to the Originator button when there is one, else to the right margin.
    int right = s->originatorButton ? width - 3 - b : width - 3;
    place(s->toEdit, 3 + 5 * x, y, right - (3 + 5 * x) - 2, h);
    place(s->originatorButton, width - 3 - b, y, b, h);
    y += h + 4;
  }
  if (s->ccEdit) {
    // The check boxes take the row's right end and the rest is split in two; e.g. width 800 with
    // both boxes of 64 gives half2 = (800 - 6 - 128) / 2 = 333.
    int boxes = (s->urgentBox ? b : 0) + (s->receiptBox ? b : 0);
    int half2 = (width - 6 - boxes) / 2;
    if (s->bFaxing) {
      // A fax's name and number share one row, as Cc and Bcc do for mail.
      place(s->toLabel, 3, y + 2, 5 * x, h);
      place(s->toEdit, 3 + 5 * x, y, half2 - 5 * x - 2, h);
      place(s->ccLabel, 3 + half2, y + 2, 6 * x, h);
      place(s->ccEdit, 3 + half2 + 6 * x, y, half2 - 6 * x - 2, h);
    } else {
      place(s->ccLabel, 3, y + 2, 5 * x, h);
      place(s->ccEdit, 3 + 5 * x, y, half2 - 5 * x - 2, h);
    }
    if (s->bccEdit) {
      place(s->bccLabel, 3 + half2, y + 2, 5 * x, h);
      place(s->bccEdit, 3 + half2 + 5 * x, y, half2 - 5 * x - 2, h);
    }
    // With only Urgent present, boxes equals b and Urgent lands at the right edge; Receipt always
    // sits at the right edge.
    place(s->urgentBox, width - 3 - boxes, y, b, h);
    place(s->receiptBox, width - 3 - b, y, b, h);
    y += h + 4;
  }
  if (s->subjectEdit) {
    int right = s->privateBox ? width - 3 - b : width - 3;
    place(s->subjectLabel, 3, y + 2, 5 * x, h);
    place(s->subjectEdit, 3 + 5 * x, y, right - (3 + 5 * x) - 2, h);
    place(s->privateBox, width - 3 - b, y, b, h);
    y += h + 4;
  }
  int bx = 3;
  // The buttons run left to right with one character between them; a missing button takes no
  // space, and Attachments is a third wider for its longer caption.
  HWND buttons[] = {s->okButton,   s->optionsButton, s->quoteButton, s->attachButton,
                    s->holdButton, s->cancelButton,  s->helpButton};
  for (HWND button : buttons) {
    if (!button) continue;
    int wd = button == s->attachButton ? b * 4 / 3 : b;
    place(button, bx, y, wd, h);
    bx += wd + x;
  }
  y += h + 2;
  // The body fills everything between the button row and the status panes at the bottom.
  int paneHeight = 3 * h / 4 + 1;
  int bottom = rc.bottom - paneHeight - 2;
  place(s->bodyEdit, 0, y, width, bottom - y);
  // The wrap width is applied after the body has moved, since it reads the body's new client
  // rectangle.
  ApplyWrapWidth(s);
  int px = x + 3;
  HWND panes[] = {s->statusPane[0], s->statusPane[1], s->statusPane[2], s->statusPane4, s->attachPane};
  // The attachment pane is as wide as its longest text in its own font, so
  // a wider face than the dialog units suggest does not wrap it.
  int attachWidth = 3 * b / 2;
  if (s->attachPane) {
    HDC dc = GetDC(s->attachPane);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(s->attachPane, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE extent = {};
    // Counts up to two digits fit this measure; sizeof minus one leaves out the terminator.
    static const char kLongest[] = "99 Attached Files";
    if (GetTextExtentPoint32A(dc, kLongest, sizeof kLongest - 1, &extent) && extent.cx + x > attachWidth)
      attachWidth = extent.cx + x;
    if (old) SelectObject(dc, old);
    ReleaseDC(s->attachPane, dc);
  }
  // The widths follow the order of panes, and a missing pane is skipped without leaving a gap.
  int widths[] = {2 * b / 3, b / 2, 2 * b / 3, 2 * b / 3, attachWidth};
  for (int i = 0; i < 5; ++i) {
    if (!panes[i]) continue;
    place(panes[i], px, bottom + 1, widths[i], paneHeight);
    px += widths[i] + 2;
  }
}

namespace {

void Layout(EditorState* s) { LayoutEditor(s); }

// A queued action's Hold button says what the outbasket's own Hold button
// says for it ("Re&lease" when the action is held already).
std::string HoldCaption(EditorState* s) {
  HWND outbasket = s->bEditAction ? g_composeHooks.outbasketWindow() : nullptr;
  char caption[64] = "";
  if (outbasket) GetDlgItemTextA(outbasket, 4246, caption, sizeof caption);
  return caption[0] ? caption : "Ho&ld";
}

// Which controls exist depends on the mode flags and service that CreateContents or
// CreateFromBlock set before calling this, and each field is filled from the state here.
void CreateControls(EditorState* s) {
  bool mail = s->bMailing != 0;
  bool dvnPost = s->bSay && sameservice(s->szService, "dvn");
  // The service choice is offered only for new mail; an edited queued action keeps the service it
  // was queued under.
  if (mail && !s->bEditAction) {
    s->serviceLabel = MakeControl(s, "STATIC", "Ser&vice", SS_LEFT, -1);
    s->serviceBox = MakeControl(s, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, ID_EDITOR_SERVICE);
    FillServiceList(s->serviceBox);
    const char* wanted = s->szService[0] ? s->szService : g_user.defaultMailService;
    LRESULT at =
        SendMessageA(s->serviceBox, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wanted));
    // A wanted service missing from the list falls back to the user's default mail service; when
    // that is missing too, nothing is selected and szService stays as it was.
    if (at == CB_ERR)
      at = SendMessageA(s->serviceBox, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(g_user.defaultMailService));
    if (at != CB_ERR) {
      SendMessageA(s->serviceBox, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
      char chosen[32] = "";
      SendMessageA(s->serviceBox, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(chosen));
      // Addresses are requalified from the old service to the chosen one before szService is
      // overwritten, since QualifyAddresses reads the old key; the stored key is then made lower
      // case.
      if (!sameservice(chosen, s->szService)) {
        for (CAddrList* list : {&s->To, &s->Cc, &s->Bcc}) list->QualifyAddresses(s->szService, chosen);
        StrCopyN(s->szService, chosen, sizeof s->szService - 1);
        for (char* c = s->szService; *c; ++c) *c = static_cast<char>(ToLower1252(static_cast<unsigned char>(*c)));
      }
    }
  }
  // For a fax the To field holds the recipient's name and the Cc field the number, both filled
  // from the state and read back in CheckFields.
  if (s->bFaxing) {
    s->toLabel = MakeControl(s, "STATIC", "&To:", SS_LEFT, -1);
    s->toEdit = MakeEdit(s, ID_EDITOR_TO, 199);
    SetWindowTextA(s->toEdit, s->szFaxName);
    s->ccLabel = MakeControl(s, "STATIC", "&Number", SS_LEFT, -1);
    s->ccEdit = MakeEdit(s, ID_EDITOR_CC, 199);
    SetWindowTextA(s->ccEdit, s->szFaxNumber);
  } else if (mail || dvnPost) {
    s->toLabel = MakeControl(s, "BUTTON", "&To:", BS_PUSHBUTTON, ID_EDITOR_TO_BUTTON);
    s->toEdit = MakeEdit(s, ID_EDITOR_TO, 4095);
    s->To.FillControl(s->toEdit, s->szService, false);
    s->originatorButton = MakeControl(s, "BUTTON", "Ori&ginator", BS_PUSHBUTTON, ID_EDITOR_ORIGINATOR);
  }
  if (mail) {
    s->ccLabel = MakeControl(s, "STATIC", "&CC", SS_LEFT, -1);
    s->ccEdit = MakeEdit(s, ID_EDITOR_CC, 4095);
    s->Cc.FillControl(s->ccEdit, s->szService, false);
    // Bcc exists only where one of these services is present, and is greyed for quorl mail.
    if (HaveDvn() || HaveNet() || HaveLocal()) {
      s->bccLabel = MakeControl(s, "STATIC", "&BCC", SS_LEFT, -1);
      s->bccEdit = MakeEdit(s, ID_EDITOR_BCC, 4095);
      s->Bcc.FillControl(s->bccEdit, s->szService, false);
      bool quorl = sameservice(s->szService, "quorl");
      EnableWindow(s->bccEdit, !quorl);
      EnableWindow(s->bccLabel, !quorl);
    }
    s->urgentBox = MakeControl(s, "BUTTON", "&Urgent", BS_AUTOCHECKBOX, ID_EDITOR_URGENT);
    // CheckFields stores "High" or "Normal", so a leading 'H' means the message was urgent.
    if (s->szImportance[0] == 'H') SendMessageA(s->urgentBox, BM_SETCHECK, BST_CHECKED, 0);
  }
  // Receipt exists for mail and faxes when dvn is present, but can be ticked only while dvn is the
  // service.
  if ((mail || s->bFaxing) && HaveDvn()) {
    s->receiptBox = MakeControl(s, "BUTTON", "&Receipt", BS_AUTOCHECKBOX, ID_EDITOR_RECEIPT);
    if (s->bReceipt) SendMessageA(s->receiptBox, BM_SETCHECK, BST_CHECKED, 0);
    EnableWindow(s->receiptBox, sameservice(s->szService, "dvn"));
  }
  if (mail || s->bSay || s->bNews) {
    s->subjectLabel = MakeControl(s, "STATIC", "Sub&ject:", SS_LEFT, -1);
    // EM_LIMITTEXT limits only typing, so a dvn post's stored subject is cut to 24 characters
    // before it is put in the field.
    s->subjectEdit = MakeEdit(s, ID_EDITOR_SUBJECT, dvnPost ? 24 : 4095);
    if (dvnPost) s->szSubject[24] = 0;
    SetWindowTextA(s->subjectEdit, s->szSubject);
  }
  if ((s->bSay || s->bComment) && sameservice(s->szService, "dvn")) {
    s->privateBox = MakeControl(s, "BUTTON", "P&rivate", BS_AUTOCHECKBOX, ID_EDITOR_PRIVATE);
    if (s->szSensitivity[0] == 'P') SendMessageA(s->privateBox, BM_SETCHECK, BST_CHECKED, 0);
  }
  s->okButton = MakeControl(s, "BUTTON", "&OK", BS_DEFPUSHBUTTON, ID_EDITOR_OK);
  // A plain file has neither Options nor Hold: it can only be saved or cancelled.
  if (!s->bPlainFile) s->optionsButton = MakeControl(s, "BUTTON", "O&ptions", BS_PUSHBUTTON, ID_EDITOR_OPTIONS);
  s->quoteButton = MakeControl(s, "BUTTON", "&Quote", BS_PUSHBUTTON, ID_EDITOR_QUOTE);
  if (mail || s->bNews) s->attachButton = MakeControl(s, "BUTTON", "&Attachments", BS_PUSHBUTTON, ID_EDITOR_ATTACH);
  if (!s->bPlainFile) s->holdButton = MakeControl(s, "BUTTON", HoldCaption(s).c_str(), BS_PUSHBUTTON, ID_EDITOR_HOLD);
  s->cancelButton = MakeControl(s, "BUTTON", "Cancel", BS_PUSHBUTTON, ID_EDITOR_CANCEL);
  s->helpButton = MakeControl(s, "BUTTON", "&Help", BS_PUSHBUTTON, ID_EDITOR_HELP);
  for (HWND& pane : s->statusPane) pane = MakeControl(s, "STATIC", "", SS_CENTER | SS_SUNKEN, -1);
  if (mail || s->bNews) s->statusPane4 = MakeControl(s, "STATIC", "", SS_CENTER | SS_SUNKEN, -1);
  if (s->attachButton) s->attachPane = MakeControl(s, "STATIC", "", SS_CENTER | SS_SUNKEN, -1);
  // The body comes after the fields and buttons, and the field subclassing waits until every field
  // exists.
  CreateBodyEdit(s);
  for (HWND edit : {s->toEdit, s->ccEdit, s->bccEdit, s->subjectEdit})
    if (edit) SubclassFieldEdit(s, edit);
}

// The current message's header lines and body, and its author, through the
// open topic's reader.
bool ReadCurrentMessage(long number, std::string* author, std::string* headers, std::string* body) {
  if (!g_topic.log || number <= 0 || !scanmsg(number)) return false;
  MessageHeader header;
  if (ReadMessageStartAt(g_logReader, g_topic.cachedOffset, &header) != number) return false;
  if (author) *author = header.author;
  bool inHeader = true;
  std::string text;
  while (g_logReader.remaining > 0) {
    long n = readmsgline(g_logReader);
    if (n <= 0) break;
    // Each line's length is taken from what remains, so the loop stops at the message's end or at
    // the first empty read.
    g_logReader.remaining -= n;
    std::string line(g_logReader.line, g_logReader.lineLength);
    // The first line holding only a line break ends the header block and is itself dropped.
    if (inHeader && (line == "\r\n" || line == "\n")) {
      inHeader = false;
      continue;
    }
    (inHeader ? *headers : *body) += line;
  }
  // A message without a header block is all body.
  if (inHeader) {
    // No empty line was met, so all that was read went to headers and is moved into body.
    body->swap(*headers);
    headers->clear();
  }
  return true;
}

// The text FindLinePrefix finds, cut at the first CR or LF, with leading blanks and TABs dropped;
// e.g. " \tHi\r\n" becomes "Hi", and a missing or blank header gives "".
std::string HeaderValue(const std::string& headers, const char* name) {
  const char* v = FindLinePrefix(name, headers.c_str());
  if (!v) return "";
  std::string value(v, std::strcspn(v, "\r\n"));
  size_t a = value.find_first_not_of(" \t");
  return a == std::string::npos ? "" : value.substr(a);
}

void InsertText(EditorState* s, const std::string& text, bool atStart) {
  // Redraw is off while the text goes in, then on again; since turning redraw on does not repaint,
  // the body is invalidated explicitly, and EM_REPLACESEL with TRUE lets the insertion be undone.
  SendMessageA(s->bodyEdit, WM_SETREDRAW, FALSE, 0);
  // atStart puts the text at offset 0, otherwise it replaces the selection, leaving the caret
  // after the inserted text.
  if (atStart) SendMessageA(s->bodyEdit, EM_SETSEL, 0, 0);
  SendMessageA(s->bodyEdit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageA(s->bodyEdit, WM_SETREDRAW, TRUE, 0);
  SendMessageA(s->bodyEdit, EM_SCROLLCARET, 0, 0);
  InvalidateRect(s->bodyEdit, nullptr, TRUE);
}

void QuoteMessage(EditorState* s, long number);

// Quoting reads the message as the view shows it: asked for while the view
// is being built, it is done once the build has ended.
void QuoteWhenShown(HWND editor) {
  // RunAfterViewBuild returns true when it has queued the call for after the current build; the
  // handle, not the state, is kept, so an editor closed meanwhile is skipped by the IsWindow test.
  if (RunAfterViewBuild([editor] { QuoteWhenShown(editor); })) return;
  // The message quoted is the one current when the call finally runs, not when Quote was pressed.
  if (EditorState* s = IsWindow(editor) ? EditorStateOf(editor) : nullptr) QuoteMessage(s, g_browser.currentMessage);
}

// The attribution line of the message, once per editor. A service set to
// copy only gives it with a quote alone.
void InsertAttribution(EditorState* s, long number, bool quoting, bool atCaret) {
  std::string author, headers, body;
  // bAttributed limits the line to once per editor, and edited queued actions never get one.
  if (s->bAttributed || s->bEditAction || !ReadCurrentMessage(number, &author, &headers, &body)) return;
  char service[SERVICE_KEY_MAX + 1] = "";
  getservice(service, g_topic.openName);
  if (!service[0]) std::strcpy(service, "local");
  uint32_t copyOnly = 0;
  const char* templ = ReadServiceQuoting(service, &copyOnly);
  // The service's defaults stand for a key never set; a template the user
  // emptied means no attribution.
  std::string t = templ ? templ : "";
  // These cases return before bAttributed is set, so an attribution a copy-only service withheld
  // without a quote can still come with a later Quote.
  if (t.empty() || SameText1252(t.c_str(), "None") || (copyOnly && !quoting)) return;
  // Set before the dvn test, so a forum template naming the author counts as done and is never
  // inserted for this editor.
  s->bAttributed = 1;
  // A Dravenet forum's authors are numbers, not names.
  if (sameservice(service, "dvn") && !ismailfolder(g_topic.openName) &&
      (stristr(t.c_str(), "%REALNAME%") || stristr(t.c_str(), "%FIRSTNAME%")))
    return;
  AttributionFields f;
  f.number = number;
  char folder[100];
  StrCopyN(folder, g_topic.openName, sizeof folder - 1);
  stripservice(folder);
  f.folder = folder;
  f.dvn = sameservice(service, "dvn");
  f.messageId = HeaderValue(headers, "Message-Id:");
  f.from = HeaderValue(headers, "From:");
  // The sender comes from From:, then Fm:, then the author recorded in the message header.
  if (f.from.empty()) f.from = HeaderValue(headers, "Fm:");
  if (f.from.empty()) f.from = author;
  f.date = HeaderValue(headers, "Date:");
  // The first name a person is greeted by, where fenwold.ini names one.
  if (stristr(t.c_str(), "%FIRSTNAME%")) {
    char name[512], address[512];
    ParseAddress(f.from.c_str(), name, sizeof name, address, sizeof address);
    const std::string display = SwapLastFirst(name);
    if (!display.empty()) f.firstNameOverride = GetIniString("Attribution", display.c_str());
  }
  char news[100];
  StrCopyN(news, folder, sizeof news - 1);
  f.newsgroup = MakeUsenetName(news);
  std::string line = ExpandAttribution(t.c_str(), f);
  // atCaret false puts the line at the very start of the body.
  if (!line.empty()) InsertText(s, line, !atCaret);
}

// dvn editors quote with "<< ... >>" unless the user asked for Internet quoting everywhere; every
// other service quotes with "> ".
bool BracketQuotes(const EditorState* s) { return sameservice(s->szService, "dvn") && !g_user.alwaysInternetQuote; }

// The message view's selection, empty without one.
std::string ViewSelection() {
  std::string text;
  // Nothing is read unless the view exists and says it can copy; the view's buffer is copied and
  // then released with WrxMemFree.
  if (char* selected = g_browser.view && g_browserOps.ViewCanCopy() ? GetWrxSelText(g_browser.view) : nullptr) {
    text = selected;
    WrxMemFree(selected);
  }
  return text;
}

// The whole message as the view shows it, header lines and all; empty when
// the view shows another message or none.
std::string ViewWholeText(long number) {
  HWND view = g_browser.view;
  // Empty unless the view shows exactly this message and is not being rebuilt, so the caller falls
  // back to the stored text.
  if (!view || g_browser.lastShown != number || MessageViewBuilding()) return "";
  WrxFieldRec field{};
  field.size = sizeof field;
  const long lines = GetWrxField(view, &field) ? field.lineCount : 0;
  if (lines <= 0) return "";
  // Every line of the view is selected to read it out, and the selection is cleared again once the
  // text is copied.
  SelectWrxText(view, 0, 0, lines - 1, 0x7fffffff, 0);
  std::string text;
  if (char* selected = GetWrxSelText(view)) {
    text = CrLfLines(selected);
    WrxMemFree(selected);
  }
  DeselectWrxText(view, 1);
  return text;
}

// The Quote command: the attribution (once) and the view's selection or, with
// none, the whole message as the reader sees it.
void QuoteMessage(EditorState* s, long number) {
  std::string author, headers, body;
  if (!ReadCurrentMessage(number, &author, &headers, &body)) return;
  char service[SERVICE_KEY_MAX + 1] = "";
  getservice(service, g_topic.openName);
  InsertAttribution(s, number, true, true);
  const bool bracket = BracketQuotes(s);
  // The whole message goes as the reader sees it (decoded text, each
  // attachment as its line), without its signature and appended Internet
  // header.
  std::string text = ViewSelection();
  // The fallbacks run in order: the view's selection, the whole message as shown, the message
  // rendered apart, then the raw body; the signature is cut only from whole-message texts, never
  // from a selection.
  if (text.empty()) {
    std::string shown = ViewWholeText(number);
    // Without the message on view (an editor opened from elsewhere) it is
    // displayed apart, writing no attachment files.
    if (shown.empty()) {
      const char* folder = g_topic.openName;
      shown = MessageDisplayText(number, sameservice(folder, "dvn"), MessagesHaveOwnHeader(folder));
    }
    text = WithoutSignature(shown.empty() ? body : shown);
  }
  // A decoded MIME text keeps its paragraphs on one line each: they are
  // wrapped to the margin, so no quoted line runs past it.
  const bool mime = FindLinePrefix("Mime-Version:", headers.c_str()) != nullptr;
  const int margin = g_user.rightMargin ? static_cast<int>(g_user.rightMargin) : 72;
  // Wrapping applies only to MIME texts and to dvn messages quoted with "> ", and only when a line
  // runs 11 or more past the margin; e.g. margin 72: a 90-character paragraph is wrapped at 69 so
  // the quoted lines stay near the margin.
  if ((mime || (sameservice(service, "dvn") && !bracket)) && LongestLine(text.c_str()) > margin + 10 && !text.empty())
    WrapText(&text[0], margin - 3);
  QuoteText(s, text, bracket);
  // The Quote button took the focus, so it is handed back to the body.
  if (s->bodyEdit) SetFocus(s->bodyEdit);
}

// A new reply (or a new post made with text selected in the view) starts
// with the attribution, and quotes what the user selected there.
void AttributeAndQuoteSelection(EditorState* s, long number) {
  // The attribution goes at the body's start; quoting is true only with a selection, so a
  // copy-only service adds no attribution when nothing is quoted.
  const std::string selection = ViewSelection();
  InsertAttribution(s, number, !selection.empty(), false);
  if (!selection.empty()) QuoteText(s, selection, BracketQuotes(s));
}

}  // namespace

bool ViewMessageIsMime() {
  std::string author, headers, body;
  return ReadCurrentMessage(g_browser.currentMessage, &author, &headers, &body) &&
         FindLinePrefix("Mime-Version:", headers.c_str()) != nullptr;
}

void QuoteText(EditorState* s, const std::string& text, bool bracket) {
  std::string quoted = QuotedText(text.c_str(), bracket);
  // A quote of nothing but blanks and line breaks comes back empty and inserts nothing.
  if (quoted.empty()) return;
  // The editor widens to the longest quoted line, so quoting breaks no line.
  int longest = LongestLine(quoted.c_str());
  // Only "> " quoting widens the wrap column; e.g. a longest quoted line of 80 with a column of 72
  // raises it to 83, and ApplyWrapWidth still holds it within the body.
  if (!bracket && longest + 3 > s->nWrapChars) {
    s->nWrapChars = longest + 3;
    s->wrapWidth = s->nWrapChars * s->charWidth;
    LayoutEditor(s);
  }
  InsertText(s, quoted, false);
}

namespace {

void FillReplyRecipients(EditorState* s, long number, bool fromOnly, const std::string& recipientWord) {
  // A topic reply on services other than dvn is addressed to the author alone, requalified from
  // the open folder's service to the editor's.
  if (s->bComment && !s->bDvnComment) {
    std::string author, headers, body;
    if (ReadCurrentMessage(number, &author, &headers, &body)) {
      s->To.Clear();
      // AddEntry takes a writable buffer, so an empty name is passed through one.
      char name[] = "";
      s->To.AddEntry(name, author.c_str());
      char source[SERVICE_KEY_MAX + 1] = "";
      getservice(source, g_topic.openName);
      s->To.QualifyAddresses(source, s->szService);
    }
    return;
  }
  // A dvn reply is addressed from From:, or Fm: when there is none, and is made private when the
  // replied message was; CreateControls later ticks Private from szSensitivity.
  if (s->bDvnComment) {
    s->To.FromReplyHeaders(number, "From:", s->szService, false);
    if (!s->To.Count()) s->To.FromReplyHeaders(number, "Fm:", s->szService, false);
    std::string author, headers, body;
    if (ReadCurrentMessage(number, &author, &headers, &body) && IsPrivateDvnMessage(headers.empty() ? body : headers))
      std::strcpy(s->szSensitivity, "Private");
    return;
  }
  // A reply by mail goes to the Reply-To and to the From addresses, or to
  // the From alone when a mailing list asked for it.
  if (fromOnly) {
    s->To.FromReplyHeaders(number, "From:", s->szService, false);
  } else {
    s->To.FromReplyHeaders(number, "Reply-To:", s->szService, false);
    s->To.FromReplyHeaders(number, "From:", s->szService, true);
    // Two entries can only be the Reply-To and From of the same message, so duplicates between
    // them are removed.
    if (s->To.Count() == 2) s->To.RemoveDuplicates(nullptr);
  }
  s->To.FromReplyHeaders(number, "To:", s->szService, true);
  s->Cc.FromReplyHeaders(number, "CC:", s->szService, true);
  SetSender(s, false);
  s->To.RemoveDuplicates(nullptr);
  s->Cc.RemoveDuplicates(nullptr);
  s->To.RemoveDuplicates(&s->Cc);  // from Cc, those already in To
  s->To.RemoveOwnAddresses(s->szService);
  s->Cc.RemoveOwnAddresses(s->szService);
  // "sender" keeps only the first recipient and "all" keeps everyone; otherwise, with more than
  // one recipient, the user is asked and "No" keeps only the first, e.g. three To and one Cc
  // become one To.
  bool keepFirst = SameText1252(recipientWord.c_str(), "sender");
  if (!keepFirst && !SameText1252(recipientWord.c_str(), "all") && s->To.Count() + s->Cc.Count() > 1)
    keepFirst = !askyesno("Copy to all recipients ?");
  if (keepFirst) {
    while (s->To.Count() > 1) s->To.RemoveAt(s->To.Count() - 1);
    s->Cc.Clear();
  }
  // When removing duplicates and the user's own addresses left nobody, the message's From and
  // Reply-To are used, then its author.
  if (!s->To.Count() && !s->Cc.Count()) {
    s->To.FromReplyHeaders(number, "From:", s->szService, false);
    s->To.FromReplyHeaders(number, "Reply-To:", s->szService, true);
    if (s->To.Count() == 2) s->To.RemoveDuplicates(nullptr);
    std::string author, headers, body;
    if (!s->To.Count() && ReadCurrentMessage(number, &author, &headers, &body) && !author.empty()) {
      char name[] = "";
      s->To.AddEntry(name, author.c_str());
      char source[SERVICE_KEY_MAX + 1] = "";
      getservice(source, g_topic.openName);
      s->To.QualifyAddresses(source, s->szService);
    }
  }
}

// The replied message is marked, and the folder list shows its new count.
void MarkReplied(long number) {
  // Sets kMsgRead in the message's header flags, then refreshes the folder view and repaints the
  // thread list without erasing it.
  if (!g_topic.log || number <= 0) return;
  getmsghdr(number, 1)->flags |= kMsgRead;
  g_topicOpenHooks.updateFolderView();
  if (HWND list = g_browserOps.threadList()) InvalidateRect(list, nullptr, FALSE);
}

// The checks of a post's or reply's folder: false when the editor must close.
bool FolderAllowsPosting(const std::string& folderName) {
  // A folder unknown to the conference list is allowed; a folder with flag 0x800 closes the editor
  // without a word, and the library and flag checks that follow may refuse or ask.
  if (folderName.empty()) return false;
  SmartPointer pointer;
  if (!findconf(pointer, folderName.c_str())) return true;
  uint32_t flags = static_cast<const ConfRec*>(pointer.element)->flags;
  if (flags & 0x800) return false;
  if (IsDvnLibraryFolder(folderName.c_str())) {
    MsgBoxF(MB_OK | MB_ICONEXCLAMATION, "This folder is a library list.  You cannot post messages here.");
    return false;
  }
  if ((flags & 0x10) && !(flags & 0x08)) {
    // protectReadOnly refuses without asking; otherwise the user may go on.
    if (g_main.protectReadOnly) return false;
    if (!askyesno("Folder is Read Only; Continue?")) return false;
  }
  if ((flags & 0x80) && !askyesno("Folder may be full. Continue ?")) return false;
  return true;
}

// A block brought back: a queued action's lines (mode 11) or a saved block
// in an open file (mode 40).
bool CreateFromBlock(EditorState* s, const char* subject, const char* parameters) {
  // For these modes the subject and parameters pointers carry other types: for an edited action a
  // CStrList* and a char** body, for a reopened block a FILE*; callers must pass these.
  int mode = s->nType;
  int failed;
  if (mode == EDITOR_EDIT_ACTION) {
    s->actionLines = reinterpret_cast<CStrList*>(const_cast<char*>(subject));
    s->actionBody = reinterpret_cast<char**>(const_cast<char*>(parameters));
    // ReadDraft answers nonzero on failure, and then the editor is not created.
    failed = ReadDraft(s, nullptr, s->actionLines, s->actionBody ? *s->actionBody : nullptr);
    s->bEditAction = 1;
  } else {
    failed = ReadDraft(s, reinterpret_cast<FILE*>(const_cast<char*>(subject)), nullptr, nullptr);
    s->bReopened = 1;
  }
  if (failed) return false;
  if (!s->szService[0]) std::strcpy(s->szService, "local");
  s->nWrapChars = g_user.rightMargin ? static_cast<int32_t>(g_user.rightMargin) : 72;
  s->wrapWidth = s->nWrapChars * s->charWidth;
  // The sender is set before the controls are made, as in CreateContents.
  SetSender(s, true);
  CreateControls(s);
  // The draft's body is put in the edit control, then freed and cleared so it is not set twice.
  if (s->bodyText) {
    RemoveSoftBreaks(s->bodyText);
    SetWindowTextA(s->bodyEdit, s->bodyText);
    std::free(s->bodyText);
    s->bodyText = nullptr;
  }
  SetEditorTitle(s);
  return true;
}

// The notes file or a resume: the body is the file named by the parameter.
bool CreatePlainFile(EditorState* s, const char* path) {
  // The service comes from the open folder, or "local" without one; it is not used to write the
  // file.
  getservice(s->szService, g_topic.log ? g_topic.openName : "");
  if (!s->szService[0]) std::strcpy(s->szService, "local");
  s->bPlainFile = 1;
  s->nWrapChars = g_user.rightMargin ? static_cast<int32_t>(g_user.rightMargin) : 72;
  s->wrapWidth = s->nWrapChars * s->charWidth;
  // The path is kept in szSubject: the title shows it and SavePlainFile writes back to it.
  StrCopyN(s->szSubject, path ? path : "", sizeof s->szSubject - 1);
  CreateControls(s);
  if (path && path[0]) InsertTextFile(s->window, path);
  EditorCaretToTop(s->window);
  SetEditorTitle(s);
  return true;
}

// A reply to an article posted to several groups goes to all of them or only
// to the open one, as the user's "Newsgroup reply types" says (0 all, 1 ask,
// 2 the open one). False when the user cancels.
bool ChooseCrosspostGroups(EditorState* s, const char* openGroup) {
  // A single group has no comma and needs no choice.
  if (!std::strchr(s->szFolders, ',')) return true;
  bool onlyOpen = g_user.newsgroupReplyTypes == 2;
  if (g_user.newsgroupReplyTypes == 1) {
    const int answer = askyesnocancel("Do you want to post your reply to all newsgroups or just the current one ?");
    if (answer == IDCANCEL) return false;
    // Yes keeps every group, No keeps only the open one, and Cancel closes the editor.
    onlyOpen = answer == IDNO;
  }
  if (onlyOpen) StrCopyN(s->szFolders, openGroup, sizeof s->szFolders - 1);
  return true;
}

// A reply in a newsgroup follows the message's Followup-To: "poster" or an
// address turns it into mail. False when the user cancels.
bool ApplyFollowUp(EditorState* s, bool haveMessage, const std::string& headers) {
  // The folder name is made a Usenet name first, and kept as openGroup before Followup-To or
  // Newsgroups replace it.
  MakeUsenetName(s->szFolders);
  const std::string openGroup = s->szFolders;
  // Followup-To is honoured only for replies whose message was read, and only if the user answers
  // Yes.
  std::string followUp = s->bComment && haveMessage ? HeaderValue(headers, "Followup-To:") : "";
  if (!followUp.empty()) {
    char question[4400];
    std::snprintf(question, sizeof question,
                  "This message has Followup-To: set and so replies to it should be posted to '%s' rather than to "
                  "the message directly.\n\nDo you wish to do this ?",
                  followUp.c_str());
    int answer = askyesnocancel(question);
    if (answer == IDCANCEL) return false;
    if (answer == IDNO) followUp.clear();
  }
  // "poster" (in any case) or an address turns the reply into mail; only an address is parsed into
  // To, so "poster" leaves To empty and CreateContents fills it from the message.
  bool byMail = SameText1252(followUp.c_str(), "poster") || followUp.find('@') != std::string::npos;
  if (byMail) {
    // The poster asked for replies by mail.
    s->nType = EDITOR_REPLY_BY_MAIL;
    s->bMailing = s->bReply = 1;
    s->bNews = s->bComment = s->bSay = 0;
    s->szFolders[0] = 0;
    if (followUp.find('@') != std::string::npos) s->To.Parse(followUp.c_str(), true);
  } else if (!followUp.empty()) {
    StrCopyN(s->szFolders, followUp.c_str(), sizeof s->szFolders - 1);
  } else {
    // Without Followup-To, a reply goes to every group of the message's Newsgroups line, subject
    // to the crosspost choice.
    std::string groups = haveMessage ? HeaderValue(headers, "Newsgroups:") : "";
    if (s->bComment && !groups.empty()) StrCopyN(s->szFolders, groups.c_str(), sizeof s->szFolders - 1);
  }
  // A reply turned into mail skips the crosspost question.
  return byMail || ChooseCrosspostGroups(s, openGroup.c_str());
}

// A long References line is cut at a blank so no id is left half, and ids
// run together or spaced twice are set one blank apart.
std::string TidyReferences(std::string refs) {
  // Over 499 characters, the text is cut at the last blank at or before 498; with no blank there
  // it is emptied.
  if (refs.size() > 499) {
    const size_t blank = refs.rfind(' ', 498);
    refs.resize(blank == std::string::npos ? 0 : blank);
  }
  // One blank of each pair is erased per pass until no pair is left; then a blank is put between
  // adjacent ids, e.g. "<a>  <b><c>" becomes "<a> <b> <c>".
  for (size_t at; (at = refs.find("  ")) != std::string::npos;) refs.erase(at, 1);
  for (size_t at = 0; (at = refs.find("><", at)) != std::string::npos; at += 2) refs.insert(at + 1, " ");
  return refs;
}

// What the new message answers: the message number, or the news thread's
// references and id.
void SetReplyReferences(EditorState* s, bool haveMessage, const std::string& headers, long current) {
  // Posts and unread messages leave the references empty.
  if (!haveMessage) return;
  if (s->bComment && !s->bNews) {
    // A topic reply outside news refers to the message by its number as decimal text.
    std::snprintf(s->szReferences, sizeof s->szReferences, "%ld", current);
  } else if (s->bComment) {
    std::string refs = TidyReferences(HeaderValue(headers, "References:"));
    std::string id = HeaderValue(headers, "Message-Id:");
    // A news reply appends the message's own id to its tidied References; e.g. "<a>" and "<b>"
    // give "<a> <b>".
    std::snprintf(s->szReferences, sizeof s->szReferences, "%s%s%s", refs.c_str(), refs.empty() ? "" : " ", id.c_str());
  } else if (s->bReply) {
    // A reply by mail refers only to the message's id.
    StrCopyN(s->szReferences, HeaderValue(headers, "Message-Id:").c_str(), sizeof s->szReferences - 1);
  }
}

// The postcards folders take no replies: offer to mail the author instead.
void OfferMailInsteadOfReply(EditorState* s, bool haveMessage, const std::string& folderName,
                             const std::string& author) {
  // Only replies to others' messages in folders matching the pattern are offered mail; the user's
  // own messages are replied to as usual.
  if (s->bComment && haveMessage && WildMatch(folderName.c_str(), "*:*noticeboard/*postcards") &&
      !SameText1252(author.c_str(), g_app.userName)) {
    char question[400];
    std::snprintf(question, sizeof question,
                  "It is against conference rules to reply to messages in this folder.\n\nWould you like to mail "
                  "'%.200s' instead ?",
                  author.c_str());
    if (askyesno(question)) {
      // The editor turns into a reply by mail to the author; since To is now filled,
      // CreateContents does not fill recipients from the message afterwards.
      s->nType = EDITOR_REPLY_BY_MAIL;
      s->bComment = s->bDvnComment = s->bNews = 0;
      s->bMailing = s->bReply = 1;
      s->To.Clear();
      char name[] = "";
      s->To.AddEntry(name, author.c_str());
      char source[SERVICE_KEY_MAX + 1] = "";
      getservice(source, folderName.c_str());
      s->To.QualifyAddresses(source, s->szService);
    }
  }
}

// The tagline at the end of the body, the caret and selection kept.
void AppendTagline(EditorState* s) {
  // An empty tagline adds nothing.
  const char* tag = Tagline(s->bMailing != 0);
  if (tag[0]) {
    DWORD start = 0, end = 0;
    // The selection is saved, the tagline appended after a line break at the very end, and the
    // selection restored, so the caret stays where it was.
    SendMessageA(s->bodyEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    int length = GetWindowTextLengthA(s->bodyEdit);
    SendMessageA(s->bodyEdit, EM_SETSEL, length, length);
    SendMessageA(s->bodyEdit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>((std::string("\r\n") + tag).c_str()));
    SendMessageA(s->bodyEdit, EM_SETSEL, start, end);
  }
}

// Mail on the local service to an Internet address (a reply in a local
// folder that keeps a mailing list addresses the list) would only be refused
// at OK: the user is told at once which offered service sends it, Internet
// mail first.
void NameServiceForOutsideAddress(EditorState* s) {
  // Only new mail on the local service with a service list offered is checked.
  if (!s->bMailing || !s->serviceBox || !sameservice(s->szService, "local")) return;
  const char* outside = nullptr;
  // The first To or Cc address that holds '@' and is not a local user is the one named.
  for (CAddrList* list : {&s->To, &s->Cc})
    for (int i = 0; i < list->Count() && !outside; ++i)
      if (std::strchr(list->At(i)->address, '@') && !CheckUserFile(list->At(i)->address))
        outside = list->At(i)->address;
  if (!outside) return;
  char chosen[MAX_PATH] = "";
  const int offered = static_cast<int>(SendMessageA(s->serviceBox, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < offered; ++i) {
    char text[MAX_PATH] = "";
    // Entries too long for the buffer are skipped rather than read.
    if (SendMessageA(s->serviceBox, CB_GETLBTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof text)) continue;
    SendMessageA(s->serviceBox, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    if (sameservice(text, "local")) continue;
    // The first service other than local is taken, and replaced by net if it appears later; e.g. a
    // list "local", "dvn", "net" names net. The user is only told, not switched.
    if (!chosen[0] || (sameservice(text, "net") && !sameservice(chosen, "net"))) StrCopyN(chosen, text, sizeof chosen - 1);
  }
  if (!chosen[0]) return;
  MsgBoxF(MB_OK | MB_ICONINFORMATION,
          "The Local service sends only to local mail users, not to '%s'.\n\nChoose '%s' under Service to send this "
          "message.",
          outside, chosen);
}

bool CreateContents(EditorState* s, const char* subject, const char* parameters, int flag) {
  // The character width is measured first, since each path derives wrapWidth from it.
  s->charWidth = DialogFontCharWidth();
  if (s->nType == EDITOR_EDIT_ACTION || s->nType == EDITOR_REOPEN) return CreateFromBlock(s, subject, parameters);
  if (s->nType == EDITOR_NOTES || s->nType == EDITOR_PLAIN_FILE) return CreatePlainFile(s, parameters);
  const char* folder = g_topic.log ? g_topic.openName : "";
  long current = g_topic.log ? g_browser.currentMessage : 0;
  // A fax always goes by dvn, mail by the default mail service when one is set, anything else by
  // the open folder's service, then the selected folder's.
  if (s->nType == EDITOR_FAX)
    std::strcpy(s->szService, "dvn");
  else if (s->nType == EDITOR_MAIL && g_user.defaultMailService[0])
    StrCopyN(s->szService, g_user.defaultMailService, sizeof s->szService - 1);
  else
    getservice(s->szService, folder);
  // With no folder open, the folder selected in the message base window names the service.
  if (!s->szService[0] && s->nType != EDITOR_FAX) getservice(s->szService, g_browserOps.SelFolderName());
  // Values from the parameter string override those just chosen, and can change the mode.
  EditorParams p = ParseEditorParams(parameters);
  if (p.hasSubject) StrCopyN(s->szSubject, p.subject.c_str(), sizeof s->szSubject - 1);
  if (p.hasName) StrCopyN(s->szFaxName, p.name.c_str(), sizeof s->szFaxName - 1);
  if (p.hasNumber) StrCopyN(s->szFaxNumber, p.number.c_str(), sizeof s->szFaxNumber - 1);
  if (p.hasService) StrCopyN(s->szService, p.service.c_str(), sizeof s->szService - 1);
  for (const std::string& a : p.attachments) s->Attachments.add(a.c_str());
  std::string folderName = folder;
  // A folder parameter always makes a post to that folder on its service.
  if (p.hasFolder) {
    folderName = p.folder;
    getservice(s->szService, p.folder.c_str());
    s->nType = EDITOR_POST;
  }
  if (p.hasInReplyTo) {
    StrCopyN(s->szReferences, p.inReplyTo.c_str(), sizeof s->szReferences - 1);
    // In-reply-to makes mail a reply by mail and any other mode a topic reply; e.g. a folder
    // parameter's post becomes a reply there.
    s->nType = s->nType == EDITOR_MAIL ? EDITOR_REPLY_BY_MAIL : EDITOR_REPLY;
  }
  if (!s->szService[0]) std::strcpy(s->szService, "local");
  // Messages are sent as shown on quorl and net, and on every service when the setting begins with
  // 'A' in either case.
  s->bSendAsShown = sameservice(s->szService, "quorl") || sameservice(s->szService, "net") ||
                    ToUpper1252(static_cast<unsigned char>(g_user.autoSendAsShown[0])) == 'A';
  // The mode flags are derived here from the final mode, after the parameters may have changed it.
  s->bSay = s->nType == EDITOR_POST;
  s->bComment = s->nType == EDITOR_REPLY;
  s->bMailing = s->nType == EDITOR_MAIL || s->nType == EDITOR_REPLY_BY_MAIL;
  s->bReply = s->nType == EDITOR_REPLY_BY_MAIL;
  s->bFaxing = s->nType == EDITOR_FAX;
  s->bPlainFile = s->nType == EDITOR_NOTES || s->nType == EDITOR_PLAIN_FILE;
  bool dvn = sameservice(s->szService, "dvn");
  s->bDvnSay = s->bSay && dvn;
  s->bDvnComment = s->bComment && dvn;
  s->bNews = (s->bSay || s->bComment) && isnewsfolder(folderName.c_str());
  s->nWrapChars = g_user.rightMargin ? static_cast<int32_t>(g_user.rightMargin) : 72;
  s->wrapWidth = s->nWrapChars * s->charWidth;

  std::string author, headers, body;
  // Only replies read the current message; posts and new mail never do.
  bool haveMessage = (s->bComment || s->bReply) && ReadCurrentMessage(current, &author, &headers, &body);
  if (subject) {
    StrCopyN(s->szSubject, subject, sizeof s->szSubject - 1);
  } else if (haveMessage) {
    std::string sub = HeaderValue(headers, "Subject:");
    char reply[4096];
    // A quorl message without a subject is answered as "Re: " followed by the open folder name, a
    // colon and the message number, e.g. ":12" for message 12.
    if (sub.empty() && sameservice(s->szService, "quorl"))
      std::snprintf(s->szSubject, sizeof s->szSubject, "Re: %s:%ld", folder, current);
    else if (s->bDvnComment)
      StrCopyN(s->szSubject, StripReplyPrefix(sub.c_str()), sizeof s->szSubject - 1);
    else {
      StripReplyPrefix(sub.c_str(), reply, sizeof reply);
      StrCopyN(s->szSubject, reply, sizeof s->szSubject - 1);
    }
  }
  char bare[260];
  StrCopyN(bare, folderName.c_str(), sizeof bare - 1);
  stripservice(bare);
  StrCopyN(s->szFolders, bare, sizeof s->szFolders - 1);
  // A reply cancelled at the Followup-To or crosspost question closes the editor.
  if (s->bNews && !ApplyFollowUp(s, haveMessage, headers)) return false;
  // An explicit in-reply-to keeps the references it gave.
  if (!p.hasInReplyTo) SetReplyReferences(s, haveMessage, headers, current);
  if (s->bComment || s->bReply)
    s->nComment = p.hasInReplyTo ? std::atoi(s->szReferences) : static_cast<int32_t>(current);
  // Run after ApplyFollowUp, so a reply turned into mail skips the folder checks.
  if ((s->bSay || s->bComment) && !FolderAllowsPosting(folderName)) return false;
  OfferMailInsteadOfReply(s, haveMessage, folderName, author);

  // Recipient text other than the words "sender" and "all" is a list of addresses; the words are
  // handed to FillReplyRecipients instead.
  bool recipientText = !p.recipients.empty() && !SameText1252(p.recipients.c_str(), "sender") &&
                       !SameText1252(p.recipients.c_str(), "all");
  if (recipientText) {
    s->To.Parse(p.recipients.c_str(), false);
    s->To.RemoveDuplicates(nullptr);
    s->To.RemoveOwnAddresses(s->szService);
  } else if (s->bComment || s->bReply) {
    MarkReplied(current);
    // flag asks for a reply to the From address alone.
    if (haveMessage && !s->To.Count()) FillReplyRecipients(s, current, flag != 0, p.recipients);
  }

  // A new message starts with the custom headers kept for its folder.
  if (s->nType >= EDITOR_POST && s->nType <= EDITOR_FAX) LoadCustomHeaders(s);
  // The same flag adds a Reply-To for the folder's mailing list, unless the custom headers already
  // hold one; snprintf is bounded by the room left.
  if (flag && !stristr(s->szCustomHeaders, "Reply-To:")) {
    // Folder Properties keeps the list under the folder's stored name, which
    // for a local folder carries no service.
    const char* list = MailingListsName(folderName.c_str());
    // A list stored with a leading '*' is addressed without setting Reply-To.
    if (list && list[0] && list[0] != '*') {
      size_t used = std::strlen(s->szCustomHeaders);
      std::snprintf(s->szCustomHeaders + used, sizeof s->szCustomHeaders - used, "Reply-To: %s\r\n", list);
    }
  }
  SetSender(s, true);
  CreateControls(s);
  // The controls must exist first, since the check reads the service list.
  NameServiceForOutsideAddress(s);
  for (const std::string& file : p.fileNames) InsertTextFile(s->window, file.c_str());
  if (s->bodyText) {
    RemoveSoftBreaks(s->bodyText);
    SetWindowTextA(s->bodyEdit, s->bodyText);
    std::free(s->bodyText);
    s->bodyText = nullptr;
  }
  // A reply with its message read, or a new post while the view can copy, starts with the
  // attribution and the view's selection; the tagline goes at the very end afterwards.
  if ((haveMessage && (s->bComment || s->bReply)) || (s->bSay && current > 0 && g_browserOps.ViewCanCopy()))
    AttributeAndQuoteSelection(s, current);
  if (!s->bPlainFile) AppendTagline(s);
  SetEditorTitle(s);
  return true;
}

// --- sending ---------------------------------------------------------------

bool Refuse(HWND focus, const char* text) {
  MsgBoxF(MB_OK | MB_ICONEXCLAMATION, "%s", text);
  if (focus) SetFocus(focus);
  return false;
}

bool CheckFields(EditorState* s) {
  DebugLog("Editor: OKID\n");
  // With automatic spell checking on, holding Shift skips the check; a checker answer of -1002
  // keeps the editor open.
  if (g_user.autoSpellcheck && GetKeyState(VK_SHIFT) >= 0 && g_editorSpellHooks.checkEditor(s->window) == -1002)
    return false;
  DebugLog("Editor: After Spellcheck\n");
  if (s->toEdit && !s->bFaxing) {
    std::string to = EditorFieldText(s->toEdit);
    if (to.empty()) {
      if (s->bMailing && sameservice(s->szService, "quorl"))
        return Refuse(s->toEdit,
                      "You have entered a mail message without any primary recipients.  Please enter some now.");
      // A post left without a recipient goes to "All".
      if (!s->bMailing) SetWindowTextA(s->toEdit, "All");
    }
  }
  // A fax needs both a name and a number; the focus goes to the empty field, the name first.
  if (s->bFaxing && (EditorFieldText(s->toEdit).empty() || EditorFieldText(s->ccEdit).empty()))
    return Refuse(EditorFieldText(s->toEdit).empty() ? s->toEdit : s->ccEdit,
                  "You have entered a mail message without any primary recipients.  Please enter some now.");
  DebugLog("Editor: After check for blank To\n");
  if (s->bMailing) {
    CAddrList all;
    if (s->toEdit) all.ReadControl(s->toEdit, true);
    if (s->ccEdit) all.ReadControl(s->ccEdit, true);
    if (s->bccEdit) all.ReadControl(s->bccEdit, true);
    // On the local service every address in To, Cc and Bcc must be a local user.
    if (sameservice(s->szService, "local"))
      for (int i = 0; i < all.Count(); ++i)
        if (!CheckUserFile(all.At(i)->address)) {
          MsgBoxF(MB_OK | MB_ICONEXCLAMATION, "There is no local mail user called '%s'; Please re-edit the message",
                  all.FormatEntry(i, false));
          SetFocus(s->toEdit);
          return false;
        }
    DebugLog("Editor: After check for invalid local user\n");
    if (!all.Count())
      return Refuse(s->toEdit, "You have entered a mail message without any recipients.  Please enter some now.");
    DebugLog("Editor: After check for any addressees\n");
  }
  if (s->bFaxing) {
    // The fax fields are copied back to the state, up to 199 characters each.
    StrCopyN(s->szFaxName, EditorFieldText(s->toEdit).c_str(), 199);
    StrCopyN(s->szFaxNumber, EditorFieldText(s->ccEdit).c_str(), 199);
  }
  if (s->subjectEdit) {
    std::string subject = EditorFieldText(s->subjectEdit);
    if (subject.empty()) {
      // A post needs a subject; mail may go without one if the user agrees, and then reads "<No
      // Subject>".
      if (!s->bMailing) return Refuse(s->subjectEdit, "You cannot post a message without a subject.");
      if (!askyesno("You have entered a mail message without a subject.\n\nDo you want to continue anyway?")) {
        SetFocus(s->subjectEdit);
        return false;
      }
      SetWindowTextA(s->subjectEdit, "<No Subject>");
    }
  }
  DebugLog("Editor: After check for blank subject\n");
  if (!s->bPlainFile && GetWindowTextLengthA(s->bodyEdit) == 0 &&
      !askyesno("You have attempted to post a blank message.\n\nAre you sure you want to do this?")) {
    SetFocus(s->bodyEdit);
    return false;
  }
  int tabSize = g_user.editorTabSize ? static_cast<int>(g_user.editorTabSize) : 8;
  std::string body = EditorBodyText(s);
  // TABs are expanded in the body control itself before anything is written.
  if (body.find('\t') != std::string::npos) SetWindowTextA(s->bodyEdit, ExpandTabs(body.c_str(), tabSize).c_str());
  // A missing box reads as unchecked, so its field becomes off or "Normal".
  auto checked = [](HWND box) { return box && SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; };
  s->bReceipt = checked(s->receiptBox);
  std::strcpy(s->szImportance, checked(s->urgentBox) ? "High" : "Normal");
  std::strcpy(s->szSensitivity, checked(s->privateBox) ? "Private" : "Normal");
  DebugLog("Editor: After check for blank message\n");
  return true;
}

// Writes to "<data dir>/<service>/<service>.bsc", e.g. ".../dvn/dvn.bsc", opened under a lock;
// failure to open or write shows one message and answers false.
bool AppendToOutbasket(EditorState* s, bool hold) {
  DebugLog("Editor: Before bsc update\n");
  char name[32], path[MAX_PATH];
  std::snprintf(name, sizeof name, "%s.bsc", s->szService);
  JoinPath(path, sizeof path, {g_app.dataDir, s->szService, name});
  FILE* f = fopen_alock(path, FO_BINARY);
  if (!f) {
    MsgBoxF(MB_OK | MB_ICONEXCLAMATION, "Unable to write to the outbasket!");
    DebugLog("Editor: After bsc update\n");
    return false;
  }
  int failed;
  if (s->szMergeFile[0]) {
    // A merge file writes one entry per data line instead of a single draft.
    failed = !WriteMergeEntries(s, f);
  } else {
    // The entry's first line marks it held (";#;") or ready (";-;") and names the user, before the
    // draft itself.
    failed = std::fprintf(f, "%s id:\t%s type:\tedit\r\n", hold ? ";#;" : ";-;", g_app.userName) < 0;
    if (!failed) failed = WriteDraft(s, f, nullptr, nullptr);
  }
  // A failed flush counts as a failed write, so data left buffered is not taken as saved.
  if (std::fflush(f) != 0) failed = 1;
  fileclose(f);
  if (failed) {
    MsgBoxF(MB_OK | MB_ICONEXCLAMATION, "Unable to write to the outbasket!");
    return false;
  }
  DebugLog("Editor: Before ghost refresh\n");
  g_topicOpenHooks.refreshGhosts();
  DebugLog("Editor: After bsc update\n");
  return true;
}

// The body written over the plain file it came from, through a temporary
// file beside it.
bool SavePlainFile(EditorState* s) {
  std::string body = EditorBodyText(s);
  std::string temp = std::string(s->szSubject) + ".new";
  // The body goes to "<path>.new" beside the file first and is then put in its place by
  // WriteFileSafelyVia.
  bool ok = WriteFileSafelyVia(s->szSubject, temp.c_str(),
                               [&](FILE* f) { return std::fwrite(body.data(), 1, body.size(), f) == body.size(); });
  if (!ok) {
    MsgBoxF(MB_OK | MB_ICONEXCLAMATION, "Unable to write %s", s->szSubject);
  }
  return ok;
}

// The window closes only after a successful path; every failure returns and leaves the editor
// open.
void Send(EditorState* s, bool hold) {
  if (!CheckFields(s)) return;
  if (s->bEditAction) {
    DebugLog("Editor: Before Review update\n");
    if (s->actionLines) {
      // An edited action's lines are rewritten in place, then the outbasket hook is told whether
      // it is held.
      s->actionLines->clear();
      WriteDraft(s, nullptr, s->actionLines, s->actionBody);
    }
    g_composeHooks.actionEdited(hold);
    DebugLog("Editor: After Review update\n");
  } else if (s->bPlainFile) {
    DebugLog("Editor: Before edit update\n");
    if (!SavePlainFile(s)) return;
    // Only a resume, and only on OK, is queued to be put.
    if (s->nType == EDITOR_PLAIN_FILE && !hold) g_composeHooks.queuePutResume();
    DebugLog("Editor: After edit update\n");
  } else if (sameservice(s->szService, "local")) {
    // The local service has no outbasket, so Hold is refused for it.
    if (hold) {
      MsgBoxF(MB_OK | MB_ICONEXCLAMATION, "Unable to save local messages for posting later.");
      return;
    }
    DebugLog("Editor: Before local update\n");
    if (ComposeOutgoing(s) != 0) return;
    DebugLog("Editor: After local update\n");
  } else if (!AppendToOutbasket(s, hold)) {
    return;
  }
  PostMessageA(s->window, WM_CLOSE, 0, 0);
}

// The current message's sender into To: added for mail, in place of the text
// otherwise.
void InsertOriginator(EditorState* s) {
  if (!s->toEdit || s->bFaxing) return;
  long number = g_topic.log ? g_browser.currentMessage : 0;
  CAddrList from;
  // The sender from From and Reply-To, with the duplicate dropped when both gave the same; failing
  // both, the message's author is requalified to this service.
  from.FromReplyHeaders(number, "From:", s->szService, false);
  from.FromReplyHeaders(number, "Reply-To:", s->szService, true);
  if (from.Count() == 2) from.RemoveDuplicates(nullptr);
  if (!from.Count()) {
    std::string author, headers, body;
    if (!ReadCurrentMessage(number, &author, &headers, &body) || author.empty()) return;
    char name[] = "";
    from.AddEntry(name, author.c_str());
    char source[SERVICE_KEY_MAX + 1] = "";
    getservice(source, g_topic.openName);
    from.QualifyAddresses(source, s->szService);
  }
  // For mail the sender is added to the field's text, otherwise it replaces it; the list is then
  // read back, deduplicated and written out again.
  from.FillControl(s->toEdit, s->szService, s->bMailing != 0);
  s->To.ReadControl(s->toEdit, false);
  s->To.RemoveDuplicates(nullptr);
  s->To.FillControl(s->toEdit, s->szService, false);
  s->bChanged = 1;
}

void CancelEditor(EditorState* s) {
  // Cancel while an address field offers a completion only drops the
  // completion; the field answers 0 when the Escape was its own.
  HWND field = s->focusControl;
  // An Escape sent as WM_CHAR 27 goes to the focused address field first; the field answers 0 when
  // it used it.
  if (field && !s->bFaxing && (field == s->toEdit || field == s->ccEdit || field == s->bccEdit) &&
      SendMessageA(field, WM_CHAR, 27, 0) == 0)
    return;
  // Unchanged text closes without asking.
  if (s->bChanged && !askyesno(s->bEditAction ? "You will lose any changes made.\n\nAbort message editor ?"
                                              : "Text will be lost.\n\nAbort message editor ?"))
    return;
  PostMessageA(s->window, WM_CLOSE, 0, 0);
}

// --- the window procedure ---------------------------------------------------

// Editors of a mode open where that mode's editor was last left. An edited
// action or a reopened block has no place of its own: the kind numbered as
// its mode belongs to another window (11 is the status window's).
int PlacementSlot(int mode) {
  // Each listed mode keeps its own remembered place, numbered as the mode; all others share none.
  switch (mode) {
    case EDITOR_POST:
    case EDITOR_REPLY:
    case EDITOR_MAIL:
    case EDITOR_REPLY_BY_MAIL:
    case EDITOR_FAX:
    case EDITOR_NOTES:
    case EDITOR_PLAIN_FILE: return mode;
    default: return 0;
  }
}

void RememberPlacement(EditorState* s) {
  int slot = PlacementSlot(s->nType);
  if (slot) KeepWindowPlace(s->window, slot);
}

// The handles are cleared so a later call deletes nothing twice.
void FreeBrushes(EditorState* s) {
  if (s->faceBrush) DeleteObject(s->faceBrush);
  if (s->windowBrush) DeleteObject(s->windowBrush);
  s->faceBrush = s->windowBrush = nullptr;
}

// Made at open and again on setting or display changes, so the brushes follow the system colours.
void MakeBrushes(EditorState* s) {
  FreeBrushes(s);
  s->faceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  s->windowBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
}

// Without a brush of its own the system's colour brush is used, which is never deleted.
HBRUSH FaceBrush(EditorState* s) { return s->faceBrush ? s->faceBrush : GetSysColorBrush(COLOR_BTNFACE); }
HBRUSH WindowBrush(EditorState* s) { return s->windowBrush ? s->windowBrush : GetSysColorBrush(COLOR_WINDOW); }

// Labels and buttons stand on the window's face colour; the brush origin
// follows the window so a patterned face lines up across the controls.
LRESULT OnControlColour(EditorState* s, HDC dc) {
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  POINT origin = {0, 0};
  ClientToScreen(s->window, &origin);
  SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
  return reinterpret_cast<LRESULT>(FaceBrush(s));
}

LRESULT OnListBoxColour(EditorState* s, HDC dc) {
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return reinterpret_cast<LRESULT>(WindowBrush(s));
}

bool OnSetCursor(HWND control) {
  char cls[16] = "";
  // The I-beam is shown over Edit controls only; the class name is compared without regard to
  // case.
  if (!control || !GetClassNameA(control, cls, sizeof cls) || !SameText1252(cls, "Edit")) return false;
  SetCursor(LoadCursor(nullptr, IDC_IBEAM));
  return true;
}

// Commands of the frame that the editor's keys and menu also reach.
bool IsFrameCommand(int id) {
  switch (id) {
    case IDM_ADDRESS_BOOK:      // Address Book
    case IDM_REVIEW_OUTBASKET:  // Review Outbasket
    case IDM_MACRO_RECORD:      // macro: start or stop recording
    case IDM_MACRO_PLAY:        // macro: play
    case IDM_PGP_ENCRYPTION:    // PGP Encryption
      return true;
    default: return false;
  }
}

// MDI child to client to frame: the frame gets the same WM_COMMAND.
LRESULT PassToFrame(HWND window, WPARAM wParam, LPARAM lParam) {
  HWND client = GetParent(window);
  HWND frame = client ? GetParent(client) : nullptr;
  return frame ? SendMessageA(frame, WM_COMMAND, wParam, lParam) : 0;
}

void ToggleInsertMode(EditorState* s) {
  s->bInsert = !s->bInsert;
  RefreshEditorStatus(s);
}

void OnFieldNotice(EditorState* s, int id, int code, HWND field) {
  // focusControl decides where WM_SETFOCUS sends the focus and which field CancelEditor asks about
  // Escape.
  if (code == EN_SETFOCUS) s->focusControl = field;
  if (code == EN_CHANGE) s->bChanged = 1;
  // Leaving an address field puts the book's entries in for "&name".
  if (code == EN_KILLFOCUS && id != ID_EDITOR_BODY && id != ID_EDITOR_SUBJECT && !s->bFaxing)
    ExpandFieldNicknames(field);
}

// The address pop-up's entries; false for any other command.
bool AddPopupEntry(int id, LPARAM lParam) {
  // lParam 0 marks a menu command rather than a control's notice.
  if (id < IDM_AB_FIRST_ENTRY || id > IDM_AB_LAST_ENTRY || lParam != 0) return false;
  AddEntryToEditor(id - IDM_AB_FIRST_ENTRY);
  return true;
}

LRESULT OnCommand(HWND window, EditorState* s, WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
    case ID_EDITOR_OK: Send(s, false); return 0;
    case ID_EDITOR_HOLD: Send(s, true); return 0;
    case ID_EDITOR_CANCEL: CancelEditor(s); return 0;
    case ID_EDITOR_QUOTE: QuoteWhenShown(s->window); return 0;
    case ID_EDITOR_ORIGINATOR: InsertOriginator(s); return 0;
    case IDM_REFRESH_FOLDERS: ReloadAutoCorrect(); return 0;
    case IDM_EDITOR_INSERT_MODE: ToggleInsertMode(s); return 0;
    case ID_EDITOR_BODY:
    case ID_EDITOR_SUBJECT:
    case ID_EDITOR_TO:
    case ID_EDITOR_CC:
    case ID_EDITOR_BCC: OnFieldNotice(s, id, code, reinterpret_cast<HWND>(lParam)); return 0;
    case ID_EDITOR_TO_BUTTON: OpenAddressBook(); return 0;
    case ID_EDITOR_PRIVATE:
    case ID_EDITOR_RECEIPT:
    case ID_EDITOR_URGENT: s->bChanged = 1; return 0;
    default:
      if (AddPopupEntry(id, lParam)) return 0;
      break;
  }
  // Commands not handled above go to the editing commands, then to the frame, then to the default
  // MDI child handling.
  if (EditorCommand(s, id, code, lParam)) return 0;
  if (IsFrameCommand(id)) return PassToFrame(window, wParam, lParam);
  return DefChildProc(window, WM_COMMAND, wParam, lParam);
}

LRESULT OnPaint(HWND window, EditorState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  // The whole dirty area is filled with the face colour behind the controls.
  FillRect(dc, &ps.rcPaint, FaceBrush(s));
  EndPaint(window, &ps);
  return 0;
}

LRESULT OnGetMinMaxInfo(LPARAM lParam) {
  LONG units = GetDialogBaseUnits();
  auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
  // The smallest size is 40 dialog characters by 13 rows; e.g. base units 8 by 16 give 320 by 208
  // pixels.
  info->ptMinTrackSize.x = 40 * LOWORD(units);
  info->ptMinTrackSize.y = 13 * HIWORD(units);
  return 0;
}

// The lists, brushes and body go with the state.
void EditorDestroy(HWND window) {
  EditorState* s = StateOf(window);
  // The pointer is cleared before the delete, so later messages find no state and get default
  // handling.
  SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  FreeBrushes(s);
  delete s;
}

// The window takes the state its opener made.
LRESULT OnCreate(HWND window, WPARAM wParam, LPARAM lParam) {
  auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
  auto* mdi = static_cast<MDICREATESTRUCTA*>(create->lpCreateParams);
  // WM_MDICREATE passes an MDICREATESTRUCTA as the create parameter, and its lParam is the state
  // OpenEditor made.
  EditorState* s = reinterpret_cast<EditorState*>(mdi->lParam);
  s->window = window;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
  // Needed for WM_DROPFILES to reach EditorDropFiles.
  DragAcceptFiles(window, TRUE);
  return DefChildProc(window, WM_CREATE, wParam, lParam);
}

void PopupMenuAtClick(HWND window, EditorState* s, LPARAM lParam) {
  // The coordinates are read as signed 16-bit, so points left of or above the client stay
  // negative.
  POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(window, &at);
  EditorPopupMenu(s, at);
}

// Windows ends unless the user keeps the changed message.
LRESULT OnQueryEndSession(HWND window, EditorState* s) {
  // Returning FALSE stops Windows ending; TRUE lets it end after the close is posted.
  if (s->bChanged && !askyesno(s->bEditAction ? "You will lose any changes made.\n\nAbort message editor ?"
                                              : "Text will be lost.\n\nAbort message editor ?"))
    return FALSE;
  PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

LRESULT EditorWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_CREATE comes before any state is attached, so it is handled first.
  if (message == WM_CREATE) return OnCreate(window, wParam, lParam);
  EditorState* s = StateOf(window);
  if (!s) return DefChildProc(window, message, wParam, lParam);
  switch (message) {
    case WM_MOVE: RememberPlacement(s); break;
    case WM_SIZE:
      Layout(s);
      RememberPlacement(s);
      break;
    // The frame's focus is handed to the last focused field, or to the body.
    case WM_SETFOCUS: SetFocus(s->focusControl ? s->focusControl : s->bodyEdit); return 0;
    case WM_PAINT: return OnPaint(window, s);
    case WM_GETMINMAXINFO: return OnGetMinMaxInfo(lParam);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: return OnControlColour(s, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORLISTBOX: return OnListBoxColour(s, reinterpret_cast<HDC>(wParam));
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
      MakeBrushes(s);
      InvalidateRect(window, nullptr, TRUE);
      break;
    case WM_SETCURSOR:
      if (OnSetCursor(reinterpret_cast<HWND>(wParam))) return TRUE;
      break;
    case WM_COMMAND: return OnCommand(window, s, wParam, lParam);
    case WM_SYSCOMMAND:
      // The low four bits are masked off as Windows requires; only Close goes through the cancel
      // questions.
      if ((wParam & 0xFFF0) != SC_CLOSE) break;
      CancelEditor(s);
      return 0;
    case WM_DROPFILES: EditorDropFiles(s, reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_ADDRECIPIENTS: EditorAddRecipients(s, wParam, reinterpret_cast<const char*>(lParam)); return 0;
    case WM_RBUTTONUP: PopupMenuAtClick(window, s, lParam); return 0;
    case WM_INITMENUPOPUP:
      // A nonzero HIWORD is the window menu, which is left alone.
      if (!HIWORD(lParam)) EditorInitMenu(s, reinterpret_cast<HMENU>(wParam));
      break;
    case WM_QUERYENDSESSION: return OnQueryEndSession(window, s);
    // Marks a user's drag, so ApplyWrapWidth takes the new width as the wrap width until the drag
    // ends.
    case WM_SIZING: s->bSizing = 1; break;
    case WM_EXITSIZEMOVE: s->bSizing = 0; break;
    case WM_DESTROY: EditorDestroy(window); break;
    default: break;
  }
  return DefChildProc(window, message, wParam, lParam);
}

LRESULT CALLBACK EditorClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardedWndProc<EditorWndProc>(window, message, wParam, lParam);
}

// The fields are filled before the window has its size, so an edit only a
// pixel wide scrolled to its text's end; once laid out they show their
// starts again, the caret kept.
void ShowFieldStarts(EditorState* s) {
  for (HWND edit : {s->toEdit, s->ccEdit, s->bccEdit, s->subjectEdit}) {
    if (!edit) continue;
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    SendMessageA(edit, EM_SETSEL, 0, 0);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    SendMessageA(edit, EM_SETSEL, start, end);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
  }
}

bool IsActiveChildMaximized() {
  BOOL maximized = FALSE;
  // WM_MDIGETACTIVE writes into lParam whether the active child is maximized.
  SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized));
  return maximized != FALSE;
}

}  // namespace

HWND OpenEditor(int mode, const char* subject, const char* parameters, int flag) {
  // Order matters: the state exists first, WM_CREATE attaches it to the window, and the contents
  // are made only once the window exists.
  if (!g_shell.mdiClient) return nullptr;
  auto* s = new (std::nothrow) EditorState;
  if (!s) return nullptr;
  s->nType = mode;
  MakeBrushes(s);
  char title[110];
  StrCopyN(title, g_topic.log ? g_topic.openName : "", sizeof title - 1);
  // A mode never opened before starts at the default place and size.
  const WindowPlacement* place = PlacementSlot(mode) ? &g_windowPlacements[PlacementSlot(mode)] : nullptr;
  // A remembered place needs a positive size and a real position; otherwise Windows picks the
  // default.
  bool remembered = place && place->width > 0 && place->height > 0 && place->left != CW_USEDEFAULT &&
                    place->top != CW_USEDEFAULT && place->left != -1;
  MDICREATESTRUCTA create = {kEditorClass,
                             title,
                             GetModuleHandleA(nullptr),
                             remembered ? place->left : CW_USEDEFAULT,
                             remembered ? place->top : CW_USEDEFAULT,
                             remembered ? place->width : CW_USEDEFAULT,
                             remembered ? place->height : CW_USEDEFAULT,
                             WS_CLIPCHILDREN,
                             reinterpret_cast<LPARAM>(s)};
  HWND window =
      reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
  // Without a window the state was never attached, so it is freed here.
  if (!window) {
    FreeBrushes(s);
    delete s;
    return nullptr;
  }
  if (!CreateContents(s, subject, parameters, flag)) {
    // Destroying the window runs WM_DESTROY, which deletes the state.
    SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
    return nullptr;
  }
  // A new editor opens maximized when the active child is, and is laid out only once it has its
  // size.
  ShowWindow(window, IsActiveChildMaximized() ? SW_SHOWMAXIMIZED : SW_SHOW);
  Layout(s);
  ShowFieldStarts(s);
  RefreshEditorStatus(s);
  ShowAttachmentCount(s);
  SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  HWND edits[] = {s->toEdit, s->ccEdit, s->bccEdit, s->subjectEdit, s->bodyEdit};
  // Filling the fields set the modify flags and bChanged through EN_CHANGE; both are cleared so an
  // untouched editor cancels without asking.
  for (HWND e : edits)
    if (e) SendMessageA(e, EM_SETMODIFY, FALSE, 0);
  s->bChanged = 0;
  HWND focus = s->bodyEdit;
  // Replies start in the body; otherwise flag with a subject field starts there, else the first of
  // To, Cc, Bcc, Subject and Body that exists.
  if (!(s->bComment || s->bReply)) {
    if (flag && s->subjectEdit)
      focus = s->subjectEdit;
    else
      for (HWND e : edits)
        if (e) {
          focus = e;
          break;
        }
  }
  s->focusControl = focus;
  SetFocus(focus);
  return window;
}

HWND ActiveEditorWindow() {
  if (!g_shell.mdiClient) return nullptr;
  HWND active = reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0));
  char cls[32] = "";
  // Answers null when the active MDI child is not an editor.
  if (!active || !GetClassNameA(active, cls, sizeof cls) || !SameText1252(cls, kEditorClass)) return nullptr;
  return active;
}

EditorState* ActiveEditorState() {
  HWND w = ActiveEditorWindow();
  return w ? StateOf(w) : nullptr;
}

WNDPROC EditorClassProcedure() { return EditorClassProc; }

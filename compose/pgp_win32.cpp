/*
 * Runs the outside encryption program and shows or inserts what it produces. RunPgp checks that
 * the program exists and that its help file names a new enough version, then starts it with
 * inheritable files as its standard handles and waits; CheckPgpLog then filters its log through
 * CollectPgpReport. Every run happens inside an InPgpDirectory guard, because the scratch files
 * from TemporaryBase, the key list and "pubring.pgp" are relative names. The dialog keeps the
 * chosen action and key phrase in globals for the rest of the run, and PgpDecodeMessage shares the
 * same phrase.
 */
#include "compose/pgp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/child_process.h"
#include "app/compose_ops.h"
#include "app/shell_state.h"
#include "compose/compose.h"
#include "compose/editor_internal.h"
#include "compose/message_view.h"
#include "compose/pgp_text.h"
#include "core/appstate.h"
#include "core/help.h"
#include "core/ini.h"
#include "core/resstr.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "core/file_exists.h"
#include "msgbase/topic_open.h"
#include "resources/pgp_ids.h"
#include "wrx/wrx.h"

namespace {

// Remembered for the rest of the run, never written anywhere.
int g_lastAction = IDC_PGP_SIGN;
// Filled by the encryption dialog and by the decode prompt, and read by both the encrypt and
// decode command lines; the edit control is limited to one byte less than this buffer.
char g_keyPhrase[4097];
// Reset to -1 by each ListPgpKeys call and set only when the user's own key is found.
int g_ownKeyRow = -1;

std::string ProgramPath() {
  std::string path = g_user.pgpProgram;
  std::string lower = path;
  for (char& c : lower) c = static_cast<char>(ToLower1252(static_cast<unsigned char>(c)));
  // A setting such as "c:\pgp\pgp" becomes "c:\pgp\pgp.exe"; the test is case-insensitive.
  if (lower.find(".exe") == std::string::npos) path += ".exe";
  return path;
}

std::string ProgramDirectory() {
  std::string path = ProgramPath();
  size_t slash = path.find_last_of("\\/");
  // Keeps the trailing separator, so the result can be made current as it is; a bare program name
  // gives ".".
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// PGP's own directory is the current one while it runs.
struct InPgpDirectory {
  // Relative names used while the guard lives (scratch files, the key list, "pubring.pgp") resolve
  // in the program's directory. The destructor returns to the data directory, so the guard must
  // outlive every use of those files.
  InPgpDirectory() { SetCurrentDirectoryA(ProgramDirectory().c_str()); }
  ~InPgpDirectory() { SetCurrentDirectoryA(g_app.dataDir); }
};


// "msw%05d": a fresh name for the text handed over and the files around it.
std::string TemporaryBase() {
  // Only the ".txt" name is checked for a clash; it is relative, so it is checked in the current
  // directory, which is the program's directory under InPgpDirectory.
  for (;;) {
    char base[16];
    std::snprintf(base, sizeof base, "msw%05d", std::rand() % 100000);
    if (!PathExists(std::string(base) + ".txt")) return base;
  }
}

std::vector<std::string> ReadLines(const char* path) {
  std::vector<std::string> lines;
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return lines;
  char line[4097];
  // A line longer than the buffer arrives in pieces, each becoming its own entry with its line end
  // stripped.
  while (std::fgets(line, sizeof line, f)) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    lines.push_back(text);
  }
  std::fclose(f);
  return lines;
}

HANDLE Inheritable(const char* path, bool write) {
  if (!path) return nullptr;
  // The handle is made inheritable so the started program can use it as a standard handle; a write
  // handle creates or truncates the file. Null is returned for a null path or a failed open.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE h = CreateFileA(path, write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, &inherit,
                         write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

}  // namespace

bool PgpSetUp() { return g_user.pgpProgram[0] != 0; }

int RunPgp(const char* arguments, const char* input, const char* output, const char* log) {
  const std::string program = ProgramPath();
  if (!PathExists(program)) {
    WarnBoxF("%s does not exist.\n\nPlease set the correct location of PGP.EXE in Tools|Options.", program.c_str());
    return 0;
  }
  // The help file sits beside the program, with ".hlp" in place of the last four characters.
  std::string help = program.substr(0, program.size() - 4) + ".hlp";
  char first[4627] = "";
  if (FILE* f = std::fopen(help.c_str(), "rb")) {
    if (!std::fgets(first, sizeof first, f)) first[0] = 0;
    std::fclose(f);
  }
  // A missing or unreadable help file leaves the line empty, which reads as version 0 and is
  // refused.
  if (PgpHelpVersion(first) < 20603) {
    msgwarn("PGP version 2.6.3 or later is required.  Please upgrade to a newer version.");
    return 0;
  }
  // Started directly, never through the command interpreter: the files are
  // its standard handles, so nothing in the arguments is read as a
  // redirection or a second command.
  std::string line = QuotePgpArgument(program) + " " + arguments;
  // The command line is shown first when "Show PGP" is set in the application settings, or when
  // the user's settings hold a value starting with "y" or "1".
  if (GetIniBool("Main", "Show PGP") ||
      StartsWithNoCase(GetNamedIniString(g_userIniName, "Main", "Show PGP"), "y") ||
      StartsWithNoCase(GetNamedIniString(g_userIniName, "Main", "Show PGP"), "1"))
    MsgBoxF(MB_OK, "%s", line.c_str());
  HANDLE in = Inheritable(input, false);
  HANDLE err = Inheritable(log, true);
  // Without an output file, the program's standard output shares the log's handle, so both streams
  // land in the log; the close below skips that shared handle so it is closed only once.
  HANDLE out = output ? Inheritable(output, true) : err;
  BeginWait();
  int started = RunAndWaitWithHandles(line.c_str(), SW_SHOWMINNOACTIVE, in, out, err);
  EndWait();
  if (in) CloseHandle(in);
  if (out && out != err) CloseHandle(out);
  if (err) CloseHandle(err);
  if (!started) {
    DWORD error = LastStartError();
    if (error == ERROR_INVALID_PARAMETER)
      msgwarn("Too many parameters on the command line for PGP.EXE!");
    else
      WarnBoxF("Unable to start PGP.EXE, GetLastError()=%ld", static_cast<long>(error));
  }
  // A start failure is reported to the user but still returns 1; callers then find an empty log.
  return 1;
}

int CheckPgpLog(const char* output, const char* log) {
  std::string collected = CollectPgpReport(ReadLines(log), loadstr(IDS_PGP_BAD_PHRASE));
  // An empty report counts as success only when the program wrote something to either file;
  // otherwise the general problem notice is shown.
  if (collected.empty()) {
    if (FileLength(output) > 0 || FileLength(log) > 0) return 1;
    msgwarnid(IDS_PGP_PROBLEM);
    return 0;
  }
  msgwarn(collected.c_str());
  // A non-empty report is always shown, but it fails the run only when it contains "error:".
  return PgpReportFailed(collected) ? 0 : 1;
}

int ListPgpKeys(HWND control, bool listBox) {
  if (!PgpSetUp()) return 0;
  if (listBox) {
    int stop = 2000;
    SendMessageA(control, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  }
  InPgpDirectory in;
  char list[16];
  // The list file is named by up to eight characters of the user name: "abcdefghij" gives
  // "abcdefgh.lst".
  std::snprintf(list, sizeof list, "%.8s.lst", g_app.userName);
  WIN32_FILE_ATTRIBUTE_DATA listData, ringData;
  bool haveList = GetFileAttributesExA(list, GetFileExInfoStandard, &listData) != 0;
  bool haveRing = GetFileAttributesExA("pubring.pgp", GetFileExInfoStandard, &ringData) != 0;
  // The listing is rebuilt when it is missing or older than the public ring; with no ring present,
  // an existing listing is kept.
  if (!haveList || (haveRing && CompareFileTime(&listData.ftLastWriteTime, &ringData.ftLastWriteTime) < 0))
    RunPgp("+bat -fkv", nullptr, list, nullptr);
  g_ownKeyRow = -1;
  PgpKeyListReader reader;
  for (const std::string& line : ReadLines(list)) {
    std::string id, user;
    if (!reader.Line(line, &id, &user)) continue;
    std::string row = listBox ? user + "\t" + id : user + "[" + id + "]";
    LRESULT at = SendMessageA(control, listBox ? LB_ADDSTRING : CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(row.c_str()));
    // The own key row is matched only when the configured id is exactly eight characters, compared
    // case-insensitively with the key id.
    if (at >= 0 && std::strlen(g_user.pgpUserId) == 8 && SameText1252(id.c_str(), g_user.pgpUserId))
      g_ownKeyRow = static_cast<int>(at);
  }
  return 1;
}

int PgpOwnKeyRow() { return g_ownKeyRow; }

namespace {

// The key ids of the recipients chosen in the list, one "0x<id>" a line,
// for PGP to encrypt to; false (after saying so) when none is chosen.
bool WriteRecipientIds(HWND recipients, const std::string& ids) {
  // The selected rows are fetched by index. A row whose text would overflow the entry buffer, or
  // whose part after the tab is empty or starts with a blank, is skipped: "name<TAB>ABCD1234"
  // gives "0xABCD1234".
  std::vector<int> rows(static_cast<size_t>(std::max<LRESULT>(0, SendMessageA(recipients, LB_GETSELCOUNT, 0, 0))));
  if (!rows.empty())
    SendMessageA(recipients, LB_GETSELITEMS, rows.size(), reinterpret_cast<LPARAM>(rows.data()));
  if (rows.empty()) {
    msgwarn("No recipients selected - try again!");
    return false;
  }
  FILE* f = std::fopen(ids.c_str(), "wb");
  if (!f) return false;
  for (int row : rows) {
    char entry[600] = "";
    if (SendMessageA(recipients, LB_GETTEXTLEN, row, 0) >= static_cast<LRESULT>(sizeof entry)) continue;
    SendMessageA(recipients, LB_GETTEXT, row, reinterpret_cast<LPARAM>(entry));
    const char* tab = std::strchr(entry, '\t');
    if (tab && tab[1] && tab[1] != ' ') std::fprintf(f, "0x%s\n", tab + 1);
  }
  std::fclose(f);
  return true;
}

std::string PgpArguments(int action, const std::string& ids) {
  // The phrase is always quoted as one argument; the own id is prefixed with "0x", and for
  // encryption the recipients file is named by its path.
  const std::string own = g_user.pgpUserId, phrase = QuotePgpArgument(g_keyPhrase);
  if (action == IDC_PGP_SEND_KEY) return "+bat +fo -fkxa 0x" + own;
  if (action == IDC_PGP_SIGN) return "+bat +fo -fsta -u 0x" + own + " -z " + phrase;
  return "+bat +fo +armorl=0 -festa -@ " + ids + " -u 0x" + own + " -z " + phrase;
}

bool ReadPgpOutput(const std::string& output, std::string* result) {
  FILE* f = std::fopen(output.c_str(), "rb");
  if (!f) return false;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) result->append(buffer, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

int PgpEncrypt(HWND editor, HWND recipients) {
  // The action is the one the dialog stored just before calling; encrypting needs the user's own
  // key id.
  const int action = g_lastAction;
  if (action == IDC_PGP_ENCRYPT && !g_user.pgpUserId[0]) {
    msgwarnid(IDS_PGP_NOT_CONFIGURED);
    return 0;
  }
  InPgpDirectory in;
  const std::string base = TemporaryBase();
  const std::string text = base + ".txt", output = base + (action == IDC_PGP_SEND_KEY ? ".asc" : ".out"),
                    log = base + ".err", ids = base + ".uid";
  struct Cleanup {
    std::vector<std::string> files;
    ~Cleanup() {
      for (const std::string& f : files) DeleteFileA(f.c_str());
    }
  } cleanup{{output, text, log, ids}};
  if (action == IDC_PGP_ENCRYPT && !WriteRecipientIds(recipients, ids)) return 0;
  // Sending the key needs no text, so nothing is saved and no input file is given to the program.
  if (action != IDC_PGP_SEND_KEY && SaveEditText(editor, text.c_str()) != 0) return 0;
  const std::string arguments = PgpArguments(action, ids);
  if (!RunPgp(arguments.c_str(), action == IDC_PGP_SEND_KEY ? nullptr : text.c_str(), output.c_str(), log.c_str()))
    return 0;
  if (!CheckPgpLog(output.c_str(), log.c_str())) return 0;
  // The output is read before the body is emptied: a failed read keeps it.
  std::string result;
  if (!ReadPgpOutput(output, &result)) return 0;
  EditorState* state = EditorStateOf(editor);
  // The body is emptied only when encrypted or signed output was produced, so that output replaces
  // the text; a sent key is inserted without clearing the body.
  if (action != IDC_PGP_SEND_KEY && !result.empty() && state && state->bodyEdit)
    SetWindowTextA(state->bodyEdit, "");
  InsertTextFile(editor, output.c_str());
  return 1;
}

namespace {

void EnableForAction(HWND dialog, int action) {
  // Recipients are used only for encryption; the phrase is used for everything except sending the
  // key.
  const bool encrypt = action == IDC_PGP_ENCRYPT, phrase = action != IDC_PGP_SEND_KEY;
  EnableWindow(GetDlgItem(dialog, IDC_PGP_RECIPIENTS_LABEL), encrypt);
  EnableWindow(GetDlgItem(dialog, IDC_PGP_RECIPIENTS), encrypt);
  EnableWindow(GetDlgItem(dialog, IDC_PGP_PHRASE_LABEL), phrase);
  EnableWindow(GetDlgItem(dialog, IDC_PGP_PHRASE), phrase);
}

int CheckedAction(HWND dialog) {
  for (int id : {IDC_PGP_SEND_KEY, IDC_PGP_SIGN, IDC_PGP_ENCRYPT})
    if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) return id;
  // Falls back to signing when no button is checked.
  return IDC_PGP_SIGN;
}

INT_PTR OnInit(HWND dialog, LPARAM lParam) {
  // The editor's handle is kept with the dialog for EncryptAndClose; filling the recipient list
  // may first run the program to rebuild the key listing.
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  CheckRadioButton(dialog, IDC_PGP_SEND_KEY, IDC_PGP_ENCRYPT, g_lastAction);
  ListPgpKeys(GetDlgItem(dialog, IDC_PGP_RECIPIENTS), true);
  SendDlgItemMessageA(dialog, IDC_PGP_PHRASE, EM_LIMITTEXT, sizeof g_keyPhrase - 1, 0);
  SetDlgItemTextA(dialog, IDC_PGP_PHRASE, g_keyPhrase);
  EnableForAction(dialog, g_lastAction);
  return TRUE;
}

// The action and phrase are kept for the next time, whether or not the encryption succeeds.
void EncryptAndClose(HWND dialog) {
  g_lastAction = CheckedAction(dialog);
  GetDlgItemTextA(dialog, IDC_PGP_PHRASE, g_keyPhrase, sizeof g_keyPhrase);
  HWND editor = reinterpret_cast<HWND>(GetWindowLongPtrA(dialog, DWLP_USER));
  // On failure the dialog stays open so the user can change the action or phrase and try again.
  if (PgpEncrypt(editor, GetDlgItem(dialog, IDC_PGP_RECIPIENTS))) EndDialog(dialog, IDOK);
}

INT_PTR OnCommand(HWND dialog, int id) {
  switch (id) {
    case IDC_PGP_SEND_KEY:
    case IDC_PGP_SIGN:
    // Clicking a radio button only updates which controls are enabled; the action is read when OK
    // is pressed.
    case IDC_PGP_ENCRYPT: EnableForAction(dialog, CheckedAction(dialog)); return TRUE;
    case IDOK: EncryptAndClose(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case IDC_PGP_HELP: ShowHelp(IDC_PGP_HELP, nullptr); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK PgpEncryptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: return OnInit(dialog, lParam);
    case WM_COMMAND: return OnCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

}  // namespace

void PgpEncryptDialog() {
  if (!PgpSetUp()) {
    msgwarnid(IDS_PGP_NOT_CONFIGURED);
    return;
  }
  HWND editor = ActiveEditorWindow();
  if (!editor) return;
  // The editor active when the dialog opens is the one encrypted, passed through the dialog's init
  // parameter.
  g_ui.dialogBox(StringModule(), "PGPEncrypt", g_shell.frame, PgpEncryptProc, reinterpret_cast<LPARAM>(editor));
}

void PgpDecodeMessage(HWND view) {
  if (!PgpSetUp()) {
    msgwarnid(IDS_PGP_NOT_CONFIGURED);
    return;
  }
  const long number = g_browser.currentMessage;
  // Returns silently when no folder is open, no message is current, or the message cannot be
  // scanned.
  if (!g_topic.log || number <= 0 || !scanmsg(number)) return;
  InPgpDirectory in;
  const std::string base = TemporaryBase();
  const std::string text = base + ".txt", output = base + ".out", log = base + ".log";
  bool key = false, encrypted = false;
  FILE* f = std::fopen(text.c_str(), "wb");
  if (!f) return;
  // Copies the message line by line with LF endings until its length is used up or a read yields
  // nothing, noting whether it carries a public key block or an encrypted message.
  while (g_logReader.remaining > 0) {
    long n = readmsgline(g_logReader);
    if (n <= 0) break;
    g_logReader.remaining -= n;
    std::string line(g_logReader.line, g_logReader.lineLength);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("-----BEGIN PGP PUBLIC KEY BLOCK-----", 0) == 0) key = true;
    if (line.rfind("-----BEGIN PGP MESSAGE-----", 0) == 0) encrypted = true;
    std::fprintf(f, "%s\n", line.c_str());
  }
  std::fclose(f);
  // The phrase is asked for only for an encrypted message that carries no key; cancelling removes
  // the copy and stops.
  if (encrypted && !key && !paskstr("Your Key Phrase", g_keyPhrase)) {
    DeleteFileA(text.c_str());
    return;
  }
  std::string arguments;
  // A key block is added to the ring and writes no output file, so only the report is shown; a
  // stored phrase is passed along even when the message is only signed.
  if (key)
    arguments = "+bat -ka " + text;
  else if (g_keyPhrase[0])
    arguments = text + " +bat +fo -z " + QuotePgpArgument(g_keyPhrase) + " -o " + output;
  else
    arguments = "+bat " + text + " -o " + output;
  // No output handle is given, so the program's screen output goes into the log and appears in the
  // report.
  RunPgp(arguments.c_str(), nullptr, nullptr, log.c_str());
  if (IsWindow(view)) {
    // The view is emptied with a zeroed one-byte buffer and its cursor is put at the start before
    // the lines are inserted.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1);
    SetWrxBuffer(view, empty, 0, nullptr, 0);
    if (empty) GlobalFree(empty);
    SetWrxCursorPos(view, 0, 0, 0);
  }
  auto show = [view](const std::string& line) {
    // Each line is cut at its line end, with BEL turned into a blank, and given CR LF; nothing is
    // inserted if the view was closed meanwhile.
    if (IsWindow(view)) WrxInsertString(view, CleanPgpLine(line.c_str()).c_str(), -1, -1, 0);
  };
  for (const std::string& line : ReadLines(output.c_str())) show(line);
  DeleteFileA(output.c_str());
  show("********************** Report from PGP.EXE **********************");
  for (const std::string& line : ReadLines(log.c_str())) show(line);
  DeleteFileA(log.c_str());
  DeleteFileA(text.c_str());
  if (IsWindow(view)) {
    // Fonts are reset and the view repainted once all lines are in.
    SetMessageFonts(view, false);
    InvalidateRect(view, nullptr, TRUE);
  }
}

void AddPgpOperations(ComposeOps& ops) {
  // The dialog and the set-up test are reached through compose's table.
  ops.PgpEncryptDialog = PgpEncryptDialog;
  ops.PgpSetUp = PgpSetUp;
}

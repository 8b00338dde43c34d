// The editor's entry points and their places in compose's table (g_composeOps).
#include <windows.h>

#include <cstring>
#include <string>

#include "app/browser_ops.h"
#include "app/compose_ops.h"
#include "app/shell_ops.h"
#include "app/window_classes.h"
#include "compose/addr_book_window.h"
#include "compose/compose.h"
#include "compose/mapi.h"
#include "compose/message_view.h"
#include "compose/pgp.h"
#include "core/appstate.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/ini.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "msgbase/topic_open.h"

namespace {

// The folder the user works in: the open folder, or the one selected in
// the message base window.
const char* CurrentFolder() {
  if (BROWSER_OP_SET(CurFolderName)) return g_browserOps.CurFolderName();
  return g_topic.log ? g_topic.openName : "";
}

// The mailing-list entry of the current folder, without its '*'s.
std::string MailingList() {
  const char* folder = CurrentFolder();
  const char* entry = folder[0] ? MailingListsName(folder) : "";
  std::string out;
  for (const char* p = entry ? entry : ""; *p; ++p)
    if (*p != '*') out += *p;
  return out;
}

bool InMailFolder() {
  const char* folder = CurrentFolder();
  return folder[0] && ismailfolder(folder);
}

void Reply(const char* text) { ReplyToMessage(text); }
void Post(const char* text) { NewMessage(text); }
void ByMail(const char* text) { ReplyByMail(text); }
void MailTo(const char* address) { NewMailTo(nullptr, address); }
// The browser's keys reply to the message on show: without the browser
// there is none.
void BrowserReplyCommand() {
  if (g_topicOpenHooks.browserOpen()) ReplyToMessage(nullptr);
}
void BrowserReplyByMailCommand() {
  if (g_topicOpenHooks.browserOpen()) ReplyByMail(nullptr);
}
void BrowserNewMessageCommand() {
  if (g_topicOpenHooks.browserOpen() || g_shellOps.ActiveChildKind() == ActiveChild::MessageBase) NewMessage(nullptr);
}
void FaxCommand() { NewFax(nullptr); }
bool WordWrapOf(HWND editor) {
  (void)editor;
  EditorState* s = ActiveEditorState();
  return s && s->bWordWrap;
}
bool ActiveWordWrap() { return WordWrapOf(nullptr); }

}  // namespace

namespace {
int NoSpellCheck(HWND) { return 0; }
void NoActionEdited(bool) {}
void NoResume() {}
UINT RunWithWinExec(const char* commandLine) { return WinExec(commandLine, SW_SHOWNORMAL); }
void NotesCommand() { OpenNotes(); }
HWND NoOutbasketWindow() { return nullptr; }
}  // namespace
const EditorSpellHooks kDefaultEditorSpellHooks = {NoSpellCheck};
// A seam for the whole process, replaced by tests.
EditorSpellHooks g_editorSpellHooks = kDefaultEditorSpellHooks;
const ComposeHooks kDefaultComposeHooks = {NoActionEdited, NoResume, RunWithWinExec, NoOutbasketWindow};
// A seam for the whole process, replaced by tests.
ComposeHooks g_composeHooks = kDefaultComposeHooks;

HWND OpenNotes() {
  const std::string notes = UserFilePath("not");
  if (!GetIniBool("Main", "Multi Notes")) return OpenEditor(EDITOR_NOTES, "Notes", notes.c_str(), 0);
  char program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, program, sizeof program);
  if (char* slash = std::strrchr(program, '\\')) slash[1] = 0;
  // Quoted, so a directory with blanks reaches the notes program whole.
  char command[2 * MAX_PATH + 32];
  std::snprintf(command, sizeof command, "\"%spolyed.exe\" \"%s\"", program, notes.c_str());
  g_composeHooks.runNotesProgram(command);
  return nullptr;
}

HWND OpenEditorOnAction(CStrList* lines, char** body) {
  return OpenEditor(EDITOR_EDIT_ACTION, reinterpret_cast<const char*>(lines), reinterpret_cast<const char*>(body), 0);
}

HWND OpenEditorOnBlock(FILE* file) {
  return OpenEditor(EDITOR_REOPEN, reinterpret_cast<const char*>(file), nullptr, 0);
}

// A reply quotes the message as the view shows it: one asked for while the
// view is being built is opened once the build has ended.
bool ReplyAfterViewBuild(HWND (*reply)(const char*), const char* parameters) {
  const bool given = parameters != nullptr;
  return RunAfterViewBuild([reply, given, text = std::string(given ? parameters : "")] {
    reply(given ? text.c_str() : nullptr);
  });
}

HWND ReplyToMessage(const char* parameters) {
  if (ReplyAfterViewBuild(ReplyToMessage, parameters)) return nullptr;
  std::string list = MailingList();
  if (!list.empty()) return OpenEditor(EDITOR_REPLY_BY_MAIL, nullptr, list.c_str(), 1);
  return OpenEditor(InMailFolder() ? EDITOR_REPLY_BY_MAIL : EDITOR_REPLY, nullptr, parameters, 0);
}

HWND NewMessage(const char* parameters) {
  if (parameters) return OpenEditor(EDITOR_POST, nullptr, parameters, 0);
  std::string list = MailingList();
  if (!list.empty()) return OpenEditor(EDITOR_MAIL, nullptr, list.c_str(), 1);
  return OpenEditor(InMailFolder() ? EDITOR_MAIL : EDITOR_POST, nullptr, nullptr, 0);
}

HWND NewMailTo(const char* subject, const char* parameters) { return OpenEditor(EDITOR_MAIL, subject, parameters, 0); }

HWND ReplyByMail(const char* parameters) {
  if (ReplyAfterViewBuild(ReplyByMail, parameters)) return nullptr;
  return OpenEditor(EDITOR_REPLY_BY_MAIL, nullptr, parameters, MailingList().empty() ? 0 : 1);
}

HWND NewFax(const char* parameters) { return OpenEditor(EDITOR_FAX, nullptr, parameters, 0); }

void AddComposeWindowClasses(WindowClassProcs& procs) {
  procs.editor = EditorClassProcedure();
  AddAddressBookWindowClass(procs);
}

static void AddEditorOperations(ComposeOps& ops) {
  ops.wordWrapOf = WordWrapOf;
  ops.ReplyToMessage = Reply;
  ops.NewMessage = Post;
  ops.ReplyByMail = ByMail;
  ops.NewMailTo = MailTo;
  ops.NewFax = FaxCommand;
  ops.BrowserReply = BrowserReplyCommand;
  ops.BrowserReplyByMail = BrowserReplyByMailCommand;
  ops.BrowserNewMessage = BrowserNewMessageCommand;
  ops.ActiveEditorWindow = ActiveEditorWindow;
  ops.EditorWordWrap = ActiveWordWrap;
  ops.OpenNotes = NotesCommand;
  ops.SignatureDialog = SignatureDialog;
}

ComposeOps ComposeOperations() {
  ComposeOps ops = kDefaultComposeOps;
  AddEditorOperations(ops);
  AddAddressBookOperations(ops);
  AddPgpOperations(ops);
  AddMapiOperations(ops);
  return ops;
}

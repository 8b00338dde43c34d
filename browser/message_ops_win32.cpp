// Message operations that queue work for the outbasket or the import program:
// Fetch Full Message, Cancel Message, relinking a broken thread, copying
// messages into another folder, Send To and Paste, and the pane bar's
// buttons of composite folders.
#include "browser/message_ops.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/command_dialogs.h"
#include "browser/message_actions.h"
#include "browser/rethread.h"
#include "browser/thread_list.h"
#include "core/appstate.h"
#include "core/clipboard.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/ini.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/service_keys.h"
#include "core/system_helpers.h"
#include "core/ui_seams.h"
#include "core/text1252.h"
#include "core/lines.h"
#include "msgbase/change_detect.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/message_ops.h"
#include "msgbase/records.h"
#include "msgbase/service_config.h"
#include "msgbase/thread_ids.h"
#include "msgbase/topic_open.h"
#include "online/script_cmd.h"
#include "resources/browser_ids.h"

namespace {

// Bit in a message record's flags meaning a full copy has been asked for. FetchOne sets it only
// after the request lines are written, and clears it when a run withdraws requests.
constexpr uint16_t kMsgFullRequested = 0x0010;
// Bit of g_topic.openFlags. When it is set, Fetch Full Message is not offered and Cancel Message
// does nothing.
constexpr uint32_t kFolderSpecial = 0x800;
// Bit of g_topic.openFlags. Together with the service check and canModerateTopic, it decides
// whether the pane bar gets Erase and Modify buttons.
constexpr uint32_t kFolderModerated = 0x0008;

// Returns null for a slot outside LogCva, so a stale or negative slot from the selection reads
// nothing.
MsgIndexRec* Rec(int slot) {
  return slot >= 0 && slot < LogCva.Count() ? static_cast<MsgIndexRec*>(LogCva.At(slot)) : nullptr;
}

bool IsDravenet(const char* name) { return sameservice(name, "dvn"); }
bool IsQuorl(const char* name) { return sameservice(name, "quorl"); }
// A name with no service key counts as local, the same as one on the "local" service.
bool IsLocal(const char* name) { return ServiceKeyOf(name).empty() || sameservice(name, "local"); }

std::string HeaderField(long number, const char* field) {
  char value[512] = "";
  // An empty string comes back both when the field is absent and when it is empty; callers treat
  // the two alike.
  if (!GetHeaderField(number, field, value, sizeof value, false)) return "";
  return value;
}

std::string ActionFilePath(const std::string& key) {
  // Builds dataDir/key/key.bsc; for example, key "quorl" gives a file quorl.bsc in the quorl
  // folder under the data directory. An empty result means JoinPath failed.
  char path[MAX_PATH] = "";
  const std::string file = key + ".bsc";
  if (!JoinPath(path, sizeof path, {g_app.dataDir, key.c_str(), file.c_str()})) return "";
  return path;
}

// Appends the lines in text mode, so each ends in CR LF on disk.
bool AppendActionLines(const std::string& key, const std::string& lines) {
  const std::string path = ActionFilePath(key);
  // An empty path skips the open and falls through to the warning, which then names an empty path.
  FILE* file = path.empty() ? nullptr : fopen_alock(path.c_str(), FO_QUIET);
  if (!file) {
    WarnBoxF("Can't open '%s'", path.c_str());
    return false;
  }
  // The flush result is folded in before the close, so a write error still held in the buffer is
  // also reported as a failure.
  bool ok = std::fputs(lines.c_str(), file) >= 0;
  ok = std::fflush(file) == 0 && ok;
  fileclose(file);
  return ok;
}

void QueueReadnum(long number) {
  // The folder is the open name without its service key; for Dravenet it is narrowed to its forum
  // by ForumOf.
  std::string folder = WithoutServiceKey(g_topic.openName);
  if (IsDravenet(g_topic.openName)) folder = ForumOf(folder);
  const std::string command = "readnum " + ActionField(folder) + " " + std::to_string(number);
  g_messageOpsHooks.makeScriptCmd(command.c_str());
}

// --- Fetch Full Message ----------------------------------------------------

// One fetch is asked for at a time in the process, whichever window asked.
struct FetchRun {
  // Whether this run asks for full copies (true) or withdraws earlier requests (false). The first
  // selected row decides this for the whole run.
  bool request = true;
  // False when Shift was held at the first row, so the messages asked for stay unread.
  bool markRead = true;
  // Set per run by FetchFullMessage. When true, the thread-id table is loaded and must be saved
  // after the run.
  bool dravenet = false;
} g_fetch;

// Library is tested first, then mail, Dravenet and news, so a folder matching several tests gets
// the earliest kind. False sends FetchOne away without writing anything.
bool FetchKindOf(FetchKind* kind) {
  if (g_browser.libraryFolder)
    *kind = FetchKind::kLibraryList;
  else if (ismailfolder(g_topic.openName))
    *kind = FetchKind::kMail;
  else if (IsDravenet(g_topic.openName))
    *kind = FetchKind::kDravenet;
  else if (isnewsfolder(g_topic.openName))
    *kind = FetchKind::kNews;
  else
    return false;
  return true;
}

// Called by ApplyToSelection once per selected row, with first true on the first row. The third
// argument is unused.
void FetchOne(bool first, int slot, int) {
  MsgIndexRec* rec = Rec(slot);
  if (!rec) return;
  if (first) {
    // If the first row is already requested, the whole run becomes a withdrawal. GetKeyState is
    // negative while the key is down, so >= 0 means Shift is up.
    g_fetch.request = !(rec->flags & kMsgFullRequested);
    g_fetch.markRead = GetKeyState(VK_SHIFT) >= 0;
  }
  const long number = rec->number;
  // A missing or non-numeric Thread-Id gives 0, which skips every thread-id table update for this
  // message.
  const long threadId = std::atol(HeaderField(number, "Thread-Id").c_str());
  if (!g_fetch.request) {
    // Withdrawing writes nothing: the request was never sent.
    if (g_fetch.dravenet && threadId) ThreadIdSet(threadId, 0);
    rec->flags &= ~kMsgFullRequested;
    return;
  }
  if (rec->flags & kMsgFullRequested) return;  // asked for already
  FetchKind kind;
  if (!FetchKindOf(&kind)) return;
  // The origin comes from X-PL-Origin first. Failing that, it is derived from Newsgroups through
  // OriginOfNewsgroups, and failing both it is the open folder.
  std::string origin = HeaderField(number, "X-PL-Origin");
  const std::string openKey = ServiceKeyOf(g_topic.openName);
  if (origin.empty()) {
    const std::string groups = HeaderField(number, "Newsgroups");
    origin = groups.empty() ? g_topic.openName : OriginOfNewsgroups(openKey, groups);
  }
  std::string key = ServiceKeyOf(origin.c_str());
  // An origin without a service key sends the request to the open folder's service file.
  if (key.empty()) key = openKey;
  FetchRequest request;
  request.kind = kind;
  request.user = g_app.userName;
  request.folder = WithoutServiceKey(origin.c_str());
  request.messageId = HeaderField(number, "Message-ID");
  request.number = number;
  request.commentTo = rec->commentTo;
  // Records the Dravenet thread as asked in the table that FetchFullMessage saves after the run.
  if (kind == FetchKind::kDravenet && threadId) ThreadIdSet(threadId, 1);
  // The flags change only after the lines reach the file, so a failed write leaves the message
  // unrequested and a later run tries again.
  if (!AppendActionLines(key, FetchActionLines(request))) return;
  rec->flags |= kMsgFullRequested;
  if (g_fetch.markRead) rec->flags |= kMsgRead;
}

// --- Paste -------------------------------------------------------------------

// What the program last copied, one clipboard for the process.
struct MessageCopy {
  // text is written into the import file by PasteMessages. references is the copy's text in the
  // private clipboard format. sequence is the clipboard sequence number when the copy was kept,
  // used to detect a later clipboard change.
  std::string text, references;
  DWORD sequence = 0;
} g_copy;

// RegisterClipboardFormatA returns the same id for the same name within a session, so calling it
// on each use is consistent.
UINT MessageFormat() { return RegisterClipboardFormatA("500_MESSAGE"); }

// The caller must have the clipboard open. strnlen is bounded by the block's size, so an
// unterminated block is not overrun; a missing block or failed lock gives an empty string.
std::string ClipboardText(UINT format) {
  std::string out;
  HANDLE block = GetClipboardData(format);
  const char* p = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  if (p) {
    out.assign(p, strnlen(p, GlobalSize(block)));
    GlobalUnlock(block);
  }
  return out;
}

// --- Send To -----------------------------------------------------------------

// The Send To choices, read once and kept for the process.
struct SendToChoices {
  // The folder last accepted in the dialog, up to kIniStringValue bytes.
  char folder[kIniStringValue] = "";
  // Nonzero makes the paste renumber messages after the last one.
  uint32_t append = 0;
  // Nonzero asks CopyMessagesToClipboard to remove the originals, but only for users holding right
  // 1024.
  uint32_t remove = 0;
  // Set before readini runs, so the file is read at most once per process even if the read fails.
  bool loaded = false;
} g_sendTo;

// Uses only the first 8 characters of the user name; for example, "reader123" gives
// "reader12.ini".
std::string UserIni() { return std::string(g_app.userName).substr(0, 8) + ".ini"; }

void LoadSendToChoices() {
  if (g_sendTo.loaded) return;
  g_sendTo.loaded = true;
  // The table ends with an entry whose name is empty. Save uses the same layout, so the values
  // round-trip.
  IniKey keys[] = {{"Folder", g_sendTo.folder, INI_STRING, 0},
                   {"Append", &g_sendTo.append, INI_FLAG, 0},
                   {"Delete", &g_sendTo.remove, INI_FLAG, 0},
                   {"", nullptr, 0, 0}};
  readini(UserIni().c_str(), "Send To", keys);
}

void SaveSendToChoices() {
  IniKey keys[] = {{"Folder", g_sendTo.folder, INI_STRING, 0},
                   {"Append", &g_sendTo.append, INI_FLAG, 0},
                   {"Delete", &g_sendTo.remove, INI_FLAG, 0},
                   {"", nullptr, 0, 0}};
  writeini(UserIni().c_str(), "Send To", keys);
}

// Lets names that differ only in blanks versus underscores compare equal; for example, "local:my
// folder" matches "local:my_folder".
std::string Underscored(std::string text) {
  for (char& c : text)
    if (c == ' ') c = '_';
  return text;
}

void OnSendToInit(HWND dialog, std::string* result) {
  // Keeps the caller's result string where OnSendToOk finds it.
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(result));
  LoadSendToChoices();
  HWND combo = GetDlgItem(dialog, IDC_SENDTO_NAME);
  // 100 characters, matching the 101-byte buffer OnSendToOk reads into.
  SendMessageA(combo, CB_LIMITTEXT, 100, 0);
  int chosen = 0;
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    // Skips conferences with flag bit 1, names containing 0xFF, and the open folder itself, so a
    // message cannot be sent to where it already is.
    if (!rec || (rec->flags & 1) || std::strchr(rec->name, '\xFF') || SameText1252(rec->name, g_topic.openName)) continue;
    char shown[120];
    // A name without a service gets "local:" prepended, the same rule OnSendToOk applies to typed
    // names.
    snprintf(shown, sizeof shown, "%s%s", std::strchr(rec->name, ':') ? "" : "local:", rec->name);
    FixNameCase(shown);
    const int at = static_cast<int>(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown)));
    // CB_ADDSTRING returns a negative value on error. The saved folder is preselected; when none
    // matches, entry 0 is.
    if (at >= 0 && SameText1252(Underscored(shown).c_str(), Underscored(g_sendTo.folder).c_str())) chosen = at;
  }
  SendMessageA(combo, CB_SETCURSEL, chosen, 0);
  CheckDlgButton(dialog, IDC_SENDTO_APPEND, g_sendTo.append ? BST_CHECKED : BST_UNCHECKED);
  // Without right 1024 the delete box is unchecked and disabled, whatever was saved.
  const bool mayDelete = HasRight(1024);
  CheckDlgButton(dialog, IDC_SENDTO_DELETE, mayDelete && g_sendTo.remove ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, IDC_SENDTO_DELETE), mayDelete);
}

void OnSendToOk(HWND dialog) {
  char typed[101] = "";
  GetDlgItemTextA(dialog, IDC_SENDTO_NAME, typed, sizeof typed);
  // A typed name without a colon is taken as local. On refusal the warning shows and the dialog
  // stays open; choices are saved and the result is set only for an accepted name.
  std::string name = CleanFolderName(typed);
  if (!name.empty() && name.find(':') == std::string::npos) name = "local:" + name;
  const std::string refusal = SendToRefusal(name);
  if (!refusal.empty()) {
    msgwarn(refusal.c_str());
    return;
  }
  lstrcpynA(g_sendTo.folder, name.c_str(), sizeof g_sendTo.folder);
  g_sendTo.append = IsDlgButtonChecked(dialog, IDC_SENDTO_APPEND) == BST_CHECKED;
  g_sendTo.remove = IsDlgButtonChecked(dialog, IDC_SENDTO_DELETE) == BST_CHECKED;
  SaveSendToChoices();
  if (auto* result = reinterpret_cast<std::string*>(GetWindowLongPtrA(dialog, DWLP_USER))) *result = name;
  EndDialog(dialog, IDOK);
}

// --- Relink ------------------------------------------------------------------

long ParentFromSubject(long number) {
  // Finds the first line that starts, case-insensitively, with "subject: reply to #" and has text
  // after it, and returns atol of the rest. For example, "Subject: Reply to #1234" gives 1234. It
  // returns 0 when the text can't be read or no line matches.
  std::string text;
  if (!ReadMessageText(number, text)) return 0;
  static const char kPrefix[] = "subject: reply to #";
  for (std::string_view view : SplitLines(text)) {
    const std::string line(view);
    if (line.size() > sizeof kPrefix - 1 && SameTextN1252(line.c_str(), kPrefix, sizeof kPrefix - 1))
      return std::atol(line.c_str() + sizeof kPrefix - 1);
  }
  return 0;
}

// Every message of the thread whose root is `top`, by comment-to links.
std::vector<long> ThreadOf(long top) {
  // Repeats passes over the index until one adds nothing, so replies listed before their parent
  // are still collected. The std::set returns the members in ascending number order.
  std::set<long> members = {top};
  for (bool grew = true; grew;) {
    grew = false;
    for (int i = 0; i < LogCva.Count(); ++i) {
      const MsgIndexRec* r = Rec(i);
      if (r && r->commentTo && members.count(r->commentTo) && members.insert(r->number).second) grew = true;
    }
  }
  return std::vector<long>(members.begin(), members.end());
}

void RelinkInOpenFolder(long parent, const std::string& startFolder) {
  long top = parent;
  // Climbs from the parent to the highest ancestor that is present and not missing. The step cap
  // stops a loop of comment-to links.
  for (int steps = 0; steps < 100000; ++steps) {
    MsgIndexRec* r = getmsghdr(top, 1);
    if (!r || !r->commentTo) break;
    MsgIndexRec* up = getmsghdr(r->commentTo, 1);
    if (!up || (up->flags & kMsgMissing)) break;
    top = r->commentTo;
  }
  char path[MAX_PATH] = "";
  // The whole thread is written as import records addressed to startFolder. Any failure erases the
  // temporary file, so nothing partial is queued.
  if (!pendingtmpname(path, sizeof path)[0]) return;
  FILE* out = fopen_w(path, FO_BINARY);
  if (!out) return;
  bool ok = true;
  // The call comes before && ok, so every message is still tried after a failure.
  for (long number : ThreadOf(top)) ok = CopyMessageAsImport(out, number, startFolder.c_str()) && ok;
  ok = std::fflush(out) == 0 && ok;
  fileclose(out);
  if (!ok) {
    EraseFile(path);
    return;
  }
  // The import is queued under the open folder's service, not under startFolder's.
  QueueImport(ServiceKeyOf(g_topic.openName).c_str(), path, "messages", 2048);
  RunImportProgram();
}

}  // namespace

bool ReadMessageText(long number, std::string& text, std::string* header) {
  text.clear();
  // The reader's current line after scanmsg is the header. Reading stops when fewer than one line
  // is left, when readmsgline returns 0 or less, or at the guard's count. Only a failed scanmsg
  // returns false, so the text may be partial.
  if (!scanmsg(number)) return false;
  if (header) header->assign(g_logReader.line, g_logReader.lineLength);
  for (long guard = 0; g_logReader.remaining >= 1 && guard < 10000000; ++guard) {
    const long n = readmsgline(g_logReader);
    if (n <= 0) break;
    g_logReader.remaining -= n;
    text.append(g_logReader.line, g_logReader.lineLength);
  }
  return true;
}

bool FetchFullMessageOffered() {
  // Requires an open browser and log, a folder without the special bit, and a non-empty HCONF_H
  // slot.
  return g_browser.open && g_topic.log && !(g_topic.openFlags & kFolderSpecial) && g_hconf.slots &&
         g_hconf.slots[HCONF_H][0];
}

void FetchFullMessage() {
  if (!FetchFullMessageOffered()) return;
  // Resets the per-run state, so request and markRead start true until the first row decides them.
  g_fetch = FetchRun();
  g_fetch.dravenet = IsDravenet(g_topic.openName);
  if (g_fetch.dravenet) {
    char tid[MAX_PATH];
    // The thread-id table lives beside the log: the log path with the .tid extension set by
    // setext.
    lstrcpynA(tid, g_topic.logPath, sizeof tid);
    setext(tid, ".tid", sizeof tid);
    LoadThreadIds(tid);
  }
  const int rows = ApplyToSelection(FetchOne, true);
  // A single fetched row moves the view on with the 'F' mark, as other mark commands do.
  if (rows == 1) AdvanceAfterMark('F');
  if (g_fetch.dravenet) SaveThreadIds();
  if (g_browser.list) InvalidateRect(g_browser.list, nullptr, FALSE);
  UpdateFolderView();
}

void CancelMessage() {
  const long number = g_browser.currentMessage;
  // Works only on a positive current message in an open, non-special, non-mail folder. Ghost kind
  // 1 is left alone.
  if (!g_topic.log || number <= 0 || (g_topic.openFlags & kFolderSpecial) || ismailfolder(g_topic.openName)) return;
  if (g_browserHooks.getGhostKind(number) == 1) return;
  if (!EraseMessage(number)) return;
  // The erased message is marked read so it no longer counts as unread.
  if (MsgIndexRec* r = getmsghdr(number, 1)) r->flags |= kMsgRead;
  g_topicOpenHooks.refreshGhosts();
  if (g_browser.list) InvalidateRect(g_browser.list, nullptr, FALSE);
}

void RelinkThread() {
  const long number = g_browser.currentMessage;
  if (!g_topic.log || number <= 0) return;
  const MsgIndexRec* rec = getmsghdr(number, 1);
  // The parent comes from comment-to, or for Dravenet from the "Reply to #" subject line.
  long parent = rec ? rec->commentTo : 0;
  const bool dravenet = IsDravenet(g_topic.openName);
  if (!parent && dravenet) parent = ParentFromSubject(number);
  if (parent <= 0) return;
  // Nonzero means the parent was shown and selected, which ends the command.
  if (SelectMessage(parent, g_browser.folder, 1)) return;
  // The parent is in the index but filtered out by the reading mode, so fetching it again would
  // not help.
  if (findmsgidx(static_cast<int32_t>(parent)) >= 0) {
    msgnote("You cannot see that message in the current reading mode.");
    return;
  }
  if (IsLocal(g_topic.openName) || ismailfolder(g_topic.openName)) {
    msgnote("Message not found!");
    return;
  }
  if (dravenet) {
    const std::string section = FindMessageSection(parent);
    if (!section.empty()) {
      // Taken before the link is followed. The relink writes into this starting folder while it
      // reads and queues under whatever folder is open afterwards.
      const std::string startFolder = WithoutServiceKey(g_topic.openName);
      FollowLink(("PL://" + section + "#" + std::to_string(parent)).c_str());
      // Lets the link's work run before the question is asked.
      PumpMessages();
      if (askyesno("Do you want to relink the broken thread?")) RelinkInOpenFolder(parent, startFolder);
      return;
    }
  }
  if (!askyesno("Collect original message from Service ?")) return;
  // Only Dravenet and Quorl accept the readnum command.
  if (!dravenet && !IsQuorl(g_topic.openName)) {
    msgnote("This operation is not supported in this service.");
    return;
  }
  QueueReadnum(parent);
}

bool CopyMessageAsImport(FILE* out, long number, const char* destination) {
  std::string text, header;
  // Fails when the message can't be read or has no header line.
  if (!ReadMessageText(number, text, &header) || header.empty()) return false;
  std::string note;
  const std::string all =
      ImportHeaderLine(header, WithoutServiceKey(g_topic.openName), destination, g_topic.openName, number, &note) +
      text;
  std::string body;
  // Normalises line ends: every CR is dropped and every LF becomes CR LF. For example, "a\r\nb\n"
  // becomes "a\r\nb\r\n".
  for (char c : all) {
    if (c == '\r') continue;  // a lone carriage return is dropped; "\n" gets its own
    if (c == '\n') body += '\r';
    body += c;
  }
  body += "\r\n" + note;
  return std::fwrite(body.data(), 1, body.size(), out) == body.size();
}

void KeepMessageCopy(const std::string& text, const std::string& references) {
  g_copy.text = text;
  g_copy.references = references;
  // The sequence is read now, so this must be called after the copy has been placed on the
  // clipboard; otherwise the next clipboard change makes the paste refuse.
  g_copy.sequence = GetClipboardSequenceNumber();
}

bool ClipboardHoldsOwnCopy() {
  // Three checks must pass: the private format is present, the clipboard has not changed since the
  // copy was kept, and its text equals the kept references. An empty references value, or failing
  // to open the clipboard, means no.
  if (g_copy.references.empty() || !IsClipboardFormatAvailable(MessageFormat())) return false;
  if (GetClipboardSequenceNumber() != g_copy.sequence) return false;
  if (!OpenClipboardWaiting(nullptr)) return false;
  const bool same = ClipboardText(MessageFormat()) == g_copy.references;
  CloseClipboard();
  return same;
}

// renumber -1 asks the user: Cancel aborts, Yes gives 1 and No gives 0.
bool PasteMessages(const char* folder, int renumber) {
  if (!folder || !folder[0] || !IsClipboardFormatAvailable(MessageFormat())) return false;
  if (!ClipboardHoldsOwnCopy()) {
    msgnote("The messages on the clipboard were not copied in this window.\n\nPlease copy them again, then paste.");
    return false;
  }
  std::string key = ServiceKeyOf(folder);
  // A folder without a service key is imported into the local service.
  if (key.empty()) key = "local";
  const std::string name = WithoutServiceKey(folder);
  char path[MAX_PATH] = "";
  if (!pendingtmpname(path, sizeof path)[0]) return false;
  if (renumber == -1) {
    const int answer = askyesnocancel("Append messages and renumber them after the last message ?");
    if (answer == IDCANCEL) return false;
    renumber = answer == IDYES;
  }
  FILE* out = fopen_w(path, FO_BINARY);
  if (!out) {
    WarnBoxF("Can't open '%s'", path);
    return false;
  }
  std::string head = renumber ? "#pragma overridenumber=yes\r\n" : "";
  head += "#pragma override=" + ActionField(name) + "\r\n\r\n";
  bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size() &&
            std::fwrite(g_copy.text.data(), 1, g_copy.text.size(), out) == g_copy.text.size();
  ok = std::fflush(out) == 0 && ok;
  fileclose(out);
  if (!ok) {
    EraseFile(path);
    WarnBoxF("Unable to write '%s'", path);
    return false;
  }
  QueueImport(key.c_str(), path, "messages", 0x800);
  RunImportProgram();
  return true;
}

std::string SendToRefusal(const std::string& name) {
  // Returns the warning to show, or an empty string when the name is accepted. Local names are
  // accepted once the syntax is valid.
  if (!ValidSendToName(name))
    return "You have entered an invalid folder name.\n\nThe format is <service>:<folder>/<folder>.";
  if (sameservice(name.c_str(), "local")) return "";
  // A forbidden folder is refused wherever it stands in the list.
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    // A forbidden folder is one whose flags have both bit 2 and bit 4 set, matched
    // case-insensitively by full name.
    if (rec && SameText1252(rec->name, name.c_str()) && (rec->flags & 2) && (rec->flags & 4))
      return "You have attempted to write to a folder that you are not allowed in.\n\nPlease choose another folder "
             "name.";
  }
  const std::string key = ServiceKeyOf(name.c_str());
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    // The service must be that of some listed conference; a name without a key matches none and is
    // refused.
    if (rec && !key.empty() && sameservice(rec->name, key.c_str())) return "";
  }
  return "Invalid service name.\n\nYou may only copy messages to an existing service.";
}

static INT_PTR OnSendToCommand(HWND dialog, int id) {
  // OK ends the dialog only through OnSendToOk, which keeps it open when the name is refused.
  switch (id) {
    case IDOK: OnSendToOk(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

INT_PTR CALLBACK SendToAnyDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // lParam is the std::string that SendToAnyFolder passed to dialogBox.
    case WM_INITDIALOG: OnSendToInit(dialog, reinterpret_cast<std::string*>(lParam)); return TRUE;
    case WM_COMMAND: return OnSendToCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

void SendToAnyFolder(const char* name) {
  if (!g_browser.open || !g_topic.log) return;
  LoadSendToChoices();
  // A given name skips the dialog but still uses the saved append and delete choices.
  std::string chosen = name ? name : "";
  if (chosen.empty()) {
    HINSTANCE module = g_app.instance ? g_app.instance : GetModuleHandleA(nullptr);
    if (g_ui.dialogBox(module, "SendToAny", g_app.mainWindow, SendToAnyDlgProc, reinterpret_cast<LPARAM>(&chosen)) !=
            IDOK ||
        chosen.empty())
      return;
  }
  // Goes through the clipboard: the selection is copied, replacing what the clipboard held, and
  // then pasted into the chosen folder.
  if (!CopyMessagesToClipboard(g_sendTo.remove && HasRight(1024) ? 1 : 0)) return;
  PasteMessages(chosen.c_str(), g_sendTo.append ? 1 : 0);
}

void CreatePaneBarButtons(HWND bar) {
  if (!g_browser.composite || !g_topic.log) return;
  struct Button {
    const char* caption;
    int id;
  };
  // Download and Refresh are added for every composite folder. Erase is added only for moderated
  // Quorl or local folders the user can moderate, and Modify as well unless the folder is mail.
  std::vector<Button> buttons = {{"&Download", 1140}, {"&Refresh", 1766}};
  const bool moderated = (IsQuorl(g_topic.openName) || IsLocal(g_topic.openName)) &&
                         (g_topic.openFlags & kFolderModerated) && g_messageOpsHooks.canModerateTopic(g_topic.openName);
  if (moderated) {
    buttons.push_back({"Er&ase", 1285});
    if (!ismailfolder(g_topic.openName)) buttons.push_back({"M&odify", 1177});
  }
  // Buttons are 10 dialog units wide with 1 unit between them. For example, with du 8 they start
  // at x 6, 94, 182 and 270, each 80 pixels wide. Height 23 at y 4 fits the composite bar's height
  // of 28.
  const int du = LOWORD(GetDialogBaseUnits());
  HFONT font = InfoBarFont();
  for (size_t i = 0; i < buttons.size(); ++i) {
    HWND button =
        CreateWindowA("BUTTON", buttons[i].caption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                      6 + static_cast<int>(i) * 11 * du, 4, 10 * du, 23, bar,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(buttons[i].id)), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  }
}

void AddMessageOpsOperations(BrowserOps& ops) {
  // The ops slots bear other names: RefreshLibraryList runs FetchFullMessage and UpdateGhostState
  // runs CancelMessage.
  ops.RefreshLibraryList = FetchFullMessage;
  ops.UpdateGhostState = CancelMessage;
  ops.RelinkThread = RelinkThread;
  ops.SendToAnyFolder = SendToAnyFolder;
  ops.ReThreadMessages = ReThreadMessages;
  ops.rethreading = ReThreading;
  ops.RemoteSearch = RemoteSearch;
  ops.EditFavourites = EditFavourites;
}

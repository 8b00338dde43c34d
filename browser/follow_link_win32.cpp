// Following a link of a message: by its prefix a web page, a file, a mail,
// help, a card, or a message or folder of our own; the browser is started
// through the shell or, failing that, through its registry command.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/browser_ops.h"
#include "app/compose_ops.h"
#include "app/shell_ops.h"
#include "app/subscribe_ops.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "browser/bookmarks.h"
#include "browser/browser.h"
#include "browser/link_target.h"
#include "browser/list_window.h"
#include "browser/message_ops.h"
#include "browser/thread_list.h"
#include "compose/addr_book_window.h"
#include "compose/attachments.h"
#include "compose/pgp.h"
#include "core/debuglog.h"
#include "core/file_exists.h"
#include "core/folder_names.h"
#include "core/help.h"
#include "core/resstr.h"
#include "core/service_keys.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"
#include "subscribe/subscribe_window.h"
#include "resources/browser_ids.h"
#include "wrx/wrx.h"

namespace {

std::string RegistryDefault(const std::string& key) {
  char value[1024] = "";
  LONG size = sizeof value;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS) return std::string();
  return value;
}

// The current message shown again with decoding switched on for this one display.
void ShowDecoded(bool viewInline) {
  const uint32_t decode = g_user.autoDecode, multi = g_user.multiPart, inlined = g_user.viewInline;
  g_user.autoDecode = 1;
  g_user.multiPart = 1;
  if (viewInline) g_user.viewInline = 1;
  ShowCurrentMessage();
  g_user.autoDecode = decode;
  g_user.multiPart = multi;
  g_user.viewInline = inlined;
}

// Whether the file's type names a command for the shell's print verb.
bool HasPrintCommand(const std::string& path) {
  const size_t dot = path.find_last_of(".\\/");
  if (dot == std::string::npos || path[dot] != '.') return false;
  const std::string extension = path.substr(dot);
  if (!RegistryDefault(extension + "\\shell\\print\\command").empty()) return true;
  const std::string type = RegistryDefault(extension);
  return !type.empty() && !RegistryDefault(type + "\\shell\\print\\command").empty();
}

void ShellFailed(const std::string& path, INT_PTR result) {
  DebugLogF("ShellExecute() - %d\n", static_cast<int>(result));
  WarnBoxF("Error! WinExec(%s) returned %u", path.c_str(), static_cast<unsigned>(result));
}

void CannotPrint(const std::string& what) { WarnBoxF("'%s' cannot be printed.", what.c_str()); }

// Print never opens or runs anything: a program, or a file with no print
// command, is not handed to the shell, which would start a program or open
// the file whatever verb it is asked for.
void PrintFile(const std::string& path) {
  if (IsProgramFile(path.c_str()) || !HasPrintCommand(path)) {
    CannotPrint(path);
    return;
  }
  const INT_PTR result =
      reinterpret_cast<INT_PTR>(ShellExecuteA(g_shell.frame, "print", path.c_str(), nullptr, "", SW_SHOWNORMAL));
  if (result <= 32) {
    DebugLogF("ShellExecute() - %d\n", static_cast<int>(result));
    CannotPrint(path);
  }
}

void FollowFile(const std::string& path, bool run, bool print) {
  if (path.empty()) return;
  if (!FileExists(path)) {
    WarnBoxF("Can't find '%s'", path.c_str());
    return;
  }
  if (print) {
    PrintFile(path);
    return;
  }
  // Past printing a link is always run: a file that runs asks first.
  (void)run;
  if (RunsWhenOpened(path.c_str()) &&
      !askyesno("Some files can contain viruses or otherwise be harmful to your computer.  It is important to be "
                "certain that this file is from a trustworthy source.\n\nDo you want to run this file ?"))
    return;
  if (EndsWithNoCase(path, ".kbd")) {
    g_shellOps.PlayMacroFile(path.c_str());
    return;
  }
  if (EndsWithNoCase(path, ".vcf")) {
    ImportVCard(path.c_str());
    return;
  }
  if (EndsWithNoCase(path, ".res")) {
    OpenFileList("Resume", path.c_str(), "&Copy", "", "", nullptr, nullptr);
    return;
  }
  const INT_PTR result =
      reinterpret_cast<INT_PTR>(ShellExecuteA(g_shell.frame, "open", path.c_str(), nullptr, "", SW_SHOWNORMAL));
  // 32 and below is the shell's failure (no program for the file, access
  // refused ...): the user is told, not left waiting for a window.
  if (result <= 32) ShellFailed(path, result);
}

// A folder of the forum the user has joined (and not resigned since).
bool JoinedFolderOf(const char* prefix) {
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
        rec && !(rec->flags & CONF_RESIGNED) && StartsWithNoCase(rec->name, prefix))
      return true;
  return false;
}

bool InMessageBase(const char* folder) {
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i)); rec && SameText1252(rec->name, folder)) return true;
  return false;
}
// A service the message base has folders of.
bool KnownService(const char* folder) {
  const std::string key = ServiceKeyOf(folder);
  if (key.empty()) return false;
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i)); rec && sameservice(rec->name, key.c_str()))
      return true;
  return false;
}

// The mail folder of the message base whose address (its name after the
// last "/") is the one a link's folder ends in; empty when none.
std::string MailFolderByAddress(const char* folder) {
  const char* slash = std::strrchr(folder, '/');
  const char* address = slash ? slash + 1 : std::strchr(folder, ':') ? std::strchr(folder, ':') + 1 : folder;
  if (!*address) return "";
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec || !ismailfolder(rec->name)) continue;
    const char* last = std::strrchr(rec->name, '/');
    if (last && SameText1252(last + 1, address)) return rec->name;
  }
  return "";
}

// A folder name to join, on a service when the link names one.
void OfferToJoin(const char* service, const std::string& name) {
  if (name.empty()) return;
  if (DoSubscribeUnlisted(service, name.c_str(), false)) msgnote("Marked for joining");
}

void FollowProgramLink(const std::string& reference) {
  LinkTarget target;
  if (!ParseProgramLink(("PL:" + reference).c_str(), &target)) {
    DebugLogF("WRX_LINK: url='%s'\n", reference.c_str());
    return;
  }
  // "PL:local:group/folder" names the local folder the list keeps bare.
  if (!InMessageBase(target.folder) && InMessageBase(BareLocalName(target.folder))) {
    const std::string bare = BareLocalName(target.folder);
    lstrcpynA(target.folder, bare.c_str(), sizeof target.folder);
  }
  // A mail folder is named by its address, which the link may give under
  // another service or none.
  if (!InMessageBase(target.folder) && stristr(target.folder, "mail")) {
    const std::string found = MailFolderByAddress(target.folder);
    if (!found.empty()) lstrcpynA(target.folder, found.c_str(), sizeof target.folder);
  }
  if (!InMessageBase(target.folder)) {
    // A local folder is never joined: one not in the message base is none.
    if (!KnownService(target.folder) || sameservice(target.folder, "local")) {
      msgnote("There is no such folder.");
      return;
    }
    if (askyesno("You do not have that folder in your messagebase.\n\nWould you like to join it now ?")) {
      const std::string key = ServiceKeyOf(target.folder);
      OfferToJoin(key.c_str(), WithoutServiceKey(target.folder));
    }
    return;
  }
  if (!g_topic.log || !SameText1252(g_topic.openName, target.folder))
    SwitchTopic(target.folder);
  else if (!g_browser.open)
    browse();
  // A message not stored here is offered for collection.
  if (target.number && g_browser.open && !SelectMessage(target.number, target.folder, 1)) {
    const long shown = g_browser.currentMessage;
    if (findmsgidx(static_cast<int32_t>(target.number)) >= 0)
      GotoMessage(target.number, nullptr);
    else
      OfferToCollect(target.number);
    // The question refills the list: the message on show stays selected.
    if (g_browser.open && SameText1252(g_topic.openName, target.folder) && shown > 0)
      SelectMessage(shown, g_browser.folder, 0);
  }
}

// "folder:file" of a service: the file after the last colon, or after a
// "#" that separates it from the folder's part.
void FollowDownload(const std::string& reference) {
  const size_t hash = reference.rfind('#');
  const size_t colon = hash != std::string::npos ? hash : reference.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= reference.size()) return;
  const std::string folder = reference.substr(0, colon), file = reference.substr(colon + 1);
  g_subscribeOps.QueueFileDownload(folder.c_str(), file.c_str());
}

// The PGP notice: the message on view is decoded, checked or its key taken.
void DecodePgpOfView() {
  DebugLogF("WRX_LINK: url='%s'\n", "[Message contains PGP markers.  Extract?]");
  if (g_browser.view && IsWindow(g_browser.view)) PgpDecodeMessage(g_browser.view);
}

// The links the view shows, in order, each once: the runs of link-styled
// characters of its lines.
std::vector<std::string> ViewLinks(HWND view, bool* decoded) {
  std::vector<std::string> links;
  *decoded = false;
  if (!view || !IsWindow(view)) return links;
  WrxFieldRec* field = new WrxFieldRec();
  field->size = sizeof(WrxFieldRec);
  const long count = GetWrxField(view, field) ? field->lineCount : 0;
  delete field;
  std::vector<char> text(4096);
  std::vector<unsigned char> ids(4096);
  std::vector<int> linkFont(256, -1);  // by font id: -1 not known yet
  auto isLink = [&](unsigned char id) {
    if (linkFont[id] < 0) {
      char face[64] = "";
      int size = 0;
      DWORD style = 0;
      linkFont[id] = GetWrxFontInfo(view, id, face, &size, &style) && (style & 0x4000) ? 1 : 0;
    }
    return linkFont[id] == 1;
  };
  for (long line = 0; line < count && line < 100000; ++line) {
    const int n = GetWrxLine(view, line, text.data(), static_cast<int>(text.size()), ids.data(),
                             static_cast<int>(ids.size()));
    if (n <= 0) continue;
    // The notice's path makes it long: its text may wrap onto the lines
    // after it.
    if (!*decoded && text[0] == '[') {
      std::string head(text.data(), static_cast<size_t>(n));
      char more[64];
      for (long next = line + 1; head.size() < 30 && next < count && next <= line + 4; ++next) {
        const int m = GetWrxLine(view, next, more, sizeof more, nullptr, 0);
        if (m > 0) head.append(more, static_cast<size_t>(std::min(m, static_cast<int>(sizeof more) - 1)));
      }
      if (head.compare(0, 30, "[Attachment decoded to FILE://") == 0) *decoded = true;
    }
    for (int at = 0; at < n;) {
      if (!isLink(ids[at])) {
        ++at;
        continue;
      }
      int end = at;
      while (end < n && isLink(ids[end])) ++end;
      std::string link(text.data() + at, static_cast<size_t>(end - at));
      while (!link.empty() && static_cast<unsigned char>(link.back()) <= ' ') link.pop_back();
      if (!link.empty() && std::find(links.begin(), links.end(), link) == links.end()) links.push_back(link);
      at = end;
    }
  }
  return links;
}

const char kDecodeText[] = "Decode message text";
const char kRemoveAttachments[] = "Remove attachments from this message";
const char kScanPartials[] = "Scan folder for multi-part Mime messages";
const char kAddToBookmarkSet[] = "Add messages to bookmark set";

// The messages the links name, each once ("PL:", "Quorl:" and copied
// references that carry a number).
std::vector<LinkTarget> LinkedMessages(const std::vector<std::string>& links) {
  std::vector<LinkTarget> messages;
  for (const std::string& link : links) {
    const LinkAction action = ClassifyLink(link.c_str());
    LinkTarget target;
    if (action.kind != LinkKind::Program || !ParseProgramLink(("PL:" + action.rest).c_str(), &target) ||
        target.number <= 0)
      continue;
    const bool seen = std::any_of(messages.begin(), messages.end(), [&](const LinkTarget& m) {
      return m.number == target.number && SameText1252(m.folder, target.folder);
    });
    if (!seen) messages.push_back(target);
  }
  return messages;
}

std::vector<std::string> ChooserEntries(HWND view) {
  bool decoded = false;
  std::vector<std::string> entries = ViewLinks(view, &decoded);
  const bool severalMessages = LinkedMessages(entries).size() >= 2;
  if (!g_user.autoDecode) entries.push_back(kDecodeText);
  if (decoded) entries.push_back(kRemoveAttachments);
  entries.push_back(kScanPartials);
  if (severalMessages) entries.push_back(kAddToBookmarkSet);
  return entries;
}

// Every message the view links to joins the current bookmark set; those of
// the open folder show the mark at once.
void BookmarkLinkedMessages() {
  bool decoded = false;
  const std::vector<LinkTarget> messages = LinkedMessages(ViewLinks(g_browser.view, &decoded));
  for (const LinkTarget& m : messages) {
    Bookmarks().Add(m.folder, m.number, CurrentSetBit());
    if (!g_browser.open || !g_topic.log || !SameText1252(g_topic.openName, m.folder)) continue;
    const int node = findsynnode(static_cast<int32_t>(m.number));
    if (auto* n = node >= 0 ? static_cast<SynNode*>(Synopsis.At(node)) : nullptr) n->flags |= kSynBookmarked;
  }
  if (g_browser.list) InvalidateRect(g_browser.list, nullptr, FALSE);
  RepaintStatusBar();
}

struct Chooser {
  std::vector<std::string> entries;
  std::string chosen;
};

void OnChooserInit(HWND dialog, LPARAM lParam) {
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  auto* c = reinterpret_cast<Chooser*>(lParam);
  HWND list = GetDlgItem(dialog, IDC_PICKWWW_LIST);
  for (const std::string& e : c->entries) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  CentreDialog(GetParent(dialog), dialog);
}

INT_PTR OnChooserCommand(HWND dialog, int id, int code) {
  auto* c = reinterpret_cast<Chooser*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (id == IDOK || (id == IDC_PICKWWW_LIST && code == LBN_DBLCLK)) {
    HWND list = GetDlgItem(dialog, IDC_PICKWWW_LIST);
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (at == LB_ERR || !c || static_cast<size_t>(at) >= c->entries.size()) return TRUE;
    c->chosen = c->entries[static_cast<size_t>(at)];
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  if (id == IDC_PICKWWW_HELP) {
    ShowHelp(HELPCTX_KEY, "Operate on Message");
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK LinkChooserDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: OnChooserInit(dialog, lParam); return TRUE;
    case WM_COMMAND: return OnChooserCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default: return FALSE;
  }
}

// The link an empty text stands for: the view's selection, else the chooser's pick.
std::string LinkOfView(bool* handled) {
  *handled = false;
  HWND view = g_browser.view;
  if (view && IsWindow(view)) {
    if (char* selected = GetWrxSelText(view)) {
      std::string text(selected, strnlen(selected, 80));
      WrxMemFree(selected);
      while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
      if (!text.empty()) return text;
    }
  }
  Chooser chooser;
  chooser.entries = ChooserEntries(view);
  if (g_ui.dialogBox(GetModuleHandleA(nullptr), "PickWWW", g_shell.frame, LinkChooserDlgProc,
                     reinterpret_cast<LPARAM>(&chooser)) != IDOK)
    return std::string();
  if (chooser.chosen == kDecodeText) {
    ShowDecoded(true);
  } else if (chooser.chosen == kRemoveAttachments) {
    DecodeAttachments(view, g_browser.currentMessage, sameservice(g_topic.openName, "dvn"),
                      MessagesHaveOwnHeader(g_topic.openName));
  } else if (chooser.chosen == kScanPartials) {
    ReassemblePartials();
  } else {
    return chooser.chosen;
  }
  *handled = true;
  return std::string();
}

void FollowLinkCommand(const char* link, int flag, HWND) { FollowLinkWith(link, flag != 0, false); }

}  // namespace

int LaunchUrl(const char* address, bool print) {
  if (!address || !*address) return 2;
  const INT_PTR shell = reinterpret_cast<INT_PTR>(
      ShellExecuteA(g_shell.frame, print ? "print" : "open", address, nullptr, "", SW_SHOWNORMAL));
  if (shell >= 32) return static_cast<int>(shell);
  DebugLogF("ShellExecute() - %d\n", static_cast<int>(shell));
  const std::string key = AddressScheme(address) + "\\shell\\open\\command";
  std::string command = RegistryDefault(key);
  DebugLogF("hkey_classes_root\\%s=%s\n", key.c_str(), command.c_str());
  if (command.empty()) {
    const std::string html = RegistryDefault(".html");
    DebugLogF("hkey_classes_root\\.html=%s\n", html.c_str());
    if (!html.empty()) command = RegistryDefault(html + "\\shell\\open\\command");
  }
  std::string browser, line;
  if (!BrowserCommandLine(command.c_str(), address, &browser, &line)) return 2;
  DebugLogF("szWebBrowser=%s\n", browser.c_str());
  if (!FileExists(browser)) return 2;
  return static_cast<int>(WinExec(line.c_str(), SW_SHOWNORMAL));
}

void FollowLinkWith(const char* link, bool run, bool print) {
  std::string text = link ? link : "";
  if (text.empty()) {
    bool handled = false;
    text = LinkOfView(&handled);
    if (handled || text.empty()) return;
  }
  if (text == kAddToBookmarkSet) {
    BookmarkLinkedMessages();
    return;
  }
  text = SwapForumName(text, JoinedFolderOf("dvn:pelmora/"), JoinedFolderOf("dvn:fenwold/"));
  const LinkAction action = ClassifyLink(text.c_str());
  switch (action.kind) {
    case LinkKind::Attachment: ShowDecoded(false); return;
    case LinkKind::Mailto:
    case LinkKind::MailAddress: g_composeOps.NewMailTo(action.rest.c_str()); return;
    case LinkKind::Help: ShowHelp(HELPCTX_KEY, action.rest.c_str()); return;
    case LinkKind::File: FollowFile(action.rest, run, print); return;
    case LinkKind::Program: FollowProgramLink(action.rest); return;
    case LinkKind::Web: {
      const int result = LaunchUrl(action.rest.c_str(), print);
      if (result < 32)
        WarnBoxF("Error! WinExec(%s) returned %u", "default browser", static_cast<unsigned>(result));
      return;
    }
    case LinkKind::Pgp: g_followLinkHooks.pgpDecodeMessage(); return;
    case LinkKind::Collection: FetchFullMessage(); return;
    case LinkKind::Download: FollowDownload(action.rest); return;
    case LinkKind::Forum:
      OfferToJoin(text.compare(0, 3, "GO ") == 0 ? "dvn" : StartsWithNoCase(text.c_str(), "join ") ? "quorl" : nullptr,
                  action.rest);
      return;
    case LinkKind::Nothing: DebugLogF("WRX_LINK: url='%s'\n", text.c_str()); return;
  }
}

const FollowLinkHooks kDefaultFollowLinkHooks = {DecodePgpOfView};
// A seam for the whole process, replaced by tests.
FollowLinkHooks g_followLinkHooks = kDefaultFollowLinkHooks;

void FollowLink(const char* url) { FollowLinkWith(url, true, false); }

void AddFollowLinkOperations(BrowserOps& ops) { ops.FollowLink = FollowLinkCommand; }

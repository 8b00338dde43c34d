// Next unread reply, next folder with new messages and the companion folder,
// over the open topic and the conference list.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/subscribe_ops.h"
#include "browser/browser.h"
#include "browser/next_new.h"
#include "compose/message_view.h"
#include "browser/thread_list.h"
#include "core/appstate.h"
#include "core/folder_names.h"
#include "core/resstr.h"
#include "core/service_keys.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"

// One order of reading for the process, set from the options.
bool g_sameConferenceFirst = false;

namespace {

// The replies still to read, one stack for the program's one browser.
ReplyStack g_replies;
// The topic the reply stack belongs to; NextReply clears the stack when the open topic differs.
std::string g_replyTopic;

// Copies the records so NextReplyIn works on a snapshot. A read mark on a copy would not reach
// LogCva, which is why NextReply writes it back through the slot.
std::vector<MsgIndexRec> TopicRecords() {
  std::vector<MsgIndexRec> out;
  out.reserve(LogCva.Count());
  for (int i = 0; i < LogCva.Count(); ++i)
    if (auto* rec = static_cast<const MsgIndexRec*>(LogCva.At(i))) out.push_back(*rec);
  return out;
}

// First case-insensitive match, or -1 when the name isn't listed.
int FolderIndex(const char* name) {
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (rec && SameText1252(rec->name, name)) return i;
  }
  return -1;
}

std::string ConferencePrefix(const char* name) {
  // Keeps the text up to the first '/', '\' or blank and adds "/". For example, "quorl:books/new"
  // gives "quorl:books/", and an empty name gives an empty prefix.
  std::string prefix(name, std::strcspn(name, "/\\ "));
  return prefix.empty() ? prefix : prefix + "/";
}

bool Hidden(const ConfRec* rec) { return g_topicOpenHooks.resignFilter(rec); }

// Opens a folder by name, as the move to it.
void OpenFolder(const char* name) { SwitchTopic(name); }

// In prefix mode, the first conference whose name starts with name matches; otherwise the name
// must be equal. found receives the list's own spelling.
bool FolderExists(const std::string& name, bool prefix, std::string* found) {
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec) continue;
    if (prefix ? StartsWithNoCase(rec->name, name.c_str()) : SameText1252(rec->name, name.c_str())) {
      *found = rec->name;
      return true;
    }
  }
  return false;
}

}  // namespace

long NextReply() {
  if (!g_topic.log) return 0;
  // Replies stacked for another topic are dropped.
  if (g_replyTopic != g_topic.openName) {
    g_replies.Clear();
    g_replyTopic = g_topic.openName;
  }
  std::vector<MsgIndexRec> records = TopicRecords();
  // Orders 3, 4 and 5 count as threaded.
  const bool threaded = MessageOrder == 4 || MessageOrder == 5 || MessageOrder == 3;
  NextReplyResult r = NextReplyIn(records.data(), static_cast<int>(records.size()), g_browser.currentMessage,
                                  g_topic.last, threaded, 0x0007, g_replies);
  if (r.noMoreReplies) g_ui.setStatusText("No more replies in thread.");
  // With the browser closed nothing is selected, so the found message is marked read directly in
  // the index.
  if (r.number && !g_browser.open && r.slot >= 0)
    if (auto* rec = static_cast<MsgIndexRec*>(LogCva.At(r.slot))) rec->flags |= kMsgRead;
  if (r.number && g_browser.open) SelectMessage(r.number, g_browser.folder, 1);
  return r.number;
}

void NextNewMessage() {
  // Leaving the folder would take it from under the view's build.
  if (RunAfterViewBuild(NextNewMessage)) return;
  if (Conferences.Count() == 0) return;
  g_browserHooks.pushHistory(g_browser.folder, g_browser.currentMessage);
  int left = -1;
  std::string prefix;
  if (g_topic.log) {
    // A current message before the first one moves to the first one instead of leaving the folder.
    if (g_browser.open && g_browser.currentMessage < g_topic.first && g_topic.first > 0) {
      SelectMessage(g_topic.first, g_browser.folder, 1);
      return;
    }
    if (NextReply()) return;
    left = FolderIndex(g_topic.openName);
    prefix = ConferencePrefix(g_topic.openName);
    bool locked = false;
    // If any message carries the unread lock, the conference is marked visited before the log
    // closes.
    for (int i = 0; i < LogCva.Count() && !locked; ++i)
      if (auto* rec = static_cast<const MsgIndexRec*>(LogCva.At(i))) locked = (rec->flags & kMsgUnreadLock) != 0;
    if (locked && left >= 0)
      if (auto* rec = static_cast<ConfRec*>(Conferences.At(left))) rec->flags |= CONF_VISITED;
    logclose();
  } else {
    // With no log open, the prefix comes from the previous folder, or from openName when there was
    // none.
    prefix = ConferencePrefix(g_topic.previousName[0] ? g_topic.previousName : g_topic.openName);
  }
  std::vector<FolderChoice> folders;
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    // A null record still gets an entry, hidden with an empty name, so choice.index maps back to
    // the same slot in Conferences.
    folders.push_back(rec ? FolderChoice{rec->name, rec->waiting, rec->flags, rec->order, Hidden(rec)}
                          : FolderChoice{"", 0, 1, 0, true});
  }
  NextFolderResult choice = ChooseNextFolder(folders, prefix.c_str(), g_sameConferenceFirst, left);
  // Once a choice is made without the same-conference pass, that order is switched off for the
  // rest of the process.
  if (!choice.samePassTaken) g_sameConferenceFirst = false;
  if (choice.index < 0) {
    UpdateFolderView();
    g_ui.setStatusText("No new messages");
    return;
  }
  auto* rec = static_cast<ConfRec*>(Conferences.At(choice.index));
  if (!rec) return;
  if (choice.clearLocked) rec->flags &= ~CONF_VISITED;
  char name[sizeof rec->name];
  lstrcpynA(name, rec->name, sizeof name);
  lstrcpynA(g_topic.openName, name, sizeof g_topic.openName);
  logopen();
}

void GotoFolder(const char* name) {
  // While the view builds, the call is repeated later. The lambda keeps its own copy of the name,
  // and given keeps null distinct from empty.
  if (RunAfterViewBuild([given = name != nullptr, folder = std::string(name ? name : "")] {
        GotoFolder(given ? folder.c_str() : nullptr);
      }))
    return;
  char folder[120];
  if (name && name[0])
    lstrcpynA(folder, name, sizeof folder);
  else if (g_topic.log)
    lstrcpynA(folder, g_topic.openName, sizeof folder);
  else
    return;
  char key[SERVICE_KEY_MAX + 1] = "";
  getservice(key, folder);
  std::string found;
  if (sameservice(folder, "dvn")) {
    const char* slash = std::strchr(folder, '/');
    const char* under = slash ? std::strchr(slash, '_') : nullptr;
    const char kind = slash ? slash[1] : 0;
    // A Dravenet name whose part after the first '/' is S or L, then a digit, with an underscore
    // later, switches to its counterpart. For example, "dvn:x/S12_chat" looks for a folder
    // starting "dvn:x/L12_".
    if (under && (kind == 'S' || kind == 's' || kind == 'L' || kind == 'l') && slash[2] >= '0' && slash[2] <= '9') {
      std::string target(folder, static_cast<size_t>(under + 1 - folder));
      const size_t at = static_cast<size_t>(slash + 1 - folder);
      target[at] = (kind == 'S' || kind == 's') ? 'L' : 'S';
      if (FolderExists(target, true, &found)) return OpenFolder(found.c_str());
      // A missing L counterpart of an S folder is asked for as a library list; a missing S
      // counterpart only warns.
      if (kind == 'S' || kind == 's')
        g_subscribeOps.RequestLibraryList(target.c_str(), 0);
      else
        msgwarn("There is no message section to switch to");
      return;
    }
    if (FolderExists(folder, false, &found)) return OpenFolder(found.c_str());
    msgwarn("There is no message section to switch to");
    return;
  }
  // Services other than Quorl and local have no companion folder.
  if (key[0] && !sameservice(folder, "quorl") && !sameservice(folder, "local")) return;
  std::string companion;
  const bool composite = std::strchr(folder, '\xFF') != nullptr;
  const bool mail = ismailfolder(folder);
  const std::string service = key[0] ? std::string(key) + ":" : "";
  // Companions: mail gives "<key>:mail/directory" or "mail/<user>", and other folders give the
  // name, each with 0xFF appended. Composite mail gives "<key>:mail/messages" or "mail/<user>",
  // and other composite folders give the text before 0xFF.
  if (!composite)
    companion = mail ? (key[0] ? service + "mail/directory\xFF" : "mail/" + std::string(g_app.userName) + "\xFF")
                     : std::string(folder) + "\xFF";
  else if (mail)
    companion = key[0] ? service + "mail/messages" : "mail/" + std::string(g_app.userName);
  else
    companion.assign(folder, static_cast<size_t>(std::strchr(folder, '\xFF') - folder));
  if (FolderExists(companion, false, &found)) return OpenFolder(found.c_str());
  // When no companion is listed, the folder's library list is requested.
  g_subscribeOps.RequestLibraryList(folder, 0);
}

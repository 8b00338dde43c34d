// Copying the selected messages to the clipboard: their text, a "PL:" line
// per message on "500_MESSAGE" and a link per message on "500_MESSAGE_LINK".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/shell_ops.h"
#include "browser/browser.h"
#include "browser/message_ops.h"
#include "browser/thread_list.h"
#include "core/clipboard.h"
#include "core/folder_names.h"
#include "core/text1252.h"
#include "msgbase/conf_list.h"
#include "msgbase/message_ops.h"
#include "msgbase/topic_open.h"

namespace {

bool QuorlFolder(const char* name) { return StartsWithNoCase(name, "quorl:"); }

// The message's lines as the reader returns them, with CR LF line ends.
bool AppendMessageText(long number, std::string& text) {
  if (!scanmsg(number)) return false;
  // The header block comes first, so a paste can import the copy.
  for (size_t i = 0; i < g_logReader.lineLength; ++i) {
    const char c = g_logReader.line[i];
    if (c == '\r') continue;
    if (c == '\n') text += '\r';
    text += c;
  }
  for (long guard = 0; g_logReader.remaining >= 1 && guard < 10000000; ++guard) {
    long n = readmsgline(g_logReader);
    if (n <= 0) break;
    g_logReader.remaining -= n;
    for (size_t i = 0; i < g_logReader.lineLength; ++i) {
      char c = g_logReader.line[i];
      if (c == '\r') continue;
      if (c == '\n') text += '\r';
      text += c;
    }
  }
  return true;
}

HANDLE PlaceOnClipboard(UINT format, HANDLE data) { return SetClipboardData(format, data); }

// size bytes of bytes, the last one made 0; false when the block did not
// reach the clipboard.
bool PutBlock(UINT format, const std::string& bytes, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  if (!block) return false;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return false;
  }
  std::memcpy(p, bytes.data(), size - 1);
  static_cast<char*>(p)[size - 1] = 0;
  GlobalUnlock(block);
  if (g_messageClipboardHooks.setClipboardData(format, block)) return true;
  GlobalFree(block);
  return false;
}
bool PutBlock(UINT format, const std::string& bytes) { return PutBlock(format, bytes, bytes.size() + 1); }

struct Copying {
  std::string text, references, links;
  int copied = 0;
  bool cut = false;
  // Each copied message and where its text ends, for the marks of a cut.
  std::vector<std::pair<long, size_t>> ends;
};
// One copy to the clipboard at a time, reached by the system's callbacks that carry no window.
Copying* g_copying = nullptr;

// Each message is read while its folder is open: the Bookmark Manager's
// selection walks through several folders.
void CopyOne(bool, int indexSlot, int) {
  auto* rec = static_cast<MsgIndexRec*>(LogCva.At(indexSlot));
  if (!rec || !g_copying) return;
  const long number = rec->number;
  const char* folder = g_topic.openName;
  if (!AppendMessageText(number, g_copying->text)) return;
  char line[400];
  snprintf(line, sizeof line, "PL:%s#%ld\n", folder, number);
  g_copying->references += line;
  char id[201] = "";
  const bool idLinks = ismailfolder(folder) || isnewsfolder(folder);
  if (idLinks && GetHeaderField(number, "Message-ID", id, sizeof id, false) && id[0])
    snprintf(line, sizeof line, "PL:%s#%s ", folder, id);
  else if (QuorlFolder(folder))
    snprintf(line, sizeof line, "%s:%lu ", folder, static_cast<unsigned long>(number));
  else
    snprintf(line, sizeof line, "PL:%s#%lu ", folder, static_cast<unsigned long>(number));
  g_copying->links += line;
  g_copying->ends.emplace_back(number, g_copying->text.size());
  ++g_copying->copied;
}

// A cut marks for deletion only the messages whose whole text is on the
// clipboard: none when a block failed, none past the text's limit.
void MarkCut(const Copying& copying, size_t textKept, bool placed) {
  if (!placed) return;
  for (const auto& [number, end] : copying.ends) {
    if (end > textKept) break;
    const int slot = findmsgidx(static_cast<int32_t>(number));
    if (auto* marked = slot >= 0 ? static_cast<MsgIndexRec*>(LogCva.At(slot)) : nullptr)
      marked->flags |= kMsgMarkedForDeletion;
  }
}

}  // namespace

const MessageClipboardHooks kDefaultMessageClipboardHooks = {PlaceOnClipboard};
// A seam for the whole process, replaced by tests.
MessageClipboardHooks g_messageClipboardHooks = kDefaultMessageClipboardHooks;

int CopyMessagesToClipboard(int cut) {
  const bool manager = g_shellOps.ActiveChildKind() == ActiveChild::BookmarkManager;
  if (!manager && (!g_browser.open || !g_topic.log)) return 0;
  Copying copying;
  copying.cut = cut != 0;
  g_copying = &copying;
  ApplyToSelection(CopyOne, false);
  g_copying = nullptr;
  if (!copying.copied) return 0;
  if (!OpenClipboardWaiting(g_browser.window ? g_browser.window : g_browser.list)) return 0;
  const std::string& text = copying.text;
  const std::string& references = copying.references;
  const std::string& links = copying.links;
  const int copied = copying.copied;
  // Other programs get at most kClipboardTextLimit bytes of text; a paste
  // here takes the whole copy kept below.
  const size_t textBlock = std::min(text.size() + 1, kClipboardTextLimit);
  EmptyClipboard();
  bool placed = PutBlock(CF_TEXT, text, textBlock);
  placed = PutBlock(RegisterClipboardFormatA("500_MESSAGE"), references) && placed;
  placed = PutBlock(RegisterClipboardFormatA("500_MESSAGE_LINK"), links) && placed;
  CloseClipboard();
  KeepMessageCopy(text, references);
  if (!cut) return copied;
  MarkCut(copying, textBlock - 1, placed);
  if (g_browser.list) InvalidateRect(g_browser.list, nullptr, FALSE);
  g_topicOpenHooks.updateFolderView();
  return copied;
}

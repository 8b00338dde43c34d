// Forwarding the selected messages in a new mail: their displays are built
// in a hidden view of their own, so the message on show stays as it is.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/thread_list.h"
#include "compose/compose.h"
#include "compose/message_view.h"
#include "core/folder_names.h"
#include "core/lines.h"
#include "msgbase/conf_list.h"
#include "msgbase/message_ops.h"
#include "msgbase/topic_open.h"
#include "wrx/wrx.h"

namespace {

// One forward at a time: its hidden host and the messages it carries.
HWND g_forwardHost = nullptr;
std::vector<long> g_forwardNumbers;

void CollectForForward(bool, int indexSlot, int) {
  if (auto* rec = static_cast<MsgIndexRec*>(LogCva.At(indexSlot))) g_forwardNumbers.push_back(rec->number);
}

// A fresh, empty view in a window nobody sees.
HWND ForwardDocument() {
  if (!IsWindow(g_forwardHost))
    g_forwardHost = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 640, 480, g_shell.frame, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
  if (!g_forwardHost) return nullptr;
  if (HWND old = GetWindow(g_forwardHost, GW_CHILD)) DestroyWindow(old);
  return ResetMessageView(g_forwardHost);
}

}  // namespace

int ForwardSelected() {
  // The hidden document is built as the view is: during the view's build it
  // would stay empty, so the command waits for that build to end.
  if (RunAfterViewBuild([] { ForwardSelected(); })) return 0;
  if (!g_browser.open || !g_topic.log) return 0;
  g_forwardNumbers.clear();
  ApplyToSelection(CollectForForward, GetKeyState(VK_CONTROL) < 0);
  const std::vector<long> numbers = g_forwardNumbers;
  g_forwardNumbers.clear();
  if (numbers.empty()) return 0;

  // The view's own saved attachments stay its own.
  const SavedNames shownSaved = g_savedNames;
  HWND document = ForwardDocument();
  if (!document) {
    g_savedNames = shownSaved;
    return 0;
  }
  char subject[200] = "";
  GetHeaderField(numbers.front(), "Subject", subject, 197, false);
  const std::string title = std::string("FW: ") + subject;
  HWND editor = NewMailTo(title.c_str(), nullptr);

  const char* folder = g_topic.openName;
  const bool dvn = sameservice(folder, "dvn");
  const bool ownHeader = MessagesHaveOwnHeader(folder);
  int built = 0;
  for (long number : numbers) {
    if (!scanmsg(number)) continue;  // unreadable: skipped
    BuildMessageDisplay(document, dvn, ownHeader, number, true, false);
    ++built;
  }
  g_savedNames = shownSaved;

  WrxFieldRec field{};
  field.size = sizeof field;
  const long lines = GetWrxField(document, &field) ? field.lineCount : 0;
  // The whole document: its last line to its end (columns are clamped).
  if (lines > 0) SelectWrxText(document, 0, 0, lines - 1, 0x7fffffff, 0);
  if (char* text = lines > 0 ? GetWrxSelText(document) : nullptr) {
    if (!editor || !IsWindow(editor)) editor = ActiveEditorWindow();
    if (editor && IsWindow(editor)) {
      EditorInsertText(editor, CrLfLines(text).c_str(), true);
      EditorCaretToTop(editor);
    }
    WrxMemFree(text);
  }
  DestroyWindow(document);
  return built;
}

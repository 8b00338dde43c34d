/*
 * Drives the program from inside its own process for the scripted tests. The helpers read and set
 * the program's globals (g_app, g_browser, g_mbw, g_shell, g_topic) and post window messages the
 * way a user's clicks and keys would arrive. OpenFolder, ClickAndEnterFolderRow and FocusAsClicked
 * wait by TurnUntil until the program's state shows the step took effect. PressKeyIn sends its
 * keys only after FocusAsClicked has put the keyboard in the target window. ImportIntoDemo borrows
 * g_app.dataDir only while it queues the file, then clears it again.
 */
#include "tests/support/frame_steps.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/mbw.h"
#include "core/appstate.h"
#include "msgbase/import_queue.h"
#include "msgbase/topic_open.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/process.h"
#include "wrx/wrx.h"

namespace framescript {

std::string ImportIntoDemo(const char* import32Exe, const std::string& data, const char* service,
                           const std::string& fileName, const std::string& text) {
  // The queue entry names the file's full path, so the file is written first; a failed write
  // returns before g_app.dataDir is touched.
  if (!testfs::WriteWholeFile(data + fileName, text)) return "writing " + data + fileName;
  // The queue lies in the data directory the program state names.
  lstrcpynA(g_app.dataDir, data.c_str(), sizeof g_app.dataDir);
  const bool queued = QueueImport(service, (data + fileName).c_str(), "messages", 0);
  // Emptied right after queueing, whatever the result, so the borrowed directory does not stay in
  // the program state.
  g_app.dataDir[0] = 0;
  if (!queued) return "queueing " + fileName + " for " + service;
  // The import program gets the data directory as its only argument and runs to its end. Only
  // whether it started is checked, not its exit code.
  const testproc::Exit exit = testproc::Run(import32Exe, "import32.exe \"" + data + "\"");
  if (!exit.started) return exit.error;
  return "";
}

void OpenFolder(const char* name) {
  SwitchTopic(name);
  // All three must hold: the browser open, its list present, and the open topic named as asked
  // (ignoring case). A switch still under way, or one that landed on another folder, keeps the
  // wait going.
  ASSERT_TRUE(TurnUntil([&] { return g_browser.open && g_browser.list && lstrcmpiA(g_topic.openName, name) == 0; },
                        30000))
      << name;
  Turns(5);
}

void ClickAndEnterFolderRow(const char* folder) {
  // A fill answers messages between its rows and puts back the row it had
  // when it is done, which would take the click's selection away.
  ASSERT_TRUE(TurnUntil([] { return !g_mbw.filling; }, 30000)) << "the MessageBase window's list is still filling";
  int row = -1;
  std::string seen;
  // The loop stops at the first row whose folder matches without regard to case. Every row read up
  // to then is kept in seen, joined by "; ", for the failure message.
  const int rows = static_cast<int>(SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < rows && row < 0; ++i) {
    const std::string text = MbwRowFolder(i);
    seen += text + "; ";
    if (lstrcmpiA(text.c_str(), folder) == 0) row = i;
  }
  ASSERT_GE(row, 0) << folder << " in the MessageBase window: " << seen;
  // Scrolling the row to the top puts its item rectangle inside the list's client area, so the
  // posted click's coordinates land on it.
  SendMessageA(g_mbw.list, LB_SETTOPINDEX, row, 0);
  RECT r = {};
  SendMessageA(g_mbw.list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
  // The click goes 40 pixels in from the row's left edge, halfway down it; a row with top 32 and
  // bottom 48 gets y 40.
  const LPARAM at = MAKELPARAM(r.left + 40, (r.top + r.bottom) / 2);
  PostMessageA(g_mbw.list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(g_mbw.list, WM_LBUTTONUP, 0, at);
  // The turns let the list handle the click's selection before Enter arrives.
  Turns(3);
  PostMessageA(g_mbw.list, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageA(g_mbw.list, WM_KEYUP, VK_RETURN, 0);
}

namespace {
// The MDI child the window lies in (the window itself for a child), or null.
HWND MdiChildOf(HWND window) {
  // Walks up the parent chain to the window whose parent is the MDI client. A window outside the
  // client, or a null one, yields null.
  for (HWND w = window; w; w = GetParent(w))
    if (GetParent(w) == g_shell.mdiClient) return w;
  return nullptr;
}
}  // namespace

void FocusAsClicked(HWND window) {
  // A click in a browser pane is what the browser gives the keyboard back to
  // when it is activated again.
  if (window && (window == g_browser.view || window == g_browser.list)) RememberBrowserFocus(window);
  const HWND child = MdiChildOf(window);
  // Each failing check redoes all three steps: frame to the foreground, the child activated when
  // another is active, then the focus set. A window the program opens meanwhile can take the
  // activation again, so the steps repeat until the check holds.
  ASSERT_TRUE(TurnUntil([&] {
    const HWND active = reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0));
    // For a window outside any MDI child only the focus is checked.
    if (GetFocus() == window && (!child || active == child)) return true;
    SetForegroundWindow(g_shell.frame);
    if (child && active != child) SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    SetFocus(window);
    return false;
  })) << "the window never got the focus";
}

void PressKeyIn(HWND window, int key) {
  // When the focus never arrives, the fatal failure ends the call here, before any key is posted.
  ASSERT_NO_FATAL_FAILURE(FocusAsClicked(window));
  PostMessageA(window, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
  PostMessageA(window, WM_KEYUP, static_cast<WPARAM>(key), 0);
}

std::string LongWalkMail(long number) {
  std::string body = "From: erin@example.org\r\nTo: demo@example.org\r\nSubject: The long walk\r\n\r\n";
  for (int line = 1; line <= 120; ++line) body += "Stage " + std::to_string(line) + " of the long walk.\r\n";
  // The size in parentheses is the body's byte count taken after the loop: 72 for the headers and
  // the blank line, plus 3372 for the 120 lines, giving 3444. The closing CRLF added afterwards is
  // not counted.
  return ">>>mail/demo " + std::to_string(number) + " erin(" + std::to_string(body.size()) + ") 01Dec26 10:00\r\n" +
         body + "\r\n";
}

long ViewFirstLine() {
  WrxFieldRec field{};
  field.size = sizeof field;
  // The record's size is filled in before the call. With no view, or when GetWrxField fails, the
  // result is -1.
  return g_browser.view && GetWrxField(g_browser.view, &field) ? field.firstLine : -1;
}

}  // namespace framescript

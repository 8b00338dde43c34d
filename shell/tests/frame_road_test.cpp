// The frame's commands as a user reaches them. The whole program runs in this
// process on a demo data directory (RunProgram, its own message loop); a
// script on a fiber of its own posts menu commands, toolbar clicks and keys
// between the loop's turns, so every input goes through GetMessage, the
// accelerator tables and the frame, as a user's would. With the browser, the
// MessageBase window and an editor each active, every command of the table is
// enabled exactly when its owner is built and reaches it by every way it has;
// a command whose owner is not built is grey and refused with a status text.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/maintenance_ops.h"
#include "app/subscribe_ops.h"
#include "app/online_ops.h"
#include "app/compose_ops.h"
#include "app/browser_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "browser/browser_state.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/topic_open.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "shell/status_bar.h"
#include "shell/toolbar.h"
#include "shell/window_classes.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"

namespace {

using testwin::WindowsPath;

using framescript::Turn;
using framescript::Turns;
using framescript::TurnUntil;

// --- What the user would see and what reached the owners. ---

std::vector<std::string>& g_boxes = testwin::RecordedBoxes();

std::vector<std::string> g_statusTexts;
void (*g_programStatusText)(const char*) = nullptr;
void RecordStatusText(const char* text) {
  if (text && *text) g_statusTexts.push_back(text);
  g_programStatusText(text);
}
bool StatusSaid(const char* part) {
  for (const std::string& text : g_statusTexts)
    if (text.find(part) != std::string::npos) return true;
  return false;
}

std::vector<int> g_reached;
void Reached() { g_reached.push_back(CurrentCommand()); }

// The editor window's commands: recorded and swallowed, so nothing is queued;
// Undo goes on to the editor, and what it left in the focused field is noted.
constexpr int kUndo = 1240;
WNDPROC g_editorProc = nullptr;
std::vector<std::string> g_afterUndo;
LRESULT CALLBACK EditorRecorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && lParam == 0 && LOWORD(wParam) >= 1000) {
    g_reached.push_back(LOWORD(wParam));
    if (LOWORD(wParam) != kUndo) return 0;
    LRESULT result = CallWindowProcA(g_editorProc, window, message, wParam, lParam);
    char text[256] = "";
    GetWindowTextA(GetFocus(), text, sizeof text);
    g_afterUndo.push_back(text);
    return result;
  }
  return CallWindowProcA(g_editorProc, window, message, wParam, lParam);
}

// The owners' operations replaced by recorders once the windows are open, so
// reaching them is seen and has no effect of its own; a member left as the
// program installed it (or as its default) keeps its state.
void RecordOwners() {
  g_composeOps.ReplyToMessage = [](const char*) { Reached(); };
  g_composeOps.NewMessage = [](const char*) { Reached(); };
  g_composeOps.ReplyByMail = [](const char*) { Reached(); };
  g_browserOps.MarkReadCommand = [] { Reached(); };
  g_browserOps.MarkUnreadCmd = [] { Reached(); };
  g_browserOps.MarkUnreadLockCmd = [] { Reached(); };
  g_browserOps.MarkBookmarkCmd = [] { Reached(); };
  g_browserOps.MarkIgnoreCmd = [] { Reached(); };
  g_browserOps.MarkKeepCmd = [] { Reached(); };
  g_browserOps.MarkDeleteCmd = [] { Reached(); };
  g_topicOpenHooks.nextNewMessage = [] { Reached(); };
  g_browserOps.SelectMessageAt = [](int) { Reached(); };
  g_browserOps.GotoMessage = [] { Reached(); };
  g_browserOps.CopyCommandAlt = [] { Reached(); };
  g_browserOps.ForwardSelected = [] { Reached(); };
  g_maintenanceOps.DoDelResign = [] { Reached(); };
  g_composeOps.SignatureDialog = [] { Reached(); };
  g_browserOps.MarkAllRead = [](int) { Reached(); };
  g_browserOps.DoFind = [] { Reached(); };
  g_onlineOps.OpenConnectWindow = [](int) { Reached(); };
  g_onlineOps.ReconstructService = [](int) { Reached(); };
  g_subscribeOps.QueueFileDownload = [](const char*, const char*) { Reached(); };
  g_browserOps.RunFile = [] { Reached(); };
  g_subscribeOps.OpenModerateFileList = [](const char*) { Reached(); };
  g_subscribeOps.OpenResumesWindow = [] { Reached(); };
  g_subscribeOps.MarkSelForJoining = [] { Reached(); };
  g_subscribeOps.ShowResume = [] { Reached(); };
  g_subscribeOps.RequestLibraryList = [](const char*, int) { Reached(); };
}

bool MenuEnabled(int id) {
  HMENU menu = GetMenu(g_shell.frame);
  UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
  return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}
bool InMenu(int id) { return GetMenuState(GetMenu(g_shell.frame), id, MF_BYCOMMAND) != static_cast<UINT>(-1); }

const ToolbarButton* Button(int id) {
  for (const ToolbarButton* b = g_toolbarRows; b && b->id; ++b)
    if (b->id == id) return b;
  return nullptr;
}

HWND ActiveChildWindow() { return reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0)); }

HWND ChildOfClass(const char* className) { return FindWindowExA(g_shell.mdiClient, nullptr, className, nullptr); }

// As the user clicks a window's title: it becomes the active child; then the
// menu bar is opened, which sets every command's state.
void Activate(HWND child) {
  SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
  Turns(3);
  SendMessageA(g_shell.frame, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(g_shell.frame)), 0);
}

// A user waits for the program to finish what it is doing (a poll re-reading
// the folder list, say): the frame takes no command meanwhile.
void WaitUntilIdle() {
  TurnUntil([] { return g_frame.idle && !IsRefreshing(); }, 5000);
}

// Lets the program take what was posted: until an owner is reached (or a
// while, for a refused command), then a little more to see any second call.
void WaitForOwner() {
  TurnUntil([] { return !g_reached.empty(); }, 1500);
  Turns(3);
}

// A key pressed in the window that has the focus, with Ctrl or Shift held.
void PressKey(UINT key, bool control, bool shift) {
  WaitUntilIdle();
  BYTE keys[256];
  GetKeyboardState(keys);
  BYTE saved[256];
  std::memcpy(saved, keys, sizeof keys);
  if (control) keys[VK_CONTROL] = 0x80;
  if (shift) keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  HWND focus = GetFocus();
  PostMessageA(focus ? focus : g_shell.frame, WM_KEYDOWN, key, 1);
  PostMessageA(focus ? focus : g_shell.frame, WM_KEYUP, key, 0xC0000001);
  // The key state must hold until the loop has translated the key.
  WaitForOwner();
  SetKeyboardState(saved);
}

void ClickButton(const ToolbarButton* b) {
  WaitUntilIdle();
  const int x = (b->rect.left + b->rect.right) / 2, y = (b->rect.top + b->rect.bottom) / 2;
  PostMessageA(g_shell.toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageA(g_shell.toolbar, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  WaitForOwner();
}

enum class Window { Browser, MessageBase, Editor };
enum class Owner { Built, NotBuilt };
struct CommandCase {
  Window window;
  int id;
  UINT key;  // 0: no key of its own in that window
  bool control, shift;
  Owner owner;
  const char* name;
};

// From the command states: the commands each window enables, their keys, and
// whether the part that owns them exists yet.
const CommandCase kCases[] = {
    {Window::Browser, 1134, 'R', false, false, Owner::Built, "Reply to Message"},
    {Window::Browser, 1205, 'S', false, false, Owner::Built, "Post New Message"},
    {Window::Browser, 1729, 'E', false, false, Owner::Built, "Mail Reply"},
    {Window::Browser, 1174, VK_SPACE, false, false, Owner::Built, "Mark Read"},
    {Window::Browser, 1176, 'U', false, false, Owner::Built, "Mark Unread"},
    {Window::Browser, 1872, 'L', false, false, Owner::Built, "Lock Unread"},
    {Window::Browser, 1219, 'B', false, false, Owner::Built, "Bookmark"},
    {Window::Browser, 1225, 'I', false, false, Owner::Built, "Ignore"},
    {Window::Browser, 1224, 'K', false, false, Owner::Built, "Keep"},
    {Window::Browser, 1223, 'D', false, false, Owner::Built, "Delete"},
    {Window::Browser, 1182, VK_RETURN, false, false, Owner::Built, "Next Unread Message"},
    {Window::Browser, 1158, 'G', true, false, Owner::Built, "Goto Message"},
    {Window::Browser, 1316, 'X', true, false, Owner::Built, "Cut"},
    {Window::Browser, 1717, 0, false, false, Owner::Built, "Forward by Mail"},
    {Window::Browser, 1148, VK_F3, false, true, Owner::Built, "Find"},
    {Window::Browser, 1172, 0, false, false, Owner::Built, "Mark as Read"},
    {Window::Browser, 1103, 'T', true, false, Owner::Built, "Connect"},
    {Window::Browser, 1196, 0, false, false, Owner::Built, "Reconstruct Service"},
    {Window::MessageBase, 1205, 0, false, false, Owner::Built, "Post New Message"},
    {Window::MessageBase, 1198, 0, false, false, Owner::Built, "Delete/Resign"},
    {Window::MessageBase, 1215, 0, false, false, Owner::Built, "My Signatures"},
    {Window::MessageBase, 1172, 0, false, false, Owner::Built, "Mark as Read"},
    {Window::MessageBase, 1148, VK_F3, false, true, Owner::Built, "Find"},
    {Window::MessageBase, 1103, 'T', true, false, Owner::Built, "Connect"},
    {Window::MessageBase, 1196, 0, false, false, Owner::Built, "Reconstruct Service"},
    {Window::Editor, 1315, 0, false, false, Owner::Built, "editor command 1315"},
    {Window::Editor, 1120, 0, false, false, Owner::Built, "editor command 1120"},
    {Window::Editor, 1166, 0, false, false, Owner::Built, "editor command 1166"},
    {Window::Editor, 1312, 0, false, false, Owner::Built, "editor command 1312"},
    {Window::Editor, 1449, 0, false, false, Owner::Built, "editor command 1449"},
    {Window::Editor, kUndo, 'Z', true, false, Owner::Built, "Undo"},
};

struct Windows {
  HWND browser, messageBase, editor;
  HWND Of(Window w) const { return w == Window::Browser ? browser : w == Window::MessageBase ? messageBase : editor; }
};

// Each way a command can be given, and whether it reached its owner once.
void CheckCase(const CommandCase& c, const Windows& windows) {
  SCOPED_TRACE(c.name);
  HWND window = windows.Of(c.window);
  if (ActiveChildWindow() != window) Activate(window);
  ASSERT_EQ(ActiveChildWindow(), window);
  const bool built = c.owner == Owner::Built;
  if (InMenu(c.id)) {
    EXPECT_EQ(MenuEnabled(c.id), built) << "menu item " << c.id;
  }
  const ToolbarButton* button = Button(c.id);
  if (button) {
    EXPECT_EQ(button->enabled != 0, built) << "toolbar button " << c.id;
  }

  // The menu bar's WM_COMMAND.
  WaitUntilIdle();
  g_reached.clear();
  g_statusTexts.clear();
  PostMessageA(g_shell.frame, WM_COMMAND, c.id, 0);
  WaitForOwner();
  if (built) {
    EXPECT_EQ(g_reached, std::vector<int>{c.id}) << "the menu command reaches its owner";
  } else {
    EXPECT_TRUE(g_reached.empty());
    EXPECT_TRUE(StatusSaid("not available")) << "a command whose owner is not built says so";
  }

  if (button && built) {
    g_reached.clear();
    ClickButton(button);
    EXPECT_EQ(g_reached, std::vector<int>{c.id}) << "the toolbar button reaches its owner";
  }

  if (c.key) {
    // The key goes to the window of the active child that has the focus.
    if (c.window == Window::Browser && g_browser.list) SetFocus(g_browser.list);
    g_reached.clear();
    PressKey(c.key, c.control, c.shift);
    char focus[64] = "";
    GetClassNameA(GetFocus(), focus, sizeof focus);
    if (built) {
      EXPECT_EQ(g_reached, std::vector<int>{c.id}) << "the key reaches the owner from " << focus;
    } else {
      EXPECT_TRUE(g_reached.empty()) << "a refused key runs nothing";
    }
  }
}

// Start-up opened the demo's folder in the browser beside the MessageBase
// window. The demo's urgent message would pop a note over the windows at a
// moment of its own: notes off, and any shown closed, as a user would.
bool StartedWithoutNotes() {
  if (!TurnUntil([] { return g_browser.open && ChildOfClass("Lindle Cask") && ChildOfClass("Old Harl"); }))
    return false;
  g_user.showPostIts = 0;
  while (HWND note = ChildOfClass("Thrimby Bitter")) {
    SendMessageA(note, WM_CLOSE, 0, 0);
    if (IsWindow(note)) break;
  }
  return true;
}

void CommandScript() {
  ASSERT_TRUE(StartedWithoutNotes()) << "the browser and the MessageBase window open at start-up";
  // The user writes a new mail, which opens an editor.
  PostMessageA(g_shell.frame, WM_COMMAND, 1168, 0);
  ASSERT_TRUE(TurnUntil([] { return ChildOfClass("Bramblewick") != nullptr; })) << "New Mail opens an editor";
  Windows windows = {ChildOfClass("Lindle Cask"), ChildOfClass("Old Harl"), ChildOfClass("Bramblewick")};
  g_editorProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(windows.editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditorRecorder)));

  // Which window the frame sees as active follows the user's choice.
  struct {
    HWND window;
    ActiveChild kind;
  } kinds[] = {{windows.browser, ActiveChild::Browser},
               {windows.messageBase, ActiveChild::MessageBase},
               {windows.editor, ActiveChild::Editor}};
  for (const auto& k : kinds) {
    Activate(k.window);
    EXPECT_EQ(g_shellOps.ActiveChildKind(), k.kind);
    EXPECT_EQ(g_shellOps.WindowOf(k.kind), k.window);
  }

  // Undo follows the editor's field, not the browser's history behind it:
  // nothing typed, nothing to undo; a character typed, Undo offered.
  Activate(windows.editor);
  EXPECT_FALSE(MenuEnabled(kUndo)) << "a fresh editor has nothing to undo";
  ASSERT_TRUE(Button(kUndo));
  EXPECT_FALSE(Button(kUndo)->enabled);
  HWND field = GetFocus();
  ASSERT_TRUE(field && IsChild(windows.editor, field)) << "the new mail's first field has the focus";
  PostMessageA(field, WM_CHAR, 'x', 1);
  ASSERT_TRUE(TurnUntil([field] { return GetWindowTextLengthA(field) == 1; })) << "the character is typed";
  Activate(windows.editor);
  EXPECT_TRUE(MenuEnabled(kUndo));
  EXPECT_TRUE(Button(kUndo)->enabled);

  RecordOwners();
  g_programStatusText = g_ui.setStatusText;
  g_ui.setStatusText = RecordStatusText;
  // A message is selected, as after a click in the list.
  Activate(windows.browser);
  ASSERT_GT(g_browser.currentMessage, 0);
  for (const CommandCase& c : kCases) CheckCase(c, windows);
  // Menu, toolbar and key each undid the last change of the field: the
  // typing, then that undo, then again the typing.
  EXPECT_EQ(g_afterUndo, (std::vector<std::string>{"", "x", ""}));

  std::string shot = testwin::ScreenshotDirectory() + "frame_road.png";
  Activate(windows.browser);
  testwin::SaveWindowPng(g_shell.frame, shot);

  g_ui.setStatusText = g_programStatusText;
  // The editor is left without queuing anything: it was changed, so closing
  // it asks first, and the user lets the text go.
  SetWindowLongPtrA(windows.editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_editorProc));
  g_boxes.clear();
  g_ui.messageBox = testwin::BoxRecorder(IDYES);
  PostMessageA(windows.editor, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(TurnUntil([&windows] { return !IsWindow(windows.editor); })) << "the editor closes";
  EXPECT_TRUE(testwin::BoxSaid("Text will be lost")) << "the changed editor asked first";
  g_boxes.clear();
  g_ui.messageBox = testwin::BoxRecorder(IDNO);
}

// A Quorl conference's file library, from the menu, the buttons the user put
// on the toolbar, and Ctrl+R for the resumes.
const CommandCase kLibraryCases[] = {
    {Window::Browser, 1140, 0, false, false, Owner::Built, "Download File"},
    {Window::Browser, 1141, 0, false, false, Owner::Built, "Run"},
    {Window::Browser, 1177, 0, false, false, Owner::Built, "Moderate File List"},
    {Window::Browser, 1200, 'R', true, false, Owner::Built, "Resumes"},
    {Window::Browser, 1203, 0, false, false, Owner::Built, "Join Unlisted"},
    {Window::Browser, 1487, 0, false, false, Owner::Built, "My Resume"},
    {Window::Browser, 1766, 0, false, false, Owner::Built, "Request Library List"},
};

void LibraryCommandScript() {
  ASSERT_TRUE(StartedWithoutNotes()) << "the browser and the MessageBase window open at start-up";
  for (const int id : {1140, 1141, 1177, 1200, 1203, 1487, 1766})
    EXPECT_TRUE(Button(id)) << "the user's toolbar has " << id;
  RecordOwners();
  // The demo user moderates the conference, as its moderators' list would say.
  g_browserOps.CanModerateTopic = [] { return true; };
  g_programStatusText = g_ui.setStatusText;
  g_ui.setStatusText = RecordStatusText;
  Windows windows = {ChildOfClass("Lindle Cask"), ChildOfClass("Old Harl"), nullptr};
  Activate(windows.browser);
  ASSERT_GT(g_browser.currentMessage, 0);
  for (const CommandCase& c : kLibraryCases) CheckCase(c, windows);
  testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "frame_road_library.png");
  g_ui.setStatusText = g_programStatusText;
}

class FrameRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string failed = framescript::MakeDemoBesideProgram(MKDEMO_EXE, IMPORT32_EXE, &data_);
    ASSERT_TRUE(failed.empty()) << failed;
  }
  std::string data_;
};

TEST_F(FrameRoad, CommandsReachTheActiveWindowByMenuToolbarAndKey) {
  // The user added Undo to the toolbar's usual buttons.
  char buttons[TOOLBAR_BUTTONS_VALUE_MAX + 1];
  FormatToolbarButtons(kDefaultToolbarButtons, buttons, sizeof buttons);
  ASSERT_TRUE(WritePrivateProfileStringA("Tools", "Buttons", (std::string(buttons) + " 1240").c_str(),
                                         (data_ + "demo.ini").c_str()));
  g_ui.messageBox = testwin::BoxRecorder(IDNO);
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP /go=pl:notes/demo", CommandScript))
      << "the program ended before the script did";
  for (const std::string& box : g_boxes) ADD_FAILURE() << "unexpected box: " << box;
}

}  // namespace

TEST_F(FrameRoad, FileLibraryCommandsReachTheirOwnersByMenuToolbarAndKey) {
  // The user put the library commands on the toolbar.
  ASSERT_TRUE(WritePrivateProfileStringA("Tools", "Buttons", "1140 1141 1177 1200 1203 1487 1766",
                                         (data_ + "demo.ini").c_str()));
  g_ui.messageBox = testwin::BoxRecorder(IDNO);
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP /go=pl:quorl:chat/general", LibraryCommandScript))
      << "the program ended before the script did";
  for (const std::string& box : g_boxes) ADD_FAILURE() << "unexpected box: " << box;
}

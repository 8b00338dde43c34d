// Rough edges a first user meets, reached as the user reaches them: the whole
// program runs in this process on a demo (see frame_script.h), the script
// posts the menu commands, clicks and typed characters between the loop's
// turns, and reads what the user would see and what lands in the files.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands_hooks.h"
#include "app/shell_state.h"
#include "compose/editor_internal.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "resources/command_ids.h"
#include "resources/options_ids.h"
#include "shell/frame.h"
#include "shell/postits.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

std::vector<std::string> g_boxes;
int RecordBox(HWND, const char* text, const char*, UINT) {
  g_boxes.push_back(text);
  return IDOK;
}

std::string Text(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string IniValue(const char* file, const char* section, const char* key) {
  char value[256] = "";
  GetPrivateProfileStringA(section, key, "<none>", value, sizeof value,
                           (std::string(g_app.dataDir) + file).c_str());
  return value;
}

BOOL CALLBACK FindMenuWindow(HWND window, LPARAM found) {
  char name[32] = "";
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) == "#32768" && IsWindowVisible(window)) *reinterpret_cast<HWND*>(found) = window;
  return TRUE;
}

// The state of one item of the pop-up a right click in the window opens,
// read while its loop runs; the pop-up is then closed unchosen. -1 when no
// pop-up showed.
int PopupItemState(HWND window, UINT id) {
  RECT r{};
  GetClientRect(window, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  PostMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, at);
  PostMessageA(window, WM_RBUTTONUP, 0, at);
  HWND popup = nullptr;
  TurnUntil(
      [&popup] {
        EnumWindows(FindMenuWindow, reinterpret_cast<LPARAM>(&popup));
        return popup != nullptr;
      },
      5000);
  if (!popup) return -1;
  HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
  const int state = menu ? static_cast<int>(GetMenuState(menu, id, MF_BYCOMMAND)) : -1;
  EndMenu();
  Turns(3);
  return state;
}

void PutClipboardText(const char* text) {
  ASSERT_TRUE(OpenClipboard(g_shell.frame));
  EmptyClipboard();
  if (text) {
    const size_t size = strlen(text) + 1;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(GlobalLock(memory), text, size);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
  }
  CloseClipboard();
}

// New Mail, then a right click in the body: Paste as Quoted is offered only
// while the clipboard holds text, as Paste is.
void PasteAsQuotedScript() {
  PostMessageA(g_shell.frame, WM_COMMAND, 1168, 0);
  HWND editor = nullptr;
  ASSERT_TRUE(TurnUntil([&editor] { return (editor = g_commandHooks.ActiveEditorWindow()) != nullptr; }))
      << "New Mail opens an editor";
  HWND body = EditorStateOf(editor)->bodyEdit;
  PutClipboardText(nullptr);
  int state = PopupItemState(body, IDM_PASTE_AS_QUOTED);
  ASSERT_NE(state, -1) << "the body's pop-up";
  EXPECT_TRUE(state & MF_GRAYED) << "nothing to quote with an empty clipboard";
  PutClipboardText("Quoted words");
  state = PopupItemState(body, IDM_PASTE_AS_QUOTED);
  EXPECT_FALSE(state & MF_GRAYED) << "text on the clipboard";
  PutClipboardText(nullptr);
  SendMessageA(editor, WM_SYSCOMMAND, SC_CLOSE, 0);
  Turns(5);
}

// Proxy Setup: the port takes a number a port can have; typed digits beyond
// it do not reach the settings.
void ProxyPortScript() {
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_PROXY_SETUP, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(TurnUntil([&dialog] {
    dialog = FindWindowA("#32770", "Proxy Setup");
    return dialog && IsWindowVisible(dialog);
  })) << "Proxy Setup opens";
  HWND type = GetDlgItem(dialog, IDC_PROXY_TYPE);
  SendMessageA(type, CB_SETCURSEL, 1, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PROXY_TYPE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(type));
  HWND port = GetDlgItem(dialog, IDC_PROXY_PORT);
  SetFocus(port);
  SendMessageA(port, EM_SETSEL, 0, -1);
  for (char c : std::string("80808080x")) PostMessageA(port, WM_CHAR, static_cast<WPARAM>(c), 1);
  Turns(5);
  const std::string typed = Text(port);
  EXPECT_LE(typed.size(), 5u) << typed;
  EXPECT_EQ(typed.find('x'), std::string::npos) << "a port has digits only";
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  Turns(5);
  EXPECT_TRUE(IsWindow(dialog)) << "OK keeps the dialog while the port is out of range";
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "The port number must be between 1 and 65535.");
  g_boxes.clear();
  EXPECT_EQ(IniValue("fenwold.ini", "Main", "Proxy Port"), "<none>");
  SetWindowTextA(port, "8081");
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(TurnUntil([dialog] { return !IsWindow(dialog); })) << "a port in range closes the dialog";
  EXPECT_EQ(IniValue("fenwold.ini", "Main", "Proxy Port"), "8081");
  EXPECT_TRUE(g_boxes.empty());
}

void Script() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  PollPostits();
  Turns(3);
  g_ui.messageBox = RecordBox;
  PasteAsQuotedScript();
  ProxyPortScript();
  g_ui = kDefaultUiSeams;
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class FirstUser : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string failed = framescript::MakeDemoBesideProgram(MKDEMO_EXE, IMPORT32_EXE, &data_);
    ASSERT_TRUE(failed.empty()) << failed;
  }
  std::string data_;
};

TEST_F(FirstUser, EditorPopupAndProxyPort) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace

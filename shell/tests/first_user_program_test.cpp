// Rough edges a first user meets, reached as the user reaches them: the whole
// program runs in this process on a demo (see frame_script.h), the script
// posts the menu commands, clicks and typed characters between the loop's
// turns, and reads what the user would see and what lands in the files.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/compose_ops.h"
#include "app/shell_state.h"
#include "compose/editor_internal.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "resources/command_ids.h"
#include "resources/options_ids.h"
#include "resources/shell_ids.h"
#include "shell/frame.h"
#include "shell/postits.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

std::vector<std::string>& g_boxes = testwin::RecordedBoxes();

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

// What of a window's texts does not fit: each shown static text, button,
// check box and group box of the window measured with its own font against
// its own rectangle, each control against the window's inside, and push
// buttons that touch. One line a fault, naming the control.
std::vector<std::string> Misfits(HWND window, const std::string& where) {
  std::vector<std::string> faults;
  RECT inside{};
  GetClientRect(window, &inside);
  std::vector<std::pair<HWND, RECT>> buttons;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE)) continue;
    char cls[64] = "";
    GetClassNameA(child, cls, sizeof cls);
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    const std::string text = Text(child);
    const std::string name = where + ": " + cls + " " + std::to_string(GetDlgCtrlID(child)) + " \"" + text + "\"";
    if (r.left < inside.left || r.top < inside.top || r.right > inside.right || r.bottom > inside.bottom)
      faults.push_back(name + " reaches past the window");
    const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
    const bool isStatic = lstrcmpiA(cls, "Static") == 0, isButton = lstrcmpiA(cls, "Button") == 0;
    if ((!isStatic && !isButton) || text.empty()) continue;
    RECT client{};
    GetClientRect(child, &client);
    HDC dc = GetDC(child);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0)));
    // The room the control leaves its text, and whether the text wraps there.
    int room = client.right, roomHeight = client.bottom;
    bool wraps = false;
    UINT prefix = 0;
    if (isStatic) {
      const DWORD type = style & SS_TYPEMASK;
      if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE) {
        SelectObject(dc, old);
        ReleaseDC(child, dc);
        continue;
      }
      wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
      if (style & SS_NOPREFIX) prefix = DT_NOPREFIX;
    } else {
      const DWORD type = style & BS_TYPEMASK;
      wraps = (style & BS_MULTILINE) != 0;
      if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE)) {
        room -= 8;
        roomHeight -= 4;
      } else if (type == BS_GROUPBOX) {
        room -= 12;
        roomHeight = client.bottom;
        wraps = false;
      } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                 type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE) {
        room -= 17;
      } else {
        SelectObject(dc, old);
        ReleaseDC(child, dc);
        continue;
      }
    }
    RECT need = {0, 0, room, 0};
    DrawTextA(dc, text.c_str(), -1, &need,
              DT_CALCRECT | DT_EXPANDTABS | prefix | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(child, dc);
    if (need.right > room) faults.push_back(name + " needs " + std::to_string(need.right) + " wide, has " + std::to_string(room));
    else if (need.bottom > roomHeight && !(isButton && (style & BS_TYPEMASK) == BS_GROUPBOX))
      faults.push_back(name + " needs " + std::to_string(need.bottom) + " high, has " + std::to_string(roomHeight));
    const DWORD type = style & BS_TYPEMASK;
    if (isButton && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE))) {
      for (const auto& other : buttons) {
        RECT apart = other.second, meet{};
        InflateRect(&apart, 1, 1);
        if (IntersectRect(&meet, &apart, &r))
          faults.push_back(name + " touches button " + std::to_string(GetDlgCtrlID(other.first)));
      }
      buttons.push_back({child, r});
    }
  }
  return faults;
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
  ASSERT_TRUE(TurnUntil([&editor] { return (editor = g_composeOps.ActiveEditorWindow()) != nullptr; }))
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

INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

BOOL CALLBACK CollectDialog(HMODULE, LPCSTR, LPSTR name, LONG_PTR found) {
  auto* names = reinterpret_cast<std::vector<std::string>*>(found);
  names->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<UINT_PTR>(name)) : std::string(name));
  return TRUE;
}

// Every dialog of the program's resources made as its template stands,
// hidden and without its procedure, with the program's window classes
// registered; a control whose class needs more than its template is left
// out rather than failing the dialog.
void DialogsFitScript() {
  HMODULE module = GetModuleHandleA(nullptr);
  std::vector<std::string> names;
  EnumResourceNamesA(module, MAKEINTRESOURCEA(5), CollectDialog, reinterpret_cast<LONG_PTR>(&names));
  ASSERT_GT(names.size(), 50u);
  std::vector<std::string> faults;
  for (const std::string& name : names) {
    HRSRC found = FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(5));
    ASSERT_TRUE(found) << name;
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    std::vector<BYTE> copy(bytes, bytes + SizeofResource(module, found));
    const bool extended = copy.size() > 16 && copy[0] == 1 && copy[1] == 0 && copy[2] == 0xFF && copy[3] == 0xFF;
    DWORD style = 0;
    memcpy(&style, copy.data() + (extended ? 12 : 0), sizeof style);
    style = (style | DS_NOFAILCREATE) & ~WS_VISIBLE;
    memcpy(copy.data() + (extended ? 12 : 0), &style, sizeof style);
    HWND dialog = CreateDialogIndirectParamA(module, reinterpret_cast<LPCDLGTEMPLATEA>(copy.data()), g_shell.frame,
                                             QuietDialog, 0);
    if (!dialog) {
      faults.push_back(name + ": not made");
      continue;
    }
    char title[128] = "";
    GetWindowTextA(dialog, title, sizeof title);
    for (const std::string& fault : Misfits(dialog, name + " (" + title + ")")) faults.push_back(fault);
    DestroyWindow(dialog);
  }
  std::string all;
  for (const std::string& fault : faults) all += fault + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts do not fit:\n" << all;
}

std::string Report(const std::vector<std::string>& faults) {
  std::string all;
  for (const std::string& fault : faults) all += fault + "\n";
  return all;
}

// The address book and the scheduler's Set Routine window as they first
// open: every text within its control, no buttons touching.
void WindowsFitScript() {
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_ADDRESS_BOOK, 0);
  HWND book = nullptr;
  ASSERT_TRUE(TurnUntil([&book] { return (book = FindWindowExA(g_shell.mdiClient, nullptr, "Brackle Stout", nullptr)); }));
  Turns(3);
  std::vector<std::string> faults = Misfits(book, "address book");
  EXPECT_TRUE(faults.empty()) << Report(faults);
  testwin::SaveWindowPng(book, testwin::ScreenshotDirectory() + "first_user_address_book.png");
  SendMessageA(book, WM_SYSCOMMAND, SC_CLOSE, 0);
  Turns(3);

  // Set Routine takes the open folder's service: a Quorl folder's.
  framescript::OpenFolder("quorl:mail/demo");
  Turns(3);
  PostMessageA(g_shell.frame, WM_COMMAND, 1326, 0);
  HWND routine = nullptr;
  ASSERT_TRUE(TurnUntil([&routine] { return (routine = FindWindowExA(g_shell.mdiClient, nullptr, "Kestle Gold", nullptr)); }));
  Turns(3);
  faults = Misfits(routine, "Set Routine");
  EXPECT_TRUE(faults.empty()) << Report(faults);
  testwin::SaveWindowPng(routine, testwin::ScreenshotDirectory() + "first_user_set_routine.png");
  SendMessageA(routine, WM_SYSCOMMAND, SC_CLOSE, 0);
  Turns(3);
}

// Tip of the Day: every tip of the demo's file fits the tip window as the
// window draws it (the heading in the system font, the tip word-wrapped in
// the interface font 14 pixels inside and 50 below the top).
void TipsFitScript() {
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_TIP_OF_THE_DAY, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(TurnUntil([&dialog] {
    dialog = FindWindowA("#32770", "Tip of the Day");
    return dialog && IsWindowVisible(dialog);
  })) << "Tip of the Day opens";
  Turns(3);
  HWND tip = GetDlgItem(dialog, IDC_TIPS_WINDOW);
  RECT client{};
  GetClientRect(tip, &client);
  std::vector<std::string> faults = Misfits(dialog, "Tip of the Day");
  HDC dc = GetDC(tip);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  RECT heading = {0, 0, 0, 0};
  DrawTextA(dc, "Did you know...", -1, &heading, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  if (38 + heading.right > client.right - 4) faults.push_back("the heading is cut");
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  std::string tips = testfs::ReadWholeFile(std::string(g_app.dataDir) + "tips.txt");
  size_t start = 0;
  while (start < tips.size()) {
    size_t end = tips.find('\n', start);
    if (end == std::string::npos) end = tips.size();
    std::string line = tips.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    for (size_t at; (at = line.find("\\n")) != std::string::npos;) line.replace(at, 2, "\n\r");
    RECT need = {0, 0, client.right - 28, 0};
    DrawTextA(dc, line.c_str(), -1, &need, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
    if (need.bottom > client.bottom - 64 || need.right > client.right - 28)
      faults.push_back("the tip \"" + line + "\" needs " + std::to_string(need.bottom) + " high, has " +
                       std::to_string(client.bottom - 64));
  }
  SelectObject(dc, old);
  ReleaseDC(tip, dc);
  EXPECT_TRUE(faults.empty()) << Report(faults);
  testwin::SaveWindowPng(dialog, testwin::ScreenshotDirectory() + "first_user_tip.png");
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(TurnUntil([dialog] { return !IsWindow(dialog); }));
}

// Whether a toolbar picture of the program's resources is a caption stand-in:
// a framed card whose only marks are black letters across its middle rows.
bool CaptionStandIn(const char* name) {
  HBITMAP picture = LoadBitmapA(GetModuleHandleA(nullptr), name);
  if (!picture) return false;
  BITMAP size{};
  GetObjectA(picture, sizeof size, &size);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.bmWidth;
  info.bmiHeader.biHeight = -size.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> pixels(static_cast<size_t>(size.bmWidth) * static_cast<size_t>(size.bmHeight));
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, picture, 0, static_cast<UINT>(size.bmHeight), pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(picture);
  const int w = size.bmWidth, h = size.bmHeight;
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * w + x)] & 0xFFFFFF; };
  // The card's inside below its title bar: white but for black in the
  // letters' rows, at the same place in the small and large forms.
  const int top = h * 4 / 15, letters = h * 6 / 15, below = h * 11 / 15, bottom = h * 13 / 15;
  int ink = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = w / 8 + 1; x < w - w / 8 - 1; ++x) {
      const DWORD c = at(x, y);
      if (c == 0 && y >= letters && y < below) ++ink;
      else if (c != 0xFFFFFF) return false;
    }
  return ink > 0;
}

// The buttons of the Options toolbar page and of the file library that
// showed a three-letter caption, and the editing, moving and window ones,
// carry a drawn picture in both sizes.
void PicturesScript() {
  for (const char* name : {"tcfgprin", "tfile", "tclose", "tfdl", "trun", "tmodfli", "tresumes", "trjoin", "tedres",
                           "tslib", "tcut", "tcopy", "tpaste", "tundo", "tdelete", "tnext", "tprev", "toptions", "tstats",
                           "tforward", "ttile", "tcascade", "tpgup", "tpgdn", "tselall", "twho", "tspell", "tmbw",
                           "tsched", "tnotes", "tbmk", "tbmknext", "tsig", "timport", "tcloseal", "tgoto"}) {
    EXPECT_FALSE(CaptionStandIn(name)) << name;
    EXPECT_FALSE(CaptionStandIn(("l" + std::string(name)).c_str())) << "l" << name;
  }
  EXPECT_FALSE(CaptionStandIn("tconnect")) << "a drawn picture is no stand-in";
}

void Script() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  PollPostits();
  Turns(3);
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  PicturesScript();
  DialogsFitScript();
  WindowsFitScript();
  TipsFitScript();
  PasteAsQuotedScript();
  ProxyPortScript();
  g_ui = kDefaultUiSeams;
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class FirstUser : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
  }
};

TEST_F(FirstUser, TextsPicturesPopupAndProxyPort) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace

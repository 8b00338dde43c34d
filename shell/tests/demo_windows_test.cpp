// Windows of the demo walked with the mouse and keys as a user walks them:
// the clicks and keys go through the system's input, so they reach the
// control that lies under the pointer or holds the focus, as a user's would.
// On the tabbed dialogs a click on a page's check box, list or button acts on
// it; a click on the current tab, Ctrl+Tab and Alt leave the page drawn; text
// typed into a clicked field lands in that field and in the stored settings.
// A folder made with New Folder carries its service.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/tab_ctrl_layout.h"
#include "tests/support/demo.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"

namespace {

struct DialogSearch {
  DWORD process;
  std::string title;
  HWND found;
};
BOOL CALLBACK MatchDialog(HWND window, LPARAM lParam) {
  auto* s = reinterpret_cast<DialogSearch*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char cls[64] = "", text[256] = "";
  GetClassNameA(window, cls, sizeof cls);
  GetWindowTextA(window, text, sizeof text);
  if (process != s->process || std::string(cls) != "#32770" || !IsWindowVisible(window) ||
      std::string(text).compare(0, s->title.size(), s->title) != 0)
    return TRUE;
  s->found = window;
  return FALSE;
}

constexpr int kOptionsCommand = 1692, kCommsSetup = 1135, kFindCommand = 1148, kNewFolderCommand = 1874;
constexpr int kTabs = 4391;
constexpr UINT kTabPageCount = 0x8003, kTabCurrentPage = 0x8004, kTabWidth = 0x8008, kTabHeight = 0x8009;
constexpr int kServiceList = 4138;

using testwin::WaitUntil;

POINT CentreOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The top-level window that holds what lies on the screen at the point.
HWND TopAt(POINT at) {
  HWND under = WindowFromPoint(at);
  return under ? GetAncestor(under, GA_ROOT) : nullptr;
}

// A press and release of the left button at the point, once the point shows
// a window of the program's (a window just opened may not be there yet).
// Each event carries the point: the pointer moved before them could still be
// taken back by a late move of the program's window system.
void ClickAt(POINT at, HWND expected = nullptr) {
  if (expected) WaitUntil([&] { return TopAt(at) == GetAncestor(expected, GA_ROOT); }, 5000);
  SetCursorPos(at.x, at.y);
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input[2] = {};
  for (INPUT& event : input) {
    event.type = INPUT_MOUSE;
    event.mi.dx = (at.x * 65536 + width - 1) / width;
    event.mi.dy = (at.y * 65536 + height - 1) / height;
  }
  input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  input[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
  SendInput(2, input, sizeof(INPUT));
}
// A click on the control's centre.
void Click(HWND control) { ClickAt(CentreOf(control), control); }

void Keys(const std::vector<std::pair<WORD, bool>>& strokes) {
  std::vector<INPUT> inputs;
  for (const auto& stroke : strokes) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = stroke.first;
    input.ki.dwFlags = stroke.second ? 0 : KEYEVENTF_KEYUP;
    inputs.push_back(input);
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void Type(const std::string& text) {
  for (char c : text) {
    const SHORT scan = VkKeyScanA(c);
    const bool shift = (scan >> 8) & 1;
    const WORD key = static_cast<WORD>(scan & 0xff);
    if (shift)
      Keys({{VK_SHIFT, true}, {key, true}, {key, false}, {VK_SHIFT, false}});
    else
      Keys({{key, true}, {key, false}});
  }
}

// The centre of the tab of a page on the screen, laid out as the control lays
// out its tabs.
POINT TabCentre(HWND tabs, int page) {
  RECT client{};
  GetClientRect(tabs, &client);
  const int count = static_cast<int>(SendMessageA(tabs, kTabPageCount, 0, 0));
  std::vector<TabRect> rects(count > 0 ? count : 1);
  LayoutTabs(client.right, static_cast<int>(SendMessageA(tabs, kTabWidth, 0, 0)),
                static_cast<int>(SendMessageA(tabs, kTabHeight, 0, 0)), count, rects.data());
  POINT at = {(rects[page].left + rects[page].right) / 2, (rects[page].top + rects[page].bottom) / 2};
  ClientToScreen(tabs, &at);
  return at;
}

int CurrentPage(HWND tabs) { return static_cast<int>(SendMessageA(tabs, kTabCurrentPage, 0, 0)); }

bool ClickTab(HWND tabs, int page) {
  ClickAt(TabCentre(tabs, page), tabs);
  return WaitUntil([&] { return CurrentPage(tabs) == page; });
}

GUITHREADINFO ThreadInfo(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  return info;
}

bool Unpainted(HWND dialog) {
  if (GetUpdateRect(dialog, nullptr, FALSE)) return true;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) return true;
  return false;
}

// Waits until the dialog's thread has painted what waits to be painted and
// come back to its loop, which hands what it painted to the screen.
bool Settle(HWND dialog) {
  DWORD_PTR result = 0;
  for (int round = 0; round < 2; ++round) {
    if (!WaitUntil([&] { return !Unpainted(dialog); })) return false;
    if (!SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_BLOCK, testtime::Scaled(5000), &result)) return false;
  }
  return true;
}

// The dark pixels (text, borders) the screen shows where the control lies:
// none where something painted the page's plain face over it.
int InkOf(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return 0;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, picture);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  int ink = 0;
  const auto* pixels = static_cast<const unsigned char*>(bits);
  for (int i = 0; pixels && i < width * height; ++i)
    if (pixels[i * 4] + pixels[i * 4 + 1] + pixels[i * 4 + 2] < 300) ++ink;
  SelectObject(memory, old);
  DeleteObject(picture);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ink;
}

std::string SentText(HWND window) {
  char text[256] = "";
  SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

std::string IniValue(const std::string& path, const char* section, const char* key) {
  char value[512] = "";
  GetPrivateProfileStringA(section, key, "<none>", value, sizeof value, path.c_str());
  return value;
}

class DemoWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    const testdemo::DemoPrograms programs = {PL32_EXE, MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE, INET32_EXE};
    ASSERT_EQ(testdemo::LayOut(dir_, programs, "demo\nreply\nmessage\n", &program_, &data_), "");
  }
  HWND Start() { return run_.Start(program_, "demo secret /go=pl:mail/demo /NOBMP"); }
  // The program's shown dialog whose title begins with the text.
  HWND Dialog(const char* title, DWORD timeoutMs = 30000) {
    DialogSearch search = {run_.id(), title, nullptr};
    WaitUntil(
        [&] {
          EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
          return search.found != nullptr;
        },
        timeoutMs);
    if (search.found) Settle(search.found);
    return search.found;
  }
  // A menu command, as the menu bar sends it, with the window it opens. The
  // frame passes over a command while it is busy (at start-up, or with a
  // dialog open), so it is given again until its window shows.
  HWND Command(HWND frame, int id, const char* title) {
    for (int i = 0; i < 10; ++i) {
      PostMessageA(frame, WM_COMMAND, id, 0);
      if (HWND shown = Dialog(title, 3000)) return shown;
    }
    return nullptr;
  }
  // A service's Comms Setup, chosen from the list of services.
  HWND CommsSetup(HWND frame, const char* service, const char* title) {
    HWND chooser = Command(frame, kCommsSetup, "Comms Setup");
    if (!chooser) return nullptr;
    HWND list = GetDlgItem(chooser, kServiceList);
    const LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(service));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    PostMessageA(chooser, WM_COMMAND, IDOK, 0);
    return Dialog(title);
  }
  bool ClickToClose(HWND dialog, int button) {
    Click(GetDlgItem(dialog, button));
    if (WaitUntil([&] { return !IsWindow(dialog); })) return true;
    POINT at = CentreOf(GetDlgItem(dialog, button)), pointer{};
    GetCursorPos(&pointer);
    char shown[160] = "", cls[64] = "";
    HWND top = TopAt(at);
    GetWindowTextA(top, shown, sizeof shown);
    GetClassNameA(top, cls, sizeof cls);
    ADD_FAILURE() << "still open; at the button lies " << cls << " \"" << shown << "\", pointer " << pointer.x << ","
                  << pointer.y << " for " << at.x << "," << at.y << ", enabled " << IsWindowEnabled(dialog);
    return false;
  }
  void Shot(HWND window, const char* name) {
    Settle(window);
    testwin::Shot(window, name);
  }
  // Closes the frame as the user does; true when the program ended.
  bool Close(HWND) { return run_.Close(); }
  testfs::TempDir dir_{"demowin"};
  std::string program_, data_;
  testproc::Program run_;  // after dir_: the program ends before its directory goes
};

// Options, Find and the Quorl Setup taken with the mouse: check boxes turn,
// a list's item is chosen, a page's button opens its dialog; the page stays
// drawn after a click on its own tab, Alt and Ctrl+Tab.
TEST_F(DemoWindows, PagesTakeTheMouseAndStayDrawn) {
  HWND frame = Start();
  ASSERT_TRUE(frame);

  HWND options = Command(frame, kOptionsCommand, "Options");
  ASSERT_TRUE(options);
  HWND tabs = GetDlgItem(options, kTabs);
  ASSERT_TRUE(ClickTab(tabs, 5)) << "the General page";
  HWND sound = GetDlgItem(options, 4143);
  const UINT was = IsDlgButtonChecked(options, 4143);
  Click(sound);
  EXPECT_TRUE(WaitUntil([&] { return IsDlgButtonChecked(options, 4143) != was; })) << "the click turns Sound";
  Shot(options, "tabbed_options_general.png");

  ClickAt(TabCentre(tabs, 5), tabs);
  EXPECT_TRUE(WaitUntil([&] { return ThreadInfo(options).hwndFocus == tabs; })) << "the click on the tab focuses it";
  ASSERT_TRUE(Settle(options));
  EXPECT_GT(InkOf(sound), 0) << "a click on the current tab leaves its page drawn";
  Keys({{VK_MENU, true}, {VK_MENU, false}});
  ASSERT_TRUE(Settle(options));
  EXPECT_GT(InkOf(sound), 0) << "Alt leaves the page drawn";
  Shot(options, "tabbed_options_alt.png");
  if (ThreadInfo(options).flags & GUI_INMENUMODE) Keys({{VK_MENU, true}, {VK_MENU, false}});
  ASSERT_TRUE(WaitUntil([&] { return !(ThreadInfo(options).flags & GUI_INMENUMODE); }));

  ASSERT_TRUE(ClickTab(tabs, 1)) << "the Toolbar page";
  ASSERT_TRUE(Settle(options));
  HWND available = GetDlgItem(options, 4187);
  const int height = static_cast<int>(SendMessageA(available, LB_GETITEMHEIGHT, 0, 0));
  const int top = static_cast<int>(SendMessageA(available, LB_GETTOPINDEX, 0, 0));
  ASSERT_GT(SendMessageA(available, LB_GETCOUNT, 0, 0), top + 2);
  POINT item = {8, (2 - top) * height + height / 2};
  ClientToScreen(available, &item);
  ClickAt(item, available);
  EXPECT_TRUE(WaitUntil([&] { return SendMessageA(available, LB_GETCURSEL, 0, 0) == top + 2; }))
      << "the click chooses the list's third button";
  EXPECT_EQ(ThreadInfo(options).hwndFocus, available);
  Keys({{VK_CONTROL, true}, {VK_TAB, true}, {VK_TAB, false}, {VK_CONTROL, false}});
  EXPECT_TRUE(WaitUntil([&] { return CurrentPage(tabs) == 2; })) << "Ctrl+Tab goes to Read Order";
  ASSERT_TRUE(Settle(options));
  EXPECT_GT(InkOf(GetDlgItem(options, 4498)), 0) << "Ctrl+Tab leaves the new page drawn";
  Shot(options, "tabbed_options_ctrl_tab.png");
  EXPECT_TRUE(ClickToClose(options, IDCANCEL));

  HWND find = Command(frame, kFindCommand, "Find");
  ASSERT_TRUE(find);
  const UINT header = IsDlgButtonChecked(find, 14407);
  Click(GetDlgItem(find, 14407));
  EXPECT_TRUE(WaitUntil([&] { return IsDlgButtonChecked(find, 14407) != header; })) << "Search in Message Header";
  Click(GetDlgItem(find, 14404));
  EXPECT_TRUE(WaitUntil([&] { return IsDlgButtonChecked(find, 14404) == BST_CHECKED; })) << "Add to bookmark set";
  Shot(find, "tabbed_find.png");
  EXPECT_TRUE(ClickToClose(find, IDCANCEL));

  HWND quorl = CommsSetup(frame, "quorl", "Quorl Setup");
  ASSERT_TRUE(quorl);
  tabs = GetDlgItem(quorl, kTabs);
  ASSERT_TRUE(ClickTab(tabs, 2)) << "the Comms page";
  Shot(quorl, "tabbed_quorl_comms.png");
  Click(GetDlgItem(quorl, 34334));
  HWND directory = Dialog("Phone Directory");
  EXPECT_TRUE(directory) << "the \"...\" button opens the phone directory";
  if (directory) {
    PostMessageA(directory, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(directory); }));
  }
  EXPECT_TRUE(ClickToClose(quorl, IDCANCEL));
  Close(frame);
}

// Organisation clicked and typed into: the text lands there, OK stores it,
// and the real name stays as it was.
TEST_F(DemoWindows, TypedOrganisationLandsInItsField) {
  const std::string ini = data_ + "fenwold.ini";
  const std::string name = IniValue(ini, "Service net", "Real Name");
  ASSERT_NE(name, "<none>");
  HWND frame = Start();
  ASSERT_TRUE(frame);
  HWND net = CommsSetup(frame, "net", "Internet Setup - net");
  ASSERT_TRUE(net);
  ASSERT_TRUE(ClickTab(GetDlgItem(net, kTabs), 2)) << "the Names page";
  HWND organisation = GetDlgItem(net, 5799);
  Click(organisation);
  ASSERT_TRUE(WaitUntil([&] { return ThreadInfo(net).hwndFocus == organisation; })) << "the click focuses the field";
  Type("Garden Club");
  char text[64] = "";
  EXPECT_TRUE(WaitUntil([&] { return SentText(organisation) == "Garden Club"; })) << SentText(organisation);
  GetDlgItemTextA(net, 5777, text, sizeof text);
  EXPECT_EQ(text, name);
  Shot(net, "tabbed_net_names.png");
  ASSERT_TRUE(ClickToClose(net, IDOK));
  EXPECT_EQ(IniValue(ini, "Service net", "Organization"), "Garden Club");
  EXPECT_EQ(IniValue(ini, "Service net", "Real Name"), name);
  Close(frame);
}

// Tools > New > Folder on the open local folder: the local service is
// chosen, the group typed over and the folder typed; Create hands it to the
// import program, and the folder list holds it under its service's key.
TEST_F(DemoWindows, NewLocalFolderCarriesNoServicePrefix) {
  HWND frame = Start();
  ASSERT_TRUE(frame);
  HWND dialog = Command(frame, kNewFolderCommand, "Create New Folder");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(SentText(GetDlgItem(dialog, 4138)), "local") << "the open folder's service";
  HWND group = GetDlgItem(dialog, 4292);
  Click(group);
  ASSERT_TRUE(WaitUntil([&] { return ThreadInfo(dialog).hwndFocus == group; }));
  Keys({{VK_END, true}, {VK_END, false}});
  for (size_t i = SentText(group).size(); i > 0; --i) Keys({{VK_BACK, true}, {VK_BACK, false}});
  Type("notes");
  HWND folder = GetDlgItem(dialog, 4157);
  Click(folder);
  Type("tester");
  ASSERT_TRUE(WaitUntil([&] { return SentText(folder) == "tester" && SentText(group) == "notes"; }))
      << SentText(group) << "/" << SentText(folder);
  Shot(dialog, "new_folder.png");
  Click(GetDlgItem(dialog, IDOK));
  ASSERT_TRUE(WaitUntil([&] { return SentText(folder).empty(); })) << "Create empties the folder's field";
  EXPECT_TRUE(ClickToClose(dialog, IDCANCEL));
  std::string list;
  EXPECT_TRUE(WaitUntil(
      [&] { return (list = testfs::ReadWholeFile(data_ + "conf.ww")).find("notes/tester") != std::string::npos; },
      30000));
  // One record, named by group and folder alone, as the demo's local folders are.
  const size_t at = list.find("notes/tester");
  EXPECT_EQ((at - 10) % 160, 0u) << "the name begins its record";
  EXPECT_EQ(list.find("notes/tester", at + 1), std::string::npos) << "one folder";
  Close(frame);
}

// The browser's outer rectangle within the MDI client's inside, both on the
// screen; empty when there is no browser.
bool BrowserWithinClient(HWND frame, std::string* shown) {
  HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
  HWND browser = client ? FindWindowExA(client, nullptr, "Lindle Cask", nullptr) : nullptr;
  if (!browser) return false;
  RECT inside{}, r{};
  GetClientRect(client, &inside);
  MapWindowPoints(client, nullptr, reinterpret_cast<POINT*>(&inside), 2);
  GetWindowRect(browser, &r);
  char text[160];
  std::snprintf(text, sizeof text, "browser %ld,%ld-%ld,%ld in client %ld,%ld-%ld,%ld", r.left, r.top, r.right,
                r.bottom, inside.left, inside.top, inside.right, inside.bottom);
  *shown = text;
  for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[64] = "";
    GetClassNameA(child, cls, sizeof cls);
    RECT c{};
    GetWindowRect(child, &c);
    std::snprintf(text, sizeof text, "; %s %ld,%ld-%ld,%ld", cls, c.left, c.top, c.right, c.bottom);
    *shown += text;
  }
  return r.left >= inside.left && r.top >= inside.top && r.right <= inside.right && r.bottom <= inside.bottom;
}

// The demo closed and started again: the browser comes back within the MDI
// client, as it first opened.
TEST_F(DemoWindows, BrowserFitsTheClientAfterARestart) {
  for (int run = 0; run < 2; ++run) {
    HWND frame = Start();
    ASSERT_TRUE(frame) << "run " << run;
    std::string shown;
    EXPECT_TRUE(WaitUntil([&] { return BrowserWithinClient(frame, &shown); })) << "run " << run << ": " << shown;
    if (run == 1) Shot(frame, "restarted_frame.png");
    ASSERT_TRUE(Close(frame)) << "the program ends on Close";
  }
}

// Each MDI child's outer rectangle within the MDI client's inside, both on
// the screen; what lies past an edge is named in *shown.
bool ChildrenWithinClient(HWND frame, std::string* shown) {
  HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
  if (!client) return false;
  RECT inside{};
  GetClientRect(client, &inside);
  MapWindowPoints(client, nullptr, reinterpret_cast<POINT*>(&inside), 2);
  char text[200];
  std::snprintf(text, sizeof text, "client %ld,%ld-%ld,%ld", inside.left, inside.top, inside.right, inside.bottom);
  *shown = text;
  bool within = true;
  int children = 0;
  for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child) || GetWindow(child, GW_OWNER)) continue;
    ++children;
    char cls[64] = "";
    GetClassNameA(child, cls, sizeof cls);
    RECT r{};
    GetWindowRect(child, &r);
    const bool in = r.left >= inside.left && r.top >= inside.top && r.right <= inside.right && r.bottom <= inside.bottom;
    std::snprintf(text, sizeof text, "; %s %ld,%ld-%ld,%ld%s", cls, r.left, r.top, r.right, r.bottom, in ? "" : " PAST");
    *shown += text;
    within = within && in;
  }
  return within && children > 0;
}

// Window > Tile, then Exit: at the next start every window comes back within
// the MDI client, so it shows no scroll bar and every caption whole; so too
// when the frame starts smaller than the one the places were kept in.
TEST_F(DemoWindows, TiledWindowsFitTheClientAfterARestart) {
  // The author picture opens with the others, as in the shipped demo.
  const std::string ini = data_ + "demo.ini";
  std::string settings = testfs::ReadWholeFile(ini);
  const size_t main = settings.find("[Main]\r\n");
  ASSERT_NE(main, std::string::npos);
  settings.insert(main + 8, "Portrait Window=1\r\n");
  ASSERT_TRUE(testfs::WriteWholeFile(ini, settings));
  HWND frame = Start();
  ASSERT_TRUE(frame);
  std::string shown;
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Child("Old Harl") && run_.Child("Lindle Cask"); }));
  run_.Idle();
  PostMessageA(frame, WM_COMMAND, 7001, 0);
  run_.Idle();
  EXPECT_TRUE(WaitUntil([&] { return ChildrenWithinClient(frame, &shown); })) << "tiled: " << shown;
  Shot(frame, "tiled_frame.png");
  ASSERT_TRUE(Close(frame)) << "the program ends on Close";
  const std::string tiled = IniValue(ini, "Windows", "Portrait") + " / " + IniValue(ini, "Windows", "Message");

  for (const char* smaller : {"", "60 40 760 560 1"}) {
    if (*smaller) {
      ASSERT_TRUE(WritePrivateProfileStringA("Windows", "Main", smaller, ini.c_str()));
    }
    frame = Start();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(run_.WaitFor([&] { return run_.Child("Old Harl") && run_.Child("Lindle Cask"); }));
    run_.Idle();
    EXPECT_TRUE(WaitUntil([&] { return ChildrenWithinClient(frame, &shown); }))
        << "restarted in \"" << smaller << "\": " << shown << "; kept " << tiled;
    HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
    EXPECT_FALSE(GetWindowLongA(client, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) << "a scroll bar: " << shown;
    Shot(frame, *smaller ? "tiled_restarted_smaller_frame.png" : "tiled_restarted_frame.png");
    ASSERT_TRUE(Close(frame));
  }
}

// Asked in the wide form: the system hands another program's list text over
// in that form only.
std::string ListItem(HWND list, int index) {
  wchar_t wide[256] = L"";
  if (SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0) < 256)
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(wide));
  char text[512] = "";
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  return text;
}

// Tools > Scheduler > Set Routine with a Quorl folder open: the window
// opens for that folder's service and at its first size shows every control
// whole; a user-defined job's Add offers the service's script commands.
TEST_F(DemoWindows, SetRoutineShowsItsControlsAndOffersCommands) {
  HWND frame = run_.Start(program_, "demo secret /go=quorl:mail/demo /NOBMP");
  ASSERT_TRUE(frame);
  HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
  HWND window = nullptr;
  // The frame passes over a command while it is busy starting, so it is
  // given again until the window shows.
  for (int i = 0; i < 10 && !window; ++i) {
    PostMessageA(frame, WM_COMMAND, 1326, 0);
    WaitUntil([&] { return (window = FindWindowExA(client, nullptr, "Kestle Gold", nullptr)) != nullptr; }, 3000);
  }
  ASSERT_TRUE(window) << "Set Routine opens the open folder's service's window";
  ASSERT_TRUE(Settle(window));
  RECT inside{};
  GetClientRect(window, &inside);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&inside), 2);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(child, &r);
    EXPECT_TRUE(r.left >= inside.left && r.top >= inside.top && r.right <= inside.right && r.bottom <= inside.bottom)
        << "control " << GetDlgCtrlID(child) << " reaches past the window";
  }
  Shot(window, "set_routine.png");
  HWND list = GetDlgItem(window, 4187);
  int job = -1;
  for (int i = 0; job < 0 && i < static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); ++i)
    if (ListItem(list, i).rfind("User defined ", 0) == 0) job = i;
  ASSERT_GE(job, 0) << SendMessageA(list, LB_GETCOUNT, 0, 0) << " items, the first " << ListItem(list, 0);
  SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(job), 0);
  ASSERT_TRUE(Settle(window));
  // Where the list shows the row once it has scrolled to it (asked of the
  // list, not worked out), clicked once the window shows there: a click sent
  // before is another window's. A click the window system passed over is
  // given again.
  HWND add = GetDlgItem(window, 4010);
  for (int attempt = 0; attempt < 3 && SendMessageA(list, LB_GETCURSEL, 0, 0) != job; ++attempt) {
    RECT row{};
    ASSERT_NE(SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(job), reinterpret_cast<LPARAM>(&row)), LB_ERR);
    POINT item = {row.left + 8, (row.top + row.bottom) / 2};
    ClientToScreen(list, &item);
    ClickAt(item, list);
    WaitUntil([&] { return SendMessageA(list, LB_GETCURSEL, 0, 0) == job; }, 5000);
  }
  ASSERT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), job) << "the click chose the job";
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(add) != FALSE; })) << "a user-defined job takes Add";
  Click(add);
  HWND commands = Dialog("Add Script Command");
  ASSERT_TRUE(commands);
  EXPECT_GT(SendDlgItemMessageA(commands, 4131, LB_GETCOUNT, 0, 0), 0) << "the service's script commands";
  Shot(commands, "add_script_command.png");
  PostMessageA(commands, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(commands); }));
  Close(frame);
}

// Tools > Scheduler > Start Scheduler and Tools > New > Service on the demo,
// whose program directory holds the scheduler and the set-up wizard beside
// the program: the scheduler starts with the settings file and the
// administrator mode, the wizard shows its window.
TEST_F(DemoWindows, ProgramsBesideTheProgramStart) {
  ASSERT_TRUE(CopyFileA(testwin::WindowsPath(SCHEDULER_EXE).c_str(), (program_ + "plschd32.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(testwin::WindowsPath(KESTRUN_EXE).c_str(), (program_ + "kestrun.exe").c_str(), FALSE));
  HWND frame = Start();
  ASSERT_TRUE(frame);
  const std::string log = program_ + "plschd32.log";
  std::string line;
  // Given again while the frame passes over it, as at start-up.
  for (int i = 0; i < 10 && line.empty(); ++i) {
    PostMessageA(frame, WM_COMMAND, 1723, 0);
    WaitUntil([&] { return !(line = testfs::ReadWholeFile(log)).empty(); }, 3000);
  }
  EXPECT_NE(line.find("/INI=" + data_ + "fenwold.ini"), std::string::npos) << line;
  EXPECT_NE(line.find("/ADMINMODE="), std::string::npos) << line;
  testfs::WriteWholeFile(data_ + "plschd.ctl", "quit\r\n");

  HWND wizard = nullptr;
  for (int i = 0; i < 10 && !wizard; ++i) {
    PostMessageA(frame, WM_COMMAND, 1180, 0);
    WaitUntil([&] { return (wizard = FindWindowA(nullptr, "Service set-up")) != nullptr; }, 3000);
  }
  EXPECT_TRUE(wizard) << "the set-up wizard beside the program";
  if (wizard) PostMessageA(wizard, WM_COMMAND, IDOK, 0);
  Close(frame);
}

}  // namespace

// The browser's information bar, its remembered place and its settings as a
// user meets them: the whole program runs in this process on the demo with
// a long mail and a reply to it added (see frame_script.h). The script keeps
// the panes the user's settings chose ("ZoomMode", "Old MVW"), ticks and
// unticks the Information Bar boxes of Options and reads the bar, shows a
// thread record whose author and subject fill their fields, and closes and
// reopens the browser on a message read half-way.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/mbw.h"
#include "browser/thread_list.h"
#include "browser/thread_order.h"
#include "browser/vlb.h"
#include "core/appstate.h"
#include "core/settings.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "tests/support/connect_script.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {

using framescript::AnswerStartupBox;
using framescript::Turns;
using framescript::TurnUntil;

constexpr char kFolder[] = "mail/demo";
constexpr char kChat[] = "quorl:chat/general";
constexpr long kLongMail = 4, kReply = 5;
constexpr int kTabs = 4391;
constexpr UINT kTabSelectPage = 0x8005, kTabPageCount = 0x8003;
// The Information Bar boxes: Message, From, To, Subject, Length, Time/Date,
// Reply Flag, Folder.
constexpr int kBoxMessage = 5548, kBoxFrom = 5551, kBoxTo = 5549, kBoxSubject = 5553, kBoxLength = 5550,
              kBoxDate = 5552, kBoxReply = 5554, kBoxFolder = 5912;

// The reply's author and subject as the import program gets them: longer
// than their fields. The thread file is then given a record whose fields are
// full, as another program writes it: 25 and 100 characters, no terminator.
// Narrow letters keep both in their columns; the last letter is wide.
const std::string kFullAuthor = std::string(24, 'i') + "W";
const std::string kFullSubject = std::string(99, 'i') + "W";
const std::string kImportedAuthor = std::string(24, 'i') + "WXYZ";
const std::string kImportedSubject = std::string(99, 'i') + "WQQQQ";

std::string g_data;

LRESULT List(int operation, LPARAM lParam = 0) { return VlbCommand(g_browser.list, operation, 0, lParam); }

std::string TextOf(HWND window) {
  char text[1024] = "";
  if (window) GetWindowTextA(window, text, sizeof text);
  return text;
}
std::string ClassOf(HWND window) {
  char name[64] = "";
  if (window) GetClassNameA(window, name, sizeof name);
  return name;
}
std::string InfoBar() { return TextOf(g_browser.paneBar); }
std::string Printable(std::string text) {
  for (char& c : text)
    if (c == '\xFE') c = '|';
  return text;
}

std::string IniValue(const char* key) {
  char value[256] = "";
  GetPrivateProfileStringA("Main", key, "<none>", value, sizeof value, (g_data + "demo.ini").c_str());
  return value;
}

long RowMessage(int row) {
  const LRESULT node = List(kVlbRowValue, row);
  SynNode n;
  return node >= 0 && ReadSynNode(static_cast<int>(node), &n) ? n.number : 0;
}
int RowOf(long number) {
  const int rows = static_cast<int>(List(kVlbRowCount));
  for (int row = 0; row < rows; ++row)
    if (RowMessage(row) == number) return row;
  return -1;
}

// A click on the message's row, on its number.
void ClickRow(long number) {
  const int row = RowOf(number);
  ASSERT_GE(row, 0) << "#" << number << " is listed";
  List(kVlbSetTopRow, 0);
  const int height = VlbStateOf(g_browser.list)->rowHeight;
  const LPARAM at = MAKELPARAM(80, row * height + height / 2);
  PostMessageA(g_browser.list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(g_browser.list, WM_LBUTTONUP, 0, at);
  ASSERT_TRUE(TurnUntil([&] { return g_browser.currentMessage == number && g_browser.lastShown == number; }, 20000))
      << "#" << number << " shows; #" << g_browser.currentMessage << " does";
  Turns(3);
}

void Command(int id) {
  PostMessageA(g_shell.frame, WM_COMMAND, id, 0);
  Turns(3);
}

void Key(HWND to, UINT key) {
  PostMessageA(to, WM_KEYDOWN, key, 0);
  PostMessageA(to, WM_KEYUP, key, 0);
  Turns(3);
}

void HoldControl(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

long ViewFirstLine() {
  WrxFieldRec field = {};
  field.size = sizeof field;
  return GetWrxField(g_browser.view, &field) ? field.firstLine : -1;
}

// Opens the folder from the MessageBase window: a click on its row and Enter.
void OpenFromMbw(const char* folder) {
  Command(IDM_MESSAGEBASE);
  ASSERT_TRUE(TurnUntil([] { return g_mbw.window && g_mbw.list; }, 10000));
  Turns(3);
  ASSERT_NO_FATAL_FAILURE(framescript::ClickAndEnterFolderRow(folder));
  Turns(3);
  ASSERT_TRUE(TurnUntil([&] { return g_browser.open && g_browser.list && lstrcmpiA(g_topic.openName, folder) == 0; },
                        30000))
      << folder << " opens";
  Turns(5);
}

// The panes the user's settings chose come back, and a change is saved at once.
void ZoomScript() {
  OpenFromMbw(kFolder);
  EXPECT_EQ(g_browser.zoomMode, 1) << "\"ZoomMode=1\" of the settings: the thread list only";
  RECT list = {}, client = {};
  GetWindowRect(g_browser.list, &list);
  GetClientRect(g_browser.window, &client);
  EXPECT_GT(list.bottom - list.top, client.bottom / 2) << "the list takes the browser";
  Command(IDM_MIXED_VIEW);
  EXPECT_EQ(g_browser.zoomMode, 0);
  EXPECT_EQ(IniValue("ZoomMode"), "0") << "the new mode is in the settings at once";
  Command(IDM_ZOOM_THREAD_VIEW);
  EXPECT_EQ(IniValue("ZoomMode"), "1");
  Command(IDM_MIXED_VIEW);
  EXPECT_EQ(IniValue("ZoomMode"), "0");
  // Left in the message view alone goes back to the mode it came from.
  for (int from : {IDM_ZOOM_THREAD_VIEW, IDM_MIXED_VIEW}) {
    Command(from);
    const int mode = g_browser.zoomMode;
    Command(IDM_ZOOM_MESSAGE_VIEW);
    ASSERT_EQ(g_browser.zoomMode, 2);
    Key(g_browser.list, VK_LEFT);
    EXPECT_EQ(g_browser.zoomMode, mode) << "Left from the message view";
  }
}

// The bar is as high as its own font's "Wg" and 7 pixels, and writes in that
// font: the demo's settings give "Infobar" a large face.
void BarFontScript() {
  ASSERT_TRUE(g_fonts[8].font) << "the Infobar font";
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, g_fonts[8].font);
  SIZE wg = {};
  GetTextExtentPoint32A(screen, "Wg", 2, &wg);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  RECT bar = {};
  GetClientRect(g_browser.paneBar, &bar);
  EXPECT_EQ(bar.bottom, wg.cy + 7);
  // The text's ink stands as high as the large face's letters.
  RedrawWindow(g_browser.paneBar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HDC dc = GetDC(g_browser.paneBar);
  const COLORREF back = GetSysColor(COLOR_BTNFACE);
  int top = -1, bottom = -1;
  for (int y = 3; y < bar.bottom - 3; ++y)
    for (int x = 4; x < bar.right - 4 && x < 400; ++x)
      if (GetPixel(dc, x, y) != back) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
  ReleaseDC(g_browser.paneBar, dc);
  EXPECT_GE(bottom - top + 1, wg.cy / 2) << "letters of the Infobar face; the bar is " << bar.bottom << " high";
}

// The bar's edges: a light line one pixel below its top, and along its
// bottom a shadow line and a black one while the view shows below it; in
// the thread list alone the bottom stays plain.
void BarLinesScript() {
  ASSERT_EQ(g_browser.zoomMode, 0);
  ASSERT_FALSE(IsZoomed(g_browser.window));
  struct Case {
    int command;
    bool bottomLines;
  } cases[] = {{IDM_MIXED_VIEW, true}, {IDM_ZOOM_THREAD_VIEW, false}, {IDM_MIXED_VIEW, true}};
  for (const Case& c : cases) {
    Command(c.command);
    RECT bar = {};
    GetClientRect(g_browser.paneBar, &bar);
    RedrawWindow(g_browser.paneBar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(g_browser.paneBar);
    const int x = 1;  // left of the text
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(GetPixel(dc, x, 0), face) << c.command;
    EXPECT_EQ(GetPixel(dc, x, 1), GetSysColor(COLOR_BTNHIGHLIGHT)) << c.command;
    EXPECT_EQ(GetPixel(dc, x, bar.bottom - 2), c.bottomLines ? GetSysColor(COLOR_BTNSHADOW) : face) << c.command;
    EXPECT_EQ(GetPixel(dc, x, bar.bottom - 1), c.bottomLines ? RGB(0, 0, 0) : face) << c.command;
    ReleaseDC(g_browser.paneBar, dc);
  }
}

// With "Old MVW" the view never takes the keys: the focus toggle goes to it
// every time, and a key pressed there moves the thread list.
void OldMvwScript() {
  ASSERT_TRUE(g_user.oldMvw) << "\"Old MVW=YES\" of the settings";
  ClickRow(kLongMail);
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));
  Turns(3);
  Command(IDM_BROWSER_TOGGLE_FOCUS);
  EXPECT_EQ(GetFocus(), g_browser.view) << ClassOf(GetFocus());
  EXPECT_FALSE(ViewHasFocus());
  Command(IDM_BROWSER_TOGGLE_FOCUS);
  EXPECT_EQ(GetFocus(), g_browser.view) << "the toggle goes to the view again";
  const LRESULT caret = List(kVlbCaret);
  Key(g_browser.view, caret > 0 ? VK_UP : VK_DOWN);
  EXPECT_TRUE(TurnUntil([&] { return List(kVlbCaret) != caret; }, 10000)) << "the key moved the list";
  // The user's own settings file turned it off (the dialogs do not offer it).
  g_user.oldMvw = 0;
  SetFocus(g_browser.view);
  Command(IDM_BROWSER_TOGGLE_FOCUS);
  EXPECT_EQ(GetFocus(), g_browser.list) << "without it the toggle goes back to the list";
}

// Options: the boxes clicked as a user clicks them, OK, and the bar shows
// exactly the pieces chosen.
void InfoBarScript() {
  const std::vector<int> boxes = {kBoxMessage, kBoxFrom,  kBoxTo,    kBoxSubject,
                                  kBoxLength,  kBoxDate,  kBoxReply, kBoxFolder};
  std::vector<bool> before;
  testwin::DriveNextDialog([&](HWND d) {
    HWND tabs = GetDlgItem(d, kTabs);
    const LRESULT pages = SendMessageA(tabs, kTabPageCount, 0, 0);
    for (LRESULT page = 0; page < pages && !IsWindowVisible(GetDlgItem(d, kBoxFolder)); ++page)
      SendMessageA(tabs, kTabSelectPage, static_cast<WPARAM>(page), 0);
    for (int id : boxes) before.push_back(IsDlgButtonChecked(d, id) == BST_CHECKED);
    // To, Subject and Folder ticked; Length and Reply Flag unticked.
    for (int id : {kBoxTo, kBoxSubject, kBoxFolder, kBoxLength, kBoxReply})
      SendMessageA(GetDlgItem(d, id), BM_CLICK, 0, 0);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  const std::string caption = TextOf(g_browser.window);
  EXPECT_EQ(caption, "Mail/Demo");
  Command(IDM_OPTIONS);
  ASSERT_TRUE(TurnUntil([&] { return before.size() == boxes.size() && g_browser.open && g_browser.list; }, 20000));
  Turns(3);
  EXPECT_EQ(TextOf(g_browser.window), caption) << "the browser made again keeps its caption";
  EXPECT_EQ(before, (std::vector<bool>{true, true, false, false, true, true, true, false}))
      << "the boxes show the default set";
  EXPECT_EQ(IniValue("Information Bar Flags"), "175");

  ClickRow(kReply);
  const std::string expected = std::string("\xFE") + kFolder + "\xFE  message  \xFE" + std::to_string(kReply) +
                               "\xFE  from  \xFE" + kFullAuthor + "\xFE  to  \xFE" + "demo@example.org" +
                               "\xFE  subject  \xFE" + kFullSubject + "\xFE  on  \xFE" + "02 Dec 2026 11:30" + "\xFE  ";
  EXPECT_EQ(Printable(InfoBar()), Printable(expected));
}

// The columns of the message's row, from x0 to x1 of the list, that hold
// ink (anything not the row's background): the drawn letters.
std::string RowInk(long number, int x0, int x1) {
  const int row = RowOf(number);
  const int height = VlbStateOf(g_browser.list)->rowHeight;
  List(kVlbSetTopRow, 0);
  RedrawWindow(g_browser.list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HDC dc = GetDC(g_browser.list);
  RECT client = {};
  GetClientRect(g_browser.list, &client);
  const COLORREF back = GetPixel(dc, client.right - 3, row * height + height / 2);
  std::string columns;
  for (int x = x0; x < x1; ++x) {
    bool ink = false;
    for (int y = row * height + 1; y < (row + 1) * height - 1 && !ink; ++y) ink = GetPixel(dc, x, y) != back;
    columns += ink ? '#' : '.';
  }
  ReleaseDC(g_browser.list, dc);
  return columns;
}

// The width of the last run of ink, and how many columns of background follow it.
void LastLetter(const std::string& columns, int* width, int* after) {
  const size_t end = columns.find_last_of('#');
  *after = end == std::string::npos ? static_cast<int>(columns.size()) : static_cast<int>(columns.size() - end - 1);
  const size_t start = end == std::string::npos ? std::string::npos : columns.find_last_of('.', end);
  *width = end == std::string::npos ? 0 : static_cast<int>(end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The row writes the author at the "Thread From" column and the subject at
// "Thread Subject", each field's letters narrow and its last one wide: the
// last letter drawn in each column is the wide one (on a field cut by a
// letter it is a narrow one), with nothing after it.
void FullFieldsRowScript() {
  SendMessageA(g_shell.mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(g_browser.window), 0);
  Turns(3);
  RECT list = {};
  GetClientRect(g_browser.list, &list);
  const int from = static_cast<int>(g_user.threadFrom ? g_user.threadFrom : 172);
  const int subject = static_cast<int>(g_user.threadSubject ? g_user.threadSubject : 324);
  const std::string author = RowInk(kReply, from, subject - 4), title = RowInk(kReply, subject, list.right - 4);
  int width = 0, after = 0;
  LastLetter(author, &width, &after);
  EXPECT_GE(width, 5) << "the 25th letter of the author, its widest: " << author;
  EXPECT_GT(after, 4) << "the author is not cut by its column: " << author;
  LastLetter(title, &width, &after);
  EXPECT_GE(width, 5) << "the 100th letter of the subject, its widest: " << title;
  EXPECT_GT(after, 4) << "the subject is not cut by the list: " << title;
  EXPECT_TRUE(testwin::SaveWindowPng(g_browser.list, testwin::ScreenshotDirectory() + "full_thread_fields.png"));
}

// Closing the browser remembers the message, the view's place and the
// focus; the same message shown again after the folder reopens puts them back.
void PlaceScript() {
  ClickRow(kLongMail);
  ASSERT_TRUE(TurnUntil([] { return framescript::ViewText().find("line 001") != std::string::npos; }, 20000));
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));
  // Ctrl+Down in the list reads on in the view a line at a time; the focus
  // toggle then puts the focus in the view.
  HoldControl(true);
  for (int i = 0; i < 12; ++i) Key(g_browser.list, VK_DOWN);
  HoldControl(false);
  const long place = ViewFirstLine();
  ASSERT_EQ(place, 12) << "the view was read on";
  Command(IDM_BROWSER_TOGGLE_FOCUS);
  ASSERT_EQ(GetFocus(), g_browser.view);

  // Ctrl+F4 closes the browser, and the view's temporary file (named by
  // the user's name) goes with it.
  const std::string viewFile = g_data + std::string(g_app.userName).substr(0, 8) + ".msg";
  ASSERT_TRUE(testfs::WriteWholeFile(viewFile, "view"));
  HWND browser = g_browser.window;
  PostMessageA(browser, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(browser) && !g_browser.open; }, 20000)) << "the browser closes";
  Turns(3);
  EXPECT_FALSE(std::filesystem::exists(viewFile)) << viewFile;

  OpenFromMbw(kFolder);
  if (g_browser.currentMessage != kLongMail) {
    EXPECT_NE(GetFocus(), g_browser.view) << "another message: the list has the focus";
    ClickRow(kLongMail);
  }
  EXPECT_TRUE(TurnUntil([&] { return ViewFirstLine() == place; }, 10000))
      << "the view is back at line " << place << ", at " << ViewFirstLine();
  EXPECT_EQ(GetFocus(), g_browser.view) << "the focus is back in the view";

  // Once: the message shown again later starts at its top.
  ClickRow(kReply);
  ClickRow(kLongMail);
  EXPECT_EQ(ViewFirstLine(), 0);
}

// The thread file's record of the reply given full fields, as another
// program writes it (each field its whole width, no terminator), while the
// folder is not open.
void FillThreadRecord() {
  const ConfRec* rec = nullptr;
  for (int i = 0; i < Conferences.Count() && !rec; ++i) {
    auto* r = static_cast<const ConfRec*>(Conferences.At(i));
    if (lstrcmpiA(r->name, kFolder) == 0) rec = r;
  }
  ASSERT_TRUE(rec) << kFolder;
  const std::string path = g_data + rec->baseName + ".thr";
  std::string thr = testfs::ReadWholeFile(path);
  const std::string stored = kImportedAuthor.substr(0, 24) + std::string(1, '\0');
  const size_t at = thr.find(stored);
  ASSERT_NE(at, std::string::npos) << "the reply's record in " << path;
  ASSERT_LE(at + sizeof(ThreadRecord), thr.size());
  thr.replace(at, 25, kFullAuthor);
  thr.replace(at + 25, 100, kFullSubject);
  ASSERT_TRUE(testfs::WriteWholeFile(path, thr));
}

// After Window > Tile the margins around the panes show the window's face
// and, on the outer two pixels, the edges a browser that is not maximised
// draws; nothing of what stood there before.
void TileScript() {
  Command(IDM_TILE);
  Turns(10);
  ASSERT_TRUE(g_browser.view && g_browser.paneBar);
  RECT client = {}, view = {};
  GetClientRect(g_browser.window, &client);
  GetWindowRect(g_browser.view, &view);
  MapWindowPoints(nullptr, g_browser.window, reinterpret_cast<POINT*>(&view), 2);
  HDC dc = GetDC(g_browser.window);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  int stray = 0;
  std::string first;
  auto look = [&](int x, int y) {
    const COLORREF c = GetPixel(dc, x, y);
    if (c == face || c == CLR_INVALID) return;
    const bool rim = x < 2 || y < 2 || x >= client.right - 2 || y >= client.bottom - 2;
    if (rim && (c == GetSysColor(COLOR_3DLIGHT) || c == GetSysColor(COLOR_3DHILIGHT) ||
                c == GetSysColor(COLOR_3DSHADOW) || c == GetSysColor(COLOR_3DDKSHADOW)))
      return;
    if (!stray++) first = std::to_string(x) + "," + std::to_string(y);
  };
  // Below the bar's raised edge, whose two lines run on into the margins.
  for (int y = view.top + 2; y < client.bottom; ++y) {
    for (int x = 0; x < view.left; ++x) look(x, y);
    for (int x = view.right; x < client.right; ++x) look(x, y);
  }
  for (int y = view.bottom; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x) look(x, y);
  ReleaseDC(g_browser.window, dc);
  EXPECT_EQ(stray, 0) << "pixels beside the view that are not the window's face, the first at " << first;
  EXPECT_TRUE(testwin::SaveWindowPng(g_browser.window, testwin::ScreenshotDirectory() + "tiled_browser.png"));
}

std::string FaceOf(HFONT font) {
  LOGFONTA lf = {};
  return font && GetObjectA(font, sizeof lf, &lf) ? lf.lfFaceName : "<no font>";
}

// The font the list paints its rows in (the list keeps what WM_SETFONT gave it).
HFONT ListFont() { return static_cast<HFONT>(VlbStateOf(g_browser.list)->font); }

// A file list is a composite folder: its rows line up in the fixed-pitch
// "Mvw Fixed" face, not the "Thread" face of the other folders, and its bar
// is 28 pixels high whatever the Infobar face.
void CompositeFontScript() {
  framescript::OpenFolder(kChat);
  EXPECT_EQ(FaceOf(ListFont()), "Arial")
      << "an ordinary folder's list";
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_GOTO_CURRENT_FILE_LIST, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list && g_browser.composite; }, 30000))
      << "the file list opens: " << Printable(g_topic.openName);
  Turns(5);
  EXPECT_EQ(FaceOf(ListFont()), "Courier New");
  EXPECT_EQ(List(kVlbRowCount), 2) << "the file list's entries";
  RECT bar = {};
  GetClientRect(g_browser.paneBar, &bar);
  EXPECT_EQ(bar.bottom, 28);
  EXPECT_TRUE(testwin::SaveWindowPng(g_browser.window, testwin::ScreenshotDirectory() + "file_list_fonts.png"));
}

void Script() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  g_ui.dialogBox = testwin::DrivenDialogBox;
  Turns(3);
  AnswerStartupBox();
  ZoomScript();
  OldMvwScript();
  // Away from the folder, its thread file gets the full record.
  SwitchTopic("notes/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && lstrcmpiA(g_topic.openName, "notes/demo") == 0; }, 30000));
  FillThreadRecord();
  OpenFromMbw(kFolder);
  ClickRow(kLongMail);
  BarFontScript();
  BarLinesScript();
  InfoBarScript();
  FullFieldsRowScript();
  PlaceScript();
  TileScript();
  CompositeFontScript();
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

std::string Mail(long number, const std::string& author, const std::string& date, long parent,
                 const std::string& headers, int lines) {
  std::string body = headers + "\r\n";
  for (int line = 1; line <= lines; ++line) {
    char text[80];
    std::snprintf(text, sizeof text, "line %03d of the mail.\r\n", line);
    body += text;
  }
  std::string head = ">>>" + std::string(kFolder) + " " + std::to_string(number) + " " + author + "(" +
                     std::to_string(body.size()) + ") " + date;
  if (parent) head += " c" + std::to_string(parent);
  return head + "\r\n" + body + "\r\n";
}

// The general chat's file list, a composite folder of two one-line entries,
// added to the demo's folder list.
bool AddFileList(const std::string& data) {
  const std::string folder = std::string(kChat) + "\xFF";
  std::string log;
  int n = 0;
  for (const char* entry : {"faq.zip      12034  Questions asked often", "rules.txt     2210  The chat's rules"}) {
    const std::string body = std::string(entry) + "\r\n";
    log += "==========\r\n" + folder + " #" + std::to_string(++n) + ", from librarian, " +
           std::to_string(body.size() - 1) + " chars, Tue, 5 Mar 1996 14:07:33 -0500\r\n----------\r\n" + body;
  }
  if (!testfs::WriteWholeFile(data + "flist.log", log)) return false;
  lstrcpynA(g_app.dataDir, data.c_str(), sizeof g_app.dataDir);
  InitDefaults();
  lstrcpynA(g_main.messagePathExpanded, data.c_str(), sizeof g_main.messagePathExpanded);
  if (rdconf(0) != 1) return false;
  ConfRec rec = {};
  lstrcpynA(rec.name, folder.c_str(), sizeof rec.name);
  lstrcpynA(rec.baseName, "flist.log", sizeof rec.baseName);
  rec.first = 1;
  rec.last = rec.waiting = n;
  rec.order = -1;
  Conferences.Append(&rec);
  const bool ok = wtconf() == 1;
  Conferences.SetSize(0);
  return ok;
}

class InfoBarProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    g_data = data_;
    const std::string mails =
        Mail(kLongMail, "frank", "01Dec26 10:00", 0,
             "From: frank@example.org\r\nTo: demo@example.org\r\nSubject: Notes to read\r\n", 150) +
        Mail(kReply, kImportedAuthor, "02Dec26 11:30", kLongMail,
             "From: " + kImportedAuthor + "\r\nTo: demo@example.org\r\nSubject: " + kImportedSubject + "\r\n", 3);
    const std::string imported =
        framescript::ImportIntoDemo(IMPORT32_EXE, data_, "local", "long.tmp", mails);
    ASSERT_TRUE(imported.empty()) << imported;
    // The user's settings: the thread list alone, and the old view.
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "ZoomMode", "1", (data_ + "demo.ini").c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Old MVW", "YES", (data_ + "demo.ini").c_str()));
    // A proportional face for the thread list, and the fixed face.
    ASSERT_TRUE(WritePrivateProfileStringA("Appearance", "Thread", "<Arial> 10 0 0 16777215",
                                           (data_ + "demo.ini").c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Appearance", "Mvw Fixed", "<Courier New> 10 0 0 16777215",
                                           (data_ + "demo.ini").c_str()));
    ASSERT_TRUE(AddFileList(data_));
    // A large information bar face.
    ASSERT_TRUE(WritePrivateProfileStringA("Appearance", "Infobar", "<Arial> 20 1 0 12632256",
                                           (data_ + "demo.ini").c_str()));
  }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    DemoTest::TearDown();
  }
};

TEST_F(InfoBarProgram, TheBarFollowsTheOptionsAndTheBrowserKeepsItsPlace) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace

// The shell's own dialogs, the import queue, link registration, Mark as Read and the author picture as a user reaches them: the whole
// program runs in this process on a fresh demo (see frame_script.h); the
// script gives each command from the menu bar and from its toolbar button,
// reads what the dialog shows, answers it by its buttons and checks what
// landed in the files.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "browser/browser_state.h"
#include "browser/mbw.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "core/virtual_array.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_text.h"
#include "msgbase/records.h"
#include "msgbase/user_folders.h"
#include "shell/author_picture_window.h"
#include "shell/frame.h"
#include "shell/protocol_registration_win.h"
#include "shell/startup.h"
#include "shell/toolbar.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;
using testfs::FileExists;
using testfs::ReadWholeFile;
using testfs::WriteWholeFile;
using testwin::WindowsPath;

std::string g_data;  // the demo's data directory, with a trailing backslash
bool g_registered = false;

// --- What the user sees. ---

std::vector<std::string>& g_boxes = testwin::RecordedBoxes();
int& g_answer = (testwin::BoxAnswer() = IDNO);

std::string TextOf(HWND window) {
  char text[1100] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

struct Search {
  const char* title;
  HWND found;
};
BOOL CALLBACK MatchDialog(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  char name[16] = "";
  GetClassNameA(window, name, sizeof name);
  if (IsWindowVisible(window) && std::strcmp(name, "#32770") == 0 && TextOf(window) == search->title) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}
HWND DialogTitled(const char* title) {
  Search search = {title, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits for the dialog the last command opened.
HWND WaitForDialog(const char* title) {
  HWND dialog = nullptr;
  TurnUntil([&] { return (dialog = DialogTitled(title)) != nullptr; }, 5000);
  if (dialog) Turns(3);  // it paints and takes what it posted to itself
  return dialog;
}

void Press(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  TurnUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 5000);
  Turns(2);
}

using testwin::Shot;

bool MenuEnabled(int id) {
  UINT state = GetMenuState(GetMenu(g_shell.frame), id, MF_BYCOMMAND);
  return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

const ToolbarButton* Button(int id) {
  for (const ToolbarButton* b = g_toolbarRows; b && b->id; ++b)
    if (b->id == id) return b;
  return nullptr;
}

HWND ChildOfClass(const char* className) { return FindWindowExA(g_shell.mdiClient, nullptr, className, nullptr); }

void Activate(HWND child) {
  SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
  Turns(3);
  SendMessageA(g_shell.frame, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(g_shell.frame)), 0);
}

void WaitUntilIdle() {
  TurnUntil([] { return g_frame.idle && !IsRefreshing(); }, 5000);
}

// The menu bar's command.
void Menu(int id) {
  WaitUntilIdle();
  PostMessageA(g_shell.frame, WM_COMMAND, id, 0);
  Turns(2);
}

// A click on the command's toolbar button, with Shift held when asked.
void Click(int id, bool shift = false) {
  const ToolbarButton* b = Button(id);
  ASSERT_TRUE(b) << "button " << id << " on the toolbar";
  ASSERT_TRUE(b->enabled) << "button " << id << " enabled";
  WaitUntilIdle();
  BYTE keys[256], saved[256];
  GetKeyboardState(keys);
  std::memcpy(saved, keys, sizeof keys);
  if (shift) keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  const int x = (b->rect.left + b->rect.right) / 2, y = (b->rect.top + b->rect.bottom) / 2;
  PostMessageA(g_shell.toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageA(g_shell.toolbar, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  Turns(4);
  SetKeyboardState(saved);
}

// --- About. ---

void AboutScript() {
  EXPECT_TRUE(MenuEnabled(1001));
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "menu" : "toolbar");
    if (way == 0)
      Menu(1001);
    else
      Click(1001);
    HWND about = WaitForDialog("About Pelmora");
    ASSERT_TRUE(about) << "About opens";
    EXPECT_EQ(TextOf(GetDlgItem(about, 4024)), "Pelmora Version 5.50 build 311");
    EXPECT_EQ(TextOf(GetDlgItem(about, 4051)), "(Last build  Wed Apr 26 14:25:28 2000)");
    if (way == 0) Shot(about, "about_box.png");
    Press(about, IDOK);
    EXPECT_FALSE(IsWindow(about)) << "OK closes it";
  }
}

// --- Tip of the Day. ---

std::string SettingsFile() { return ReadWholeFile(g_data + "demo.ini"); }

void TipsScript() {
  const std::vector<std::string> shown = {"First tip.", "Second tip\n\ron two lines.", "Third tip."};
  ASSERT_TRUE(WriteWholeFile(g_data + "tips.txt", "First tip.\r\nSecond tip\\non two lines.\r\n\r\nThird tip.\r\n"));
  EXPECT_TRUE(MenuEnabled(1488));
  Menu(1488);
  HWND tips = WaitForDialog("Tip of the Day");
  ASSERT_TRUE(tips) << "Tip of the Day opens";
  HWND tip = GetDlgItem(tips, 4152);
  std::string previous = TextOf(tip);
  EXPECT_NE(std::find(shown.begin(), shown.end(), previous), shown.end()) << "a tip of the file: " << previous;
  Shot(tips, "tip_of_the_day.png");
  // Next Tip never draws the same line twice in a row; the empty line, when
  // drawn, shows the first one.
  for (int i = 0; i < 12; ++i) {
    PostMessageA(tips, WM_COMMAND, 4478, 0);
    Turns(3);
    std::string now = TextOf(tip);
    EXPECT_NE(std::find(shown.begin(), shown.end(), now), shown.end()) << now;
    if (now != shown[0]) {
      EXPECT_NE(now, previous);
    }
    previous = now;
  }
  // "Show Tips at Startup" turned on and OK: the setting is saved.
  EXPECT_EQ(IsDlgButtonChecked(tips, 4476), BST_UNCHECKED) << "the demo starts without tips";
  SendMessageA(GetDlgItem(tips, 4476), BM_CLICK, 0, 0);
  Press(tips, IDOK);
  EXPECT_EQ(g_user.tipOfTheDay, 1u);
  EXPECT_NE(SettingsFile().find("Tip Of The Day=YES"), std::string::npos) << SettingsFile();

  // Without tips.txt the window stays empty and OK leaves the setting alone.
  ASSERT_TRUE(DeleteFileA((g_data + "tips.txt").c_str()));
  g_boxes.clear();
  Click(1488);
  tips = WaitForDialog("Tip of the Day");
  ASSERT_TRUE(tips);
  EXPECT_EQ(TextOf(GetDlgItem(tips, 4152)), "");
  EXPECT_EQ(IsDlgButtonChecked(tips, 4476), BST_CHECKED);
  SendMessageA(GetDlgItem(tips, 4476), BM_CLICK, 0, 0);
  Press(tips, IDOK);
  EXPECT_EQ(g_user.tipOfTheDay, 1u) << "no tip shown: the box changes nothing";
  EXPECT_TRUE(g_boxes.empty()) << "a missing file is no error to tell";
}

// --- Mark as Read. ---

int UnreadInOpenTopic() {
  int unread = 0;
  for (int i = 0; i < LogCva.Count(); ++i)
    if (auto* r = static_cast<MsgIndexRec*>(LogCva.At(i)); r && !(r->flags & kMsgRead)) ++unread;
  return unread;
}
void MakeOpenTopicUnread() {
  for (int i = 0; i < LogCva.Count(); ++i)
    if (auto* r = static_cast<MsgIndexRec*>(LogCva.At(i))) r->flags &= ~kMsgRead;
}

void MarkOpenTopicScript(HWND browser) {
  Activate(browser);
  ASSERT_TRUE(MenuEnabled(1172));
  ASSERT_GT(LogCva.Count(), 0);
  struct Case {
    const char* name;
    bool toolbar, shift;
    int answer;
    size_t questions;
    bool marked;
  };
  const Case cases[] = {
      {"declined from the menu", false, false, IDNO, 1, false},
      {"accepted from the menu", false, false, IDYES, 1, true},
      {"accepted from the toolbar", true, false, IDYES, 1, true},
      {"Shift on the toolbar: no question", true, true, IDNO, 0, true},
      {"Mark Topic as Read: no question", false, false, IDNO, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeOpenTopicUnread();
    g_boxes.clear();
    g_answer = c.answer;
    if (c.toolbar)
      Click(1172, c.shift);
    else
      Menu(c.questions ? 1172 : 1175);
    Turns(3);
    ASSERT_EQ(g_boxes.size(), c.questions);
    if (c.questions) {
      EXPECT_EQ(g_boxes[0], "Mark all messages in Notes/Demo as read?");
    }
    EXPECT_EQ(UnreadInOpenTopic(), c.marked ? 0 : LogCva.Count());
  }
}

ConfRec* Folder(const char* name) {
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<ConfRec*>(Conferences.At(i)); rec && std::strcmp(rec->name, name) == 0) return rec;
  return nullptr;
}

void SelectFolders(const std::vector<std::string>& names) {
  const int rows = static_cast<int>(SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0));
  SendMessageA(g_mbw.list, LB_SETSEL, FALSE, -1);
  for (const std::string& name : names)
    for (int row = 0; row < rows; ++row)
      if (MbwRowLevel(row) == 2 && MbwRowFolder(row) == name) {
        SendMessageA(g_mbw.list, LB_SETSEL, TRUE, row);
        break;
      }
}

std::string BaseName(const ConfRec& rec) {
  return std::string(rec.baseName, strnlen(rec.baseName, sizeof rec.baseName));
}

void MarkSelectedFoldersScript(HWND messageBase) {
  const std::vector<std::string> names = {"quorl:chat/general", "quorl:chat/help"};
  const std::string ui = g_data + "demo.ui\\";
  CreateDirectoryA(ui.c_str(), nullptr);
  // Each folder's read marks lie in a file of the user's directory, here one
  // level down so the emptied directory can be seen to go.
  std::vector<std::string> files;
  for (const std::string& name : names) {
    ConfRec* rec = Folder(name.c_str());
    ASSERT_TRUE(rec) << name;
    ASSERT_GT(rec->last, 0) << name;
    rec->readMark = 0;
    rec->waiting = 3;
    rec->flags |= 0x0040;
    std::string base = BaseName(*rec);
    for (size_t p = base.find('\\'); p != std::string::npos; p = base.find('\\', p + 1))
      CreateDirectoryA((ui + base.substr(0, p)).c_str(), nullptr);
    files.push_back(ui + base);
    ASSERT_TRUE(WriteWholeFile(files.back(), "read marks")) << files.back();
  }
  ASSERT_TRUE(WriteWholeFile(ui + "other", "another folder's marks"));
  ConfRec* untouched = Folder("quorl:mail/demo");
  ASSERT_TRUE(untouched);
  const std::string untouchedFile = ui + BaseName(*untouched);
  for (size_t p = BaseName(*untouched).find('\\'); p != std::string::npos; p = BaseName(*untouched).find('\\', p + 1))
    CreateDirectoryA((ui + BaseName(*untouched).substr(0, p)).c_str(), nullptr);
  ASSERT_TRUE(WriteWholeFile(untouchedFile, "marks of a folder not selected"));

  Activate(messageBase);
  ASSERT_TRUE(MenuEnabled(1172));
  SelectFolders(names);
  ASSERT_EQ(SendMessageA(g_mbw.list, LB_GETSELCOUNT, 0, 0), 2);
  Shot(g_shell.frame, "mark_as_read_selected.png");

  // Declined: nothing changes.
  g_boxes.clear();
  g_answer = IDNO;
  Menu(1172);
  Turns(3);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Mark all messages in the selected folders in the MessageBase window as read?");
  for (const std::string& file : files) EXPECT_TRUE(FileExists(file)) << file;
  EXPECT_EQ(Folder(names[0].c_str())->readMark, 0);

  g_boxes.clear();
  g_answer = IDYES;
  Menu(1172);
  Turns(3);
  ASSERT_EQ(g_boxes.size(), 1u);
  for (const std::string& name : names) {
    const ConfRec* rec = Folder(name.c_str());
    EXPECT_EQ(rec->readMark, rec->last) << name;
    EXPECT_EQ(rec->waiting, 0) << name;
    EXPECT_EQ(rec->flags & 0x0040u, 0u) << name;
  }
  EXPECT_TRUE(FileExists(untouchedFile)) << "a folder not selected keeps its marks: " << untouchedFile;
  for (const std::string& file : files) {
    EXPECT_FALSE(FileExists(file)) << file;
    const std::string dir = file.substr(0, file.rfind('\\'));
    if (dir + "\\" != ui) {
      EXPECT_EQ(GetFileAttributesA(dir.c_str()), INVALID_FILE_ATTRIBUTES) << "emptied: " << dir;
    }
  }
  EXPECT_TRUE(FileExists(ui + "other")) << "nothing else in the user's directory goes";

  // The user's folder file holds the new marks.
  FILE* stream = std::fopen((g_data + "demo.usr").c_str(), "rb");
  ASSERT_TRUE(stream);
  VirtualArray saved("saved", sizeof(ConfRec));
  UserFileHead head = {};
  EXPECT_EQ(ReadUserFolders(stream, saved, &head), USERFILE_OK);
  std::fclose(stream);
  int found = 0;
  for (int i = 0; i < saved.Count(); ++i) {
    auto* rec = static_cast<ConfRec*>(saved.At(i));
    for (const std::string& name : names)
      if (rec && name == rec->name) {
        ++found;
        EXPECT_EQ(rec->readMark, rec->last) << name;
      }
  }
  EXPECT_EQ(found, 2);

  // The last folder with marks marked read: the user's directory, emptied,
  // goes with them.
  ASSERT_TRUE(DeleteFileA((ui + "other").c_str()));
  SelectFolders({"quorl:mail/demo"});
  ASSERT_EQ(SendMessageA(g_mbw.list, LB_GETSELCOUNT, 0, 0), 1);
  g_boxes.clear();
  Menu(1172);
  Turns(3);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_FALSE(FileExists(untouchedFile));
  EXPECT_EQ(GetFileAttributesA(ui.c_str()), INVALID_FILE_ATTRIBUTES) << "emptied: " << ui;
}

// --- The import queue dialogs. ---

std::vector<std::string> ListLines(HWND list) {
  std::vector<std::string> lines;
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[600] = "";
    if (SendMessageA(list, LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    lines.push_back(text);
  }
  return lines;
}

std::vector<std::string> ComboLines(HWND combo) {
  std::vector<std::string> lines;
  const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[64] = "";
    if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
      SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    lines.push_back(text);
  }
  return lines;
}

void ChooseService(HWND add, const char* service) {
  HWND combo = GetDlgItem(add, 4299);
  SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(service));
  SendMessageA(add, WM_COMMAND, MAKEWPARAM(4299, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  Turns(2);
}

bool ImportProgramRuns() { return FindWindowA("MsgImport", nullptr) != nullptr; }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void QueueScript() {
  const int messagesBefore = LogCva.Count();
  EXPECT_TRUE(MenuEnabled(1003));
  Menu(1003);
  HWND queue = WaitForDialog("Message Import Queue");
  ASSERT_TRUE(queue) << "Import Messages opens the queue";
  HWND list = GetDlgItem(queue, 4084);
  EXPECT_EQ(ListLines(list), std::vector<std::string>{"* Empty *"});
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(queue, 4054))) << "nothing to delete";
  Shot(queue, "queue_empty.png");

  // Add...: the services of the data directory, first the one of the folder
  // selected in the MessageBase window (quorl:mail/demo, left selected by
  // Mark as Read), not the local folder open in the active browser.
  PostMessageA(queue, WM_COMMAND, 4010, 0);
  HWND add = WaitForDialog("Add to Message Import Queue");
  ASSERT_TRUE(add);
  HWND combo = GetDlgItem(add, 4299);
  EXPECT_EQ(ComboLines(combo), (std::vector<std::string>{"local", "net", "quorl"}));
  char service[16] = "";
  GetWindowTextA(combo, service, sizeof service);
  EXPECT_STREQ(service, "quorl");

  // &Help of either dialog opens help once.
  static int helpCalls;
  helpCalls = 0;
  const auto winHelp = g_ui.winHelp;
  g_ui.winHelp = [](HWND, const char*, UINT, ULONG_PTR) -> BOOL {
    ++helpCalls;
    return TRUE;
  };
  PostMessageA(add, WM_COMMAND, 4078, 0);
  Turns(2);
  EXPECT_EQ(helpCalls, 1) << "Add to Message Import Queue";
  PostMessageA(queue, WM_COMMAND, 4078, 0);
  Turns(2);
  EXPECT_EQ(helpCalls, 2) << "Message Import Queue";
  g_ui.winHelp = winHelp;
  EXPECT_EQ(TextOf(GetDlgItem(add, 4300)), "messages");
  EXPECT_EQ(TextOf(GetDlgItem(add, 4174)), "");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(add, IDOK))) << "no file name yet";
  Shot(add, "add_queue.png");

  // Each service keeps its own values: typed under quorl, saved on the switch.
  ChooseService(add, "quorl");
  SetDlgItemTextA(add, 4174, "C:\\Mail\\Quorl.TXT");
  Turns(2);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(add, IDOK)));
  ChooseService(add, "net");
  EXPECT_EQ(TextOf(GetDlgItem(add, 4174)), "") << "a service never used shows the defaults";
  EXPECT_EQ(TextOf(GetDlgItem(add, 4300)), "messages");
  EXPECT_NE(SettingsFile().find("[Import quorl]"), std::string::npos);
  EXPECT_NE(SettingsFile().find("Filename=c:\\mail\\quorl.txt"), std::string::npos) << SettingsFile();
  ChooseService(add, "quorl");
  EXPECT_EQ(TextOf(GetDlgItem(add, 4174)), "c:\\mail\\quorl.txt");
  SetDlgItemTextA(add, 4300, "");
  Turns(2);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(add, IDOK))) << "no mail folder";
  SetDlgItemTextA(add, 4300, "messages");

  // Refused: a typed key that is no service, and a file that is not there.
  const std::string file = g_data + "queued.txt";
  ASSERT_TRUE(WriteWholeFile(file, ImportMessageText({"notes/demo", 0, "demo", "Sat, 12 Dec 2026 04:00", 0},
                                                     "Queued from the Add dialog.\r\n")));
  SetWindowTextA(combo, "nosuch");
  SetDlgItemTextA(add, 4174, file.c_str());
  PostMessageA(add, WM_COMMAND, IDOK, 0);
  Turns(4);
  EXPECT_TRUE(IsWindowVisible(add)) << "no service of that name";
  EXPECT_TRUE(ImportQueueEmpty());
  ChooseService(add, "local");
  SetDlgItemTextA(add, 4174, (g_data + "missing.txt").c_str());
  PostMessageA(add, WM_COMMAND, IDOK, 0);
  Turns(4);
  EXPECT_TRUE(IsWindowVisible(add)) << "no such file";
  EXPECT_TRUE(ImportQueueEmpty());

  // Queued, and imported by the import program, which deletes the file.
  SetDlgItemTextA(add, 4174, file.c_str());
  CheckDlgButton(add, 4054, BST_CHECKED);
  Turns(2);
  Press(add, IDOK);
  EXPECT_FALSE(IsWindow(add)) << "OK closes the dialog once the file is queued";
  EXPECT_TRUE(TurnUntil([&] { return ImportQueueEmpty() && !FileExists(file) && !ImportProgramRuns(); }, 30000))
      << "import32.exe took the file";
  // The frame hears that the queue changed and the open dialog shows it.
  PostMessageA(g_shell.frame, 33171, 0, 0);
  Turns(4);
  EXPECT_EQ(ListLines(list), std::vector<std::string>{"* Empty *"});

  // Entries queued meanwhile show on the refresh; Delete takes the selected
  // one, and after the last line the one before it is selected.
  for (const char* name : {"one.txt", "two.txt"}) {
    ASSERT_TRUE(WriteWholeFile(g_data + name, "text"));
    ASSERT_TRUE(QueueImport("local", (g_data + name).c_str(), "messages", 0));
  }
  // With the debug log on, the refresh traces each entry it lists.
  const bool traced = g_app.debugLog;
  g_app.debugLog = true;
  DebugLog("the queue refreshes\n");
  const size_t traceBefore = ReadWholeFile(DebugLogPath()).size();
  PostMessageA(g_shell.frame, 33171, 0, 0);
  Turns(4);
  g_app.debugLog = traced;
  const std::string trace = ReadWholeFile(DebugLogPath()).substr(traceBefore);
  size_t entriesTraced = 0;
  for (size_t at = trace.find("RefreshList for(i++)"); at != std::string::npos;
       at = trace.find("RefreshList for(i++)", at + 1))
    ++entriesTraced;
  EXPECT_EQ(entriesTraced, 2u) << trace;
  EXPECT_NE(trace.find("RefreshList IMQueueSize > 0; IMQueueSize=2"), std::string::npos) << trace;
  std::vector<std::string> two = ListLines(list);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_TRUE(EndsWith(two[0], "\\one.txt\t[local]")) << two[0];
  EXPECT_TRUE(EndsWith(two[1], "\\two.txt\t[local]")) << two[1];
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(queue, 4054)));
  Shot(queue, "queue_entries.png");
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  PostMessageA(queue, WM_COMMAND, 4054, 0);
  Turns(3);
  EXPECT_EQ(ListLines(list), std::vector<std::string>{two[0]});
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);

  // A queue that cannot be read says so under the lines shown before.
  // Here another program holds it and the user gives up waiting for it.
  HANDLE held = CreateFileA((g_data + "import.dat").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  g_boxes.clear();
  g_app.cancelTask = true;
  PostMessageA(g_shell.frame, 33171, 0, 0);
  const std::vector<std::string> withError = {two[0], "* Queue Error! *"};
  EXPECT_TRUE(TurnUntil([&] { return ListLines(list) == withError; }, 10000)) << ListLines(list).size() << " lines";
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
  g_app.cancelTask = false;
  CloseHandle(held);

  PostMessageA(queue, WM_COMMAND, 4121, 0);
  Turns(3);
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  PostMessageA(queue, WM_COMMAND, 4054, 0);
  Turns(3);
  EXPECT_EQ(ListLines(list), std::vector<std::string>{"* Empty *"});
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(queue, 4054)));
  Press(queue, IDOK);
  EXPECT_FALSE(IsWindow(queue));
  // Closed: the frame's refresh reaches no dialog.
  PostMessageA(g_shell.frame, 33171, 0, 0);
  Turns(2);
  // The frame takes the imported message into the open folder at its next
  // poll, which waits while a dialog is open; what follows reads that folder.
  EXPECT_TRUE(TurnUntil([&] { return LogCva.Count() > messagesBefore && g_frame.idle && !IsRefreshing(); }, 60000))
      << "the open folder never showed the imported message";
}

// --- Link registration. ---

std::vector<RegistryValue> g_written;
void RecordValue(const RegistryValue& value) {
  g_written.push_back(value);
  kDefaultRegistryHooks.writeValue(value);
}
std::string g_otherClient = "Other Mail";
std::string OtherDefault(RegistryRoot, const char*) { return g_otherClient; }
int g_questions = 0;
INT_PTR g_questionResult = -1;  // what the question's dialog ended with
INT_PTR CountedQuestion(HWND owner) {
  ++g_questions;
  g_questionResult = kDefaultRegistryHooks.askDefault(owner);
  return g_questionResult;
}

// The registration runs from the program's own loop, as at start-up, so the
// question's dialog is answered from here.
void CALLBACK RegisterOnce(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  RegisterProtocols();
  g_registered = true;
}
void Register() {
  g_registered = false;
  g_written.clear();
  g_questions = 0;
  SetTimer(nullptr, 0, 1, RegisterOnce);
}

std::string ReadBack(HKEY root, const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "(no key)";
  char data[600] = "";
  DWORD size = sizeof data - 1, type = 0;
  RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  return data;
}

void RegistrationScript() {
  g_registryHooks = {RecordValue, OtherDefault, CountedQuestion};
  g_user.checkDefaultMailAndNews = 1;

  // Another program is the default: the user is asked, says No and keeps
  // being asked.
  Register();
  HWND question = WaitForDialog("Pelmora");
  ASSERT_TRUE(question) << "DefMailNews";
  EXPECT_EQ(IsDlgButtonChecked(question, 4457), BST_CHECKED);
  EXPECT_EQ(TextOf(GetDlgItem(question, 4024)),
            "Pelmora is not currently your default mail and news reader.\nWould you like to make it your default mail "
            "and news reader?");
  Shot(question, "def_mail_news.png");
  Press(question, 2);  // No
  ASSERT_TRUE(TurnUntil([] { return g_registered; }));
  EXPECT_EQ(g_questionResult, 0);
  EXPECT_EQ(g_written.size(), 29u) << "the client keys only";
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, sizeof module);
  const std::string command = "\"" + std::string(module) + "\" demo /go=%1";
  EXPECT_EQ(ReadBack(HKEY_CLASSES_ROOT, "pl\\shell\\open\\command"), command) << "read back from the registry";
  EXPECT_EQ(ReadBack(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\mail\\Pelmora"), "Pelmora");
  for (const RegistryValue& v : g_written) EXPECT_EQ(v.data.find("secret"), std::string::npos) << v.key;

  // Yes: the defaults follow; the box unticked is saved.
  Register();
  question = WaitForDialog("Pelmora");
  ASSERT_TRUE(question);
  SendMessageA(GetDlgItem(question, 4457), BM_CLICK, 0, 0);
  Press(question, 1);  // Yes
  ASSERT_TRUE(TurnUntil([] { return g_registered; }));
  EXPECT_EQ(g_questionResult, 1);
  EXPECT_EQ(g_written.size(), 29u + 17u);
  EXPECT_EQ(ReadBack(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command"),
            "\"" + std::string(module) + "\" demo /mailto=%1");
  EXPECT_EQ(g_user.checkDefaultMailAndNews, 0u);
  EXPECT_NE(SettingsFile().find("Check Default Mail and News=NO"), std::string::npos) << SettingsFile();

  // Unasked: with the check off, in a run without windows, or when the
  // program is the default already. The scheduler's instance writes nothing.
  struct Case {
    const char* name;
    uint32_t check;
    bool noWindows;
    const char* user;
    const char* otherClient;
    size_t written;
  };
  const Case cases[] = {
      {"check off", 0, false, "demo", "Other Mail", 29},
      {"/nowin", 1, true, "demo", "Other Mail", 29},
      {"already the default", 1, false, "demo", "Pelmora", 29},
      {"the scheduler", 1, false, "sched", "Other Mail", 0},
  };
  const std::string user = g_app.userName;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_user.checkDefaultMailAndNews = c.check;
    g_app.noWindows = c.noWindows;
    lstrcpynA(g_app.userName, c.user, sizeof g_app.userName);
    g_otherClient = c.otherClient;
    Register();
    ASSERT_TRUE(TurnUntil([] { return g_registered; }));
    EXPECT_EQ(g_questions, 0);
    EXPECT_EQ(g_written.size(), c.written);
  }
  g_app.noWindows = false;
  lstrcpynA(g_app.userName, user.c_str(), sizeof g_app.userName);
  g_registryHooks = kDefaultRegistryHooks;
}

// --- The author picture. ---

std::vector<std::string> g_sounds;
BOOL RecordSound(const char* path, UINT flags) {
  g_sounds.push_back(path);
  return (flags & SND_ASYNC) != 0;
}

// The list's keys as the loop hands them on; true once the browser showed
// the message.
bool MoveTo(WPARAM key, long number) {
  WaitUntilIdle();
  PostMessageA(g_browser.list, WM_KEYDOWN, key, 1);
  PostMessageA(g_browser.list, WM_KEYUP, key, 0xC0000001);
  return TurnUntil([&] { return g_browser.lastShown == number && !g_browser.refreshPending; }, 5000);
}

COLORREF ScreenPixel(HWND window, int x, int y) {
  UpdateWindow(GetParent(window));
  UpdateWindow(window);
  HDC dc = GetDC(window);
  const COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour;
}

void PortraitScript(HWND browser) {
  // "Portrait Window" was on: start-up opened it, once.
  HWND portrait = ChildOfClass("Old Wendle");
  ASSERT_TRUE(portrait) << "the author picture opens at start-up";
  EXPECT_EQ(g_shellOps.portraitWindow(), portrait);
  EXPECT_EQ(FindWindowExA(g_shell.mdiClient, portrait, "Old Wendle", nullptr), nullptr) << "one at a time";
  g_shellOps.openPortraitWindow();
  EXPECT_EQ(ChildOfClass("Old Wendle"), portrait) << "opening again brings the same window forward";
  // The browser on the left, the picture beside it.
  RECT area;
  GetClientRect(g_shell.mdiClient, &area);
  MoveWindow(browser, 0, 0, area.right - 280, area.bottom, TRUE);
  MoveWindow(portrait, area.right - 280, 0, 270, 280, TRUE);
  Activate(portrait);
  EXPECT_EQ(g_windowPlacements[15].width, 270) << "moving records the placement in its slot";
  EXPECT_EQ(g_windowPlacements[15].left, area.right - 280);
  ASSERT_TRUE(g_browser.list);

  const std::string wav = g_data + "bitmaps\\alice.wav";
  ASSERT_TRUE(WriteWholeFile(wav, "RIFF"));
  struct Case {
    const char* name;
    WPARAM key;
    long number;
    const char* defaultPicture;  // written into the service's directory first; null: none
    const char* title;
    int width;
    const char* sound;
  };
  const Case cases[] = {
      {"demo has no picture, nor is there a default", VK_HOME, 1, nullptr, "[demo]", 0, nullptr},
      {"alice's own picture and its sound", VK_DOWN, 2, nullptr, "[alice]", 32, "alice.wav"},
      {"demo again: the service's default picture", VK_UP, 1, "local\\default.bmp", "[demo]", 32, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.defaultPicture) {
      ASSERT_TRUE(CopyFileA((g_data + "bitmaps\\alice.bmp").c_str(), (g_data + c.defaultPicture).c_str(), FALSE));
    }
    g_sounds.clear();
    ASSERT_TRUE(MoveTo(c.key, c.number)) << "the browser moved to message " << c.number;
    Turns(3);
    EXPECT_EQ(TextOf(portrait), c.title);
    const ImageView* view = AuthorPictureView();
    ASSERT_TRUE(view);
    EXPECT_EQ(GetImageWidth(*view), c.width);
    EXPECT_EQ(GetImageHeight(*view), c.width);
    EXPECT_EQ(IsWindowVisible(view->window) != 0, c.width > 0) << "the image view shows only a picture";
    if (c.sound) {
      ASSERT_EQ(g_sounds.size(), 1u);
      // The picture's path comes lower-cased, and the sound's with it.
      std::string expected = g_data + "bitmaps\\" + c.sound;
      for (char& ch : expected) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(g_sounds[0], expected);
    } else {
      EXPECT_TRUE(g_sounds.empty()) << g_sounds[0];
    }
    if (c.width) {
      // Centred in the client area; the face's yellow at its middle, the
      // grey of the corner, as drawn on the screen.
      RECT client, place;
      GetClientRect(portrait, &client);
      GetWindowRect(view->window, &place);
      MapWindowPoints(nullptr, portrait, reinterpret_cast<POINT*>(&place), 2);
      EXPECT_EQ(place.left, (client.right - 32) / 2);
      EXPECT_EQ(place.top, (client.bottom - 32) / 2);
      EXPECT_EQ(ScreenPixel(view->window, 16, 16), RGB(255, 220, 60));
      EXPECT_EQ(ScreenPixel(view->window, 0, 0), RGB(192, 192, 192));
    }
    if (c.number == 2) Shot(g_shell.frame, "author_picture.png");
  }
  DeleteFileA((g_data + "local\\default.bmp").c_str());

  // Escape closes it.
  PostMessageA(portrait, WM_KEYDOWN, VK_ESCAPE, 1);
  TurnUntil([&] { return !IsWindow(portrait); }, 5000);
  EXPECT_FALSE(IsWindow(portrait));
  EXPECT_EQ(g_shellOps.portraitWindow(), nullptr);
  Activate(browser);
}

// &Help of the Reindex and Prune scope dialogs, opened from the menu, opens
// help once and leaves the dialog up; Cancel then does nothing.
void ScopeHelpScript() {
  static int helpCalls;
  const auto winHelp = g_ui.winHelp;
  g_ui.winHelp = [](HWND, const char*, UINT, ULONG_PTR) -> BOOL {
    ++helpCalls;
    return TRUE;
  };
  const struct {
    int command;
    const char* title;
  } scopes[] = {{1117, "Reindex Messages"}, {1189, "Prune Unwanted Messages"}};
  for (const auto& scope : scopes) {
    SCOPED_TRACE(scope.title);
    helpCalls = 0;
    ASSERT_TRUE(MenuEnabled(scope.command));
    Menu(scope.command);
    HWND dialog = WaitForDialog(scope.title);
    ASSERT_TRUE(dialog);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(4078, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 4078)));
    Turns(3);
    EXPECT_EQ(helpCalls, 1);
    EXPECT_TRUE(IsWindowVisible(dialog));
    Press(dialog, IDCANCEL);
    EXPECT_FALSE(IsWindow(dialog));
  }
  g_ui.winHelp = winHelp;
  EXPECT_TRUE(g_browser.open) << "Cancel leaves the open folder open";
}

void Script() {
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && ChildOfClass("Lindle Cask") && ChildOfClass("Old Harl"); }))
      << "the browser and the MessageBase window open at start-up";
  g_user.showPostIts = 0;
  while (HWND note = ChildOfClass("Thrimby Bitter")) {
    SendMessageA(note, WM_CLOSE, 0, 0);
    if (IsWindow(note)) break;
  }
  HWND browser = ChildOfClass("Lindle Cask"), messageBase = ChildOfClass("Old Harl");
  Activate(browser);
  Shot(g_shell.frame, "toolbar_enabled.png");
  AboutScript();
  TipsScript();
  MarkOpenTopicScript(browser);
  MarkSelectedFoldersScript(messageBase);
  Activate(browser);
  QueueScript();
  ScopeHelpScript();
  RegistrationScript();
  Activate(browser);
  PortraitScript(browser);
}

class ShellDialogsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string failed = framescript::MakeDemoBesideProgram(MKDEMO_EXE, IMPORT32_EXE, &g_data);
    ASSERT_TRUE(failed.empty()) << failed;
    const std::string here = framescript::TestProgramDirectory();
    const std::string import = WindowsPath(IMPORT32_EXE);
    // The program starts the import program from its own directory.
    ASSERT_TRUE(CopyFileA(import.c_str(), (here + "import32.exe").c_str(), FALSE));
    // The user keeps About, Tip of the Day and Mark as Read on the toolbar.
    std::string settings = ReadWholeFile(g_data + "demo.ini");
    ASSERT_TRUE(
        WriteWholeFile(g_data + "demo.ini", settings + "\r\n[Tools]\r\nButtons=1001 1257 1488 1257 1172 1257\r\n"));
    // And shows the author picture from start-up.
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Portrait Window", "YES", (g_data + "demo.ini").c_str()));
  }
  // The screenshots stay for a person to look at; the demo goes.
  void TearDown() override {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(g_data, error))
      if (entry.path().extension() != ".png") std::filesystem::remove_all(entry.path(), error);
  }
};

TEST_F(ShellDialogsRoad, AboutTipsMarkAsReadTheImportQueueAndTheAuthorPictureAsAUserGivesThem) {
  g_ui.messageBox = testwin::RecordBox;
  g_authorSoundHooks = {RecordSound};
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP /go=pl:notes/demo", Script))
      << "the program ended before the script did";
  g_authorSoundHooks = kDefaultAuthorSoundHooks;
}

}  // namespace

// Bookmarks as a user keeps them: pl32.exe on a fresh copy of the demo,
// driven from outside by menu commands and clicks. A message bookmarked
// before the program ends is still bookmarked after a new start, and the
// bookmark file holds it in between.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "browser/mbw_filter.h"
#include "core/appstate.h"
#include "core/clipboard.h"
#include "core/settings.h"
#include "msgbase/conf_list.h"
#include "resources/browser_ids.h"
#include "tests/support/demo.h"
#include "msgbase/import_text.h"
#include "tests/support/files.h"
#include "tests/support/frame_steps.h"
#include "tests/support/mbw_rows.h"
#include "tests/support/printed_pdf.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"

namespace {

using testfs::FileExists;
using testfs::ReadWholeFile;

constexpr int kMessageBase = 1163;
constexpr int kMarkBookmark = 1219;
constexpr int kSaveBookmarks = 1783;
constexpr int kNextFolder = 1181;
constexpr int kNextBookmarked = 1111;
constexpr int kClearAllIgnoreFlags = 1162;
constexpr int kFind = 1148;
constexpr int kFindAgain = 1238;
constexpr int kFindMessagesToMe = 1343;
constexpr int kPreviousMessage = 1469;
constexpr int kDeleteAllIgnored = 1334;
constexpr int kBookmarks = 1109;
constexpr int kSelectSetFirst = 1799;    // + the set's slot
constexpr int kSelectNamedFirst = 1241;  // + k: the (k+1)-th named set
constexpr int kCopy = 1137;
constexpr int kPrint = 1188;
constexpr int kSaveAs = 1147;
constexpr int kReadLock = 14509, kRemoveReadLock = 14513;
constexpr int kPaste = 1317;

using testwin::Contains;
using testwin::LowerText;
using testwin::WindowText;

std::string Printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '.';
  return text;
}

struct BoxSearch {
  DWORD process;
  const char* text;
  HWND found;
};

BOOL CALLBACK HasText(HWND child, LPARAM lParam) {
  auto* s = reinterpret_cast<BoxSearch*>(lParam);
  if (WindowText(child).find(s->text) == std::string::npos) return TRUE;
  s->found = child;
  return FALSE;
}

BOOL CALLBACK MatchBox(HWND window, LPARAM lParam) {
  auto* s = reinterpret_cast<BoxSearch*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char cls[64] = "";
  GetClassNameA(window, cls, sizeof cls);
  if (process != s->process || std::string(cls) != "#32770" || !IsWindowVisible(window)) return TRUE;
  BoxSearch inner = {process, s->text, nullptr};
  EnumChildWindows(window, HasText, reinterpret_cast<LPARAM>(&inner));
  if (!inner.found) return TRUE;
  s->found = window;
  return FALSE;
}

class BookmarksProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const testdemo::DemoPrograms programs = {PL32_EXE, MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE, INET32_EXE};
    ASSERT_EQ(testdemo::LayOut(dir_, programs, "demo\nreply\nmessage\n", &program_, &data_), "");
    savedDataDir_ = g_app.dataDir;
    lstrcpynA(g_app.dataDir, data_.c_str(), sizeof g_app.dataDir);
  }

  void TearDown() override {
    Stop();
    lstrcpynA(g_app.dataDir, savedDataDir_.c_str(), sizeof g_app.dataDir);
  }

  void Stop() { run_.Stop(); }

  template <typename Condition>
  bool WaitFor(Condition done, DWORD timeoutMs = 20000) {
    return run_.WaitFor(done, timeoutMs);
  }

  HWND Start() {
    frame_ = run_.Start(program_, "demo secret /NOBMP");
    client_ = run_.client();
    return frame_;
  }

  // Ends the program as the user does and waits for its end.
  bool Close() {
    Ready();
    return run_.Close();
  }

  // A command that arrives while another one runs is not taken, and a click
  // or key counts on what the steps before it did: wait until the program
  // took all that was posted to it and asks for the next message.
  void Ready() { run_.Idle(); }

  void Command(int id) {
    Ready();
    PostMessageA(frame_, WM_COMMAND, id, 0);
  }

  HWND Child(const char* className) { return client_ ? FindWindowExA(client_, nullptr, className, nullptr) : nullptr; }
  HWND ActiveChild() { return reinterpret_cast<HWND>(SendMessageA(client_, WM_MDIGETACTIVE, 0, 0)); }
  // Makes the child the active one, as a click on it does, asked again until
  // it holds.
  bool Activate(HWND child) {
    Ready();
    return WaitFor(
        [&] {
          if (ActiveChild() != child) SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
          return ActiveChild() == child;
        },
        5000);
  }

  bool FrameTakesCommands() {
    for (int attempt = 0; attempt < 60; ++attempt) {
      Command(kMessageBase);
      if (WaitFor([&] { return Child("Old Harl") && ActiveChild() == Child("Old Harl"); }, 1000)) return CloseTheNote();
    }
    return false;
  }

  // The demo's urgent mail puts a note up at the program's first poll: an MDI
  // child that takes the activation and the focus from whatever a step made
  // active. Waited for and closed once, as the user closes it; the program
  // keeps that it was shown.
  bool CloseTheNote() {
    if (noteClosed_ || ReadWholeFile(data_ + "postits.log").empty()) return true;
    HWND note = nullptr;
    if (!WaitFor([&] { return (note = Child("Thrimby Bitter")) != nullptr; }, 20000)) return false;
    PostMessageA(note, WM_SYSCOMMAND, SC_CLOSE, 0);
    noteClosed_ = WaitFor([&] { return !IsWindow(note); }, 5000);
    return noteClosed_ && Activate(Child("Old Harl"));
  }

  // The MessageBase window's rows, from the folder list in the program's
  // order: a service row, a conference row, then the topic rows.
  std::vector<std::string> MbwRows() { return testdemo::MessageBaseRows(data_); }

  std::string InfoBar() { return WindowText(testwin::VisibleDescendant(Child("Lindle Cask"), "Cask Reserve")); }
  // The number of the message the browser shows, from its information bar.
  long Shown() {
    std::string bar = InfoBar();
    size_t at = bar.find("message  \xFE");  // the piece "message", whichever pieces go before it
    if (at == std::string::npos) return 0;
    at = bar.find_first_of("0123456789", at);
    return at == std::string::npos ? 0 : std::atol(bar.c_str() + at);
  }

  // Opens the folder of the MessageBase window's row by a click and Enter.
  bool Open(int row) {
    HWND mbw = Child("Old Harl");
    HWND list = mbw ? testwin::VisibleDescendant(mbw, "ListBox") : nullptr;
    if (!list) return false;
    SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(mbw), 0);
    SendMessageA(list, LB_SETTOPINDEX, row, 0);
    RECT r = {};
    SendMessageA(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    Ready();
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 40, (r.top + r.bottom) / 2));
    PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 40, (r.top + r.bottom) / 2));
    Ready();
    PostMessageA(list, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageA(list, WM_KEYUP, VK_RETURN, 0xC0000001);
    return WaitFor([&] { return Child("Lindle Cask") && Shown() > 0; }, 8000) && SettledShown() > 0;
  }

  // An open may show one message and then move on to another (the read
  // mark's, then the thread list's choice); on a busy machine a test can
  // read the first. The number counts once it holds across an idle wait.
  long SettledShown() {
    long last = -1;
    for (int i = 0; i < 40; ++i) {
      Ready();
      const long now = Shown();
      if (now > 0 && now == last) return now;
      last = now;
    }
    return last;
  }

  // Opens the folder whose browser caption is the one given: the window may
  // stand its rows otherwise after a new start.
  bool OpenFolderCaptioned(const std::string& caption) {
    std::vector<std::string> rows = MbwRows();
    // The rows whose folder the caption names go first: each row tried costs
    // an open and its wait. Separator rows open nothing.
    std::vector<size_t> order;
    const std::string wanted = LowerText(caption);
    for (int pass = 0; pass < 2; ++pass)
      for (size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].empty()) continue;
        const std::string folder = rows[row].substr(rows[row].find(':') + 1);
        if ((wanted.find(folder) != std::string::npos) == (pass == 0)) order.push_back(row);
      }
    for (size_t row : order) {
      Open(static_cast<int>(row));  // a folder read to its end opens on no message
      if (WaitFor([&] { return WindowText(Child("Lindle Cask")) == caption; }, 1500)) return true;
      seen_ += WindowText(Child("Lindle Cask")) + "; ";
    }
    for (int step = 0; step < 10; ++step) {
      Command(kNextFolder);
      if (WaitFor([&] { return WindowText(Child("Lindle Cask")) == caption; }, 1500)) return true;
      seen_ += WindowText(Child("Lindle Cask")) + "; ";
    }
    return false;
  }

  // Opens the folder whose browser caption holds the text (any case).
  bool OpenFolderNamed(const std::string& part) {
    auto there = [&] { return Contains(LowerText(WindowText(Child("Lindle Cask"))), part); };
    std::vector<std::string> rows = MbwRows();
    for (size_t row = 0; row < rows.size(); ++row) {
      if (rows[row].find(part) == std::string::npos) continue;
      Open(static_cast<int>(row));
      if (WaitFor(there, 3000)) return true;
      seen_ += WindowText(Child("Lindle Cask")) + "; ";
    }
    return false;
  }

  // The row and the folder list's name of the first folder that opens on a message.
  bool OpenSomeFolder(std::string* folder) {
    std::vector<std::string> rows = MbwRows();
    HWND list = testwin::VisibleDescendant(Child("Old Harl"), "ListBox");
    WaitFor([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == static_cast<LRESULT>(rows.size()); }, 30000);
    for (size_t row = 0; row < rows.size(); ++row) {
      if (rows[row].empty() || !Open(static_cast<int>(row))) continue;
      *folder = rows[row];
      row_ = static_cast<int>(row);
      return true;
    }
    return false;
  }

  // Walks the thread list with the arrow keys to the message.
  bool MoveTo(long number) {
    HWND list = testwin::VisibleDescendant(Child("Lindle Cask"), "VLBCLASS");
    Ready();
    WaitFor([&] { return Shown() > 0; }, 3000);  // the open ends by showing a message
    if (list && !Shown()) {                      // none shown: the first row, as a click picks it
      Ready();
      // On the author: a click in the expander zone would open the thread too.
      PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 4));
      PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(200, 4));
      WaitFor([&] { return Shown() > 0; }, 3000);
    }
    // Towards the number first; a key that moves nothing is the list's end,
    // and the walk turns back once.
    bool down = Shown() < number, turned = false;
    for (int step = 0; list && step < 40 && Shown() != number; ++step) {
      const long before = Shown();
      const UINT key = down ? VK_DOWN : VK_UP;
      Ready();
      PostMessageA(list, WM_KEYDOWN, key, 1);
      PostMessageA(list, WM_KEYUP, key, 0xC0000001);
      if (!WaitFor([&] { return Shown() != before; }, 2000)) {
        if (turned) break;
        down = !down;
        turned = true;
      }
    }
    return Shown() == number;
  }

  // Selects the MessageBase window's row alone, by a click.
  bool SelectRow(int row) {
    HWND mbw = Child("Old Harl");
    HWND list = mbw ? testwin::VisibleDescendant(mbw, "ListBox") : nullptr;
    if (!list) return false;
    SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(mbw), 0);
    SendMessageA(list, LB_SETTOPINDEX, row, 0);
    Ready();
    RECT r = {};
    SendMessageA(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 40, (r.top + r.bottom) / 2));
    PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 40, (r.top + r.bottom) / 2));
    Ready();
    return SendMessageA(list, LB_GETSELCOUNT, 0, 0) == 1 && SendMessageA(list, LB_GETSEL, row, 0) > 0;
  }

  // The row of the MessageBase window that shows the folder, or -1.
  int RowOf(const std::string& folder) {
    HWND list = testwin::VisibleDescendant(Child("Old Harl"), "ListBox");
    std::vector<std::string> rows = MbwRows();
    WaitFor([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == static_cast<LRESULT>(rows.size()); }, 30000);
    auto at = std::find(rows.begin(), rows.end(), folder);
    return at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
  }

  // Folder Properties of the selected row, as its button opens it.
  HWND OpenProperties() {
    Ready();
    PostMessageA(Child("Old Harl"), WM_COMMAND, 4331, 0);
    return testwin::WaitForProcessDialog(run_.id(), "Folder Properties");
  }

  // The folder list's record of a folder as the program last wrote it.
  ConfRec Record(const char* name) {
    ConfRec out = {};
    InitDefaults();
    lstrcpynA(g_main.messagePathExpanded, data_.c_str(), sizeof g_main.messagePathExpanded);
    if (rdconf(0) != 1) return out;
    for (int i = 0; i < Conferences.Count(); ++i)
      if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i)); rec && lstrcmpiA(rec->name, name) == 0) out = *rec;
    Conferences.SetSize(0);
    return out;
  }

  // The program's box that shows the text, answered by its button.
  bool AnswerBox(const char* text, const char* button, DWORD timeoutMs = 8000) {
    HWND box = nullptr;
    if (!WaitFor(
            [&] {
              BoxSearch s = {run_.id(), text, nullptr};
              EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&s));
              return (box = s.found) != nullptr;
            },
            timeoutMs))
      return false;
    HWND press = FindWindowExA(box, nullptr, "Button", button);
    if (!press) return false;
    PostMessageA(press, BM_CLICK, 0, 0);
    return WaitFor([&] { return !IsWindow(box); }, 5000);
  }

  void Shot(const char* name) { testwin::Shot(frame_, name); }
  void ShotOf(HWND window, const char* name) { testwin::Shot(window, name); }

  // Clicks a button of another process's dialog as a user does.
  void Click(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    PostMessageA(button, BM_CLICK, 0, 0);
    Ready();
  }
  // Clicks the button that ends the dialog and waits until it is gone. The
  // program refills its folder list while the dialog still stands, taking
  // messages meanwhile, so an idle wait can end before the dialog does; a
  // step that opens the dialog again would then find this one.
  bool CloseBy(HWND dialog, int id) {
    Click(dialog, id);
    return WaitFor([&] { return !IsWindow(dialog); }, 10000);
  }
  // Chooses the entry of a combo box and tells the dialog, as a pick in the list does.
  void Choose(HWND dialog, int id, int item) {
    HWND combo = GetDlgItem(dialog, id);
    SendMessageA(combo, CB_SETCURSEL, item, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  }
  bool Checked(HWND dialog, int id) { return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // Find from the menu, with the text to find and the entry of its "where" list
  // chosen; the dialog, or 0.
  HWND OpenFind(const char* text, int where) {
    Command(kFind);
    HWND dialog = testwin::WaitForProcessDialog(run_.id(), "Find");
    if (!dialog) return nullptr;
    SetWindowTextA(GetDlgItem(dialog, 4152), text);
    Choose(dialog, 14400, where);
    return dialog;
  }

  // Waits for the progress window of a search to come and go, saving a picture
  // of it when it is caught while the search runs.
  bool SearchDone(const char* title, const char* shot = nullptr) {
    HWND scan = nullptr;
    WaitFor([&] { return (scan = testwin::VisibleWindowOf(run_.id(), "#32770", title)) != nullptr; }, 3000);
    if (scan && shot && IsWindowVisible(scan)) ShotOf(scan, shot);
    return WaitFor([&] { return testwin::VisibleWindowOf(run_.id(), "#32770", title) == nullptr; }, 60000);
  }

  // The bookmark file's lines with a bit of the mask, lower-cased.
  std::vector<std::string> LinesWith(uint32_t bit) {
    std::vector<std::string> lines;
    const std::string file = LowerText(ReadWholeFile(data_ + "demo.bmk"));
    for (size_t at = 0; at < file.size();) {
      size_t end = file.find('\n', at);
      if (end == std::string::npos) end = file.size();
      const std::string line = file.substr(at, end - at);
      at = end + 1;
      const size_t blank = line.rfind(' ');
      if (blank != std::string::npos && (std::strtoul(line.c_str() + blank + 1, nullptr, 10) & bit))
        lines.push_back(line.substr(0, blank));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  // Saves the bookmarks and reads the set's lines back. A search still
  // finishing refuses the command: it is given again until the set's lines
  // are there.
  std::vector<std::string> SavedLinesWith(uint32_t bit) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      Command(kSaveBookmarks);
      if (WaitFor([&] { return !LinesWith(bit).empty(); }, 2000)) break;
    }
    return LinesWith(bit);
  }

  // The Bookmark Manager as the frame's command opens it: its window, its
  // list of lines and its set box.
  struct Manager {
    HWND window = nullptr, list = nullptr, sets = nullptr;
    int Lines() const { return static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); }
    std::string Total() const { return WindowText(GetDlgItem(window, 14520)); }
  };
  // Opens it and waits until its list holds the lines (any number at -1).
  bool OpenManager(Manager* m, int lines = -1) {
    Command(kBookmarks);
    // The window is there before its controls are.
    if (!WaitFor([&] { return (m->window = Child("Carrow Porter")) && GetDlgItem(m->window, 4084) &&
                          GetDlgItem(m->window, 14519); }, 10000))
      return false;
    m->list = GetDlgItem(m->window, 4084);
    m->sets = GetDlgItem(m->window, 14519);
    return lines < 0 || WaitFor([&] { return m->Lines() == lines; }, 10000);
  }

  // Message references on the clipboard in the program's own format.
  static bool PutReferences(const std::string& references) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, references.size() + 1);
    std::memcpy(GlobalLock(block), references.c_str(), references.size() + 1);
    GlobalUnlock(block);
    const bool put = SetClipboardData(RegisterClipboardFormatA("500_MESSAGE"), block) != nullptr;
    CloseClipboard();
    return put;
  }

  testfs::TempDir dir_{"bmkprog"};
  std::string program_, data_, savedDataDir_;
  testproc::Program run_;  // after dir_: the program ends before its directory goes
  HWND frame_ = nullptr, client_ = nullptr;
  int row_ = -1;
  bool noteClosed_ = false;
  std::string seen_;
};

TEST_F(BookmarksProgram, ABookmarkSurvivesAnExitAndANewStart) {
  const std::string bmk = data_ + "demo.bmk";
  std::remove(bmk.c_str());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  std::string folder;
  ASSERT_TRUE(OpenSomeFolder(&folder)) << MbwRows().size() << " rows";
  const long number = Shown();
  const std::string caption = WindowText(Child("Lindle Cask"));
  Command(kMarkBookmark);
  Ready();
  Shot("bookmark_marked.png");
  ASSERT_TRUE(Close());
  // The exit wrote the bookmark: folder, number and set 1's bit.
  const std::string line = " " + std::to_string(number) + " 2\n";
  std::string file = ReadWholeFile(bmk);
  ASSERT_TRUE(Contains(LowerText(file), line)) << file;

  // A new start loads it: saving keeps it (an empty table would erase the file) ...
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  Command(kSaveBookmarks);
  Ready();
  EXPECT_EQ(file, ReadWholeFile(bmk));
  // ... and the program knows the message as bookmarked: the mark command on
  // it takes the bookmark off, and the file goes with the last bookmark.
  ASSERT_TRUE(OpenFolderCaptioned(caption)) << caption << " among " << seen_;
  Shot("bookmark_reopened.png");
  // Next Bookmarked from another message goes to it; from it, the set's end
  // asks to start again, and the walk from the start finds no other.
  const long other = number == 1 ? 2 : 1;
  ASSERT_TRUE(MoveTo(other)) << Printable(InfoBar()) << " / " << WindowText(Child("Lindle Cask"));
  Command(kNextBookmarked);
  EXPECT_TRUE(WaitFor([&] { return Shown() == number; }, 5000)) << Shown();
  Command(kNextBookmarked);
  EXPECT_TRUE(AnswerBox("End of bookmark set.  Continue from start of list?", "&Yes"));
  EXPECT_TRUE(AnswerBox("There are no more unread bookmarks", "OK"));
  EXPECT_EQ(number, Shown());
  Command(kMarkBookmark);
  Command(kSaveBookmarks);
  Ready();
  EXPECT_TRUE(WaitFor([&] { return !FileExists(bmk); }, 5000)) << ReadWholeFile(bmk);
  ASSERT_TRUE(Close());
}

// The file's lines with the ignore bit taken off; lines left without a bit go.
std::string WithoutIgnoreBits(const std::string& file) {
  std::string out;
  for (size_t at = 0; at < file.size();) {
    size_t end = file.find('\n', at);
    if (end == std::string::npos) end = file.size();
    const std::string line = file.substr(at, end - at);
    at = end + 1;
    const size_t blank = line.rfind(' ');
    if (blank == std::string::npos) continue;
    const long mask = std::atol(line.c_str() + blank + 1) & ~1L;
    if (mask) out += line.substr(0, blank + 1) + std::to_string(mask) + "\n";
  }
  return out;
}

TEST_F(BookmarksProgram, ClearAllIgnoreFlagsKeepsTheBookmarksAndTheShownMessage) {
  const std::string bmk = data_ + "demo.bmk";
  ASSERT_TRUE(Contains(ReadWholeFile(bmk), "quorl:chat/help 1 5\n"));  // an ignored thread, also in set 2
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  Command(kSaveBookmarks);  // the file as the program writes it, in table order
  Ready();
  const std::string saved = ReadWholeFile(bmk);
  // No on the question changes nothing.
  Command(kClearAllIgnoreFlags);
  ASSERT_TRUE(AnswerBox("Remove all ignore flags ?", "&No"));
  Command(kSaveBookmarks);
  Ready();
  EXPECT_EQ(saved, ReadWholeFile(bmk));

  std::string folder;
  ASSERT_TRUE(OpenSomeFolder(&folder));
  const long number = Shown();
  const std::string caption = WindowText(Child("Lindle Cask"));
  Command(kClearAllIgnoreFlags);
  ASSERT_TRUE(AnswerBox("Remove all ignore flags ?", "&Yes"));
  // The file is written at once: the ignore bit is gone, the sets' bits stay.
  const std::string cleared = WithoutIgnoreBits(saved);
  ASSERT_TRUE(Contains(cleared, "quorl:chat/help 1 4\n")) << cleared;
  EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(bmk) == cleared; }, 5000)) << ReadWholeFile(bmk);
  // The browser, built again, shows the same folder and message.
  EXPECT_TRUE(WaitFor([&] { return Shown() == number && WindowText(Child("Lindle Cask")) == caption; }, 5000))
      << Shown() << " " << WindowText(Child("Lindle Cask"));
  Shot("bookmark_ignore_cleared.png");
  ASSERT_TRUE(Close());
  EXPECT_EQ(cleared, ReadWholeFile(bmk));
}

// Find as the user reaches it from the menu: "prune" (the last search, so the
// dialog offers it) added to bookmark set 3 from All Folders gives the three
// folders' messages; then in Goto mode in one folder it walks down the
// thread list and, past the end, asks to go on from the start.
TEST_F(BookmarksProgram, FindFillsASetFromAllFoldersAndGoesToMatchesInAFolder) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  Command(kFind);
  HWND dialog = testwin::WaitForProcessDialog(run_.id(), "Find");
  ASSERT_TRUE(dialog);
  char text[64] = "";
  SendMessageA(GetDlgItem(dialog, 4152), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ("prune", text);
  // The MessageBase window is active: Selected Folder(s), where Goto message is refused.
  EXPECT_EQ(1, SendMessageA(GetDlgItem(dialog, 14400), CB_GETCURSEL, 0, 0));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 14403)));
  EXPECT_TRUE(Checked(dialog, 14404));
  Choose(dialog, 14400, 2);  // All Folders
  Choose(dialog, 14405, 2);  // "Bookmark Set 3"
  Click(dialog, 14752);      // no manager this time
  Ready();
  ShotOf(dialog, "find_page_find.png");
  SendMessageA(GetDlgItem(dialog, 4391), 0x8005, 1, 0);  // the Advanced page
  Ready();
  ShotOf(dialog, "find_page_advanced.png");
  EXPECT_EQ(0, SendMessageA(GetDlgItem(dialog, 14413), CB_GETCURSEL, 0, 0));  // All Messages
  SendMessageA(GetDlgItem(dialog, 4391), 0x8005, 0, 0);
  Click(dialog, IDOK);
  ASSERT_TRUE(SearchDone("Searching MessageBase - prune"));
  Shot("find_set_done.png");
  const uint32_t set3 = 1u << 3;
  EXPECT_EQ((std::vector<std::string>{"net:misc/test 1", "quorl:chat/general 3", "quorl:chat/help 1",
                                      "quorl:chat/help 2"}),
            SavedLinesWith(set3))
      << ReadWholeFile(data_ + "demo.bmk");

  // Goto mode in a news folder: "pointers" is in messages 1 and 2 of three.
  ASSERT_TRUE(OpenFolderNamed("lang.c")) << seen_;
  ASSERT_TRUE(MoveTo(1)) << Printable(InfoBar());
  dialog = OpenFind("pointers", 0);
  ASSERT_TRUE(dialog);
  Click(dialog, 14403);
  Click(dialog, 4388);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 4387)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 14405)));
  Click(dialog, IDOK);
  EXPECT_TRUE(WaitFor([&] { return Shown() == 2; }, 10000)) << Shown();
  Command(kFindAgain);
  EXPECT_TRUE(AnswerBox("String not found.  Continue search from start of folder?", "&Yes"));
  EXPECT_TRUE(WaitFor([&] { return Shown() == 1; }, 10000)) << Shown();
  Shot("find_goto.png");
  Command(kFindAgain);
  EXPECT_TRUE(WaitFor([&] { return Shown() == 2; }, 10000)) << Shown();
  Command(kFindAgain);
  EXPECT_TRUE(AnswerBox("String not found.  Continue search from start of folder?", "&No"));
  EXPECT_EQ(2, Shown());
  // The search history kept both, the last first.
  ASSERT_TRUE(Close());
  const std::string ini = ReadWholeFile(data_ + "demo.ini");
  EXPECT_TRUE(Contains(ini, "History 1=pointers")) << ini;
  EXPECT_TRUE(Contains(ini, "History 2=prune")) << ini;
}

// Forty more Quorl folders of 400 messages each, "needle" in every folder's
// first message: a search over all folders that lasts long enough to be seen
// and cancelled.
bool AddLargeFolders(const std::string& data, int* folders) {
  InitDefaults();
  lstrcpynA(g_main.messagePathExpanded, data.c_str(), sizeof g_main.messagePathExpanded);
  if (rdconf(0) != 1) return false;
  constexpr int kFolders = 40, kMessages = 400;
  bool ok = true;
  for (int folder = 0; folder < kFolders && ok; ++folder) {
    const std::string name = "quorl:bench/topic" + std::to_string(folder), base = "big" + std::to_string(folder);
    std::string log;
    for (int n = 1; n <= kMessages; ++n) {
      std::string body = "Subject: Note " + std::to_string(n) + "\r\n\r\n";
      for (int line = 0; line < 12; ++line) body += "A line of ordinary text that fills the body a little.\r\n";
      if (n == 1) body += "The needle is here.\r\n";
      // The header counts the body's characters without its carriage returns.
      const size_t size = body.size() - static_cast<size_t>(std::count(body.begin(), body.end(), '\r'));
      log += "==========\r\n" + name + " #" + std::to_string(n) + ", from poster, " + std::to_string(size) +
             " chars, Tue, 5 Mar 1996 14:07:33 -0500\r\n----------\r\n" + body;
    }
    ok = testfs::WriteWholeFile(data + base + ".log", log);
    ConfRec rec = {};
    lstrcpynA(rec.name, name.c_str(), sizeof rec.name);
    lstrcpynA(rec.baseName, (base + ".log").c_str(), sizeof rec.baseName);
    rec.first = 1;
    rec.last = kMessages;
    rec.waiting = kMessages;
    rec.order = -1;
    Conferences.Append(&rec);
  }
  ok = ok && wtconf() == 1;
  Conferences.SetSize(0);
  *folders = kFolders;
  return ok;
}

// Find over all folders shows its progress window; Cancel there asks, and
// Yes stops the search before the last folder, the hits so far in the set.
TEST_F(BookmarksProgram, FindCancelledFromItsProgressWindowStopsTheSearch) {
  int folders = 0;
  ASSERT_TRUE(AddLargeFolders(data_, &folders));
  // The trace of every message read would fill the shared debug log past the
  // size at which the program asks, at start, to delete it.
  ASSERT_TRUE(WritePrivateProfileStringA("Main", "Debug Log", "0", (data_ + "fenwold.ini").c_str()));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  // Find over all folders into set 6, the manager not opened.
  auto find = [&] {
    HWND dialog = OpenFind("needle", 2);  // All Folders
    if (!dialog) return false;
    Choose(dialog, 14405, 5);  // "Bookmark Set 6"
    if (Checked(dialog, 14752)) Click(dialog, 14752);
    Click(dialog, IDOK);
    return true;
  };
  ASSERT_TRUE(find());
  HWND scan = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    return (scan = testwin::VisibleWindowOf(run_.id(), "#32770", "Searching MessageBase - needle")) != nullptr;
  }));
  WaitFor([&] { return !WindowText(GetDlgItem(scan, 4067)).empty(); }, 3000);
  Click(scan, IDCANCEL);
  // The picture while the question holds the search: a window that is busy
  // searching has not put its drawing on the screen yet.
  ASSERT_TRUE(WaitFor([&] {
    BoxSearch s = {run_.id(), "Abort ?", nullptr};
    EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&s));
    return s.found != nullptr;
  }));
  ShotOf(scan, "find_scan.png");
  ASSERT_TRUE(AnswerBox("Abort ?", "&Yes"));
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(scan); }, 30000)) << "the search stops";
  const size_t found = SavedLinesWith(1u << 6).size();
  EXPECT_LT(found, static_cast<size_t>(folders)) << "folders were searched after Cancel";
  // The program goes on: the same search again, not cancelled, finds them all.
  ASSERT_TRUE(find());
  // A save is refused while the search runs: it is asked for until the set is whole.
  size_t again = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        Command(kSaveBookmarks);
        Ready();
        return (again = LinesWith(1u << 6).size()) == static_cast<size_t>(folders);
      },
      90000))
      << again << " found, " << found << " before";
  Shot("find_cancel_again.png");
  ASSERT_TRUE(Close());
}

// Delete All Ignored marks every message of the ignored threads for deleting;
// a flag-only Find for Deleted Messages then gathers exactly those.
TEST_F(BookmarksProgram, DeleteAllIgnoredMarksTheIgnoredThreads) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  Command(kDeleteAllIgnored);
  ASSERT_TRUE(AnswerBox("Mark all ignored messages for deleting ?", "&Yes"));
  HWND dialog = OpenFind("", 2);
  ASSERT_TRUE(dialog);
  Choose(dialog, 14405, 3);  // "Bookmark Set 4"
  SendMessageA(GetDlgItem(dialog, 14413), CB_SETCURSEL, 4, 0);  // Deleted Messages
  Click(dialog, IDOK);
  ASSERT_TRUE(SearchDone("Searching MessageBase - *flags*"));
  EXPECT_EQ((std::vector<std::string>{"quorl:chat/general 3", "quorl:chat/general 4", "quorl:chat/help 1",
                                      "quorl:chat/help 2"}),
            SavedLinesWith(1u << 4));
  ASSERT_TRUE(Close());
}

// The Bookmark Manager lists the current set across folders; choosing the
// other set lists its messages, View opens one, Remove takes the selected
// lines out of the set, and the saved file no longer has them.
TEST_F(BookmarksProgram, TheManagerListsViewsAndRemovesTheSetsMessages) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  Manager m;
  ASSERT_TRUE(OpenManager(&m));
  // Lines are read by their count and the total the window shows (another
  // process's list hands out no line texts); what they are shows in View and
  // in the file after Remove.
  HWND manager = m.window, list = m.list;
  auto count = [&] { return m.Lines(); };
  auto total = [&] { return m.Total(); };
  // Set 1 ("Reading") holds message 1 of the general chat.
  EXPECT_TRUE(WaitFor([&] { return count() == 1 && total() == "(Total: 1)"; }, 10000)) << total();
  HWND sets = m.sets;
  SendMessageA(sets, CB_SETCURSEL, 1, 0);  // "To answer"
  SendMessageA(manager, WM_COMMAND, MAKEWPARAM(14519, CBN_SELCHANGE), reinterpret_cast<LPARAM>(sets));
  EXPECT_EQ(2, count());
  EXPECT_EQ("(Total: 2)", total());
  ASSERT_TRUE(Activate(manager));
  Ready();
  ShotOf(manager, "bookmark_manager.png");
  // View the first line: the browser opens on that message.
  SendMessageA(list, LB_SETSEL, TRUE, 0);
  SendMessageA(list, LB_SETCARETINDEX, 0, 0);
  Click(manager, 14502);
  EXPECT_TRUE(WaitFor([&] { return Shown() == 5 && Contains(LowerText(WindowText(Child("Lindle Cask"))), "general"); }, 10000))
      << Shown() << " " << WindowText(Child("Lindle Cask"));
  // Remove both lines.
  SendMessageA(list, LB_SETSEL, TRUE, -1);
  Click(manager, 14503);
  EXPECT_TRUE(WaitFor([&] { return count() == 0 && total() == "(Total: 0)"; }, 5000)) << total();
  Command(kSaveBookmarks);
  Ready();
  EXPECT_TRUE(WaitFor([&] { return LinesWith(1u << 2).empty(); }, 5000)) << ReadWholeFile(data_ + "demo.bmk");
  EXPECT_EQ((std::vector<std::string>{"quorl:chat/general 1"}), LinesWith(1u << 1));
  ASSERT_TRUE(Close());
}

// The manager's list fills beside the open folder (the browser stays as it
// is), a fill selects the first line and sets the buttons by what it found,
// and Tab and Shift+Tab walk the manager's controls.
TEST_F(BookmarksProgram, TheManagerFillsBesideTheOpenFolderAndWalksItsControlsByTab) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  ASSERT_TRUE(OpenFolderNamed("help")) << seen_;
  const long shown = SettledShown();
  HWND browser = Child("Lindle Cask");
  const std::string caption = WindowText(browser);
  Manager m;
  ASSERT_TRUE(OpenManager(&m, 1));
  HWND manager = m.window, list = m.list, sets = m.sets;
  auto enabled = [&](int id) { return IsWindowEnabled(GetDlgItem(manager, id)) != FALSE; };
  EXPECT_GT(SendMessageA(list, LB_GETSEL, 0, 0), 0) << "the first line is selected";
  EXPECT_TRUE(enabled(14502) && enabled(14503));
  // An empty set: no line to view or remove.
  SendMessageA(sets, CB_SETCURSEL, 2, 0);
  SendMessageA(manager, WM_COMMAND, MAKEWPARAM(14519, CBN_SELCHANGE), reinterpret_cast<LPARAM>(sets));
  Ready();
  EXPECT_EQ(0, m.Lines());
  EXPECT_EQ("(Total: 0)", m.Total());
  for (int id : {14502, 14503, 14516, 1147, 1188, 1137, 14515}) EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled(14514)) << "Import stays";
  // "To answer", its two lines read from their folders.
  SendMessageA(sets, CB_SETCURSEL, 1, 0);
  SendMessageA(manager, WM_COMMAND, MAKEWPARAM(14519, CBN_SELCHANGE), reinterpret_cast<LPARAM>(sets));
  Ready();
  EXPECT_EQ(2, m.Lines());
  EXPECT_GT(SendMessageA(list, LB_GETSEL, 0, 0), 0) << "the first line is selected";
  EXPECT_TRUE(enabled(14502) && enabled(14503));
  EXPECT_EQ(browser, Child("Lindle Cask")) << "the browser was not made anew";
  EXPECT_EQ(caption, WindowText(Child("Lindle Cask")));
  EXPECT_EQ(shown, Shown());

  // Tab from the list to the View button, Shift+Tab from there back to the
  // list and on to the set box.
  SetForegroundWindow(frame_);
  ASSERT_TRUE(Activate(manager));
  Ready();
  RECT item = {};
  SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.left + 20, item.top + 4));
  PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(item.left + 20, item.top + 4));
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  auto focus = [&] { return GetGUIThreadInfo(run_.threadId(), &info) ? info.hwndFocus : nullptr; };
  ASSERT_TRUE(WaitFor([&] { return focus() == list; }, 5000));
  auto press = [&](bool shift) {
    INPUT keys[4] = {};
    const WORD order[4] = {VK_SHIFT, VK_TAB, VK_TAB, VK_SHIFT};
    int n = 0;
    for (int k = 0; k < 4; ++k) {
      if (!shift && (k == 0 || k == 3)) continue;
      keys[n].type = INPUT_KEYBOARD;
      keys[n].ki.wVk = order[k];
      keys[n].ki.dwFlags = k >= 2 ? KEYEVENTF_KEYUP : 0;
      ++n;
    }
    SendInput(n, keys, sizeof(INPUT));
    Ready();
  };
  press(false);
  EXPECT_TRUE(WaitFor([&] { return focus() == GetDlgItem(manager, 14502); }, 5000)) << "Tab: View";
  press(true);
  EXPECT_TRUE(WaitFor([&] { return focus() == list; }, 5000)) << "Shift+Tab: the list";
  press(true);
  EXPECT_TRUE(WaitFor([&] { return focus() == sets; }, 5000)) << "Shift+Tab: the set box";
  ASSERT_TRUE(Close());
}

// Previous Message goes back to the message the user left for the next folder.
TEST_F(BookmarksProgram, PreviousMessageReturnsToTheFolderLeft) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  ASSERT_TRUE(OpenFolderNamed("lang.c")) << seen_;
  ASSERT_TRUE(MoveTo(2)) << Printable(InfoBar());
  const std::string caption = WindowText(Child("Lindle Cask"));
  Command(kNextFolder);
  ASSERT_TRUE(WaitFor([&] { return WindowText(Child("Lindle Cask")) != caption && Shown() > 0; }, 10000));
  const std::string next = WindowText(Child("Lindle Cask"));
  Command(kPreviousMessage);
  EXPECT_TRUE(WaitFor([&] { return WindowText(Child("Lindle Cask")) == caption && Shown() == 2; }, 10000))
      << WindowText(Child("Lindle Cask")) << " " << Shown() << " after " << next;
  Shot("back.png");
  ASSERT_TRUE(Close());
}

// A folder deleted after it was read is passed over: Previous Message goes
// to the message read before it, in the folder that holds that message, and
// again to the one before that.
TEST_F(BookmarksProgram, PreviousMessagePassesOverADeletedFolder) {
  const char* kGone = "quorl:chat/help";
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  ASSERT_TRUE(OpenFolderNamed("lang.c")) << seen_;
  ASSERT_TRUE(MoveTo(2)) << Printable(InfoBar());
  const std::string caption = WindowText(Child("Lindle Cask"));
  ASSERT_TRUE(OpenFolderNamed("chat/help")) << seen_;
  ASSERT_TRUE(WaitFor([&] { return Shown() > 0; }, 5000));
  // Delete it from the MessageBase window, where it is the selected row.
  Command(kMessageBase);
  ASSERT_TRUE(WaitFor([&] { return ActiveChild() == Child("Old Harl"); }, 5000));
  ASSERT_TRUE(SelectRow(RowOf(kGone)));
  Ready();
  PostMessageA(Child("Old Harl"), WM_COMMAND, 4276, 0);
  HWND dialog = testwin::WaitForProcessDialog(run_.id(), "Delete Folder(s)");
  ASSERT_TRUE(dialog);
  if (!Checked(dialog, 4054)) Click(dialog, 4054);
  Click(dialog, IDOK);
  ASSERT_TRUE(WaitFor([&] { return !Record(kGone).name[0]; }, 10000)) << "still in the folder list";
  // The browser of the deleted folder closes with it, no empty frame left.
  EXPECT_TRUE(WaitFor([&] { return Child("Lindle Cask") == nullptr; }, 10000)) << "the browser stays";
  for (long number : {2L, 1L}) {
    Command(kPreviousMessage);
    EXPECT_TRUE(WaitFor([&] { return WindowText(Child("Lindle Cask")) == caption && Shown() == number; }, 10000))
        << number << ": " << WindowText(Child("Lindle Cask")) << " " << Shown();
    if (number == 2) Shot("back_over_deleted.png");
  }
  ASSERT_TRUE(Close());
}

// Search Membership as the service's menu offers it: the dialog's fields go
// to the service's outbasket as its "direct" action, each field on its line
// and the empty ones as ".".
TEST_F(BookmarksProgram, SearchMembershipFromTheServiceMenuQueuesTheDirectAction) {
  ASSERT_TRUE(testfs::WriteWholeFile(data_ + "quorl\\quorl.cnf",
                                     "; quorl service\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
                                     "Q0'Search Membership' direct Direct\\n%a\\n%a\\n%a\\n%a\\n%a\\n\r\n"));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  ASSERT_TRUE(OpenFolderNamed("chat/general")) << seen_;
  const std::string outbasket = data_ + "quorl\\quorl.bsc";
  const std::string before = ReadWholeFile(outbasket);
  Command(1489);  // the service menu's first item
  HWND dialog = testwin::WaitForProcessDialog(run_.id(), "Search Membership");
  ASSERT_TRUE(dialog) << "the service menu's item opens the dialog";
  SetDlgItemTextA(dialog, 4329, "Smith");
  SetDlgItemTextA(dialog, 4326, "Leeds");
  SetDlgItemTextA(dialog, 4327, "UK");
  Ready();
  ShotOf(dialog, "find_members_program.png");
  Click(dialog, IDOK);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
  std::string added;
  EXPECT_TRUE(WaitFor(
      [&] {
        added = ReadWholeFile(outbasket).substr(before.size());
        added.erase(std::remove(added.begin(), added.end(), '\r'), added.end());
        return Contains(added, "Direct\nSmith\n\nLeeds\nUK\n\n");
      },
      10000))
      << Printable(added);
  EXPECT_TRUE(Contains(added, "script:\tSearch Membership")) << Printable(added);
  // Closing now would ask about sending the queued action: it is in the file.
  Stop();
}

// Find New Messages to Me: replies to the user's own messages go into the
// chosen set; "Directly to me only" leaves out a reply to a reply.
TEST_F(BookmarksProgram, MessagesToMeFindsRepliesToTheUsersMessages) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  std::vector<std::vector<std::string>> found;
  for (bool direct : {true, false}) {
    Command(kFindMessagesToMe);
    HWND dialog = testwin::WaitForProcessDialog(run_.id(), "Find new messages to me");
    ASSERT_TRUE(dialog);
    Click(dialog, direct ? 5933 : 5934);
    Click(dialog, 4304);
    // The sets after the current one: set 5 is the fifth entry after it.
    SendMessageA(GetDlgItem(dialog, 4084), CB_SETCURSEL, 5, 0);
    if (!Checked(dialog, 4054)) Click(dialog, 4054);
    if (direct) ShotOf(dialog, "find_mfm.png");
    Click(dialog, IDOK);
    EXPECT_TRUE(AnswerBox("Clear all bookmarks in set 5 ?", "&Yes"));
    ASSERT_TRUE(SearchDone("Searching MessageBase - *messages to me*"));
    found.push_back(SavedLinesWith(1u << 5));
  }
  Shot("find_mfm_done.png");
  ASSERT_TRUE(Close());
  const std::string ini = ReadWholeFile(data_ + "demo.ini");
  EXPECT_TRUE(Contains(ini, "BookName 5=*Messages to Me*")) << ini;
  // The unread mails of others, the reply to the user's question, and
  // without "Directly to me only" the reply to that reply.
  const std::vector<std::string> mails = {"mail/demo 1", "mail/demo 2", "mail/demo 3",
                                          "quorl:mail/demo 1", "quorl:mail/demo 2"};
  std::vector<std::string> direct = mails, all = mails;
  direct.insert(direct.begin() + 3, "quorl:chat/help 4");
  all.insert(all.begin() + 3, {"quorl:chat/help 4", "quorl:chat/help 5"});
  EXPECT_EQ(direct, found[0]);
  EXPECT_EQ(all, found[1]);
}

// Folder Properties' Local Encrypt moves the folder's log to its new name
// and back; a copy that cannot be made leaves the folder as it was and says so.
TEST_F(BookmarksProgram, LocalEncryptMovesTheLogBothWaysAndAFailedCopyChangesNothing) {
  const char* kFolder = "quorl:chat/general";
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  const ConfRec before = Record(kFolder);
  ASSERT_TRUE(before.name[0]);
  const std::string log = before.baseName, base = log.substr(0, log.find('.'));
  const std::string encrypted = base + ((before.flags & 0x10) ? ".rc" : ".c"),
                    plain = base + ((before.flags & 0x10) ? ".r" : "");
  ASSERT_EQ(0u, before.flags & CONF_SCRAMBLED);
  ASSERT_TRUE(FileExists(data_ + log));
  const int row = RowOf(kFolder);
  ASSERT_GE(row, 0);
  ASSERT_TRUE(SelectRow(row));

  // A directory in the way of the copy.
  ASSERT_TRUE(CreateDirectoryA((data_ + encrypted).c_str(), nullptr));
  HWND props = OpenProperties();
  ASSERT_TRUE(props);
  // A Quorl topic: its moderators and the moderate flag; no mailing list.
  EXPECT_EQ("Local Mo&ds...", WindowText(GetDlgItem(props, 4335)));
  EXPECT_EQ("M&oderate", WindowText(GetDlgItem(props, 4164)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(props, 4156)));
  EXPECT_FALSE(Checked(props, 4033));
  ShotOf(props, "folder_properties.png");
  Click(props, 4033);
  Click(props, IDOK);
  EXPECT_TRUE(AnswerBox("Could not copy", "OK"));
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(props); }, 5000));
  Ready();
  ConfRec now = Record(kFolder);
  EXPECT_EQ(log, now.baseName);
  EXPECT_EQ(0u, now.flags & CONF_SCRAMBLED);
  EXPECT_TRUE(FileExists(data_ + log));
  ASSERT_TRUE(RemoveDirectoryA((data_ + encrypted).c_str()));

  const std::string content = ReadWholeFile(data_ + log);
  struct Step {
    bool on;
    std::string from, to;
  };
  for (const Step& step : {Step{true, log, encrypted}, Step{false, encrypted, plain}}) {
    SCOPED_TRACE(step.to);
    ASSERT_TRUE(SelectRow(RowOf(kFolder)));
    props = OpenProperties();
    ASSERT_TRUE(props);
    EXPECT_EQ(!step.on, Checked(props, 4033));
    Click(props, 4033);
    ASSERT_TRUE(CloseBy(props, IDOK));
    EXPECT_TRUE(WaitFor([&] { return Record(kFolder).baseName == step.to; }, 10000)) << Record(kFolder).baseName;
    EXPECT_EQ(step.on, (Record(kFolder).flags & CONF_SCRAMBLED) != 0);
    EXPECT_TRUE(WaitFor([&] { return !FileExists(data_ + step.from); }, 5000));
    EXPECT_EQ(content, ReadWholeFile(data_ + step.to));
  }
  ASSERT_TRUE(Close());
}

// Moderate on one topic flags its whole conference; the Local Moderators
// List writes moderate.ww, keeps a conference's last moderator and says so,
// and says when another process holds the file.
TEST_F(BookmarksProgram, ModerateFlagsTheConferenceAndTheModeratorsListKeepsOne) {
  const char* kFolder = "quorl:chat/general";
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  ASSERT_TRUE(SelectRow(RowOf(kFolder)));
  HWND props = OpenProperties();
  ASSERT_TRUE(props);
  if (Checked(props, 4164)) Click(props, 4164);
  Click(props, 4164);
  ASSERT_TRUE(CloseBy(props, IDOK));
  auto conferenceFlagged = [&] {
    InitDefaults();
    lstrcpynA(g_main.messagePathExpanded, data_.c_str(), sizeof g_main.messagePathExpanded);
    if (rdconf(0) != 1) return false;
    int topics = 0, flagged = 0, others = 0;
    for (int i = 0; i < Conferences.Count(); ++i) {
      auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
      if (!rec) continue;
      const bool mine = _strnicmp(rec->name, "quorl:chat/", 11) == 0;
      topics += mine;
      flagged += mine && (rec->flags & 8);
      others += !mine && (rec->flags & 8);
    }
    Conferences.SetSize(0);
    return topics > 1 && flagged == topics && others == 0;
  };
  EXPECT_TRUE(WaitFor(conferenceFlagged, 10000));

  auto openList = [&]() -> HWND {
    if (!SelectRow(RowOf(kFolder))) return nullptr;
    HWND properties = OpenProperties();
    if (!properties) return nullptr;
    Click(properties, 4335);
    return testwin::WaitForProcessDialog(run_.id(), "Local Moderators List");
  };
  auto count = [](HWND dialog, int id) { return static_cast<int>(SendMessageA(GetDlgItem(dialog, id), LB_GETCOUNT, 0, 0)); };
  auto finish = [&](HWND list) {
    Click(list, IDOK);
    WaitFor([&] { return !IsWindow(list); }, 5000);
    HWND properties = testwin::WaitForProcessDialog(run_.id(), "Folder Properties");
    if (properties) CloseBy(properties, IDCANCEL);
  };
  const std::string moderators = data_ + "moderate.ww";

  // Every user becomes a moderator of the conference.
  HWND list = openList();
  ASSERT_TRUE(list);
  const int users = count(list, 4187) + count(list, 4188);
  ASSERT_GE(users, 2);
  SendMessageA(GetDlgItem(list, 4187), LB_SETSEL, TRUE, -1);
  Click(list, 4010);
  EXPECT_EQ(users, count(list, 4188));
  ShotOf(list, "moderators_list.png");
  finish(list);
  EXPECT_TRUE(WaitFor([&] { return LowerText(ReadWholeFile(moderators)).find("demo") != std::string::npos; }, 5000))
      << ReadWholeFile(moderators);

  // All of them removed: the last one stays, and the user is told.
  list = openList();
  ASSERT_TRUE(list);
  EXPECT_EQ(users, count(list, 4188));
  SendMessageA(GetDlgItem(list, 4188), LB_SETSEL, TRUE, -1);
  Click(list, 4054);
  Click(list, IDOK);
  EXPECT_TRUE(AnswerBox("a conference keeps at least one moderator", "OK"));
  finish(list);
  list = openList();
  ASSERT_TRUE(list);
  EXPECT_EQ(1, count(list, 4188));
  Click(list, IDCANCEL);
  WaitFor([&] { return !IsWindow(list); }, 5000);
  if (HWND properties = testwin::WaitForProcessDialog(run_.id(), "Folder Properties"))
    CloseBy(properties, IDCANCEL);

  // Another process holds the file while the list is open. The program keeps
  // trying the lock, the list waiting, and saves once the file is free. (Its
  // giving up after three minutes is the moderators' list's own test.)
  list = openList();
  ASSERT_TRUE(list);
  SendMessageA(GetDlgItem(list, 4187), LB_SETSEL, TRUE, -1);
  Click(list, 4010);
  const std::string before = ReadWholeFile(moderators);
  HANDLE held = CreateFileA(moderators.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  Click(list, IDOK);
  EXPECT_FALSE(WaitFor([&] { return !IsWindow(list); }, 3000)) << "the list waits for the file";
  CloseHandle(held);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(list); }, 30000));
  EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(moderators) != before; }, 10000)) << ReadWholeFile(moderators);
  if (HWND properties = testwin::WaitForProcessDialog(run_.id(), "Folder Properties")) Click(properties, IDCANCEL);
  ASSERT_TRUE(Close());
}

// A mail folder's mailing list is kept, with whether it sets Reply-To.
TEST_F(BookmarksProgram, AMailFoldersMailingListIsKeptWithItsReplyToChoice) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  auto text = [](HWND control) {
    char buffer[300] = "";
    SendMessageA(control, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return std::string(buffer);
  };
  struct Case {
    const char* typed;
    bool replyTo;
  };
  for (const Case& c : {Case{"  list@example.org ", false}, Case{"other@example.org", true}}) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(SelectRow(RowOf("quorl:mail/demo")));
    HWND props = OpenProperties();
    ASSERT_TRUE(props);
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(props, 4156)));
    SendMessageA(GetDlgItem(props, 4156), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed));
    if (Checked(props, 14770) != c.replyTo) Click(props, 14770);
    ASSERT_TRUE(CloseBy(props, IDOK));
    ASSERT_TRUE(SelectRow(RowOf("quorl:mail/demo")));
    props = OpenProperties();
    ASSERT_TRUE(props);
    std::string typed = c.typed;
    typed = typed.substr(typed.find_first_not_of(' '));
    typed = typed.substr(0, typed.find(' '));
    EXPECT_EQ(typed, text(GetDlgItem(props, 4156)));
    EXPECT_EQ(c.replyTo, Checked(props, 14770));
    ASSERT_TRUE(CloseBy(props, IDCANCEL));
  }
  ASSERT_TRUE(Close());
}

// The manager makes a named set, takes pasted message references into it by
// Ctrl+V, renames it and deletes the set again: the file and the set names
// follow.
TEST_F(BookmarksProgram, TheManagerMakesASetTakesAPasteAndDeletesTheSet) {
  // Named sets: the set box lists only the sets with names.
  const std::string ini = data_ + "fenwold.ini";
  const UINT reserved = GetPrivateProfileIntA("Main", "Reserved", 0, ini.c_str()) | 0x800;
  ASSERT_TRUE(WritePrivateProfileStringA("Main", "Reserved", std::to_string(reserved).c_str(), ini.c_str()));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  Manager m;
  ASSERT_TRUE(OpenManager(&m, 1));
  HWND manager = m.window, list = m.list, sets = m.sets;
  auto count = [&] { return m.Lines(); };
  auto setCount = [&] { return static_cast<int>(SendMessageA(sets, CB_GETCOUNT, 0, 0)); };
  const int named = setCount();
  EXPECT_EQ("&Delete Set", WindowText(GetDlgItem(manager, 14501)));

  // New Set: the first unnamed set (set 3) takes the name and is current.
  Click(manager, 14500);
  HWND ask = testwin::WaitForProcessDialog(run_.id(), "New Bookmark Set Name");
  ASSERT_TRUE(ask);
  SendMessageA(FindWindowExA(ask, nullptr, "Edit", nullptr), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Pasted"));
  Click(ask, IDOK);
  EXPECT_TRUE(WaitFor([&] { return setCount() == named + 1 && count() == 0; }, 10000)) << setCount();

  // Two references and a line of plain text on the clipboard, pasted by key.
  const std::string references = "PL:quorl:chat/help#3\r\nsome text\r\nPL:quorl:chat/help#4\r\n";
  ASSERT_TRUE(PutReferences(references));
  SetForegroundWindow(frame_);
  ASSERT_TRUE(Activate(manager));
  Ready();
  PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  EXPECT_TRUE(WaitFor([&] { return GetGUIThreadInfo(run_.threadId(), &info) && info.hwndFocus == list; }, 5000));
  INPUT keys[4] = {};
  const WORD order[4] = {VK_CONTROL, 'V', 'V', VK_CONTROL};
  for (int k = 0; k < 4; ++k) {
    keys[k].type = INPUT_KEYBOARD;
    keys[k].ki.wVk = order[k];
    keys[k].ki.dwFlags = k >= 2 ? KEYEVENTF_KEYUP : 0;
  }
  SendInput(4, keys, sizeof(INPUT));
  EXPECT_TRUE(WaitFor([&] { return count() == 2; }, 10000)) << count();
  EXPECT_EQ((std::vector<std::string>{"quorl:chat/help 3", "quorl:chat/help 4"}), SavedLinesWith(1u << 3));
  // Each line is three text lines high.
  EXPECT_GE(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 3 * 13);
  ShotOf(manager, "bookmark_manager_pasted.png");

  // The Buttons switch of the context menu: the list alone fills the window.
  Ready();
  PostMessageA(manager, WM_COMMAND, IDC_BMK_BUTTONS, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(GetDlgItem(manager, 14502)); }, 5000));
  Ready();  // the switch lays the window out after it hides the buttons
  RECT client = {}, inList = {};
  GetClientRect(manager, &client);
  GetWindowRect(list, &inList);
  EXPECT_EQ(client.right - 4, inList.right - inList.left);
  EXPECT_FALSE(IsWindowVisible(sets));
  ShotOf(manager, "bookmark_manager_hidden.png");
  Ready();
  PostMessageA(manager, WM_COMMAND, IDC_BMK_BUTTONS, 0);
  EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(GetDlgItem(manager, 14502)); }, 5000));

  // Rename Set: the set keeps its lines under the new name, stored at once.
  Ready();
  PostMessageA(manager, WM_COMMAND, 14521, 0);
  HWND rename = testwin::WaitForProcessDialog(run_.id(), "Rename Bookmark Set To");
  ASSERT_TRUE(rename);
  SendMessageA(FindWindowExA(rename, nullptr, "Edit", nullptr), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Kept"));
  Click(rename, IDOK);
  const std::string userIni = data_ + "demo.ini";
  EXPECT_TRUE(WaitFor([&] { return Contains(ReadWholeFile(userIni), "=Kept\r\n"); }, 10000)) << ReadWholeFile(userIni);
  EXPECT_FALSE(Contains(ReadWholeFile(userIni), "=Pasted"));
  EXPECT_EQ(setCount(), named + 1);
  EXPECT_TRUE(WaitFor([&] { return count() == 2; }, 10000)) << count();

  // Delete Set: the bookmarks and the name go; the set above is current.
  Click(manager, 14501);
  EXPECT_TRUE(AnswerBox("Do you want to clear this bookmark set?", "&Yes"));
  EXPECT_TRUE(WaitFor([&] { return setCount() == named && count() == 2; }, 10000)) << setCount() << " " << count();
  Command(kSaveBookmarks);
  Ready();
  EXPECT_TRUE(WaitFor([&] { return LinesWith(1u << 3).empty(); }, 5000)) << ReadWholeFile(data_ + "demo.bmk");

  // Closed and opened again, the manager comes back where it was put.
  SetWindowPos(manager, nullptr, 37, 23, 500, 300, SWP_NOZORDER);
  Ready();
  RECT placed = {};
  GetWindowRect(manager, &placed);
  SendMessageA(manager, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(manager); }, 5000));
  ASSERT_TRUE(OpenManager(&m));
  manager = m.window;
  RECT again = {};
  GetWindowRect(manager, &again);
  EXPECT_EQ(placed.left, again.left);
  EXPECT_EQ(placed.top, again.top);
  EXPECT_EQ(placed.right - placed.left, again.right - again.left);
  Ready();
  ShotOf(manager, "bookmark_manager_lines.png");
  ASSERT_TRUE(Close());
  const std::string user = ReadWholeFile(data_ + "demo.ini");
  EXPECT_FALSE(Contains(user, "=Pasted")) << user;
  EXPECT_FALSE(Contains(user, "=Kept")) << user;
}

// Import reads a set file into the current set and names the set after the
// file; Export writes the set's lines out again.
TEST_F(BookmarksProgram, TheManagerImportsASetFileAndExportsTheSet) {
  testfs::WriteWholeFile(data_ + "work.old.txt", "quorl:chat/help 3\nquorl:chat/help 4\nnosuch:folder 2\n");
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  Manager m;
  ASSERT_TRUE(OpenManager(&m, 1));  // set 1 holds one message
  HWND manager = m.window;
  auto count = [&] { return m.Lines(); };
  Ready();
  PostMessageA(manager, WM_COMMAND, 14514, 0);
  ASSERT_TRUE(testwin::AnswerFileDialog(run_.id(), "Import Bookmark Set", (data_ + "work.old.txt").c_str()));
  EXPECT_TRUE(WaitFor([&] { return count() == 3; }, 10000)) << count();
  // The file held the set's one line before: the save is waited for by its count.
  Command(kSaveBookmarks);
  EXPECT_TRUE(WaitFor([&] { return LinesWith(1u << 1).size() == 3; }, 10000));
  EXPECT_EQ((std::vector<std::string>{"quorl:chat/general 1", "quorl:chat/help 3", "quorl:chat/help 4"}),
            LinesWith(1u << 1));
  Ready();
  PostMessageA(manager, WM_COMMAND, 14515, 0);
  ASSERT_TRUE(testwin::AnswerFileDialog(run_.id(), "Export Bookmark Set", (data_ + "out.bmk").c_str()));
  // The file is there before its lines are: its whole text is waited for.
  const std::string exported = "quorl:chat/general 1\nquorl:chat/help 3\nquorl:chat/help 4\n";
  EXPECT_TRUE(WaitFor([&] { return LowerText(ReadWholeFile(data_ + "out.bmk")) == exported; }, 5000));
  EXPECT_EQ(exported, LowerText(ReadWholeFile(data_ + "out.bmk")));
  ASSERT_TRUE(Close());
  EXPECT_TRUE(Contains(ReadWholeFile(data_ + "demo.ini"), "=work")) << ReadWholeFile(data_ + "demo.ini");
}

// The manager's sets follow the frame's set commands; Mark Set As gives the
// whole set a read lock and takes it away again, and the manager stays the
// active window only while On Top is checked, which lasts in the settings.
TEST_F(BookmarksProgram, TheManagerFollowsTheSetCommandsAndMarksItsSetWithOnTop) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  HWND mbw = Child("Old Harl");
  Manager m;
  ASSERT_TRUE(OpenManager(&m, 1));
  HWND manager = m.window, sets = m.sets;
  auto count = [&] { return m.Lines(); };
  auto chosen = [&] { return static_cast<int>(SendMessageA(sets, CB_GETCURSEL, 0, 0)); };
  // The first set ("Reading") holds one message, the second ("To answer") two.
  struct SetCommand {
    int command, entry, lines;
  };
  for (const SetCommand& c : {SetCommand{kSelectSetFirst + 1, 1, 2}, SetCommand{kSelectSetFirst, 0, 1},
                              SetCommand{kSelectNamedFirst + 1, 1, 2}, SetCommand{kSelectNamedFirst, 0, 1},
                              SetCommand{kSelectNamedFirst + 1, 1, 2}}) {
    Command(c.command);
    EXPECT_TRUE(WaitFor([&] { return chosen() == c.entry && count() == c.lines; }, 10000))
        << c.command << ": entry " << chosen() << ", " << count() << " lines";
  }
  EXPECT_EQ(BST_UNCHECKED, SendMessageA(GetDlgItem(manager, 14517), BM_GETCHECK, 0, 0));

  // Read Lock on the set: a flag-only Find for locked messages gathers both,
  // and none once the lock is removed. Without On Top the window the user
  // came from is active after the marking.
  auto findLocked = [&](int setEntry) {
    HWND dialog = OpenFind("", 2);
    if (!dialog) return false;
    Choose(dialog, 14405, setEntry);
    SendMessageA(GetDlgItem(dialog, 14413), CB_SETCURSEL, 6, 0);  // Locked Unread Messages
    Click(dialog, IDOK);
    return SearchDone("Searching MessageBase - *flags*");
  };
  ASSERT_TRUE(Activate(mbw));
  ASSERT_TRUE(Activate(manager));
  // The context menu, as the right button shows it, with the Mark Set As items.
  PostMessageA(manager, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(manager), MAKELPARAM(0xFFFF, 0xFFFF));
  HWND popup = nullptr;
  EXPECT_TRUE(WaitFor([&] { return (popup = testwin::VisibleWindowOf(run_.id(), "#32768")) != nullptr; }));
  if (popup) {
    ShotOf(popup, "bookmark_manager_menu.png");
    PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(popup); }, 5000));
  }
  ASSERT_TRUE(Activate(manager));
  // Mark As: Read Lock chosen in the dialog.
  PostMessageA(manager, WM_COMMAND, IDC_BMK_MARK_AS, 0);
  HWND markAs = testwin::WaitForProcessDialog(run_.id(), "Mark Bookmark Set As");
  ASSERT_TRUE(markAs);
  EXPECT_EQ("Mark Bookmark Set As", WindowText(markAs));
  EXPECT_TRUE(Checked(markAs, 14504));  // Read first
  Click(markAs, kReadLock);
  Ready();
  ShotOf(markAs, "bookmark_mark_as.png");
  Click(markAs, IDOK);
  EXPECT_TRUE(WaitFor([&] { return ActiveChild() == mbw; }, 10000));
  // Find fills the set it is given: the manager shows "To answer" again afterwards.
  ASSERT_TRUE(findLocked(3));  // "Bookmark Set 4"
  EXPECT_EQ((std::vector<std::string>{"quorl:chat/general 5", "quorl:chat/help 1"}), SavedLinesWith(1u << 4));
  Command(kSelectSetFirst + 1);
  ASSERT_TRUE(WaitFor([&] { return count() == 2; }, 10000));

  // On Top checked by its key: the manager stays active after the marking.
  ASSERT_TRUE(Activate(manager));
  PostMessageA(manager, WM_COMMAND, 14517, 0);  // Alt+T
  EXPECT_TRUE(WaitFor([&] { return SendMessageA(GetDlgItem(manager, 14517), BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  Ready();
  PostMessageA(manager, WM_COMMAND, kRemoveReadLock, 0);  // from the context menu's Mark Set As
  Ready();
  EXPECT_TRUE(WaitFor([&] { return ActiveChild() == manager; }, 10000));
  ASSERT_TRUE(findLocked(4));  // "Bookmark Set 5"
  Command(kSaveBookmarks);
  Ready();
  EXPECT_TRUE(WaitFor([&] { return LinesWith(1u << 4).size() == 2; }, 5000));
  EXPECT_TRUE(LinesWith(1u << 5).empty()) << ReadWholeFile(data_ + "demo.bmk");
  ASSERT_TRUE(Close());
  EXPECT_TRUE(Contains(ReadWholeFile(data_ + "demo.ini"), "Keep Focus=YES")) << ReadWholeFile(data_ + "demo.ini");
}

std::string ClipboardText(UINT format) {
  std::string text;
  if (!OpenClipboardWaiting(nullptr)) return text;
  if (HANDLE block = GetClipboardData(format)) {
    if (const char* p = static_cast<const char*>(GlobalLock(block))) {
      text.assign(p, strnlen(p, GlobalSize(block)));
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  return text;
}

// Copy takes the manager's selected lines from their folders, Print the
// whole set, and Help shows the manager's help topic.
TEST_F(BookmarksProgram, TheManagerCopiesItsSelectionPrintsItsSetAndShowsItsHelp) {
  SetEnvironmentVariableA("HLPTRACE", "1");
  const bool started = Start() != nullptr;
  SetEnvironmentVariableA("HLPTRACE", nullptr);
  ASSERT_TRUE(started);
  ASSERT_TRUE(FrameTakesCommands());
  Manager m;
  ASSERT_TRUE(OpenManager(&m, 1));
  HWND manager = m.window, list = m.list;
  auto count = [&] { return m.Lines(); };
  Command(kSelectSetFirst + 1);  // "To answer": general #5 and help #1
  ASSERT_TRUE(WaitFor([&] { return count() == 2; }, 10000));
  // The demo's browser shows its urgent mail: the walks give that back.
  const long shown = SettledShown();
  const std::string caption = WindowText(Child("Lindle Cask"));

  const UINT references = RegisterClipboardFormatA("500_MESSAGE");
  struct Case {
    std::vector<int> rows;
    const char* references;
    std::vector<const char*> texts, absent;
    bool held;  // another program holds the clipboard when the copy comes
  };
  const Case cases[] = {
      {{1}, "PL:quorl:chat/help#1\n", {"Use the maintenance menu."}, {"Something from this week."}, false},
      {{0, 1},
       "PL:quorl:chat/general#5\nPL:quorl:chat/help#1\n",
       {"Something from this week.", "Use the maintenance menu."},
       {},
       false},
      {{0}, "PL:quorl:chat/general#5\n", {"Something from this week."}, {"Use the maintenance menu."}, true},
  };
  for (const Case& c : cases) {
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    for (int row : c.rows) SendMessageA(list, LB_SETSEL, TRUE, row);
    ASSERT_TRUE(OpenClipboardWaiting(nullptr));
    EmptyClipboard();
    CloseClipboard();
    const DWORD emptied = GetClipboardSequenceNumber();
    ASSERT_TRUE(Activate(manager));
    if (c.held) {
      ASSERT_TRUE(OpenClipboardWaiting(nullptr));
    }
    PostMessageA(manager, WM_COMMAND, kCopy, 0);  // the Copy button and Alt+Y
    if (c.held) {
      // Held while the program is in the copy (it answers nothing then), and a
      // moment longer, as a clipboard viewer holds it.
      WaitFor([&] {
        DWORD_PTR answer = 0;
        return !SendMessageTimeoutA(manager, WM_NULL, 0, 0, SMTO_NORMAL, 20, &answer);
      }, 3000);
      Sleep(300);
      CloseClipboard();
    }
    // The program's copy is whole once the clipboard changed and nobody holds
    // it; polling it open here would make the program's copy wait on the test.
    EXPECT_TRUE(WaitFor([&] { return GetClipboardSequenceNumber() != emptied && IsClipboardFormatAvailable(references) &&
                                     !GetOpenClipboardWindow(); }, 10000));
    EXPECT_EQ(c.references, ClipboardText(references)) << Printable(ClipboardText(references));
    const std::string text = ClipboardText(CF_TEXT);
    for (const char* part : c.texts) EXPECT_TRUE(Contains(text, part)) << part << " in " << Printable(text);
    for (const char* part : c.absent) EXPECT_FALSE(Contains(text, part)) << part << " in " << Printable(text);
  }
  EXPECT_EQ(caption, WindowText(Child("Lindle Cask")));
  // The message shows again once the program is idle after the walks.
  EXPECT_TRUE(WaitFor([&] { return Shown() == shown; }, 10000)) << shown << " " << Shown();

  if (!testpdf::PrintedDir().empty()) {
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    const std::set<std::string> before = testpdf::Pdfs();
    ASSERT_TRUE(Activate(manager));
    PostMessageA(manager, WM_COMMAND, kPrint, 0);
    ASSERT_TRUE(testwin::AnswerPrintDialog(run_.id())) << "the print dialog";
    const std::string pdf = testpdf::WaitForNewPdf(before);
    ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
    const std::string text = testpdf::PdfText(pdf);
    for (const char* part : {"Fresh topic", "Something from this week.", "How do I prune?", "Use the maintenance menu."})
      EXPECT_TRUE(Contains(text, part)) << part << " in " << text;
  }

  // Save As writes the selected line's message, read from its own folder.
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, 1);
  const std::string saved = data_ + "set-saved.txt";
  ASSERT_TRUE(Activate(manager));
  PostMessageA(manager, WM_COMMAND, kSaveAs, 0);
  ASSERT_TRUE(testwin::AnswerFileDialog(run_.id(), "Save As", saved.c_str()));
  std::string written;
  EXPECT_TRUE(WaitFor([&] { return Contains(written = testfs::ReadWholeFile(saved), "Use the maintenance menu."); }, 10000))
      << Printable(written);
  EXPECT_FALSE(Contains(written, "Something from this week.")) << Printable(written);

  ASSERT_TRUE(Activate(manager));
  PostMessageA(manager, WM_COMMAND, 8006, 0);
  HWND box = testwin::WaitForProcessDialog(run_.id(), "Help Context = 8006");
  EXPECT_TRUE(box);
  if (box) PostMessageA(box, WM_COMMAND, IDOK, 0);
  testwin::EndHelpProgram();
  ASSERT_TRUE(Close());
}

// Next Bookmarked walks the set in the file's order; at its end No stays (and
// the next walk starts from the first without asking) and Yes starts again
// from the first.
TEST_F(BookmarksProgram, NextBookmarkedAsksAtTheSetsEndAndStartsAgainOnYes) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  Command(kSelectSetFirst + 1);  // "To answer": general #5, then help #1
  auto at = [&](const char* folder, long number) {
    return WaitFor([&] { return Shown() == number && Contains(LowerText(WindowText(Child("Lindle Cask"))), folder); }, 10000);
  };
  struct Step {
    const char* answer;  // to the question at the set's end, or none
    const char* folder;
    long number;
  };
  const Step steps[] = {{nullptr, "general", 5}, {nullptr, "help", 1}, {"&No", "help", 1},
                        {nullptr, "general", 5}, {nullptr, "help", 1}, {"&Yes", "general", 5}};
  for (const Step& step : steps) {
    Command(kNextBookmarked);
    if (step.answer) {
      EXPECT_TRUE(AnswerBox("End of bookmark set.  Continue from start of list?", step.answer));
    }
    EXPECT_TRUE(at(step.folder, step.number))
        << (step.answer ? step.answer : "") << ": " << WindowText(Child("Lindle Cask")) << " #" << Shown();
  }
  ASSERT_TRUE(Close());
}

// View of a message the reading mode hides (marked for deleting, with deleted
// messages hidden) says so; Remove takes three selected lines at once.
TEST_F(BookmarksProgram, TheManagerWarnsOnViewOfAHiddenMessageAndRemovesThreeLines) {
  ASSERT_TRUE(WritePrivateProfileStringA("Main", "Hide Deleted", "YES", (data_ + "demo.ini").c_str()));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  Manager m;
  ASSERT_TRUE(OpenManager(&m, 1));  // "Reading": general #1
  HWND manager = m.window, list = m.list;
  auto count = [&] { return m.Lines(); };
  const std::string references = "PL:quorl:chat/general#3\r\nPL:quorl:chat/help#3\r\nPL:quorl:chat/help#4\r\n";
  ASSERT_TRUE(PutReferences(references));
  ASSERT_TRUE(Activate(manager));
  PostMessageA(manager, WM_COMMAND, kPaste, 0);
  ASSERT_TRUE(WaitFor([&] { return count() == 4; }, 10000)) << count();

  // Lines sort by folder and number: general #1, general #3, help #3, help #4.
  PostMessageA(manager, WM_COMMAND, 14506, 0);  // Mark Set As Delete
  Ready();
  ASSERT_TRUE(Activate(manager));
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, 1);
  SendMessageA(list, LB_SETCARETINDEX, 1, 0);
  Ready();
  PostMessageA(manager, WM_COMMAND, 14502, 0);
  EXPECT_TRUE(AnswerBox("You cannot see that message in the current reading mode.", "OK"));

  ASSERT_TRUE(Activate(manager));
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  for (int row : {1, 2, 3}) SendMessageA(list, LB_SETSEL, TRUE, row);
  PostMessageA(manager, WM_COMMAND, 14503, 0);
  EXPECT_TRUE(WaitFor([&] { return count() == 1 && m.Total() == "(Total: 1)"; }, 10000))
      << count();
  Command(kSaveBookmarks);
  Ready();
  EXPECT_TRUE(WaitFor([&] { return LinesWith(1u << 1).size() == 1; }, 5000)) << ReadWholeFile(data_ + "demo.bmk");
  EXPECT_EQ((std::vector<std::string>{"quorl:chat/general 1"}), LinesWith(1u << 1));
  ASSERT_TRUE(Close());
}

// Find over the MessageBase window's selected folder fills the set from that
// folder alone; in Goto mode upwards it walks the thread list up and, past
// the top, asks to go on from the end.
TEST_F(BookmarksProgram, FindFillsASetFromTheSelectedFolderAndGoesUpInAFolder) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  const int help = RowOf("quorl:chat/help");
  ASSERT_GE(help, 0);
  ASSERT_TRUE(SelectRow(help));
  ASSERT_TRUE(Activate(Child("Old Harl")));  // a click may have opened the folder too
  HWND dialog = OpenFind("prune", 1);        // Selected Folder(s)
  ASSERT_TRUE(dialog);
  Choose(dialog, 14405, 5);  // "Bookmark Set 6"
  if (IsWindowEnabled(GetDlgItem(dialog, 14752)) && Checked(dialog, 14752)) Click(dialog, 14752);
  Click(dialog, IDOK);
  ASSERT_TRUE(SearchDone("Searching MessageBase - prune", "find_scan.png"));
  // All Folders gives four (the Find test above); the help folder has two.
  EXPECT_EQ((std::vector<std::string>{"quorl:chat/help 1", "quorl:chat/help 2"}), SavedLinesWith(1u << 6));

  // "pointers" is in messages 1 and 2 of the three of lang.c.
  ASSERT_TRUE(OpenFolderNamed("lang.c")) << seen_;
  ASSERT_TRUE(MoveTo(3)) << Printable(InfoBar());
  dialog = OpenFind("pointers", 0);
  ASSERT_TRUE(dialog);
  Click(dialog, 14403);
  Click(dialog, 4387);  // Up
  Click(dialog, IDOK);
  EXPECT_TRUE(WaitFor([&] { return Shown() == 2; }, 10000)) << Shown();
  struct Again {
    const char* answer;
    long shown;
  };
  for (const Again& again : {Again{nullptr, 1}, Again{"&Yes", 2}, Again{nullptr, 1}, Again{"&No", 1}}) {
    Command(kFindAgain);
    if (again.answer) {
      EXPECT_TRUE(AnswerBox("String not found.  Continue search from end of folder?", again.answer));
    }
    EXPECT_TRUE(WaitFor([&] { return Shown() == again.shown; }, 10000))
        << (again.answer ? again.answer : "") << " " << Shown();
  }
  ASSERT_TRUE(Close());
}

// Named sets with the first set unnamed: the set box of Find Messages to Me
// lists the named sets after the current one, and the entry of the fourth
// set fills the fourth set.
TEST_F(BookmarksProgram, MessagesToMeFillsTheNamedSetChosenWhenTheFirstHasNoName) {
  const std::string ini = data_ + "fenwold.ini", user = data_ + "demo.ini";
  const UINT reserved = GetPrivateProfileIntA("Main", "Reserved", 0, ini.c_str()) | 0x800;
  ASSERT_TRUE(WritePrivateProfileStringA("Main", "Reserved", std::to_string(reserved).c_str(), ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Main", "BookName 1", "", user.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Main", "BookName 4", "Later", user.c_str()));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  Command(kFindMessagesToMe);
  HWND dialog = testwin::WaitForProcessDialog(run_.id(), "Find new messages to me");
  ASSERT_TRUE(dialog);
  HWND sets = GetDlgItem(dialog, 4084);
  // The current set, "To answer", "Later" and "New Bookmark Set".
  EXPECT_EQ(4, SendMessageA(sets, CB_GETCOUNT, 0, 0));
  Click(dialog, 5933);
  Click(dialog, 4304);
  SendMessageA(sets, CB_SETCURSEL, 2, 0);
  if (Checked(dialog, 4054)) Click(dialog, 4054);
  Click(dialog, IDOK);
  ASSERT_TRUE(SearchDone("Searching MessageBase - *messages to me*"));
  EXPECT_EQ((std::vector<std::string>{"mail/demo 1", "mail/demo 2", "mail/demo 3",
                                      "quorl:chat/help 4", "quorl:mail/demo 1", "quorl:mail/demo 2"}),
            SavedLinesWith(1u << 4));
  ASSERT_TRUE(Close());
  EXPECT_TRUE(Contains(ReadWholeFile(user), "BookName 4=*Messages to Me*")) << ReadWholeFile(user);
}

// A Dravenet message that comments on nothing is the user's when its "To"
// names the user's Dravenet name; others' messages there are not.
TEST_F(BookmarksProgram, MessagesToMeFindsDravenetMessagesAddressedToTheUser) {
  const char* kFolder = "dvn:garden/S1_General";
  ASSERT_TRUE(CreateDirectoryA((data_ + "dvn").c_str(), nullptr));
  ASSERT_TRUE(WritePrivateProfileStringA("Service dvn", "Name", "demo", (data_ + "fenwold.ini").c_str()));
  std::string text;
  const char* to[] = {"Demo <demo>", "someone", "DEMO"};
  for (int i = 0; i < 3; ++i)
    text += ImportMessageText({kFolder, i + 1, "host", "Sat, 12 Dec 2026 10:00", 0},
                              std::string("To: ") + to[i] + "\r\nSubject: Letter " + std::to_string(i + 1) +
                                  "\r\n\r\nHello.\r\n");
  ASSERT_EQ(framescript::ImportIntoDemo(IMPORT32_EXE, data_, "dvn", "letters.tmp", text), "");
  ASSERT_NE(ReadWholeFile(data_ + "import.log").find("letters.tmp: 3 messages imported"), std::string::npos);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(FrameTakesCommands());
  Command(kFindMessagesToMe);
  HWND dialog = testwin::WaitForProcessDialog(run_.id(), "Find new messages to me");
  ASSERT_TRUE(dialog);
  Click(dialog, 5933);
  Click(dialog, 4304);
  SendMessageA(GetDlgItem(dialog, 4084), CB_SETCURSEL, 5, 0);
  if (!Checked(dialog, 4054)) Click(dialog, 4054);
  Click(dialog, IDOK);
  EXPECT_TRUE(AnswerBox("Clear all bookmarks in set 5 ?", "&Yes"));
  ASSERT_TRUE(SearchDone("Searching MessageBase - *messages to me*"));
  std::vector<std::string> found;
  for (const std::string& line : SavedLinesWith(1u << 5))
    if (line.rfind("dvn:", 0) == 0) found.push_back(line);
  ASSERT_TRUE(Close());
  EXPECT_EQ((std::vector<std::string>{"dvn:garden/s1_general 1", "dvn:garden/s1_general 3"}), found);
}

}  // namespace

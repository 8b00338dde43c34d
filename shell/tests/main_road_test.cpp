// The main road as a new user walks it: pl32.exe on a fresh copy of the
// demo, driven only from outside, as a user drives it: clicks and keys posted
// to the window under the pointer or with the focus, menu commands as the
// menu bar sends them, dialogs answered by their buttons. Each step checks
// what the user sees (windows, their captions, list rows, the message view's
// text as Copy gives it) and what lands in the files.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <utility>

#include "browser/mbw_filter.h"
#include "browser/vlb_model.h"
#include "core/appstate.h"
#include "core/settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "tests/support/demo.h"
#include "tests/support/files.h"
#include "tests/support/mbw_rows.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"

namespace {

using testfs::FileExists;
using testfs::ReadWholeFile;
using testfs::WriteWholeFile;
using testwin::WindowsPath;

using testwin::Contains;
using testwin::LowerText;
using testwin::WindowText;

BOOL CALLBACK MatchBoxWithOk(HWND window, LPARAM lParam) {
  auto* box = reinterpret_cast<std::pair<DWORD, HWND>*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[16] = "";
  GetClassNameA(window, name, sizeof name);
  if (process != box->first || !IsWindowVisible(window) || std::strcmp(name, "#32770") != 0) return TRUE;
  if (!FindWindowExA(window, nullptr, "Button", "OK")) return TRUE;
  box->second = window;
  return FALSE;
}

class MainRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    testdemo::DemoPrograms programs = {PL32_EXE, MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE, INET32_EXE};
    if (WithPicture()) programs.gif2bmp = GIF2BMP_EXE;
    // A few words are lexicon enough: spelling is not what runs here.
    ASSERT_EQ(testdemo::LayOut(dir_, programs, "demo\nreply\nmessage\nwalking\nroad\n", &program_, &data_), "");
    // The import queue is read from this process too, to see the import end.
    savedDataDir_ = g_app.dataDir;
    lstrcpynA(g_app.dataDir, data_.c_str(), sizeof g_app.dataDir);
  }

  // The shipped demo's GIF converter and the picture its first mail shows.
  virtual bool WithPicture() const { return false; }

  void TearDown() override {
    Stop();
    lstrcpynA(g_app.dataDir, savedDataDir_.c_str(), sizeof g_app.dataDir);
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }

  void Stop() { run_.Stop(); }

  bool Running() { return run_.Running(); }

  // Polls a condition while the program runs; false when it never held.
  template <typename Condition>
  bool WaitFor(Condition done, DWORD timeoutMs = 20000) {
    return run_.WaitFor(done, timeoutMs);
  }

  HWND Start(const std::string& more = "") {
    frame_ = run_.Start(program_, "demo secret /NOBMP" + more);
    client_ = run_.client();
    return frame_;
  }

  HWND Find(const char* className, const char* titlePart = nullptr) {
    return run_.Find(className, titlePart);
  }

  // A message box of the program's: of its dialogs, one with an "OK" button.
  HWND BoxWithOk() {
    std::pair<DWORD, HWND> box = {run_.id(), nullptr};
    EnumWindows(MatchBoxWithOk, reinterpret_cast<LPARAM>(&box));
    return box.second;
  }

  HWND Child(const char* className) { return client_ ? FindWindowExA(client_, nullptr, className, nullptr) : nullptr; }

  static HWND Descendant(HWND parent, const char* className) { return testwin::VisibleDescendant(parent, className); }

  HWND ActiveChild() { return reinterpret_cast<HWND>(SendMessageA(client_, WM_MDIGETACTIVE, 0, 0)); }

  HWND Focus() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(run_.threadId(), &info) ? info.hwndFocus : nullptr;
  }

  // A user waits until the program has done what it was doing: a command
  // that arrives while another one (or a poll) runs is not taken.
  void Ready() { run_.Idle(); }

  void Command(int id) {
    Ready();
    PostMessageA(frame_, WM_COMMAND, id, 0);
  }

  void Key(HWND window, UINT key) {
    Ready();
    PostMessageA(window, WM_KEYDOWN, key, 1);
    PostMessageA(window, WM_KEYUP, key, 0xC0000001);
  }
  void KeyToFocus(UINT key) {
    Ready();
    HWND focus = Focus();
    Key(focus, key);
  }

  void Type(HWND window, const std::string& text) {
    for (char c : text) PostMessageA(window, WM_CHAR, static_cast<unsigned char>(c), 1);
  }

  void Click(HWND window, int x, int y, bool twice = false) {
    Ready();
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    if (twice) {
      PostMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
      PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
  }

  // The demo's urgent mail shows a note; the user closes it.
  void CloseNotes() {
    WaitFor([&] { return Child("Thrimby Bitter") != nullptr; }, 4000);
    for (int i = 0; i < 5; ++i) {
      HWND note = Child("Thrimby Bitter");
      if (!note) break;
      PostMessageA(note, WM_SYSCOMMAND, SC_CLOSE, 0);
      WaitFor([&] { return !IsWindow(note); }, 3000);
    }
  }

  // Start-up takes no command before the frame is ready, which shows only
  // inside: the MessageBase window is asked for until it is the active child.
  bool FrameTakesCommands() {
    for (int attempt = 0; attempt < 60; ++attempt) {
      HWND browser = Child("Lindle Cask");
      if (browser) SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(browser), 0);
      Command(1163);
      if (WaitFor([&] { return Child("Old Harl") && ActiveChild() == Child("Old Harl"); }, 1000)) return true;
    }
    return false;
  }

  // The MessageBase window's rows as the user sees them, from the folder list
  // in the program's own order: a service row, a conference row, then the
  // topic rows (empty for the first two).
  std::vector<std::string> MbwRows() { return testdemo::MessageBaseRows(data_); }

  bool ClickRowAndEnter(HWND list, int row, const std::string& folder) {
    SendMessageA(list, LB_SETTOPINDEX, row, 0);
    RECT r = {};
    SendMessageA(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    Click(list, r.left + 40, (r.top + r.bottom) / 2);
    Key(list, VK_RETURN);
    if (!WaitFor([&] { return BrowserShows(folder); }, 4000)) return false;
    // The open ends by showing a message (a folder whose messages are all
    // read may show none); the new panes start with an empty bar.
    WaitFor([&] { return Shown() > 0; }, 3000);
    Ready();
    return true;
  }

  // Clicks the folder's row in the MessageBase window and presses Enter. The
  // row is where the folder list puts it; a folder that came with an import
  // stands where the user's list put it, so the other rows are tried too.
  bool OpenFromMbw(const std::string& folder) {
    HWND mbw = Child("Old Harl");
    if (!mbw) return false;
    SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(mbw), 0);
    HWND list = Descendant(mbw, "ListBox");
    std::vector<std::string> rows = MbwRows();
    int row = -1;
    // A local folder's row shows it as "local:" and its name.
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == folder || rows[i] == "local:" + folder) row = static_cast<int>(i);
    if (!list || row < 0) {
      ADD_FAILURE() << folder << " is not among the rows";
      return false;
    }
    // A folder list changed by an import shows once the program has read it again.
    EXPECT_TRUE(
        WaitFor([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == static_cast<LRESULT>(rows.size()); }, 30000))
        << "rows of the window: " << SendMessageA(list, LB_GETCOUNT, 0, 0) << " for " << rows.size() << " made";
    if (ClickRowAndEnter(list, row, folder)) return true;
    for (int other = 0; other < static_cast<int>(rows.size()); ++other) {
      if (other == row || rows[other].empty()) continue;
      SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(mbw), 0);
      if (ClickRowAndEnter(list, other, folder)) return true;
    }
    return false;
  }

  // The caption names the folder; a newsgroup's as the group ("net:comp.lang.c").
  bool BrowserShows(const std::string& folder) {
    HWND browser = Child("Lindle Cask");
    if (!browser) return false;
    std::string caption = LowerText(WindowText(browser)), dotted = folder;
    for (size_t i = dotted.find(':'); i != std::string::npos && i < dotted.size(); ++i)
      if (dotted[i] == '/') dotted[i] = '.';
    return Contains(caption, folder) || Contains(caption, dotted);
  }

  HWND ThreadList() { return Descendant(Child("Lindle Cask"), "VLBCLASS"); }
  HWND View() { return Descendant(Child("Lindle Cask"), "Wrx32Class"); }

  // The browser's information bar: "message 1  from alice ...".
  std::string InfoBar() { return WindowText(Descendant(Child("Lindle Cask"), "Cask Reserve")); }
  long Shown() {
    std::string bar = InfoBar();
    // The values stand between marks of the bar's emphasis.
    size_t at = bar.find("message  \xFE");  // the piece "message", whichever pieces go before it
    if (at == std::string::npos) return 0;
    at = bar.find_first_of("0123456789", at);
    return at == std::string::npos ? 0 : std::atol(bar.c_str() + at);
  }

  // What the message view shows, as the user copies it: Tab to the view,
  // Select All and Copy, Tab back to the list.
  std::string ViewText() {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    KeyToFocus(VK_TAB);
    WaitFor([&] { return Focus() == View(); }, 3000);
    char focus[64] = "";
    GetClassNameA(Focus(), focus, sizeof focus);
    viewFocus_ = focus;
    Command(1319);
    Command(1137);
    std::string text;
    WaitFor(
        [&] {
          if (!OpenClipboard(nullptr)) return false;
          if (HANDLE data = GetClipboardData(CF_TEXT)) {
            if (const char* p = static_cast<const char*>(GlobalLock(data))) {
              text = p;
              GlobalUnlock(data);
            }
          }
          CloseClipboard();
          return !text.empty();
        },
        5000);
    KeyToFocus(VK_TAB);
    WaitFor([&] { return Focus() == ThreadList(); }, 3000);
    return text;
  }

  void Shot(const char* name) { testwin::Shot(frame_, name); }

  std::vector<ConfRec> FolderList() {
    std::vector<ConfRec> folders;
    FILE* file = std::fopen((data_ + "conf.ww").c_str(), "rb");
    if (!file) return folders;
    VirtualArray list("road conf", sizeof(ConfRec));
    uint32_t header = 0;
    if (ReadConfList(file, list, &header) == CONFFILE_OK) {
      for (int i = 0; i < list.Count(); ++i)
        if (auto* rec = static_cast<const ConfRec*>(list.At(i))) folders.push_back(*rec);
    }
    std::fclose(file);
    return folders;
  }

  const ConfRec* FindFolder(const std::vector<ConfRec>& folders, const char* name) {
    for (const ConfRec& rec : folders)
      if (lstrcmpiA(rec.name, name) == 0) return &rec;
    return nullptr;
  }

  // Answers the program's dialog titled so: the buttons named, in order.
  bool Answer(const char* title, std::initializer_list<const char*> buttons) {
    HWND dialog = nullptr;
    if (!WaitFor([&] { return (dialog = Find("#32770", title)) != nullptr; })) return false;
    for (const char* text : buttons) {
      HWND button = FindWindowExA(dialog, nullptr, "Button", text);
      if (!button) return false;
      SendMessageA(button, BM_CLICK, 0, 0);
      Ready();
    }
    return true;
  }

  testfs::TempDir dir_{"mainroad"};
  std::string program_, data_, savedDataDir_;
  testproc::Program run_;  // after dir_: the program ends before its directory goes
  HWND frame_ = nullptr, client_ = nullptr;
  std::string viewFocus_;
};

TEST_F(MainRoad, ANewUserReadsRepliesConnectsAndReindexes) {
  ASSERT_TRUE(Start()) << "pl32.exe showed no frame";
  ASSERT_TRUE(WaitFor([&] { return Child("Old Harl") && Descendant(Child("Old Harl"), "ListBox"); }))
      << "the MessageBase window opens at start-up";
  CloseNotes();
  ASSERT_TRUE(FrameTakesCommands());

  // 1. A folder of each service opens from the MessageBase window, the local
  // ones too; the arrow keys and Space move through the list.
  for (const char* folder : {"quorl:chat/general", "net:comp/lang.c", "notes/demo"}) {
    SCOPED_TRACE(folder);
    ASSERT_TRUE(OpenFromMbw(folder)) << "the browser shows \"" << WindowText(Child("Lindle Cask")) << "\"";
    EXPECT_TRUE(WaitFor([&] { return Shown() > 0; }, 5000)) << "a message shows: " << InfoBar();
  }
  HWND list = ThreadList();
  ASSERT_TRUE(list);
  SetForegroundWindow(frame_);
  Key(list, VK_HOME);
  ASSERT_TRUE(WaitFor([&] { return Shown() == 1; }, 5000)) << InfoBar();
  Key(list, VK_DOWN);
  EXPECT_TRUE(WaitFor([&] { return Shown() == 2; }, 5000)) << "Down moves to the reply below: " << InfoBar();
  KeyToFocus(VK_SPACE);
  EXPECT_TRUE(WaitFor([&] { return Shown() > 2; }, 5000)) << "Space moves on: " << InfoBar();
  Shot("road-1-local-folder.png");
  // Previous Folder goes back to the folder before, a local one too.
  ASSERT_TRUE(OpenFromMbw("quorl:chat/general"));
  Command(1186);
  EXPECT_TRUE(WaitFor([&] { return BrowserShows("notes/demo"); })) << WindowText(Child("Lindle Cask"));

  // 2. Mail: the attachment is a line of its own and the text decoded; the
  // HTML mail shows as text.
  ASSERT_TRUE(OpenFromMbw("mail/demo"));
  Key(ThreadList(), VK_HOME);
  ASSERT_TRUE(WaitFor([&] { return Shown() == 1; }, 5000)) << InfoBar();
  Ready();
  std::string mail = ViewText();
  EXPECT_EQ(viewFocus_, "Wrx32Class") << "Tab takes the focus to the view";
  EXPECT_TRUE(Contains(mail, "Trip photos")) << mail;
  EXPECT_TRUE(Contains(mail, "[Attachment decoded to FILE://")) << mail;
  EXPECT_TRUE(Contains(mail, "packing.txt]")) << mail;
  EXPECT_TRUE(Contains(mail, "The list of what to bring is attached.")) << mail;
  EXPECT_FALSE(Contains(mail, "Content-Transfer-Encoding")) << mail;
  EXPECT_FALSE(Contains(mail, "Qm9vdHMs")) << mail;
  Shot("road-2-attachment.png");
  Key(ThreadList(), VK_DOWN);
  ASSERT_TRUE(WaitFor([&] { return Shown() == 2; }, 5000)) << InfoBar();
  Ready();
  std::string html = ViewText();
  EXPECT_TRUE(Contains(html, "Club news")) << html;
  EXPECT_TRUE(Contains(html, "Saturday")) << html;
  EXPECT_FALSE(Contains(html, "<b>")) << html;
  EXPECT_FALSE(Contains(html, "<html>")) << html;
  Shot("road-2-html.png");

  // 3. R on a message, a few words, OK: the reply waits in the outbasket.
  ASSERT_TRUE(OpenFromMbw("quorl:chat/general"));
  Key(ThreadList(), VK_END);
  ASSERT_TRUE(WaitFor([&] { return Shown() == 7; }, 5000)) << InfoBar();
  Ready();
  KeyToFocus('R');
  HWND editor = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (editor = Child("Bramblewick")) != nullptr; })) << "R opens a reply";
  Ready();
  HWND body = Focus();
  ASSERT_TRUE(body);
  Type(body, "Walking the main road.");
  Ready();
  Shot("road-3-reply.png");
  HWND ok = FindWindowExA(editor, nullptr, "Button", "&OK");
  ASSERT_TRUE(ok);
  PostMessageA(ok, BM_CLICK, 0, 0);
  // The demo checks spelling before a message leaves: names are not in the
  // word list, and the user ignores each.
  bool closed = WaitFor(
      [&] {
        if (HWND done = BoxWithOk()) {
          // "Spell check complete".
          SendMessageA(FindWindowExA(done, nullptr, "Button", "OK"), BM_CLICK, 0, 0);
          Ready();
        } else if (HWND spell = Find("#32770", "Check Spelling")) {
          if (HWND ignore = FindWindowExA(spell, nullptr, "Button", "I&gnore All"))
            SendMessageA(ignore, BM_CLICK, 0, 0);
          Ready();
        }
        return !IsWindow(editor);
      },
      40000);
  if (!closed) {
    testwin::Shot(GetDesktopWindow(), "road-3-ok.png");
    HWND box = Find("#32770");
    ADD_FAILURE() << "a box: " << (box ? WindowText(box) : std::string("none"));
  }
  ASSERT_TRUE(closed) << "OK closes the editor";
  std::string queued = ReadWholeFile(data_ + "quorl\\quorl.bsc") + ReadWholeFile(data_ + "quorl\\quorl.app");
  EXPECT_TRUE(Contains(queued, "Walking the main road.")) << queued;
  EXPECT_TRUE(Contains(queued, "type:\tedit")) << queued;

  // 4. Review Outbasket lists it.
  Command(1201);
  HWND review = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (review = Child("Marrowfold")) != nullptr; })) << "the outbasket window opens";
  Ready();
  Shot("road-4-outbasket.png");
  HWND actions = Descendant(review, "ListBox");
  ASSERT_TRUE(actions);
  EXPECT_GE(SendMessageA(actions, LB_GETCOUNT, 0, 0), 1);
  PostMessageA(review, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(review); }));

  // 5. Connect to All: the engines run, the import program takes what they
  // brought, the outbasket empties and the new folder shows.
  Command(1888);
  ASSERT_TRUE(WaitFor(
      [&] {
        return FileExists(data_ + "host\\net\\delivered\\01-gardening.txt") && !FileExists(data_ + "connect.lck") &&
               ImportQueueEmpty();
      },
      120000))
      << ReadWholeFile(data_ + "host\\engine.log");
  std::string sent = ReadWholeFile(data_ + "host\\quorl\\sent.log");
  EXPECT_TRUE(Contains(sent, "Walking the main road.")) << sent;
  EXPECT_FALSE(Contains(ReadWholeFile(data_ + "quorl\\quorl.bsc"), "Walking the main road."));
  EXPECT_TRUE(OpenFromMbw("net:rec/gardening"))
      << "the new newsgroup opens from the MessageBase window: " << WindowText(Child("Lindle Cask")) << " / " << InfoBar();
  ASSERT_TRUE(OpenFromMbw("quorl:chat/general"));
  // The reply to #7 came down as #8 and stands under it, at the end of its thread.
  Key(ThreadList(), VK_END);
  EXPECT_TRUE(WaitFor([&] { return Shown() == 8; })) << InfoBar();
  Key(ThreadList(), VK_UP);
  EXPECT_TRUE(WaitFor([&] { return Shown() == 7; })) << InfoBar();
  Shot("road-5-after-connect.png");

  // 6. Reindex All Folders, then a restart: every folder under its name.
  std::vector<ConfRec> before = FolderList();
  ASSERT_FALSE(before.empty());
  Command(1117);
  ASSERT_TRUE(Answer("Reindex Messages", {"&All Folders", "OK"}));
  ASSERT_TRUE(WaitFor([&] { return !Find("#32770", "Reindex Messages") && !Find("#32770", ""); }, 120000));
  // The frame does not close while the reindex ends its work: the user
  // closes it again.
  for (int attempt = 0; attempt < 12; ++attempt) {
    PostMessageA(frame_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(run_.handle(), testtime::Scaled(5000)) == WAIT_OBJECT_0) break;
  }
  if (WaitForSingleObject(run_.handle(), 0) != WAIT_OBJECT_0) {
    testwin::Shot(GetDesktopWindow(), "road-6-close.png");
    HWND box = Find("#32770");
    FAIL() << "the program does not close; a box: " << (box ? WindowText(box) : std::string("none"));
  }
  Stop();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitFor([&] { return Child("Old Harl") && Descendant(Child("Old Harl"), "ListBox"); }));
  ASSERT_TRUE(FrameTakesCommands());
  std::vector<ConfRec> after = FolderList();
  for (const ConfRec& rec : before) {
    SCOPED_TRACE(rec.name);
    const ConfRec* again = FindFolder(after, rec.name);
    ASSERT_TRUE(again) << "lost from conf.ww";
    EXPECT_EQ(again->last, rec.last);
    EXPECT_EQ(again->readMark, rec.readMark) << "marks kept";
    EXPECT_TRUE(OpenFromMbw(LowerText(rec.name))) << "opens from the MessageBase window";
  }
  EXPECT_EQ(after.size(), before.size());
  Shot("road-6-after-restart.png");
}

class MainRoadWithPicture : public MainRoad {
 protected:
  bool WithPicture() const override { return true; }
};

// A user who closes the window as soon as it has painted: start-up is still
// opening the demo's mail then, and the close must not be lost. As in the
// run script's start, the first mail shows its GIF through the converter, so
// start-up waits for a child of its own while the close is pending.
TEST_F(MainRoadWithPicture, AClosePostedAtTheFirstPaintEndsTheProgram) {
  ASSERT_TRUE(Start(" /go=pl:mail/demo")) << "pl32.exe showed no frame";
  PostMessageA(frame_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return !Running(); }, 60000)) << "the program is still up";
  DWORD code = 99;
  GetExitCodeProcess(run_.handle(), &code);
  EXPECT_EQ(code, 0u);
}

}  // namespace

// Folders the program makes on the local service, in the whole program (see
// frame_script.h): a mail written to the local user "demo" lands in the
// local mail folder the list shows, and the message-base window shows one
// local service with one "Mail" group afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/mbw.h"
#include "browser/thread_list.h"
#include "compose/editor_state.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;
using framescript::ViewText;

constexpr int kMessageBaseCommand = 1163;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

HWND EditorWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Bramblewick", nullptr); }

const ConfRec* Folder(const char* name) {
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i)); rec && lstrcmpiA(rec->name, name) == 0) return rec;
  return nullptr;
}

std::string g_data, g_boxes;

std::string Names() {
  std::string out;
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i))) out += std::string(" ") + rec->name;
  return out;
}

void OpenFolder(const char* name) {
  SwitchTopic(name);
  ASSERT_TRUE(
      TurnUntil([&] { return g_browser.open && g_browser.list && lstrcmpiA(g_topic.openName, name) == 0; }, 30000))
      << name;
  Turns(5);
}

// The rows of the message-base window's tree above the topics, every
// service opened: each service ("local:") and each group ("local:mail/") by
// the name its row stands for, with how often it shows.
std::map<std::string, int> GroupRows() {
  auto count = [] { return g_mbw.list ? static_cast<int>(SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0)) : 0; };
  for (int row = count() - 1; row >= 0; --row)
    if (MbwRowLevel(row) == 0) MbwExpand(row, true);
  std::map<std::string, int> rows;
  for (int row = 0; row < count(); ++row) {
    const int level = MbwRowLevel(row);
    if (level < 0 || level > 1) continue;
    const std::string text = MbwRowText(row);
    const std::string full = text.substr(1, text.find('\t') - 1);
    const size_t end = full.find(level == 0 ? ':' : '/');
    rows[end == std::string::npos ? full : full.substr(0, end + 1)]++;
  }
  return rows;
}

void Script() {
  g_ui.messageBox = [](HWND, const char* text, const char*, UINT) {
    g_boxes += std::string(text ? text : "") + "\n";
    return IDNO;
  };
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  OpenFolder("local:mail/demo");
  const ConfRec* own = Folder("local:mail/demo");
  ASSERT_TRUE(own);
  const long before = own->last;

  // Mail > New Mail on the local service, to the local user demo.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_POST_NEW_MAIL, 0);
  ASSERT_TRUE(TurnUntil([] { return EditorWindow() != nullptr; }, 20000)) << "no editor opened";
  HWND editor = EditorWindow();
  Turns(3);
  HWND service = GetDlgItem(editor, ID_EDITOR_SERVICE);
  const LRESULT local =
      SendMessageA(service, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("local"));
  ASSERT_NE(local, CB_ERR) << "the editor offers the local service";
  SendMessageA(service, CB_SETCURSEL, static_cast<WPARAM>(local), 0);
  SendMessageA(editor, WM_COMMAND, MAKEWPARAM(ID_EDITOR_SERVICE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(service));
  SetWindowTextA(GetDlgItem(editor, ID_EDITOR_TO), "demo");
  SetWindowTextA(GetDlgItem(editor, ID_EDITOR_SUBJECT), "Seed order");
  SetWindowTextA(GetDlgItem(editor, ID_EDITOR_BODY), "Tomatoes and beans for the spring beds.");
  Turns(2);
  PostMessageA(editor, WM_COMMAND, MAKEWPARAM(ID_EDITOR_OK, BN_CLICKED), 0);
  ASSERT_TRUE(TurnUntil([] { return EditorWindow() == nullptr; }, 20000)) << "the editor stayed open";

  // The import program files it in the folder the list shows, and the
  // program reads the list again.
  EXPECT_TRUE(TurnUntil(
      [&] {
        const ConfRec* rec = Folder("local:mail/demo");
        return ImportQueueEmpty() && rec && rec->last == before + 1;
      },
      60000))
      << "local:mail/demo holds " << (Folder("local:mail/demo") ? Folder("local:mail/demo")->last : -1) << " messages, "
      << before << " before; the list:" << Names() << "\n"
      << testfs::ReadWholeFile(g_data + "import.log") << "boxes: " << g_boxes;
  EXPECT_EQ(Folder("mail/demo"), nullptr) << "a twin of the local mail folder without its key";

  OpenFolder("local:mail/demo");
  ASSERT_GE(SelectMessage(before + 1, g_browser.folder, 1), 0);
  ASSERT_TRUE(TurnUntil([&] { return g_browser.currentMessage == before + 1; }, 10000));
  Turns(5);
  EXPECT_TRUE(Contains(ViewText(), "Tomatoes and beans")) << ViewText();

  // The message-base window: one local service, one Mail group.
  PostMessageA(g_shell.frame, WM_COMMAND, kMessageBaseCommand, 0);
  ASSERT_TRUE(TurnUntil([] { return g_mbw.list && SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0) > 0; }, 20000));
  Turns(5);
  const std::map<std::string, int> rows = GroupRows();
  for (const auto& [name, times] : rows) EXPECT_EQ(times, 1) << "the tree shows " << name << " " << times << " times";
  EXPECT_EQ(rows.count("local:"), 1u);
  EXPECT_EQ(rows.count("local:mail/"), 1u);
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "local_mail_folders.png"));
  framescript::CloseAnsweringNo();
}

class LocalFoldersProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE);
    g_data = data_;
  }
  void TearDown() override {
    g_ui = kDefaultUiSeams;
    DemoTest::TearDown();
  }
};

TEST_F(LocalFoldersProgram, LocalMailLandsInTheLocalMailFolder) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace

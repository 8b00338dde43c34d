// Links in a message as a user meets them: the whole program runs in this
// process on the demo (see frame_script.h); the script opens the demo's
// message of links, reads the view's styles, double-clicks links as the
// control takes them and uses Operate on Message's chooser, and checks what
// the stand-in web browser was given, which boxes came up and which window
// opened.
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
#include "core/ui_seams.h"
#include "msgbase/topic_open.h"
#include "resources/browser_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

constexpr int kOperateOnMessage = 1476;
constexpr DWORD kLinkStyle = 0x4000, kHiddenStyle = 64, kBoldStyle = 2, kItalicStyle = 4, kUnderlineStyle = 1;

std::vector<std::string> g_boxes;
int g_boxAnswer = IDNO;
int RecordBox(HWND, const char* text, const char*, UINT) {
  g_boxes.push_back(text ? text : "");
  return g_boxAnswer;
}

std::string BrowserLog() { return testfs::ReadWholeFile(framescript::TestProgramDirectory() + "browser.log"); }
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
bool BoxSaid(const std::string& part) {
  for (const std::string& b : g_boxes)
    if (Contains(b, part)) return true;
  return false;
}

HWND View() { return g_browser.view; }

struct Place {
  long line = -1;
  int column = -1;
};
// Where a text stands in the view.
Place Find(const char* text) {
  WrxFieldRec* field = new WrxFieldRec();
  field->size = sizeof(WrxFieldRec);
  const long count = GetWrxField(View(), field) ? field->lineCount : 0;
  delete field;
  char line[2048];
  for (long l = 0; l < count; ++l) {
    if (GetWrxLine(View(), l, line, sizeof line, nullptr, 0) < 0) continue;
    if (const char* at = std::strstr(line, text)) return {l, static_cast<int>(at - line)};
  }
  return {};
}
DWORD StyleAt(Place p, int offset) {
  const int id = GetWrxCharFont(View(), p.line, p.column + offset);
  char face[64] = "";
  int size = 0;
  DWORD style = 0;
  GetWrxFontInfo(View(), id, face, &size, &style);
  return style;
}

// A double click on the text as the control takes it: the press puts the
// cursor there, the double click follows the link under it.
void DoubleClick(const char* text) {
  Place p = Find(text);
  ASSERT_GE(p.line, 0) << text;
  SetWrxCursorPos(View(), p.line, p.column + 1, 0);
  PostMessageA(View(), WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
  Turns(3);
}

std::string g_data, g_browserPath;

void SetRegistryDefault(const char* key, const std::string& value) {
  RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, value.c_str(), static_cast<DWORD>(value.size()));
}
void SetHttpCommand(const std::string& value) { SetRegistryDefault("http\\shell\\open\\command", value); }

HWND EditorWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Bramblewick", nullptr); }

void LinksScript() {
  g_ui.messageBox = RecordBox;
  g_ui.dialogBox = testwin::DrivenDialogBox;
  Turns(3);
  SwitchTopic("local:mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list != nullptr; }, 30000)) << "the folder opens";
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_END, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.currentMessage == 3 && Find("Links and emphasis").line >= 0; }, 20000))
      << "End shows the message of links";
  Turns(5);

  // What the view shows: links with the link style, their closing full stop
  // not; quotes and emphasis with the markers hidden.
  const Place www = Find("www.example.org/club");
  ASSERT_GE(www.line, 0);
  EXPECT_TRUE(StyleAt(www, 0) & kLinkStyle);
  EXPECT_TRUE(StyleAt(www, 19) & kLinkStyle);
  EXPECT_FALSE(StyleAt(www, 20) & kLinkStyle) << "the full stop after the address";
  const Place really = Find("*really*");
  ASSERT_GE(really.line, 0);
  EXPECT_TRUE(StyleAt(really, 0) & kHiddenStyle);
  EXPECT_TRUE(StyleAt(really, 1) & kBoldStyle);
  EXPECT_TRUE(StyleAt(really, 7) & kHiddenStyle);
  const Place twice = Find("/twice/");
  EXPECT_TRUE(StyleAt(twice, 1) & kItalicStyle);
  const Place whole = Find("_whole_");
  EXPECT_TRUE(StyleAt(whole, 1) & kUnderlineStyle);
  EXPECT_FALSE(StyleAt(whole, 1) & kLinkStyle);
  for (const char* link : {"carol@example.org", "PL:local:notes/demo#2", "FILE://C:\\Club Files\\packing.txt",
                           "mailto:club@example.org", "HELP:Reading_Messages", "http://maps.example.org/walk?route=3"}) {
    const Place p = Find(link);
    ASSERT_GE(p.line, 0) << link;
    EXPECT_TRUE(StyleAt(p, 0) & kLinkStyle) << link;
  }
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "links_message.png"));

  // A web address reaches the browser with "http://" before it, quoted.
  DoubleClick("www.example.org/club");
  EXPECT_TRUE(TurnUntil([] { return Contains(BrowserLog(), "http://www.example.org/club"); }, 20000)) << BrowserLog();

  // A file that is not there.
  g_boxes.clear();
  DoubleClick("FILE://C:\\Club Files");
  EXPECT_TRUE(BoxSaid("Can't find 'C:\\Club Files\\packing.txt'")) << (g_boxes.empty() ? "" : g_boxes[0]);

  // A mail address opens a mail editor addressed to it.
  DoubleClick("carol@example.org");
  ASSERT_TRUE(TurnUntil([] { return EditorWindow() != nullptr; }, 10000)) << "a mail editor opens";
  Turns(3);
  char to[512] = "";
  GetWindowTextA(GetDlgItem(EditorWindow(), 3001), to, sizeof to);
  EXPECT_TRUE(Contains(to, "carol@example.org")) << to;
  g_boxAnswer = IDNO;
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(EditorWindow()), 0);
  Turns(5);

  // Operate on Message lists the message's links and more; OK follows the pick.
  std::vector<std::string> entries;
  testwin::DriveNextDialog([&entries](HWND d) {
    HWND list = GetDlgItem(d, IDC_PICKWWW_LIST);
    const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    int maps = -1;
    for (int i = 0; i < n; ++i) {
      char text[300] = "";
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      entries.push_back(text);
      if (Contains(text, "maps.example.org")) maps = i;
    }
    testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + "links_pickwww.png");
    SendMessageA(list, LB_SETCURSEL, maps, 0);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  SetFocus(g_browser.list);
  PostMessageA(g_shell.frame, WM_COMMAND, kOperateOnMessage, 0);
  EXPECT_TRUE(TurnUntil([] { return Contains(BrowserLog(), "http://maps.example.org/walk?route=3"); }, 20000))
      << BrowserLog();
  EXPECT_EQ(entries, (std::vector<std::string>{"dana@example.org", "demo@example.org", "www.example.org/club",
                                               "http://maps.example.org/walk?route=3", "carol@example.org",
                                               "PL:local:notes/demo#2", "FILE://C:\\Club Files\\packing.txt",
                                               "mailto:club@example.org", "HELP:Reading_Messages",
                                               "Scan folder for multi-part Mime messages"}));

  // Files that could run ask first, whether the link is to be run or not;
  // No runs nothing.
  for (const char* name : {"run me.bat", "tool.exe", "keys.kbd", "setup.com"}) {
    const std::string path = g_data + name;
    ASSERT_TRUE(testfs::WriteWholeFile(path, "@echo off\r\necho ran > ran.txt\r\n"));
    for (bool run : {true, false}) {
      g_boxes.clear();
      g_boxAnswer = IDNO;
      FollowLinkWith(("FILE://\"" + path + "\"").c_str(), run, false);
      EXPECT_TRUE(BoxSaid("Do you want to run this file ?")) << name << (run ? " to run" : " to open");
    }
  }
  Turns(5);
  EXPECT_FALSE(testfs::FileExists(g_data + "ran.txt"));

  // The shell cannot open the address: the registry's command is read, its
  // browser is missing, and the box says so.
  SetHttpCommand("\"C:\\nowhere\\web.exe\" \"%1\"");
  g_boxes.clear();
  DoubleClick("www.example.org/club");
  EXPECT_TRUE(TurnUntil([] { return BoxSaid("Error! WinExec(default browser) returned 2"); }, 20000))
      << (g_boxes.empty() ? "no box" : g_boxes[0]);
  // With no command for the scheme, the ".html" class names the browser.
  SetHttpCommand("");
  SetRegistryDefault(".html", "PelmoraTestPage");
  SetRegistryDefault("PelmoraTestPage\\shell\\open\\command", "\"" + g_browserPath + "\" \"%1\"");
  g_boxes.clear();
  DoubleClick("http://maps.example.org");
  EXPECT_TRUE(TurnUntil([] { return Contains(BrowserLog(), "\"http://maps.example.org/walk?route=3\"\r\n") ||
                                    Contains(BrowserLog(), "\"http://maps.example.org/walk?route=3\"\n"); },
                        20000))
      << BrowserLog();

  // A message of our own: its folder opens on it.
  DoubleClick("PL:local:notes/demo#2");
  EXPECT_TRUE(TurnUntil([] { return lstrcmpiA(g_topic.openName, "local:notes/demo") == 0 && g_browser.currentMessage == 2; },
                        20000))
      << g_topic.openName << " #" << g_browser.currentMessage;

  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class LinksProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string failed = framescript::MakeDemoBesideProgram(MKDEMO_EXE, IMPORT32_EXE, &data_);
    ASSERT_TRUE(failed.empty()) << failed;
    std::remove((framescript::TestProgramDirectory() + "browser.log").c_str());
    // Web addresses open in our stand-in browser; what was there comes back after.
    const std::string browser = framescript::TestProgramDirectory() + "webbrowse.exe";
    g_browserPath = browser;
    g_data = data_;
    char html[256] = "";
    LONG htmlSize = sizeof html;
    hadHtml_ = RegQueryValueA(HKEY_CLASSES_ROOT, ".html", html, &htmlSize) == ERROR_SUCCESS;
    oldHtml_ = hadHtml_ ? html : "";
    ASSERT_TRUE(CopyFileA(testwin::WindowsPath(WEBBROWSE_EXE).c_str(), browser.c_str(), FALSE));
    char old[1024] = "";
    LONG size = sizeof old;
    hadCommand_ = RegQueryValueA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", old, &size) == ERROR_SUCCESS;
    oldCommand_ = hadCommand_ ? old : "";
    const std::string command = "\"" + browser + "\" \"%1\"";
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", REG_SZ, command.c_str(),
                           static_cast<DWORD>(command.size())),
              ERROR_SUCCESS);
    g_boxes.clear();
  }
  void TearDown() override {
    if (hadCommand_)
      RegSetValueA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", REG_SZ, oldCommand_.c_str(),
                   static_cast<DWORD>(oldCommand_.size()));
    if (hadHtml_) SetRegistryDefault(".html", oldHtml_);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "PelmoraTestPage\\shell\\open\\command");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "PelmoraTestPage\\shell\\open");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "PelmoraTestPage\\shell");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "PelmoraTestPage");
    testwin::ClearDialogDrivers();
    std::error_code ignored;
    std::filesystem::remove_all(data_, ignored);
  }
  std::string data_;
  bool hadCommand_ = false, hadHtml_ = false;
  std::string oldHtml_;
  std::string oldCommand_;
};

TEST_F(LinksProgram, TheMessageOfLinksShowsThemAndEachKindIsFollowed) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", LinksScript))
      << "the program ended before the script did";
}

}  // namespace

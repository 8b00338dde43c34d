// Each window of the program that remembers where the user left it, in the
// whole program (see frame_script.h): opened by its command, moved and sized,
// closed, opened again where it was left; and once the program has closed,
// each place stands in the user's settings under that window's own key, so
// that no two windows share one. Set Routine with a folder of a service
// without routine jobs open opens nothing and asks nothing. The outbasket's
// rows show the MessageBase window's pictures by their names.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "browser/mbw.h"
#include "online/outbasket_window.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "resources/subscribe_ids.h"
#include "shell/frame.h"
#include "subscribe/file_window.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/window_fixture.h"

namespace {
using framescript::Turns;
using framescript::TurnUntil;

std::string g_data;

HWND Child(const char* cls) { return FindWindowExA(g_shell.mdiClient, nullptr, cls, nullptr); }

void Command(int id) { PostMessageA(g_shell.frame, WM_COMMAND, id, 0); }

// A list window needs a listing to show: the file window's View Fdir shows
// the topic's directory, after which the file window goes.
void OpenViewer() {
  Command(IDM_MODIFY_MODERATORS_FLIST);
  ASSERT_TRUE(TurnUntil([] { return Child("Tandry Ale") != nullptr; }));
  HWND files = Child("Tandry Ale");
  PostMessageA(files, WM_COMMAND, IDC_FILES_VIEW_FDIR, 0);
  ASSERT_TRUE(TurnUntil([] { return Child("Old Thistle") != nullptr; }));
  PostMessageA(files, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([] { return Child("Tandry Ale") == nullptr; }));
}

struct KindRow {
  int kind;
  const char* key;  // its row of the window settings
  const char* windowClass;
  std::function<void()> open;
};

RECT PlaceOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, g_shell.mdiClient, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Where each kind was left: distinct for every kind, inside the frame.
RECT LeftAt(int kind) {
  const int left = 4 + 3 * kind, top = 2 + 2 * kind;
  return {left, top, left + 560 + kind, top + 380 + kind};
}

const std::vector<KindRow>& Rows() {
  static const std::vector<KindRow> rows = {
      {7, "Address", "Brackle Stout", [] { Command(IDM_ADDRESS_BOOK); }},
      {8, "Viewer", "Old Thistle", OpenViewer},
      {9, "Review", "Marrowfold", [] { Command(IDM_REVIEW_OUTBASKET); }},
      {13, "Scheduler", "Kestle Gold", [] { Command(IDM_SET_ROUTINE); }},
      {16, "Message Base", "Old Harl", [] { Command(IDM_MESSAGEBASE); }},
      {17, "Bookmark List", "Carrow Porter", [] { Command(IDM_BOOKMARKS); }},
      {18, "Moderate Flist", "Tandry Ale", [] { Command(IDM_MODIFY_MODERATORS_FLIST); }},
      {20, "Resumes", "Tollicks Pale Ale", [] { Command(IDM_RESUMES); }},
      {21, "Connect", "Corrin Pale", [] { Command(IDM_CONNECT); }},
      {23, "Subscribe", "Harrow Mild", [] { Command(IDM_SUBSCRIBE); }},
  };
  return rows;
}

// The pixels of a 20 by 16 picture box at x, y of the window's client area as
// the screen shows it, or as MbwDrawPicture draws the picture on the
// window's colour in the window's font.
std::vector<COLORREF> Shown(HWND window, int x, int y) {
  std::vector<COLORREF> pixels;
  HDC dc = GetDC(window);
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 20; ++column) pixels.push_back(GetPixel(dc, x + column, y + row));
  ReleaseDC(window, dc);
  return pixels;
}
std::vector<COLORREF> Drawn(HWND window, const char* name) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 16);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
  RECT all = {0, 0, 20, 16};
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  MbwDrawPicture(dc, name, 0, 0);
  std::vector<COLORREF> pixels;
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 20; ++column) pixels.push_back(GetPixel(dc, column, row));
  SelectObject(dc, oldFont);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// A mail, a message and a script action: each row shows its named picture.
void PicturesScript(const std::string& data) {
  ASSERT_TRUE(testfs::WriteWholeFile(
      data + "quorl\\quorl.bsc",
      ";-; id:\tdemo type:\tedit\r\nMessageStart: 1.0\r\nbMailing: yes\r\nszFolders: mail\r\nszSubject: one\r\n"
      "To: bob\r\nBody: 2\r\nhi\r\nMessageEnd:\r\n"
      ";-; id:\tdemo type:\tedit\r\nMessageStart: 1.0\r\nbSay: yes\r\nszFolders: chat/general\r\n"
      "szSubject: two\r\nBody: 2\r\nhi\r\nMessageEnd:\r\n"
      ";-; id:\tdemo type:\tscript script:\tDownload messages priority:\t90\r\nDownMessages\r\nchat\r\n"));
  framescript::OpenFolder("quorl:chat/help");
  Command(IDM_REVIEW_OUTBASKET);
  ASSERT_TRUE(TurnUntil([] { return Child("Marrowfold") != nullptr; }));
  HWND window = Child("Marrowfold");
  HWND list = GetDlgItem(window, kReviewList);
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  ASSERT_TRUE(testwin::PaintNow(window));
  Turns(3);
  const ActionList* actions = OutbasketWindowList();
  ASSERT_TRUE(actions);
  const struct {
    const char* title;
    const char* picture;
  } rows[] = {{"Post New Mail", "wunreadm"}, {"Post New Message", "wunreadn"}, {"Download messages", "wscript"}};
  for (const auto& expected : rows) {
    SCOPED_TRACE(expected.title);
    int found = -1;
    for (int row = 0; row < SendMessageA(list, LB_GETCOUNT, 0, 0); ++row) {
      const size_t index = static_cast<size_t>(SendMessageA(list, LB_GETITEMDATA, row, 0));
      if (index < actions->records.size() && std::string(actions->records[index].title) == expected.title) found = row;
    }
    ASSERT_GE(found, 0) << "its row is shown";
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, found, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(Shown(list, 20, (r.top + r.bottom) / 2 - 8), Drawn(list, expected.picture));
  }
  PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([] { return Child("Marrowfold") == nullptr; }));
}

// No child stands maximised, so that a window opens at its own place.
void RestoreChildren() {
  BOOL maximised = FALSE;
  HWND active = reinterpret_cast<HWND>(
      SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised)));
  if (active && maximised) SendMessageA(g_shell.mdiClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(active), 0);
}

void Close(HWND window) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  if (!TurnUntil([&] { return !IsWindow(window); }, 3000)) PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(window); })) << "the window closes";
}

void KindsScript() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDNO; };
  g_user.showPostIts = 0;
  // The frame as large as the places asked for need.
  ShowWindow(g_shell.frame, SW_MAXIMIZE);
  Turns(5);
  ASSERT_NO_FATAL_FAILURE(PicturesScript(g_data));

  // A local folder is no service with routine jobs: nothing opens, nothing is asked.
  framescript::OpenFolder("notes/demo");
  Command(IDM_SET_ROUTINE);
  Turns(30);
  EXPECT_EQ(Child("Kestle Gold"), nullptr);
  EXPECT_EQ(testwin::FindThreadDialog(nullptr), nullptr) << "no service is asked for";

  char stem[MAX_PATH] = "";
  TopicFilePath("notes/demo", stem, sizeof stem, -1);
  ASSERT_TRUE(stem[0]);
  ASSERT_TRUE(testfs::WriteWholeFile(std::string(stem) + ".fdr", "Local File Directory 'notes/demo'\r\n"));

  for (const KindRow& row : Rows()) {
    SCOPED_TRACE(row.key);
    // The scheduler and the resumes take their service from the open folder.
    framescript::OpenFolder(row.kind == 13 || row.kind == 20 ? "quorl:chat/help" : "notes/demo");
    RestoreChildren();
    ASSERT_NO_FATAL_FAILURE(row.open());
    ASSERT_TRUE(TurnUntil([&] { return Child(row.windowClass) != nullptr; })) << "the command opens it";
    HWND window = Child(row.windowClass);
    SendMessageA(g_shell.mdiClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
    const RECT left = LeftAt(row.kind);
    MoveWindow(window, left.left, left.top, left.right - left.left, left.bottom - left.top, TRUE);
    Turns(2);
    ASSERT_NO_FATAL_FAILURE(Close(window));

    RestoreChildren();
    ASSERT_NO_FATAL_FAILURE(row.open());
    ASSERT_TRUE(TurnUntil([&] { return Child(row.windowClass) != nullptr; })) << "opened again";
    window = Child(row.windowClass);
    const RECT again = PlaceOf(window);
    EXPECT_EQ(again.left, left.left);
    EXPECT_EQ(again.top, left.top);
    EXPECT_EQ(again.right - again.left, left.right - left.left);
    EXPECT_EQ(again.bottom - again.top, left.bottom - left.top);
    ASSERT_NO_FATAL_FAILURE(Close(window));
  }

  // The scheduler and the Connect window, left maximised, open maximised;
  // restored, they stand where they were left before.
  for (const KindRow& row : Rows()) {
    if (row.kind != 13 && row.kind != 21) continue;
    SCOPED_TRACE(row.key);
    framescript::OpenFolder(row.kind == 13 ? "quorl:chat/help" : "notes/demo");
    ASSERT_NO_FATAL_FAILURE(row.open());
    ASSERT_TRUE(TurnUntil([&] { return Child(row.windowClass) != nullptr; }));
    HWND window = Child(row.windowClass);
    SendMessageA(g_shell.mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(window), 0);
    Turns(2);
    ASSERT_NO_FATAL_FAILURE(Close(window));
    EXPECT_EQ(g_windowPlacements[row.kind].show, 3) << "kept as maximised";
    ASSERT_NO_FATAL_FAILURE(row.open());
    ASSERT_TRUE(TurnUntil([&] { return Child(row.windowClass) != nullptr; }));
    window = Child(row.windowClass);
    EXPECT_TRUE(IsZoomed(window)) << "opens maximised";
    SendMessageA(g_shell.mdiClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
    Turns(2);
    const RECT left = LeftAt(row.kind), again = PlaceOf(window);
    EXPECT_EQ(again.left, left.left);
    EXPECT_EQ(again.right - again.left, left.right - left.left);
    ASSERT_NO_FATAL_FAILURE(Close(window));
    RestoreChildren();
  }
}

class WindowKindsProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    g_data = data_;
  }
};

TEST_F(WindowKindsProgram, EachWindowReopensWhereTheUserLeftItUnderItsOwnKey) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", [] {
    KindsScript();
    framescript::CloseAnsweringNo();
  })) << "the program ended first";

  // Written at closing, one key a window.
  const std::string ini = data_ + "demo.ini";
  for (const KindRow& row : Rows()) {
    char value[64] = "";
    GetPrivateProfileStringA("Windows", row.key, "", value, sizeof value, ini.c_str());
    const RECT left = LeftAt(row.kind);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%ld %ld %ld %ld 1", left.left, left.top, left.right - left.left,
                  left.bottom - left.top);
    EXPECT_STREQ(value, expected) << row.key;
  }
}
}  // namespace

// An HTML mail in the message view as a user meets it: the whole program
// runs in this process on the demo with an HTML mail added (see
// frame_script.h); the script chooses the message pane's face, size and
// colour and the links' colour on the Appearance page of Options, opens the
// mail, and reads what the view shows: the body, the heading and the link
// in the chosen fonts and colours, drawn so on the screen, the hand over
// the link while the thread list has the focus, and the view's keys. After
// the program's end the rich-text control's class is gone.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/thread_list.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/import_queue.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "resources/options_ids.h"
#include "resources/wrx_ids.h"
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
using framescript::OpenFolder;
using framescript::Turns;
using framescript::TurnUntil;

constexpr long kHtmlMail = 4;
constexpr int kMessageItem = 9, kUrlItem = 11;
constexpr COLORREF kMaroon = RGB(128, 0, 0), kGreen = RGB(0, 128, 0);
constexpr int kMaroonIndex = 5, kGreenIndex = 9;  // in the Appearance page's 16 colours
constexpr int kSize = 16;

HWND View() { return g_browser.view; }

using Place = framescript::ViewPlace;
Place Find(const char* text) { return framescript::FindInView(text); }

struct FontSeen {
  std::string face;
  int size = 0;
  DWORD style = 0;
  COLORREF text = 0;
};
FontSeen FontOf(const char* word) {
  const Place p = Find(word);
  FontSeen f;
  if (p.line < 0) return f;
  const int id = GetWrxCharFont(View(), p.line, p.column + 1);
  char face[64] = "";
  COLORREF back = 0;
  GetWrxFontInfo(View(), id, face, &f.size, &f.style);
  GetWrxFontColors(View(), id, &f.text, &back);
  f.face = face;
  return f;
}

WrxFieldRec Field() {
  WrxFieldRec field{};
  field.size = sizeof field;
  GetWrxField(View(), &field);
  return field;
}

// A point of the view's client area that lies on the word (as the control
// finds a word under the pointer); {-1, -1} when the view shows it nowhere.
POINT PointOnWord(const char* word) {
  RECT client{};
  GetClientRect(View(), &client);
  for (int y = 2; y < client.bottom; y += 3)
    for (int x = 2; x < client.right; x += 4) {
      const char* under = GetWrxWordAt(View(), MAKELONG(x, y));
      if (under && std::strcmp(under, word) == 0) return {x, y};
    }
  return {-1, -1};
}

// How many pixels around a point of the view are drawn in a tint of the
// colour: near it, or the colour blended with the white page.
int PixelsOfColour(POINT at, COLORREF colour) {
  HDC dc = GetDC(View());
  int count = 0;
  for (int y = at.y - 8; y <= at.y + 8; ++y)
    for (int x = at.x - 30; x <= at.x + 30; ++x) {
      const COLORREF p = GetPixel(dc, x, y);
      if (p == CLR_INVALID || p == RGB(255, 255, 255)) continue;
      // A blend t * colour + (1 - t) * white keeps each channel's distance
      // from white in the colour's proportion.
      const int dr = 255 - GetRValue(p), dg = 255 - GetGValue(p), db = 255 - GetBValue(p);
      const int cr = 255 - GetRValue(colour), cg = 255 - GetGValue(colour), cb = 255 - GetBValue(colour);
      const int most = cr > cg ? (cr > cb ? cr : cb) : (cg > cb ? cg : cb);
      const int seen = dr > dg ? (dr > db ? dr : db) : (dg > db ? dg : db);
      if (seen < 60 || most == 0) continue;
      auto alike = [&](int d, int c) { return std::abs(d * most - c * seen) <= 40 * most; };
      if (alike(dr, cr) && alike(dg, cg) && alike(db, cb)) ++count;
    }
  ReleaseDC(View(), dc);
  return count;
}


void ShowHtmlMail() {
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list && g_topic.log; }, 30000));
  ASSERT_TRUE(SelectMessage(kHtmlMail, g_browser.folder, 1));
  ASSERT_TRUE(TurnUntil([] { return Find("walkpage").line >= 0; }, 20000)) << framescript::ViewText();
  Turns(3);
}

// Item, face, size and foreground of the Appearance page as a user picks them.
void Pick(HWND dialog, int id, LRESULT index) {
  HWND control = GetDlgItem(dialog, id);
  SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
}

std::string g_chosenFace;

void ChooseFontsScript() {
  testwin::DriveNextDialog([](HWND d) {
    Pick(d, IDC_OPT_ITEM, kMessageItem);
    HWND faces = GetDlgItem(d, IDC_OPT_FACE);
    // A face other than the one the demo gives.
    const LRESULT count = SendMessageA(faces, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count && g_chosenFace.empty(); ++i) {
      char face[64] = "";
      if (SendMessageA(faces, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof face))
        continue;
      SendMessageA(faces, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(face));
      if (lstrcmpiA(face, g_fonts[kMessageItem].face) != 0 && face[0] != '@') {
        g_chosenFace = face;
        Pick(d, IDC_OPT_FACE, i);
      }
    }
    char size[8];
    std::snprintf(size, sizeof size, "%d", kSize);
    Pick(d, IDC_OPT_SIZE,
         SendDlgItemMessageA(d, IDC_OPT_SIZE, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(size)));
    Pick(d, IDC_OPT_FOREGROUND, kMaroonIndex);
    Pick(d, IDC_OPT_ITEM, kUrlItem);
    Pick(d, IDC_OPT_FOREGROUND, kGreenIndex);
    PostMessageA(d, WM_COMMAND, IDOK, 0);
  });
  const bool fixedBefore = g_user.fixedFont != 0;
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_OPTIONS, 0);
  ASSERT_TRUE(TurnUntil([] { return g_fonts[kUrlItem].textColour == kGreen; }, 20000)) << "OK on Options";
  ASSERT_FALSE(g_chosenFace.empty()) << "the face list offers another face";
  EXPECT_EQ(g_fonts[kMessageItem].face, g_chosenFace);
  EXPECT_EQ(g_fonts[kMessageItem].size, kSize);
  EXPECT_EQ(g_fonts[kMessageItem].textColour, kMaroon);
  EXPECT_EQ(g_user.fixedFont != 0, fixedBefore) << "OK on Options leaves the fixed font as it was";
}

void StylesScript() {
  ShowHtmlMail();
  // The body text in the message font and colour, the heading in the
  // message face at its own size, the link in the links' colour.
  const FontSeen body = FontOf("Plain words");
  EXPECT_EQ(body.face, g_chosenFace);
  EXPECT_EQ(body.size, kSize);
  EXPECT_EQ(body.text, kMaroon);
  const FontSeen heading = FontOf("Walkers gather");
  EXPECT_EQ(heading.face, g_chosenFace);
  EXPECT_EQ(heading.size, 28) << "a heading keeps its size";
  EXPECT_EQ(heading.text, kMaroon);
  const FontSeen link = FontOf("walkpage");
  EXPECT_EQ(link.face, g_chosenFace);
  EXPECT_EQ(link.text & 0xFFFFFE, kGreen & 0xFFFFFE) << std::hex << link.text;
  EXPECT_TRUE(link.style & 1) << "underlined";
  // And drawn so.
  ASSERT_TRUE(testwin::PaintNow(g_shell.frame));
  testwin::Shot(g_shell.frame, "html_view_styles");
  const POINT words = PointOnWord("Plain"), walk = PointOnWord("walkpage");
  ASSERT_GE(words.x, 0) << "the body shows";
  ASSERT_GE(walk.x, 0) << "the link shows";
  EXPECT_GT(PixelsOfColour(words, kMaroon), 10) << "the body is drawn in the chosen colour";
  EXPECT_LT(PixelsOfColour(words, RGB(0, 0, 0)), PixelsOfColour(words, kMaroon) / 4) << "not in black";
  EXPECT_GT(PixelsOfColour(walk, kGreen), 10) << "the link is drawn in the links' colour";
  EXPECT_EQ(PixelsOfColour(walk, RGB(0, 0, 255)), 0) << "not in the reader's own blue";
}

void PointerScript() {
  // The thread list has the focus; the pointer over the link is the hand.
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));
  Turns(2);
  ASSERT_NE(GetFocus(), View());
  const HCURSOR hand = LoadCursorA(GetModuleHandleA(nullptr), "Hyperlink");
  ASSERT_NE(hand, nullptr);
  POINT at = PointOnWord("walkpage");
  ASSERT_GE(at.x, 0);
  const POINT inView = at;
  ClientToScreen(View(), &at);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  SetCursorPos(at.x, at.y);
  // What the window system sends a window the pointer moves over.
  PostMessageA(View(), WM_MOUSEMOVE, 0, MAKELPARAM(inView.x, inView.y));
  Turns(2);
  SendMessageA(View(), WM_SETCURSOR, reinterpret_cast<WPARAM>(View()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), hand) << "the hand over a link while the view has no focus";
  EXPECT_NE(GetFocus(), View());
  // Off the link the arrow again.
  const POINT words = PointOnWord("Plain");
  ASSERT_GE(words.x, 0);
  POINT off = words;
  ClientToScreen(View(), &off);
  SetCursorPos(off.x, off.y);
  SendMessageA(View(), WM_SETCURSOR, reinterpret_cast<WPARAM>(View()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_NE(GetCursor(), hand);
}

// The commands the view's control receives, recorded on their way in.
std::vector<int> g_commands;
WNDPROC g_before = nullptr;
LRESULT CALLBACK RecordCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) >= 600 && LOWORD(wParam) < 800) g_commands.push_back(LOWORD(wParam));
  return CallWindowProcA(g_before, window, message, wParam, lParam);
}

void HoldControl(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

// A key typed in the view, which the browser's Zoom Message View leaves as
// its only pane.
void Key(UINT key) {
  PostMessageA(View(), WM_KEYDOWN, key, 1);
  PostMessageA(View(), WM_KEYUP, key, 0xC0000001);
  Turns(3);
}

void KeysScript() {
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_ZOOM_MESSAGE_VIEW, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.zoomMode == 2; }, 5000)) << "Zoom Message View";
  g_before = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(View(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordCommands)));
  g_commands.clear();
  // Ctrl+End, a key of the view's table, goes to the end.
  HoldControl(true);
  Key(VK_END);
  HoldControl(false);
  const WrxFieldRec field = Field();
  EXPECT_EQ(field.cursorLine, field.lineCount - 1) << "Ctrl+End";
  EXPECT_EQ(g_commands, std::vector<int>{WRX_CMD_FILEEND});
  // Insert is no key of the view's: the control's own table is not in force.
  g_commands.clear();
  Key(VK_INSERT);
  EXPECT_TRUE(g_commands.empty()) << g_commands.size() << " commands, the first " << (g_commands.empty() ? 0 : g_commands[0]);
  SetWindowLongPtrA(View(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_before));
}

void Script() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  g_ui.dialogBox = testwin::DrivenDialogBox;
  Turns(3);
  AnswerStartupBox();
  OpenFolder("mail/demo");
  ChooseFontsScript();
  if (!::testing::Test::HasFatalFailure()) StylesScript();
  if (!::testing::Test::HasFatalFailure()) PointerScript();
  if (!::testing::Test::HasFatalFailure()) KeysScript();
  SendMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

std::string HtmlMail() {
  std::string body =
      "From: erin@example.org\r\nTo: demo@example.org\r\nSubject: Walk news\r\nMIME-Version: 1.0\r\n"
      "Content-Type: text/html; charset=us-ascii\r\n\r\n"
      "<html><body><h1>Walkers gather</h1>\r\n"
      "<p>Plain words before the <a href=\"http://www.example.org/walk\">walkpage</a> of the club.</p>\r\n";
  for (int line = 1; line <= 40; ++line) body += "<p>More about the walk, line " + std::to_string(line) + ".</p>\r\n";
  body += "</body></html>\r\n";
  return ">>>mail/demo " + std::to_string(kHtmlMail) + " erin(" + std::to_string(body.size()) +
         ") 01Dec26 10:00\r\n" + body + "\r\n";
}

class HtmlViewProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    const std::string imported =
        framescript::ImportIntoDemo(IMPORT32_EXE, data_, "local", "html.tmp", HtmlMail());
    ASSERT_TRUE(imported.empty()) << imported;
  }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    DemoTest::TearDown();
  }
};

TEST_F(HtmlViewProgram, TheViewsFontsColoursPointerAndKeys) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
  WNDCLASSA wc{};
  EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "Wrx32Class", &wc))
      << "the program's end lets the rich-text control's class go";
}

}  // namespace

// Control windows as a host sees them: creation, the field record, the
// cursor, closing, and the error numbers behind the silenced boxes.
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"
#include "wrx/wrx_notify.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace wrxtest;

namespace {

class WrxWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRecords(); }
  void TearDown() override { EXPECT_TRUE(g_boxes.empty()) << "a message box would have waited for a user"; }
};

std::unique_ptr<WrxFieldRec> Field(HWND hwnd) {
  auto f = std::make_unique<WrxFieldRec>();
  EXPECT_EQ(GetWrxField(hwnd, f.get()), 1);
  return f;
}

}  // namespace

TEST_F(WrxWindowTest, CreatesHiddenWindowsFromACreationRecord) {
  WrxArgList a = HiddenArgs(WRX_WORDWRAP);
  a.pageMode = 1;  // kept: word wrap is on
  HWND hwnd = CreateHidden(a);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(a.window, hwnd) << "the record gets the window back";
  EXPECT_EQ(a.open, 1);
  char title[64];
  GetWindowTextA(hwnd, title, sizeof title);
  EXPECT_STREQ(title, "(UNNAMED)");
  auto f = Field(hwnd);
  EXPECT_EQ(f->size, 4416);
  EXPECT_EQ(f->lineCount, 1);
  EXPECT_EQ(f->pageMode, 1);
  EXPECT_EQ(f->printView, 1) << "page mode needs print view";
  EXPECT_EQ(f->backColor, COLORREF(0xFFFFFF));
  EXPECT_EQ(f->statusBackColor, COLORREF(0xAFAFAF));
  EXPECT_EQ(f->linkStyleMask, 0x100);
  EXPECT_EQ(f->sectionMargins[0], 1800);
  EXPECT_EQ(f->sectionMargins[2], 1440);
  EXPECT_EQ(CloseWrx(hwnd, 0), 1);
  EXPECT_FALSE(IsWindow(hwnd));
  ASSERT_FALSE(g_notices.empty());
  EXPECT_EQ(g_notices.back().code, UINT(WRXN_CLOSING));

  // Page mode without word wrap is a plain window.
  WrxArgList plain = HiddenArgs();
  plain.pageMode = 1;
  plain.pageViewOption = 1;
  hwnd = CreateHidden(plain);
  f = Field(hwnd);
  EXPECT_EQ(f->pageMode, 0);
  EXPECT_EQ(f->printView, 0);
  EXPECT_EQ(f->pageViewOption, 0);
  CloseWrx(hwnd, 0);
}

TEST_F(WrxWindowTest, RegisteringTheClassAgainKeepsItInPlace) {
  EXPECT_TRUE(RegisterWrxClass(GetModuleHandleA(nullptr)));
  WNDCLASSA wc{};
  ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "Wrx32Class", &wc));
  EXPECT_EQ(wc.style, UINT(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_GLOBALCLASS));
  EXPECT_EQ(wc.cbWndExtra, int(sizeof(LONG_PTR)));
}

TEST_F(WrxWindowTest, AWindowCreatedWithoutARecordTakesTheDefaults) {
  HWND hwnd = CreateWindowExA(0, "Wrx32Class", "", WS_CHILD | WRX_WORDWRAP, 0, 0, 300, 200, HostWindow(), nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->arg.typeface, "Arial");
  EXPECT_EQ(w->arg.pointSize, 12);
  EXPECT_EQ(w->arg.inputKind, 'B');
  EXPECT_EQ(w->arg.saveType, 4);
  EXPECT_EQ(w->arg.wordWrap, 1);
  char face[32];
  int size = 0;
  ASSERT_EQ(GetWrxFontInfo(hwnd, 0, face, &size, nullptr), 1);
  EXPECT_STREQ(face, "Arial");
  EXPECT_EQ(size, 12);
  DestroyWindow(hwnd);
  EXPECT_EQ(GetWrxWindow(hwnd), nullptr);
}

TEST_F(WrxWindowTest, EveryHostCallRefusesAHandleThatIsNoControl) {
  HWND notControl = HostWindow();
  WrxFieldRec* f = new WrxFieldRec{};
  long line = 0;
  int col = 0;
  char text[8];
  struct Case {
    const char* name;
    long result;
  } cases[] = {
      {"CloseWrx", CloseWrx(notControl, 0)},
      {"SetWrxBuffer", SetWrxBuffer(notControl, nullptr, 0, nullptr, 0)},
      {"ReadWrxFile", ReadWrxFile(notControl, "x")},
      {"SetWrxMargins", SetWrxMargins(notControl, 1, 1, 1, 1, 0)},
      {"InsertWrxText", InsertWrxText(notControl, "a", 0, 0, 0, 0, 0)},
      {"SetWrxCursorPos", SetWrxCursorPos(notControl, 0, 0, 0)},
      {"GetWrxCursorPos", GetWrxCursorPos(notControl, &line, &col)},
      {"GetWrxField", GetWrxField(notControl, f)},
      {"SetWrxField", SetWrxField(notControl, f)},
      {"GetWrxLine", GetWrxLine(notControl, 0, text, sizeof text, nullptr, 0) + 1},
      {"SetWrxLine", SetWrxLine(notControl, 0, "a", nullptr)},
      {"GetWrxSelText", long(reinterpret_cast<intptr_t>(GetWrxSelText(notControl)))},
      {"GetWrxWordAt", long(reinterpret_cast<intptr_t>(GetWrxWordAt(notControl, 0)))},
      {"WrxAllocOutBuf", WrxAllocOutBuf(notControl, 10)},
      {"SetWrxFont", SetWrxFont(notControl, -1, 0, "Arial", 10, 0, 0, 0, 0, 0) + 1},
      {"GetWrxCharFont", GetWrxCharFont(notControl, 0, 0)},
      {"null handle", GetWrxReadOnly(nullptr)},
  };
  delete f;
  for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.name;
  EXPECT_EQ(GetWrxLastError(nullptr, 0), 129);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(WrxWindowTest, TheFieldRecordRoundTripsALineAndRefusesAWrongSize) {
  HWND hwnd = CreateFromText("first\r\nsecond\r\nthird\r\n");
  int bold = SetWrxFont(hwnd, -1, 1, "Arial", 12, 2, 0, 0xFFFFFF, 0, 0);
  ASSERT_GT(bold, 0);
  auto f = Field(hwnd);
  EXPECT_STREQ(f->text, "first");
  EXPECT_EQ(f->lineLength, 5);
  EXPECT_EQ(f->fontIds[7], 0) << "ids past the end repeat the last character's";

  struct Case {
    int operation;
    int cursorLine;
    std::vector<std::string> lines;
  } cases[] = {
      {1, 1, {"first", "NEW", "third"}},
      {2, 1, {"first", "NEW", "NEW", "third"}},
      {3, 0, {"first", "NEW", "NEW", "NEW", "third"}},
  };
  for (const Case& c : cases) {
    f = Field(hwnd);
    f->cursorLine = c.cursorLine;
    f->lineOperation = c.operation;
    strcpy(f->text, "NEW");
    f->lineLength = 3;
    f->fontIds[0] = uint8_t(bold);
    f->fontIds[1] = 250;  // names no font: becomes the default
    f->fontIds[2] = 0;
    ASSERT_EQ(SetWrxField(hwnd, f.get()), 1);
    std::vector<std::string> lines;
    for (long i = 0; i < long(c.lines.size()); ++i) lines.push_back(LineText(hwnd, i));
    EXPECT_EQ(lines, c.lines) << "operation " << c.operation;
    EXPECT_EQ(LineText(hwnd, long(c.lines.size())), "<none>");
  }
  unsigned char ids[3];
  ASSERT_EQ(GetWrxLine(hwnd, 1, nullptr, 0, ids, 3), 3);
  EXPECT_EQ(ids[0], bold);
  EXPECT_EQ(ids[1], 0);

  // A record of another size changes nothing and reports 130.
  f = Field(hwnd);
  f->size = 4412;
  f->cursorLine = 4;
  f->lineOperation = 1;
  EXPECT_EQ(SetWrxField(hwnd, f.get()), 0);
  EXPECT_EQ(GetWrxLastError(nullptr, 0), 130);
  EXPECT_EQ(g_errors.back(), 130);
  EXPECT_EQ(g_routines.back(), "SetWrxField");
  EXPECT_EQ(Field(hwnd)->cursorLine, 0);
  EXPECT_EQ(LineText(hwnd, 4), "third");
  CloseWrx(hwnd, 0);
}

TEST_F(WrxWindowTest, SetWrxFieldClampsTheCursorAndMovesColoursWithTheBackground) {
  HWND hwnd = CreateFromText("a\r\nb\r\n");
  int white = SetWrxFont(hwnd, -1, 1, "Arial", 12, 0, 0x0000FF, 0xFFFFFF, 0, 0);
  auto f = Field(hwnd);
  f->cursorLine = 99;
  f->cursorColumn = -4;
  f->backColor = 0x0000FF;
  ASSERT_EQ(SetWrxField(hwnd, f.get()), 1);
  f = Field(hwnd);
  EXPECT_EQ(f->cursorLine, 1);
  EXPECT_EQ(f->cursorColumn, 0);
  EXPECT_EQ(f->backColor, COLORREF(0x0000FF));
  COLORREF text = 0, back = 0;
  ASSERT_EQ(GetWrxFontColors(hwnd, white, &text, &back), 1);
  EXPECT_EQ(back, COLORREF(0x0000FF)) << "the background follows the window's";
  EXPECT_EQ(text, COLORREF(0xFFFFFF)) << "text in the new background colour takes the old one";
  CloseWrx(hwnd, 0);
}

TEST_F(WrxWindowTest, CursorPositionsClampAndConvertAbsolutePositions) {
  struct Case {
    DWORD style;
    long line;
    int col;
    long wantLine;
    int wantCol;
  } cases[] = {
      {0, 1, 2, 1, 2},
      {0, 9, 0, 2, 5},             // beyond the text: end of the last line
      {WRX_WORDWRAP, 9, 0, 2, 5},  // before the paragraph end
      {0, -3, 7, 0, 0},
      {0, 1, 99, 1, 3},
  };
  struct Abs {
    DWORD style;
    long pos;
    long line;
    int col;
  };
  for (const Case& c : cases) {
    HWND hwnd = CreateFromText("ab\r\nxyz\r\nlast!\r\n", c.style);
    ASSERT_EQ(SetWrxCursorPos(hwnd, c.line, c.col, 0), 1);
    long line = 0;
    int col = 0;
    GetWrxCursorPos(hwnd, &line, &col);
    EXPECT_EQ(line, c.wantLine) << c.line << "," << c.col << " style " << c.style;
    EXPECT_EQ(col, c.wantCol) << c.line << "," << c.col << " style " << c.style;
    CloseWrx(hwnd, 0);
  }
  // Absolute positions: lines count their CR LF without word wrap, and their
  // stored paragraph end with it.
  for (const Abs& a : {Abs{0, 6, 1, 2}, Abs{WRX_WORDWRAP, 6, 1, 3}, Abs{0, 4, 1, 0}}) {
    HWND hwnd = CreateFromText("ab\r\nxyz\r\nlast!\r\n", a.style);
    SetWrxCursorPos(hwnd, a.pos, -1, 0);
    long line = 0;
    int col = 0;
    GetWrxCursorPos(hwnd, &line, &col);
    EXPECT_EQ(line, a.line) << a.pos;
    EXPECT_EQ(col, a.col) << a.pos;
    col = -1;  // asks for the absolute position
    GetWrxCursorPos(hwnd, &line, &col);
    EXPECT_EQ(line, a.pos);
    CloseWrx(hwnd, 0);
  }
}

TEST_F(WrxWindowTest, CloseAsksBeforeLosingChangesAndNotifies) {
  HWND hwnd = CreateFromText("text\r\n");
  SetWrxLine(hwnd, 0, "changed", nullptr);
  g_answer = IDCANCEL;
  EXPECT_EQ(CloseWrx(hwnd, 0), 0);
  EXPECT_TRUE(IsWindow(hwnd));
  ASSERT_EQ(g_questions.size(), 1u);
  EXPECT_EQ(g_questions[0].text, "File Modified. Do You Wish to Save the Modifications?");
  EXPECT_EQ(g_questions[0].title, "");
  g_answer = IDNO;
  EXPECT_EQ(CloseWrx(hwnd, 0), 1);
  ASSERT_EQ(g_notices.size(), 2u);
  EXPECT_EQ(g_notices[0].code, UINT(WRXN_SAVEDECLINED));
  EXPECT_EQ(g_notices[1].code, UINT(WRXN_CLOSING));

  // Closing with save writes a modified buffer back before the window goes.
  hwnd = CreateFromText("kept\r\n");
  SetWrxLine(hwnd, 0, "saved", nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  EXPECT_EQ(CloseWrx(hwnd, 1), 1);
  (void)w;
}

TEST_F(WrxWindowTest, SilencedErrorsLeaveTheirCodeAndRoutine) {
  // A document longer than the window may hold: the rest is skipped.
  WrxArgList a = HiddenArgs();
  a.maxLines = 3;
  std::string text;
  for (int i = 0; i < 10; ++i) text += "line\r\n";
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size());
  memcpy(GlobalLock(h), text.data(), text.size());
  GlobalUnlock(h);
  a.bufferHandle = h;
  a.bufferSize = long(text.size());
  HWND hwnd = CreateHidden(a);
  ASSERT_NE(hwnd, nullptr);
  char routine[32];
  EXPECT_EQ(GetWrxLastError(routine, sizeof routine), 86);
  EXPECT_STREQ(routine, "WrxRead");
  EXPECT_EQ(Field(hwnd)->lineCount, 3);
  // Appending past the limit is refused with 88.
  EXPECT_EQ(SetWrxLine(hwnd, 3, "more", nullptr), 0);
  EXPECT_EQ(GetWrxLastError(routine, sizeof routine), 88);
  EXPECT_STREQ(routine, "SetWrxLine");
  EXPECT_EQ(InsertWrxText(hwnd, "x\r\n", 0, -1, -1, -1, 0), 0) << "no room: a failure, not a silent 1";
  EXPECT_EQ(GetWrxLastError(nullptr, 0), 88);
  CloseWrx(hwnd, 0);
}

TEST_F(WrxWindowTest, AnUnsilencedErrorWithoutARoutineIsTitledError) {
  HWND hwnd = CreateFromText("x\r\n");
  auto f = Field(hwnd);
  f->reclaimIds = 0;
  SetWrxField(hwnd, f.get());
  for (int i = 1; i < WRX_MAXFONTS; ++i) ASSERT_GT(SetWrxFont(hwnd, -1, 0, "Arial", 6 + i, 0, 0, 0xFFFFFF, 0, 0), 0);
  SetWrxFlags(hwnd, 0);
  EXPECT_EQ(SetWrxFont(hwnd, -1, 0, "Arial", 300, 0, 0, 0xFFFFFF, 0, 0), -1);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].title, "Error");
  EXPECT_EQ(g_boxes[0].text, "Ran Out of Font/Picture/Object Table");
  g_boxes.clear();
  CloseWrx(hwnd, 0);
}

namespace {
LRESULT CALLBACK ForeignProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CREATE || msg == WM_DESTROY) {
    LRESULT r = WrxForeignProc(hwnd, msg, wp, lp);
    if (msg == WM_CREATE) return r;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// A child of the host of a window class of the test's own (a foreign window
// once it carries a control); the class is registered on first use.
HWND ChildOfClass(const char* className, WNDPROC proc, const char* title, int width, int height) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = className;
  RegisterClassA(&wc);
  return CreateWindowExA(0, className, title, WS_CHILD, 0, 0, width, height, HostWindow(), nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}
}  // namespace

TEST_F(WrxWindowTest, TheTwoHundredAndFirstForeignWindowFindsNoSlot) {
  std::vector<HWND> windows;
  for (int i = 0; i < WRX_SLOTS; ++i) {
    HWND hwnd = ChildOfClass("WrxForeignTest", ForeignProc, "", 50, 50);
    ASSERT_NE(hwnd, nullptr) << i;
    windows.push_back(hwnd);
  }
  EXPECT_EQ(SetWrxLine(windows[5], 0, "foreign", nullptr), 1);
  EXPECT_EQ(LineText(windows[5], 0), "foreign");
  HWND extra = CreateWindowExA(0, "WrxForeignTest", "", WS_CHILD, 0, 0, 50, 50, HostWindow(), nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(extra, nullptr);
  EXPECT_EQ(GetWrxLastError(nullptr, 0), 117);
  // A freed slot serves the next window.
  DestroyWindow(windows.back());
  windows.pop_back();
  extra = CreateWindowExA(0, "WrxForeignTest", "", WS_CHILD, 0, 0, 50, 50, HostWindow(), nullptr,
                          GetModuleHandleA(nullptr), nullptr);
  EXPECT_NE(extra, nullptr);
  windows.push_back(extra);
  for (HWND hwnd : windows) DestroyWindow(hwnd);
}

namespace {
std::vector<UINT> g_foreignNotices;
LRESULT CALLBACK RecordForeignNotice(HWND, UINT code, WPARAM, LPARAM) {
  g_foreignNotices.push_back(code);
  return 0;
}
}  // namespace

// The notification procedure belongs to the one window it was set on, a
// control's or a foreign window's; null gives the notices back to the
// parent.
TEST_F(WrxWindowTest, ANotificationProcedureIsSetPerWindow) {
  HWND foreign = ChildOfClass("WrxForeignNotifyTest", ForeignProc, "", 50, 50);
  ASSERT_NE(foreign, nullptr);
  HWND control = CreateFromText("text\r\n");
  HWND other = CreateFromText("text\r\n");
  g_foreignNotices.clear();
  ResetRecords();
  for (HWND hwnd : {foreign, control})
    EXPECT_EQ(SetWrxNotifyProc(hwnd, RecordForeignNotice), 1);
  EXPECT_EQ(SetWrxNotifyProc(HostWindow(), RecordForeignNotice), 0) << "a window without a control";
  EXPECT_EQ(CloseWrx(foreign, 0), 1);
  EXPECT_EQ(CloseWrx(control, 0), 1);
  EXPECT_EQ(g_foreignNotices, (std::vector<UINT>{WRXN_CLOSING, WRXN_CLOSING}));
  EXPECT_TRUE(g_notices.empty());
  // The other window's notices still go to its parent.
  EXPECT_EQ(SetWrxNotifyProc(other, nullptr), 1);
  EXPECT_EQ(CloseWrx(other, 0), 1);
  EXPECT_EQ(g_foreignNotices.size(), 2u);
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(g_notices[0].code, UINT(WRXN_CLOSING));
  DestroyWindow(foreign);
}

// A host that listens itself still leaves the declined save to the parent.
TEST_F(WrxWindowTest, ADeclinedSaveGoesToTheParentWhoeverListens) {
  HWND hwnd = CreateFromText("text\r\n");
  g_foreignNotices.clear();
  ASSERT_EQ(SetWrxNotifyProc(hwnd, RecordForeignNotice), 1);
  SetWrxLine(hwnd, 0, "changed", nullptr);
  ResetRecords();
  g_answer = IDNO;
  EXPECT_EQ(CloseWrx(hwnd, 0), 1);
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(g_notices[0].code, UINT(WRXN_SAVEDECLINED));
  EXPECT_EQ(HWND(g_notices[0].wp), hwnd);
  EXPECT_EQ(g_foreignNotices, std::vector<UINT>{WRXN_CLOSING}) << "the closing notice stays the host's";
}

// What a host reads back after the user pointed into the window: the line,
// column and client point of the last press, the form control that spoke
// last (none yet), and the flags of the line's paragraph frame.
TEST_F(WrxWindowTest, TheFieldRecordTellsWhereThePointerWasAndWhichControlSpoke) {
  HWND hwnd = CreateFromText("first line\r\nsecond line\r\n", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  EXPECT_EQ(Field(hwnd)->controlId, -1) << "no form control has spoken";
  const int x = w->textRect.left + w->fonts[0].widths['s'] * 3 + 1;
  const int y = w->textRect.top + w->charHeight + w->extLeading + 2;  // on the second line
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  auto f = Field(hwnd);
  EXPECT_EQ(f->pointerX, x);
  EXPECT_EQ(f->pointerY, y);
  EXPECT_EQ(f->pointerLine, 1);
  EXPECT_EQ(f->pointerColumn, 3);
  EXPECT_EQ(f->frameFlags, 0) << "not in a paragraph frame";
  // An embedded control's command is recorded as the control that spoke.
  SetWrxCursorPos(hwnd, 0, 5, 0);
  const int id = WrxInsertControl(hwnd, "Button", 0x50000000, 1440, 400, 0, 2000, 0);
  ASSERT_GT(id, 0);
  SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(2000, BN_CLICKED), LPARAM(GetDlgItem(hwnd, 2000)));
  EXPECT_EQ(Field(hwnd)->controlId, 2000);
  SetWrxModify(hwnd, 0);
  CloseWrx(hwnd, 0);
}

// Host calls that take a position read a negative column as "the line is an
// absolute position", and a word lookup between words gives the empty word.
TEST_F(WrxWindowTest, RtfGoesInAtAnAbsolutePositionAndBlanksGiveAnEmptyWord) {
  HWND hwnd = CreateFromText("abc\r\ndefg\r\n");
  const char rtf[] = "{\\rtf1 XY}";
  ASSERT_EQ(InsertWrxRtf(hwnd, rtf, long(strlen(rtf)), 7, -1, 0), 1);  // "abc" CR LF "de|fg"
  EXPECT_EQ(LineText(hwnd, 0), "abc");
  EXPECT_EQ(LineText(hwnd, 1), "deXYfg");
  SetWrxModify(hwnd, 0);
  CloseWrx(hwnd, 0);

  hwnd = CreateFromText("hhhhh   hhhhh\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  const int x = w->textRect.left + w->fonts[0].widths['h'] * 5 + w->fonts[0].widths[' '] + 1;  // in the blanks
  char* word = GetWrxWordAt(hwnd, MAKELONG(x, 1));
  ASSERT_NE(word, nullptr) << "between words is the empty word, not none";
  EXPECT_STREQ(word, "");
  CloseWrx(hwnd, 0);
}

// A copy never takes half of a footnote or field run: the selection widens
// over the whole run first, as a delete or clipboard copy does.
TEST_F(WrxWindowTest, SelectedTextTakesAFootnoteRunWhole) {
  HWND hwnd = CreateFromText("a123b tail\r\n");
  const int mark = SetWrxFont(hwnd, -1, 1, "Arial", 12, 0x800, 0, 0xFFFFFF, 0, 0);
  ASSERT_GT(mark, 0);
  uint8_t ids[10] = {0, uint8_t(mark), uint8_t(mark), uint8_t(mark), 0, 0, 0, 0, 0, 0};
  SetWrxLine(hwnd, 0, "a123b tail", ids);
  SelectWrxText(hwnd, 0, 2, 0, 3, 0);  // the middle of the run
  char* text = GetWrxSelText(hwnd);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "123");
  WrxMemFree(text);
  SetWrxModify(hwnd, 0);
  CloseWrx(hwnd, 0);
}

TEST_F(WrxWindowTest, SelectedTextAndTheWordUnderAPoint) {
  struct Case {
    DWORD style;
    long l1;
    int c1;
    long l2;
    int c2;
    const char* want;
  } cases[] = {
      {0, 0, 6, 1, 3, "world\r\nsec"},
      {0, 1, 0, 1, 6, "second\r\n"},
      {WRX_WORDWRAP, 0, 6, 1, 3, "world\r\nsec"},
      {WRX_WORDWRAP, 1, 3, 0, 6, "world\r\nsec"},  // reversed ends are normalised
  };
  for (const Case& c : cases) {
    HWND hwnd = CreateFromText("hello world\r\nsecond\r\n", c.style);
    SelectWrxText(hwnd, c.l1, c.c1, c.l2, c.c2, 0);
    char* text = GetWrxSelText(hwnd);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.want);
    WrxMemFree(text);
    DeselectWrxText(hwnd, 0);
    EXPECT_EQ(GetWrxSelText(hwnd), nullptr);
    CloseWrx(hwnd, 0);
  }
  HWND hwnd = CreateFromText("hello <world>\r\nsecond\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  const int x = w->fonts[0].widths['h'] * 8;  // inside "<world>"
  char* word = GetWrxWordAt(hwnd, MAKELONG(x, 1));
  ASSERT_NE(word, nullptr);
  EXPECT_STREQ(word, "<world>");
  word = GetWrxWordAt(hwnd, MAKELONG(1, w->charHeight + w->extLeading + 1));
  ASSERT_NE(word, nullptr);
  EXPECT_STREQ(word, "second");
  CloseWrx(hwnd, 0);
}

// A session may still be cancelled after the question: the window and its
// file stay as they are.
TEST_F(WrxWindowTest, AQueryToEndTheSessionLeavesTheWindowAndItsFile) {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  const std::string path = std::string(base) + "wrxdestroy" + std::to_string(GetCurrentProcessId()) + ".txt";
  WriteFileBytes(path, "original\r\n");
  WrxArgList a = HiddenArgs();
  a.inputKind = 'F';
  strncpy(a.fileName, path.c_str(), sizeof a.fileName - 1);
  HWND hwnd = CreateHidden(a);
  ASSERT_NE(hwnd, nullptr);
  SetWrxLine(hwnd, 0, "changed", nullptr);
  EXPECT_EQ(SendMessageA(hwnd, WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_TRUE(IsWindow(hwnd)) << "the session may still be cancelled";
  EXPECT_EQ(ReadFileBytes(path), "original\r\n");
  SetWrxModify(hwnd, 0);
  CloseWrx(hwnd, 0);
  DeleteFileA(path.c_str());
}

// A window its host destroys closes as CloseWrx(window, 1) does: a modified
// writable document goes to its file without a question, a read-only one is
// left alone, and the host hears each close once.
TEST_F(WrxWindowTest, DestroyingAWindowClosesItSavingAModifiedDocument) {
  const std::string path = TempDir() + "\\destroyed.txt";
  const struct {
    const char* name;
    bool readOnly, modified;
    std::string file;  // what the file holds afterwards
  } kCases[] = {
      {"modified", false, true, "typed\r\n"},
      {"unmodified", false, false, "before\r\n"},
      {"read-only", true, true, "before\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetRecords();
    WriteFileBytes(path, "before\r\n");
    WrxArgList a = HiddenArgs(c.readOnly ? DWORD(WRX_READONLY) : DWORD(0));
    a.readOnly = c.readOnly;
    a.inputKind = 'F';
    a.saveType = 1;
    std::strncpy(a.fileName, path.c_str(), sizeof a.fileName - 1);
    HWND hwnd = CreateHidden(a);
    ASSERT_NE(hwnd, nullptr);
    if (c.modified) {
      SetWrxLine(hwnd, 0, "typed", nullptr);
      GetWrxWindow(hwnd)->modified = 1;
    }
    ResetRecords();
    DestroyWindow(hwnd);
    EXPECT_EQ(GetWrxWindow(hwnd), nullptr);
    EXPECT_EQ(ReadFileBytes(path), c.file);
    EXPECT_TRUE(g_questions.empty());
    int closing = 0;
    for (const Notice& n : g_notices)
      if (n.code == WRXN_CLOSING) {
        ++closing;
        EXPECT_EQ(n.wp, WPARAM(hwnd));
      }
    EXPECT_EQ(closing, 1);
  }
}

TEST_F(WrxWindowTest, AButtonHeldFromElsewhereSelectsNothing) {
  // The pointer comes in from another window with its button still down: no
  // press was seen here, so no selection starts.
  HWND hwnd = CreateFromText("Some text to sweep across\r\n", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 5));
  SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(160, 5));
  EXPECT_EQ(w->hilight, 0);
  EXPECT_EQ(w->curCol, 0);
  CloseWrx(hwnd, 0);
}

TEST_F(WrxWindowTest, APrinterWithoutAUsableDriverIsReported) {
  // The spooler does not know the printer and its driver cannot be loaded:
  // the window keeps no printer and says why.
  HWND hwnd = CreateFromText("text\r\n", 0);
  SetWrxFlags(hwnd, WRXF_SILENT);
  EXPECT_EQ(WrxSetPrinter(hwnd, "No Such Printer", "nosuchdriver.drv", "LPT9:", nullptr), 0);
  EXPECT_EQ(WrxHasPrinter(hwnd), 0);
  ASSERT_FALSE(g_errors.empty());
  EXPECT_EQ(g_errors.back(), 4) << "Invalid Printer Driver";
  CloseWrx(hwnd, 0);
}

namespace {
std::vector<std::pair<UINT, int>> g_foreignAnswers;
LRESULT CALLBACK CarryingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  int handled = 0;
  const LRESULT r = WrxForeignProc(hwnd, msg, wp, lp, &handled);
  g_foreignAnswers.emplace_back(msg, handled);
  return handled ? r : DefWindowProcA(hwnd, msg, wp, lp);
}
int HandledLast(UINT msg) {
  for (auto it = g_foreignAnswers.rbegin(); it != g_foreignAnswers.rend(); ++it)
    if (it->first == msg) return it->second;
  return -1;
}
}  // namespace

// A window of another class that carries a control is the control to every
// message it takes; what it leaves goes to the window's own class.
TEST_F(WrxWindowTest, AWindowOfAnotherClassIsTheControlForEveryMessageItTakes) {
  HWND hwnd = ChildOfClass("WrxCarryingTest", CarryingProc, "carrier", 300, 200);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_NE(GetWrxWindow(hwnd), nullptr);
  ASSERT_EQ(SetWrxLine(hwnd, 0, "abc", nullptr), 1);
  g_foreignAnswers.clear();
  EXPECT_EQ(SendMessageA(hwnd, WM_GETDLGCODE, 0, 0), LRESULT(DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS));
  EXPECT_EQ(HandledLast(WM_GETDLGCODE), 1);
  SendMessageA(hwnd, WM_CHAR, 'x', 0);
  EXPECT_EQ(HandledLast(WM_CHAR), 1);
  EXPECT_EQ(LineText(hwnd, 0), "xabc") << "typing reaches the carried control";
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_SELECTALL, 0);
  EXPECT_EQ(HandledLast(WM_COMMAND), 1);
  EXPECT_NE(Field(hwnd)->highlightKind, 0) << "commands reach it";
  // Messages the control leaves: the window's own class answers them.
  EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0), LRESULT(strlen("carrier")));
  EXPECT_EQ(HandledLast(WM_GETTEXTLENGTH), 0);
  EXPECT_EQ(SendMessageA(hwnd, WM_USER + 77, 0, 0), 0);
  EXPECT_EQ(HandledLast(WM_USER + 77), 0);
  // Closing is not the creation record's to allow here: the window stays.
  SendMessageA(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(HandledLast(WM_CLOSE), 1);
  EXPECT_TRUE(IsWindow(hwnd));
  SetWrxModify(hwnd, 0);
  DestroyWindow(hwnd);
  EXPECT_EQ(GetWrxWindow(hwnd), nullptr) << "destruction releases its slot";
}

// Text that is more than one line end goes in as typed at the end: one undo
// step, the given paragraph, and the font of the character before it; the
// cursor and the input font stay where the user left them.
TEST_F(WrxWindowTest, InsertedTextOfSeveralLinesIsOneUndoStepInTheFontBeforeIt) {
  HWND hwnd = CreateFromText("start\r\nend");
  WrxWindow* w = GetWrxWindow(hwnd);
  const int bold = SetWrxFont(hwnd, -1, 0, "Arial", 12, 2, 0, 0xFFFFFF, 0, 0);
  ASSERT_GT(bold, 0);
  const int32_t lastBefore = w->lineCount - 1;
  const std::string first = LineText(hwnd, 0);
  ASSERT_EQ(SetWrxLine(hwnd, lastBefore, "ab", std::vector<uint8_t>(2, uint8_t(bold)).data()), 1);
  w->paras.push_back(w->paras[0]);
  const int para = int(w->paras.size()) - 1;
  SetWrxCursorPos(hwnd, 0, 1, 0);
  const int32_t line = w->curLine, col = w->curCol, inputFont = w->inputFont;
  const size_t steps = w->undo.size();
  ASSERT_EQ(InsertWrxText(hwnd, "cd\r\nef", -1, para, -1, -1, 0), 1);
  ASSERT_EQ(w->lineCount, lastBefore + 2);
  EXPECT_EQ(LineText(hwnd, lastBefore), "abcd");
  EXPECT_EQ(LineText(hwnd, lastBefore + 1), "ef");
  EXPECT_EQ(GetWrxCharFont(hwnd, lastBefore, 2), bold) << "the font of the character before";
  EXPECT_EQ(GetWrxCharFont(hwnd, lastBefore + 1, 0), bold);
  EXPECT_EQ(w->lines[lastBefore + 1]->para, para);
  EXPECT_EQ(w->undo.size(), steps + 1) << "one step to take back";
  EXPECT_EQ(w->curLine, line);
  EXPECT_EQ(w->curCol, col);
  EXPECT_EQ(w->inputFont, inputFont);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);
  EXPECT_EQ(w->lineCount, lastBefore + 1);
  EXPECT_EQ(LineText(hwnd, lastBefore), "ab");
  EXPECT_EQ(LineText(hwnd, 0), first);
  SetWrxModify(hwnd, 0);
  CloseWrx(hwnd, 0);
}

// Below the last line the word is looked up where a click there lands: on
// the last line.
TEST_F(WrxWindowTest, TheWordBelowTheLastLineIsTheLastLines) {
  for (DWORD style : {DWORD(0), DWORD(WRX_WORDWRAP)}) {
    HWND hwnd = CreateFromText("first\r\nlast words", style);
    WrxWindow* w = GetWrxWindow(hwnd);
    ASSERT_EQ(LineText(hwnd, w->lineCount - 1).substr(0, 4), "last") << style;
    const int x = w->textRect.left + w->fonts[0].widths['l'] + 1;
    const char* word = GetWrxWordAt(hwnd, MAKELONG(x, w->textRect.bottom - 2));
    ASSERT_NE(word, nullptr) << style;
    EXPECT_STREQ(word, "last") << style;
    const int32_t mouseLine = w->mouseLine, mouseX = w->mouseX;
    GetWrxWordAt(hwnd, MAKELONG(x, 1));
    EXPECT_EQ(w->mouseLine, mouseLine) << "a look-up is no click";
    EXPECT_EQ(w->mouseX, mouseX);
    CloseWrx(hwnd, 0);
  }
}

// The initial line is made current as the go-to-line command does: a line
// past the end is the last line, at its start.
TEST_F(WrxWindowTest, TheInitialLineIsJumpedTo) {
  struct Case {
    int32_t initial, line;
  } cases[] = {{3, 2}, {99, 3}, {1, 0}};
  for (const Case& c : cases) {
    WrxArgList a = HiddenArgs();
    a.style &= ~DWORD(WRX_HIDDEN);
    a.initialLine = c.initial;
    SetArgsText(a, "one\r\ntwo\r\nthree\r\nfour");
    HWND hwnd = CreateWrxWindow(&a);
    ASSERT_NE(hwnd, nullptr);
    WrxWindow* w = GetWrxWindow(hwnd);
    EXPECT_EQ(w->curLine, c.line) << c.initial;
    EXPECT_EQ(w->curCol, 0) << c.initial;
    CloseWrx(hwnd, 0);
  }
}

// A host splits a table cell through the window like the other table calls.
TEST_F(WrxWindowTest, AHostSplitsACellByTheWindow) {
  HWND hwnd = CreateFromText("text\r\n", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  EXPECT_EQ(WrxSplitCell(HostWindow()), 0);
  EXPECT_EQ(WrxSplitCell(hwnd), 0) << "tables are edited paginated";
  w->arg.printView = 1;
  WrxRewrap(hwnd);
  ASSERT_EQ(TableParam(hwnd, 1, 2, 0), 1);
  const int32_t lines = w->lineCount;
  SetWrxCursorPos(hwnd, 0, 0, 0);
  EXPECT_EQ(WrxSplitCell(hwnd), 1);
  EXPECT_EQ(w->lineCount, lines + 1) << "a cell-end line for the new cell";
  SetWrxModify(hwnd, 0);
  CloseWrx(hwnd, 0);
}

// A buffer that cannot be read is still the caller's: the window lets go of
// it, so that neither its close nor its next load frees it.
TEST_F(WrxWindowTest, ABufferThatCannotBeReadStaysTheCallers) {
  HWND hwnd = CreateFromText("text\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  HGLOBAL unreadable = GlobalAlloc(GMEM_MOVEABLE, 0);  // no memory behind it: it cannot be locked
  ASSERT_NE(unreadable, nullptr);
  ASSERT_EQ(GlobalLock(unreadable), nullptr);
  EXPECT_EQ(SetWrxBuffer(hwnd, unreadable, 10, nullptr, 0), 0);
  EXPECT_EQ(GetWrxLastError(nullptr, 0), 50);
  g_boxes.clear();
  EXPECT_EQ(w->arg.bufferHandle, nullptr);
  EXPECT_EQ(w->arg.bufferSize, 0);
  EXPECT_EQ(GlobalFree(unreadable), nullptr) << "the handle is still the caller's to free";
  CloseWrx(hwnd, 0);
}

// New, Open and Save As of a control window that edits a file: the commands
// a user gives, the real file dialogs answered by a driver, and the files
// that result.
#include "tests/support/dialog_driver.h"
#include "tests/support/window_fixture.h"
#include "wrx/tests/wrx_test_host.h"
#include "core/file_exists.h"
#include "wrx/wrx_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace wrxtest;

namespace {

// The file dialog's name field and type list.
constexpr int kNameCombo = 0x47c, kNameEdit = 0x480, kTypeList = 0x470;

// Answers the next file dialog with a full path and, when given, a type.
void AnswerFileDialog(const std::string& path, int filterIndex = 0) {
  // The handler picks the type list's entry at filterIndex - 1 (0 leaves the type alone) and sends
  // both notifications a user's choice would send, so the dialog takes the new type before the
  // name is entered.
  testwin::DriveNextDialog([path, filterIndex](HWND d) {
    if (filterIndex > 0) {
      HWND types = GetDlgItem(d, kTypeList);
      SendMessageA(types, CB_SETCURSEL, WPARAM(filterIndex - 1), 0);
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(kTypeList, CBN_SELCHANGE), LPARAM(types));
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(kTypeList, CBN_SELENDOK), LPARAM(types));
    }
    // The name goes into the combo box when the dialog has one, otherwise into the plain edit
    // field.
    SetDlgItemTextA(d, GetDlgItem(d, kNameCombo) ? kNameCombo : kNameEdit, path.c_str());
    RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    testwin::SaveWindowPng(
        d, testwin::ScreenshotDirectory() + (filterIndex ? "wrx_dialog_saveas.png" : "wrx_dialog_open.png"));
    // OK is posted rather than sent, so the handler returns before the dialog acts on it.
    PostMessageA(d, WM_COMMAND, IDOK, 0);
  });
}

std::string FullPath(const std::string& name) {
  char full[MAX_PATH];
  // A relative name is resolved against the current directory; the call's result is not checked.
  GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
  return full;
}

class WrxFileDialogTest : public WrxHostTest {
 protected:
  // Dialog drivers are cleared before the base fixture tears down its windows.
  void TearDown() override {
    testwin::ClearDialogDrivers();
    WrxHostTest::TearDown();
  }
  HWND FileWindow(const std::string& path) {
    // Windows here use word wrap, take their document from the named file, and are made through
    // CreateWrxWindow.
    WrxArgList a = HiddenArgs(WRX_WORDWRAP);
    a.inputKind = 'F';
    strncpy(a.fileName, path.c_str(), sizeof a.fileName - 1);
    HWND hwnd = CreateWrxWindow(&a);
    windows_.push_back(hwnd);
    return hwnd;
  }
  void Send(HWND hwnd, int command) {
    // The dialog driver runs only while the command is handled and is cleared right after it
    // returns.
    testwin::StartDialogDriver();
    SendMessageA(hwnd, WM_COMMAND, WPARAM(command), 0);
    testwin::ClearDialogDrivers();
  }
};

TEST_F(WrxFileDialogTest, SaveAsWithTheRtfTypeWritesRtfUnderTheChosenName) {
  const std::string dir = TempDir();
  const std::string first = dir + "\\first.txt";
  WriteFileBytes(first, "Saved through the dialog\r\n");
  HWND hwnd = FileWindow(first);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  CreateDirectoryA("rtf_external", nullptr);
  const std::string target = FullPath("rtf_external\\save_as_dialog.rtf");
  DeleteFileA(target.c_str());
  // The fourth entry of the type list picks RTF; after the save the window's saveType is 3 and its
  // fileName is the chosen path.
  AnswerFileDialog(target, 4);
  Send(hwnd, WRX_CMD_SAVEAS);
  const std::string rtf = ReadFileBytes(target);
  ASSERT_EQ(rtf.substr(0, 6), "{\\rtf1");
  EXPECT_NE(rtf.find("Saved through the dialog"), std::string::npos);
  EXPECT_EQ(w->arg.saveType, 3) << "the chosen type is the window's";
  EXPECT_STREQ(w->arg.fileName, target.c_str()) << "the next save goes there too";
  WriteFileBytes("rtf_external\\save_as_dialog.txt", "Saved through the dialog\n");
  // Again onto the same file: the overwrite question comes first.
  bool asked = false;
  // Two handlers are queued in order: the first answers the file dialog with the same target, the
  // second answers the overwrite question with Yes.
  AnswerFileDialog(target, 4);
  testwin::DriveNextDialog([&](HWND d) {
    asked = true;
    PostMessageA(d, WM_COMMAND, IDYES, 0);
  });
  Send(hwnd, WRX_CMD_SAVEAS);
  EXPECT_TRUE(asked);
  EXPECT_EQ(ReadFileBytes(target).substr(0, 6), "{\\rtf1");
}

// Each case answers the save question differently: Cancel keeps the text and the file, No empties
// the document without saving, Yes saves and then empties it.
TEST_F(WrxFileDialogTest, NewDocumentAsksToSaveAModifiedOne) {
  const std::string dir = TempDir();
  const std::string path = dir + "\\doc.txt";
  struct Case {
    int answer;
    bool emptied;
    bool saved;
  } cases[] = {{IDCANCEL, false, false}, {IDNO, true, false}, {IDYES, true, true}};
  for (const Case& c : cases) {
    WriteFileBytes(path, "Old text\r\n");
    HWND hwnd = FileWindow(path);
    ASSERT_NE(hwnd, nullptr);
    GetWrxWindow(hwnd)->arg.saveType = 1;
    SetWrxCursorPos(hwnd, 0, 0, 0);
    // Typing "N" at column 0 modifies the document, so a saved file starts with "NOld text".
    SendMessageA(hwnd, WM_CHAR, 'N', 0);
    g_answer = c.answer;
    g_questions.clear();
    // Exactly one question must be asked, the save-modifications question, whatever the answer.
    Send(hwnd, WRX_CMD_NEW);
    ASSERT_EQ(g_questions.size(), 1u) << c.answer;
    EXPECT_EQ(g_questions[0].text, "File Modified. Do You Wish to Save the Modifications?");
    EXPECT_EQ(LineText(hwnd, 0).empty(), c.emptied) << c.answer;
    EXPECT_EQ(ReadFileBytes(path).substr(0, 9), c.saved ? "NOld text" : "Old text\r") << c.answer;
    EXPECT_TRUE(IsWindow(hwnd));
    // The modified flag is cleared so that the window holds no unsaved change when the fixture
    // closes it.
    SetWrxModify(hwnd, 0);
  }
  // g_answer is set back to No after the loop.
  g_answer = IDNO;
}

TEST_F(WrxFileDialogTest, OpenLoadsAnotherFileButNotTheOneLoaded) {
  const std::string dir = TempDir();
  const std::string mine = dir + "\\mine.txt", other = dir + "\\other.txt";
  WriteFileBytes(mine, "Mine\r\n");
  WriteFileBytes(other, "Other\r\n");
  HWND hwnd = FileWindow(mine);
  ASSERT_NE(hwnd, nullptr);
  SetWrxCursorPos(hwnd, 0, 4, 0);
  SendMessageA(hwnd, WM_CHAR, '!', 0);
  // Choosing the file that is already loaded asks nothing and keeps the unsaved "!", so the line
  // still begins "Mine!".
  AnswerFileDialog(GetWrxWindow(hwnd)->arg.fileName);
  Send(hwnd, WRX_CMD_OPEN);
  EXPECT_TRUE(g_questions.empty()) << "the same file: nothing to ask, nothing reloaded";
  EXPECT_EQ(LineText(hwnd, 0).substr(0, 5), "Mine!");
  SetWrxModify(hwnd, 0);
  // Once the modified flag is cleared, opening another file replaces the text, and the window's
  // title becomes that file's full path.
  AnswerFileDialog(other);
  Send(hwnd, WRX_CMD_OPEN);
  EXPECT_EQ(LineText(hwnd, 0).substr(0, 5), "Other");
  EXPECT_EQ(testwin::WindowTitle(hwnd), other);
  // A name that is not there keeps the window, its document and its name.
  WrxWindow* w = GetWrxWindow(hwnd);
  const std::string name = w->arg.fileName;
  // WrxOpenDocument returns 0 for a missing file and asks no question; the window, its text and
  // its fileName all stay as they were.
  EXPECT_EQ(WrxOpenDocument(w, (dir + "\\absent.txt").c_str()), 0);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(LineText(hwnd, 0).substr(0, 5), "Other");
  EXPECT_EQ(w->arg.fileName, name);
  EXPECT_TRUE(g_questions.empty());
}

// A 24-bit BMP file of width x height pixels, all one colour.
std::string SmallBmp(int width, int height) {
  // Each pixel row is padded to a multiple of four bytes: width 96 gives 288 bytes unchanged,
  // while width 5 would give 15 rounded up to 16.
  const int row = (width * 3 + 3) & ~3;
  // The 54 bytes are the 14-byte file header plus the 40-byte info header, followed by height
  // rows.
  const uint32_t size = 54 + uint32_t(row * height);
  std::string b(size, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  // Following the BMP layout: the total size at offset 2, the pixel data offset at 10, the info
  // header size at 14, the width at 18 and the height at 22.
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(height));
  // One plane and 24 bits per pixel; the other header fields stay zero.
  b[26] = 1, b[28] = 24;
  for (size_t i = 54; i < size; ++i) b[i] = char(0x80);
  return b;
}

TEST_F(WrxFileDialogTest, PictureCommandsAskForTheFileAndThePictureDialogSizesIt) {
  const std::string dir = TempDir();
  const std::string bmp = dir + "\\small.bmp", shortFile = dir + "\\short.bmp";
  WriteFileBytes(bmp, SmallBmp(96, 48));
  WriteFileBytes(shortFile, "BM12");
  WriteFileBytes(dir + "\\pictures.txt", "Pictures\r\n");
  HWND hwnd = FileWindow(dir + "\\pictures.txt");
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  // A file too short to be a picture is reported and the question repeated.
  AnswerFileDialog(shortFile);
  AnswerFileDialog(bmp);
  // The first handler answers with the four-byte file, which raises error 69; the second handler
  // answers the repeated question with the real bitmap.
  Send(hwnd, WRX_CMD_PICTUREFILENOASK);
  EXPECT_EQ(g_errors, std::vector<int>{69});
  g_boxes.clear();
  SetWrxCursorPos(hwnd, 0, 0, 0);
  const int id = GetCharFont(w, 0, 0);
  ASSERT_TRUE(w->fonts[id].pict) << "the picture is the first character";
  WrxPictData& pict = *w->fonts[id].pict;
  EXPECT_EQ(pict.linkName, bmp) << "738 keeps the file's name";
  // A bitmap 96 pixels wide comes in with width 72, which the picture dialog shows as "1.00"; 48
  // pixels high shows as "0.50".
  EXPECT_EQ(pict.width, 72);
  // Cancel changes nothing; OK takes inches and the alignment.
  testwin::DriveNextDialog([](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); });
  Send(hwnd, WRX_CMD_EDITPICTURE);
  // Cancel leaves the width at 72.
  EXPECT_EQ(pict.width, 72);
  testwin::DriveNextDialog([&](HWND d) {
    char text[32];
    GetDlgItemTextA(d, WRX_IDC_PICTURE_WIDTH, text, sizeof text);
    EXPECT_STREQ(text, "1.00");
    GetDlgItemTextA(d, WRX_IDC_PICTURE_HEIGHT, text, sizeof text);
    EXPECT_STREQ(text, "0.50");
    EXPECT_EQ(IsDlgButtonChecked(d, WRX_IDC_ALIGN_BOTTOM), BST_CHECKED);
    SetDlgItemTextA(d, WRX_IDC_PICTURE_WIDTH, "2");
    SetDlgItemTextA(d, WRX_IDC_PICTURE_HEIGHT, "0.05");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    // A height of 0.05 is refused with a "Value Out of Range" box, and the dialog stays open for a
    // corrected value.
    EXPECT_TRUE(IsWindow(d)) << "below a tenth of an inch the dialog stays";
    SetDlgItemTextA(d, WRX_IDC_PICTURE_HEIGHT, "1.5");
    SendMessageA(GetDlgItem(d, WRX_IDC_ALIGN_MIDDLE), BM_CLICK, 0, 0);
    RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + "wrx_dialog_picture.png");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  Send(hwnd, WRX_CMD_EDITPICTURE);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].title, "Value Out of Range");
  g_boxes.clear();
  EXPECT_EQ(pict.width, 144);
  // The accepted 2 and 1.5 are stored at 72 units each, giving 144 and 108.
  EXPECT_EQ(pict.height, 108);
  // Clicking the middle button changes alignMode from bottom, as the dialog first showed it, to 1.
  EXPECT_EQ(pict.alignMode, 1);
  // 632 inserts without the link; 737 takes a picture as the background and
  // the next 737 takes it away.
  SetWrxCursorPos(hwnd, 0, 0, 0);
  AnswerFileDialog(bmp);
  Send(hwnd, WRX_CMD_PICTUREFILE);
  // The second picture gets a font id of its own, different from the first picture's.
  const int second = GetCharFont(w, 0, 0);
  ASSERT_NE(second, id);
  ASSERT_TRUE(w->fonts[second].pict);
  // Unlike the no-ask command, this insert leaves linkName empty.
  EXPECT_TRUE(w->fonts[second].pict->linkName.empty());
  AnswerFileDialog(bmp);
  Send(hwnd, WRX_CMD_BACKGROUND);
  EXPECT_GT(w->backgroundPicture, 0);
  // A second background command with a picture already set clears it back to 0, without a file
  // dialog.
  Send(hwnd, WRX_CMD_BACKGROUND);
  EXPECT_EQ(w->backgroundPicture, 0);
  SetWrxModify(hwnd, 0);
}

// A file chosen for a picture that is neither a bitmap nor a metafile is
// told as such, and the question comes again until a picture is chosen.
TEST_F(WrxFileDialogTest, AFileOfAnotherKindIsToldAndTheQuestionRepeated) {
  const std::string dir = TempDir();
  const std::string bmp = dir + "\\small.bmp", other = dir + "\\notes.txt";
  WriteFileBytes(bmp, SmallBmp(96, 48));
  WriteFileBytes(other, "These are notes, not a picture of any kind.\r\n");
  WriteFileBytes(dir + "\\pictures.txt", "Pictures\r\n");
  HWND hwnd = FileWindow(dir + "\\pictures.txt");
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  AnswerFileDialog(other);
  AnswerFileDialog(bmp);
  Send(hwnd, WRX_CMD_PICTUREFILE);
  EXPECT_EQ(g_errors, std::vector<int>{67});
  EXPECT_EQ(g_routines, std::vector<std::string>{"WrxInsertPictureFile"});
  g_boxes.clear();
  EXPECT_TRUE(w->fonts[GetCharFont(w, 0, 0)].pict) << "the picture chosen the second time is in";
  // A name the host gives is not asked again.
  EXPECT_EQ(WrxInsertPictureFile(hwnd, other.c_str(), 1, 0, 1), -1);
  g_boxes.clear();
  SetWrxModify(hwnd, 0);
}

}  // namespace

namespace {

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  // Only files are listed, and names containing ".png" are left out.
  do
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !strstr(found.cFileName, ".png"))
      names.push_back(found.cFileName);
  while (FindNextFileA(h, &found));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Save As writes the file under the name as the user typed it, a new file
// and one that stands under another spelling alike; a plain save then goes
// to that same file.
TEST_F(WrxFileDialogTest, SaveAsKeepsTheNameAsTyped) {
  const std::string dir = TempDir();
  const std::string first = dir + "\\first.txt";
  WriteFileBytes(first, "A letter\r\n");
  HWND hwnd = FileWindow(first);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  // The second entry of the type list is chosen; the new file is created under the name as typed.
  AnswerFileDialog(dir + "\\MyLetter0.txt", 2);
  Send(hwnd, WRX_CMD_SAVEAS);
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"MyLetter0.txt", "first.txt"}));
  EXPECT_EQ(ReadFileBytes(dir + "\\MyLetter0.txt"), "A letter\r\n");

  WriteFileBytes(dir + "\\myletter1.txt", "old\r\n");
  AnswerFileDialog(dir + "\\MyLetter1.txt", 2);
  // The lower-case myletter1.txt already stands, so the overwrite question comes and is answered
  // Yes.
  testwin::DriveNextDialog([](HWND d) { PostMessageA(d, WM_COMMAND, IDYES, 0); });  // overwrite it
  Send(hwnd, WRX_CMD_SAVEAS);
  // The save wrote into the existing file under the typed spelling, and its backup is
  // MyLetter1.BU; no lower-case name is left.
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"MyLetter0.txt", "MyLetter1.BU", "MyLetter1.txt", "first.txt"}));
  EXPECT_EQ(ReadFileBytes(dir + "\\MyLetter1.txt"), "A letter\r\n");

  SetWrxLine(hwnd, 0, "Changed", nullptr);
  // The modified flag is set by hand, so WRX_CMD_SAVE has a change to write.
  w->modified = 1;
  Send(hwnd, WRX_CMD_SAVE);
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"MyLetter0.txt", "MyLetter1.BU", "MyLetter1.txt", "first.txt"}));
  // The plain save goes to MyLetter1.txt, and its text ends without a line end.
  EXPECT_EQ(ReadFileBytes(dir + "\\MyLetter1.txt"), "Changed");
}

TEST_F(WrxFileDialogTest, ClosingAModifiedUnnamedDocumentAsksForItsName) {
  const std::string dir = TempDir();
  const std::string target = dir + "\\named at close.txt";
  // An empty name gives a window with no document name, so closing a modified one has to ask for a
  // name.
  HWND hwnd = FileWindow("");
  ASSERT_NE(hwnd, nullptr);
  for (char c : std::string("Hello")) SendMessageA(hwnd, WM_CHAR, WPARAM(c), 0);
  // Cancelled: nothing is written and the window stays.
  bool helpShown = false;
  // The handler records whether the save dialog shows its Help button, then cancels.
  testwin::DriveNextDialog([&](HWND d) {
    HWND help = GetDlgItem(d, 0x40e);  // the dialog's Help button
    helpShown = help && IsWindowVisible(help);
    PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
  });
  testwin::StartDialogDriver();
  // Cancelling the name makes CloseWrx return 0, keep the window and write no file.
  EXPECT_EQ(CloseWrx(hwnd, 1), 0);
  testwin::ClearDialogDrivers();
  EXPECT_TRUE(helpShown) << "the save dialog offers help";
  ASSERT_TRUE(IsWindow(hwnd));
  EXPECT_FALSE(PathExists(target));
  // Named: the text lands under the chosen name and the window closes.
  AnswerFileDialog(target, 2);
  testwin::StartDialogDriver();
  // With a name given, CloseWrx writes the text there, returns 1 and destroys the window.
  EXPECT_EQ(CloseWrx(hwnd, 1), 1);
  testwin::ClearDialogDrivers();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(ReadFileBytes(target).substr(0, 5), "Hello");
}

TEST_F(WrxFileDialogTest, OpeningAnotherDocumentLetsTheOldOnesFontsGo) {
  const std::string dir = TempDir();
  const std::string styled = dir + "\\styled.kvq", plain = dir + "\\plain.txt";
  {
    HWND source = CreateFromText("x\r\n", WRX_WORDWRAP);
    // A 31-point font that no other window uses, so any cache entry it leaves behind can be found
    // later.
    const int big = SetWrxFont(source, -1, 1, "Courier New", 31, 2, 0, 0xFFFFFF, 0, 0);
    ASSERT_GT(big, 0);
    unsigned char ids[3] = {uint8_t(big), uint8_t(big), uint8_t(big)};
    SetWrxLine(source, 0, "big", ids);
    WrxWindow* s = GetWrxWindow(source);
    s->arg.saveType = 0;
    s->arg.inputKind = 'F';
    ASSERT_EQ(WrxSave(s, styled.c_str()), 1);
    s->arg.inputKind = 'B';
    // The source window is closed at once, leaving only the window that loads the styled file to
    // use that font.
    CloseWrx(source, 0);
  }
  WriteFileBytes(plain, "Plain\r\n");
  HWND hwnd = FileWindow(styled);
  ASSERT_NE(hwnd, nullptr);
  // Opening the plain file replaces the styled document in the same window.
  ASSERT_EQ(WrxOpenDocument(GetWrxWindow(hwnd), plain.c_str()), 1);
  int used = 0;
  // Among the first 500 cache slots, the number with a use count above zero must equal the total
  // number of cache entries, so every cached font still has a user.
  for (int i = 0; i < 500; ++i) used += FontCacheUseCount(i) > 0;
  EXPECT_EQ(used, FontCacheEntries()) << "no font is kept that no window uses";
}

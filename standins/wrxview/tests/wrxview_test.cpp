// wrxview.exe as a user starts it: a formatted RTF document in its window,
// captured from the screen and saved as a screenshot.
#include "resources/wrx_ids.h"
#include "tests/support/png.h"
#include "tests/support/printed_pdf.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"
#include "tests/support/tool_skip.h"
#include "wrx/tests/wrx_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace wrxtest;

namespace {

const char kDocument[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}{\\colortbl;\\red0\\green0\\blue160;"
    "\\red160\\green0\\blue0;}"
    "\\pard\\qc\\f1\\fs36\\cf1\\b Pelmora rich text\\par"
    "\\pard\\plain\\fs24 A plain paragraph in the default face, with {\\i italic}, {\\b bold} and {\\ul underlined} "
    "words that run long enough to wrap onto a second row of the window.\\par"
    "\\pard\\li720\\ri720\\cf2 An indented paragraph in red.\\par"
    "\\pard\\qr Right aligned\\par"
    "\\pard\\tx2000 Name\\tab Value\\par}";

// A viewer left running after a failed check would hold the test's output
// open, and the run would wait for it until its time-out.
struct ChildGuard {
  PROCESS_INFORMATION pi{};
  ~ChildGuard() {
    if (!pi.hProcess) return;
    // Gone before the next test starts its view, not dying beside it.
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) {
      TerminateProcess(pi.hProcess, 1);
      WaitForSingleObject(pi.hProcess, 10000);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
};

HWND FindView(DWORD processId) {
  // A loaded machine can take many seconds to show a new process's window.
  for (int tries = 0; tries < 1200; ++tries) {
    HWND found = nullptr;
    for (HWND w = FindWindowExA(nullptr, nullptr, "WrxView", nullptr); w;
         w = FindWindowExA(nullptr, w, "WrxView", nullptr)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (pid == processId && IsWindowVisible(w)) found = w;
    }
    if (found) return found;
    Sleep(50);
  }
  return nullptr;
}

// Starts wrxview with the command line and places its window at the top left
// in the given size; null when it could not be started or shown.
HWND StartView(ChildGuard& child, std::string command, int width, int height) {
  const std::string refused = testproc::Launch(nullptr, command, 0, nullptr, &child.pi);
  if (!refused.empty()) {
    ADD_FAILURE() << refused;
    return nullptr;
  }
  HWND frame = FindView(child.pi.dwProcessId);
  if (frame)
    SetWindowPos(frame, HWND_TOPMOST, 0, 0, width, height, SWP_SHOWWINDOW);
  else
    ADD_FAILURE() << command << " showed no window";
  return frame;
}

// The screen's picture of r once `shows` holds for it, read again until then:
// the viewer paints in its own time, and a loaded machine may take seconds.
// The last picture read when it never does (the test's checks then fail).
template <typename Condition>
Pixels CaptureWhen(const RECT& r, Condition shows, DWORD timeoutMs = 30000) {
  const DWORD start = GetTickCount();
  for (;;) {
    Pixels shot = CaptureScreen(r);
    if (shows(shot) || GetTickCount() - start >= timeoutMs) return shot;
    Sleep(50);
  }
}

// Waits until the other program's window has nothing left to paint.
bool Painted(HWND window, DWORD timeoutMs = 30000) {
  const DWORD start = GetTickCount();
  while (GetUpdateRect(window, nullptr, FALSE)) {
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

// Paragraph formatting as a reader sees it: a header group, centred, indented,
// bordered and shaded paragraphs, tab columns and a bulleted list.
const char kParagraphs[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}{\\colortbl;\\red0\\green0\\blue160;}"
    "{\\header\\pard\\qr\\f1\\fs18 Pelmora report, page header\\par}"
    "\\pard\\qc\\f1\\fs32\\b\\cf1 Centred title\\par"
    "\\pard\\plain\\li1440\\ri720\\fs22 An indented paragraph, a full inch in from the left and half an inch from "
    "the right, long enough to wrap.\\par"
    "\\pard\\box\\brdrs\\fs22 A paragraph inside a box border.\\par"
    "\\pard\\shading2500\\fs22 A shaded paragraph at twenty-five percent.\\par"
    "\\pard\\tqr\\tldot\\tx3600\\tqc\\tx5200\\fs22\\b Item\\tab Amount\\tab Note\\par\\plain"
    "\\pard\\tqr\\tldot\\tx3600\\tqc\\tx5200\\fs22 Paper\\tab 12.50\\tab weekly\\par"
    "\\pard\\tqr\\tldot\\tx3600\\tqc\\tx5200\\fs22 Postage\\tab 3.05\\tab daily\\par"
    "{\\pntext\\'95\\tab}\\pard\\li720\\fi-360{\\*\\pn\\pnlvlblt{\\pntxtb\\'95}}\\fs22 First bullet\\par"
    "{\\pntext\\'95\\tab}\\pard\\li720\\fi-360{\\*\\pn\\pnlvlblt{\\pntxtb\\'95}}\\fs22 Second bullet\\par}";

// A document written to a file of this process's own in the temporary
// directory, for the view to open; its path, or "" when it could not be written.
std::string TempDocument(const char* stem, const std::string& rtf) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string file = std::string(temp) + stem + std::to_string(GetCurrentProcessId()) + ".rtf";
  FILE* f = fopen(file.c_str(), "wb");
  if (!f) return "";
  const bool whole = fwrite(rtf.data(), 1, rtf.size(), f) == rtf.size();
  return fclose(f) == 0 && whole ? file : "";
}

// Starts wrxview on `document` and saves its client area as `shot`, once
// `shows` holds for it: what the test reads, which a window part drawn
// (its white page and some text) may not show yet.
template <typename Condition>
Pixels ShowAndCapture(const char* document, const char* shot, int width, int height, Condition shows) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string file = std::string(temp) + "wrxview_" + std::to_string(GetCurrentProcessId()) + shot + ".rtf";
  FILE* f = fopen(file.c_str(), "wb");
  if (!f) return Pixels{};
  fputs(document, f);
  fclose(f);
  std::string command =
      "wrxview.exe --size " + std::to_string(width) + "x" + std::to_string(height) + " \"" + file + "\"";
  ChildGuard child;
  HWND frame = StartView(child, command, width, height);
  Pixels pixels;
  if (frame) {
    HWND control = GetWindow(frame, GW_CHILD);
    if (control) {
      RECT r;
      GetClientRect(control, &r);
      MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
      pixels = CaptureWhen(r, shows);
      SavePng(ScreenshotPath(shot), pixels);
    }
    PostMessageA(frame, WM_CLOSE, 0, 0);
    WaitForSingleObject(child.pi.hProcess, 10000);
  }
  DeleteFileA(file.c_str());
  return pixels;
}

TEST(WrxViewTest, ShowsFormattedParagraphs) {
  const Pixels shot = ShowAndCapture(kParagraphs, "wrxview_paragraphs.png", 620, 420, [](const Pixels& p) {
    const RECT all{0, 0, p.width, p.height};
    return p.Count(all, 0x0000A0) > 20 && p.Count(all, 0x000000) > 200;
  });
  ASSERT_GT(shot.width, 0);
  const RECT all{0, 0, shot.width, shot.height};
  EXPECT_GT(shot.Count(all, 0x0000A0), 20) << "the blue title";
  EXPECT_GT(shot.Count(all, 0x000000), 200) << "black text";
}

TEST(WrxViewTest, ShowsAnRtfDocument) {
  const std::string file = TempDocument("wrxview_", kDocument);
  ASSERT_FALSE(file.empty());
  std::string command = "wrxview.exe --size 560x300 \"" + file + "\"";
  ChildGuard child;
  PROCESS_INFORMATION& pi = child.pi;
  HWND frame = StartView(child, command, 560, 300);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  RECT r;
  GetClientRect(control, &r);
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  const RECT all{0, 0, r.right - r.left, r.bottom - r.top};
  // Both colours: the red paragraph stands below the title, and a paint may
  // reach the screen in parts.
  const Pixels shot =
      CaptureWhen(r, [&](const Pixels& p) { return p.Count(all, 0x0000A0) > 20 && p.Count(all, 0xA00000) > 20; });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_rtf.png"), shot));
  EXPECT_GT(shot.Count(all, 0x0000A0), 20) << "the blue title";
  EXPECT_GT(shot.Count(all, 0xA00000), 20) << "the red paragraph";
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  DeleteFileA(file.c_str());
}

TEST(WrxViewTest, EditsTypedTextUndoesAndSavesRtf) {
  const std::string file = TempDocument(
      "wrxedit_",
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 First line of the document.\\par Second line.\\par}");
  ASSERT_FALSE(file.empty());
  std::string command = "wrxview.exe --edit --size 560x300 \"" + file + "\"";
  ChildGuard child;
  PROCESS_INFORMATION& pi = child.pi;
  HWND frame = StartView(child, command, 560, 300);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  // Typed at the start: characters, Enter, Backspace and Delete, then an
  // Undo of the last word.
  auto type = [control](const std::string& keys) {
    for (char c : keys) SendMessageA(control, WM_CHAR, WPARAM(uint8_t(c)), 0);
    // A repaint closes the undo group of what was typed.
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  };
  type("Typed words\rand moreX\b\r");
  type(" gone");
  SendMessageA(control, WM_COMMAND, WRX_CMD_UNDO, 0);    // " gone" goes again
  SendMessageA(control, WM_COMMAND, WRX_CMD_DELETE, 0);  // Delete: the F of "First"
  EXPECT_TRUE(Painted(control)) << "the control paints what was typed";
  RECT r;
  GetClientRect(control, &r);
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  const Pixels shot = CaptureScreen(r);
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_edit.png"), shot));
  // Posted keys are taken in their order, before the save and the close
  // posted after them.
  for (char c : std::string("posted ")) PostMessageA(control, WM_CHAR, WPARAM(uint8_t(c)), 0);
  PostMessageA(control, WM_COMMAND, WRX_CMD_SAVE, 0);  // save in the form it was loaded
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  std::string saved;
  if (FILE* in = fopen(file.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) saved.append(buffer, n);
    fclose(in);
  }
  // Loaded from RTF, saved as RTF.
  EXPECT_EQ(saved.rfind("{\\rtf1", 0), 0u) << saved.substr(0, 40);
  EXPECT_EQ(saved.find("~`!@#"), std::string::npos) << "no native trailer";
  const std::string& text = saved;
  EXPECT_NE(text.find("Typed words"), std::string::npos) << text;
  EXPECT_NE(text.find("and more"), std::string::npos) << text;
  EXPECT_EQ(text.find("moreX"), std::string::npos) << text;
  EXPECT_EQ(text.find("gone"), std::string::npos) << text;
  EXPECT_NE(text.find("irst line"), std::string::npos) << text;
  EXPECT_EQ(text.find("First line"), std::string::npos) << text;
  EXPECT_NE(text.find("posted irst line"), std::string::npos) << text;
  DeleteFileA(file.c_str());
  std::string backup = file.substr(0, file.size() - 4) + ".BU";
  DeleteFileA(backup.c_str());
}

// A word coloured as a user does it: a double-click selects it, the colour
// command opens the colour dialog, a click picks red from its basic colours,
// OK applies it; the saved RTF carries red in its colour table, on that word.
TEST(WrxViewTest, ColoursAWordThroughTheColourDialogAndSavesIt) {
  const std::string file =
      TempDocument("wrxcolour_", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs36 Colourfulness and the rest.\\par}");
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  PROCESS_INFORMATION& pi = child.pi;
  HWND frame = StartView(child, "wrxview.exe --edit --size 560x300 \"" + file + "\"", 560, 300);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  ASSERT_TRUE(Painted(control));
  const LPARAM onWord = MAKELPARAM(30, 12);
  SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, onWord);
  SendMessageA(control, WM_LBUTTONUP, 0, onWord);
  SendMessageA(control, WM_LBUTTONDBLCLK, MK_LBUTTON, onWord);
  SendMessageA(control, WM_LBUTTONUP, 0, onWord);
  PostMessageA(control, WM_COMMAND, WRX_CMD_TEXTCOLOUR, 0);
  HWND dialog = nullptr;
  for (int tries = 0; tries < 1200 && !dialog; ++tries)
    if (!(dialog = testwin::VisibleWindowOf(pi.dwProcessId, "#32770"))) Sleep(50);
  ASSERT_NE(dialog, nullptr);
  RECT dialogShot;
  GetWindowRect(dialog, &dialogShot);
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_colour_dialog.png"), CaptureScreen(dialogShot)));
  // The basic colours are a grid of 8 by 6; red is the first of the second row.
  HWND basic = GetDlgItem(dialog, 0x2d0);
  ASSERT_NE(basic, nullptr);
  RECT grid;
  GetWindowRect(basic, &grid);
  POINT swatch{grid.left + 3, grid.top + (grid.bottom - grid.top) / 6 + 3};
  ScreenToClient(dialog, &swatch);
  SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(swatch.x, swatch.y));
  SendMessageA(dialog, WM_LBUTTONUP, 0, MAKELPARAM(swatch.x, swatch.y));
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  for (int tries = 0; tries < 1200 && IsWindow(dialog); ++tries) Sleep(50);
  ASSERT_FALSE(IsWindow(dialog));
  RECT r;
  GetClientRect(control, &r);
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  SendMessageA(control, WM_COMMAND, WRX_CMD_FILEBEGIN, 0);  // the cursor away: the red shows, not the highlight
  RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const RECT all{0, 0, r.right - r.left, r.bottom - r.top};
  const Pixels shot = CaptureWhen(r, [&](const Pixels& p) { return p.Count(all, 0xFF0000) > 20; });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_colour.png"), shot));
  EXPECT_GT(shot.Count(all, 0xFF0000), 20) << "the word shows in red";
  PostMessageA(control, WM_COMMAND, WRX_CMD_SAVE, 0);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  std::string saved;
  if (FILE* in = fopen(file.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) saved.append(buffer, n);
    fclose(in);
  }
  const size_t table = saved.find("{\\colortbl");
  ASSERT_NE(table, std::string::npos) << saved;
  const size_t red = saved.find("\\red255\\green0\\blue0", table);
  ASSERT_NE(red, std::string::npos) << saved;
  // Its index: the entries before it in the table, counted by their ends.
  const long index = long(std::count(saved.begin() + long(table), saved.begin() + long(red), ';'));
  const size_t word = saved.find("Colourfulness");
  ASSERT_NE(word, std::string::npos) << saved;
  const size_t cf = saved.rfind("\\cf" + std::to_string(index), word);
  EXPECT_NE(cf, std::string::npos) << saved;
  EXPECT_EQ(saved.find("\\cf", word), saved.find("\\cf0", word)) << "the rest goes back to black: " << saved;
  DeleteFileA(file.c_str());
  DeleteFileA((file.substr(0, file.size() - 4) + ".BU").c_str());
}

// A colour chosen with nothing highlighted is for what is typed next; it
// is a change of the document all the same, so opening another document
// asks whether to save it first. Declined, the file stays as it was and the
// other document opens.
TEST(WrxViewTest, AColourForWhatIsTypedNextIsAskedAboutBeforeAnotherDocumentOpens) {
  const std::string original = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs36 Plain words.\\par}";
  const std::string file = TempDocument("wrxnext_", original);
  const std::string other = TempDocument("wrxother_", "{\\rtf1\\ansi Other words.\\par}");
  ASSERT_FALSE(file.empty());
  ASSERT_FALSE(other.empty());
  auto fileBytes = [&file]() {
    std::string bytes;
    if (FILE* in = fopen(file.c_str(), "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
      fclose(in);
    }
    return bytes;
  };
  const std::string before = fileBytes();
  ChildGuard child;
  PROCESS_INFORMATION& pi = child.pi;
  HWND frame = StartView(child, "wrxview.exe --edit --size 560x300 \"" + file + "\"", 560, 300);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  ASSERT_TRUE(Painted(control));
  PostMessageA(control, WM_COMMAND, WRX_CMD_TEXTCOLOUR, 0);
  HWND dialog = testwin::WaitForWindowOf(pi.dwProcessId, "#32770");
  ASSERT_NE(dialog, nullptr);
  HWND basic = GetDlgItem(dialog, 0x2d0);
  ASSERT_NE(basic, nullptr);
  RECT grid;
  GetWindowRect(basic, &grid);
  POINT swatch{grid.left + 3, grid.top + (grid.bottom - grid.top) / 6 + 3};
  ScreenToClient(dialog, &swatch);
  SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(swatch.x, swatch.y));
  SendMessageA(dialog, WM_LBUTTONUP, 0, MAKELPARAM(swatch.x, swatch.y));
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  for (int tries = 0; tries < 1200 && IsWindow(dialog); ++tries) Sleep(50);
  ASSERT_FALSE(IsWindow(dialog));
  // File Open: the other document's name typed into the dialog.
  PostMessageA(control, WM_COMMAND, WRX_CMD_OPEN, 0);
  HWND open = testwin::WaitForWindowOf(pi.dwProcessId, "#32770");
  ASSERT_NE(open, nullptr);
  SetDlgItemTextA(open, 0x47c, other.c_str());
  SetDlgItemTextA(open, 0x480, other.c_str());
  PostMessageA(open, WM_COMMAND, IDOK, 0);
  for (int tries = 0; tries < 1200 && IsWindow(open); ++tries) Sleep(50);
  ASSERT_FALSE(IsWindow(open)) << "the dialog took the name";
  // The question comes up, or the other document opens without one (its
  // name becomes the control's title).
  auto boxText = [](HWND box) {
    std::string text;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char buffer[256] = "";
      GetWindowTextA(c, buffer, sizeof buffer);
      text += std::string(buffer) + "\n";
    }
    return text;
  };
  auto opened = [&]() {
    char title[MAX_PATH] = "";
    GetWindowTextA(control, title, sizeof title);
    return std::string(title).find("wrxother_") != std::string::npos;
  };
  HWND question = nullptr;
  for (int tries = 0; tries < 1200 && !question && !opened(); ++tries) {
    question = testwin::VisibleWindowOf(pi.dwProcessId, "#32770");
    if (!question) Sleep(50);
  }
  ASSERT_NE(question, nullptr) << "the other document opened without a question";
  EXPECT_NE(boxText(question).find("File Modified. Do You Wish to Save the Modifications?"), std::string::npos)
      << boxText(question);
  PostMessageA(question, WM_COMMAND, IDNO, 0);
  for (int tries = 0; tries < 1200 && !opened(); ++tries) Sleep(50);
  EXPECT_TRUE(opened()) << "declined, the other document opens";
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(fileBytes(), before) << "nothing was saved";
  DeleteFileA(file.c_str());
  DeleteFileA(other.c_str());
  DeleteFileA((file.substr(0, file.size() - 4) + ".BU").c_str());
}

// Find and replace in one of wrxview's controls, its questions answered from
// `answers`: the questions asked times 65536 plus the call's result.
LRESULT Drive(HWND frame, int control, char op, const std::string& find, const std::string& with = "",
              const std::string& answers = "") {
  std::string data = find + '\0' + with + '\0' + answers + '\0';
  COPYDATASTRUCT cd{};
  cd.dwData = ULONG_PTR(control * 256 + op);
  cd.cbData = DWORD(data.size());
  cd.lpData = &data[0];
  return SendMessageA(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd));
}

// The longest run of `colour` down one column of `r`, and across one row.
int LongestColumn(const Pixels& p, const RECT& r, uint32_t colour) {
  int best = 0;
  for (LONG x = r.left; x < r.right; ++x) best = std::max(best, p.Count(RECT{x, r.top, x + 1, r.bottom}, colour));
  return best;
}
int LongestRow(const Pixels& p, const RECT& r, uint32_t colour) {
  int best = 0;
  for (LONG y = r.top; y < r.bottom; ++y) best = std::max(best, p.Count(RECT{r.left, y, r.right, y + 1}, colour));
  return best;
}

// The pixels a line of `colour` covers in the rectangle's fullest row or
// column, a dotted line's gaps (up to 3 pixels) counted with it: the grid of
// a table without borders is dotted.
int LineAlong(const Pixels& p, const RECT& r, uint32_t colour, bool rows) {
  int best = 0;
  const LONG outerEnd = rows ? r.bottom : r.right, innerEnd = rows ? r.right : r.bottom;
  for (LONG a = rows ? r.top : r.left; a < outerEnd; ++a) {
    int covered = 0;
    for (LONG b = rows ? r.left : r.top; b < innerEnd; ++b) {
      bool hit = false;
      for (LONG k = b; k < std::min(innerEnd, b + 4) && !hit; ++k)
        hit = (rows ? p.At(int(k), int(a)) : p.At(int(a), int(k))) == colour;
      covered += hit;
    }
    best = std::max(best, covered);
  }
  return best;
}

TEST(WrxViewTest, PairCopiesAFormattedParagraphWithItsPictureToTheOtherControl) {
  const std::string picture = std::string(WRXDEMO_DIR) + "/picture.bmp";
  if (GetFileAttributesA(picture.c_str()) == INVALID_FILE_ATTRIBUTES) SKIP_WITHOUT_TOOL("ImageMagick");
  const std::string file =
      TempDocument("wrxpair_",
                   "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue160;}"
                   "\\pard\\qc\\f0\\fs28\\b\\cf1  A centred blue title\\par"
                   "\\pard\\plain\\fs22 Plain words and {\\i italic ones} beside the picture.\\par}");
  ASSERT_FALSE(file.empty());
  const int width = 900, height = 320;
  std::string command = "wrxview.exe --edit --pair --size " + std::to_string(width) + "x" + std::to_string(height) +
                        " --picture \"" + picture + "\" \"" + file + "\"";
  ChildGuard child;
  PROCESS_INFORMATION& pi = child.pi;
  HWND frame = StartView(child, command, width, height);
  ASSERT_NE(frame, nullptr);
  HWND left = GetDlgItem(frame, 1), right = GetDlgItem(frame, 2);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  // Everything in the left view, copied, and pasted into the empty right one.
  SendMessageA(left, WM_COMMAND, WRX_CMD_SELECTALL, 0);
  SendMessageA(left, WM_COMMAND, WRX_CMD_COPY, 0);
  SendMessageA(right, WM_COMMAND, WRX_CMD_PASTE, 0);
  // A table of 3 rows and 2 columns after it, as the table dialog offers.
  PostMessageA(right, WM_COMMAND, WRX_CMD_TABLE, 0);
  HWND tableDialog = nullptr;
  for (int tries = 0; tries < 1200 && !tableDialog; ++tries)
    if (!(tableDialog = testwin::VisibleWindowOf(pi.dwProcessId, "#32770", "Insert Table"))) Sleep(50);
  ASSERT_NE(tableDialog, nullptr);
  // The table goes in once the dialog's own loop has ended; the steps below,
  // sent before then, would be taken inside that loop, ahead of the table.
  PostMessageA(tableDialog, WM_COMMAND, IDOK, 0);
  for (int tries = 0; tries < 1200 && IsWindow(tableDialog); ++tries) Sleep(50);
  ASSERT_FALSE(IsWindow(tableDialog));
  // Found, not found (a notice), and replaced with each answer: the first "e"
  // yes, the second no, and the third ends it.
  EXPECT_EQ(Drive(frame, 2, 'F', "italic"), 1);
  EXPECT_EQ(Drive(frame, 2, 'F', "absent"), 65536 * 1 + 0) << "String Not Found, answered without a box";
  EXPECT_EQ(Drive(frame, 2, 'R', "e", "E", "YNC"), 65536 * 3 + 1);
  SendMessageA(right, WM_COMMAND, WRX_CMD_FILEBEGIN, 0);  // back to the top, where the picture is
  // A click into the first row's second cell, and words typed there.
  SendMessageA(right, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 90));
  SendMessageA(right, WM_LBUTTONUP, 0, MAKELPARAM(300, 90));
  for (char c : std::string("in a cell")) SendMessageA(right, WM_CHAR, WPARAM(uint8_t(c)), 0);
  // A click below the text drops the left view's highlight.
  SendMessageA(left, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 200));
  SendMessageA(left, WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
  RECT r;
  GetClientRect(frame, &r);
  MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&r), 2);
  RECT rightHalf;
  GetWindowRect(right, &rightHalf);
  OffsetRect(&rightHalf, -r.left, -r.top);
  const RECT leftHalf{0, 0, rightHalf.left, r.bottom - r.top};
  // The page view shows the table as cells: borders down the rows and across
  // the cells, below the text, where the plain view has no such lines.
  const int textBottom = 80;
  RECT below = rightHalf;
  below.top = textBottom, below.right -= 20;  // not the scroll bar
  const RECT leftBelow{0, textBottom, leftHalf.right - 20, r.bottom - r.top};
  int down = 0, across = 0;
  // Both halves, as the checks below read them: the left one repaints without
  // its highlight only after the click, and a busy machine may be slow to.
  const Pixels shot = CaptureWhen(r, [&](const Pixels& p) {
    down = LineAlong(p, below, 0x000000, false), across = LineAlong(p, below, 0x000000, true);
    if (down < 30 || across < 300 || LongestRow(p, leftBelow, 0x000000) >= 50) return false;
    for (const RECT& half : {leftHalf, rightHalf})
      if (p.Count(half, 0x00A000) <= 1500 || p.Count(half, 0xC00000) <= 800 || p.Count(half, 0x0000A0) <= 20)
        return false;
    return true;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_pair.png"), shot));
  for (const RECT& half : {leftHalf, rightHalf}) {
    EXPECT_GT(shot.Count(half, 0x00A000), 1500) << "the picture's green";
    EXPECT_GT(shot.Count(half, 0xC00000), 800) << "its red square";
    EXPECT_GT(shot.Count(half, 0x0000A0), 20) << "the blue title";
  }
  EXPECT_GE(down, 30) << "a cell border down the rows";
  EXPECT_GE(across, 300) << "a row border across the cells";
  EXPECT_LT(LongestRow(shot, leftBelow, 0x000000), 50);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  DeleteFileA(file.c_str());
}

// A long document with a running header (blue) and footer (red), opened for
// editing laid out for the paper: page mode (674) shows it as pages, Page
// Down (601) moves the cursor onto the next page, and the thumb shows the
// foot of page 1 above the head of page 2.
TEST(WrxViewTest, PageModeShowsPagesWithTheirHeadersAndFooters) {
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue160;\\red160\\green0\\blue0;}"
      "\\margt720\\margb720"
      "{\\header\\pard\\cf1\\fs28\\b Running header of every page\\par}"
      "{\\footer\\pard\\cf2\\fs28\\b Running footer of every page\\par}";
  for (int i = 1; i <= 120; ++i)
    rtf += "\\pard\\plain\\fs24 Paragraph " + std::to_string(i) + " of the body text.\\par";
  rtf += "}";
  const std::string file = TempDocument("wrxpages_", rtf);
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND frame = StartView(child, "wrxview.exe --edit --print --size 700x520 \"" + file + "\"", 700, 520);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  auto pages = [frame]() { return Drive(frame, 1, 'P', "?"); };
  SendMessageA(control, WM_COMMAND, WRX_CMD_PAGEMODE, 0);
  // The document was read outside page mode: its headers show once viewed.
  SendMessageA(control, WM_COMMAND, WRX_CMD_HDRFTRVIEW, 0);
  const LRESULT first = pages();
  const int count = int(first >> 16);
  EXPECT_GE(count, 2) << "the document fills more than one page";
  EXPECT_EQ(first & 0xFFFF, 1) << "the cursor on page 1";
  RECT r;
  GetClientRect(control, &r);
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  const RECT all{0, 0, r.right - r.left - 20, r.bottom - r.top};
  const Pixels top = CaptureWhen(r, [&](const Pixels& p) { return p.Count(all, 0x0000A0) > 50; });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_page1.png"), top));
  EXPECT_GT(top.Count(all, 0x0000A0), 50) << "page 1's header";
  // Page Down goes on until the cursor is on page 2.
  int presses = 0;
  while ((pages() & 0xFFFF) < 2 && presses < 20) SendMessageA(control, WM_COMMAND, WRX_CMD_PAGEDOWN, 0), ++presses;
  EXPECT_EQ(pages() & 0xFFFF, 2) << "Page Down reaches page 2";
  EXPECT_GE(presses, 1);
  // The thumb at the foot of page 1: its footer, then page 2's header.
  SendMessageA(control, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 90 / count), 0);
  const Pixels joint =
      CaptureWhen(r, [&](const Pixels& p) { return p.Count(all, 0xA00000) > 50 && p.Count(all, 0x0000A0) > 50; });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_page2.png"), joint));
  EXPECT_GT(joint.Count(all, 0xA00000), 50) << "page 1's footer";
  EXPECT_GT(joint.Count(all, 0x0000A0), 50) << "page 2's header";
  // A text box around the third paragraph (718): a frame of its own,
  // boxed, while the pages stay. Leaving header editing hides the headers
  // again, so only the box and the body are black.
  SendMessageA(control, WM_COMMAND, WRX_CMD_HDRFTREDIT, 0);
  SendMessageA(control, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  EXPECT_EQ(Drive(frame, 1, 'F', "Paragraph 3 of") & 0xFFFF, 1) << "the cursor on the paragraph";
  SendMessageA(control, WM_COMMAND, WRX_CMD_DRAWOBJECT, 0);
  // Its right side stands beyond where any text of page 1 reaches.
  LONG textRight = all.left;
  for (LONG x = all.left; x < all.right; ++x)
    if (top.Count(RECT{x, all.top, x + 1, all.bottom}, 0x000000) > 0) textRight = x;
  // The box's edges are the long unbroken black runs.
  auto edgesOf = [&all](const Pixels& p) {
    auto run = [&p](LONG x0, LONG y0, LONG dx, LONG dy, LONG steps) {
      int best = 0, now = 0;
      for (LONG k = 0; k < steps; ++k) {
        now = p.At(int(x0 + k * dx), int(y0 + k * dy)) == 0x000000 ? now + 1 : 0;
        best = std::max(best, now);
      }
      return best;
    };
    RECT edges{all.right, all.bottom, all.left, all.top};
    for (LONG x = all.left; x < all.right; ++x)
      if (run(x, all.top, 0, 1, all.bottom - all.top) >= 60) edges.left = std::min(edges.left, x), edges.right = x;
    for (LONG y = all.top; y < all.bottom; ++y)
      if (run(all.left, y, 1, 0, all.right - all.left) >= 100) edges.top = std::min(edges.top, y), edges.bottom = y;
    return edges;
  };
  auto under = [](const Pixels& p, const RECT& e) {
    return p.Count(RECT{e.left + 4, e.top + 4, e.right - 3, e.bottom - 3}, 0x000000);
  };
  auto beside = [&all](const Pixels& p, const RECT& e) {
    return p.Count(RECT{e.right + 2, e.top, all.right, e.bottom}, 0x000000);
  };
  // Everything the checks below read: the headers go, the box comes and the
  // rows beside it flow around it in paints of their own.
  const Pixels box = CaptureWhen(r, [&](const Pixels& p) {
    const RECT e = edgesOf(p);
    return LongestRow(p, all, 0x000000) >= 100 &&
           LongestColumn(p, RECT{textRight + 2, all.top, all.right, all.bottom}, 0x000000) >= 60 &&
           p.Count(all, 0x0000A0) == 0 && e.left + 20 < e.right && e.top + 20 < e.bottom && under(p, e) < 60 &&
           beside(p, e) > 300;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_textbox.png"), box));
  EXPECT_GE(LongestRow(box, all, 0x000000), 100) << "the box's edge";
  EXPECT_GE(LongestColumn(box, RECT{textRight + 2, all.top, all.right, all.bottom}, 0x000000), 60) << "its side";
  EXPECT_EQ(box.Count(all, 0x0000A0), 0) << "page 1's header hidden";
  // The text of the rows beside it goes on to its right, and none is left
  // under it.
  const RECT edges = edgesOf(box);
  ASSERT_LT(edges.left + 20, edges.right) << "two sides";
  ASSERT_LT(edges.top + 20, edges.bottom) << "a top and a bottom";
  EXPECT_LT(under(box, edges), 60) << "no text under the box (its caret at most)";
  EXPECT_GT(beside(box, edges), 300) << "the text of the rows beside it";
  EXPECT_EQ(pages() >> 16, count) << "the same pages";
  // Moved two inches right and three down, as a host dragging it: it stands
  // there, and the text of the rows it left takes their whole width again.
  ASSERT_EQ(Drive(frame, 1, 'M', "2880 4320") & 0xFFFF, 1);
  const RECT old{edges.left + 4, edges.top + 4, edges.right - 3, edges.bottom - 3};
  LONG textLeft = all.right;
  for (LONG x = all.right - 1; x >= all.left; --x)
    if (top.Count(RECT{x, all.top, x + 1, all.bottom}, 0x000000) > 0) textLeft = x;
  const LONG side = textLeft + MulDiv(2880, 96, 1440);
  const RECT newSide{side - 3, edges.bottom, side + 4, all.bottom};
  // The text back where the box stood and the box at its new place: the
  // view may paint one before the other.
  const Pixels moved = CaptureWhen(
      r, [&](const Pixels& p) { return p.Count(old, 0x000000) > 100 && LongestColumn(p, newSide, 0x000000) >= 60; });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_movedbox.png"), moved));
  EXPECT_GT(moved.Count(old, 0x000000), 100) << "text where the box stood";
  EXPECT_GE(LongestColumn(moved, newSide, 0x000000), 60)
      << "its left side two inches from the margin, below where it stood";
  EXPECT_EQ(pages() >> 16, count) << "the same pages";
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  DeleteFileA(file.c_str());
}

// The file's text once the viewer has written it.
std::string ReadAll(const std::string& file) {
  std::string bytes;
  if (FILE* in = fopen(file.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
    fclose(in);
  }
  return bytes;
}

// The \txN positions of an RTF text.
std::vector<int> TabPositions(const std::string& rtf) {
  std::vector<int> at;
  for (size_t i = rtf.find("\\tx"); i != std::string::npos; i = rtf.find("\\tx", i + 3))
    at.push_back(atoi(rtf.c_str() + i + 3));
  return at;
}

// A paragraph with a stop of each kind and all three indents, edited with the
// toolbar, ruler and status line in centimetres: a face and a size typed into
// the toolbar with Enter, bold pressed, a stop set by a click on the ruler.
TEST(WrxViewTest, ToolbarRulerAndStatusLineEditTheDocument) {
  const std::string file =
      TempDocument("wrxbars_",
                   "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                   "\\pard\\li720\\fi360\\ri1440\\tx1440\\tqr\\tx2880\\tqc\\tx4320\\tqdec\\tx5400\\fs24 "
                   "Name\\tab Right\\tab Centre\\tab 12.50\\par"
                   "\\pard\\fs24 A second paragraph without stops.\\par}");
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND frame = StartView(
      child, "wrxview.exe --edit --ruler --status --toolbar --metric --size 760x360 \"" + file + "\"", 760, 360);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  HWND bar = FindWindowExA(control, nullptr, "#32770", nullptr);
  ASSERT_NE(bar, nullptr) << "the toolbar";
  RECT barRect;
  GetWindowRect(bar, &barRect);
  RECT r;
  GetClientRect(control, &r);
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  const int width = r.right - r.left, height = r.bottom - r.top;
  const int barHeight = barRect.bottom - barRect.top;
  // The ruler's grey band under the toolbar, the status line's at the foot.
  const RECT ruler{0, barHeight + 2, width - 20, barHeight + 20};
  const RECT status{0, height - 12, width - 20, height - 4};
  const Pixels shot = CaptureWhen(r, [&](const Pixels& p) {
    return p.Count(ruler, 0xC0C0C0) > 1000 && p.Count(status, 0xAFAFAF) > 1000 && p.Count(ruler, 0) > 200;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_bars.png"), shot));
  EXPECT_GT(shot.Count(ruler, 0xC0C0C0), 1000) << "the ruler";
  EXPECT_GT(shot.Count(ruler, 0), 200) << "its scale, stops and indent marks";
  EXPECT_GT(shot.Count(status, 0xAFAFAF), 1000) << "the status line";

  auto typeInto = [&](int id, const char* text) {
    HWND combo = GetDlgItem(bar, id);
    HWND edit = FindWindowExA(combo, nullptr, "Edit", nullptr);
    ASSERT_NE(edit, nullptr) << id;
    SendMessageA(edit, WM_SETTEXT, 0, LPARAM(text));
    SendMessageA(edit, WM_CHAR, 13, 0);
  };
  auto type = [&](const char* text) {
    for (const char* c = text; *c; ++c) SendMessageA(control, WM_CHAR, WPARAM(uint8_t(*c)), 0);
  };
  SendMessageA(control, WM_COMMAND, WRX_CMD_FILEBEGIN, 0);  // the start of the text
  typeInto(779, "Courier New");
  typeInto(780, "20");
  SendMessageA(GetDlgItem(bar, WRX_IDC_BOLD), BM_CLICK, 0, 0);
  type("Big");
  // A press on the ruler 2.5 inches right of the text's left edge sets a
  // left stop there in the first paragraph.
  POINT textLeft{0, 0};
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  const int rulerY = barHeight + 8;
  SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(textLeft.x + dpi * 5 / 2, rulerY));
  SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(textLeft.x + dpi * 5 / 2, rulerY));
  EXPECT_TRUE(Painted(control));
  const Pixels edited = CaptureScreen(r);
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_bars_edited.png"), edited));
  PostMessageA(control, WM_COMMAND, WRX_CMD_SAVE, 0);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  const std::string saved = ReadAll(file);
  EXPECT_NE(saved.find("Courier New"), std::string::npos) << saved.substr(0, 300);
  EXPECT_NE(saved.find("\\fs40"), std::string::npos) << "20 points";
  EXPECT_NE(saved.find("\\b"), std::string::npos);
  EXPECT_NE(saved.find("Big"), std::string::npos);
  const std::vector<int> stops = TabPositions(saved);
  EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [](int t) { return std::abs(t - 3600) <= 30; }))
      << "the stop from the ruler: " << saved.substr(0, 400);
  DeleteFileA(file.c_str());
  DeleteFileA((file.substr(0, file.size() - 4) + ".BU").c_str());
}

// The non-empty lines of one page of "pdftotext -layout" output, trimmed.
std::vector<std::string> PageLines(const std::string& page) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= page.size()) {
    size_t end = page.find('\n', at);
    if (end == std::string::npos) end = page.size();
    std::string line = page.substr(at, end - at);
    const size_t first = line.find_first_not_of(" \r\t");
    if (first != std::string::npos) lines.push_back(line.substr(first, line.find_last_not_of(" \r\t") - first + 1));
    at = end + 1;
  }
  return lines;
}

// The printed sheets of "pdftotext -layout" output, each its non-empty
// lines trimmed; blank sheets are left out.
std::vector<std::vector<std::string>> Sheets(const std::string& text) {
  std::vector<std::vector<std::string>> sheets;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\f', at);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> lines = PageLines(text.substr(at, end - at));
    if (!lines.empty()) sheets.push_back(std::move(lines));
    at = end + 1;
  }
  return sheets;
}

// The viewer's dialog titled `title` once it shows, saved as `shot` (none
// when null).
HWND ViewerDialog(DWORD process, const char* title, const char* shot) {
  HWND dialog = testwin::WaitForProcessDialog(process, title);
  if (dialog && shot) {
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    testwin::SaveWindowPng(dialog, ScreenshotPath(shot));
  }
  return dialog;
}

// Presses a dialog's button as its owner gets it, and waits until it closed.
bool CloseWith(HWND dialog, int button) {
  PostMessageA(dialog, WM_COMMAND, WPARAM(button), 0);
  for (int i = 0; i < 300 && IsWindow(dialog); ++i) Sleep(50);
  return !IsWindow(dialog);
}

// Print asks what to print; OK takes what it offers (the whole text when
// nothing is highlighted).
bool AnswerRange(DWORD process, const char* shot = nullptr) {
  HWND range = ViewerDialog(process, "Print", shot);
  return range && IsDlgButtonChecked(range, WRX_IDC_PRINT_ALL) == BST_CHECKED && CloseWith(range, IDOK);
}

// Print (643) in the editor sends the document's pages to the default
// printer: every page of the PDF has its header first and its footer last,
// and the body runs through the pages in order, nothing lost at a page end.
TEST(WrxViewTest, PrintSendsEveryPageWithHeaderAndFooterToThePrinter) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  const int paragraphs = 70;
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\margt1080\\margb1080\\margl1440\\margr1440"
      "{\\header\\pard\\fs20 Quarterly ledger header\\par}"
      "{\\footer\\pard\\fs20 Quarterly ledger footer\\par}";
  for (int i = 1; i <= paragraphs; ++i)
    rtf += "\\pard\\plain\\fs24 Entry " + std::to_string(i) + " of the ledger.\\par";
  rtf += "}";
  const std::string file = TempDocument("wrxprint_", rtf);
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND frame = StartView(child, "wrxview.exe --edit --print --size 700x520 \"" + file + "\"", 700, 520);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  SendMessageA(control, WM_COMMAND, WRX_CMD_PAGEMODE, 0);  // page mode: the control counts its pages
  const int pages = int(Drive(frame, 1, 'P', "?") >> 16);
  ASSERT_GE(pages, 2) << "the ledger fills more than a page";
  const std::set<std::string> before = testpdf::Pdfs();
  PostMessageA(control, WM_COMMAND, WRX_CMD_PRINT, 0);
  ASSERT_TRUE(AnswerRange(child.pi.dwProcessId, "wrxview_print_range.png"));
  const std::string pdf = testpdf::WaitForNewPdf(before);
  ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
  const std::string info = testpdf::PdfInfo(pdf);
  const size_t count = info.find("Pages:");
  ASSERT_NE(count, std::string::npos) << info;
  EXPECT_EQ(atoi(info.c_str() + count + 6), pages) << info;
  EXPECT_NE(info.find("612 x 792"), std::string::npos) << "Letter paper: " << info;
  const std::string text = testpdf::PdfText(pdf);
  const std::vector<std::vector<std::string>> sheets = Sheets(text);
  EXPECT_EQ(int(sheets.size()), pages) << text;
  int next = 1;
  for (size_t p = 0; p < sheets.size(); ++p) {
    const std::vector<std::string>& lines = sheets[p];
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "Quarterly ledger header") << "page " << p + 1;
    EXPECT_EQ(lines.back(), "Quarterly ledger footer") << "page " << p + 1;
    for (size_t k = 1; k + 1 < lines.size(); ++k) {
      EXPECT_EQ(lines[k], "Entry " + std::to_string(next) + " of the ledger.") << "page " << p + 1;
      ++next;
    }
  }
  EXPECT_EQ(next, paragraphs + 1) << "every entry once, in order";
  // The window is back as it was: enabled, the same pages.
  EXPECT_TRUE(Painted(control));
  EXPECT_TRUE(IsWindowEnabled(control));
  EXPECT_EQ(int(Drive(frame, 1, 'P', "?") >> 16), pages);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  DeleteFileA(file.c_str());
}

// A page number that starts a paragraph after another paragraph's page
// number is a field of its own: in the header and in the text, every printed
// page shows both with its own number, and the saved document still holds
// every field after the view drew the pages and printed them.
TEST(WrxViewTest, PrintingKeepsEveryPageNumberFieldOnEveryPage) {
  if (testpdf::PrintedDir().empty()) GTEST_SKIP() << "no print queue (scripts/print-queue.sh)";
  const std::string field = "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}";
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                    "{\\header\\pard\\plain\\fs20 Page " + field + "\\par\\pard\\plain\\fs20 " + field +
                    " of the letter\\par}";
  const int pages = 4;
  for (int p = 1; p <= pages; ++p) {
    rtf += "\\pard\\plain\\fs24 Entry " + std::to_string(p) + ", page " + field + "\\par";
    rtf += "\\pard\\plain\\fs24 " + field + " of the entries\\par";
    if (p < pages) rtf += "\\page";
  }
  rtf += "}";
  const std::string file = TempDocument("wrxpagefield_", rtf);
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND frame = StartView(child, "wrxview.exe --edit --print --size 700x520 \"" + file + "\"", 700, 520);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  SendMessageA(control, WM_COMMAND, WRX_CMD_PAGEMODE, 0);
  EXPECT_TRUE(Painted(control)) << "the first page drawn, its numbers set";
  ASSERT_EQ(int(Drive(frame, 1, 'P', "?") >> 16), pages);
  const std::set<std::string> before = testpdf::Pdfs();
  PostMessageA(control, WM_COMMAND, WRX_CMD_PRINT, 0);
  ASSERT_TRUE(AnswerRange(child.pi.dwProcessId));
  const std::string pdf = testpdf::WaitForNewPdf(before);
  ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
  const std::string text = testpdf::PdfText(pdf);
  const std::vector<std::vector<std::string>> sheets = Sheets(text);
  ASSERT_EQ(int(sheets.size()), pages) << text;
  for (int p = 1; p <= pages; ++p) {
    const std::string n = std::to_string(p);
    const std::vector<std::string> want = {"Page " + n, n + " of the letter", "Entry " + n + ", page " + n,
                                           n + " of the entries"};
    EXPECT_EQ(sheets[size_t(p - 1)], want) << "page " << p << "\n" << text;
  }
  // Saved after the print: every field is still in the document.
  PostMessageA(control, WM_COMMAND, WRX_CMD_SAVE, 0);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  const std::string saved = ReadAll(file);
  int fields = 0;
  for (size_t at = saved.find("fldinst PAGE"); at != std::string::npos; at = saved.find("fldinst PAGE", at + 1))
    ++fields;
  EXPECT_EQ(fields, 2 + 2 * pages) << saved;
  EXPECT_NE(saved.find("of the letter"), std::string::npos) << saved;
  DeleteFileA(file.c_str());
  DeleteFileA((file.substr(0, file.size() - 4) + ".BU").c_str());
}

// A picture in the document comes out on paper: the printed page, drawn
// from the PDF, holds the picture's colour where the picture stands, between
// the lines before and after it.
TEST(WrxViewTest, APictureInTheDocumentIsPrinted) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  // A 96 x 96 picture of one red, an inch on the screen.
  const int side = 96;
  const size_t row = size_t(side) * 3;
  std::string bmp(14 + 40 + row * side, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bmp[at + k] = char((v >> (8 * k)) & 0xFF);
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put32(2, uint32_t(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, side);
  put32(22, side);
  bmp[26] = 1, bmp[28] = 24;
  for (size_t at = 54; at + 2 < bmp.size(); at += 3) bmp[at + 2] = char(0xE0);  // blue, green, red
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string picture = std::string(temp) + "wrxprintpic" + std::to_string(GetCurrentProcessId()) + ".bmp";
  if (FILE* f = fopen(picture.c_str(), "wb")) {
    fwrite(bmp.data(), 1, bmp.size(), f);
    fclose(f);
  }
  std::string escaped;
  for (char c : picture) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\margl1440\\margt1440"
                          "\\pard\\fs24 Before the picture.\\par"
                          "\\pard{\\field{\\*\\fldinst INCLUDEPICTURE \"" + escaped + "\" }{\\fldrslt R}}\\par"
                          "\\pard After the picture.\\par}";
  const std::string file = TempDocument("wrxprintpic_", rtf);
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND frame = StartView(child, "wrxview.exe --edit --print --size 700x520 \"" + file + "\"", 700, 520);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  const std::set<std::string> before = testpdf::Pdfs();
  PostMessageA(control, WM_COMMAND, WRX_CMD_PRINT, 0);
  ASSERT_TRUE(AnswerRange(child.pi.dwProcessId));
  const std::string pdf = testpdf::WaitForNewPdf(before);
  ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
  const std::string text = testpdf::PdfText(pdf);
  const size_t first = text.find("Before the picture."), last = text.find("After the picture.");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(last, std::string::npos) << text;
  // At 72 dots per inch a dot is a point: the red area, and where it stands.
  const testpdf::PagePixels page = testpdf::FirstPagePixels(pdf, 72);
  ASSERT_GT(page.width, 0) << "pdftoppm read the page";
  int red = 0, top = page.height, bottom = -1, left = page.width;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const auto* px = reinterpret_cast<const unsigned char*>(page.rgb.data()) + (size_t(y) * page.width + x) * 3;
      if (px[0] < 180 || px[1] > 80 || px[2] > 80) continue;
      ++red;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
    }
  std::vector<uint8_t> rgb(page.rgb.begin(), page.rgb.end());
  testfs::WritePng(ScreenshotPath("wrxview_printed_picture.png"), page.width, page.height, rgb);
  // About an inch square (72 x 72 points); a little lost at the edges at most.
  EXPECT_GT(red, 60 * 60) << "the picture's red on paper";
  EXPECT_LT(red, 84 * 84);
  EXPECT_NEAR(left, 72, 3) << "at the left margin";
  // Below the first line (an inch down, 12-point type) and above the last.
  EXPECT_GT(top, 72 + 10);
  EXPECT_LT(bottom, 72 + 12 + 72 + 30);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  DeleteFileA(file.c_str());
  DeleteFileA(picture.c_str());
}

// A metafile picture is played on the paper at the printer's own
// resolution: a line of one device pixel in it stays a hairline, where a
// picture drawn at the screen's resolution first would print it a screen
// pixel (a 96th of an inch) wide. The picture is two inches square.
TEST(WrxViewTest, AMetafilePictureIsPrintedAsItsLines) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  HDC mdc = CreateMetaFileA(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
  SelectObject(mdc, pen);
  MoveToEx(mdc, 500, 0, nullptr);
  LineTo(mdc, 500, 1000);
  HMETAFILE mf = CloseMetaFile(mdc);
  DeleteObject(pen);
  std::string body(GetMetaFileBitsEx(mf, 0, nullptr), '\0');
  GetMetaFileBitsEx(mf, UINT(body.size()), &body[0]);
  DeleteMetaFile(mf);
  // The placeable header: a box of 1000 x 1000 units at 500 to the inch.
  std::string wmf(22, '\0');
  auto put16 = [&](size_t at, uint16_t v) { wmf[at] = char(v & 0xFF), wmf[at + 1] = char(v >> 8); };
  put16(0, 0xCDD7), put16(2, 0x9AC6);
  put16(10, 1000), put16(12, 1000), put16(14, 500);
  wmf += body;
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string picture = std::string(temp) + "wrxprintwmf" + std::to_string(GetCurrentProcessId()) + ".wmf";
  if (FILE* f = fopen(picture.c_str(), "wb")) {
    fwrite(wmf.data(), 1, wmf.size(), f);
    fclose(f);
  }
  std::string escaped;
  for (char c : picture) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\margl1440\\margt1440"
                          "\\pard{\\field{\\*\\fldinst INCLUDEPICTURE \"" + escaped + "\" }{\\fldrslt R}}\\par}";
  const std::string file = TempDocument("wrxprintwmf_", rtf);
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND frame = StartView(child, "wrxview.exe --edit --print --size 700x520 \"" + file + "\"", 700, 520);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  const std::set<std::string> before = testpdf::Pdfs();
  PostMessageA(control, WM_COMMAND, WRX_CMD_PRINT, 0);
  ASSERT_TRUE(AnswerRange(child.pi.dwProcessId));
  const std::string pdf = testpdf::WaitForNewPdf(before);
  ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
  // At 288 dots per inch a screen pixel is 3 dots wide.
  const testpdf::PagePixels page = testpdf::FirstPagePixels(pdf, 288);
  ASSERT_GT(page.width, 0) << "pdftoppm read the page";
  int rows = 0, inked = 0, left = page.width;
  for (int y = 0; y < page.height; ++y) {
    int inRow = 0;
    for (int x = 0; x < page.width; ++x) {
      const auto* px = reinterpret_cast<const unsigned char*>(page.rgb.data()) + (size_t(y) * page.width + x) * 3;
      if (px[0] > 200 && px[1] > 200 && px[2] > 200) continue;
      ++inRow;
      left = std::min(left, x);
    }
    rows += inRow > 0;
    inked += inRow;
  }
  std::vector<uint8_t> rgb(page.rgb.begin(), page.rgb.end());
  testfs::WritePng(ScreenshotPath("wrxview_printed_metafile.png"), page.width, page.height, rgb);
  EXPECT_NEAR(rows, 2 * 288, 2 * 288 / 10) << "the line runs the picture's two inches";
  EXPECT_NEAR(left, 288 + 288, 10) << "an inch into the picture, an inch in from the edge";
  ASSERT_GT(rows, 0);
  EXPECT_LT(double(inked) / rows, 2.5) << "a hairline, not a screen pixel wide";
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  DeleteFileA(file.c_str());
  DeleteFileA(picture.c_str());
}

// The left edge of the first word `word` on the page, in points, from
// "pdftotext -bbox"; -1 when it is not there.
double LeftOfWord(const std::string& boxes, const std::string& word) {
  const std::string tail = ">" + word + "</word>";
  const size_t at = boxes.find(tail);
  if (at == std::string::npos) return -1;
  const size_t x = boxes.rfind("xMin=\"", at);
  return x == std::string::npos ? -1 : atof(boxes.c_str() + x + 6);
}

// Page Setup (644) and Printer Setup (645) as a user reaches them in the
// editor: a two-inch left margin puts the text's left edge two inches in on
// paper, and Landscape turns the printed pages.
TEST(WrxViewTest, PageAndPrinterSetupMoveTheTextAndTurnThePaper) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  const std::string file =
      TempDocument("wrxsetup_",
                   "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\margl1440\\margr1440"
                   "\\pard\\plain\\fs24 Ledger opening line.\\par\\pard\\fs24 Ledger closing line.\\par}");
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  const DWORD pid = [&] {
    HWND frame = StartView(child, "wrxview.exe --edit --print --size 700x520 \"" + file + "\"", 700, 520);
    return frame ? child.pi.dwProcessId : 0;
  }();
  ASSERT_NE(pid, 0u);
  HWND frame = FindView(pid);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);

  struct Case {
    const char* name;
    const char* leftMargin;  // typed into Page Setup, inches
    bool landscape;          // chosen in Printer Setup
    double left;             // points from the sheet's edge
    bool turned;             // the PDF's page is landscape
  };
  const Case cases[] = {
      {"as opened", nullptr, false, 72, false},
      {"a two-inch left margin", "2.00", false, 144, false},
      {"landscape", nullptr, true, 144, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.leftMargin) {
      PostMessageA(control, WM_COMMAND, WRX_CMD_PAGESETUP, 0);
      HWND page = ViewerDialog(pid, "Page Setup", "wrxview_page_param.png");
      ASSERT_NE(page, nullptr);
      char shown[32] = "";
      GetDlgItemTextA(page, WRX_IDC_MARGIN_LEFT, shown, sizeof shown);
      EXPECT_STREQ(shown, "1.00") << "the margin the document has";
      SendDlgItemMessageA(page, WRX_IDC_MARGIN_LEFT, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.leftMargin));
      ASSERT_TRUE(CloseWith(page, IDOK));
    }
    if (c.landscape) {
      PostMessageA(control, WM_COMMAND, WRX_CMD_PRINTOPTIONS, 0);
      HWND setup = ViewerDialog(pid, "Print Setup", nullptr);
      ASSERT_NE(setup, nullptr);
      HWND turn = GetDlgItem(setup, 0x421);  // the dialog's Landscape button
      ASSERT_NE(turn, nullptr);
      SendMessageA(turn, BM_CLICK, 0, 0);
      RedrawWindow(setup, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      testwin::SaveWindowPng(setup, ScreenshotPath("wrxview_print_setup.png"));
      ASSERT_TRUE(CloseWith(setup, IDOK));
    }
    const std::set<std::string> before = testpdf::Pdfs();
    PostMessageA(control, WM_COMMAND, WRX_CMD_PRINT, 0);
    ASSERT_TRUE(AnswerRange(pid));
    const std::string pdf = testpdf::WaitForNewPdf(before);
    ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
    const std::string info = testpdf::PdfInfo(pdf);
    // A Letter sheet, turned either by its size or by a page rotation.
    const bool wide = info.find("792 x 612") != std::string::npos;
    const bool tall = info.find("612 x 792") != std::string::npos;
    const bool rotated =
        info.find("Page rot:        90") != std::string::npos || info.find("Page rot:        270") != std::string::npos;
    EXPECT_TRUE(wide || tall) << info;
    EXPECT_EQ(wide != rotated, c.turned) << info;
    const size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(atoi(info.c_str() + pages + 6), 1) << info;
    const std::string boxes = testpdf::PdfBoxes(pdf);
    EXPECT_NEAR(LeftOfWord(boxes, "Ledger"), c.left, 2.0) << boxes.substr(0, 2000);
  }
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  DeleteFileA(file.c_str());
}

// The text of a control of another program's window.
std::string ItemText(HWND dialog, int id) {
  char text[64] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// The control's scroll-bar thumbs (0-100) once `holds` is true of them, or
// as they stand when it never is: the preview sets them as it paints.
struct Thumbs {
  int down, across;
};
template <typename Condition>
Thumbs ThumbsWhen(HWND frame, Condition holds, DWORD timeoutMs = 30000) {
  const DWORD start = GetTickCount();
  for (;;) {
    const LRESULT both = Drive(frame, 1, 'T', "?");
    const Thumbs t{int(both >> 16), int(both & 0xFFFF)};
    if (holds(t) || GetTickCount() - start >= timeoutMs) return t;
    Sleep(50);
  }
}

// The sheet of a preview picture, found by its black outline (the preview
// stands on white paper all round), and the box of the black ink inside it.
struct SheetInk {
  RECT sheet{0, 0, 0, 0}, ink{0, 0, 0, 0};
};
SheetInk FindSheetInk(const Pixels& p) {
  SheetInk s;
  s.sheet = RECT{p.width, p.height, 0, 0};
  for (int x = 0; x < p.width; ++x)
    if (p.Count(RECT{x, 0, x + 1, p.height}, 0x000000) > p.height / 2)
      s.sheet.left = std::min<LONG>(s.sheet.left, x), s.sheet.right = std::max<LONG>(s.sheet.right, x + 1);
  const LONG across = s.sheet.right - s.sheet.left;
  for (int y = 0; across > 0 && y < p.height; ++y)
    if (p.Count(RECT{int(s.sheet.left), y, int(s.sheet.right), y + 1}, 0x000000) > across / 2)
      s.sheet.top = std::min<LONG>(s.sheet.top, y), s.sheet.bottom = std::max<LONG>(s.sheet.bottom, y + 1);
  s.ink = RECT{p.width, p.height, 0, 0};
  for (LONG y = s.sheet.top + 2; y < s.sheet.bottom - 2; ++y)
    for (LONG x = s.sheet.left + 2; x < s.sheet.right - 2; ++x)
      if (p.At(int(x), int(y)) == 0x000000)
        s.ink = RECT{std::min(s.ink.left, x), std::min(s.ink.top, y), std::max(s.ink.right, x + 1), std::max(s.ink.bottom, y + 1)};
  return s;
}

// Print preview (717) as a user reaches it in the editor: the bar, the page
// drawn as it prints (outlined sheets on white paper), paging, two pages, a typed
// zoom, Print from the preview coming back to it, and Edit leaving it with
// the document as it was.
TEST(WrxViewTest, PrintPreviewShowsThePagesAndLeavesTheDocumentAsItWas) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\header\\pard\\fs20 Preview ledger header\\par}";
  for (int i = 1; i <= 110; ++i) rtf += "\\pard\\plain\\fs24 Preview entry " + std::to_string(i) + ".\\par";
  rtf += "}";
  const std::string file = TempDocument("wrxpreview_", rtf);
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND frame = StartView(child, "wrxview.exe --edit --print --size 760x560 \"" + file + "\"", 760, 560);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  SendMessageA(control, WM_COMMAND, WRX_CMD_PAGEMODE, 0);  // page mode: the control counts its pages
  SendMessageA(control, WM_COMMAND, WRX_CMD_PAGEMODE, 0);  // and back to the plain view
  const int pages = int(Drive(frame, 1, 'P', "?") >> 16);
  ASSERT_GE(pages, 3);

  PostMessageA(control, WM_COMMAND, WRX_CMD_PREVIEW, 0);
  HWND bar = nullptr;
  for (int i = 0; i < 600 && !(bar = FindWindowExA(control, nullptr, "#32770", nullptr)); ++i) Sleep(50);
  ASSERT_NE(bar, nullptr) << "the preview's bar";
  auto waitText = [&](const char* text) {
    for (int i = 0; i < 600 && ItemText(bar, WRX_IDC_PREVIEW_PAGE) != text; ++i) Sleep(50);
    return ItemText(bar, WRX_IDC_PREVIEW_PAGE);
  };
  EXPECT_EQ(waitText("Pg: 1"), "Pg: 1");
  EXPECT_EQ(ItemText(bar, WRX_IDC_PREVIEW_PAGES), "Two Page");
  EXPECT_EQ(ItemText(bar, WRX_IDC_PREVIEW_EDIT), "Edit");
  RECT r;
  GetClientRect(control, &r);
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  RECT barRect;
  GetWindowRect(bar, &barRect);
  r.top = barRect.bottom;
  // One sheet fitted: its outlined page as high as the window, centred on
  // white paper. The editing view under the bar has no outline, so the
  // preview's paint is waited for.
  const Pixels one = CaptureWhen(r, [](const Pixels& p) {
    const SheetInk s = FindSheetInk(p);
    return s.sheet.right - s.sheet.left > 50 && s.sheet.left > 20;
  });
  SavePng(ScreenshotPath("wrxview_preview_fitted.png"), one);
  const SheetInk oneSheet = FindSheetInk(one);
  const LONG sheetWidth = oneSheet.sheet.right - oneSheet.sheet.left;
  EXPECT_GT(sheetWidth, one.width / 5) << "a sheet";
  EXPECT_LT(sheetWidth, one.width * 3 / 4) << "fitted: a portrait sheet narrower than the window";
  EXPECT_GT(oneSheet.sheet.bottom - oneSheet.sheet.top, one.height * 9 / 10) << "fitted: the sheet as high as the window";
  EXPECT_GT(one.Count(RECT{0, 0, 20, one.height}, 0xFFFFFF), 20 * one.height * 9 / 10) << "white paper beside the sheet";
  EXPECT_EQ(ThumbsWhen(frame, [](Thumbs t) { return t.down == 0; }).down, 0) << "the first page: the thumb at the top";

  PostMessageA(control, WM_COMMAND, WRX_CMD_PAGEDOWN, 0);  // Page Down
  EXPECT_EQ(waitText("Pg: 2"), "Pg: 2");
  // Fitted pages: the thumb stands at the page among all of them.
  const int second = 100 / (pages - 1);
  EXPECT_EQ(ThumbsWhen(frame, [&](Thumbs t) { return t.down == second; }).down, second) << "the second page";
  {
    RECT window;
    GetWindowRect(control, &window);
    SavePng(ScreenshotPath("wrxview_preview_thumb.png"), CaptureScreen(window));
  }
  PostMessageA(bar, WM_COMMAND, 897, 0);  // two pages
  EXPECT_EQ(waitText("Pg: 2/3"), "Pg: 2/3");
  EXPECT_EQ(ItemText(bar, WRX_IDC_PREVIEW_PAGES), "One Page");
  const Pixels two = CaptureWhen(r, [&](const Pixels& p) {
    const SheetInk s = FindSheetInk(p);
    return s.sheet.right - s.sheet.left > sheetWidth * 3 / 2;
  });
  SavePng(ScreenshotPath("wrxview_preview_two_pages.png"), two);
  const SheetInk twoSheets = FindSheetInk(two);
  EXPECT_GT(twoSheets.sheet.right - twoSheets.sheet.left, sheetWidth * 3 / 2) << "two sheets";
  // A typed zoom of 75 % and Enter.
  SendDlgItemMessageA(bar, WRX_IDC_PREVIEW_ZOOM, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("75%"));
  PostMessageA(bar, WM_COMMAND, IDOK, 0);
  const Pixels zoomed = CaptureWhen(r, [&](const Pixels& p) {
    return p.Count(RECT{0, 0, p.width, p.height}, 0xFFFFFF) != two.Count(RECT{0, 0, two.width, two.height}, 0xFFFFFF);
  });
  SavePng(ScreenshotPath("wrxview_preview_75.png"), zoomed);
  // Page Down reads the zoomed pair down to its end before it turns.
  for (int i = 0; i < 8 && ItemText(bar, WRX_IDC_PREVIEW_PAGE) != "Pg: 3"; ++i) {
    PostMessageA(control, WM_COMMAND, WRX_CMD_PAGEDOWN, 0);
    for (int k = 0; k < 20 && ItemText(bar, WRX_IDC_PREVIEW_PAGE) != "Pg: 3"; ++k) Sleep(50);
  }
  EXPECT_EQ(waitText("Pg: 3"), "Pg: 3") << "the last page has no next";

  // Print from the preview: the range question, the PDF, and the preview again.
  const std::set<std::string> before = testpdf::Pdfs();
  PostMessageA(bar, WM_COMMAND, 907, 0);
  ASSERT_TRUE(AnswerRange(child.pi.dwProcessId));
  const std::string pdf = testpdf::WaitForNewPdf(before);
  ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
  const std::string info = testpdf::PdfInfo(pdf);
  const size_t count = info.find("Pages:");
  ASSERT_NE(count, std::string::npos) << info;
  EXPECT_EQ(atoi(info.c_str() + count + 6), pages) << info;
  HWND again = nullptr;
  for (int i = 0; i < 600 && !(again = FindWindowExA(control, nullptr, "#32770", nullptr)); ++i) Sleep(50);
  ASSERT_NE(again, nullptr) << "the preview comes back after the print";

  // Edit leaves it: no bar, the same pages, the window takes commands.
  PostMessageA(again, WM_COMMAND, 898, 0);
  for (int i = 0; i < 600 && FindWindowExA(control, nullptr, "#32770", nullptr); ++i) Sleep(50);
  EXPECT_EQ(FindWindowExA(control, nullptr, "#32770", nullptr), nullptr);
  EXPECT_TRUE(Painted(control));
  EXPECT_EQ(int(Drive(frame, 1, 'P', "?") >> 16), pages);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  DeleteFileA(file.c_str());
}

// A preview looked at and left with Edit, and a print of every page: the
// view's lines break where they broke before either, in a view laid out for
// the paper (print view, the printer's widths) and in one laid out for the
// screen.
TEST(WrxViewTest, APreviewOrAPrintLeavesTheLinesWhereTheyBroke) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard\\plain\\fs20 ";
  for (int i = 0; i < 60; ++i) rtf += "Illuminating minimal willingness, quietly weighed. ";
  rtf += "\\par}";
  const std::string file = TempDocument("wrxlines_", rtf);
  ASSERT_FALSE(file.empty());
  for (const char* view : {"--print ", ""}) {
    SCOPED_TRACE(*view ? "print view" : "screen view");
    ChildGuard child;
    HWND frame = StartView(child, std::string("wrxview.exe --edit ") + view + "--size 700x520 \"" + file + "\"", 700, 520);
    ASSERT_NE(frame, nullptr);
    HWND control = GetWindow(frame, GW_CHILD);
    ASSERT_NE(control, nullptr);
    // The view wraps its lines while it shows them: the count once it holds.
    LRESULT lines = 0;
    for (int i = 0; i < 100; ++i) {
      EXPECT_TRUE(Painted(control));
      const LRESULT now = Drive(frame, 1, 'L', "?");
      if (now == lines && (now >> 16) > 4) break;
      lines = now;
      Sleep(100);
    }
    ASSERT_GT(lines >> 16, 4) << "a paragraph of many lines";

    PostMessageA(control, WM_COMMAND, WRX_CMD_PREVIEW, 0);
    HWND bar = nullptr;
    for (int i = 0; i < 600 && !(bar = FindWindowExA(control, nullptr, "#32770", nullptr)); ++i) Sleep(50);
    ASSERT_NE(bar, nullptr) << "the preview's bar";
    for (int i = 0; i < 600 && ItemText(bar, WRX_IDC_PREVIEW_PAGE) != "Pg: 1"; ++i) Sleep(50);
    EXPECT_EQ(ItemText(bar, WRX_IDC_PREVIEW_PAGE), "Pg: 1") << "the preview painted";
    PostMessageA(bar, WM_COMMAND, 898, 0);  // Edit
    for (int i = 0; i < 600 && FindWindowExA(control, nullptr, "#32770", nullptr); ++i) Sleep(50);
    ASSERT_EQ(FindWindowExA(control, nullptr, "#32770", nullptr), nullptr) << "the preview ends";
    EXPECT_EQ(Drive(frame, 1, 'L', "?"), lines) << "after the preview";

    const std::set<std::string> before = testpdf::Pdfs();
    PostMessageA(control, WM_COMMAND, WRX_CMD_PRINT, 0);
    ASSERT_TRUE(AnswerRange(child.pi.dwProcessId));
    ASSERT_FALSE(testpdf::WaitForNewPdf(before).empty()) << "no PDF from the queue";
    for (int i = 0; i < 600 && !IsWindowEnabled(control); ++i) Sleep(50);
    EXPECT_TRUE(Painted(control));
    EXPECT_EQ(Drive(frame, 1, 'L', "?"), lines) << "after the print";
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  }
  DeleteFileA(file.c_str());
}

// The preview of a text without word wrap (717): its pages as plain
// printing cuts them, a form feed starting the second, and a line wider than
// the paper cut at the right margin into rows across the sheet.
TEST(WrxViewTest, PreviewOfAPlainTextShowsItsPrintedPages) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  std::string text;
  for (int i = 1; i <= 20; ++i) text += "Plain preview line " + std::to_string(i) + "\r\n";
  text += "\f\r\n";
  for (int i = 1; i <= 4; ++i) text += "After the form feed " + std::to_string(i) + "\r\n";
  for (int i = 0; i < 60; ++i) text += "wide words ";
  text += "\r\n";
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string file = std::string(temp) + "wrxplain_" + std::to_string(GetCurrentProcessId()) + ".txt";
  {
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  ChildGuard child;
  HWND frame = StartView(child, "wrxview.exe --edit --toolbar --nowrap --size 760x560 \"" + file + "\"", 760, 560);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  ASSERT_TRUE(Painted(control));
  HWND toolbar = FindWindowExA(control, nullptr, "#32770", nullptr);
  ASSERT_NE(toolbar, nullptr) << "the format toolbar";
  EXPECT_TRUE(IsWindowVisible(toolbar));
  PostMessageA(control, WM_COMMAND, WRX_CMD_PREVIEW, 0);
  // The preview's bar: the control's other dialog child.
  auto previewBar = [&]() {
    for (HWND h = FindWindowExA(control, nullptr, "#32770", nullptr); h; h = FindWindowExA(control, h, "#32770", nullptr))
      if (h != toolbar) return h;
    return HWND(nullptr);
  };
  HWND bar = nullptr;
  for (int i = 0; i < 600 && !(bar = previewBar()); ++i) Sleep(50);
  ASSERT_NE(bar, nullptr) << "the preview's bar";
  EXPECT_FALSE(IsWindowVisible(toolbar)) << "no toolbar over the preview";
  auto waitText = [&](const char* want) {
    for (int i = 0; i < 600 && ItemText(bar, WRX_IDC_PREVIEW_PAGE) != want; ++i) Sleep(50);
    return ItemText(bar, WRX_IDC_PREVIEW_PAGE);
  };
  ASSERT_EQ(waitText("Pg: 1"), "Pg: 1");
  EXPECT_EQ(int(Drive(frame, 1, 'P', "?") >> 16), 2) << "the form feed makes two pages";
  RECT r;
  GetClientRect(control, &r);
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  RECT barRect;
  GetWindowRect(bar, &barRect);
  r.top = barRect.bottom;
  auto inked = [](const Pixels& p) {
    const SheetInk s = FindSheetInk(p);
    return s.ink.right > s.ink.left && s.ink.bottom > s.ink.top;
  };
  // The editing view under the bar has no outlined sheet: the preview's
  // sheet stands clear of the picture's sides.
  const Pixels first = CaptureWhen(r, [&](const Pixels& p) {
    const SheetInk s = FindSheetInk(p);
    return inked(p) && s.sheet.left > 0 && s.sheet.right < p.width;
  });
  SavePng(ScreenshotPath("wrxview_preview_plain_1.png"), first);
  const SheetInk one = FindSheetInk(first);
  ASSERT_TRUE(inked(first)) << "the first page's lines";
  PostMessageA(control, WM_COMMAND, WRX_CMD_PAGEDOWN, 0);  // Page Down
  ASSERT_EQ(waitText("Pg: 2"), "Pg: 2");
  const Pixels second = CaptureWhen(r, [&](const Pixels& p) {
    const SheetInk s = FindSheetInk(p);
    return inked(p) && s.ink.bottom - s.ink.top != one.ink.bottom - one.ink.top;
  });
  SavePng(ScreenshotPath("wrxview_preview_plain_2.png"), second);
  const SheetInk two = FindSheetInk(second);
  const LONG width = two.sheet.right - two.sheet.left;
  ASSERT_GT(width, 100);
  // The first page's lines are short; the wide line's rows reach across the
  // text and stop at the right margin.
  EXPECT_LT(one.ink.right - one.sheet.left, width / 2) << "short lines on the first page";
  EXPECT_GT(two.ink.right - two.sheet.left, width * 6 / 10) << "the wide line runs across";
  EXPECT_LT(two.ink.right, two.sheet.right - width / 10) << "and is cut at the margin";
  // Four short lines and the wide one's several rows: more than five rows
  // of the first page's twenty, fewer than all of them.
  const LONG rows = one.ink.bottom - one.ink.top, rowsTwo = two.ink.bottom - two.ink.top;
  EXPECT_GT(rowsTwo * 20, rows * 6) << "the wide line takes several rows";
  EXPECT_LT(rowsTwo, rows);
  PostMessageA(bar, WM_COMMAND, 898, 0);
  for (int i = 0; i < 600 && IsWindow(bar); ++i) Sleep(50);
  EXPECT_FALSE(IsWindow(bar)) << "Edit leaves the preview";
  for (int i = 0; i < 600 && !IsWindowVisible(toolbar); ++i) Sleep(50);
  EXPECT_TRUE(IsWindowVisible(toolbar)) << "and the toolbar is back";
  EXPECT_TRUE(Painted(control));
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  DeleteFileA(file.c_str());
}

// How far `after` shows the picture of `before` moved up (down = false: to
// the left), judged on the rows (columns) that hold text; -1 when no shift
// up to half the picture explains it.
int ShiftOf(const Pixels& before, const Pixels& after, bool down) {
  const int extent = down ? before.height : before.width, other = down ? before.width : before.height;
  if (after.width != before.width || after.height != before.height) return -1;
  auto at = [&](const Pixels& p, int along, int across) { return down ? p.At(across, along) : p.At(along, across); };
  auto inked = [&](int along) {
    for (int k = 0; k < other; ++k)
      if (at(before, along, k) == 0x000000) return true;
    return false;
  };
  int best = -1;
  double bestScore = 0.9;
  for (int shift = 1; shift < extent / 2; ++shift) {
    int lines = 0, same = 0;
    for (int a = 0; a + shift < extent; ++a) {
      if (!inked(a + shift)) continue;
      ++lines;
      bool equal = true;
      for (int k = 0; k < other && equal; ++k) equal = at(before, a + shift, k) == at(after, a, k);
      same += equal;
    }
    if (lines >= 8 && double(same) / lines > bestScore) best = shift, bestScore = double(same) / lines;
  }
  return best;
}

// True when a row of the picture near `y` is mostly black: a sheet's edge.
bool EdgeNear(const Pixels& p, int from, int to) {
  for (int y = std::max(0, from); y < std::min(p.height, to); ++y)
    if (p.Count(RECT{0, y, p.width, y + 1}, 0x000000) > p.width / 2) return true;
  return false;
}

// A page zoomed past the window scrolls within itself by the arrow keys (a
// sixth of the view) and the page keys (a whole view), and turns to the next
// or previous page only at its ends.
TEST(WrxViewTest, ZoomedPreviewScrollsWithinThePageAndTurnsAtItsEnds) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
  for (int i = 1; i <= 110; ++i)
    rtf += "\\pard\\plain\\fs24 Scrolled preview entry " + std::to_string(i) + " with some words after it.\\par";
  rtf += "}";
  const std::string file = TempDocument("wrxscroll_", rtf);
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND frame = StartView(child, "wrxview.exe --edit --print --size 760x560 \"" + file + "\"", 760, 560);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  PostMessageA(control, WM_COMMAND, WRX_CMD_PREVIEW, 0);
  HWND bar = nullptr;
  for (int i = 0; i < 600 && !(bar = FindWindowExA(control, nullptr, "#32770", nullptr)); ++i) Sleep(50);
  ASSERT_NE(bar, nullptr) << "the preview's bar";
  auto waitText = [&](const char* text) {
    for (int i = 0; i < 600 && ItemText(bar, WRX_IDC_PREVIEW_PAGE) != text; ++i) Sleep(50);
    return ItemText(bar, WRX_IDC_PREVIEW_PAGE);
  };
  ASSERT_EQ(waitText("Pg: 1"), "Pg: 1");
  SendDlgItemMessageA(bar, WRX_IDC_PREVIEW_ZOOM, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("100%"));
  PostMessageA(bar, WM_COMMAND, IDOK, 0);
  RECT r;
  GetClientRect(control, &r);
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  RECT barRect;
  GetWindowRect(bar, &barRect);
  r.top = barRect.bottom;
  const int height = int(r.bottom - r.top), width = int(r.right - r.left);
  // At 100 % a Letter sheet is taller and wider than the window: its top
  // edge shows, its bottom does not, and no grey is left of its right side.
  Pixels top = CaptureWhen(r, [&](const Pixels& p) {
    return EdgeNear(p, 0, 12) && !EdgeNear(p, 12, p.height) && p.Count(RECT{p.width - 3, 20, p.width, p.height}, 0xFFFFFF) > 0;
  });
  SavePng(ScreenshotPath("wrxview_preview_100_top.png"), top);
  ASSERT_TRUE(EdgeNear(top, 0, 12)) << "the sheet's top edge at 100 %";
  const Thumbs atTop = ThumbsWhen(frame, [](Thumbs t) { return t.down == 0 && t.across == 0; });
  EXPECT_EQ(atTop.down, 0);
  EXPECT_EQ(atTop.across, 0);

  auto press = [&](WPARAM key) {
    PostMessageA(control, WM_KEYDOWN, key, 1);
    PostMessageA(control, WM_KEYUP, key, LPARAM(0xC0000001));
  };
  struct Step {
    const char* name;
    WPARAM key;
    bool down;
  } lines[] = {{"Down", VK_DOWN, true}, {"Right", VK_RIGHT, false}, {"Up", VK_UP, true}, {"Left", VK_LEFT, false}};
  Pixels before = top;
  for (const Step& step : lines) {
    press(step.key);
    const bool back = step.key == VK_UP || step.key == VK_LEFT;
    // The shift shows as soon as the view copied what it had, before it
    // paints the strip it uncovered (where the right edge is looked for):
    // the picture counts once the view has nothing left to paint and the
    // screen holds still.
    Pixels last;
    const Pixels after = CaptureWhen(r, [&](const Pixels& p) {
      const bool still = p.rgb == last.rgb && !GetUpdateRect(control, nullptr, FALSE);
      last = p;
      return still && (back ? ShiftOf(p, before, step.down) > 0 : ShiftOf(before, p, step.down) > 0);
    });
    const int shift = back ? ShiftOf(after, before, step.down) : ShiftOf(before, after, step.down);
    const int view = (step.down ? height : width) - 12;
    if (step.down) {
      EXPECT_NEAR(shift, view / 6, 4) << step.name << ": a sixth of the view";
    } else {
      // The sheet is only a little wider than the window: the step stops
      // with its right edge in view.
      EXPECT_GT(shift, 0) << step.name;
      EXPECT_LE(shift, view / 6 + 4) << step.name << ": at most a sixth of the view";
      if (step.key == VK_RIGHT && shift < view / 6 - 4) {
        bool edge = false;
        for (int x = after.width - 14; x < after.width && !edge; ++x)
          edge = after.Count(RECT{x, 0, x + 1, after.height}, 0x000000) > after.height / 2;
        EXPECT_TRUE(edge) << "the sheet's right edge ends the step";
      }
    }
    EXPECT_EQ(ItemText(bar, WRX_IDC_PREVIEW_PAGE), "Pg: 1") << step.name;
    // Each thumb follows its own direction: off its start after Down or
    // Right, back at it after Up or Left.
    const Thumbs t = ThumbsWhen(frame, [&](Thumbs now) {
      const int moved = step.down ? now.down : now.across;
      return back ? moved == 0 : moved > 0;
    });
    const int thumb = step.down ? t.down : t.across;
    if (back) {
      EXPECT_EQ(thumb, 0) << step.name;
    } else {
      EXPECT_GT(thumb, 0) << step.name;
    }
    if (step.key == VK_RIGHT) {
      RECT window;
      GetWindowRect(control, &window);
      SavePng(ScreenshotPath("wrxview_preview_100_thumbs.png"), CaptureScreen(window));
    }
    before = after;
  }
  if (HasFailure()) SavePng(ScreenshotPath("wrxview_preview_lines.png"), before);

  // Page Down walks the page a view at a time; only from its bottom does
  // it turn to the next page, shown from its top.
  int presses = 0;
  Pixels shown = before;
  int lastThumb = 0;
  while (presses < 6 && ItemText(bar, WRX_IDC_PREVIEW_PAGE) == "Pg: 1") {
    press(VK_NEXT);
    ++presses;
    // Down the page and on to the next, the thumb only goes down.
    const Thumbs t = ThumbsWhen(frame, [&](Thumbs now) { return now.down > lastThumb; });
    EXPECT_GT(t.down, lastThumb) << "page down " << presses;
    lastThumb = t.down;
    const Pixels last = shown;
    shown = CaptureWhen(r, [&](const Pixels& p) {
      return ItemText(bar, WRX_IDC_PREVIEW_PAGE) != "Pg: 1" ||
             p.CountOther(RECT{0, 0, p.width, p.height}, 0) != last.CountOther(RECT{0, 0, last.width, last.height}, 0);
    });
    if (presses == 2) SavePng(ScreenshotPath("wrxview_preview_100_bottom.png"), shown);
  }
  EXPECT_EQ(waitText("Pg: 2"), "Pg: 2");
  EXPECT_GE(presses, 2) << "a zoomed page is read to its end before the next";
  EXPECT_LE(presses, 4);
  const Pixels next = CaptureWhen(r, [&](const Pixels& p) { return EdgeNear(p, 0, 12); });
  EXPECT_TRUE(EdgeNear(next, 0, 12)) << "the next page from its top";

  // Up at the top goes back to the previous page's bottom.
  press(VK_UP);
  EXPECT_EQ(waitText("Pg: 1"), "Pg: 1");
  const Pixels end =
      CaptureWhen(r, [&](const Pixels& p) { return EdgeNear(p, p.height - 14, p.height) && !EdgeNear(p, 0, 12); });
  SavePng(ScreenshotPath("wrxview_preview_back_to_bottom.png"), end);
  EXPECT_TRUE(EdgeNear(end, end.height - 14, end.height)) << "the previous page's bottom edge";
  EXPECT_FALSE(EdgeNear(end, 0, 12)) << "not its top";
  const Thumbs bottom = ThumbsWhen(frame, [&](Thumbs t) { return t.down > 0 && t.down < lastThumb; });
  EXPECT_GT(bottom.down, 0) << "the first page's bottom";
  EXPECT_LT(bottom.down, lastThumb) << "above the second page's top";

  PostMessageA(bar, WM_COMMAND, 898, 0);
  for (int i = 0; i < 600 && FindWindowExA(control, nullptr, "#32770", nullptr); ++i) Sleep(50);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  DeleteFileA(file.c_str());
}

}  // namespace

namespace {

// Where two pictures of the same size differ: an empty rectangle when they
// are the same.
RECT Differences(const Pixels& a, const Pixels& b) {
  RECT d{a.width, a.height, 0, 0};
  for (int y = 0; y < a.height && y < b.height; ++y)
    for (int x = 0; x < a.width && x < b.width; ++x)
      if (a.At(x, y) != b.At(x, y))
        d.left = std::min<LONG>(d.left, x), d.top = std::min<LONG>(d.top, y), d.right = std::max<LONG>(d.right, x + 1),
        d.bottom = std::max<LONG>(d.bottom, y + 1);
  return d.left < d.right ? d : RECT{0, 0, 0, 0};
}

// At most the caret (which blinks) tells the two pictures apart.
bool SameButTheCaret(const Pixels& a, const Pixels& b) {
  const RECT d = Differences(a, b);
  return d.right - d.left <= 3;
}

}  // namespace

// Page mode scrolls by lines and sideways from a picture of the pages
// around the view: what the window shows after each scroll is what a full
// repaint of the same view shows, across the end of page 1 too.
TEST(WrxViewTest, PageModeScrollsByLinesAndSidewaysAsAFullRepaintDraws) {
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue160;\\red160\\green0\\blue0;}"
      "\\margt720\\margb720\\margl720\\margr720"
      "{\\header\\pard\\cf1\\fs28\\b Running header of every page\\par}"
      "{\\footer\\pard\\cf2\\fs28\\b Running footer of every page\\par}";
  for (int i = 1; i <= 120; ++i) {
    rtf += "\\pard\\plain\\fs24 Paragraph " + std::to_string(i) +
           " of the body text, long enough to reach the right margin of the page.\\par";
    // A table the view passes over, its cells side by side, centred.
    if (i == 40)
      for (int row = 1; row <= 4; ++row)
        rtf += "\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\qc\\plain\\fs24 Left " + std::to_string(row) +
               "\\cell\\pard\\intbl\\qc\\plain\\fs24 Right " + std::to_string(row) + "\\cell\\row";
  }
  rtf += "}";
  const std::string file = TempDocument("wrxscroll_", rtf);
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND frame = StartView(child, "wrxview.exe --edit --print --size 600x400 \"" + file + "\"", 600, 400);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  SendMessageA(control, WM_COMMAND, WRX_CMD_PAGEMODE, 0);
  SendMessageA(control, WM_COMMAND, WRX_CMD_HDRFTRVIEW, 0);  // the running header and footer shown
  auto page = [frame]() { return Drive(frame, 1, 'P', "?") & 0xFFFF; };
  RECT r;
  GetClientRect(control, &r);
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  // The text area, without the scroll bars.
  r.right -= GetSystemMetrics(SM_CXVSCROLL), r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  const RECT all{0, 0, r.right - r.left, r.bottom - r.top};
  // The other process draws in its own time, erasing first: a picture
  // counts once it has changed from `from` and then holds still.
  auto settled = [&](const Pixels& from) {
    Pixels last;
    int still = 0;
    return CaptureWhen(r, [&](const Pixels& p) {
      still = !SameButTheCaret(p, from) && p.width == last.width && SameButTheCaret(p, last) ? still + 1 : 0;
      last = p;
      if (still < 4) Sleep(50);
      return still >= 4;
    });
  };
  auto repainted = [&]() {
    InvalidateRect(control, nullptr, TRUE);
    EXPECT_TRUE(Painted(control));
    // What a repaint draws differs from nothing drawn.
    Pixels blank = CaptureScreen(r);
    std::fill(blank.rgb.begin(), blank.rgb.end(), 0x123456u);
    return settled(blank);
  };
  // The first scroll after page mode begins repaints whole; the next ones
  // copy.
  SendMessageA(control, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  // Held still as well: a picture of the page-mode view before that scroll
  // reached the screen would let the first step's wait take the scroll's
  // late paint for the step's own.
  Pixels last;
  int still = 0;
  const Pixels start = CaptureWhen(r, [&](const Pixels& p) {
    still = p.Count(all, 0x0000A0) > 50 && p.width == last.width && SameButTheCaret(p, last) ? still + 1 : 0;
    last = p;
    if (still < 4) Sleep(50);
    return still >= 4;
  });
  struct Step {
    const char* what;
    UINT message;
    int code, times;
  };
  const Step steps[] = {
      {"three lines down", WM_VSCROLL, SB_LINEDOWN, 3},
      {"a line up", WM_VSCROLL, SB_LINEUP, 1},
      {"sideways right", WM_HSCROLL, SB_LINERIGHT, 2},
      {"to the end of page 1", WM_VSCROLL, SB_LINEDOWN, 44},
      {"to the joint of the pages", WM_VSCROLL, SB_LINEDOWN, 4},
      {"onto page 2", WM_VSCROLL, SB_LINEDOWN, 20},
      {"back left", WM_HSCROLL, SB_LINELEFT, 1},
  };
  Pixels before = start;
  bool jointSeen = false;
  for (const Step& s : steps) {
    for (int i = 0; i < s.times; ++i) SendMessageA(control, s.message, MAKEWPARAM(s.code, 0), 0);
    const Pixels scrolled = settled(before);
    EXPECT_FALSE(SameButTheCaret(scrolled, before)) << s.what << ": the view moved";
    const Pixels whole = repainted();
    EXPECT_TRUE(SameButTheCaret(scrolled, whole)) << s.what << ": as a full repaint draws it";
    if (!SameButTheCaret(scrolled, whole)) {
      SavePng(ScreenshotPath("wrxview_linescroll_copied.png"), scrolled);
      SavePng(ScreenshotPath("wrxview_linescroll_repainted.png"), whole);
    }
    // The joint of two pages on view: a footer over a header.
    if (scrolled.Count(all, 0xA00000) > 50 && scrolled.Count(all, 0x0000A0) > 50) {
      EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_linescroll.png"), scrolled));
      jointSeen = true;
    }
    if (s.times == 20) {
      EXPECT_EQ(page(), 2) << "the cursor went along onto page 2";
    }
    before = whole;
  }
  EXPECT_TRUE(jointSeen) << "the end of page 1 and the head of page 2 on view together";
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  DeleteFileA(file.c_str());
}

// A table whose first column merges three rows into one cell: in page mode
// the cell stands over the three rows without their borders across it,
// while the column beside it keeps a border under each row.
TEST(WrxViewTest, PageModeShowsACellSpanningRows) {
  const std::string borders = "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs";
  auto row = [&](const char* merge, const std::string& first, const std::string& second) {
    return "\\trowd" + borders + merge + "\\cellx2880" + borders + "\\cellx5760\\pard\\intbl\\plain\\fs24\\cf1 " +
           first + "\\cell\\pard\\intbl\\plain\\fs24 " + second + "\\cell\\row";
  };
  const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue160;}"
                          "\\margt720\\margl720\\pard\\plain\\fs24 Before the table.\\par" +
                          row("\\clvmgf", "Spanning", "first row") + row("\\clvmrg", "", "second row") +
                          row("\\clvmrg", "", "third row") + row("", "Own cell", "fourth row") +
                          "\\pard\\plain\\fs24 After the table.\\par}";
  const std::string file = TempDocument("wrxspan_", rtf);
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND frame = StartView(child, "wrxview.exe --edit --print --size 700x520 \"" + file + "\"", 700, 520);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  SendMessageA(control, WM_COMMAND, WRX_CMD_PAGEMODE, 0);
  RECT r;
  GetClientRect(control, &r);
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  const RECT all{0, 0, r.right - r.left - 20, r.bottom - r.top - 20};
  EXPECT_TRUE(Painted(control));
  // The table's vertical borders: columns of black taller than two rows.
  auto sidesOf = [&all](const Pixels& p) {
    std::vector<LONG> sides;
    for (LONG x = all.left; x < all.right; ++x)
      if (LongestColumn(p, RECT{x, all.top, x + 1, all.bottom}, 0x000000) > 60 &&
          (sides.empty() || x > sides.back() + 3))
        sides.push_back(x);
    return sides;
  };
  // The table's top and bottom down its right side, and how far the
  // spanning cell's left side runs unbroken from that top.
  struct Span {
    LONG top = -1, bottom = -1;
    int run = 0;
  };
  auto spanOf = [&all](const Pixels& p, const std::vector<LONG>& sides) {
    Span s;
    for (LONG y = all.top; y < all.bottom; ++y)
      if (p.At(int(sides[2]), int(y)) == 0x000000) s.bottom = y, s.top = s.top < 0 ? y : s.top;
    for (LONG y = s.top; s.top >= 0 && y <= s.bottom && p.At(int(sides[0]), int(y)) == 0x000000; ++y) ++s.run;
    return s;
  };
  // Horizontal borders crossing each column, as groups of adjacent rows.
  auto bordersAcross = [&all](const Pixels& p, LONG left, LONG right) {
    int groups = 0;
    LONG last = -10;
    for (LONG y = all.top; y < all.bottom; ++y) {
      if (LongestRow(p, RECT{left + 4, y, right - 3, y + 1}, 0x000000) < (right - left) * 3 / 4) continue;
      if (y > last + 1) ++groups;
      last = y;
    }
    return groups;
  };
  // The whole table as the checks below read it, not only its blue text:
  // the update region empties as the paint begins, before it is drawn.
  const Pixels shot = CaptureWhen(r, [&](const Pixels& p) {
    if (p.Count(all, 0x0000A0) <= 30) return false;
    const std::vector<LONG> sides = sidesOf(p);
    if (sides.size() != 3) return false;
    const Span s = spanOf(p, sides);
    return s.bottom > s.top + 60 && s.run >= (s.bottom - s.top) * 3 / 4 && bordersAcross(p, sides[1], sides[2]) == 5 &&
           bordersAcross(p, sides[0], sides[1]) == 3;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_spancell.png"), shot));
  const std::vector<LONG> sides = sidesOf(shot);
  ASSERT_EQ(sides.size(), 3u) << "the table's left side, the column border and its right side";
  // The spanning cell's left side runs unbroken from the table's top to the
  // fourth row.
  const Span span = spanOf(shot, sides);
  ASSERT_GT(span.bottom, span.top + 60);
  EXPECT_GE(span.run, (span.bottom - span.top) * 3 / 4) << "no break where the rows it spans meet";
  EXPECT_EQ(bordersAcross(shot, sides[1], sides[2]), 5) << "four rows beside the spanning cell";
  EXPECT_EQ(bordersAcross(shot, sides[0], sides[1]), 3) << "the spanning cell's top and bottom, and the own cell's";
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  DeleteFileA(file.c_str());
}

// Drawing objects through the commands their menu sends: a text box, a
// rectangle and a line made from the kind dialog (726), the rectangle filled
// red and the line drawn thick through the attribute dialog (736), and the
// text box's position counted from the page through the position dialog
// (735), which shows that base when it opens again.
TEST(WrxViewTest, DrawingObjectsAreMadeAndChangedThroughTheirDialogs) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\margt720\\margl720";
  for (int i = 1; i <= 30; ++i) rtf += "\\pard\\plain\\fs20 Paragraph " + std::to_string(i) + " of the text.\\par";
  rtf += "}";
  const std::string file = TempDocument("wrxobjects_", rtf);
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND frame = StartView(child, "wrxview.exe --edit --print --size 700x560 \"" + file + "\"", 700, 560);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  SendMessageA(control, WM_COMMAND, WRX_CMD_PAGEMODE, 0);
  RECT r;
  GetClientRect(control, &r);
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  const RECT all{0, 0, r.right - r.left - 20, r.bottom - r.top - 20};
  // Posts a command that opens a dialog of the control; the dialog.
  auto dialogFor = [&](int command, HWND besides = nullptr) {
    PostMessageA(control, WM_COMMAND, WPARAM(command), 0);
    return testwin::WaitForWindowOf(child.pi.dwProcessId, "#32770", nullptr, besides);
  };
  auto closed = [](HWND dialog) {
    for (int tries = 0; tries < 1200 && IsWindow(dialog); ++tries) Sleep(50);
    return !IsWindow(dialog);
  };
  auto shoot = [](HWND dialog, const char* name) {
    RECT shot;
    GetWindowRect(dialog, &shot);
    EXPECT_TRUE(SavePng(ScreenshotPath(name), CaptureScreen(shot)));
  };
  // Each kind made of its own paragraph; the new object holds the cursor,
  // so the object commands that follow act on it.
  auto make = [&](const char* paragraph, int button) {
    EXPECT_EQ(Drive(frame, 1, 'F', paragraph) & 0xFFFF, 1);
    HWND dialog = dialogFor(WRX_CMD_DRAWOBJECTPARAM);
    if (!dialog) return false;
    EXPECT_EQ(SendDlgItemMessageA(dialog, WRX_IDC_TEXT_BOX, BM_GETCHECK, 0, 0), BST_CHECKED)
        << "a text box unless chosen";
    if (button == 909) shoot(dialog, "wrxview_object_kind.png");
    SendDlgItemMessageA(dialog, button, BM_CLICK, 0, 0);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    return closed(dialog);
  };
  // The text box counts its position from the page: the dialog shows that
  // base when it opens again.
  ASSERT_TRUE(make("Paragraph 3 of", 908));
  HWND position = dialogFor(WRX_CMD_OBJECTPOS);
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(SendDlgItemMessageA(position, WRX_IDC_FROM_PARAGRAPH, BM_GETCHECK, 0, 0), BST_CHECKED)
      << "from its paragraph when new";
  shoot(position, "wrxview_object_position.png");
  SendDlgItemMessageA(position, WRX_IDC_FROM_PAGE, BM_CLICK, 0, 0);
  PostMessageA(position, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(closed(position));
  position = dialogFor(WRX_CMD_OBJECTPOS);
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(SendDlgItemMessageA(position, WRX_IDC_FROM_PAGE, BM_GETCHECK, 0, 0), BST_CHECKED) << "the page, as chosen";
  PostMessageA(position, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(closed(position));
  ASSERT_TRUE(make("Paragraph 10 of", 909));
  ASSERT_TRUE(make("Paragraph 17 of", 910));
  EXPECT_TRUE(Painted(control));
  SendMessageA(control, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  const Pixels made = CaptureWhen(r, [&](const Pixels& p) { return LongestRow(p, all, 0x000000) >= 130; });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_objects.png"), made));
  // The line: six pixels thick.
  HWND attributes = dialogFor(WRX_CMD_OBJECTATTRIB);
  ASSERT_NE(attributes, nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(attributes, WRX_IDC_FILL_COLOUR))) << "a line has no fill";
  SetDlgItemTextA(attributes, WRX_IDC_OUTLINE_WIDTH, "90");
  PostMessageA(attributes, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(closed(attributes));
  // The rectangle: filled red through the colour dialog, its outline three
  // pixels wide. The cursor goes onto it: the line above its paragraph.
  ASSERT_EQ(Drive(frame, 1, 'F', "Paragraph 10 of") & 0xFFFF, 1);
  SendMessageA(control, WM_COMMAND, WRX_CMD_UP, 0);
  attributes = dialogFor(WRX_CMD_OBJECTATTRIB);
  ASSERT_NE(attributes, nullptr);
  EXPECT_EQ(SendDlgItemMessageA(attributes, WRX_IDC_OUTLINE, BM_GETCHECK, 0, 0), BST_CHECKED)
      << "a new object's outline";
  EXPECT_EQ(SendDlgItemMessageA(attributes, WRX_IDC_NO_FILL, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "and its fill";
  EXPECT_EQ(GetDlgItemInt(attributes, WRX_IDC_OUTLINE_WIDTH, nullptr, FALSE), 20u);
  shoot(attributes, "wrxview_object_attributes.png");
  SetDlgItemTextA(attributes, WRX_IDC_OUTLINE_WIDTH, "45");
  PostMessageA(attributes, WM_COMMAND, 940, 0);
  HWND colours = testwin::WaitForWindowOf(child.pi.dwProcessId, "#32770", nullptr, attributes);
  ASSERT_NE(colours, nullptr);
  HWND basic = GetDlgItem(colours, 0x2d0);
  ASSERT_NE(basic, nullptr);
  RECT grid;
  GetWindowRect(basic, &grid);
  POINT swatch{grid.left + 3, grid.top + (grid.bottom - grid.top) / 6 + 3};  // red: the second row's first
  ScreenToClient(colours, &swatch);
  SendMessageA(colours, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(swatch.x, swatch.y));
  SendMessageA(colours, WM_LBUTTONUP, 0, MAKELPARAM(swatch.x, swatch.y));
  PostMessageA(colours, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(closed(colours));
  PostMessageA(attributes, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(closed(attributes));
  EXPECT_TRUE(Painted(control));
  SendMessageA(control, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  // The thick line: six rows each black across more than 120 pixels.
  auto thickRows = [&](const Pixels& p) {
    int best = 0, now = 0;
    for (LONG y = all.top; y < all.bottom; ++y) {
      now = LongestRow(p, RECT{all.left, y, all.right, y + 1}, 0x000000) > 120 ? now + 1 : 0;
      best = std::max(best, now);
    }
    return best;
  };
  // Both changes, each of which the view repaints on its own.
  const Pixels changed =
      CaptureWhen(r, [&](const Pixels& p) { return p.Count(all, 0xFF0000) > 3000 && thickRows(p) >= 5; });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_objects_changed.png"), changed));
  EXPECT_GT(changed.Count(all, 0xFF0000), 3000) << "the red rectangle";
  EXPECT_EQ(made.Count(all, 0xFF0000), 0) << "white before";
  EXPECT_GE(thickRows(changed), 5) << "the line drawn thick";
  EXPECT_LE(thickRows(made), 2) << "thin before";
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  DeleteFileA(file.c_str());
}

// A two-column section that ends on its page, balanced, and a table whose
// rows go to the next page whole, seen in page mode.
TEST(WrxViewTest, PageModeBalancesColumnsAndMovesARowWhole) {
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue160;\\red160\\green0\\blue0;"
      "\\red0\\green128\\blue0;}\\margt720\\margb720";
  for (int i = 1; i <= 4; ++i) rtf += "\\pard\\plain\\fs24 Opening paragraph " + std::to_string(i) + ".\\par";
  rtf += "\\sect\\sbknone\\cols2\\colsx720";
  for (int i = 1; i <= 9; ++i) rtf += "\\pard\\plain\\fs24\\cf1 Column text " + std::to_string(i) + ".\\par";
  rtf += "\\sect\\sbknone\\cols1";
  for (int i = 1; i <= 3; ++i) rtf += "\\pard\\plain\\fs24\\cf2 After the columns " + std::to_string(i) + ".\\par";
  for (int row = 1; row <= 14; ++row) {
    rtf += "\\trowd\\cellx4000\\cellx8000\\pard\\intbl\\plain\\fs24\\cf3 Row " + std::to_string(row) + " top\\par";
    rtf += "\\pard\\intbl\\plain\\fs24\\cf3 middle\\par\\pard\\intbl\\plain\\fs24\\cf3 Row " + std::to_string(row) +
           " end\\cell\\pard\\intbl\\plain\\fs24 beside\\cell\\row";
  }
  rtf += "\\pard\\plain\\fs24 The end.\\par}";
  const std::string file = TempDocument("wrxcolumns_", rtf);
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND frame = StartView(child, "wrxview.exe --edit --print --size 700x520 \"" + file + "\"", 700, 520);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  SendMessageA(control, WM_COMMAND, WRX_CMD_PAGEMODE, 0);
  auto pageOf = [frame](const std::string& text) {
    if ((Drive(frame, 1, 'F', text) & 0xFFFF) == 0) return LRESULT(0);
    return Drive(frame, 1, 'P', "?") & 0xFFFF;
  };
  // Rows stay whole: each row's first and last line on one page, and the
  // table runs on to page 2.
  std::vector<LRESULT> rowPages;
  for (int row = 1; row <= 14; ++row) {
    const LRESULT top = pageOf("Row " + std::to_string(row) + " top");
    const LRESULT end = pageOf("Row " + std::to_string(row) + " end");
    EXPECT_GT(top, 0) << row;
    EXPECT_EQ(top, end) << "row " << row << " is cut between pages";
    rowPages.push_back(top);
  }
  EXPECT_EQ(rowPages.front(), 1);
  EXPECT_EQ(rowPages.back(), 2) << "the table goes on on page 2";
  RECT r;
  GetClientRect(control, &r);
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  const RECT all{0, 0, r.right - r.left - 20, r.bottom - r.top};
  SendMessageA(control, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  // Blue column text on both halves, where each ends, and the red text
  // after it.
  struct Columns {
    int leftTop = -1, leftBottom = -1, rightBottom = -1, redTop = -1;
  };
  const LONG middle = (all.left + all.right) / 2;
  auto columnsOf = [&](const Pixels& p) {
    Columns c;
    for (LONG y = all.top; y < all.bottom; ++y) {
      if (p.Count(RECT{all.left, y, middle, y + 1}, 0x0000A0) > 0)
        c.leftBottom = int(y), c.leftTop = c.leftTop < 0 ? int(y) : c.leftTop;
      if (p.Count(RECT{middle, y, all.right, y + 1}, 0x0000A0) > 0) c.rightBottom = int(y);
      if (c.redTop < 0 && p.Count(RECT{all.left, y, all.right, y + 1}, 0xA00000) > 0) c.redTop = int(y);
    }
    return c;
  };
  // The view comes back from the table on page 2 by a scroll it paints in
  // its own time: a picture half drawn has blue but not all of it.
  const Pixels top = CaptureWhen(r, [&](const Pixels& p) {
    const Columns c = columnsOf(p);
    return p.Count(all, 0x0000A0) > 50 && c.leftBottom > 0 && c.rightBottom > 0 &&
           std::abs(c.leftBottom - c.rightBottom) <= 24 && c.leftBottom - c.leftTop > 48 &&
           c.redTop > std::max(c.leftBottom, c.rightBottom);
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_columns.png"), top));
  const Columns columns = columnsOf(top);
  const int leftBottom = columns.leftBottom, rightBottom = columns.rightBottom;
  ASSERT_GT(leftBottom, 0) << "the first column";
  ASSERT_GT(rightBottom, 0) << "the second column";
  EXPECT_LE(std::abs(leftBottom - rightBottom), 24) << "balanced";
  EXPECT_GT(leftBottom - columns.leftTop, 48) << "several lines in each";
  EXPECT_GT(columns.redTop, std::max(leftBottom, rightBottom)) << "the text after the columns under both";
  // The joint of pages 1 and 2: the last row of page 1, then the moved row.
  const LRESULT count = Drive(frame, 1, 'P', "?") >> 16;
  ASSERT_GE(count, 2);
  SendMessageA(control, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 90 / count), 0);
  // The row that begins page 2 is closed at its top by the grid, as the
  // first row of the table is on page 1: a line as long as the table's.
  auto firstGreenOf = [&all](const Pixels& p) {
    for (LONG y = all.top; y < all.bottom; ++y)
      if (p.Count(RECT{all.left, y, all.right, y + 1}, 0x008000) > 0) return y;
    return LONG(-1);
  };
  // Page 1's top has green rows too: the picture counts once the scroll
  // changed it, with the rows and the edge over the first.
  const Pixels joint = CaptureWhen(r, [&](const Pixels& p) {
    const LONG g = firstGreenOf(p);
    return !SameButTheCaret(p, top) && p.Count(all, 0x008000) > 50 && g > 8 &&
           LineAlong(p, RECT{all.left, g - 8, all.right, g}, 0x000000, true) >= 400;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_movedrow.png"), joint));
  EXPECT_GT(joint.Count(all, 0x008000), 50) << "rows on view";
  const LONG firstGreen = firstGreenOf(joint);
  ASSERT_GT(firstGreen, 8);
  EXPECT_GE(LineAlong(joint, RECT{all.left, firstGreen - 8, all.right, firstGreen}, 0x000000, true), 400)
      << "the moved row's top edge";
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  DeleteFileA(file.c_str());
}

// What the drag tests share: the view's control and where it stands on the
// screen, the screen's pixels per inch, the mouse as posted messages, the
// sizing handles on a picture of the control, and the close that saves.

// The control's client area in screen coordinates.
RECT ClientOnScreen(HWND control) {
  RECT r;
  GetClientRect(control, &r);
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

void PostMouse(HWND control, UINT msg, WPARAM keys, POINT at) {
  PostMessageA(control, msg, keys, MAKELPARAM(at.x, at.y));
}

// A press at the path's first point, moves through the others with the
// button down, and the release at the last.
void DragAlong(HWND control, const std::vector<POINT>& path) {
  if (path.empty()) return;
  PostMouse(control, WM_LBUTTONDOWN, MK_LBUTTON, path.front());
  for (size_t k = 1; k < path.size(); ++k) PostMouse(control, WM_MOUSEMOVE, MK_LBUTTON, path[k]);
  PostMouse(control, WM_LBUTTONUP, 0, path.back());
}

// A drag from one point to another by way of the middle between them.
void DragFromTo(HWND control, POINT from, POINT to) {
  DragAlong(control, {from, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, to});
}

// The centres of the sizing handles on the picture: black squares of `size`
// pixels with at most `around` more black pixels in the ring of `ring`
// pixels about them (a line through a handle adds a few).
std::vector<POINT> FindHandles(const Pixels& p, const RECT& all, int size, int ring, int around) {
  std::vector<POINT> found;
  for (LONG y = all.top + 1; y + size + 1 < all.bottom; ++y)
    for (LONG x = all.left + 1; x + size + 1 < all.right; ++x) {
      if (p.At(int(x), int(y)) != 0x000000) continue;
      if (p.Count(RECT{x, y, x + size, y + size}, 0x000000) != size * size) continue;
      if (p.Count(RECT{x - ring, y - ring, x + size + ring, y + size + ring}, 0x000000) > size * size + around)
        continue;
      found.push_back(POINT{x + size / 2, y + size / 2});
    }
  return found;
}

// A handle's size on the screen: 100 twips, at least 3 pixels.
int HandleSize(int dpi) { return std::max(3, MulDiv(100, dpi, 1440)); }

POINT Leftmost(const std::vector<POINT>& v) {
  POINT best{LONG_MAX, 0};
  for (POINT q : v)
    if (q.x < best.x) best = q;
  return best;
}

POINT Rightmost(const std::vector<POINT>& v) {
  POINT best{LONG_MIN, 0};
  for (POINT q : v)
    if (q.x > best.x) best = q;
  return best;
}

// Saves (640), closes the view and gives the saved file's text.
std::string SaveCloseAndRead(HWND frame, HWND control, ChildGuard& child, const std::string& file) {
  PostMessageA(control, WM_COMMAND, WRX_CMD_SAVE, 0);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 20000), WAIT_OBJECT_0);
  return ReadAll(file);
}

// An editing view laid out for paper of a document, shown as pages (674)
// once painted: its frame, null when it did not come up, and its control.
HWND OpenPageView(ChildGuard& child, const std::string& file, int width, int height, HWND* control) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  HWND frame = StartView(child, "wrxview.exe --edit --print --size " + size + " \"" + file + "\"", width, height);
  *control = frame ? GetWindow(frame, GW_CHILD) : nullptr;
  if (frame && !*control) ADD_FAILURE() << "the view has no control";
  if (!*control || !Painted(*control)) return nullptr;
  SendMessageA(*control, WM_COMMAND, WRX_CMD_PAGEMODE, 0);
  return frame;
}

// A page's first paragraph, a drawing object anchored to the next one and
// six body paragraphs, "Body paragraph N" and `words`.
std::string ObjectDocument(const std::string& object, const std::string& words) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\pard First paragraph of the page.\\par"
                    "\\pard{\\do\\dobxmargin\\dobypara" + object + "}";
  for (int i = 1; i <= 6; ++i) rtf += "\\pard Body paragraph " + std::to_string(i) + " " + words + "\\par";
  return rtf + "}";
}

// The document and the backup a save leaves beside it.
void RemoveWithBackup(const std::string& file) {
  DeleteFileA(file.c_str());
  DeleteFileA((file.substr(0, file.size() - 4) + ".BU").c_str());
}

// The mouse as a user moves it, by posted messages: a drag across the first
// words selects them (Cut takes them away), a drag of the ruler's left-indent
// marker moves the paragraph's left edge an inch right with its first line
// staying, and a drag of its stop moves the stop to the grid.
TEST(WrxViewTest, MouseDragsSelectTextAndMoveRulerMarkers) {
  const std::string file = TempDocument(
      "wrxdrag_",
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\li720\\tx2880\\f0\\fs28 Dragged words stay here.\\tab end\\par}");
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND frame = StartView(child, "wrxview.exe --edit --ruler --size 600x260 \"" + file + "\"", 600, 260);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  ASSERT_TRUE(Painted(control));
  const RECT r = ClientOnScreen(control);
  const int width = r.right - r.left;
  const int dpi = ScreenDpi();
  // The ruler is the grey band at the top; the text's page starts below it,
  // where the first white is.
  auto rulerBottomOf = [width](const Pixels& p) {
    int y = 0;
    while (y < p.height && p.At(width - 25, y) != 0xFFFFFF) ++y;
    return y;
  };
  // The page white under the ruler as well: a window not yet painted is
  // black there, which passed for its text.
  const Pixels before = CaptureWhen(r, [&](const Pixels& p) {
    const int bottom = rulerBottomOf(p);
    return p.Count(RECT{0, 0, width - 20, 4}, 0xC0C0C0) > 100 && p.Count(RECT{0, 30, width, p.height}, 0) > 50 &&
           bottom > 8 && bottom < 80;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_drag_before.png"), before));
  const int rulerBottom = rulerBottomOf(before);
  ASSERT_GT(rulerBottom, 8);
  ASSERT_LT(rulerBottom, 80);
  const int markerY = rulerBottom * 3 / 4;

  // Across "Dragged" and into the next word, on the first line of text.
  const int textY = rulerBottom + 10, textX = dpi / 2 + 1;
  DragAlong(control, {{textX, textY}, {textX + 30, textY + 2}, {textX + 80, textY}});
  // Whatever the highlight's colours, most of the words' box changes.
  const RECT selected{textX + 5, rulerBottom + 2, textX + 75, rulerBottom + 20};
  auto changed = [&](const Pixels& p) {
    int n = 0;
    for (int y = selected.top; y < selected.bottom; ++y)
      for (int x = selected.left; x < selected.right; ++x) n += p.At(x, y) != before.At(x, y);
    return n;
  };
  const int area = (selected.right - selected.left) * (selected.bottom - selected.top);
  const Pixels highlight = CaptureWhen(r, [&](const Pixels& p) { return changed(p) > area / 2; });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_drag_select.png"), highlight));
  EXPECT_GT(changed(highlight), area / 2) << "the dragged-over words show highlighted";
  PostMessageA(control, WM_COMMAND, WRX_CMD_CUT, 0);  // Cut

  // The left-indent marker half an inch in, dragged another half inch; the
  // stop at two inches, dragged a third of an inch.
  DragAlong(control, {{dpi / 2 + 1, markerY}, {dpi / 2 + 1 + dpi / 4, markerY + 40}, {dpi + 1, markerY + 40}});
  DragAlong(control, {{2 * dpi, markerY}, {2 * dpi + dpi / 6, markerY}, {2 * dpi + dpi / 3, markerY}});
  // The left-indent triangle now at one inch, none left at half an inch.
  const RECT movedMarker{dpi + 1, rulerBottom / 2 + 2, dpi + 4, rulerBottom - 2};
  const RECT oldMarker{dpi / 2 + 1, rulerBottom / 2 + 2, dpi / 2 + 4, rulerBottom - 2};
  const Pixels after =
      CaptureWhen(r, [&](const Pixels& p) { return p.Count(movedMarker, 0) > 3 && p.Count(oldMarker, 0) == 0; });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_drag_after.png"), after));
  EXPECT_GT(after.Count(movedMarker, 0), 3) << "the marker shows where it was dragged";
  EXPECT_EQ(after.Count(oldMarker, 0), 0);

  const std::string saved = SaveCloseAndRead(frame, control, child, file);
  EXPECT_EQ(saved.find("Dragged"), std::string::npos) << saved;
  EXPECT_NE(saved.find("stay here."), std::string::npos) << saved;
  EXPECT_NE(saved.find("\\li1440"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\\fi-720"), std::string::npos) << "the first line stayed: " << saved;
  const int moved = 2880 + MulDiv(dpi / 3, 1440, dpi);
  const int grid = (moved + 45) / 90 * 90;
  const std::vector<int> stops = TabPositions(saved);
  EXPECT_EQ(stops, std::vector<int>{grid}) << saved;
  RemoveWithBackup(file);
}

// The \cellxN and \trleftN values of an RTF text, in order.
std::vector<int> WordValues(const std::string& rtf, const std::string& word) {
  std::vector<int> at;
  for (size_t i = rtf.find(word); i != std::string::npos; i = rtf.find(word, i + word.size()))
    at.push_back(atoi(rtf.c_str() + i + word.size()));
  return at;
}

// A table's borders dragged with the mouse in page mode, by posted messages: a column
// border moves in both rows, a drag that would leave a cell narrower than a
// quarter inch changes nothing, and the table's left edge moves in while its
// right edge stays.
TEST(WrxViewTest, MouseDragsMoveTableBorders) {
  const std::string row =
      "\\trowd\\trgaph60\\trleft0\\clbrdrl\\brdrs\\clbrdrr\\brdrs\\cellx2000\\clbrdrl\\brdrs\\clbrdrr\\brdrs\\cellx4000"
      "\\clbrdrl\\brdrs\\clbrdrr\\brdrs\\cellx6000";
  const std::string file = TempDocument(
      "wrxtable_", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\pard Above the table.\\par" + row +
                       "\\pard\\intbl one\\cell two\\cell three\\cell\\row" + row +
                       "\\pard\\intbl four\\cell five\\cell six\\cell\\row\\pard Below the table.\\par}");
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND control = nullptr;
  HWND frame = OpenPageView(child, file, 640, 300, &control);  // in page mode cells stand side by side
  ASSERT_NE(frame, nullptr);
  const RECT r = ClientOnScreen(control);
  const RECT all{0, 0, r.right - r.left - 20, r.bottom - r.top};
  const int dpi = ScreenDpi();
  // The cells' sides are the tall black columns; the one nearest 2000 twips
  // right of the leftmost is the first column border.
  auto sides = [&all](const Pixels& p) {
    std::vector<int> xs;
    for (LONG x = all.left; x < all.right; ++x)
      if (LongestColumn(p, RECT{x, all.top, x + 1, all.bottom}, 0x000000) >= 24) xs.push_back(int(x));
    return xs;
  };
  auto borderOf = [dpi](const std::vector<int>& xs) {
    int border = -1;
    for (int x : xs)
      if (std::abs(x - xs.front() - MulDiv(2000, dpi, 1440)) <= 4) border = x;
    return border;
  };
  // The table's sides with the border 2000 twips in: a picture caught
  // mid-paint may show some of them.
  const Pixels before = CaptureWhen(r, [&](const Pixels& p) {
    const std::vector<int> xs = sides(p);
    return xs.size() >= 4 && borderOf(xs) >= 0;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_table_before.png"), before));
  const std::vector<int> xs = sides(before);
  ASSERT_GE(xs.size(), 4u);
  const int leftEdge = xs.front();
  const int border = borderOf(xs);
  ASSERT_GE(border, 0) << "a border 2000 twips in";
  int top = 0;
  while (top < before.height && before.At(border, top) != 0x000000) ++top;
  const int y = top + 8;
  // The pointer rests on the border first, as a user's does.
  auto drag = [&](int from, int to) {
    PostMouse(control, WM_MOUSEMOVE, 0, POINT{from, y});
    DragFromTo(control, POINT{from, y}, POINT{to, y + 6});
  };
  // Half an inch right: the border stands there in both rows.
  const int moved = border + dpi / 2;
  drag(border, moved);
  auto tall = [&](const Pixels& p, int x) { return LongestColumn(p, RECT{x - 1, all.top, x + 2, all.bottom}, 0) >= 24; };
  const Pixels after = CaptureWhen(r, [&](const Pixels& p) { return tall(p, moved) && !tall(p, border); });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_table_dragged.png"), after));
  EXPECT_TRUE(tall(after, moved)) << "the border where it was dropped";
  EXPECT_FALSE(tall(after, border)) << "and none where it was";
  // The next cell is now 1280 twips wide: taking 1080 of them is refused.
  drag(moved, moved + MulDiv(1080, dpi, 1440));
  // The left edge a quarter inch in.
  drag(leftEdge, leftEdge + dpi / 4);
  const Pixels edge = CaptureWhen(r, [&](const Pixels& p) { return tall(p, leftEdge + dpi / 4) && !tall(p, leftEdge); });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_table_edge.png"), edge));
  const std::string saved = SaveCloseAndRead(frame, control, child, file);
  const int d = MulDiv(dpi / 2, 1440, dpi), in = MulDiv(dpi / 4, 1440, dpi);
  // After the column drag: 2000 + d, 2000 - d, 2000; then each cell loses its
  // share of the quarter inch, the last one the remainder.
  const int a = 2000 + d, b = 2000 - d, c = 2000;
  const int cutA = in * a / 6000, cutB = in * b / 6000;
  const std::vector<int> cells = {in + a - cutA, in + a - cutA + b - cutB, 6000};
  const std::vector<int> cellx = WordValues(saved, "\\cellx"), trleft = WordValues(saved, "\\trleft");
  ASSERT_FALSE(cellx.empty()) << saved;
  EXPECT_EQ(cellx.size(), 3 * trleft.size()) << saved;
  for (size_t k = 0; k < cellx.size(); ++k) EXPECT_EQ(cellx[k], cells[k % 3]) << "cell " << k << ": " << saved;
  for (int left : trleft) EXPECT_EQ(left, in) << "every row moved in: " << saved;
  (void)c;
  RemoveWithBackup(file);
}

// A red 24-bit picture of 96 by 48 pixels as an RTF \dibitmap group, an inch
// wide and half an inch high.
std::string RedPictureRtf() {
  std::string dib(40 + 96 * 3 * 48, '\0');
  auto put = [&dib](size_t at, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) dib[at + size_t(k)] = char((v >> (8 * k)) & 0xFF);
  };
  put(0, 40, 4), put(4, 96, 4), put(8, 48, 4), put(12, 1, 2), put(14, 24, 2);
  for (size_t k = 40; k + 2 < dib.size(); k += 3) dib[k + 2] = char(0xFF);
  std::string hex;
  for (char c : dib) {
    char two[3];
    snprintf(two, sizeof two, "%02x", unsigned(uint8_t(c)));
    hex += two;
  }
  return "{\\pict\\dibitmap0\\picw96\\pich48\\picwgoal1440\\pichgoal720 " + hex + "}";
}

// A click on a picture shows its four sizing handles; its right handle,
// dragged by posted mouse messages past the picture's left edge, leaves the
// picture 120 twips wide, and the saved document says so.
TEST(WrxViewTest, APictureHandleDraggedPastItsEdgeLeavesTheSmallestPicture) {
  const std::string file = TempDocument(
      "wrxpict_", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\pard Before " + RedPictureRtf() + " after\\par}");
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND frame = StartView(child, "wrxview.exe --edit --size 600x260 \"" + file + "\"", 600, 260);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  ASSERT_TRUE(Painted(control));
  const RECT r = ClientOnScreen(control);
  const RECT all{0, 0, r.right - r.left - 20, r.bottom - r.top};
  // The picture's extent: its red pixels.
  auto redBox = [&all](const Pixels& p) {
    RECT box{all.right, all.bottom, all.left, all.top};
    for (LONG y = all.top; y < all.bottom; ++y)
      for (LONG x = all.left; x < all.right; ++x)
        if (p.At(int(x), int(y)) == 0xFF0000)
          box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1),
          box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
    return box;
  };
  const Pixels before = CaptureWhen(r, [&](const Pixels& p) { return p.Count(all, 0xFF0000) > 1000; });
  const RECT pict = redBox(before);
  ASSERT_GT(pict.right - pict.left, 60) << "an inch wide";
  const int cy = int(pict.top + pict.bottom) / 2;
  DragAlong(control, {{int(pict.left + pict.right) / 2, cy}});  // a click
  // Its handles: black squares at the middles of its sides.
  const RECT rightHandle{pict.right - 2, cy - 2, pict.right + 2, cy + 2};
  const RECT leftHandle{pict.left - 3, cy - 2, pict.left + 1, cy + 2};
  const Pixels handles = CaptureWhen(r, [&](const Pixels& p) {
    return p.Count(rightHandle, 0x000000) >= 12 && p.Count(leftHandle, 0x000000) >= 6;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_picture_handles.png"), handles));
  EXPECT_GE(handles.Count(rightHandle, 0x000000), 12) << "the right handle";
  EXPECT_GE(handles.Count(leftHandle, 0x000000), 6) << "the left one";
  // The right handle dragged to the left, well past the left edge.
  const int from = int(pict.right), to = int(pict.left) - 40;
  DragAlong(control, {{from, cy}, {(from + to) / 2, cy}, {to, cy + 5}});
  const Pixels after = CaptureWhen(r, [&](const Pixels& p) {
    const RECT b = redBox(p);
    return p.Count(all, 0xFF0000) > 0 && b.right - b.left <= 10 && b.right - b.left >= 6;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_picture_sized.png"), after));
  const RECT small = redBox(after);
  EXPECT_LE(small.right - small.left, 10) << "a sliver of 120 twips";
  EXPECT_GE(small.right - small.left, 6);
  const std::string saved = SaveCloseAndRead(frame, control, child, file);
  EXPECT_NE(saved.find("\\picwgoal120"), std::string::npos) << saved.substr(0, 600);
  EXPECT_NE(saved.find("\\pichgoal720"), std::string::npos) << "the height stays: " << saved.substr(0, 600);
  RemoveWithBackup(file);
}

// In page mode the text box holding the cursor shows its handles and edges:
// its right handle dragged by posted mouse messages widens it half an inch,
// its top edge dragged moves it half an inch right, and the saved document
// has the box at its new place and size.
TEST(WrxViewTest, ATextBoxIsSizedAndMovedByItsHandlesAndEdges) {
  const std::string file = TempDocument(
      "wrxbox_", ObjectDocument("\\dptxbx\\dptxbxmar60{\\dptxbxtext\\pard Boxed text\\par}\\dpx1440\\dpy0\\dpxsize2880"
                                "\\dpysize1000",
                                "beside and below."));
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND control = nullptr;
  HWND frame = OpenPageView(child, file, 700, 420, &control);
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(Drive(frame, 1, 'F', "Boxed text") & 0xFFFF, 1) << "the cursor in the box";
  const RECT r = ClientOnScreen(control);
  const RECT all{0, 0, r.right - r.left - 20, r.bottom - r.top};
  const int dpi = ScreenDpi();
  // The handles are small black squares standing alone: the leftmost is the
  // left handle, the rightmost the right one (the box has no outline or
  // fill, which would join them).
  const int hs = HandleSize(dpi);
  auto handles = [&all, hs](const Pixels& p) { return FindHandles(p, all, hs, 1, 2); };
  // Handles two inches apart: a picture caught mid-paint may show some.
  const Pixels before = CaptureWhen(r, [&](const Pixels& p) {
    const std::vector<POINT> h = handles(p);
    return h.size() >= 3 && std::abs(Rightmost(h).x - Leftmost(h).x - MulDiv(2880, dpi, 1440)) <= 4;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_box_handles.png"), before));
  const std::vector<POINT> first = handles(before);
  ASSERT_GE(first.size(), 3u) << "the box's handles";
  const POINT left = Leftmost(first), right = Rightmost(first);
  EXPECT_NEAR(right.x - left.x, MulDiv(2880, dpi, 1440), 4) << "two inches apart";
  const int half = dpi / 2;
  auto drag = [&](int x, int y, int dx, int dy) { DragAlong(control, {{x, y}, {x + dx / 2, y + dy / 2}, {x + dx, y + dy}}); };
  // The right handle half an inch right: the box is wider, its left stays.
  drag(int(right.x), int(right.y), half, 0);
  const Pixels wider = CaptureWhen(r, [&](const Pixels& p) {
    const std::vector<POINT> h = handles(p);
    // Both sides where they belong: a picture caught mid-paint has some
    // handles old and some new.
    return !h.empty() && std::abs(Rightmost(h).x - (right.x + half)) <= 2 && std::abs(Leftmost(h).x - left.x) <= 2;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_box_wider.png"), wider));
  EXPECT_NEAR(Rightmost(handles(wider)).x, right.x + half, 2) << "the right side half an inch further";
  EXPECT_NEAR(Leftmost(handles(wider)).x, left.x, 2) << "the left side where it was";
  // The left edge, below its handle, half an inch right: the box moves.
  drag(int(left.x), int(left.y) + 3 * hs, half, 0);
  const Pixels moved = CaptureWhen(r, [&](const Pixels& p) {
    const std::vector<POINT> h = handles(p);
    return !h.empty() && std::abs(Leftmost(h).x - (left.x + half)) <= 2 &&
           std::abs(Rightmost(h).x - (right.x + 2 * half)) <= 2;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_box_moved.png"), moved));
  EXPECT_NEAR(Leftmost(handles(moved)).x, left.x + half, 2) << "moved half an inch right";
  EXPECT_NEAR(Rightmost(handles(moved)).x, right.x + 2 * half, 2) << "keeping its new width";
  const std::string saved = SaveCloseAndRead(frame, control, child, file);
  const int step = MulDiv(half, 1440, dpi);
  EXPECT_NE(saved.find("\\dpx" + std::to_string(1440 + step) + "\\"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\\dpxsize" + std::to_string(2880 + step) + "\\"), std::string::npos) << saved;
  RemoveWithBackup(file);
}

// A line object holding the cursor shows a handle at each end; its right end
// dragged down and right by posted mouse messages makes a falling line, and
// the saved document has the new end points. Its body dragged shows the
// line on its way (not a box) and moves it; Delete asks and takes it away.
TEST(WrxViewTest, ALineObjectIsDraggedByItsEndAndBodyAndDeleted) {
  const std::string file = TempDocument(
      "wrxline_", ObjectDocument("\\dpline\\dpptx0\\dppty0\\dpptx1440\\dppty0\\dpx4320\\dpy200\\dpxsize1440\\dpysize0"
                                 "\\dplinesolid\\dplinew20",
                                 "below."));
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND control = nullptr;
  HWND frame = OpenPageView(child, file, 700, 420, &control);
  ASSERT_NE(frame, nullptr);
  SendMessageA(control, WM_COMMAND, WRX_CMD_FILEBEGIN, 0);  // the document's start
  SendMessageA(control, WM_COMMAND, WRX_CMD_DOWN, 0);       // down onto the line's own paragraph
  const RECT r = ClientOnScreen(control);
  const RECT all{0, 0, r.right - r.left - 20, r.bottom - r.top};
  const int dpi = ScreenDpi();
  const int hs = HandleSize(dpi);
  // A handle sits on the line: little black around it but the line.
  auto handles = [&all, hs](const Pixels& p) { return FindHandles(p, all, hs, 2, 8); };
  // Both ends an inch apart and level: the line and its handles come in
  // paints of their own.
  const Pixels before = CaptureWhen(r, [&](const Pixels& p) {
    const std::vector<POINT> h = handles(p);
    return h.size() == 2 && std::abs(std::abs(h[1].x - h[0].x) - dpi) <= 3 && std::abs(h[1].y - h[0].y) <= 1;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_line_handles.png"), before));
  const std::vector<POINT> ends = handles(before);
  ASSERT_EQ(ends.size(), 2u) << "a handle at each end";
  const POINT left = ends[0].x < ends[1].x ? ends[0] : ends[1], right = ends[0].x < ends[1].x ? ends[1] : ends[0];
  EXPECT_NEAR(right.x - left.x, dpi, 3) << "an inch long";
  EXPECT_NEAR(right.y, left.y, 1) << "level";
  const int half = dpi / 2;
  DragFromTo(control, right, POINT{right.x + half, right.y + half});
  const Pixels after = CaptureWhen(r, [&](const Pixels& p) {
    const std::vector<POINT> h = handles(p);
    return h.size() == 2 && std::abs(std::max(h[0].y, h[1].y) - (left.y + half)) <= 2;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_line_dragged.png"), after));
  SendMessageA(control, WM_COMMAND, WRX_CMD_SAVE, 0);
  std::string saved = ReadAll(file);
  const int step = MulDiv(half, 1440, dpi);
  EXPECT_NE(saved.find("\\dpline\\dpptx0\\dppty0\\dpptx" + std::to_string(1440 + step) + "\\dppty" +
                       std::to_string(step) + "\\"),
            std::string::npos)
      << saved;

  // The falling line's body pressed at its middle and held half an inch to
  // the right: the line shows where it would go, not the box around it.
  const POINT tip{right.x + half, right.y + half};
  const POINT middle{(left.x + tip.x) / 2, (left.y + tip.y) / 2};
  PostMouse(control, WM_LBUTTONDOWN, MK_LBUTTON, middle);
  PostMouse(control, WM_MOUSEMOVE, MK_LBUTTON, POINT{middle.x + half / 2, middle.y + 2});
  PostMouse(control, WM_MOUSEMOVE, MK_LBUTTON, POINT{middle.x + half, middle.y});
  // Points along the moved line (the band is dotted: each point looks a
  // little way round), and the corners of the box around it.
  auto along = [&](const Pixels& p) {
    int inked = 0;
    for (int k = 1; k < 10; ++k) {
      const int x = int(left.x + half + (tip.x - left.x) * k / 10), y = int(left.y + (tip.y - left.y) * k / 10);
      inked += p.Count(RECT{x - 2, y - 2, x + 3, y + 3}, 0x000000) > 0;
    }
    return inked;
  };
  const RECT corners[2] = {{tip.x + half - 1, left.y - 1, tip.x + half + 2, left.y + 2},
                           {left.x + half - 1, tip.y - 1, left.x + half + 2, tip.y + 2}};
  // The line where it would go, and the box that must not come: a band
  // drawn first as a line and then boxed would pass a wait for the line.
  const Pixels band = CaptureWhen(r, [&](const Pixels& p) {
    return along(p) >= 8 && p.Count(corners[0], 0x000000) == 0 && p.Count(corners[1], 0x000000) == 0;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_line_body_band.png"), band));
  EXPECT_GE(along(band), 8) << "the line drawn where it would go";
  for (const RECT& c : corners) EXPECT_EQ(band.Count(c, 0x000000), 0) << "no box: " << c.left << "," << c.top;
  PostMouse(control, WM_LBUTTONUP, 0, POINT{middle.x + half, middle.y});
  const Pixels moved = CaptureWhen(r, [&](const Pixels& p) {
    const std::vector<POINT> h = handles(p);
    return h.size() == 2 && std::abs(std::min(h[0].x, h[1].x) - (left.x + half)) <= 2;
  });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_line_body_moved.png"), moved));
  SendMessageA(control, WM_COMMAND, WRX_CMD_SAVE, 0);
  saved = ReadAll(file);
  EXPECT_NE(saved.find("\\dpx" + std::to_string(4320 + step) + "\\"), std::string::npos) << "moved: " << saved;

  // Delete with the line holding the cursor asks, and Yes takes it away.
  PostMessageA(control, WM_KEYDOWN, VK_DELETE, 1);
  PostMessageA(control, WM_KEYUP, VK_DELETE, LPARAM(0xC0000001));
  HWND question = testwin::WaitForWindowOf(child.pi.dwProcessId, "#32770");
  ASSERT_NE(question, nullptr) << "Delete asks first";
  char text[80] = "";
  GetDlgItemTextA(question, 0xFFFF, text, sizeof text);
  EXPECT_STREQ(text, "Delete current drawing object?");
  {
    RECT box;
    GetWindowRect(question, &box);
    EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_line_delete_question.png"), CaptureScreen(box)));
  }
  PostMessageA(question, WM_COMMAND, IDYES, 0);
  for (int tries = 0; tries < 600 && IsWindow(question); ++tries) Sleep(50);
  const Pixels gone = CaptureWhen(r, [&](const Pixels& p) { return handles(p).empty(); });
  EXPECT_TRUE(SavePng(ScreenshotPath("wrxview_line_deleted.png"), gone));
  EXPECT_TRUE(handles(gone).empty()) << "no line, no handles";
  saved = SaveCloseAndRead(frame, control, child, file);
  EXPECT_EQ(saved.find("\\dpline"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Body paragraph 1 below."), std::string::npos) << "the text stays: " << saved;
  RemoveWithBackup(file);
}

namespace {

// Ctrl with a letter, typed as a user types it.
void TypeCtrl(char letter) {
  INPUT keys[4] = {};
  for (INPUT& k : keys) k.type = INPUT_KEYBOARD;
  keys[0].ki.wVk = VK_CONTROL;
  keys[1].ki.wVk = WORD(letter);
  keys[2].ki.wVk = WORD(letter), keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
  keys[3].ki.wVk = VK_CONTROL, keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(4, keys, sizeof(INPUT));
}

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE h = GetClipboardData(CF_TEXT))
    if (const char* p = static_cast<const char*>(GlobalLock(h))) {
      text = p;
      GlobalUnlock(h);
    }
  CloseClipboard();
  return text;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+Z cut, copy, paste and undo in the viewer's
// editing window, as in any editor.
TEST(WrxViewTest, CtrlKeysCutCopyPasteAndUndo) {
  const std::string file =
      TempDocument("wrxkeys_", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Alpha beta gamma\\par}");
  ASSERT_FALSE(file.empty());
  ChildGuard child;
  HWND frame = StartView(child, "wrxview.exe --edit --size 560x300 \"" + file + "\"", 560, 300);
  ASSERT_NE(frame, nullptr);
  HWND control = GetWindow(frame, GW_CHILD);
  ASSERT_NE(control, nullptr);
  SetForegroundWindow(frame);
  // The keys go where the system's input goes: a Ctrl pressed before the
  // view is the foreground reaches another window, and its letter alone
  // then types over the selection.
  ASSERT_TRUE(testwin::WaitUntil([frame] { return GetForegroundWindow() == frame; })) << "the view in front";
  ASSERT_TRUE(Painted(control));
  // Saves the document and reads it back until `holds` is true of it.
  auto savedWhen = [&](auto holds) {
    std::string saved;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(50)) {
      SendMessageA(control, WM_COMMAND, WRX_CMD_SAVE, 0);
      saved.clear();
      if (FILE* in = fopen(file.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) saved.append(buffer, n);
        fclose(in);
      }
      if (holds(saved)) break;
    }
    return saved;
  };
  auto clipboardWhen = [](auto holds) {
    std::string text;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(50))
      if (holds(text = ClipboardText())) break;
    return text;
  };
  auto emptyClipboard = [] {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  };
  const std::string words = "Alpha beta gamma";
  emptyClipboard();
  SendMessageA(control, WM_COMMAND, WRX_CMD_SELECTALL, 0);  // everything selected
  TypeCtrl('X');
  EXPECT_NE(clipboardWhen([&](const std::string& t) { return Count(t, words) == 1; }).find(words), std::string::npos)
      << "Ctrl+X cuts to the clipboard";
  std::string saved = savedWhen([&](const std::string& s) { return Count(s, words) == 0; });
  EXPECT_EQ(Count(saved, words), 0u) << "cut from the document";
  TypeCtrl('V');
  saved = savedWhen([&](const std::string& s) { return Count(s, words) == 1; });
  EXPECT_EQ(Count(saved, words), 1u) << "Ctrl+V pastes it back";
  emptyClipboard();
  SendMessageA(control, WM_COMMAND, WRX_CMD_SELECTALL, 0);
  TypeCtrl('C');
  EXPECT_EQ(Count(clipboardWhen([&](const std::string& t) { return Count(t, words) == 1; }), words), 1u)
      << "Ctrl+C copies";
  SendMessageA(control, WM_COMMAND, WRX_CMD_FILEEND, 0);  // to the document's end
  TypeCtrl('V');
  saved = savedWhen([&](const std::string& s) { return Count(s, words) == 2; });
  EXPECT_EQ(Count(saved, words), 2u) << "pasted after it";
  TypeCtrl('Z');
  saved = savedWhen([&](const std::string& s) { return Count(s, words) == 1; });
  EXPECT_EQ(Count(saved, words), 1u) << "Ctrl+Z takes the paste back";
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(child.pi.hProcess, 10000), WAIT_OBJECT_0);
  DeleteFileA(file.c_str());
  DeleteFileA((file.substr(0, file.size() - 4) + ".BU").c_str());
}

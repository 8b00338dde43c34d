// The HTML reader on a real control window under a host that answers picture
// requests from files beside the page: what the page shows, links followed,
// in-page jumps, forms submitted, and reads that fail cleanly.
#include "wrx/html/html.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "wrx/html/html_parser.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"
#include "wrx/wrx_block.h"

namespace {

struct HostRecord {
  std::vector<std::pair<UINT, std::string>> texts;  // 3274, 3279, 3280, and 2726's code
  std::vector<LPARAM> submits, pictures;
  std::vector<WPARAM> closings;  // 2724
  // Prefix HostProc puts in front of each picture name, joined with no separator added; SetUp sets
  // it to the temp directory's path.
  std::string pictureDirectory;
};
HostRecord g_record;
// Text of every error box the reader raises through g_htmlHooks.errorBox as installed in Host;
// SetUp empties it before each test.
std::vector<std::string> g_boxes;

// Records the reader's notices in g_record and answers picture lookups. WRXN_LINK is answered with
// 1 and the other recorded notices with 0; the link test sees that 1 come back out of
// HtmlNotifyProc.
LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case HTML_TITLE:
    case HTML_BASE:
    case HTML_ANCHOR: g_record.texts.push_back({message, reinterpret_cast<const char*>(lParam)}); return 0;
    case WRXN_LINK: {
      g_record.texts.push_back({message, reinterpret_cast<WrxLinkRec*>(lParam)->code});
      return 1;
    }
    case HTML_SUBMIT: g_record.submits.push_back(lParam); return 0;
    case WRXN_CLOSING: g_record.closings.push_back(wParam); return 0;
    case HTML_PICTURE_IN: g_record.pictures.push_back(lParam); return 0;
    // The reader hands over a writable name buffer: the name is replaced in place by the full
    // path, and the return value tells which decoder to use.
    case HTML_PICTURE: {
      // Pictures come from files beside the page, by their extension.
      char* name = reinterpret_cast<char*>(lParam);
      const std::string n = name;
      const std::string full = g_record.pictureDirectory + n;
      // A joined path that would not fit MAX_PATH leaves the buffer as it was and returns 0; the
      // copy below takes the buffer to hold MAX_PATH bytes.
      if (full.size() >= MAX_PATH) return 0;
      std::strcpy(name, full.c_str());
      // Only the last four characters count, and at least one must come before them: "a.jpg"
      // becomes the directory plus "a.jpg" and HTML_PICT_JPEG, while "none.png" falls to
      // HTML_PICT_NONE, which is why the page's "[none]" alt text shows.
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".jpg") == 0) return HTML_PICT_JPEG;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".tif") == 0) return HTML_PICT_TIFF;
      return HTML_PICT_NONE;
    }
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// The static initialiser runs once per process, so the window classes, HtmlInit and the hooks are
// set up by whichever test asks first, and every control after that shares this one host window.
HWND Host() {
  static HWND host = [] {
    WNDCLASSA c = {};
    c.lpfnWndProc = HostProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "HtmlReaderTestHost";
    c.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    RegisterClassA(&c);
    RegisterWrxClass(GetModuleHandleA(nullptr));
    HtmlInit(GetModuleHandleA(nullptr));
    // Error boxes become entries in g_boxes instead of dialogs, and debug lines are dropped; tests
    // that want either swap these hooks and put them back afterwards.
    g_htmlHooks.errorBox = [](HWND, const char* text, const char*) { g_boxes.push_back(text); };
    g_htmlHooks.debugLine = [](const char*) {};
    return CreateWindowA("HtmlReaderTestHost", "HTML reader", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 660, 520, nullptr,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
  }();
  return host;
}

// A small RGB TIFF of red, green and blue bands, uncompressed unless told.
std::string BandsTiff(uint32_t compression = 1) {
  // Band index x / 8 gives columns 0 to 7 red, 8 to 15 green and 16 to 23 blue, three bytes per
  // pixel.
  const uint32_t w = 24, h = 12;
  std::string pixels;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const int band = x / 8;
      pixels += char(band == 0 ? 255 : 0);
      pixels += char(band == 1 ? 255 : 0);
      pixels += char(band == 2 ? 255 : 0);
    }
  auto le16 = [](uint32_t v) { return std::string{char(v), char(v >> 8)}; };
  auto le32 = [&](uint32_t v) { return le16(v) + le16(v >> 16); };
  // Layout: an 8-byte little-endian header, 864 bytes of pixels (24 × 12 × 3), the three 16-bit
  // sample sizes at 872, then the directory at 878.
  const uint32_t bitsAt = 8 + uint32_t(pixels.size());
  const uint32_t directory = bitsAt + 6;
  std::string out = "II" + le16(42) + le32(directory) + pixels + le16(8) + le16(8) + le16(8);
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  } entries[] = {{256, 4, 1, w}, {257, 4, 1, h}, {258, 3, 3, bitsAt}, {259, 3, 1, compression},
                 {262, 3, 1, 2}, {273, 4, 1, 8}, {277, 3, 1, 3},      {279, 4, 1, uint32_t(pixels.size())}};
  // An entry count of 8, eight 12-byte entries and a zero next-directory offset make the whole
  // file 878 + 2 + 96 + 4 = 980 bytes.
  out += le16(8);
  for (const Entry& e : entries) out += le16(e.tag) + le16(e.type) + le32(e.count) + le32(e.value);
  return out + le32(0);
}

// What the screen shows of a window (the control draws on the screen, not
// into a print context), on top of every other window while it is read.
bool SaveScreenOf(HWND window, const std::string& path) {
  // Topmost while the screen is read, so no other window covers what is captured; afterwards
  // topmost is cleared rather than the earlier order restored.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  const bool saved = testwin::SaveScreenBitmap(window, path);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return saved;
}

class HtmlReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The globals outlive each test, so the record and the box list are reset first.
    g_record = HostRecord();
    g_boxes.clear();
    g_record.pictureDirectory = dir_.path();
    // Both pictures the page names are written beside page.html; without them the reader would
    // show alt text instead.
    ASSERT_TRUE(dir_.Write("b.tif", BandsTiff()));
    ASSERT_TRUE(dir_.Write("a.jpg", testfs::ReadWholeFile(PELMORA_HTML_CORPUS "/jpeg/color_420_rst.jpg")));
  }
  void TearDown() override {
    // Tests that destroy the control themselves set control_ to null so this is skipped; the
    // modified flag is cleared so CloseWrx is handed an unmodified text.
    if (control_ && IsWindow(control_)) {
      SetWrxModify(control_, 0);
      CloseWrx(control_, 0);
    }
  }

  // Builds a read-only, word-wrapping, vertically scrolling control of 640 by 480 in the shared
  // host, with the argument record zeroed so unset fields are 0. With attach false the reader is
  // left off, which the failing-read test needs for its first call.
  HWND Control(bool attach = true) {
    WrxArgList a;
    std::memset(&a, 0, sizeof a);
    a.width = 640;
    a.height = 480;
    a.initialLine = 1;
    a.inputKind = 'B';
    a.lineDelimiter = 13;
    a.saveType = 4;
    a.instance = GetModuleHandleA(nullptr);
    a.parent = Host();
    a.style = WS_CHILD | WS_VISIBLE | WRX_WORDWRAP | WRX_READONLY | WRX_VSCROLL;
    a.wordWrap = 1;
    a.readOnly = 1;
    a.vScroll = 1;
    std::strcpy(a.typeface, "Arial");
    a.pointSize = 12;
    control_ = CreateWrxWindow(&a);
    EXPECT_TRUE(control_);
    if (attach) {
      EXPECT_EQ(HtmlAttach(control_, Host()), 1);
    }
    return control_;
  }

  // Writes the page to page.html and reads it back through its path; a second argument of 0 with a
  // path reads a file, while 1 with a global handle and a length reads memory, as the failing-read
  // test does.
  int Read(const std::string& page) {
    EXPECT_TRUE(dir_.Write("page.html", page));
    return HtmlRead(control_, 0, dir_.Path("page.html").c_str(), nullptr, 0, nullptr);
  }

  // Joins every line the control holds, each ended by '\n'; the zeroed buffer keeps each line
  // terminated, and the font ids are fetched only because GetWrxLine takes a buffer for them.
  std::string AllText() {
    std::string all;
    WrxFieldRec f;
    f.size = sizeof f;
    GetWrxField(control_, &f);
    for (long line = 0; line < f.lineCount; ++line) {
      char text[4096] = {};
      unsigned char ids[4096];
      GetWrxLine(control_, line, text, sizeof text, ids, sizeof ids);
      all += text;
      all += '\n';
    }
    return all;
  }

  testfs::TempDir dir_{"html"};
  HWND control_ = nullptr;
};

// One page exercising title and base, a heading, inline styles, a relative link, both list kinds,
// a rule, a one-field form, three pictures (JPEG, TIFF and one the host gives no type), a named
// anchor and an entity.
const char kPage[] =
    "<html><head><title>Reader test</title><base href=\"http://example.test/dir/\"></head><body>"
    "<h1>Heading One</h1><p>A paragraph with <b>bold</b>, <i>italic</i> and a <a href=\"next.html\">link</a>.</p>"
    "<ul><li>first item<li>second item</ul><ol><li>one<li>two</ol><hr>"
    "<form action=\"/s\"><input name=q size=12> <input type=submit value=Go></form>"
    "<p><img src=\"a.jpg\" alt=\"[jpeg]\"> <img src=\"b.tif\" alt=\"[tiff]\"> <img src=\"none.png\" alt=\"[none]\">"
    "<p><a name=\"end\">The end</a> &eacute;t&eacute;</body></html>";

TEST_F(HtmlReaderTest, ShowsAPageWithPicturesAndFields) {
  Control();
  ASSERT_EQ(Read(kPage), 1);
  // The message is only built when the expectation fails, so front() is never reached on an empty
  // list.
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  const std::string text = AllText();
  // " 2.\ttwo" checks the ordered list's numbering, and the two &eacute; entities must come out as
  // the single bytes shown in the expected text.
  for (const char* want : {"Heading One", "bold", "link", "first item", " 2.\ttwo", "The end", "\xe9t\xe9", "[none]"})
    EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
  // A picture that decodes takes the place of its alt text, so only "[none]" may show; the two
  // placed pictures are the two decodable files.
  EXPECT_EQ(text.find("[jpeg]"), std::string::npos);
  EXPECT_EQ(text.find("[tiff]"), std::string::npos);
  EXPECT_EQ(g_record.pictures.size(), 2u);
  ASSERT_GE(g_record.texts.size(), 3u);
  // The title and base notices come first, in document order, before anything else is recorded.
  EXPECT_EQ(g_record.texts[0], std::make_pair(UINT(HTML_TITLE), std::string("Reader test")));
  EXPECT_EQ(g_record.texts[1], std::make_pair(UINT(HTML_BASE), std::string("http://example.test/dir/")));
  WrxFieldRec f;
  f.size = sizeof f;
  ASSERT_TRUE(GetWrxField(control_, &f));
  // Reading a page leaves the control marked unmodified.
  EXPECT_EQ(f.modified, 0);

  // Pending messages are handled before and after the forced redraw so the screenshot shows the
  // finished layout.
  testwin::PumpPending();
  RedrawWindow(Host(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  testwin::PumpPending();
  EXPECT_TRUE(SaveScreenOf(Host(), testwin::ScreenshotDirectory() + "html_reader.bmp"));
}

TEST_F(HtmlReaderTest, LinksGoToTheParentWithTheBaseAndAnchorsJump) {
  Control();
  // Padding and a visible "end" in quotes follow the page, so the in-page jump has to find the
  // hidden anchor name rather than matching visible text.
  ASSERT_EQ(Read(kPage + std::string(400, ' ') + "<p>&quot;end&quot; in visible text"), 1);
  WrxLinkRec* rec = new WrxLinkRec();
  std::strcpy(rec->code, "href=\"next.html\"");
  // A relative href is joined to the page's base and sent to the host as WRXN_LINK; the host's 1
  // comes back, and HtmlLinkAddress keeps the same joined address.
  EXPECT_EQ(HtmlNotifyProc(control_, WRXN_LINK, WPARAM(control_), LPARAM(rec)), 1);
  EXPECT_EQ(g_record.texts.back(), std::make_pair(UINT(WRXN_LINK), std::string("http://example.test/dir/next.html")));
  EXPECT_STREQ(HtmlLinkAddress(control_), "http://example.test/dir/next.html");

  // A code without HREF is no link; "#name" jumps to the hidden anchor only.
  const size_t before = g_record.texts.size();
  std::strcpy(rec->code, "name=\"x\"");
  EXPECT_EQ(HtmlNotifyProc(control_, WRXN_LINK, WPARAM(control_), LPARAM(rec)), 0);
  std::strcpy(rec->code, "href=\"#end\"");
  // The cursor starts at the top so the check below sees where the jump moved it.
  SetWrxCursorPos(control_, 0, 0, 0);
  // A jump within the page moves the cursor and returns 1 but sends nothing to the host, which the
  // unchanged record count confirms.
  EXPECT_EQ(HtmlNotifyProc(control_, WRXN_LINK, WPARAM(control_), LPARAM(rec)), 1);
  long line = 0;
  int col = 0;
  GetWrxCursorPos(control_, &line, &col);
  char text[4096] = {};
  unsigned char ids[4096];
  GetWrxLine(control_, line, text, sizeof text, ids, sizeof ids);
  EXPECT_NE(std::string(text).find("The end"), std::string::npos) << text;
  std::strcpy(rec->code, "href=\"#missing\"");
  // A fragment that names no anchor returns 0.
  EXPECT_EQ(HtmlNotifyProc(control_, WRXN_LINK, WPARAM(control_), LPARAM(rec)), 0);
  EXPECT_EQ(g_record.texts.size(), before);
  delete rec;
}

TEST_F(HtmlReaderTest, EnterSubmitsOnlyAOneFieldFormAndRadiosGoTogether) {
  Control();
  ASSERT_EQ(Read("<form><input name=one></form><form><input name=a><input name=b></form>"
                 "<form><input type=radio name=r checked><input type=radio name=r><input type=radio name=s checked>"
                 "</form>Outside: <input name=lone><input type=submit>"),
            1);
  // Fields are made in order with control ids from 2000.
  auto window = [&](int id) {
    // GetWrxControlWindow is asked for every font id from 0 to 252, and the window with the wanted
    // dialog id is returned, or null if there is none.
    for (int font = 0; font < 253; ++font) {
      HWND w = GetWrxControlWindow(control_, font);
      if (w && GetDlgCtrlID(w) == id) return w;
    }
    return HWND(nullptr);
  };
  // Ids follow page order: one is 2000, a 2001, b 2002, the radios 2003 to 2005, lone 2006 and the
  // submit button 2007.
  HWND one = window(2000), a = window(2001);
  ASSERT_TRUE(one && a);
  // Enter in a form with a single text field submits it; the recorded value is 0 for this first
  // form.
  SendMessageA(one, WM_CHAR, 13, 0);
  ASSERT_EQ(g_record.submits.size(), 1u);
  EXPECT_EQ(g_record.submits[0], 0);
  // Enter in a form with two text fields submits nothing.
  SendMessageA(a, WM_CHAR, 13, 0);
  EXPECT_EQ(g_record.submits.size(), 1u);

  HWND r1 = window(2003), r2 = window(2004), s = window(2005);
  ASSERT_TRUE(r1 && r2 && s);
  EXPECT_EQ(SendMessageA(r1, BM_GETCHECK, 0, 0), BST_CHECKED);
  // The click is fed straight to HtmlNotifyProc as the BN_CLICKED the control would pass on; only
  // the other button named r is cleared, and s keeps its check.
  HtmlNotifyProc(control_, WM_COMMAND, MAKEWPARAM(2004, BN_CLICKED), LPARAM(r2));
  EXPECT_EQ(SendMessageA(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(s, BM_GETCHECK, 0, 0), BST_CHECKED);

  // Fields outside a form show, and have nothing to submit.
  HWND lone = window(2006), submit = window(2007);
  ASSERT_TRUE(lone && submit);
  EXPECT_NE(AllText().find("Outside:"), std::string::npos);
  // Neither Enter in the lone field nor the submit button outside any form adds a submit.
  SendMessageA(lone, WM_CHAR, 13, 0);
  HtmlNotifyProc(control_, WM_COMMAND, MAKEWPARAM(2007, BN_CLICKED), LPARAM(submit));
  EXPECT_EQ(g_record.submits.size(), 1u);
}

// Clicks on the page's buttons, as the button windows themselves report
// them to the control they stand in: a radio button takes the choice from
// the others of its name, Reset gives the fields back their first values,
// Submit sends the form.
TEST_F(HtmlReaderTest, ClickedButtonsReachTheReaderThroughTheControl) {
  Control();
  ASSERT_EQ(Read("<form><input type=radio name=r checked><input type=radio name=r>"
                 "<input type=checkbox name=c><input name=t value=first>"
                 "<input type=reset><input type=submit></form>"),
            1);
  auto window = [&](int id) {
    for (int font = 0; font < 253; ++font) {
      HWND w = GetWrxControlWindow(control_, font);
      if (w && GetDlgCtrlID(w) == id) return w;
    }
    return HWND(nullptr);
  };
  // Ids follow page order from 2000: the two radios, the checkbox, the text field, reset and
  // submit.
  HWND r1 = window(2000), r2 = window(2001), box = window(2002), text = window(2003);
  HWND reset = window(2004), submit = window(2005);
  ASSERT_TRUE(r1 && r2 && box && text && reset && submit);
  ASSERT_EQ(GetParent(r2), control_) << "the fields are the control's children";
  auto checked = [](HWND b) { return SendMessageA(b, BM_GETCHECK, 0, 0) == BST_CHECKED; };

  // BM_CLICK makes the button send its own notification to its parent, the control, which passes
  // it on to the reader.
  SendMessageA(r2, BM_CLICK, 0, 0);
  EXPECT_TRUE(checked(r2)) << "the clicked radio button is chosen";
  EXPECT_FALSE(checked(r1)) << "and the other of its name no longer";
  SendMessageA(box, BM_CLICK, 0, 0);
  SetWindowTextA(text, "changed");
  ASSERT_TRUE(checked(box));

  // Reset puts every field back to its value as read: r1 checked, the box clear and the text
  // "first".
  SendMessageA(reset, BM_CLICK, 0, 0);
  EXPECT_TRUE(checked(r1)) << "Reset chooses the first radio button again";
  EXPECT_FALSE(checked(r2));
  EXPECT_FALSE(checked(box));
  char now[32] = "";
  GetWindowTextA(text, now, sizeof now);
  EXPECT_STREQ(now, "first");

  EXPECT_TRUE(g_record.submits.empty());
  SendMessageA(submit, BM_CLICK, 0, 0);
  ASSERT_EQ(g_record.submits.size(), 1u) << "Submit sends the form";
  EXPECT_EQ(g_record.submits[0], 0);
}

// Paints of the control while it stands idle.
int g_paints = 0;
// The procedure the control had before CountPaints replaced it; every message is passed on so the
// control keeps working while it is counted.
WNDPROC g_controlProc = nullptr;
LRESULT CALLBACK CountPaints(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) ++g_paints;
  return CallWindowProcA(g_controlProc, hwnd, message, wParam, lParam);
}

// Dispatches what comes for a while; never more than `limit` messages, so a
// window that keeps asking to be painted cannot hold the test.
void PumpFor(DWORD milliseconds, int limit) {
  // Unsigned subtraction keeps the elapsed time right across a wrap of the tick count; the loop
  // also ends after limit dispatched messages.
  const DWORD start = GetTickCount();
  MSG m;
  for (int n = 0; n < limit && GetTickCount() - start < milliseconds;) {
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
      ++n;
    } else {
      // An empty queue sleeps briefly instead of spinning.
      Sleep(10);
    }
  }
}

TEST_F(HtmlReaderTest, ListFieldsStandStillWithTheSizeTheTextKeepsForThem) {
  Control();
  // Six fields: a multiple select, a list of size 3, a drop-down, a text input, a text area and a
  // checkbox.
  ASSERT_EQ(Read("<form>Pick: <select multiple><option>alpha<option selected>beta<option>gamma</select> "
                 "<select size=3><option>x<option>y</select> <select><option>one<option>two</select> "
                 "<input name=t value=typed> <textarea rows=2 cols=10>area</textarea> <input type=checkbox></form>"
                 "<p>Below the fields.</p>"),
            1);
  EXPECT_TRUE(g_boxes.empty());
  // Subclassed to count WM_PAINT; the first pump lets the paints from the forced redraw finish
  // before the count is reset, so only paints in the idle 600 ms count.
  g_controlProc = WNDPROC(SetWindowLongPtrA(control_, GWLP_WNDPROC, LONG_PTR(CountPaints)));
  RedrawWindow(Host(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpFor(300, 2000);
  g_paints = 0;
  PumpFor(600, 2000);
  // The original procedure goes back before the expectation, so the control is unhooked whatever
  // the result.
  SetWindowLongPtrA(control_, GWLP_WNDPROC, LONG_PTR(g_controlProc));
  EXPECT_LE(g_paints, 3) << "an idle control does not paint itself again and again";

  // Each field's window has the size its object keeps in the text, so the
  // text around it is laid out for what the screen shows.
  int fields = 0;
  // Font 0 is skipped here; each id with a field window must also have a picture object whose
  // rectangle matches the window within one pixel.
  for (int font = 1; font < 253; ++font) {
    HWND field = GetWrxControlWindow(control_, font);
    if (!field) continue;
    ++fields;
    RECT window, object;
    GetWindowRect(field, &window);
    ASSERT_TRUE(GetWrxPictInfo(control_, font, nullptr, &object, nullptr, nullptr));
    char cls[32] = "";
    GetClassNameA(field, cls, sizeof cls);
    SCOPED_TRACE(cls);
    EXPECT_NEAR(object.right - object.left, window.right - window.left, 1);
    EXPECT_NEAR(object.bottom - object.top, window.bottom - window.top, 1);
    EXPECT_TRUE(IsWindowVisible(field));
  }
  // One window for each of the six fields on the page.
  EXPECT_EQ(fields, 6);
  // The screenshot is taken only when painting has settled, as a control that keeps repainting
  // would give a changing image.
  if (g_paints <= 3) {
    EXPECT_TRUE(SaveScreenOf(Host(), testwin::ScreenshotDirectory() + "html_reader_lists.bmp"));
  }
}

TEST_F(HtmlReaderTest, FailingReadsReturnZeroAndHostilePagesEndCleanly) {
  // Left unattached on purpose: the first read must fail with the box that says so.
  Control(false);
  EXPECT_EQ(HtmlRead(control_, 0, dir_.Path("page.html").c_str(), nullptr, 0, nullptr), 0);
  EXPECT_EQ(g_boxes, std::vector<std::string>{"Html Not initialized!"});
  ASSERT_EQ(HtmlAttach(control_, Host()), 1);
  g_boxes.clear();
  // A missing file and an empty path both fail with 0 and raise no box.
  EXPECT_EQ(HtmlRead(control_, 0, dir_.Path("missing.html").c_str(), nullptr, 0, nullptr), 0);
  EXPECT_EQ(HtmlRead(control_, 0, "", nullptr, 0, nullptr), 0);
  EXPECT_TRUE(g_boxes.empty());

  std::string deep;
  // 300 nested font tags exhaust the reader's group table: the read still returns 1, keeps the
  // text before the overflow, drops the rest and raises one box.
  for (int i = 0; i < 300; ++i) deep += "<font>";
  EXPECT_EQ(Read("shown" + deep + "lost"), 1);
  EXPECT_EQ(g_boxes, std::vector<std::string>{"Ran out of Group Table for HTML data (GetHtmlWord)."});
  EXPECT_NE(AllText().find("shown"), std::string::npos);
  EXPECT_EQ(AllText().find("lost"), std::string::npos);

  // From memory too, with a picture that does not decode.
  g_boxes.clear();
  // The file keeps the JPEG name the host types by extension but holds bytes that do not decode.
  ASSERT_TRUE(dir_.Write("a.jpg", "\xFF\xD8 not a picture"));
  const std::string page = "<img src=a.jpg alt=\"[broken]\">";
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, page.size());
  std::memcpy(GlobalLock(h), page.data(), page.size());
  GlobalUnlock(h);
  // Mode 1 reads the page from the global handle with the given length and no path; the failed
  // picture leaves its alt text "[broken]" in the text.
  EXPECT_EQ(HtmlRead(control_, 1, nullptr, h, long(page.size()), nullptr), 1);
  GlobalFree(h);
  EXPECT_NE(AllText().find("[broken]"), std::string::npos);
}

// A TIFF cut short in its header or directory shows "Unexpected End of TIF
// File" in a box without a caption and tells the debug output where the
// input ran out; a whole one decodes.
struct OwnedBox {
  std::string text, caption;
  HWND owner;
};
std::vector<OwnedBox> g_captioned;
std::vector<std::string> g_debugLines;

TEST_F(HtmlReaderTest, ACutTiffSaysWhereItsInputEnded) {
  Control();
  const HtmlHooks saved = g_htmlHooks;
  g_htmlHooks.errorBox = [](HWND owner, const char* text, const char* caption) {
    g_captioned.push_back({text, caption, owner});
  };
  g_htmlHooks.debugLine = [](const char* line) { g_debugLines.push_back(line); };
  struct Case {
    const char* name;
    std::string bytes;
    std::string debug;  // empty: no box
  };
  const std::string whole = BandsTiff();
  const Case cases[] = {
      {"a header of five bytes", whole.substr(0, 5), "pos: 5"},
      {"a directory past the end", std::string("II\x2A\0\x00\x01\0\0", 8), "pos: 256"},
      {"a directory cut in its entries", whole.substr(0, whole.size() - 20), "pos: " + std::to_string(whole.size() - 20)},
      {"the whole file", whole, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_captioned.clear();
    g_debugLines.clear();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, c.bytes.size());
    std::memcpy(GlobalLock(h), c.bytes.data(), c.bytes.size());
    GlobalUnlock(h);
    HGLOBAL dib = nullptr;
    // TifRead returns the picture handle and also stores it in dib, so the two are equal, null
    // when the read fails.
    HGLOBAL got = TifRead(control_, 1, nullptr, h, long(c.bytes.size()), &dib);
    GlobalFree(h);
    EXPECT_EQ(got, dib);
    if (c.debug.empty()) {
      EXPECT_NE(got, nullptr);
      EXPECT_TRUE(g_captioned.empty());
    } else {
      EXPECT_EQ(got, nullptr);
      ASSERT_EQ(g_captioned.size(), 1u);
      EXPECT_EQ(g_captioned[0].text, "Unexpected End of TIF File");
      EXPECT_EQ(g_captioned[0].caption, "") << "no caption";
      EXPECT_EQ(g_captioned[0].owner, control_) << "the control owns the box";
      EXPECT_EQ(g_debugLines, std::vector<std::string>{c.debug});
    }
    // A decoded picture is the caller's to free.
    if (got) GlobalFree(got);
  }
  // Hooks put back so later tests' boxes reach g_boxes again.
  g_htmlHooks = saved;
}

// A field the control has no room for stops the read: "Read aborted" in a
// box of the control's own and the diagnostic line, both before the page is
// laid out; the text before the stop stays.
std::vector<OwnedBox> g_abortEvents;

TEST_F(HtmlReaderTest, AFieldTheControlCannotTakeAbortsTheReadBeforeItIsLaidOut) {
  Control();
  const HtmlHooks saved = g_htmlHooks;
  // The control's own message box is answered with IDOK so it never waits for a user.
  g_wrxHooks.messageBox = [](HWND, const char*, const char*, UINT) { return IDOK; };
  g_htmlHooks.errorBox = [](HWND owner, const char* text, const char* caption) {
    g_abortEvents.push_back({text, caption, owner});
  };
  g_htmlHooks.debugLine = [](const char* line) { g_abortEvents.push_back({"debug", line, nullptr}); };
  // The read-step hook marks where layout begins, so the recorded order shows whether the box and
  // the debug line come before it.
  g_htmlHooks.readStep = [](HtmlReadStep step) {
    if (step == HTML_STEP_WRAP_BEGINS) g_abortEvents.push_back({"layout", "", nullptr});
  };
  std::string page = "<p>before the fields<form>";
  // 300 checkboxes are more fields than the control takes; the read stops at one of them.
  for (int i = 0; i < 300; ++i) page += "<input type=checkbox name=c" + std::to_string(i) + ">";
  page += "</form><p>after the fields";
  const int read = Read(page);
  // Hooks go back right after the read, before any assertion can leave the test.
  g_htmlHooks = saved;
  g_wrxHooks = kDefaultWrxHooks;
  EXPECT_EQ(read, 1);
  // Exactly three events, in this order: the box owned by the control with no caption, the debug
  // line that starts with "pos: " and names the input word, then the start of layout.
  ASSERT_EQ(g_abortEvents.size(), 3u);
  EXPECT_EQ(g_abortEvents[0].text, "Read aborted");
  EXPECT_EQ(g_abortEvents[0].caption, "");
  EXPECT_EQ(g_abortEvents[0].owner, control_);
  EXPECT_EQ(g_abortEvents[1].text, "debug");
  EXPECT_EQ(g_abortEvents[1].caption.rfind("pos: ", 0), 0u) << g_abortEvents[1].caption;
  EXPECT_NE(g_abortEvents[1].caption.find("word: input"), std::string::npos) << g_abortEvents[1].caption;
  EXPECT_EQ(g_abortEvents[2].text, "layout");
  EXPECT_NE(AllText().find("before the fields"), std::string::npos);
  EXPECT_EQ(AllText().find("after the fields"), std::string::npos);
}

// A TIFF in a compression the decoder lacks shows as a blank picture of its
// size, without a box; the body's background picture keeps its name.
TEST_F(HtmlReaderTest, AnUnknownTiffCompressionShowsABlankPictureAndTheBackgroundKeepsItsName) {
  Control();
  // A TIFF whose compression value the decoder does not handle.
  ASSERT_TRUE(dir_.Write("c.tif", BandsTiff(7)));
  EXPECT_STREQ(HtmlBackgroundName(control_), "");
  ASSERT_EQ(Read("<body background=\"b.tif\"><p><img src=\"c.tif\" alt=\"[other]\"> shown"), 1);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  // Only the img is counted as placed; the body's background is not among the HTML_PICTURE_IN
  // notices.
  EXPECT_EQ(g_record.pictures.size(), 1u) << "the blank picture is placed";
  EXPECT_EQ(AllText().find("[other]"), std::string::npos);
  EXPECT_STREQ(HtmlBackgroundName(control_), "b.tif");
}

// What a page's runs become when they go in many at a time, against one
// InsertWrxText call each: after the rewrap every line has the same text,
// fonts and paragraph record.
struct RunCapture {
  std::string text;
  std::vector<WrxTextRun> runs;
};

// Text callback for the parser: each run is appended to one growing buffer, and its offset, length
// and a font and paragraph id derived from its format are recorded.
bool CaptureRun(void* c, const std::string& run, const html::RunFormat& f) {
  auto& capture = *static_cast<RunCapture*>(c);
  // Three fonts and two paragraph records stand for the reader's own.
  const int font = 1 + (f.style + int(f.bits & 6)) % 3;
  const int para = f.para.Any() ? 1 + int(f.para.kind & 1) : 0;
  // The offset is taken before the run is appended, so it points at the run's first byte.
  capture.runs.push_back({int32_t(capture.text.size()), int32_t(run.size()), font, para});
  capture.text += run;
  return true;
}

// Text, font id bytes and paragraph id of one line; equality compares all three.
struct LineDump {
  std::string text, ids;
  int para;
  bool operator==(const LineDump& o) const { return text == o.text && ids == o.ids && para == o.para; }
};

std::vector<LineDump> DumpLines(HWND control) {
  std::vector<LineDump> lines;
  WrxFieldRec* f = new WrxFieldRec();
  f->size = sizeof *f;
  GetWrxField(control, f);
  const long count = f->lineCount;
  for (long line = 0; line < count; ++line) {
    char text[4096] = {};
    unsigned char ids[4096] = {};
    const int n = GetWrxLine(control, line, text, sizeof text, ids, sizeof ids);
    // The size is set again before each GetWrxFieldAt, which fills the record for the given line,
    // and its paragraphId is kept.
    f->size = sizeof *f;
    GetWrxFieldAt(control, f, line);
    // The ids string is n bytes long, n being GetWrxLine's count, with a negative count taken as
    // none.
    lines.push_back({text, std::string(reinterpret_cast<char*>(ids), size_t(n > 0 ? n : 0)), f->paragraphId});
  }
  delete f;
  return lines;
}

TEST_F(HtmlReaderTest, RunsAppendedTogetherLayOutAsRunsInsertedOneByOne) {
  // Cases: a paragraph that wraps over many lines, a 1500-character word longer than a run,
  // preformatted text with tabs, control characters inside an anchor name, and empty blocks.
  std::string longWord(1500, 'w'), longParagraph;
  for (int i = 0; i < 300; ++i) longParagraph += "word <b>bold</b> ";
  const struct {
    const char* name;
    std::string page;
  } kCases[] = {
      {"the test page", kPage},
      {"a paragraph longer than a line holds", "<p>" + longParagraph + "</p><p>after"},
      {"a word longer than a run", "<p>a " + longWord + " b"},
      {"preformatted lines with tabs", "<pre>one\ttwo\n\n\tthree\n</pre>after"},
      {"control codes inside an anchor's hidden text", "<p>x<a name=\"a\x15" "b\x0c" "c\x12\">y</a>z<hr>w"},
      {"empty paragraphs and breaks", "<p><p><br><br>x<br><h2></h2><ul><li><li>y</ul>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RunCapture capture;
    // Only the text callback is set; the page is parsed once, so both controls receive exactly the
    // same runs.
    html::HtmlOutput out = html::NullHtmlOutput();
    out.context = &capture;
    out.text = CaptureRun;
    html::FormTable forms;
    html::HtmlParse(reinterpret_cast<const uint8_t*>(c.page.data()), c.page.size(), out, html::ReaderSettings(),
                    forms);
    ASSERT_FALSE(capture.runs.empty());
    std::vector<LineDump> dumps[2];
    for (int bulk = 0; bulk < 2; ++bulk) {
      // Each pass builds a fresh unattached control, empties its first line, then makes fonts 1 to
      // 3 and two paragraph records so the captured ids name real entries.
      HWND control = Control(false);
      SetWrxLine(control, 0, "", nullptr);
      for (int font = 1; font <= 3; ++font)
        ASSERT_EQ(SetWrxFont(control, font, 0, font == 2 ? "Courier New" : "Arial", 10 + 2 * font,
                             font == 3 ? DWORD(html::kBold) : 0, 0, 0xFFFFFF, 0, 0),
                  font);
      for (int para = 1; para <= 2; ++para)
        ASSERT_GT(SetWrxParaFmt(control, -1, 0, 300 * para, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
      if (bulk) {
        // In batches, as the reader hands them over.
        for (size_t from = 0; from < capture.runs.size(); from += 7) {
          const int n = int(std::min<size_t>(7, capture.runs.size() - from));
          ASSERT_EQ(AppendWrxRuns(control, capture.text.data(), &capture.runs[from], n), 1);
        }
      } else {
        // The reference: one InsertWrxText per run, with its own slice of the text, font and
        // paragraph.
        for (const WrxTextRun& r : capture.runs)
          ASSERT_EQ(InsertWrxText(control, capture.text.substr(size_t(r.offset), size_t(r.length)).c_str(), r.fontId,
                                  r.paraId, -1, -1, 0),
                    1);
      }
      WrxRepaginate(control, 0);
      dumps[bulk] = DumpLines(control);
      // Typing into the stored lines: a line grows out of the block the
      // runs were stored in, and another shrinks inside it.
      const long lines = long(dumps[bulk].size());
      for (long line : {lines / 2, 0L, lines - 1}) {
        ASSERT_EQ(SetWrxCursorPos(control, line, 1, 0), 1);
        ASSERT_EQ(InsertWrxText(control, line == 0 ? "typed" : "words typed into a stored line", 0, -1, -1, -1, 0), 1);
      }
      WrxRepaginate(control, 0);
      const std::vector<LineDump> typed = DumpLines(control);
      // The dumps from before and after typing are compared together.
      dumps[bulk].insert(dumps[bulk].end(), typed.begin(), typed.end());
      SetWrxModify(control, 0);
      CloseWrx(control, 0);
      DestroyWindow(control);
      // Cleared so TearDown does not close the window destroyed here.
      control_ = nullptr;
    }
    ASSERT_EQ(dumps[0].size(), dumps[1].size());
    for (size_t i = 0; i < dumps[0].size(); ++i) EXPECT_TRUE(dumps[0][i] == dumps[1][i]) << "line " << i;
  }
}

}  // namespace

// A horizontal rule is a line across the page between its paragraphs, as
// wide as it says.
TEST_F(HtmlReaderTest, AHorizontalRuleDrawsALine) {
  const struct {
    const char* rule;
    int least, most;  // dark samples along the widest row, of 150
  } cases[] = {{"<hr>", 100, 150}, {"<hr size=4>", 100, 150}, {"<hr width=\"50%\">", 50, 90},
               {"<hr size=6 width=\"30%\" align=left>", 20, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    // The previous case's control is closed before a new one is made.
    if (control_) {
      SetWrxModify(control_, 0);
      CloseWrx(control_, 0);
    }
    Control();
    ASSERT_EQ(Read(std::string("<html><body><p>Above the rule</p>") + c.rule + "<p>Below the rule</p></body></html>"), 1);
    // Topmost because GetPixel reads what the screen shows of the control.
    SetWindowPos(Host(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    testwin::PumpPending();
    RedrawWindow(Host(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    testwin::PumpPending();
    WrxWindow* w = GetWrxWindow(control_);
    ASSERT_NE(w, nullptr);
    int32_t above = -1, below = -1;
    // The line indices of the two paragraphs come from the control's own line records.
    for (int32_t i = 0; i < w->lineCount; ++i) {
      const std::string text(w->lines[i]->text, size_t(w->lines[i]->length));
      if (text.find("Above") != std::string::npos) above = i;
      if (text.find("Below") != std::string::npos) below = i;
    }
    ASSERT_GE(above, 0);
    ASSERT_GT(below, above);
    // Between the text of the two paragraphs, a row of dark pixels.
    const int32_t from = CalcLineY(w, above) + GetLineHeight(w, above);
    const int32_t to = CalcLineY(w, below);
    HDC dc = GetDC(control_);
    int widest = 0;
    for (int32_t y = from - 2; y <= to + 1; ++y) {
      int dark = 0;
      // 150 samples, one every fourth pixel across 600; a pixel counts as dark when all three
      // channels are below 160.
      for (int32_t x = 0; x < 600; x += 4) {
        const COLORREF px = GetPixel(dc, x, y);
        if (px != CLR_INVALID && GetRValue(px) < 160 && GetGValue(px) < 160 && GetBValue(px) < 160) ++dark;
      }
      // Only the row with the most dark samples counts, so a rule several rows thick is judged by
      // one row.
      widest = std::max(widest, dark);
    }
    ReleaseDC(control_, dc);
    SetWindowPos(Host(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_GE(widest, c.least) << "rows " << from << " to " << to;
    EXPECT_LE(widest, c.most) << "rows " << from << " to " << to;
  }
}

namespace {

// Codes and routine names the control reports through its error observer.
std::vector<std::pair<int, std::string>> g_controlErrors;

// Words w0, w1, ... each in a colour of its own; before and after them a
// heading and a bold word, which need fonts of their own too.
std::string ManyColours(int count) {
  std::string page = "<h1>First</h1><p><b>strong</b> plain ";
  for (int i = 0; i < count; ++i) {
    char word[64];
    // Word i gets red i % 256, green 16 + i / 256 and blue 200; word 300 is #2C11C8.
    std::snprintf(word, sizeof word, "<font color=\"#%02X%02X%02X\">w%d</font> ", i % 256, 16 + i / 256, 200, i);
    page += word;
  }
  return page + "<h1>Last</h1><p><b>again</b>";
}

// Must stay in step with the colour ManyColours writes for word i.
COLORREF ColourOf(int i) { return RGB(i % 256, 16 + i / 256, 200); }

}  // namespace

// A page of more formats than the control's font table holds at once: the
// table is made room in (the style fonts no line uses go), every word keeps
// its own colour until the table is truly full, and after that takes the
// control's default font, never another word's; the control says so once.
TEST_F(HtmlReaderTest, EveryRunKeepsItsOwnFontOrTheDefaultPastAFullTable) {
  g_wrxHooks.errorObserver = [](int code, const char* routine) {
    g_controlErrors.push_back({code, routine ? routine : ""});
  };
  g_wrxHooks.messageBox = [](HWND, const char*, const char*, UINT) { return IDOK; };
  // Restore puts the default hooks back however the test leaves, a failed ASSERT included.
  struct Restore {
    ~Restore() { g_wrxHooks = kDefaultWrxHooks; }
  } restore;
  // 240 words fit in the table together with the page's other fonts; 300 and 400 overflow it.
  for (int count : {240, 300, 400}) {
    SCOPED_TRACE(count);
    g_controlErrors.clear();
    g_boxes.clear();
    // The previous case's control is closed and destroyed before a new one is made.
    if (control_) {
      SetWrxModify(control_, 0);
      CloseWrx(control_, 0);
      DestroyWindow(control_);
    }
    Control();
    ASSERT_EQ(Read(ManyColours(count)), 1);
    WrxFieldRec* f = new WrxFieldRec();
    f->size = sizeof *f;
    ASSERT_TRUE(GetWrxField(control_, f));
    const long lines = f->lineCount;
    delete f;
    int kept = 0, defaulted = 0, seen = 0;
    std::map<std::string, int> named;  // the heading and bold words' fonts
    for (long line = 0; line < lines; ++line) {
      char text[4096] = {};
      unsigned char ids[4096] = {};
      const int n = GetWrxLine(control_, line, text, sizeof text, ids, sizeof ids);
      for (int c = 0; c < n;) {
        int e = c;
        while (e < n && text[e] != ' ' && text[e] != 21 && text[e] != 0) ++e;
        const std::string word(text + c, size_t(e - c));
        if (!word.empty()) {
          for (int k = c + 1; k < e; ++k) EXPECT_EQ(ids[k], ids[c]) << word;
          COLORREF colour = 0, back = 0;
          ASSERT_TRUE(GetWrxFontColors(control_, ids[c], &colour, &back)) << word;
          if (word[0] == 'w' && word.size() > 1 && std::isdigit(static_cast<unsigned char>(word[1]))) {
            ++seen;
            // A colour word counts as kept when its colour matches ColourOf, defaulted when it has
            // id 0, and any other font fails.
            if (colour == ColourOf(std::atoi(word.c_str() + 1)))
              ++kept;
            else if (ids[c] == 0)
              ++defaulted;
            else
              ADD_FAILURE() << word << " shows in another word's font " << int(ids[c]);
          } else {
            // Other words keep their font id for the heading and bold checks.
            named[word] = ids[c];
          }
        }
        // Steps past the separator to the next word.
        c = e + 1;
      }
    }
    EXPECT_EQ(seen, count);
    if (count == 240) {
      EXPECT_EQ(kept, count);
    } else {
      // Three ids go to the page's other fonts.
      EXPECT_EQ(kept, 253 - 3);
      // With 400 words, 250 keep their colour and 150 take the default font.
      EXPECT_EQ(defaulted, count - kept);
    }
    for (const char* word : {"First", "Last"}) {
      char face[64] = {};
      int size = 0;
      DWORD style = 0;
      // Heading words must have size 28 and bold words size 11 with style bit 2, both before and
      // after the overflow.
      ASSERT_TRUE(GetWrxFontInfo(control_, named[word], face, &size, &style)) << word;
      EXPECT_EQ(size, 28) << word;
    }
    for (const char* word : {"strong", "again"}) {
      char face[64] = {};
      int size = 0;
      DWORD style = 0;
      ASSERT_TRUE(GetWrxFontInfo(control_, named[word], face, &size, &style)) << word;
      EXPECT_EQ(size, 11) << word;
      EXPECT_TRUE(style & 2) << word;
    }
    // The control must report error 106 once in a read that overflowed the table, and never at
    // 240.
    const int told = int(std::count_if(g_controlErrors.begin(), g_controlErrors.end(),
                                       [](const std::pair<int, std::string>& e) { return e.first == 106; }));
    EXPECT_EQ(told, count == 240 ? 0 : 1);
    EXPECT_TRUE(g_boxes.empty());
  }
}

// A viewer its host destroys closes: the host hears it once, and the
// reader's block goes with the window.
TEST_F(HtmlReaderTest, ADestroyedViewerClosesAndTellsItsHost) {
  HWND control = Control();
  ASSERT_EQ(Read(kPage), 1);
  g_record.closings.clear();
  // Cleared so TearDown does not touch the destroyed window.
  control_ = nullptr;
  DestroyWindow(control);
  // The host hears WRXN_CLOSING once, with the control's handle as wParam, and the reader no
  // longer counts the window as attached.
  EXPECT_EQ(g_record.closings, std::vector<WPARAM>{WPARAM(control)});
  EXPECT_FALSE(HtmlIsAttached(control));
}

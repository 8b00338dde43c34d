// Links in a message as a user meets them: the whole program runs in this
// process on the demo (see frame_script.h); the script opens the demo's
// message of links, reads the view's styles, double-clicks links as the
// control takes them and uses Operate on Message's chooser, and checks what
// the stand-in web browser was given, which boxes came up and which window
// opened.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/subscribe_ops.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/thread_list.h"
#include "browser/thread_order.h"
#include "core/folder_names.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/message_ops.h"
#include "msgbase/records.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"
#include "resources/browser_ids.h"
#include "resources/subscribe_ids.h"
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
using framescript::Turns;
using framescript::TurnUntil;

constexpr int kOperateOnMessage = 1476;
constexpr int kFindCommand = 1148;
constexpr DWORD kLinkStyle = 0x4000, kHiddenStyle = 64, kBoldStyle = 2, kItalicStyle = 4, kUnderlineStyle = 1;

std::vector<std::string>& g_boxes = testwin::RecordedBoxes();
int& g_boxAnswer = (testwin::BoxAnswer() = IDNO);

std::string BrowserLog() { return testfs::ReadWholeFile(framescript::TestProgramDirectory() + "browser.log"); }
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
using testwin::BoxSaid;

HWND View() { return g_browser.view; }

using Place = framescript::ViewPlace;
Place Find(const char* text) { return framescript::FindInView(text); }
DWORD StyleAt(Place p, int offset) {
  const int id = GetWrxCharFont(View(), p.line, p.column + offset);
  char face[64] = "";
  int size = 0;
  DWORD style = 0;
  GetWrxFontInfo(View(), id, face, &size, &style);
  return style;
}

// Where the nth (from 0) line holding the text has it.
Place FindNth(const char* text, int nth) {
  WrxFieldRec* field = new WrxFieldRec();
  field->size = sizeof(WrxFieldRec);
  const long count = GetWrxField(View(), field) ? field->lineCount : 0;
  delete field;
  char line[2048];
  for (long l = 0; l < count; ++l) {
    if (GetWrxLine(View(), l, line, sizeof line, nullptr, 0) < 0) continue;
    if (const char* at = std::strstr(line, text); at && nth-- == 0) return {l, static_cast<int>(at - line)};
  }
  return {};
}

// A double click on the text as the control takes it: the press puts the
// cursor there, the double click follows the link under it.
void DoubleClickAt(Place p, const char* text) {
  ASSERT_GE(p.line, 0) << text;
  SetWrxCursorPos(View(), p.line, p.column + 1, 0);
  PostMessageA(View(), WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
  Turns(3);
}
void DoubleClick(const char* text) { DoubleClickAt(Find(text), text); }

std::string g_data, g_browserPath;

void SetRegistryDefault(const char* key, const std::string& value) {
  RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, value.c_str(), static_cast<DWORD>(value.size()));
}
void SetHttpCommand(const std::string& value) { SetRegistryDefault("http\\shell\\open\\command", value); }

HWND EditorWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Bramblewick", nullptr); }

// What the links hand to other parts, recorded.
std::vector<std::string> g_downloads, g_commands;
int g_pgpCalls = 0;
void RecordDownload(const char* folder, const char* file) {
  g_downloads.push_back(std::string(folder ? folder : "") + "|" + (file ? file : ""));
}
int RecordCommand(const char* command) {
  g_commands.push_back(command ? command : "");
  return 2;
}
uint16_t FlagsOf(long number) {
  const int slot = findmsgidx(static_cast<int32_t>(number));
  auto* rec = slot >= 0 ? static_cast<const MsgIndexRec*>(LogCva.At(slot)) : nullptr;
  return rec ? rec->flags : 0;
}
// The join dialog, by its name field: its caption says "Join" or "Subscribe".
BOOL CALLBACK FindJoinDialog(HWND w, LPARAM out) {
  if (!IsWindowVisible(w) || !GetDlgItem(w, IDC_JOIN_NAME)) return TRUE;
  *reinterpret_cast<HWND*>(out) = w;
  return FALSE;
}
HWND JoinDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindJoinDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}
std::vector<std::string> g_status;
void (*g_programStatus)(const char*) = nullptr;
void RecordStatus(const char* text) {
  g_status.push_back(text ? text : "");
  if (g_programStatus) g_programStatus(text);
}
bool StatusSaid(const std::string& text) {
  for (const std::string& s : g_status)
    if (s == text) return true;
  return false;
}
HWND MdiChildTitled(const char* title) { return FindWindowExA(g_shell.mdiClient, nullptr, nullptr, title); }

using testwin::ThreadPopupMenu;

// Where in the view the pointer stands on the word, as the view measures it,
// looking from the point from on (after it in its row, then in the rows below).
// With prefix, a word that begins so will do.
bool PointOnWord(const char* word, POINT* at, POINT from = {0, 0}, bool prefix = false) {
  RECT client;
  GetClientRect(View(), &client);
  for (int y = std::max(2, static_cast<int>(from.y)); y < client.bottom; y += 3)
    for (int x = y == from.y ? from.x + 3 : 2; x < client.right; x += 3) {
      const char* under = GetWrxWordAt(View(), MAKELONG(x, y));
      if (under && (prefix ? std::strncmp(under, word, std::strlen(word)) : std::strcmp(under, word)) == 0) {
        *at = {x, y};
        return true;
      }
    }
  return false;
}

// A right click on the link after the label's word (the link's first word
// begins with link) opens the link's pop-up menu, whose "&Print" is chosen
// by its key.
void PrintByPopup(const char* label, const char* link = "FILE") {
  POINT labelAt, at;
  ASSERT_TRUE(PointOnWord(label, &labelAt) && PointOnWord(link, &at, labelAt, true))
      << label << "'s link is not on show:\n" << framescript::ViewText();
  PostMessageA(View(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
  PostMessageA(View(), WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  HWND popup = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (popup = ThreadPopupMenu()) != nullptr; }, 10000)) << "the link's menu opens";
  Turns(2);
  HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
  char text[32] = "";
  GetMenuStringA(menu, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Print");
  testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "links_print_menu.png");
  PostMessageA(popup, WM_KEYDOWN, 'P', 0);
  PostMessageA(popup, WM_CHAR, 'p', 0);
  ASSERT_TRUE(TurnUntil([] { return ThreadPopupMenu() == nullptr; }, 10000)) << "the choice closes the menu";
  Turns(3);
}

// Print on a document's link hands it to the shell's print verb; on a
// program's link it runs nothing and asks nothing, not even when the user
// would say Yes, and says the file cannot be printed.
void PrintLinksScript() {
  g_boxes.clear();
  g_boxAnswer = IDYES;
  PrintByPopup("print");
  EXPECT_TRUE(TurnUntil([] { return Contains(BrowserLog(), "/print"); }, 20000)) << BrowserLog();
  EXPECT_TRUE(Contains(BrowserLog(), testwin::WindowsPath(g_data) + "minutes.pmtdoc")) << BrowserLog();
  EXPECT_FALSE(BoxSaid("Do you want to run this file ?"));

  for (const char* label : {"tool", "Keys"}) {
    g_boxes.clear();
    PrintByPopup(label);
    const std::string file =
        testwin::WindowsPath(g_data) + (std::strcmp(label, "tool") == 0 ? "launcher.exe" : "replay.kbd");
    EXPECT_TRUE(TurnUntil([&] { return BoxSaid("'" + file + "' cannot be printed."); }, 10000))
        << (g_boxes.empty() ? "no box" : g_boxes.back());
    EXPECT_FALSE(BoxSaid("Do you want to run this file ?")) << label;
  }
  Turns(10);
  EXPECT_FALSE(testfs::FileExists(g_data + "browser.log")) << "the linked program ran";
  g_boxAnswer = IDNO;
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));
}

// The Quorl chat's message of links that lead to other parts: a forum to
// join, a file to download, messages and folders that are not here, the
// collection notice and a resume.
void OtherPartsScript() {
  g_subscribeOps.QueueFileDownload = RecordDownload;
  g_messageOpsHooks.makeScriptCmd = RecordCommand;
  g_followLinkHooks.pgpDecodeMessage = [] { ++g_pgpCalls; };
  g_programStatus = g_ui.setStatusText;
  g_ui.setStatusText = RecordStatus;
  SwitchTopic("quorl:mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && lstrcmpiA(g_topic.openName, "quorl:mail/demo") == 0; }, 30000));
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_END, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.currentMessage == 3 && Find("GO pelmora").line >= 0; }, 20000))
      << "End shows the mail of links to other parts, #" << g_browser.currentMessage;
  Turns(5);
  for (const char* link : {"GO pelmora", "DOWNLOAD:quorl:chat/general:rules.txt", "PL:quorl:chat/general#99",
                           "[Mark the message for collection]"}) {
    const Place p = Find(link);
    ASSERT_GE(p.line, 0) << link;
    EXPECT_TRUE(StyleAt(p, 1) & kLinkStyle) << link;
  }
  EXPECT_FALSE(StyleAt(Find("GO nowhere"), 3) & kLinkStyle) << "a forum nobody knows stays text";
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "links_other_parts.png"));
  PrintLinksScript();

  // The collection notice marks the mail for collection where the service
  // offers it.
  ASSERT_TRUE(AllocServiceConfig());
  lstrcpynA(g_hconf.slots[HCONF_H], "yes", HCONF_SLOT_SIZE);
  EXPECT_FALSE(FlagsOf(3) & kMsgFetchFull);
  DoubleClick("[Mark the message for collection]");
  EXPECT_TRUE(TurnUntil([] { return (FlagsOf(3) & kMsgFetchFull) != 0; }, 10000)) << "#3 is marked for collection";
  SelectMessage(3, g_browser.folder, 1);
  Turns(3);

  // A resume opens in a list window, unasked.
  g_boxes.clear();
  g_boxAnswer = IDYES;
  DoubleClick("FILE://Z:");
  EXPECT_TRUE(TurnUntil([] { return MdiChildTitled("Resume") != nullptr; }, 10000)) << "the resume's list window";
  EXPECT_TRUE(g_boxes.empty()) << "a resume is read, not run: " << g_boxes.front();
  if (HWND resume = MdiChildTitled("Resume"))
    SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(resume), 0);
  Turns(3);
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));

  // A card joins the address book, unasked.
  g_boxes.clear();
  EXPECT_FALSE(Contains(testfs::ReadWholeFile(g_data + "demo.adr"), "wanda@walkers.example.org"));
  DoubleClickAt(FindNth("FILE://", 1), "the card's link");
  EXPECT_TRUE(TurnUntil([] {
    const std::string book = testfs::ReadWholeFile(g_data + "demo.adr");
    return Contains(book, "Wanda Walker") && Contains(book, "wanda@walkers.example.org");
  }, 10000))
      << testfs::ReadWholeFile(g_data + "demo.adr");
  EXPECT_TRUE(g_boxes.empty()) << "a card is read, not run: " << g_boxes.front();
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));

  // A file the system has no program for: no program file, so opened
  // unasked, and the failure told.
  g_boxes.clear();
  g_boxAnswer = IDYES;
  DoubleClickAt(FindNth("FILE://", 2), "the link to notes.qqz");
  EXPECT_TRUE(TurnUntil([] { return BoxSaid("Error! WinExec(" + testwin::WindowsPath(g_data) + "notes.qqz) returned "); },
                        20000))
      << (g_boxes.empty() ? "no box" : g_boxes.back());
  EXPECT_FALSE(BoxSaid("Do you want to run this file ?"));
  for (const std::string& box : g_boxes) {
    const size_t at = box.find(") returned ");
    if (at != std::string::npos) {
      EXPECT_LE(std::atoi(box.c_str() + at + 11), 32) << box;
    }
  }
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));

  // The PGP notice goes to the PGP processing.
  FollowLinkWith("[Message contains PGP markers.  Extract?]\r\n", true, false);
  EXPECT_EQ(g_pgpCalls, 1);

  // A forum: the join question with its name.
  char joinName[100] = "";
  DoubleClick("GO pelmora");
  HWND join = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (join = JoinDialog()) != nullptr; }, 20000)) << "the join dialog opens";
  Turns(3);
  GetDlgItemTextA(join, IDC_JOIN_NAME, joinName, sizeof joinName);
  testwin::SaveWindowPng(join, testwin::ScreenshotDirectory() + "links_join.png");
  PostMessageA(join, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([] { return JoinDialog() == nullptr; }, 20000));
  EXPECT_STREQ(joinName, "pelmora");

  // A service's file is queued for download.
  DoubleClick("DOWNLOAD:quorl:chat/general:rules.txt");
  EXPECT_EQ(g_downloads, (std::vector<std::string>{"quorl:chat/general|rules.txt"}));

  // A folder not in the message base is offered to join; one of no service
  // is not there at all; the mail stays open.
  g_boxes.clear();
  g_boxAnswer = IDNO;
  DoubleClick("PL:quorl:chat/attic#2");
  EXPECT_TRUE(TurnUntil([] { return !g_boxes.empty(); }, 10000));
  EXPECT_TRUE(BoxSaid("You do not have that folder in your messagebase.\n\nWould you like to join it now ?"))
      << (g_boxes.empty() ? "" : g_boxes[0]);
  DoubleClick("PL:nowhere:folder#1");
  EXPECT_TRUE(TurnUntil([] { return StatusSaid("There is no such folder."); }, 10000));
  EXPECT_EQ(lstrcmpiA(g_topic.openName, "quorl:mail/demo"), 0);

  // A message that is not here is offered for collection in its folder.
  g_boxes.clear();
  g_boxAnswer = IDYES;
  DoubleClick("PL:quorl:chat/general#99");
  EXPECT_TRUE(TurnUntil([] { return !g_commands.empty(); }, 10000));
  EXPECT_TRUE(BoxSaid("Message not found.\n\nCollect message from Service ?"));
  ASSERT_EQ(g_commands.size(), 1u);
  // The folder as the service names it, not dotted as a newsgroup.
  EXPECT_EQ(g_commands[0], "readnum chat/general 99");
  EXPECT_EQ(lstrcmpiA(g_topic.openName, "quorl:chat/general"), 0) << "the link's folder is open";

  // So in every service's folder, a newsgroup's too.
  g_boxes.clear();
  g_commands.clear();
  FollowLinkWith("PL:net:comp/lang.c#99", true, false);
  EXPECT_TRUE(TurnUntil([] { return !g_commands.empty(); }, 10000)) << (g_boxes.empty() ? "no box" : g_boxes[0]);
  EXPECT_TRUE(BoxSaid("Message not found.\n\nCollect message from Service ?"));
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0], "readnum comp/lang.c 99");
  EXPECT_EQ(lstrcmpiA(g_topic.openName, "net:comp/lang.c"), 0);

  // A local folder that is not here does not exist: nothing is offered.
  g_boxes.clear();
  FollowLinkWith("PL:local:notes/attic#1", true, false);
  EXPECT_TRUE(TurnUntil([] { return StatusSaid("There is no such folder."); }, 10000));
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();

  // A mail folder is found by its address, whatever service the link names.
  g_boxes.clear();
  FollowLinkWith("PL:zz:mail/DEMO#1", true, false);
  EXPECT_TRUE(TurnUntil([] { return ismailfolder(g_topic.openName) && g_browser.currentMessage == 1; }, 10000))
      << g_topic.openName << " #" << g_browser.currentMessage;
  const char* slash = std::strrchr(g_topic.openName, '/');
  EXPECT_TRUE(slash && lstrcmpiA(slash + 1, "demo") == 0) << g_topic.openName;
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  g_boxAnswer = IDNO;
}

// Find in Goto mode lands on a message with the words it looked for
// underlined in the hit style, each line's first place only; the next
// message shown has no hits.
void FindHitScript() {
  SwitchTopic("mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && lstrcmpiA(g_topic.openName, "mail/demo") == 0; }, 30000));
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_HOME, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.currentMessage == 1 && g_browser.lastShown == 1; }, 20000));
  Turns(5);
  testwin::DriveNextDialog([](HWND d) {
    SetWindowTextA(GetDlgItem(d, IDC_FIND_WHAT), "EMPHASIS");
    SendDlgItemMessageA(d, IDC_FIND_WHERE, CB_SETCURSEL, 0, 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_FIND_WHERE, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_FIND_WHERE)));
    SendDlgItemMessageA(d, IDC_FIND_GOTO, BM_CLICK, 0, 0);
    SendDlgItemMessageA(d, IDC_FIND_DOWN, BM_CLICK, 0, 0);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  PostMessageA(g_shell.frame, WM_COMMAND, kFindCommand, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.currentMessage == 3 && Find("Links and emphasis").line >= 0; }, 20000))
      << "Find goes to the message holding the text, #" << g_browser.currentMessage;
  Turns(5);
  const Place title = Find("Links and emphasis");
  const DWORD hit = StyleAt(title, 10);
  EXPECT_TRUE(hit & kUnderlineStyle) << "the hit, found whatever its case";
  EXPECT_FALSE(hit & kLinkStyle);
  EXPECT_EQ(GetWrxCharFont(View(), title.line, title.column + 10),
            GetWrxCharFont(View(), title.line, title.column + 17));
  EXPECT_FALSE(StyleAt(title, 9) & kUnderlineStyle) << "the blank before it";
  EXPECT_NE(GetWrxCharFont(View(), title.line, title.column + 10), GetWrxCharFont(View(), title.line, title.column));
  EXPECT_FALSE(StyleAt(title, 18) & kUnderlineStyle) << "what follows it";
  WrxFieldRec field{};
  field.size = sizeof field;
  ASSERT_TRUE(GetWrxField(View(), &field));
  EXPECT_EQ(field.firstLine, title.line) << "the view opens at the line of the hit; cursor " << field.cursorLine << " of " << field.lineCount;

  // Another message shown drops the search: the same words come back plain.
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_HOME, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.lastShown == 1; }, 20000));
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_END, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.lastShown == 3 && Find("Links and emphasis").line >= 0; }, 20000));
  Turns(5);
  EXPECT_FALSE(StyleAt(Find("Links and emphasis"), 10) & kUnderlineStyle);

  // An expression with an operator, a quoted phrase and a wildcard: the view
  // shows the words it looked for, each where a line first has one.
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_HOME, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.currentMessage == 1 && g_browser.lastShown == 1; }, 20000));
  Turns(5);
  testwin::DriveNextDialog([](HWND d) {
    SetWindowTextA(GetDlgItem(d, IDC_FIND_WHAT), "\"packing list\" AND emph*sis");
    SendDlgItemMessageA(d, IDC_FIND_HEADER, BM_SETCHECK, BST_CHECKED, 0);
    SendDlgItemMessageA(d, IDC_FIND_BODY, BM_SETCHECK, BST_CHECKED, 0);
    SendDlgItemMessageA(d, IDC_FIND_GOTO, BM_CLICK, 0, 0);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  PostMessageA(g_shell.frame, WM_COMMAND, kFindCommand, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.currentMessage == 3 && Find("Links and emphasis").line >= 0; }, 20000))
      << "Find goes to the message holding both terms, #" << g_browser.currentMessage;
  Turns(5);
  // Each text's characters, 'u' underlined and '-' not.
  const struct {
    const char* text;
    const char* marks;
  } kHits[] = {{"Links and emphasis", "----------uuuu----"}, {"the packing list at", "----uuuuuuuuuuuu---"}};
  for (const auto& h : kHits) {
    const Place p = Find(h.text);
    ASSERT_GE(p.line, 0) << h.text;
    std::string marks;
    for (int i = 0; h.text[i]; ++i) marks += StyleAt(p, i) & kUnderlineStyle ? 'u' : '-';
    EXPECT_EQ(marks, h.marks) << h.text;
  }
  ASSERT_TRUE(GetWrxField(View(), &field));
  EXPECT_EQ(field.firstLine, Find("Links and emphasis").line) << "the view opens at the first line with a word";
}

void LinksScript() {
  g_ui.messageBox = testwin::RecordBox;
  g_ui.dialogBox = testwin::DrivenDialogBox;
  Turns(3);
  AnswerStartupBox();
  OtherPartsScript();
  SwitchTopic("mail/demo");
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
  for (const char* link : {"carol@example.org", "PL:notes/demo#2", "FILE://C:\\Club Files\\packing.txt",
                           "mailto:club@example.org", "HELP:Reading_Messages", "http://maps.example.org/walk?route=3"}) {
    const Place p = Find(link);
    ASSERT_GE(p.line, 0) << link;
    EXPECT_TRUE(StyleAt(p, 0) & kLinkStyle) << link;
  }
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "links_message.png"));

  // A web address reaches the browser with "http://" before it.
  DoubleClick("www.example.org/club");
  EXPECT_TRUE(TurnUntil([] { return Contains(BrowserLog(), "http://www.example.org/club"); }, 20000)) << BrowserLog();

  // Print on it: the shell has no print verb for web pages, so the
  // browser's open command stands in and the page opens to be printed.
  Turns(10);
  const size_t browsed = BrowserLog().size();
  g_boxes.clear();
  PrintByPopup("pages", "www");
  EXPECT_TRUE(TurnUntil([&] { return BrowserLog().size() > browsed; }, 20000)) << BrowserLog();
  EXPECT_TRUE(Contains(BrowserLog().substr(browsed), "http://www.example.org/club")) << BrowserLog();
  EXPECT_FALSE(BoxSaid("Error! WinExec(")) << (g_boxes.empty() ? "" : g_boxes.back());
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));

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
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));
  PostMessageA(g_shell.frame, WM_COMMAND, kOperateOnMessage, 0);
  EXPECT_TRUE(TurnUntil([] { return Contains(BrowserLog(), "http://maps.example.org/walk?route=3"); }, 20000))
      << BrowserLog();
  EXPECT_EQ(entries, (std::vector<std::string>{"dana@example.org", "demo@example.org", "www.example.org/club",
                                               "http://maps.example.org/walk?route=3", "carol@example.org",
                                               "PL:notes/demo#2", "FILE://C:\\Club Files\\packing.txt",
                                               "mailto:club@example.org", "HELP:Reading_Messages",
                                               "Scan folder for multi-part Mime messages"}));

  // Files that could run ask first (a path with ".exe", ".com" or ".kbd",
  // and the shell's program files); No runs nothing.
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
  // The address follows the browser as it is.
  EXPECT_TRUE(TurnUntil([] { return Contains(BrowserLog(), " http://maps.example.org/walk?route=3\r\n") ||
                                    Contains(BrowserLog(), " http://maps.example.org/walk?route=3\n"); },
                        20000))
      << BrowserLog();

  // A message of our own: its folder opens on it.
  DoubleClick("PL:notes/demo#2");
  EXPECT_TRUE(TurnUntil([] { return lstrcmpiA(g_topic.openName, "notes/demo") == 0 && g_browser.currentMessage == 2; },
                        20000))
      << g_topic.openName << " #" << g_browser.currentMessage;

  FindHitScript();
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class LinksProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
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
    // A forum list, and a message in the Quorl chat of links to other parts.
    CreateDirectoryA((data_ + "dvn").c_str(), nullptr);
    std::string forums = "FORUMS.LST\r\n" + std::string(40, '-') + "\r\n";
    for (const char* name : {"pelmora", "walkers"}) forums += std::string(35, ' ').replace(0, 9, "The forum") + name + "\r\n";
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "dvn\\conf.lis", forums));
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "resume.res", "Files of the walkers\r\nmaps.zip  Maps of the walks\r\n"));
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "walker.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Wanda Walker\r\n"
                                                             "EMAIL;INTERNET:wanda@walkers.example.org\r\nEND:VCARD\r\n"));
    // A document whose type prints through our stand-in browser (which
    // notes its command line), and a program that would leave its note in
    // the data directory if it ran.
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "minutes.pmtdoc", "minutes of the walk\r\n"));
    SetRegistryDefault(".pmtdoc", "PelmoraTestPrintable");
    SetRegistryDefault("PelmoraTestPrintable\\shell\\print\\command", "\"" + browser + "\" /print \"%1\"");
    ASSERT_TRUE(CopyFileA(testwin::WindowsPath(WEBBROWSE_EXE).c_str(), (data_ + "launcher.exe").c_str(), FALSE));
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "replay.kbd", "keys\r\n"));
    // A file of a type no program is registered for.
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "notes.qqz", "nothing opens this\r\n"));
    const std::string body =
        "Subject: Links to other parts\r\n\r\n"
        "Talk about it: GO pelmora, not GO nowhere.\r\n"
        "The rules: DOWNLOAD:quorl:chat/general:rules.txt\r\n"
        "Older: PL:quorl:chat/general#99 and PL:quorl:chat/attic#2 and PL:nowhere:folder#1\r\n"
        "FILE://\"" + testwin::WindowsPath(data_) + "resume.res\"\r\n"
        "Card: FILE://\"" + testwin::WindowsPath(data_) + "walker.vcf\"\r\n"
        "Notes: FILE://\"" + testwin::WindowsPath(data_) + "notes.qqz\"\r\n"
        "[Mark the message for collection]\r\n"
        "To print: FILE://\"" + testwin::WindowsPath(data_) + "minutes.pmtdoc\"\r\n"
        "A tool: FILE://\"" + testwin::WindowsPath(data_) + "launcher.exe\"\r\n"
        "Keys: FILE://\"" + testwin::WindowsPath(data_) + "replay.kbd\"\r\n";
    const std::string text = ">>>quorl:mail/demo 3 erin(" + std::to_string(body.size()) + ") 01Dec26 10:00\r\n" + body + "\r\n";
    const std::string imported =
        framescript::ImportIntoDemo(IMPORT32_EXE, data_, "quorl", "others.tmp", text);
    ASSERT_TRUE(imported.empty()) << imported;
  }
  void TearDown() override {
    g_subscribeOps.QueueFileDownload = kDefaultSubscribeOps.QueueFileDownload;
    g_messageOpsHooks = kDefaultMessageOpsHooks;
    g_followLinkHooks = kDefaultFollowLinkHooks;
    if (g_programStatus) g_ui.setStatusText = g_programStatus;
    if (hadCommand_)
      RegSetValueA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", REG_SZ, oldCommand_.c_str(),
                   static_cast<DWORD>(oldCommand_.size()));
    if (hadHtml_) SetRegistryDefault(".html", oldHtml_);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "PelmoraTestPage\\shell\\open\\command");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "PelmoraTestPage\\shell\\open");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "PelmoraTestPage\\shell");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "PelmoraTestPage");
    for (const char* key : {"PelmoraTestPrintable\\shell\\print\\command", "PelmoraTestPrintable\\shell\\print",
                            "PelmoraTestPrintable\\shell", "PelmoraTestPrintable", ".pmtdoc"})
      RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
    testwin::ClearDialogDrivers();
    DemoTest::TearDown();
  }
  bool hadCommand_ = false, hadHtml_ = false;
  std::string oldHtml_;
  std::string oldCommand_;
};

TEST_F(LinksProgram, TheMessageOfLinksShowsThemAndEachKindIsFollowed) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", LinksScript))
      << "the program ended before the script did";
}

}  // namespace

// Reading the demo's messages as a user does, in the whole program (see
// frame_script.h): a reply and a forward of a mail with attachments take
// the text the view shows, not its MIME source; the note kept with a MIME
// header of its own shows decoded; after Connect the folder list counts the
// new mails and they show their senders; a reply to an article posted to
// two newsgroups goes to the groups "Newsgroup reply types" chooses; Exit
// with only a held message in the outbasket does not offer to connect;
// typing in an editor autocorrects and keeps the status line on the caret,
// and the main menu's edit commands follow its focused field;
// Paste as Quoted rewraps only while a MIME message is on view; Operate on
// Message removes a saved attachment from the stored mail; a reply in a
// Dravenet forum is not attributed by name, and one to a private message
// opens private; an enclosed message is shown
// from a temporary file that goes when the folder is left.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/thread_list.h"
#include "compose/attachments.h"
#include "compose/compose.h"
#include "compose/editor_state.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_text.h"
#include "msgbase/topic_open.h"
#include "resources/browser_ids.h"
#include "resources/command_ids.h"
#include "resources/wrx_ids.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {

using framescript::OpenFolder;
using framescript::Turns;
using framescript::TurnUntil;
using framescript::ViewText;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

HWND EditorWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Bramblewick", nullptr); }
std::string ControlText(HWND control) {
  std::string text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
  GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::vector<std::string> g_boxes;
int AnswerNo(HWND, const char* text, const char*, UINT) {
  g_boxes.push_back(text ? text : "");
  return IDNO;
}

bool BoxSaid(const std::string& part) {
  for (const std::string& b : g_boxes)
    if (Contains(b, part)) return true;
  return false;
}
// The user's unread count of a folder, as the folder list shows it.
int32_t Waiting(const char* name) {
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i)); rec && lstrcmpiA(rec->name, name) == 0)
      return rec->waiting;
  return -1;
}


void Show(long number) {
  ASSERT_GE(SelectMessage(number, g_browser.folder, 1), 0) << number;
  ASSERT_TRUE(TurnUntil([&] { return g_browser.currentMessage == number; }, 10000)) << number;
  Turns(5);
}

// The editor a command opens: its body once text stands in it. The editor
// is left open for the caller to close.
// With quote, the editor's Quote button is clicked once it is open: a
// reply quotes nothing until then.
std::string EditorBodyAfter(int command, const char* waitFor, bool quote = false) {
  PostMessageA(g_shell.frame, WM_COMMAND, command, 0);
  if (!TurnUntil([] { return EditorWindow() != nullptr; }, 20000)) return "no editor opened";
  HWND body = GetDlgItem(EditorWindow(), ID_EDITOR_BODY);
  if (quote) {
    Turns(3);
    if (Contains(ControlText(body), waitFor)) return "quoted before Quote:\n" + ControlText(body);
    HWND button = GetDlgItem(EditorWindow(), ID_EDITOR_QUOTE);
    if (!button) return "no Quote button";
    PostMessageA(button, BM_CLICK, 0, 0);
  }
  TurnUntil([&] { return Contains(ControlText(body), waitFor); }, 20000);
  Turns(3);
  return ControlText(body);
}
// A reply opens without the message quoted: the user writes a line.
void TypeReply(HWND editor) {
  SendMessageA(GetDlgItem(editor, ID_EDITOR_BODY), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("Agreed.\r\n"));
  Turns(2);
}
void CloseEditor() {
  if (HWND editor = EditorWindow()) SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(editor), 0);
  TurnUntil([] { return EditorWindow() == nullptr; }, 10000);
}

// What a MIME source gives away: its header fields, boundaries and base64.
void ExpectNoMimeSource(const std::string& text, const char* what) {
  for (const char* raw : {"Content-Type", "Content-Transfer-Encoding", "MIME-Version", "--trip-boundary",
                          "--demo-boundary", "Qm9vdHMs", "/9j/4AAQ", "VGhlc2Ug"})
    EXPECT_FALSE(Contains(text, raw)) << what << " holds " << raw << ":\n" << text;
}

std::string g_data;

// A reply to an article posted to two newsgroups, with each setting of
// "Newsgroup reply types" (and each answer to its question): the action
// that lands in the outbasket names the groups the reply goes to.
constexpr char kCrosspostQuestion[] = "Do you want to post your reply to all newsgroups or just the current one ?";
int g_crosspostAnswer = IDYES;
int AnswerCrosspost(HWND, const char* text, const char*, UINT) {
  g_boxes.push_back(text ? text : "");
  return text && std::strcmp(text, kCrosspostQuestion) == 0 ? g_crosspostAnswer : IDNO;
}

// The groups line of the last action in the file.
std::string LastActionGroups(const std::string& outbasket) {
  const char key[] = "\r\nszFolders: ";
  const size_t at = outbasket.rfind(key);
  if (at == std::string::npos) return "no action";
  const size_t start = at + sizeof key - 1;
  return outbasket.substr(start, outbasket.find("\r\n", start) - start);
}

void CrosspostReplies() {
  g_ui.messageBox = AnswerCrosspost;
  OpenFolder("net:comp/lang.c");
  Show(g_topic.last);
  ASSERT_TRUE(Contains(ViewText(), "Shared between two groups.")) << ViewText();
  const std::string outbasket = g_data + "net\\net.bsc";
  struct Case {
    uint32_t setting;
    int answer;
    const char* groups;  // nullptr: the editor closes and nothing is queued
  } cases[] = {
      {0, IDYES, "comp.lang.c,comp.lang.rust"}, {1, IDYES, "comp.lang.c,comp.lang.rust"},
      {1, IDNO, "comp.lang.c"},                 {1, IDCANCEL, nullptr},
      {2, IDYES, "comp.lang.c"},
  };
  const uint32_t kept = g_user.newsgroupReplyTypes;
  for (const Case& c : cases) {
    SCOPED_TRACE("setting " + std::to_string(c.setting) + ", answer " + std::to_string(c.answer));
    g_user.newsgroupReplyTypes = c.setting;
    g_crosspostAnswer = c.answer;
    g_boxes.clear();
    const std::string before = testfs::ReadWholeFile(outbasket);
    PostMessageA(g_shell.frame, WM_COMMAND, IDM_REPLY_TO_MESSAGE, 0);
    if (!c.groups) {
      ASSERT_TRUE(TurnUntil([] { return BoxSaid(kCrosspostQuestion); }, 20000));
      Turns(10);
      EXPECT_EQ(EditorWindow(), nullptr) << "Cancel closes the editor";
      EXPECT_EQ(testfs::ReadWholeFile(outbasket), before);
      continue;
    }
    ASSERT_TRUE(TurnUntil([] { return EditorWindow() != nullptr; }, 20000)) << "no editor opened";
    Turns(3);
    HWND editor = EditorWindow();
    TypeReply(editor);
    PostMessageA(editor, WM_COMMAND, MAKEWPARAM(ID_EDITOR_OK, BN_CLICKED), 0);
    ASSERT_TRUE(TurnUntil([&] { return !IsWindow(editor); }, 20000))
        << "the editor stays; boxes: " << (g_boxes.empty() ? "none" : g_boxes.back());
    const std::string after = testfs::ReadWholeFile(outbasket);
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(LastActionGroups(after), c.groups) << after.substr(before.size());
    EXPECT_EQ(BoxSaid(kCrosspostQuestion), c.setting == 1);
  }
  g_user.newsgroupReplyTypes = kept;
  g_ui.messageBox = AnswerNo;
  DeleteFileA(outbasket.c_str());  // nothing of it is to go
}

// The line after key in the last action of the file.
std::string LastActionField(const std::string& outbasket, const char* key) {
  const size_t action = outbasket.rfind("MessageStart:");
  const std::string wanted = std::string("\r\n") + key;
  const size_t at = outbasket.find(wanted, action == std::string::npos ? 0 : action);
  if (at == std::string::npos) return "none";
  const size_t start = at + wanted.size();
  return outbasket.substr(start, outbasket.find("\r\n", start) - start);
}

// A reply to an article in one group asks nothing, whatever "Newsgroup
// reply types" says; one whose Followup-To names the poster becomes a mail
// to the author when the user agrees; Reply by Mail mails the author too.
constexpr char kFollowUpQuestion[] = "This message has Followup-To: set";
int g_followUpAnswer = IDYES;
int AnswerFollowUp(HWND, const char* text, const char*, UINT) {
  g_boxes.push_back(text ? text : "");
  return text && std::strncmp(text, kFollowUpQuestion, sizeof kFollowUpQuestion - 1) == 0 ? g_followUpAnswer : IDNO;
}

void OtherReplies() {
  g_ui.messageBox = AnswerFollowUp;
  OpenFolder("net:comp/lang.c");
  const std::string outbasket = g_data + "net\\net.bsc";
  const long noId = g_topic.last - 3, single = g_topic.last - 2, poster = g_topic.last - 1;
  struct Case {
    long message;
    UINT command;
    int answer;
    const char* type;    // nType of the queued action
    const char* groups;  // its szFolders ("none": empty; nullptr: not checked)
    bool asked;          // the Followup-To question was put
    const char* title;   // the editor's caption (nullptr: not checked)
  } cases[] = {
      {single, IDM_REPLY_TO_MESSAGE, IDYES, "2", "comp.lang.c", false,
       "Replying to Comp.Lang.C, <a1@example.org> <a2@example.org> <a3@example.org> <x3@example.org>"},
      {noId, IDM_REPLY_TO_MESSAGE, IDYES, "2", "comp.lang.c", false, "Replying to Comp.Lang.C, "},
      {poster, IDM_REPLY_TO_MESSAGE, IDYES, "4", "none", true, "Replying by mail"},
      {poster, IDM_REPLY_TO_MESSAGE, IDNO, "2", "comp.lang.c", true, nullptr},
      {single, IDM_MAIL_REPLY, IDYES, "4", nullptr, false, "Replying by mail"},
  };
  const uint32_t kept = g_user.newsgroupReplyTypes;
  g_user.newsgroupReplyTypes = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE("message " + std::to_string(c.message) + ", command " + std::to_string(c.command) + ", answer " +
                 std::to_string(c.answer));
    Show(c.message);
    g_followUpAnswer = c.answer;
    g_boxes.clear();
    const std::string before = testfs::ReadWholeFile(outbasket);
    PostMessageA(g_shell.frame, WM_COMMAND, c.command, 0);
    ASSERT_TRUE(TurnUntil([] { return EditorWindow() != nullptr; }, 20000)) << "no editor opened";
    Turns(3);
    HWND editor = EditorWindow();
    if (c.title) {
      char title[300] = "";
      GetWindowTextA(editor, title, sizeof title);
      EXPECT_STREQ(title, c.title);
    }
    TypeReply(editor);
    PostMessageA(editor, WM_COMMAND, MAKEWPARAM(ID_EDITOR_OK, BN_CLICKED), 0);
    ASSERT_TRUE(TurnUntil([&] { return !IsWindow(editor); }, 20000))
        << "the editor stays; boxes: " << (g_boxes.empty() ? "none" : g_boxes.back());
    const std::string after = testfs::ReadWholeFile(outbasket);
    ASSERT_GT(after.size(), before.size());
    const std::string action = after.substr(before.size());
    EXPECT_EQ(LastActionField(after, "nType: "), c.type) << action;
    const std::string groups = LastActionField(after, "szFolders: ");
    if (std::string(c.type) == "2" && c.message == single) {
      // The thread's ids one blank apart, then the article's own.
      EXPECT_EQ(LastActionField(after, "szReferences: "),
                "<a1@example.org> <a2@example.org> <a3@example.org> <x3@example.org>")
          << action;
    }
    if (c.groups) {
      EXPECT_EQ(groups.empty() ? "none" : groups, c.groups) << action;
    }
    if (std::string(c.type) == "4") {
      EXPECT_TRUE(Contains(action, "ann@example.org")) << action;
    }
    EXPECT_EQ(BoxSaid(kCrosspostQuestion), false) << "a single group asks nothing";
    bool asked = false;
    for (const std::string& box : g_boxes) asked |= box.rfind(kFollowUpQuestion, 0) == 0;
    EXPECT_EQ(asked, c.asked);
  }
  g_user.newsgroupReplyTypes = kept;
  g_ui.messageBox = AnswerNo;
  DeleteFileA(outbasket.c_str());
}

// Typing in a new mail: the autocorrect list corrects a finished word and
// also entries that hold punctuation, found from the blank before them.
void AutocorrectWhileTyping() {
  ASSERT_TRUE(testfs::WriteWholeFile(g_data + "autocorr.tlx",
                                     "#LID 24941 5 3\r\n(c):\xA9\r\ni'm:I'm\r\nteh:the\r\n"));
  const uint32_t kept = g_user.dictionaryOptions;
  g_user.dictionaryOptions &= ~(0x2000000u | 0x4000000u);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_POST_NEW_MAIL, 0);
  ASSERT_TRUE(TurnUntil([] { return EditorWindow() != nullptr; }, 20000)) << "no editor opened";
  HWND editor = EditorWindow();
  // A list read earlier in the run is read again.
  PostMessageA(editor, WM_COMMAND, IDM_REFRESH_FOLDERS, 0);
  HWND body = GetDlgItem(editor, ID_EDITOR_BODY);
  SetFocus(body);
  Turns(2);
  for (const char c : std::string("(c) i'm teh (c)x "))
    PostMessageA(body, WM_CHAR, static_cast<unsigned char>(c), 0);
  Turns(5);
  EXPECT_EQ(ControlText(body), "\xA9 I'm the (c)x ");
  // The status line follows the caret of the edit typed in, the body's and
  // then the subject's, once typing has stopped.
  EditorState* s = ActiveEditorState();
  ASSERT_TRUE(s && s->subjectEdit);
  PostMessageA(body, WM_KEYUP, VK_SPACE, 0xC0000001);
  EXPECT_TRUE(TurnUntil([&] { return ControlText(s->statusPane[0]) == "1:16"; }, 5000))
      << ControlText(s->statusPane[0]);
  SetFocus(s->subjectEdit);
  SetWindowTextA(s->subjectEdit, "");
  for (const char c : std::string("Hi"))
    PostMessageA(s->subjectEdit, WM_CHAR, static_cast<unsigned char>(c), 0);
  PostMessageA(s->subjectEdit, WM_KEYUP, 'I', 0xC0000001);
  EXPECT_TRUE(TurnUntil([&] { return ControlText(s->statusPane[0]) == "1:3"; }, 5000))
      << ControlText(s->statusPane[0]);
  g_user.dictionaryOptions = kept;

  // Opening the main menu: its edit commands (and the toolbar's) follow the
  // field with the focus, as the editor's context menu does.
  auto grayed = [](int id) { return (GetMenuState(g_shell.mainMenu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  ASSERT_TRUE(CopyTextToClipboard(g_shell.frame, "pasted"));
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "text selected" : "nothing selected");
    SetFocus(body);
    SendMessageA(body, EM_SETSEL, selected ? 0 : 3, selected ? -1 : 3);
    PostMessageA(g_shell.frame, WM_INITMENU, reinterpret_cast<WPARAM>(g_shell.mainMenu), 0);
    Turns(3);
    EXPECT_EQ(grayed(IDM_CUT), !selected);
    EXPECT_EQ(grayed(IDM_COPY), !selected);
    EXPECT_FALSE(grayed(IDM_PASTE));
  }
  CloseEditor();
}

// Paste as Quoted rewraps the clipboard's text to the margin when the message
// on view is MIME (its decoded paragraphs stand on one line each), and keeps
// the lines of a plain article as they are.
void PasteAsQuotedFollowsTheView() {
  char kept[sizeof g_user.autoSendAsShown];
  lstrcpynA(kept, g_user.autoSendAsShown, sizeof kept);
  lstrcpynA(g_user.autoSendAsShown, "NO", sizeof g_user.autoSendAsShown);
  std::string paragraph;
  while (paragraph.size() < 200) paragraph += "pack the boots and the tent ";
  struct Case {
    const char* folder;
    bool mime;
  } cases[] = {{"mail/demo", true}, {"net:comp/lang.c", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    OpenFolder(c.folder);
    // The plain article is the one posted to its group alone.
    Show(c.mime ? 1 : g_topic.last - 2);
    ASSERT_TRUE(Contains(ViewText(), c.mime ? "The list of what to bring" : "Only here.")) << ViewText();
    ASSERT_TRUE(CopyTextToClipboard(g_shell.frame, paragraph.c_str()));
    PostMessageA(g_shell.frame, WM_COMMAND, IDM_REPLY_TO_MESSAGE, 0);
    ASSERT_TRUE(TurnUntil([] { return EditorWindow() != nullptr; }, 20000)) << "no editor opened";
    HWND body = GetDlgItem(EditorWindow(), ID_EDITOR_BODY);
    SetWindowTextA(body, "");
    SetFocus(body);
    PostMessageA(EditorWindow(), WM_COMMAND, IDM_PASTE_AS_QUOTED, 0);
    TurnUntil([&] { return Contains(ControlText(body), "> pack"); }, 10000);
    Turns(2);
    const std::string text = ControlText(body);
    size_t longest = 0, lines = 0;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      if (text.compare(at, 2, "> ") == 0) ++lines;
      longest = std::max(longest, end - at);
      at = end + 2;
    }
    const size_t margin = g_user.rightMargin ? g_user.rightMargin : 72;
    if (c.mime) {
      EXPECT_GT(lines, 2u) << text;
      EXPECT_LE(longest, margin) << text;
    } else {
      EXPECT_EQ(lines, 1u) << text;
      EXPECT_GT(longest, 200u) << text;
    }
    CloseEditor();
  }
  lstrcpynA(g_user.autoSendAsShown, kept, sizeof g_user.autoSendAsShown);
}

// View > Source shows the mail as it is stored: its MIME lines, its
// quoted-printable breaks and its emphasis markers as they stand, with no
// link and nothing hidden; the next showing is marked up again.
int LinkOrHiddenCharacters() {
  WrxFieldRec* field = new WrxFieldRec();
  field->size = sizeof(WrxFieldRec);
  const long lines = GetWrxField(g_browser.view, field) ? field->lineCount : 0;
  delete field;
  int found = 0;
  for (long l = 0; l < lines; ++l) {
    const int length = GetWrxLine(g_browser.view, l, nullptr, 0, nullptr, 0);
    for (int col = 0; col < length; ++col) {
      char face[64] = "";
      int size = 0;
      DWORD style = 0;
      if (GetWrxFontInfo(g_browser.view, GetWrxCharFont(g_browser.view, l, col), face, &size, &style) &&
          (style & (0x4000 | 64)))
        ++found;
    }
  }
  return found;
}

void SourceAsStored() {
  OpenFolder("mail/demo");
  Show(1);
  ASSERT_GT(LinkOrHiddenCharacters(), 0) << "the mail shows links and hidden markers";
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_SOURCE, 0);
  ASSERT_TRUE(TurnUntil([] { return Contains(ViewText(), "Content-Type: multipart/mixed"); }, 20000)) << ViewText();
  const std::string source = ViewText();
  for (const char* stored : {"MIME-Version: 1.0", "--trip-boundary", "station =", "*really*", "_every_",
                             "www.example.org/walk", "Qm9vdHMsIG1hcCwgbHVuY2guCg=="})
    EXPECT_TRUE(Contains(source, stored)) << stored << " in\n" << source;
  EXPECT_EQ(LinkOrHiddenCharacters(), 0) << "no markup in the source";
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "reading_source.png"));
  Show(2);
  Show(1);
  EXPECT_FALSE(Contains(ViewText(), "--trip-boundary")) << "shown again, not as stored";
}

// Operate on Message, "Remove attachments from this message": the saved
// attachment leaves the stored mail, whose text and attachment line stay.
void RemoveAttachments() {
  const uint32_t kept = g_user.autoDecode;
  g_user.autoDecode = 1;
  OpenFolder("notes/demo");
  OpenFolder("mail/demo");
  Show(1);
  ASSERT_TRUE(TurnUntil([] { return Contains(ViewText(), "[Attachment decoded to"); }, 10000)) << ViewText();
  std::string stored;
  ASSERT_TRUE(StoredMessageText(1, &stored));
  ASSERT_TRUE(Contains(stored, "Qm9vdHMs")) << "the demo mail carries its attachment";
  g_ui.dialogBox = testwin::DrivenDialogBox;
  std::vector<std::string> entries;
  testwin::DriveNextDialog([&entries](HWND d) {
    HWND list = GetDlgItem(d, IDC_PICKWWW_LIST);
    const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    int remove = -1;
    for (int i = 0; i < n; ++i) {
      char text[300] = "";
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      entries.push_back(text);
      if (std::strcmp(text, "Remove attachments from this message") == 0) remove = i;
    }
    SendMessageA(list, LB_SETCURSEL, remove, 0);
    SendMessageA(d, WM_COMMAND, remove >= 0 ? IDOK : IDCANCEL, 0);
  });
  g_boxes.clear();
  SetFocus(g_browser.list);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_OPERATE_ON_MESSAGE, 0);
  ASSERT_TRUE(TurnUntil([] { return BoxSaid("The attachments have been removed from this message."); }, 20000))
      << ::testing::PrintToString(entries);
  ASSERT_TRUE(TurnUntil([] { return ImportQueueEmpty(); }, 30000)) << "the import ran";
  Turns(10);
  OpenFolder("notes/demo");
  OpenFolder("mail/demo");
  ASSERT_TRUE(StoredMessageText(1, &stored));
  EXPECT_FALSE(Contains(stored, "Qm9vdHMs")) << stored;
  EXPECT_TRUE(Contains(stored, "The list of what to bring is attached.")) << stored;
  EXPECT_TRUE(Contains(stored, "Subject: Trip photos")) << stored;
  g_user.autoDecode = kept;
  g_ui = kDefaultUiSeams;
  g_ui.messageBox = AnswerNo;
}

// The msw*.tmp files in the data directory.
std::vector<std::string> ViewTemporaries() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((g_data + "msw*.tmp").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(found.cFileName);
  while (FindNextFileA(h, &found));
  FindClose(h);
  return names;
}

// A mail enclosing another: the view shows the enclosed message from a
// temporary file, which stays while the folder is open and is erased when
// the folder is left (before, it was erased at once, or, had the view kept
// it, never).
void EnclosedMessageFile() {
  const std::vector<std::string> before = ViewTemporaries();
  OpenFolder("net:comp/forwarded");
  Show(1);
  ASSERT_TRUE(TurnUntil([] { return Contains(ViewText(), "Inner words."); }, 10000)) << ViewText();
  EXPECT_TRUE(Contains(ViewText(), "Quoted Message")) << ViewText();
  std::vector<std::string> kept = ViewTemporaries();
  for (const std::string& name : before) kept.erase(std::remove(kept.begin(), kept.end(), name), kept.end());
  ASSERT_EQ(kept.size(), 1u) << "the enclosed message's file, kept while on view";
  EXPECT_TRUE(Contains(testfs::ReadWholeFile(g_data + kept[0]), "Inner words.")) << kept[0];
  OpenFolder("notes/demo");
  EXPECT_FALSE(testfs::FileExists(g_data + kept[0])) << kept[0] << " outlived its folder";
}

// Quote in a reply attributes by name ("%firstname%,"), but not in a
// Dravenet forum, whose authors are numbers; its mail folder does.
void DravenetAttribution() {
  struct Case {
    const char* folder;
    const char* text;
    bool attributed;
  } cases[] = {{"dvn:garden/S1_General", "Prune in March.", false}, {"dvn:mail/demo", "Plant in autumn.", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    OpenFolder(c.folder);
    Show(g_topic.last);
    ASSERT_TRUE(Contains(ViewText(), c.text)) << ViewText();
    const std::string body = EditorBodyAfter(IDM_REPLY_TO_MESSAGE, c.text, true);
    ASSERT_TRUE(Contains(body, c.text)) << body;
    EXPECT_EQ(Contains(body, "Ann,"), c.attributed) << body;
    CloseEditor();
  }
  // A reply to a private forum message opens with Private ticked; one to an
  // open message does not.
  OpenFolder("dvn:garden/S1_General");
  for (const auto& [number, isPrivate] : {std::pair<long, bool>{g_topic.last - 1, true}, {g_topic.last, false}}) {
    SCOPED_TRACE(number);
    Show(number);
    PostMessageA(g_shell.frame, WM_COMMAND, IDM_REPLY_TO_MESSAGE, 0);
    ASSERT_TRUE(TurnUntil([] { return EditorWindow() != nullptr; }, 20000)) << "no editor opened";
    Turns(3);
    HWND box = GetDlgItem(EditorWindow(), ID_EDITOR_PRIVATE);
    ASSERT_TRUE(box) << "a forum reply has its Private box";
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED, isPrivate);
    CloseEditor();
  }
}

// Quote takes the message as the view shows it, its header lines too; a
// long line of a MIME message is wrapped to the margin whether the whole
// message or the view's selection is quoted.
void QuoteTakesTheViewsText() {
  OpenFolder("net:comp/long");
  Show(1);
  ASSERT_TRUE(TurnUntil([] { return Contains(ViewText(), "word30"); }, 10000)) << ViewText();
  ASSERT_TRUE(Contains(ViewText(), "Subject: Long lines")) << "the view shows the subject line:\n" << ViewText();
  auto longest = [](const std::string& text) {
    size_t most = 0, from = 0;
    for (size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
      most = std::max(most, end - from);
    return std::max(most, text.size() - from);
  };
  std::string body = EditorBodyAfter(IDM_REPLY_TO_MESSAGE, "word30", true);
  EXPECT_TRUE(Contains(body, "> From: ann@example.org\r\n> Subject: Long lines\r\n")) << "the header lines shown:\n"
                                                                                      << body;
  EXPECT_LE(longest(body), 72u) << body;
  // The view's selection, quoted with the Quote button, is wrapped alike.
  HWND bodyEdit = GetDlgItem(EditorWindow(), ID_EDITOR_BODY);
  SetWindowTextA(bodyEdit, "");
  SendMessageA(g_browser.view, WM_COMMAND, WRX_CMD_SELECTALL, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browserOps.ViewCanCopy(); }, 5000)) << "Select All in the view";
  PostMessageA(GetDlgItem(EditorWindow(), ID_EDITOR_QUOTE), BM_CLICK, 0, 0);
  ASSERT_TRUE(TurnUntil([&] { return Contains(ControlText(bodyEdit), "word30"); }, 10000));
  body = ControlText(bodyEdit);
  EXPECT_TRUE(Contains(body, "> word01 word02")) << body;
  EXPECT_LE(longest(body), 72u) << body;
  SendMessageA(bodyEdit, EM_SETMODIFY, FALSE, 0);
  if (EditorState* s = reinterpret_cast<EditorState*>(GetWindowLongPtrA(EditorWindow(), GWLP_USERDATA)))
    s->bChanged = 0;
  CloseEditor();
}

void Script() {
  g_ui.messageBox = AnswerNo;
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));

  // The mail with attachments: Quote in a reply quotes its decoded text,
  // each attachment as its line.
  OpenFolder("mail/demo");
  Show(1);
  const std::string reply = EditorBodyAfter(IDM_REPLY_TO_MESSAGE, "> The list of what to bring", true);
  EXPECT_TRUE(Contains(reply, "> The list of what to bring is attached.")) << reply;
  EXPECT_TRUE(Contains(reply, "packing.txt")) << "the attachment as its line:\n" << reply;
  ExpectNoMimeSource(reply, "the reply");
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "reading_reply.png"));
  CloseEditor();
  const std::string forward = EditorBodyAfter(IDM_FORWARD_BY_MAIL, "The list of what to bring");
  EXPECT_TRUE(Contains(forward, "The list of what to bring is attached.")) << forward;
  ExpectNoMimeSource(forward, "the forward");
  CloseEditor();
  // With the message's text selected in the view, the reply quotes it at once.
  SendMessageA(g_browser.view, WM_COMMAND, WRX_CMD_SELECTALL, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browserOps.ViewCanCopy(); }, 5000)) << "Select All in the view";
  const std::string selected = EditorBodyAfter(IDM_REPLY_TO_MESSAGE, "> The list of what to bring");
  EXPECT_TRUE(Contains(selected, "> The list of what to bring is attached.")) << selected;
  CloseEditor();

  // The note kept with a MIME header of its own shows decoded, and forwards
  // so.
  OpenFolder("notes/demo");
  Show(30);
  const std::string note = ViewText();
  EXPECT_TRUE(Contains(note, "The notes are attached.")) << note;
  EXPECT_TRUE(Contains(note, "Photo attached")) << note;
  ExpectNoMimeSource(note, "the note's view");
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "reading_note.png"));
  const std::string forwarded = EditorBodyAfter(IDM_FORWARD_BY_MAIL, "The notes are attached.");
  EXPECT_TRUE(Contains(forwarded, "The notes are attached.")) << forwarded;
  ExpectNoMimeSource(forwarded, "the note's forward");
  CloseEditor();
  const std::string quoted = EditorBodyAfter(IDM_REPLY_TO_MESSAGE, "> The notes are attached.", true);
  EXPECT_TRUE(Contains(quoted, "> The notes are attached.")) << quoted;
  ExpectNoMimeSource(quoted, "the note's reply");
  CloseEditor();

  // Connect to Quorl: the host hands down alice's and carol's mails to demo,
  // which show who sent them.
  const int32_t mailBefore = Waiting("quorl:mail/demo"), chatBefore = Waiting("quorl:chat/general");
  ASSERT_EQ(framescript::ConnectThroughWindow(g_data, {"quorl"}, IDOK), "");
  // The folder list counts the new messages before their folders are opened.
  EXPECT_TRUE(TurnUntil([&] { return Waiting("quorl:mail/demo") == mailBefore + 2; }, 20000))
      << Waiting("quorl:mail/demo") << " unread, " << mailBefore << " before";
  EXPECT_TRUE(TurnUntil([&] { return Waiting("quorl:chat/general") == chatBefore + 1; }, 20000))
      << Waiting("quorl:chat/general") << " unread, " << chatBefore << " before";
  OpenFolder("quorl:mail/demo");
  ASSERT_GE(g_topic.last, 4);
  for (const auto& [number, sender] : {std::pair<long, const char*>{3, "alice"}, {4, "carol"}}) {
    Show(number);
    char bar[400];
    BuildInfoBar(bar, sizeof bar, number, 0x102);
    EXPECT_TRUE(Contains(bar, std::string("\xFE") + sender + "\xFE")) << number << ": " << bar;
  }
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "reading_new_mail.png"));

  CrosspostReplies();
  OtherReplies();
  AutocorrectWhileTyping();
  PasteAsQuotedFollowsTheView();
  SourceAsStored();
  RemoveAttachments();
  DravenetAttribution();
  EnclosedMessageFile();
  QuoteTakesTheViewsText();

  // Exit with only a held message in the outbasket: nothing would go, so
  // the program does not offer to connect.
  ASSERT_TRUE(testfs::WriteWholeFile(g_data + "quorl\\quorl.bsc",
                                     ";#; id:\tdemo type:\tedit\r\nSubject: Later\r\n\r\nNot yet.\r\n"));
  g_user.warnOnReplys = 1;
  g_boxes.clear();
  g_ui.messageBox = AnswerNo;
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class ReadingProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE);
    g_data = data_;
    g_boxes.clear();
    // An article in one group, one whose Followup-To names the poster, and
    // one posted to two newsgroups, in the first.
    const std::string article =
        ImportMessageText({"net:comp/lang.c", 0, "ann@example.org", "Thu, 10 Dec 2026 12:30", 0},
                          "From: ann@example.org\r\nSubject: No id\r\nNewsgroups: comp.lang.c\r\n\r\nAnon.\r\n") +
        ImportMessageText({"net:comp/lang.c", 0, "ann@example.org", "Thu, 10 Dec 2026 13:00", 0},
                          "From: ann@example.org\r\nSubject: Pointers\r\nMessage-ID: <x3@example.org>\r\n"
                          "References: <a1@example.org><a2@example.org>  <a3@example.org>\r\n"
                          "Newsgroups: comp.lang.c\r\n\r\nOnly here.\r\n") +
        ImportMessageText({"net:comp/lang.c", 0, "ann@example.org", "Thu, 10 Dec 2026 13:30", 0},
                          "From: ann@example.org\r\nSubject: Survey\r\nMessage-ID: <x2@example.org>\r\n"
                          "Newsgroups: comp.lang.c\r\nFollowup-To: poster\r\n\r\nMail me.\r\n") +
        ImportMessageText({"net:comp/lang.c", 0, "ann@example.org", "Thu, 10 Dec 2026 14:00", 0},
                          "From: ann@example.org\r\nSubject: Arrays and slices\r\nMessage-ID: <x1@example.org>\r\n"
                          "Newsgroups: comp.lang.c,comp.lang.rust\r\n\r\nShared between two groups.\r\n");
    const std::string imported = framescript::ImportIntoDemo(IMPORT32_EXE, data_, "net", "crosspost.tmp", article);
    ASSERT_TRUE(imported.empty()) << imported;
    // A Dravenet forum message, and a mail in the Dravenet mail folder.
    ASSERT_TRUE(CreateDirectoryA((data_ + "dvn").c_str(), nullptr));
    const std::string forum =
        ImportMessageText({"dvn:garden/S1_General", 0, "Ann Lee", "Thu, 10 Dec 2026 14:30", 0},
                          "From: Ann Lee <12345.678@dravenet.example>\r\n-- PRIVATE MESSAGE --\r\n"
                          "Subject: Bulbs\r\n\r\nJust between us.\r\n") +
        ImportMessageText({"dvn:garden/S1_General", 0, "Ann Lee", "Thu, 10 Dec 2026 15:00", 0},
                          "From: Ann Lee <12345.678@dravenet.example>\r\nSubject: Roses\r\n\r\nPrune in March.\r\n") +
        ImportMessageText({"dvn:mail/demo", 0, "Ann Lee", "Thu, 10 Dec 2026 15:30", 0},
                          "From: Ann Lee <12345.678@dravenet.example>\r\nSubject: Tulips\r\n\r\nPlant in autumn.\r\n");
    const std::string dvn = framescript::ImportIntoDemo(IMPORT32_EXE, data_, "dvn", "forum.tmp", forum);
    ASSERT_TRUE(dvn.empty()) << dvn;
    const std::string enclosing = ImportMessageText(
        {"net:comp/forwarded", 0, "ann@example.org", "Thu, 10 Dec 2026 16:00", 0},
        "From: ann@example.org\r\nSubject: Passing it on\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nSee below.\r\n"
        "--b\r\nContent-Type: message/rfc822\r\n\r\nFrom: carl@example.org\r\nSubject: Inner\r\n\r\nInner words.\r\n"
        "--b--\r\n");
    const std::string net = framescript::ImportIntoDemo(IMPORT32_EXE, data_, "net", "forwarded.tmp", enclosing);
    ASSERT_TRUE(net.empty()) << net;
    std::string paragraph;
    for (int i = 1; i <= 30; ++i)
      paragraph += (i > 1 ? " word" : "word") + std::string(i < 10 ? "0" : "") + std::to_string(i);
    const std::string longLines =
        ImportMessageText({"net:comp/long", 0, "ann@example.org", "Thu, 10 Dec 2026 17:00", 0},
                          "From: ann@example.org\r\nSubject: Long lines\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: text/plain; charset=us-ascii\r\n\r\n" +
                              paragraph + "\r\n");
    const std::string longText = framescript::ImportIntoDemo(IMPORT32_EXE, data_, "net", "long.tmp", longLines);
    ASSERT_TRUE(longText.empty()) << longText;
  }
  void TearDown() override {
    g_ui = kDefaultUiSeams;
    DemoTest::TearDown();
  }
};

TEST_F(ReadingProgram, RepliesQuoteWhatTheReaderSeesAndNewMailShowsItsSender) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
  EXPECT_FALSE(BoxSaid("items in your outbasket")) << "Exit offered to connect for a held message";
}

}  // namespace

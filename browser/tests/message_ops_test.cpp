// Message operations under Wine: Fetch Full Message's action lines on disk,
// withdrawing a request, Send To and Paste through the import queue, a copy
// as import text, and the pane bar's buttons of composite folders.
#include "browser/message_ops.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/command_dialogs.h"
#include "browser/rethread.h"
#include "browser/tests/browser_parts.h"
#include "browser/thread_list.h"
#include "browser/thread_order.h"
#include "browser/vlb.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/rights.h"
#include "core/system_helpers.h"
#include "core/tests/ui_recorder.h"
#include "core/user_settings.h"
#include "msgbase/change_detect.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_text.h"
#include "msgbase/message_ops.h"
#include "msgbase/service_config.h"
#include "msgbase/tests/memory_log.h"
#include "msgbase/tests/topic_fixture.h"
#include "msgbase/topic_log.h"
#include "msgbase/topic_open.h"
#include "resources/browser_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"
#include "tests/support/temp_stream.h"

namespace {

const char kDate[] = "Tue, 5 Mar 1996 14:07:33 -0500";

// Builds one message in the log's separator form through SeparatorMessage, with author "ann" and
// the shared kDate. The body is the given headers, then "Subject: s<number>", a blank line and
// "Text.". A nonzero parent passes "Comment to <parent>." and zero passes an empty string. For
// example, Msg(f, 2, 1, "") gives subject "s2" and "Comment to 1.".
std::string Msg(const char* folder, long number, long parent, const std::string& headers) {
  return SeparatorMessage(folder, number, "ann", kDate, headers + "Subject: s" + std::to_string(number) + "\n\nText.\n",
                          parent ? "Comment to " + std::to_string(parent) + "." : "");
}

// Hands every message to DefFrameProcA with the MDI client in g_shell, so the frame acts as an MDI
// frame. g_shell.mdiClient is read on each call, so while the frame itself is being created it
// still holds whatever the previous TearDown reset left.
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefFrameProcA(window, g_shell.mdiClient, message, wParam, lParam);
}

// Command lines handed to the import program's start seam that SetUp installs. Tests check its
// size to see that the import program was started exactly once.
std::vector<std::string> g_started;

// Fixture for a browser window inside an MDI frame over a TopicFixture folder set. The import
// program's start is replaced, so queued imports are recorded instead of run.
class MessageOpsTest : public TopicFixture {
 protected:
  // Runs once per suite, because window classes stay registered for the whole process and every
  // test creates its frame from the same class.
  static void SetUpTestSuite() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RegisterBrowserClasses(instance);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = instance;
    wc.lpszClassName = "MessageOpsFrame";
    RegisterClassA(&wc);
  }
  // Order matters here. The topic fixture comes first, then the browser state is reset, then the
  // frame and its MDI client are created, and only then are the browser parts and operations
  // installed. The import seam is saved before it is replaced, so TearDown can put it back.
  void SetUp() override {
    TopicFixture::SetUp();
    g_browser = BrowserState();
    // The user name "tester" is what the expected action lines carry after "id:".
    lstrcpynA(g_app.userName, "tester", sizeof g_app.userName);
    frame_ = CreateWindowA("MessageOpsFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 760,
                           560, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // CLIENTCREATESTRUCT holds no window menu, and the MDI children's ids start at 1000.
    CLIENTCREATESTRUCT ccs = {nullptr, 1000};
    g_shell.frame = frame_;
    g_shell.mdiClient = CreateWindowA("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 740, 500,
                                      frame_, nullptr, GetModuleHandleA(nullptr), &ccs);
    g_windowPlacements[kBrowserPlacementSlot] = {0, 0, 700, 460, 0};
    g_user.readingMode = kOrderThreads;
    g_user.movementModeF = 0;
    InstallBrowserParts();
    g_browserOps = BrowserOperations();
    savedImport_ = g_importProgram;
    g_started.clear();
    // A lambda without captures, so it converts to the seam's plain function type. It only records
    // the line and returns a fixed 33 in place of starting a process.
    g_importProgram.start = [](const char* line, UINT) -> UINT {
      g_started.push_back(line);
      return 33;
    };
  }
  // Undoes SetUp in reverse. Dialog drivers go first, then the import seam and the log. The
  // browser window is destroyed only when one exists, and before the frame. The globals are reset
  // last, so the next test starts from default state.
  void TearDown() override {
    testwin::ClearDialogDrivers();
    g_importProgram = savedImport_;
    logclose();
    if (g_browser.window) DestroyWindow(g_browser.window);
    DestroyWindow(frame_);
    g_shell = ShellWindows();
    g_browser = BrowserState();
    TopicFixture::TearDown();
  }
  // Registers the folder, writes its log file, makes it the open topic and opens the log, which
  // must return 1. It then closes any browser and browses it afresh. The assertion message carries
  // the window handle, its client size and the MDI client, for when the browser fails to open. A
  // failed ASSERT only leaves this helper, so callers should not rely on it to stop the test.
  void Open(const char* folder, const char* file, const std::string& log, uint32_t flags = 0) {
    AddFolder(folder, file, flags);
    WriteWholeFile(Path(file), log);
    lstrcpynA(g_topic.openName, folder, sizeof g_topic.openName);
    ASSERT_EQ(1, logopen());
    CloseBrowser();
    browse();
    RECT r = {};
    GetClientRect(g_browser.window, &r);
    ASSERT_TRUE(g_browser.open) << g_browser.window << " " << r.right << "x" << r.bottom << " " << g_shell.mdiClient;
  }
  // FetchFullMessageOffered depends on the HCONF_H slot of the service config: "yes" turns the
  // offer on and an empty slot turns it off.
  void OfferFetch(bool on) {
    ASSERT_TRUE(AllocServiceConfig());
    lstrcpynA(g_hconf.slots[HCONF_H], on ? "yes" : "", HCONF_SLOT_SIZE);
  }
  // Looks up the message's index slot. A message not in the index reads as flags 0, the same as
  // one with no flags set.
  uint16_t FlagsOf(long number) {
    const int slot = findmsgidx(static_cast<int32_t>(number));
    return slot >= 0 ? static_cast<MsgIndexRec*>(LogCva.At(slot))->flags : 0;
  }
  // The first row, then the second with Shift as a user clicks it.
  static void SelectTheFirstTwoRows() {
    // Makes row 0 the selection, which the Shift-click then extends.
    VlbCommand(g_browser.list, kVlbSelectRow, 0, 0);
    // The y position is one row height plus 2, so it lands inside the second row. With a row
    // height of 16, y is 18.
    SendMessageA(g_browser.list, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT,
                 MAKELPARAM(5, VlbStateOf(g_browser.list)->rowHeight + 2));
    SendMessageA(g_browser.list, WM_LBUTTONUP, 0, 0);
  }
  // Copies every queued entry, then clears the queue, so each later call sees only what was queued
  // since. If the lock fails, it returns an empty list.
  std::vector<ImportQueueEntry> Queue() {
    std::vector<ImportQueueEntry> out;
    if (!LockImportQueue(false)) return out;
    for (int i = 0; i < ImportQueue.Count(); ++i)
      if (auto* e = static_cast<ImportQueueEntry*>(ImportQueue.At(i))) out.push_back(*e);
    ClearImportQueue();
    return out;
  }
  // The top-level window that owns the MDI client and the browser window.
  HWND frame_ = nullptr;
  // The import seam as it was before SetUp replaced it; TearDown restores it.
  ImportProgramSeam savedImport_;
};

// Each case opens a folder of one service form, where message 2 comments on 1. It fetches message
// 2 and compares the whole action file <key>\<key>.bsc with the expected script lines. A second
// fetch must leave that file as it was and clear the bit the first fetch set.
TEST_F(MessageOpsTest, FetchFullMessageWritesEachFormAndWithdrawsWithoutWriting) {
  struct Case {
    const char* folder;
    const char* key;
    const char* headers;
    const char* expected;
  } cases[] = {
      {"quorl:mail/demo", "quorl", "Message-ID: <m2@x>\n",
       ";-; id:\ttester type:\tscript script:\tFetch mail message priority:\t50 #:\tmail/demo #:\t<m2@x> #:\t2 "
       "#:\t1\r\nGetMailMessage\r\nmail/demo\r\n<m2@x>\r\n2\r\n1\r\n"},
      {"dvn:forum/S3_talk", "dvn", "Thread-Id: 4242\n",
       ";-; id:\ttester type:\tscript script:\tFetch full message priority:\t30 #:\tforum #:\t2\r\n"
       "FetchThread\r\nforum\r\n2\r\n"},
      {"net:comp.test/all", "net", "Message-ID: <n2@x>\n",
       ";-; id:\ttester type:\tscript script:\tFetch full message priority:\t50 #:\tcomp.test.all #:\t<n2@x> #:\t2 "
       "#:\t1 #:\tcomp.test/all\r\nGetMessage\r\ncomp.test.all\r\n<n2@x>\r\n2\r\n1\r\ncomp.test/all\r\n"},
      {"dvn:forum/L3_files", "dvn", "",
       ";-; id:\ttester type:\tscript script:\tRefresh Library List priority:\t40 #:\tforum #:\t2 #:\t #:\t #:\t "
       "#:\t #:\t #:\t #:\t #:\t #:\ty "
       "#:\tn\r\nNewSearchLibrary\r\nforum\r\n2\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\ny\r\nn\r\n"},
  };
  // Gives each case its own log file, f0.log to f3.log. The .tid file shares the log's number,
  // which is why the check below uses n - 1 after the increment.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    CreateDirectoryA(Path(c.key).c_str(), nullptr);
    const std::string bsc = Path((std::string(c.key) + "\\" + c.key + ".bsc").c_str());
    // The action file is removed first, so the comparison sees only this case's lines.
    DeleteFileA(bsc.c_str());
    const std::string file = "f" + std::to_string(n++) + ".log";
    // The case's headers go on message 2, so its Message-ID or Thread-Id is what appears in the
    // expected lines.
    Open(c.folder, file.c_str(), Msg(c.folder, 1, 0, "") + Msg(c.folder, 2, 1, c.headers));
    OfferFetch(true);
    ASSERT_EQ(1, SelectMessage(2, g_browser.folder, 1));
    FetchFullMessage();
    EXPECT_EQ(c.expected, ReadWholeFile(bsc));
    // The mask keeps two bits, and both must be set after the first fetch.
    EXPECT_EQ(0x0010 | kMsgRead, FlagsOf(2) & (0x0010 | kMsgRead));
    // Only the case with a Thread-Id header writes the .tid file; the check reads its first five
    // characters.
    if (std::string(c.headers).find("Thread-Id") != std::string::npos) {
      EXPECT_EQ("4242\n", ReadWholeFile(Path(("f" + std::to_string(n - 1) + ".tid").c_str())).substr(0, 5));
    }
    // Already requested: the request is withdrawn, nothing written.
    SelectMessage(2, g_browser.folder, 1);
    FetchFullMessage();
    EXPECT_EQ(c.expected, ReadWholeFile(bsc));
    EXPECT_FALSE(FlagsOf(2) & 0x0010);
    // The log is closed so the next case's Open starts from no open topic.
    logclose();
  }
  // Not offered without the service's "h" entry, nor in a special folder.
  Open("quorl:mail/other", "o.log", Msg("quorl:mail/other", 1, 0, ""));
  OfferFetch(false);
  EXPECT_FALSE(FetchFullMessageOffered());
  OfferFetch(true);
  EXPECT_TRUE(FetchFullMessageOffered());
  // Setting 0x800 in the open flags turns the offer off. The bit is cleared again afterwards, so
  // the topic state is as before.
  g_topic.openFlags |= 0x800;
  EXPECT_FALSE(FetchFullMessageOffered());
  g_topic.openFlags &= ~0x800u;
}

TEST_F(MessageOpsTest, SendToRefusesBadNamesForbiddenFoldersAndUnknownServices) {
  // The folder added with flags 6 is the one the refusal names as not allowed.
  AddFolder("quorl:chat/general", "a.log", 0);
  AddFolder("quorl:chat/secret", "b.log", 6);
  const struct {
    const char* name;
    const char* refusal;  // its start, "" accepted
  } cases[] = {
      {"quorl:chat", "You have entered an invalid folder name."},
      {"chat/x:y", "You have entered an invalid folder name."},
      {"quorl:chat/secret", "You have attempted to write to a folder that you are not allowed in."},
      {"nowhere:a/b", "Invalid service name."},
      {"quorl:chat/new", ""},
      {"local:any/thing", ""},
  };
  // A find result of 0 means the refusal text starts with the expected words.
  for (const auto& c : cases)
    EXPECT_EQ(0u, SendToRefusal(c.name).find(c.refusal)) << c.name << ": " << SendToRefusal(c.name);
}

TEST_F(MessageOpsTest, SendToPastesTheSelectionThroughTheImportQueue) {
  const char kFrom[] = "notes/demo";
  AddFolder("notes/other", "other.log", 0);
  Open(kFrom, "demo.log", Msg(kFrom, 1, 0, "") + Msg(kFrom, 2, 1, "") + Msg(kFrom, 3, 0, ""));
  // Dialogs go through the driven dialog box, so the queued lambda runs against the real Send To
  // dialog.
  g_ui.dialogBox = testwin::DrivenDialogBox;
  testwin::DriveNextDialog([](HWND d) {
    SetDlgItemTextA(d, IDC_SENDTO_NAME, "chat");  // no "/": refused, the dialog stays
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    // The refused name keeps the dialog open and puts the refusal in the recorded message boxes.
    EXPECT_TRUE(IsWindow(d));
    ASSERT_FALSE(Recorded().boxes.empty());
    EXPECT_EQ(0u, Recorded().boxes.back().find("You have entered an invalid folder name."));
    SetDlgItemTextA(d, IDC_SENDTO_NAME, "local:notes/other");
    CheckDlgButton(d, IDC_SENDTO_APPEND, BST_CHECKED);
    // Pending messages are pumped so the dialog is painted before the screenshot.
    testwin::PumpPending();
    EXPECT_TRUE(testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + "send_to_any.png"));
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  // Rows 1 and 2 are selected before the call, so message 3 must be left out of the pasted text.
  SelectTheFirstTwoRows();
  SendToAnyFolder(nullptr);
  const std::vector<ImportQueueEntry> queue = Queue();
  ASSERT_EQ(1u, queue.size());
  EXPECT_STREQ("local", queue[0].service);
  EXPECT_EQ(0x800u, queue[0].flags);
  const std::string pasted = ReadWholeFile(ImportQueueFilePath(queue[0].path));
  EXPECT_EQ(0u, pasted.find("#pragma overridenumber=yes\r\n#pragma override=notes/other\r\n\r\n")) << pasted;
  EXPECT_NE(std::string::npos, pasted.find("notes/demo #1")) << pasted;
  EXPECT_NE(std::string::npos, pasted.find("notes/demo #2")) << pasted;
  EXPECT_EQ(std::string::npos, pasted.find("notes/demo #3")) << "only the two selected";
  EXPECT_EQ(1u, g_started.size());
  DeleteFileA(Path("import.dat").c_str());

  // Another program's copy on the clipboard is not pasted as ours.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The 32-byte block holds the 11-character text and its terminator. After SetClipboardData the
  // clipboard owns the block, so it is not freed here.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 32);
  lstrcpyA(static_cast<char*>(GlobalLock(block)), "PL:other#1\n");
  GlobalUnlock(block);
  SetClipboardData(RegisterClipboardFormatA("500_MESSAGE"), block);
  CloseClipboard();
  Recorded().boxes.clear();
  // The registered format is present but its text does not come from this program, so nothing is
  // queued and a message box asks the user to copy again.
  EXPECT_FALSE(PasteMessages("local:notes/other", 0));
  EXPECT_TRUE(Queue().empty());
  EXPECT_FALSE(Recorded().boxes.empty()) << "the user is told to copy again";
}

TEST_F(MessageOpsTest, ACopyForAnotherFolderCarriesTheNoteAndItsCount) {
  const char kFrom[] = "notes/demo";
  Open(kFrom, "demo.log", Msg(kFrom, 5, 0, ""));
  // Message 5 is copied as import text for another folder into a temporary stream. The stream is
  // rewound and read back byte by byte.
  FILE* out = testfs::TempStream();
  ASSERT_TRUE(CopyMessageAsImport(out, 5, "notes/other"));
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  const std::string note = "\r\n[This message was copied from PL://notes/demo#5]\r\n";
  ASSERT_GE(text.size(), note.size());
  // The note must be the very end of the text.
  EXPECT_EQ(note, text.substr(text.size() - note.size()));
  EXPECT_EQ(std::string::npos, text.find("notes/demo #5")) << text;
  EXPECT_NE(std::string::npos, text.find("notes/other #5")) << text;
  // "Subject: s5\n\nText.\n" is 19 characters; the note's, less its first line end, are added.
  EXPECT_NE(std::string::npos, text.find(", " + std::to_string(19 + note.size() - 2) + " chars, ")) << text;
  EXPECT_EQ(std::string::npos, text.find("\n\n")) << "every line end is CR LF";
}

// Opens the folder with flags 0x0008 and forces the moderation hook. It then creates a new "Cask
// Reserve" bar under the browser after each change and checks which button ids the new bar has.
TEST_F(MessageOpsTest, CompositeFoldersGetThePaneBarButtons) {
  Open("quorl:chat/general", "c.log", Msg("quorl:chat/general", 1, 0, ""), 0x0008);
  g_messageOpsHooks.canModerateTopic = [](const char*) { return true; };
  g_browser.composite = true;
  HWND bar = CreateWindowA("Cask Reserve", "", WS_CHILD | WS_VISIBLE, 0, 0, 600, 32, g_browser.window, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  for (int id : {1140, 1766, 1285, 1177}) EXPECT_TRUE(GetDlgItem(bar, id)) << id;
  char caption[32];
  GetWindowTextA(GetDlgItem(bar, 1285), caption, sizeof caption);
  // The "&" marks the mnemonic letter in the button's caption.
  EXPECT_STREQ("Er&ase", caption);
  DestroyWindow(bar);
  // With moderation refused, the composite bar still gets 1140 but not 1285.
  g_messageOpsHooks.canModerateTopic = [](const char*) { return false; };
  bar = CreateWindowA("Cask Reserve", "", WS_CHILD, 0, 0, 600, 32, g_browser.window, nullptr, GetModuleHandleA(nullptr),
                      nullptr);
  EXPECT_TRUE(GetDlgItem(bar, 1140));
  EXPECT_FALSE(GetDlgItem(bar, 1285)) << "only for a topic the user may moderate";
  DestroyWindow(bar);
  // When the folder is not composite, even 1140 is missing.
  g_browser.composite = false;
  bar = CreateWindowA("Cask Reserve", "", WS_CHILD, 0, 0, 600, 32, g_browser.window, nullptr, GetModuleHandleA(nullptr),
                      nullptr);
  EXPECT_FALSE(GetDlgItem(bar, 1140));
  DestroyWindow(bar);
}

}  // namespace

namespace {

// Reads up to 63 characters of a dialog control. The buffer starts empty, so a failed read yields
// "".
std::string Field(HWND dialog, int id) {
  char text[64] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

TEST_F(MessageOpsTest, ReThreadRefusesLaterParentsAndQueuesTheNewHeader) {
  const char kFolder[] = "notes/demo";
  std::string log;
  // Messages 48 to 51. Message 50 comments on 12, which the folder lacks, and its text holds "#7".
  for (long n = 48; n <= 51; ++n) log += Msg(kFolder, n, n == 50 ? 12 : 0, n == 50 ? "See #7 too.\n" : "");
  Open(kFolder, "demo.log", log);
  ASSERT_EQ(1, SelectMessage(50, g_browser.folder, 1));
  // 50 and 51 are refused naming 49; the dialog stays; 49 is taken.
  testwin::DriveNextDialog([](HWND d) {
    EXPECT_EQ("7", Field(d, IDC_RETHREAD_NUMBER)) << "the first #number of the text";
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_RETHREAD_ROOT));
    for (const char* typed : {"50", "51"}) {
      Recorded().boxes.clear();
      SetDlgItemTextA(d, IDC_RETHREAD_NUMBER, typed);
      // Typing a number switches the radio buttons from root to thread.
      EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_RETHREAD_THREAD)) << "typing chooses a parent";
      SendMessageA(d, WM_COMMAND, IDOK, 0);
      ASSERT_FALSE(Recorded().boxes.empty());
      EXPECT_EQ("You can only re-attach this message to message numbers 1 to 49.", Recorded().boxes.back());
    }
    SetDlgItemTextA(d, IDC_RETHREAD_NUMBER, "49");
    testwin::PumpPending();
    EXPECT_TRUE(testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + "rethread.png"));
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  // The driver is started before the call, so the queued lambda runs while ReThreadMessages has
  // its dialog up.
  testwin::StartDialogDriver();
  ReThreadMessages();
  std::vector<ImportQueueEntry> queue = Queue();
  ASSERT_EQ(1u, queue.size());
  EXPECT_STREQ("local", queue[0].service);
  // The entry is queued for the local service with flags 2048, which is the same 0x800 that Send
  // To uses.
  EXPECT_EQ(2048u, queue[0].flags);
  std::string text = ReadWholeFile(ImportQueueFilePath(queue[0].path));
  EXPECT_EQ(0u, text.find("#pragma thread=no\r\n==========\r\nnotes/demo #50, from ann,")) << text;
  EXPECT_NE(std::string::npos, text.find("\r\nComment to 49.\r\n----------\r\n")) << text;
  EXPECT_EQ(std::string::npos, text.find("Comment to 12")) << text;
  // The index record changes at once, before any import runs.
  EXPECT_EQ(49, getmsghdr(50, 1)->commentTo);
  EXPECT_EQ(50, g_browser.currentMessage) << "the message is selected again";
  DeleteFileA(Path("import.dat").c_str());

  // Clicking an earlier message offers it; a root drops the comment line.
  testwin::DriveNextDialog([](HWND d) {
    SelectMessage(48, g_browser.folder, 1);
    testwin::PumpUntil([&] { return Field(d, IDC_RETHREAD_NUMBER) == "48"; }, 2000);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_RETHREAD_THREAD));
    CheckRadioButton(d, IDC_RETHREAD_ROOT, IDC_RETHREAD_THREAD, IDC_RETHREAD_ROOT);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  SelectMessage(50, g_browser.folder, 1);
  testwin::StartDialogDriver();
  ReThreadMessages();
  queue = Queue();
  ASSERT_EQ(1u, queue.size());
  text = ReadWholeFile(ImportQueueFilePath(queue[0].path));
  // As a root, the header ends with the date and is followed directly by the separator, with no
  // comment line.
  EXPECT_NE(std::string::npos, text.find(" chars, Tue, 5 Mar 1996 14:07:33 -0500\r\n----------\r\n")) << text;
  EXPECT_EQ(std::string::npos, text.find("Comment to")) << text;
  EXPECT_EQ(0, getmsghdr(50, 1)->commentTo);
}

// While the dialog asks, the keys go through the program's own handling,
// which turns Ctrl+Tab into the command that focuses the thread list.
TEST_F(MessageOpsTest, ReThreadKeysGoThroughTheProgramsKeyHandling) {
  const char kFolder[] = "notes/demo";
  std::string log;
  for (long n = 48; n <= 50; ++n) log += Msg(kFolder, n, 0, "");
  Open(kFolder, "demo.log", log);
  ASSERT_EQ(1, SelectMessage(50, g_browser.folder, 1));
  // A static, because the captureless lambda assigned to the hook can reach only statics. It is
  // reset on each run.
  static int ctrlTabs;
  ctrlTabs = 0;
  const FileIoHooks hooks = g_fileIoHooks;
  // Counts Tab key-downs and reports them as handled. The saved hooks are put back after the call.
  g_fileIoHooks.preTranslateMessage = [](MSG* msg) {
    if (msg->message != WM_KEYDOWN || msg->wParam != VK_TAB) return false;
    ++ctrlTabs;
    return true;
  };
  testwin::DriveNextDialog([](HWND d) {
    // The key is posted rather than sent. Posted messages pass through the dialog's message loop,
    // where the pre-translate hook sees them; a sent message would go straight to the window
    // procedure.
    PostMessageA(GetDlgItem(d, IDC_RETHREAD_NUMBER), WM_KEYDOWN, VK_TAB, 0);
    PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
  });
  testwin::StartDialogDriver();
  ReThreadMessages();
  g_fileIoHooks = hooks;
  EXPECT_EQ(1, ctrlTabs);
  EXPECT_TRUE(Queue().empty()) << "cancelled";
}

// A message view whose text is "See 49 and Bob Smith.", with `selected`
// characters from `at` highlighted (none when 0).
int g_selectAt = 0, g_selectLength = 0;
// Builds a read-only Wrx view over the text in a movable global block, with CR as the line
// delimiter. The selection runs from g_selectAt to g_selectAt + g_selectLength. With at 4 and
// length 2 it covers "49", since "See " is 4 characters. With at 11 and length 9 it covers the
// two-word name.
HWND SelectingView(HWND browser) {
  const std::string text = "See 49 and Bob Smith.\r\n";
  WrxArgList a = {};
  a.width = 300;
  a.height = 100;
  a.initialLine = 1;
  a.inputKind = 'B';
  a.lineDelimiter = 13;
  a.instance = GetModuleHandleA(nullptr);
  a.parent = browser;
  a.style = WS_CHILD | WRX_READONLY;
  a.readOnly = 1;
  lstrcpynA(a.typeface, "Arial", sizeof a.typeface);
  a.pointSize = 10;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(h), text.data(), text.size());
  GlobalUnlock(h);
  a.bufferHandle = h;
  a.bufferSize = static_cast<int32_t>(text.size());
  HWND view = CreateWrxWindow(&a);
  if (view && g_selectLength) SelectWrxText(view, 0, g_selectAt, 0, g_selectAt + g_selectLength, 0);
  return view;
}

TEST_F(MessageOpsTest, ReThreadAndRemoteSearchStartFromTheViewsSelection) {
  RegisterWrxClass(GetModuleHandleA(nullptr));
  // The view hook and the settings file name are saved here and restored at the end, because each
  // case rewrites tester.ini and replaces the browser's view.
  const BrowserViewHooks savedView = g_browserViewHooks;
  g_browserViewHooks.create = SelectingView;
  char savedIni[sizeof g_userIniName];
  lstrcpynA(savedIni, g_userIniName, sizeof savedIni);
  SetSettingsUser("tester", 0);
  const char kForum[] = "dvn:forum/S3_talk";
  CreateDirectoryA(Path("dvn").c_str(), nullptr);
  std::string log;
  // Only message 50 carries a From header with a bracketed name and a "#7" in its text, so each
  // case's defaults come from it.
  for (long n = 48; n <= 50; ++n) log += Msg(kForum, n, 0, n == 50 ? "From: Carl [carl]\nSee #7.\n" : "");
  struct Case {
    int at, length;  // the view's selection
    bool shortForm;  // the user's setting
    const char* number;
    const char* description;  // its start
    const char* search;
  } cases[] = {
      {4, 2, false, "49", "#50 from ann", "49"},
      {0, 0, true, "7", "#50", "carl"},
      {11, 9, true, "Bob Smith", "#50", "Bob Smith"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    g_selectAt = c.at;
    g_selectLength = c.length;
    // Rewritten before each Open, so the short-form setting is read for this case.
    WriteWholeFile(Path("tester.ini"),
                   std::string("[Main]\r\nReThread Short Form=") + (c.shortForm ? "YES" : "NO") + "\r\n");
    // Empties the folder list so that Open's AddFolder does not add the same folder again on each
    // case.
    Conferences.SetSize(0);
    Open(kForum, "s3.log", log);
    ASSERT_EQ(1, SelectMessage(50, g_browser.folder, 1));
    // Four bytes, so the selected text is cut to three characters and a terminator. "49" fits
    // whole, a longer selection keeps its first three letters, and no selection gives "".
    char shared[4] = "";
    EXPECT_EQ(c.length != 0, g_browserOps.ViewCanCopy());
    EXPECT_EQ(c.length != 0, g_browserOps.GetViewSelText(shared, sizeof shared));
    EXPECT_EQ(std::string(c.search).substr(0, c.length ? 3 : 0), shared) << "cut to the buffer";
    testwin::DriveNextDialog([&c](HWND d) {
      EXPECT_EQ(c.number, Field(d, IDC_RETHREAD_NUMBER));
      const std::string description = Field(d, IDC_RETHREAD_MESSAGE);
      EXPECT_EQ(0u, description.find(c.description)) << description;
      // The long form describes the message by number, author and size, and holds "chars". The
      // short form is exactly "#50".
      if (!c.shortForm) {
        EXPECT_NE(std::string::npos, description.find("chars")) << description;
      } else {
        EXPECT_EQ(c.description, description);
      }
      if (c.shortForm && c.length) {
        testwin::PumpPending();
        EXPECT_TRUE(testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + "rethread_short.png"));
        EXPECT_EQ(c.number, Field(d, IDC_RETHREAD_NUMBER)) << "after pumping";
      }
      SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    testwin::StartDialogDriver();
    ReThreadMessages();
    EXPECT_TRUE(Queue().empty()) << "cancelled";
    // Remote Search's dialog must also go through the driven dialog box. Its text starts from the
    // selection, or from the author's bracketed name when nothing is selected, and its sections
    // start from the folder's S3.
    g_ui.dialogBox = testwin::DrivenDialogBox;
    testwin::DriveNextDialog([&c](HWND d) {
      EXPECT_EQ(c.search, Field(d, IDC_SEARCH_TEXT));
      EXPECT_EQ("3", Field(d, IDC_SEARCH_SECTIONS));
      if (c.shortForm && c.length) {
        EXPECT_TRUE(testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + "dvn_search_selection.png"));
      }
      SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    RemoteSearch();
    // The log is closed so the next case's Open starts clean.
    logclose();
  }
  lstrcpynA(g_userIniName, savedIni, sizeof g_userIniName);
  g_browserViewHooks = savedView;
}

// The whole way: the import program takes the queued text and the reopened
// folder shows the message under its new parent, or as a root.
class ImportRoundTripTest : public MessageOpsTest {
 protected:
  // Runs the real import program on the test directory. Only its start is asserted, not its exit
  // code.
  void RunImport() {
    const testproc::Exit exit = testproc::Run(IMPORT32_EXE, "import32.exe \"" + dir_ + "\"");
    ASSERT_TRUE(exit.started) << exit.error;
  }
  // Writes the seed text to a file and queues it for the local service, then runs the import
  // program on it.
  void Import(const std::string& text) {
    WriteWholeFile(Path("seed.tmp"), text);
    ASSERT_TRUE(QueueImport("local", Path("seed.tmp").c_str(), "messages", 0));
    RunImport();
  }
  // Closes browser and log, then rereads the folder list with rdconf so that folders the import
  // created are known before the folder is opened and browsed. A failed open shows import.log.
  void Reopen(const char* folder) {
    CloseBrowser();
    logclose();
    Conferences.SetSize(0);
    ASSERT_EQ(1, rdconf(0));
    lstrcpynA(g_topic.openName, folder, sizeof g_topic.openName);
    ASSERT_EQ(1, logopen()) << ReadWholeFile(Path("import.log"));
    browse();
    ASSERT_TRUE(g_browser.open);
  }
  // "level:number" in display order, threads in root order.
  static std::string Display() {
    std::string out;
    const std::vector<SynNode>& nodes = CopyOfSynopsis();
    if (nodes.empty()) return out;
    int root = 0, guard = 0;
    do {
      int node = root;
      do {
        const SynNode& n = nodes[static_cast<size_t>(node)];
        out += (out.empty() ? "" : " ") + std::to_string(n.level) + ":" + std::to_string(n.number);
        node = n.next;
      } while (node != root && node >= 0 && node < static_cast<int>(nodes.size()) && ++guard < 1000);
      root = nodes[static_cast<size_t>(root)].nextRoot;
    } while (root > 0 && root < static_cast<int>(nodes.size()) && ++guard < 1000);
    return out;
  }
  // Writes conf.ww with an empty folder list, so the first import starts from no folders.
  void EmptyConfList() {
    VirtualArray empty("l", sizeof(ConfRec));
    FILE* f = std::fopen(Path("conf.ww").c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_TRUE(WriteConfList(f, empty, 0));
    std::fclose(f);
  }
  // A new folder "general/<topic>" with messages 1 to n, each "Message N.".
  static std::string Seed(const std::string& topic, const std::vector<long>& parents) {
    const std::string folder = "general/" + topic;
    std::string seed = NewFolderPragma("general", topic);
    for (size_t i = 0; i < parents.size(); ++i) {
      const long n = static_cast<long>(i) + 1;
      seed += ImportMessageText({folder, n, "ann", "Thu, 10 Dec 2026 14:00", parents[i]},
                                "Message " + std::to_string(n) + ".\r\n");
    }
    return seed;
  }
  // scanmsg positions the log reader at the message. Lines are then read until its remaining count
  // is used up or a read returns 0 or less. An unknown number gives "".
  static std::string Body(long number) {
    std::string text;
    if (!scanmsg(number)) return text;
    while (g_logReader.remaining > 0) {
      const long k = readmsgline(g_logReader);
      if (k <= 0) break;
      g_logReader.remaining -= k;
      text.append(g_logReader.line, g_logReader.lineLength);
    }
    return text;
  }
  // A number is typed as the parent, or the root button is chosen when parent is null. The driver
  // is started here, so callers then call ReThreadMessages.
  static void Choose(const char* parent) {
    testwin::DriveNextDialog([parent](HWND d) {
      if (parent) {
        SetDlgItemTextA(d, IDC_RETHREAD_NUMBER, parent);
      } else {
        CheckRadioButton(d, IDC_RETHREAD_ROOT, IDC_RETHREAD_THREAD, IDC_RETHREAD_ROOT);
      }
      SendMessageA(d, WM_COMMAND, IDOK, 0);
    });
    testwin::StartDialogDriver();
  }
};

TEST_F(ImportRoundTripTest, TheReopenedFolderShowsTheNewParent) {
  const char kFolder[] = "general/chat";
  EmptyConfList();
  Import(Seed("chat", {0, 1, 0, 3}));
  Reopen(kFolder);
  ASSERT_EQ("0:1 1:2 0:3 1:4", Display());

  struct Step {
    long message;
    const char* parent;  // null: a root
    long commentTo;
    const char* display;
  } steps[] = {
      {4, "2", 2, "0:1 1:2 2:4 0:3"},
      {2, nullptr, 0, "0:1 0:2 1:4 0:3"},
      {3, "1", 1, "0:1 1:3 0:2 1:4"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.message);
    ASSERT_EQ(1, SelectMessage(step.message, g_browser.folder, 1));
    Choose(step.parent);
    ReThreadMessages();
    // Cleared after the check, because the recorded start did not run anything. RunImport then
    // runs the real program on the queued text.
    ASSERT_EQ(1u, g_started.size()) << "the import program is started";
    g_started.clear();
    RunImport();
    Reopen(kFolder);
    EXPECT_EQ(step.display, Display()) << ReadWholeFile(Path("import.log"));
    MsgIndexRec* rec = getmsghdr(step.message, 1);
    ASSERT_TRUE(rec);
    EXPECT_EQ(step.commentTo, rec->commentTo);
    EXPECT_EQ(g_topic.last, 4) << "re-threading adds no message";
    const std::string text = Body(step.message);
    EXPECT_NE(std::string::npos, text.find("Message " + std::to_string(step.message) + ".")) << text;
  }
}

// What Relink queues: messages copied as import text for a folder that
// lacks them. The import program must take the raised counts and the note.
TEST_F(ImportRoundTripTest, CopiesAsImportTextLandWithTheirNoteAndNumbers) {
  EmptyConfList();
  // Chat holds a chain 1, 2, 3, and other holds just its message 1.
  Import(Seed("chat", {0, 1, 2}) + Seed("other", {0}));
  Reopen("general/chat");
  char path[MAX_PATH] = "";
  ASSERT_TRUE(pendingtmpname(path, sizeof path)[0]);
  FILE* out = std::fopen(path, "wb");
  ASSERT_TRUE(out);
  // Both copies go into one file, which is queued once with flags 2048.
  EXPECT_TRUE(CopyMessageAsImport(out, 2, "general/other"));
  EXPECT_TRUE(CopyMessageAsImport(out, 3, "general/other"));
  std::fclose(out);
  ASSERT_TRUE(QueueImport("local", path, "messages", 2048));
  RunImport();
  Reopen("general/other");
  // The copies keep their numbers 2 and 3 and their comment links, so 2 sits under the folder's
  // own 1 and 3 sits under 2.
  EXPECT_EQ("0:1 1:2 2:3", Display()) << ReadWholeFile(Path("import.log"));
  for (long n : {2L, 3L}) {
    const std::string body = Body(n);
    EXPECT_NE(std::string::npos, body.find("Message " + std::to_string(n) + ".")) << body;
    EXPECT_NE(std::string::npos,
              body.find("[This message was copied from PL://general/chat#" + std::to_string(n) + "]"))
        << body;
  }
}

TEST_F(ImportRoundTripTest, CopiesOfOneLineMessagesLandWithTheirNote) {
  EmptyConfList();
  Import(Seed("other", {0}));
  // The list is reread after the import so that AddFolder appends to the folders the import
  // created.
  ASSERT_EQ(1, rdconf(0));
  AddFolder("general/lines", "lines.log", 0);
  // Written directly in the ">>>" one-line header form. Message 2's header ends in "c1".
  WriteWholeFile(Path("lines.log"),
                 ">>>general/lines 1 ann(11)12Mar96 10:00\r\nMessage 1.\r\n"
                 ">>>general/lines 2 bob(11)12Mar96 10:05 c1\r\nMessage 2.\r\n");
  lstrcpynA(g_topic.openName, "general/lines", sizeof g_topic.openName);
  ASSERT_EQ(1, logopen());
  char path[MAX_PATH] = "";
  ASSERT_TRUE(pendingtmpname(path, sizeof path)[0]);
  FILE* out = std::fopen(path, "wb");
  ASSERT_TRUE(out);
  EXPECT_TRUE(CopyMessageAsImport(out, 2, "general/other"));
  std::fclose(out);
  ASSERT_TRUE(QueueImport("local", path, "messages", 2048));
  RunImport();
  Reopen("general/other");
  EXPECT_EQ("0:1 1:2", Display()) << ReadWholeFile(Path("import.log"));
  const std::string body = Body(2);
  EXPECT_NE(std::string::npos, body.find("Message 2.")) << body;
  EXPECT_NE(std::string::npos, body.find("[This message was copied from PL://general/lines#2]")) << body;
}

TEST_F(ImportRoundTripTest, SendToAppendsTheSelectedThreadRenumberedInTheOtherFolder) {
  EmptyConfList();
  // Chat holds 1 with 2 under it, then 3. Other holds two roots.
  Import(Seed("chat", {0, 1, 0}) + Seed("other", {0, 0}));
  Reopen("general/chat");
  g_ui.dialogBox = testwin::DrivenDialogBox;
  testwin::DriveNextDialog([](HWND d) {
    SetDlgItemTextA(d, IDC_SENDTO_NAME, "local:general/other");
    CheckDlgButton(d, IDC_SENDTO_APPEND, BST_CHECKED);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  SelectTheFirstTwoRows();
  SendToAnyFolder(nullptr);
  ASSERT_EQ(1u, g_started.size());
  RunImport();
  Reopen("general/other");
  // The selected thread, 1 with 2 under it, is appended after other's two messages as 3 and 4,
  // with 4 under 3.
  EXPECT_EQ("0:1 0:2 0:3 1:4", Display()) << ReadWholeFile(Path("import.log"));
  EXPECT_NE(std::string::npos, Body(3).find("Message 1.")) << Body(3);
  EXPECT_NE(std::string::npos, Body(4).find("Message 2.")) << Body(4);
  EXPECT_NE(std::string::npos, Body(1).find("Message 1.")) << "the folder's own messages stay";
  Reopen("general/chat");
  EXPECT_EQ("0:1 1:2 0:3", Display()) << "the original folder is unchanged";
}

}  // namespace

namespace {

TEST_F(MessageOpsTest, RemoteSearchWritesTheLimitCodeAndTheChosenSections) {
  const char kForum[] = "dvn:forum/S3_talk";
  CreateDirectoryA(Path("dvn").c_str(), nullptr);
  Open(kForum, "s3.log", Msg(kForum, 1, 0, "From: Bob Smith [bob]\nTo: ann\n"));
  AddFolder("dvn:forum/S5_news", "s5.log", 0);
  // The forum's sections as the service lists them.
  ASSERT_TRUE(WriteWholeFile(Path("dvn\\forum.nam"), "#forum forum\nMessage Sections Available:\n 3 talk\n 5 news\n"));
  ASSERT_EQ(1, SelectMessage(1, g_browser.folder, 1));
  g_ui.dialogBox = testwin::DrivenDialogBox;
  testwin::DriveNextDialog([](HWND d) {
    EXPECT_EQ("3", Field(d, IDC_SEARCH_SECTIONS));
    EXPECT_EQ("bob", Field(d, IDC_SEARCH_TEXT)) << "the author's last word";
    SendMessageA(GetDlgItem(d, IDC_SEARCH_SUBJECT), BM_CLICK, 0, 0);
    EXPECT_EQ("s1", Field(d, IDC_SEARCH_TEXT));
    // Index 1 of the limit list. It shows up as "u" in the action line.
    SendDlgItemMessageA(d, IDC_SEARCH_LIMIT, CB_SETCURSEL, 1, 0);  // "Unread only"
    // Browse: the sections of the forum, 3 chosen; 5 is added.
    testwin::DriveNextDialog([](HWND s) {
      HWND list = GetDlgItem(s, IDC_SECTIONS_LIST);
      EXPECT_EQ(2, SendMessageA(list, LB_GETCOUNT, 0, 0));
      const LRESULT s3 = SendMessageA(list, LB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>("S3_Talk"));
      const LRESULT s5 = SendMessageA(list, LB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>("S5_News"));
      EXPECT_GT(SendMessageA(list, LB_GETSEL, s3, 0), 0) << "the section in the field starts chosen";
      EXPECT_EQ(0, SendMessageA(list, LB_GETSEL, s5, 0));
      SendMessageA(list, LB_SETSEL, TRUE, s5);
      testwin::PumpPending();
      EXPECT_TRUE(testwin::SaveWindowPng(s, testwin::ScreenshotDirectory() + "msg_lists_sel.png"));
      SendMessageA(s, WM_COMMAND, IDOK, 0);
    });
    SendMessageA(d, WM_COMMAND, IDC_SEARCH_BROWSE, 0);
    EXPECT_EQ("3 5", Field(d, IDC_SEARCH_SECTIONS));
    testwin::PumpPending();
    EXPECT_TRUE(testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + "dvn_search.png"));
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  RemoteSearch();
  const std::string bsc = Path("dvn\\dvn.bsc");
  // The action file holds the chosen sections "3 5", the limit code and the subject text "s1".
  EXPECT_EQ(
      ";-; id:\ttester type:\tscript script:\tRemote Search priority:\t60 #:\tforum #:\t3 5 #:\tu #:\t2 #:\ts1\r\n"
      "SearchForMessages\r\nforum\r\n3 5\r\nu\r\n2\r\ns1\r\n",
      ReadWholeFile(bsc));
  // The action file is removed so the second search's line is found on its own.
  DeleteFileA(bsc.c_str());
  // The dialog opens again with section 3 and the author's name, so the first run's choices are
  // not kept.
  testwin::DriveNextDialog([](HWND d) {
    SendDlgItemMessageA(d, IDC_SEARCH_LIMIT, CB_SETCURSEL, 9, 0);  // "Last month"
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  RemoteSearch();
  EXPECT_NE(std::string::npos, ReadWholeFile(bsc).find("#:\t3 #:\t31 #:\t3 #:\tbob\r\n"));
}

TEST_F(MessageOpsTest, FavouritesOfferTheFoldersAndKeepTheChoices) {
  AddFolder("quorl:chat/general", "a.log", 0);
  // Flags 1 keeps this folder out of the lists, so each combo holds <None> and two folders.
  AddFolder("quorl:chat/gone", "b.log", 1);  // resigned: not offered
  AddFolder("notes/demo", "c.log", 0);
  lstrcpynA(g_favourites[0], "quorl:chat/general", sizeof g_favourites[0]);
  g_favourites[1][0] = 0;
  g_ui.dialogBox = testwin::DrivenDialogBox;
  testwin::DriveNextDialog([](HWND d) {
    HWND first = GetDlgItem(d, IDC_FAVE_FIRST);
    EXPECT_EQ(3, SendMessageA(first, CB_GETCOUNT, 0, 0)) << "<None> and two folders";
    char text[100] = "";
    GetWindowTextA(first, text, sizeof text);
    EXPECT_STREQ("quorl:chat/general", text);
    HWND second = GetDlgItem(d, IDC_FAVE_FIRST + 1);
    GetWindowTextA(second, text, sizeof text);
    EXPECT_STREQ("<None>", text);
    // Index 2 is stored as "notes/demo", and index 0 is stored as an empty entry.
    SendMessageA(second, CB_SETCURSEL, 2, 0);
    SendMessageA(GetDlgItem(d, IDC_FAVE_FIRST + 2), CB_SETCURSEL, 0, 0);
    testwin::PumpPending();
    EXPECT_TRUE(testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + "faves.png"));
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  EditFavourites();
  EXPECT_STREQ("quorl:chat/general", g_favourites[0]);
  EXPECT_STREQ("notes/demo", g_favourites[1]);
  EXPECT_STREQ("", g_favourites[2]) << "<None> is stored empty";
  // Clears the two entries the test set, so later tests see no favourites.
  g_favourites[0][0] = g_favourites[1][0] = 0;
}

TEST_F(MessageOpsTest, ServiceDirectoriesLeaveOutTheListedAndHiddenOnes) {
  // Each directory gets an empty <name>.cnf. Names starting with "." or "%" must never be listed,
  // and "net" is left out here because it is in the list passed to ScanNetFolders.
  for (const char* dir : {"quorl", "net", ".hidden", "%temp", "dvn"}) {
    CreateDirectoryA(Path(dir).c_str(), nullptr);
    WriteWholeFile(Path((std::string(dir) + "\\" + dir + ".cnf").c_str()), "");
  }
  HWND combo = CreateWindowA("COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, 0, 0, 100, 100, frame_, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
  ScanNetFolders(combo, "net;", false);
  std::vector<std::string> names;
  for (int i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
    char text[64] = "";
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    names.push_back(text);
  }
  for (const std::string& n : names) {
    EXPECT_NE("net", n);
    EXPECT_NE('.', n[0]);
    EXPECT_NE('%', n[0]);
  }
  // Only the two remaining directories are listed.
  EXPECT_EQ(2u, names.size()) << (names.empty() ? "" : names[0]);

  // A restricted list: the directories only with the right; the user's own
  // Internet account whenever it is set up, and the caller's loaded address
  // settings left alone.
  char savedIni[sizeof g_userIniName];
  lstrcpynA(savedIni, g_userIniName, sizeof savedIni);
  SetSettingsUser("tester", 0);
  struct Case {
    unsigned long rights;
    const char* account;  // null: no Internet settings
    const char* expected;
  } cases[] = {
      {RIGHTS_DEFAULT, nullptr, ""},
      {RIGHTS_DEFAULT, "jdoe", "net:jdoe"},
      {RIGHT_ADMINISTRATOR, nullptr, "Dvn Net Quorl"},
      {RIGHT_ADMINISTRATOR, "jdoe", "Dvn Net net:jdoe Quorl"},
  };
  const UserRights savedRights = g_userRights;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    g_userRights.word = c.rights;
    DeleteFileA(Path("tester.ini").c_str());
    if (c.account)
      WriteWholeFile(Path("tester.ini"), std::string("[Service net]\r\nPop Account=") + c.account + "\r\n");
    // Set before each scan and checked after it, to show the scan does not overwrite the caller's
    // loaded address settings.
    lstrcpynA(g_serviceAddress.popAccount, "kept", sizeof g_serviceAddress.popAccount);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    ScanNetFolders(combo, "", true);
    std::string listed;
    for (int i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
      char text[64] = "";
      SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      listed += (listed.empty() ? "" : " ") + std::string(text);
    }
    // The combo sorts its entries. With administrator rights the directories appear under
    // capitalised names, and the account entry "net:<account>" sorts among them. Default rights
    // list only the account entry.
    EXPECT_EQ(c.expected, listed);
    EXPECT_STREQ("kept", g_serviceAddress.popAccount);
  }
  g_userRights = savedRights;
  g_serviceAddress = ServiceAddress();
  lstrcpynA(g_userIniName, savedIni, sizeof g_userIniName);
  DestroyWindow(combo);
}

}  // namespace

namespace {

// Commands handed to the makeScriptCmd hook, in order.
std::vector<std::string> g_queued;
// Returned by the ghost-kind hook for any message. 1 stands for a cancel already queued.
int g_ghostKind = 0;

TEST_F(MessageOpsTest, CancelQueuesOnceAndRelinkFindsOrCollectsTheParent) {
  const char kChat[] = "quorl:chat/general";
  g_messageOpsHooks.makeScriptCmd = [](const char* command) {
    g_queued.push_back(command);
    return 2;
  };
  const BrowserHooks savedBrowserHooks = g_browserHooks;
  g_browserHooks.getGhostKind = [](long) { return g_ghostKind; };
  // 3 comments on 2, which the folder lacks; 4 comments on 1.
  Open(kChat, "chat.log", Msg(kChat, 1, 0, "") + Msg(kChat, 3, 2, "") + Msg(kChat, 4, 1, ""));
  ASSERT_EQ(1, SelectMessage(3, g_browser.folder, 1));
  g_queued.clear();
  g_ghostKind = 1;  // a cancel is queued already
  CancelMessage();
  EXPECT_TRUE(g_queued.empty());
  g_ghostKind = 0;
  CancelMessage();
  EXPECT_EQ((std::vector<std::string>{"withdraw"}), g_queued);
  // After the withdraw command is queued once, the cancelled message is marked read.
  EXPECT_TRUE(FlagsOf(3) & kMsgRead);

  // The parent is here: the move is made.
  ASSERT_EQ(1, SelectMessage(4, g_browser.folder, 1));
  RelinkThread();
  EXPECT_EQ(1, g_browser.currentMessage);
  // The parent is missing: a Quorl folder offers to collect it.
  ASSERT_EQ(1, SelectMessage(3, g_browser.folder, 1));
  // The answer given to the next message box. The recorded text is the question offering to
  // collect the missing parent 2.
  Recorded().answer = IDYES;
  Recorded().boxes.clear();
  RelinkThread();
  ASSERT_FALSE(Recorded().boxes.empty());
  EXPECT_EQ("Collect original message from Service ?", Recorded().boxes.back());
  logclose();

  // A local folder only says so, and a mail folder never cancels.
  const char kLocal[] = "notes/demo";
  Open(kLocal, "demo.log", Msg(kLocal, 1, 0, "") + Msg(kLocal, 3, 2, ""));
  ASSERT_EQ(1, SelectMessage(3, g_browser.folder, 1));
  Recorded().boxes.clear();
  RelinkThread();
  const std::string said = Recorded().boxes.empty() ? "" : Recorded().boxes.back();
  bool inStatus = false;
  for (const std::string& s : Recorded().status) inStatus = inStatus || s == "Message not found!";
  // The local folder's notice may show as a message box or in the status line, so either place is
  // accepted.
  EXPECT_TRUE(said == "Message not found!" || inStatus);
  logclose();
  const char kMail[] = "quorl:mail/in";
  Open(kMail, "mail.log", Msg(kMail, 1, 0, ""));
  ASSERT_EQ(1, SelectMessage(1, g_browser.folder, 1));
  g_queued.clear();
  CancelMessage();
  EXPECT_TRUE(g_queued.empty());
  // Restores both hook sets that this test changed.
  g_messageOpsHooks = kDefaultMessageOpsHooks;
  g_browserHooks = savedBrowserHooks;
}

}  // namespace

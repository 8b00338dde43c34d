// Library lists driven as a user would: a Quorl topic's file list asked for
// and queued, a Dravenet forum's libraries searched through their dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/tests/ui_recorder.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/message_ops.h"
#include "msgbase/topic_open.h"
#include "resources/subscribe_ids.h"
#include "subscribe/file_window.h"
#include "subscribe/library_lists.h"
#include "subscribe/sections_dialogs.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/files.h"

namespace {
std::vector<std::string> s_queued;

class LibraryListsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The whole buffer is saved with memcpy and put back the same way in TearDown, so every byte
    // of the data directory returns, not just its string.
    std::memcpy(savedDir_, g_app.dataDir, sizeof savedDir_);
    lstrcpynA(g_app.dataDir, dir_.path().c_str(), sizeof g_app.dataDir);
    lstrcpynA(savedUser_, g_app.userName, sizeof savedUser_);
    lstrcpynA(g_app.userName, "demo", sizeof g_app.userName);
    ASSERT_TRUE(dir_.MakeDir("dvn"));
    ASSERT_TRUE(dir_.MakeDir("quorl"));
    // The forum's names file lists three libraries; library 3, Utilities, is the one the folder
    // "dvn:garden/L3_Utilities" and the dialogs below refer to.
    ASSERT_TRUE(dir_.Write("dvn\\garden.nam",
                           "#forum Garden\nLibraries Available:\n 1 Pictures\n 2 Sounds\n 3 Utilities\n"));
    // Routing dialogs through the test driver lets each DriveNextDialog callback work the next
    // dialog the code under test opens.
    g_ui.dialogBox = testwin::DrivenDialogBox;
    savedOps_ = g_messageOpsHooks;
    // Scripts are recorded instead of run: each command text goes to s_queued and the hook returns
    // 2. The lambda captures nothing, which is why it records through a namespace-scope vector.
    g_messageOpsHooks.makeScriptCmd = [](const char* command) {
      s_queued.push_back(command);
      return 2;
    };
    // s_queued lives across tests, so each test starts with it empty.
    s_queued.clear();
    ConfRec rec = {};
    lstrcpynA(rec.name, "quorl:chat/general", sizeof rec.name);
    lstrcpynA(rec.baseName, "quorl\\chat\\general.log", sizeof rec.baseName);
    // Conferences.At(0) is this topic; a later test sets flags on At(0) and relies on this order.
    Conferences.Append(&rec);
  }
  void TearDown() override {
    // SetSize(0) also drops the conferences the tests append (mail/inbox, local:notes/demo).
    Conferences.SetSize(0);
    testwin::ClearDialogDrivers();
    g_messageOpsHooks = savedOps_;
    lstrcpynA(g_app.userName, savedUser_, sizeof g_app.userName);
    std::memcpy(g_app.dataDir, savedDir_, sizeof savedDir_);
    UiTest::TearDown();
  }
  testfs::TempDir dir_{"liblists"};
  char savedDir_[sizeof g_app.dataDir];
  char savedUser_[sizeof g_app.userName];
  MessageOpsHooks savedOps_;
};

TEST_F(LibraryListsTest, AQuorlTopicsFileListIsAskedForAndYesToAllAsksNoMore) {
  // With a count of 0 the plain Yes/No box is shown; the recorder answers Yes and keeps the box
  // text.
  Recorded().answer = IDYES;
  EXPECT_EQ(RequestLibraryList("quorl:chat/general", 0), IDYES);
  ASSERT_FALSE(Recorded().boxes.empty());
  // The box names "chat", the part of "quorl:chat/general" before the slash.
  EXPECT_EQ(Recorded().boxes[0], "Collect file list for chat from service ?");
  EXPECT_EQ(s_queued, (std::vector<std::string>{"flist chat/general"}));

  // Several folders: Yes to All once, then the next is queued unasked.
  int asked = 0;
  testwin::DriveNextDialog([&asked](HWND d) {
    ++asked;
    char text[200] = "";
    GetDlgItemTextA(d, IDC_YESNOALL_TEXT, text, sizeof text);
    EXPECT_STREQ(text, "Collect file list for chat from service ?");
    SendMessageA(d, WM_COMMAND, IDC_YESNOALL_ALL, 0);
  });
  // A count of 2 shows the Yes/No/All dialog. After All, the call with 1 returns All without a
  // dialog, so asked stays 1 and the queue grows from 1 to 3.
  EXPECT_EQ(RequestLibraryList("quorl:chat/general", 2), IDC_YESNOALL_ALL);
  EXPECT_EQ(RequestLibraryList("quorl:chat/general", 1), IDC_YESNOALL_ALL);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(s_queued.size(), 3u);
  // A new run asks again; No queues nothing.
  testwin::DriveNextDialog([](HWND d) { SendMessageA(d, WM_COMMAND, IDNO, 0); });
  // A count of 2 shows the dialog again even after All; No returns IDNO and the queue stays at 3.
  EXPECT_EQ(RequestLibraryList("quorl:chat/general", 2), IDNO);
  EXPECT_EQ(s_queued.size(), 3u);
  // A folder that is neither quorl nor dvn gets -1.
  EXPECT_EQ(RequestLibraryList("net:comp/lang", 0), -1);
}

TEST_F(LibraryListsTest, ALibrarySearchTakesItsLibraryAgeAndFieldsIntoTheOutbasket) {
  // Library 3 was updated today: the age shown is 1.
  const time_t now = time(nullptr);
  struct tm today = {};
  localtime_s(&today, &now);
  char stamp[64];
  // The stamp holds year, 0-based month, day of month, day of year and weekday of the local date.
  // It is written as "garden/L3=" under [Last Updated], and the dialog turns a same-day update
  // into an age of 1.
  std::snprintf(stamp, sizeof stamp, "%d %d %d %d %d", today.tm_year + 1900, today.tm_mon, today.tm_mday,
                today.tm_yday, today.tm_wday);
  ASSERT_TRUE(dir_.Write("dvn\\sched.ini", std::string("[Last Updated]\r\ngarden/L3=") + stamp + "\r\n"));
  testwin::DriveNextDialog([](HWND d) {
    char text[200] = "";
    GetWindowTextA(d, text, sizeof text);
    EXPECT_STREQ(text, "Search Forum Libraries - Garden");
    GetDlgItemTextA(d, IDC_LIBS_SECTIONS, text, sizeof text);
    // The sections field starts with the library number taken from "L3" in the folder name.
    EXPECT_STREQ(text, "3");
    GetDlgItemTextA(d, IDC_LIBS_AGE, text, sizeof text);
    EXPECT_STREQ(text, "1");
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_LIBS_COLLECT), BST_CHECKED);
    // Browse adds library 1 to the search.
    testwin::DriveNextDialog([](HWND sel) {
      HWND list = GetDlgItem(sel, IDC_LIBSEL_LIST);
      // Row 2 is library 3, already selected; row 0, library 1, is added to the selection.
      EXPECT_GT(SendMessageA(list, LB_GETSEL, 2, 0), 0);
      SendMessageA(list, LB_SETSEL, TRUE, 0);
      SendMessageA(sel, WM_COMMAND, IDOK, 0);
    });
    SendMessageA(d, WM_COMMAND, IDC_LIBS_BROWSE, 0);
    GetDlgItemTextA(d, IDC_LIBS_SECTIONS, text, sizeof text);
    // The browse result replaces the field with the selected libraries in row order, "1 3".
    EXPECT_STREQ(text, "1 3");
    SetDlgItemTextA(d, IDC_LIBS_AGE, "");
    SetDlgItemTextA(d, IDC_LIBS_ACCESSES, "12");
    // The title's CR LF becomes two spaces in the queued text, as "Roses  and more" shows.
    SetDlgItemTextA(d, IDC_LIBS_TITLE, "Roses\r\nand more");
    EXPECT_TRUE(testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + "liblists.png"));
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  // OK returns 1; Cancel, below, returns 0.
  EXPECT_EQ(RequestLibraryList("dvn:garden/L3_Utilities", 0), 1);
  // (The outbasket's text lines end in CR LF.)
  std::string queued = dir_.Read("dvn\\dvn.bsc");
  // CRs are removed so the expected text can use bare LF.
  queued.erase(std::remove(queued.begin(), queued.end(), '\r'), queued.end());
  // The outbasket entry is a tab-separated header line, then the script name NewSearchLibrary and
  // one line per field. The empty age stays an empty line, and accesses 12 is written as "12:".
  EXPECT_EQ(queued,
            ";-; id:\tdemo type:\tscript script:\tRefresh Library List priority:\t40 #:\tgarden #:\t #:\t1 3 #:\t #:\t"
            " #:\t #:\t12: #:\t #:\tRoses  and more #:\t #:\ty #:\tn\n"
            "NewSearchLibrary\ngarden\n\n1 3\n\n\n\n12:\n\nRoses  and more\n\ny\nn\n");
  // Cancel appends nothing.
  testwin::DriveNextDialog([](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); });
  EXPECT_EQ(RequestLibraryList("dvn:garden", 0), 0);
  // find equal to rfind means "NewSearchLibrary" occurs once, so Cancel added no second entry.
  EXPECT_EQ(dir_.Read("dvn\\dvn.bsc").find("NewSearchLibrary"), dir_.Read("dvn\\dvn.bsc").rfind("NewSearchLibrary"));
}
}  // namespace

namespace {
TEST_F(LibraryListsTest, ADravenetUploadNeedsTheAgreementAndAShortNameAndGoesToItsLibrary) {
  // Both files hold 10 bytes; only the names differ, and only the long name is refused.
  const std::string file = dir_.Path("tools.zip"), longFile = dir_.Path("fifteen_chars.z");
  ASSERT_TRUE(testfs::WriteWholeFile(file, "0123456789"));
  ASSERT_TRUE(testfs::WriteWholeFile(longFile, "0123456789"));
  // The library as "Select Library" names it, with its section letter, is
  // the same library in the upload's list.
  struct Case {
    std::string path;
    const char* chosen;
    const char* agreement;
    // The expected outbasket below holds a single "Upload file" entry, so across all three cases
    // only one request reaches it.
    const char* refusal;  // null: queued
  } cases[] = {
      {longFile, "garden/L3", "AGREE", "The service does not support long filenames.\nPlease rename the file and try again."},
      {file, "garden/L3", "I do", nullptr},
      {file, "garden/S3", "agree", nullptr},
  };
  for (const Case& c : cases) {
    // The nested lambda captures nothing, so it reaches the current case through this static
    // pointer.
    static const Case* current;
    current = &c;
    // "garden/L3" and "garden/S3" both show the section row "L3_Utilities" in the upload dialog.
    lstrcpynA(g_chosenLibrary, c.chosen, sizeof g_chosenLibrary);
    Recorded().boxes.clear();
    testwin::DriveNextDialog([](HWND d) {
      char row[100] = "";
      GetDlgItemTextA(d, IDC_DVNFUL_SECTION, row, sizeof row);
      EXPECT_STREQ(row, "L3_Utilities");
      SetDlgItemTextA(d, IDC_DVNFUL_TITLE, "Tools");
      // The description line "/EXIT" is queued as "./EXIT", unlike the bare "/EXIT" line that
      // follows the description in the outbasket.
      SetDlgItemTextA(d, IDC_DVNFUL_DESCRIPTION, "Garden tools.\r\n/EXIT\r\nMore.");
      testwin::DriveNextDialog([](HWND agree) {
        SetDlgItemTextA(agree, IDC_DVNAGREE_TEXT, current->agreement);
        SendMessageA(agree, WM_COMMAND, IDOK, 0);
      });
      SendMessageA(d, WM_COMMAND, IDOK, 0);
      // If OK left the upload dialog open, it is cancelled so the driver's callback can return.
      if (IsWindow(d)) SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(QueueFileUpload("dvn:garden/L3_Utilities", c.path.c_str()), 1);
    if (c.refusal) {
      ASSERT_FALSE(Recorded().boxes.empty());
      EXPECT_EQ(Recorded().boxes.back(), c.refusal);
    }
    // Each upload clears g_chosenLibrary, whatever its outcome.
    EXPECT_STREQ(g_chosenLibrary, "") << "the library is chosen again for the next upload";
  }
  std::string queued = dir_.Read("dvn\\dvn.bsc");
  queued.erase(std::remove(queued.begin(), queued.end(), '\r'), queued.end());
  EXPECT_EQ(queued, ";-; id:\tdemo type:\tscript script:\tUpload file priority:\t50 #:\tgarden/L3_Utilities #:\t" + file +
                        " #:\t1 #:\t #:\tTools\n6UploadFile\ngarden/L3_Utilities\n" + file +
                        "\n1\n\nTools\nGarden tools.\n./EXIT\nMore.\n\n/EXIT\n");
}
}  // namespace

namespace {
TEST_F(LibraryListsTest, AFolderOutsideTheListOpensNoFileWindowAndEachUploadKeepsItsNotice) {
  // A folder missing from the conference list opens nothing, returns false and names the folder in
  // a message box.
  EXPECT_FALSE(OpenModerateFileList("quorl:nowhere/here"));
  ASSERT_FALSE(Recorded().boxes.empty());
  EXPECT_EQ(Recorded().boxes.back(), "The folder 'quorl:nowhere/here' is not in the folder list.");

  const std::string first = dir_.Path("one.zip"), second = dir_.Path("two.zip");
  ASSERT_TRUE(testfs::WriteWholeFile(first, "12345"));
  ASSERT_TRUE(testfs::WriteWholeFile(second, "1234567"));
  EXPECT_EQ(QueueFileUpload("quorl:chat/general", first.c_str()), 1);
  EXPECT_EQ(QueueFileUpload("quorl:chat/general", second.c_str()), 1);
  // Each quorl upload becomes one script command: "!ful", a 0xFF byte, then the file path.
  EXPECT_EQ(s_queued, (std::vector<std::string>{"!ful\xff" + first, "!ful\xff" + second}));
  // Each upload appends its own notice to demo.ed rather than replacing it. The sizes 5 and 7 are
  // the byte counts of the two files.
  EXPECT_EQ(dir_.Read("demo.ed"),
            "Upload Notification - chat/general\nFilename: one.zip\nFile size: 5\nTopic: chat/general\n"
            "Upload Notification - chat/general\nFilename: two.zip\nFile size: 7\nTopic: chat/general\n");
}

// Download File without a file name: a Quorl topic that is not known to hold
// files asks first; a Dravenet folder hands the message to the service's own
// download command.
TEST_F(LibraryListsTest, DownloadWithoutANameAsksForAQuorlTopicWithoutFilesAndQueuesTheBareCommandOnDravenet) {
  // This topic becomes At(1), and InstallConferenceList runs after Append.
  ConfRec mail = {};
  lstrcpynA(mail.name, "quorl:mail/inbox", sizeof mail.name);
  lstrcpynA(mail.baseName, "quorl\\mail\\inbox.log", sizeof mail.baseName);
  Conferences.Append(&mail);
  InstallConferenceList();
  const PromptSeam savedPrompt = g_prompt;
  // A cancelled name prompt ends any request that reaches it, so no quorl case queues anything.
  g_prompt.answer = [](const char*, const char*, char*, size_t, bool) { return false; };  // the name is cancelled
  char savedOpen[sizeof g_topic.openName];
  std::memcpy(savedOpen, g_topic.openName, sizeof savedOpen);
  struct Case {
    const char* open;
    const char* folder;
    uint32_t flags;  // of quorl:chat/general
    int answer;
    bool asked;
    int result;
    std::vector<std::string> queued;
  };
  // An empty folder means the open topic. The question appears only for quorl:chat/general without
  // bit 0x100 in its flags, whether it is named or open. The dvn folder skips the question, queues
  // "fdl" and returns 1.
  const Case cases[] = {
      {"quorl:chat/general", "", 0, IDNO, true, 0, {}},
      {"quorl:chat/general", "", 0, IDYES, true, 0, {}},  // on to the name, which is cancelled
      {"quorl:chat/general", "", 0x100, IDNO, false, 0, {}},
      {"quorl:chat/general", "quorl:chat/general", 0, IDNO, true, 0, {}},  // the frame names the open folder
      {"quorl:chat/other", "quorl:chat/general", 0, IDNO, false, 0, {}},
      {"quorl:mail/inbox", "", 0, IDNO, false, 0, {}},
      {"dvn:garden/l3_utilities", "", 0, IDNO, false, 1, {"fdl"}},
  };
  for (const Case& c : cases) {
    // At(0) is quorl:chat/general from SetUp.
    static_cast<ConfRec*>(Conferences.At(0))->flags = c.flags;
    lstrcpynA(g_topic.openName, c.open, sizeof g_topic.openName);
    Recorded().boxes.clear();
    Recorded().answer = c.answer;
    s_queued.clear();
    EXPECT_EQ(QueueFileDownload(c.folder, ""), c.result) << c.open << " " << c.folder;
    // A case counts as asked only if this exact question text was shown.
    const bool asked = std::find(Recorded().boxes.begin(), Recorded().boxes.end(),
                                 "Folder may not have files. Continue ?") != Recorded().boxes.end();
    EXPECT_EQ(asked, c.asked) << c.open << " " << c.folder << " flags " << c.flags;
    EXPECT_EQ(s_queued, c.queued) << c.open;
  }
  // The open topic name and the prompt seam are global, so they are put back for later tests.
  std::memcpy(g_topic.openName, savedOpen, sizeof savedOpen);
  g_prompt = savedPrompt;
}
}  // namespace

namespace {
// A disk that fills during a copy: the local topic's file of that name stays
// as it was, no part of the copy is left, and the user is told.
int s_writes;
// The first write goes through. Every later write reports half its size as written, as a full disk
// would: a second call of 1000 bytes returns 500.
size_t FullAfterOneBlock(const void* data, size_t size, FILE* out) {
  return ++s_writes > 1 ? size / 2 : std::fwrite(data, 1, size, out);
}

TEST_F(LibraryListsTest, ACopyThatMeetsAFullDiskKeepsTheFileItWouldReplaceAndSaysSo) {
  ConfRec local = {};
  lstrcpynA(local.name, "local:notes/demo", sizeof local.name);
  lstrcpynA(local.baseName, "local\\notes\\demo.log", sizeof local.baseName);
  Conferences.Append(&local);
  InstallConferenceList();
  ASSERT_TRUE(dir_.MakeDir("local"));
  ASSERT_TRUE(dir_.MakeDir("local\\notes"));
  // The topic's files are kept in demo.dir, named after its base name "demo.log".
  ASSERT_TRUE(dir_.MakeDir("local\\notes\\demo.dir"));
  ASSERT_TRUE(dir_.Write("local\\notes\\demo.dir\\big.txt", "the old file"));
  const std::string source = dir_.Path("big.txt");
  // 5000 'x' bytes, so a finished copy is told apart from the 12-byte old file.
  ASSERT_TRUE(testfs::WriteWholeFile(source, std::string(5000, 'x')));
  struct Case {
    CopyFileHooks hooks;
    const char* status;
    std::string kept;
  } cases[] = {
      {{FullAfterOneBlock}, "File not transferred", "the old file"},
      {kDefaultCopyFileHooks, "File has been transferred successfully", std::string(5000, 'x')},
  };
  for (const Case& c : cases) {
    // The counter is reset per case, so each copy's first write succeeds.
    s_writes = 0;
    g_copyFileHooks = c.hooks;
    Recorded().status.clear();
    EXPECT_EQ(QueueFileUpload("local:notes/demo", source.c_str()), 1);
    // The default hooks come back right after the call, before any expectation can fail.
    g_copyFileHooks = kDefaultCopyFileHooks;
    EXPECT_NE(std::find(Recorded().status.begin(), Recorded().status.end(), c.status), Recorded().status.end())
        << c.status;
    EXPECT_EQ(dir_.Read("local\\notes\\demo.dir\\big.txt"), c.kept);
    // Neither outcome leaves big.txt.new behind.
    EXPECT_FALSE(testfs::FileExists(dir_.Path("local\\notes\\demo.dir\\big.txt.new")));
  }
}
}  // namespace

// A Dravenet forum's libraries carried out by connections: the whole program
// runs in this process on a demo with a Dravenet service beside it (see
// frame_script.h), our engine and import program next to it. The script
// searches two libraries, follows a link to the forum's other name, downloads
// an entry, uploads a file, collects a resume and fetches its own, each
// through the menu and the dialogs as a user does, and reads what lands; the
// resumes go through Quorl.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "app/subscribe_ops.h"
#include "browser/browser.h"
#include "browser/list_window.h"
#include "browser/thread_list.h"
#include "compose/editor_state.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/folder_names.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_text.h"
#include "msgbase/topic_open.h"
#include "online/script_cmd.h"
#include "resources/command_ids.h"
#include "resources/subscribe_ids.h"
#include "shell/frame.h"
#include "subscribe/subscribe_changes.h"
#include "subscribe/subscribe_lists.h"
#include "subscribe/subscribe_window.h"
#include "subscribe/file_window.h"
#include "subscribe/tests/file_window_script.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {
using framescript::Turns;
using framescript::TurnUntil;
using testfs::FileExists;
using testfs::ReadWholeFile;
using namespace filewindowscript;

// The button handed to ConnectThroughWindow for every connection after the first; only the opening
// connection in SearchLibraries passes IDOK instead.
constexpr int kActionsOnly = 4420;
// Milliseconds allowed for each connection run: 180000 ms is three minutes.
constexpr DWORD kRunTimeout = 180000;

// The demo's data folder, copied from the fixture's data_ in SetUp. Every path below is appended
// to it directly, so it has to end in a separator.
std::string g_data;

// The Dravenet side of the demo: its libs folders hold the files the service offers and receives,
// and its logs explain failed connections.
std::string Host() { return g_data + "host\\dvn\\"; }
std::string Outbasket() { return ReadWholeFile(g_data + "dvn\\dvn.bsc") + ReadWholeFile(g_data + "dvn.bsc"); }
// Matches the "Download Directory" that SetUp writes for the dvn service, so downloaded entries
// land here.
std::string Downloads() { return g_data + "dvndown\\"; }

// True when ConnectThroughWindow returns an empty string. Any returned text counts as a failed
// run.
bool Connect(int button) { return framescript::ConnectThroughWindow(g_data, {"dvn"}, button, kRunTimeout).empty(); }

// Looks for a top-level window of the standard dialog class "#32770" with exactly this title. A
// hidden window counts as absent, so waiting for a dialog to close still ends if the window
// lingers invisibly.
HWND Dialog(const char* title) {
  HWND found = FindWindowA("#32770", title);
  return found && IsWindowVisible(found) ? found : nullptr;
}

// A failed screenshot is only an expectation failure, so the script carries on past it.
void Shot(HWND window, const char* name) { EXPECT_TRUE(testwin::Shot(window, name)) << name; }

// The folder of the list named so without regard to case, or empty.
std::string Folder(const char* name) {
  // Walks Conferences in order and returns the first case-insensitive match. It returns the
  // record's own spelling, not the caller's, so later case-sensitive uses get the stored name.
  for (int i = 0; i < Conferences.Count(); ++i) {
    const auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (rec && lstrcmpiA(rec->name, name) == 0) return rec->name;
  }
  return "";
}

// The folders of the list, for a failure's message.
std::string Folders() {
  // One name per line, printed after a failed assertion to show which folders did exist.
  std::string names;
  for (int i = 0; i < Conferences.Count(); ++i)
    if (const auto* rec = static_cast<const ConfRec*>(Conferences.At(i))) names += std::string(rec->name) + "\n";
  return names;
}

// The folder once the program's list holds it (the list is read again after
// the import that follows a connection), or empty.
std::string Arrived(const char* name) {
  // TurnUntil's result is ignored. If 60000 ms pass first, Folder returns empty and the caller's
  // own assertion reports the failure.
  TurnUntil([&] { return !Folder(name).empty(); }, 60000);
  return Folder(name);
}

// The ASSERT below only returns from Open itself. Callers learn of a fatal failure through
// HasFatalFailure in Script, or through ASSERT_NO_FATAL_FAILURE.
void Open(const std::string& folder) {
  SwitchTopic(folder.c_str());
  ASSERT_TRUE(TurnUntil([&] { return lstrcmpiA(g_topic.openName, folder.c_str()) == 0; })) << folder;
}

// Collects every row's text in list order. A row too long for the 400-byte buffer is kept as an
// empty string, so the vector's size still equals LB_GETCOUNT.
std::vector<std::string> ListRows(HWND list) {
  std::vector<std::string> rows;
  const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char row[400] = "";
    if (SendMessageA(list, LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof row))
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
    rows.push_back(row);
  }
  return rows;
}

// The first MDI child of class "Tollicks Pale Ale". Checks use a null result to mean the resumes
// window is closed.
HWND ResumesWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Tollicks Pale Ale", nullptr); }

// Returns the caption of the first MDI child of that class, or an empty string when no such child
// exists.
std::string ChildTitle(const char* className) {
  char title[200] = "";
  if (HWND w = FindWindowExA(g_shell.mdiClient, nullptr, className, nullptr)) GetWindowTextA(w, title, sizeof title);
  return title;
}

// Must run first: its IDOK connection brings the forum's folders, including the pelmora news
// folder that FollowAForumLink needs.
void SearchLibraries() {
  // The forum's first message arrives with a full connection.
  ASSERT_TRUE(Connect(IDOK)) << ReadWholeFile(g_data + "host\\engine.log");
  // Prints the folder list, the service's sent.log and the engine log if the help section never
  // arrives.
  const std::string help = Arrived("dvn:garden/S1_General_Help");
  ASSERT_FALSE(help.empty()) << Folders() << ReadWholeFile(Host() + "sent.log")
                             << ReadWholeFile(g_data + "host\\engine.log");
  Open(help);

  // Refresh File Lists (1766) on a Dravenet forum opens its library search.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_REFRESH_FILE_LISTS, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Search Forum Libraries - Garden") != nullptr; })) << "LibLists";
  HWND search = Dialog("Search Forum Libraries - Garden");
  // Sets the sections field to "1" before Browse; the selection list then opens with its first row
  // already selected, as the LB_GETSEL check shows.
  SetDlgItemTextA(search, IDC_LIBS_SECTIONS, "1");
  // Browse: the forum's libraries, 1 chosen; 3 added.
  PostMessageA(search, WM_COMMAND, IDC_LIBS_BROWSE, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Select Library Lists to Search") != nullptr; })) << "LibListsSel";
  HWND select = Dialog("Select Library Lists to Search");
  HWND libraries = GetDlgItem(select, IDC_LIBSEL_LIST);
  EXPECT_EQ(ListRows(libraries), (std::vector<std::string>{"L1_Pictures", "L2_Sounds", "L3_Garden_Tools"}));
  // A positive LB_GETSEL on row 0 means library 1 is selected.
  EXPECT_GT(SendMessageA(libraries, LB_GETSEL, 0, 0), 0);
  // LB_SETSEL with TRUE adds row 2, L3_Garden_Tools, to the selection without clearing row 0.
  SendMessageA(libraries, LB_SETSEL, TRUE, 2);
  Shot(select, "dvn_liblistssel.png");
  PostMessageA(select, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Select Library Lists to Search") == nullptr; }));
  char sections[100] = "";
  GetDlgItemTextA(search, IDC_LIBS_SECTIONS, sections, sizeof sections);
  // Once the selection dialog closes, the chosen library numbers come back as a space-separated
  // list: rows 0 and 2 give "1 3".
  EXPECT_STREQ(sections, "1 3");
  Shot(search, "dvn_liblists.png");
  PostMessageA(search, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Search Forum Libraries - Garden") == nullptr; }));
  // OK queues a "Refresh Library List" script in the outbasket; the next connection must use it
  // up.
  ASSERT_NE(Outbasket().find("script:\tRefresh Library List"), std::string::npos) << Outbasket();

  // The connection fills the two libraries' folders, one message an entry;
  // the library not asked for stays away.
  ASSERT_TRUE(Connect(kActionsOnly)) << ReadWholeFile(g_data + "host\\engine.log");
  // After the connection, no "Refresh Library List" script remains queued.
  EXPECT_EQ(Outbasket().find("Refresh Library List"), std::string::npos) << Outbasket();
  EXPECT_FALSE(Arrived("dvn:garden/L1_Pictures").empty()) << Folders();
  EXPECT_FALSE(Arrived("dvn:garden/L3_Garden_Tools").empty()) << Folders();
  // Uses Folder rather than Arrived so the check does not wait; L2 only arrives later, in
  // UpdateALibrary.
  EXPECT_TRUE(Folder("dvn:garden/L2_Sounds").empty()) << "not asked for";
}

// A link to the forum under its other name ("fenwold") goes to the folder
// the user joined under "pelmora", without asking to join the one named.
void FollowAForumLink() {
  const std::string news = Folder("dvn:pelmora/S1_News");
  ASSERT_FALSE(news.empty()) << Folders();
  Open(Folder("dvn:garden/S1_General_Help"));
  // Static so the captureless lambda can keep the last view text and the failure message can print
  // it after the wait.
  static std::string shown;
  ASSERT_TRUE(TurnUntil([] {
    shown = framescript::ViewText();
    return shown.find("PL:dvn:fenwold/S1_News#1") != std::string::npos;
  })) << shown;
  const size_t at = shown.find("PL:dvn:fenwold/S1_News#1");
  // The offset just past the last newline before the link, or 0 when the link sits on the first
  // line.
  const size_t lineStart = shown.rfind('\n', at) == std::string::npos ? 0 : shown.rfind('\n', at) + 1;
  // The zero-based line of the link, counted as the newlines before it. A link on the third line
  // has two newlines before it, so line is 2.
  const long line = static_cast<long>(std::count(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  // A question here would be the offer to join the forum the link names: No.
  g_boxes.clear();
  g_ui.messageBox = [](HWND, const char* text, const char*, UINT) {
    g_boxes.push_back(text);
    return IDNO;
  };
  // The double click follows the link under the cursor the press put there.
  SetWrxCursorPos(g_browser.view, line, static_cast<int>(at - lineStart) + 1, 0);
  PostMessageA(g_browser.view, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
  EXPECT_TRUE(TurnUntil([&] {
    return lstrcmpiA(g_topic.openName, news.c_str()) == 0 && g_browser.currentMessage == 1;
  })) << g_topic.openName
      << " #" << g_browser.currentMessage << (g_boxes.empty() ? "" : "\n" + g_boxes.front());
  // Puts back AnswerYes, the default that Script installs.
  g_ui.messageBox = AnswerYes;
  char title[120] = "";
  GetWindowTextA(g_browser.window, title, sizeof title);
  // The caption shows the folder with its name case restored.
  char shownName[120] = "";
  // lstrcpynA truncates to 119 characters plus the terminator, so FixNameCase works on a bounded
  // copy and news stays unchanged.
  lstrcpynA(shownName, news.c_str(), sizeof shownName);
  FixNameCase(shownName);
  EXPECT_STREQ(title, shownName);
  EXPECT_NE(framescript::ViewText().find("The forum's news."), std::string::npos) << framescript::ViewText();
  // No box was shown at all, so no offer to join the named forum was made.
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// The scheduler's library update ("updatelib", as its job hands it over):
// the connection fills the library and stamps the job, and the search dialog
// then counts the library's age from that stamp.
void UpdateALibrary() {
  g_boxes.clear();
  // Expects AddFolderScriptCmdTitled to return 2. On failure, the last message box's text explains
  // why.
  ASSERT_EQ(AddFolderScriptCmdTitled("dvn", "?/?", "!updatelib\xffgarden\xff" "2\xff.",
                                     "Update Library List"),
            2)
      << (g_boxes.empty() ? "" : g_boxes.back());
  ASSERT_TRUE(Connect(kActionsOnly)) << ReadWholeFile(g_data + "host\\engine.log");
  const std::string sounds = Arrived("dvn:garden/L2_Sounds");
  ASSERT_FALSE(sounds.empty()) << Folders();
  char stamp[64] = "";
  // Reads the job's stamp from sched.ini. The empty default makes a missing stamp leave stamp[0]
  // at 0.
  GetPrivateProfileStringA("Last Updated", "garden/L2", "", stamp, sizeof stamp, (g_data + "dvn\\sched.ini").c_str());
  EXPECT_NE(stamp[0], 0) << "the job's stamp";
  Open(sounds);
  // One message, matching the single row in L2's list.fil.
  EXPECT_EQ(g_topic.last, 1);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_REFRESH_FILE_LISTS, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Search Forum Libraries - Garden") != nullptr; })) << "LibLists";
  HWND search = Dialog("Search Forum Libraries - Garden");
  char text[100] = "";
  GetDlgItemTextA(search, IDC_LIBS_SECTIONS, text, sizeof text);
  // The sections field now holds "2", the library this job just updated.
  EXPECT_STREQ(text, "2");
  GetDlgItemTextA(search, IDC_LIBS_AGE, text, sizeof text);
  EXPECT_STREQ(text, "1") << "updated today";
  Shot(search, "dvn_liblists_age.png");
  // Cancel closes the dialog; the final check confirms no refresh script was queued.
  PostMessageA(search, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Search Forum Libraries - Garden") == nullptr; }));
  EXPECT_EQ(Outbasket().find("Refresh Library List"), std::string::npos) << "Cancel queues nothing";
}

void DownloadAnEntry() {
  const std::string pictures = Folder("dvn:garden/L1_Pictures");
  ASSERT_FALSE(pictures.empty());
  Open(pictures);
  // Two entries, one for each row of L1's list.fil.
  ASSERT_EQ(g_topic.last, 2) << "two entries";
  // Entry 2 is the second list.fil row, tulip.gif, which is the file expected to arrive below.
  GotoMessage(2, nullptr);
  ASSERT_TRUE(TurnUntil([] { return g_browser.currentMessage == 2; }));
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_DOWNLOAD_FILE, 0);
  ASSERT_TRUE(TurnUntil([] { return Outbasket().find("script:\tDownload file") != std::string::npos; }))
      << Outbasket();
  // Queuing the download does not yet mark the entry as downloaded.
  EXPECT_FALSE(IsFileDownloaded(2));

  ASSERT_TRUE(Connect(kActionsOnly)) << ReadWholeFile(g_data + "host\\engine.log");
  // The downloaded file is byte-for-byte the host's copy, and the unselected rose.gif is not
  // fetched.
  EXPECT_EQ(ReadWholeFile(Downloads() + "tulip.gif"), ReadWholeFile(Host() + "libs\\garden\\L1\\tulip.gif"));
  EXPECT_FALSE(FileExists(Downloads() + "rose.gif"));
  // files.ww records the library and entry number of each download; here that is "garden/L1 2"
  // alone.
  EXPECT_EQ(ReadWholeFile(g_data + "dvn\\files.ww"), "garden/L1 2\r\n");
  EXPECT_EQ(Outbasket().find("Download file"), std::string::npos) << Outbasket();
  // The thread list marks the entry downloaded once the folder is read again.
  Open(Folder("dvn:garden/S1_General_Help"));
  Open(pictures);
  EXPECT_TRUE(IsFileDownloaded(2));
  EXPECT_FALSE(IsFileDownloaded(1));
  Shot(g_shell.frame, "dvn_library_downloaded.png");
}

void UploadAFile() {
  const std::string seeds = g_data + "seeds.txt";
  ASSERT_TRUE(testfs::WriteWholeFile(seeds, "Sow in spring, thin in summer.\r\n"));
  Open(Folder("dvn:garden/L3_Garden_Tools"));
  // The upload's steps are traced, the dialog's set-up among them.
  const bool traced = g_app.debugLog;
  g_app.debugLog = true;
  DebugLog("upload\n");
  const std::string trace = DebugLogPath();
  // The trace's size after the marker line. Only the text the upload writes after this point is
  // searched.
  const size_t traceBefore = testfs::ReadWholeFile(trace).size();
  // Upload (1230): the service, then the library, then the file's details.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_UPLOAD_FILE, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Library List") != nullptr; })) << "the service";
  // Accepts the service dialog with whatever it has selected by default.
  PostMessageA(Dialog("Library List"), WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Select Library") != nullptr; })) << "SelLibrary";
  HWND choose = Dialog("Select Library");
  HWND rows = GetDlgItem(choose, IDC_SELLIB_LIST);
  const std::vector<std::string> offered = ListRows(rows);
  const auto tools = std::find(offered.begin(), offered.end(), "L3_Garden_Tools");
  ASSERT_NE(tools, offered.end()) << offered.size();
  // Selects the L3_Garden_Tools row by its index in the offered list.
  SendMessageA(rows, LB_SETCURSEL, static_cast<WPARAM>(tools - offered.begin()), 0);
  Shot(choose, "dvn_sellibrary.png");
  PostMessageA(choose, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Upload File") != nullptr; })) << "DVNFUL";
  HWND upload = Dialog("Upload File");
  {
    const std::string lines = testfs::ReadWholeFile(trace).substr(traceBefore);
    size_t at = 0;
    // Looks for six numbered WM_INITDIALOG lines, each search starting at the previous hit, so
    // steps must appear in order. A missing step resets at to 0, so later steps still search the
    // whole trace.
    for (int step = 1; step <= 6; ++step) {
      at = lines.find("DvnFulProc: WM_INITDIALOG #" + std::to_string(step) + "\r\n", at);
      EXPECT_NE(at, std::string::npos) << step << lines;
      if (at == std::string::npos) at = 0;
    }
  }
  // Restores logging before the rest of the script runs.
  g_app.debugLog = traced;
  char row[100] = "";
  GetDlgItemTextA(upload, IDC_DVNFUL_SECTION, row, sizeof row);
  EXPECT_STREQ(row, "L3_Garden_Tools");
  SetDlgItemTextA(upload, IDC_DVNFUL_FILE, seeds.c_str());
  SetDlgItemTextA(upload, IDC_DVNFUL_KEYWORDS, "seeds sowing");
  SetDlgItemTextA(upload, IDC_DVNFUL_TITLE, "Sowing");
  // The description holds a line that is only "/EXIT", which the queued text must escape.
  SetDlgItemTextA(upload, IDC_DVNFUL_DESCRIPTION, "When to sow.\r\n/EXIT\r\nAnd when to thin.");
  Shot(upload, "dvn_dvnful.png");
  PostMessageA(upload, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Upload Agreement") != nullptr; })) << "DVNAGREE";
  HWND agree = Dialog("Upload Agreement");
  // The agreement dialog needs "agree" typed into its text field before OK.
  SetDlgItemTextA(agree, IDC_DVNAGREE_TEXT, "agree");
  Shot(agree, "dvn_dvnagree.png");
  PostMessageA(agree, WM_COMMAND, IDOK, 0);
  // Waits until both the upload dialog and the agreement dialog have closed.
  ASSERT_TRUE(TurnUntil([] { return Dialog("Upload File") == nullptr && Dialog("Upload Agreement") == nullptr; }));
  const std::string queued = Outbasket();
  EXPECT_NE(queued.find("script:\tUpload file"), std::string::npos) << queued;
  // The description's "/EXIT" line is escaped, so the block goes whole.
  EXPECT_NE(queued.find("When to sow.\r\n./EXIT\r\nAnd when to thin.\r\n"), std::string::npos) << queued;
  // The libraries the user has seen are kept for the next time.
  EXPECT_NE(ReadWholeFile(g_data + "dvn\\libs.lst").find("garden/S3_Garden_Tools "), std::string::npos)
      << ReadWholeFile(g_data + "dvn\\libs.lst");

  ASSERT_TRUE(Connect(kActionsOnly)) << ReadWholeFile(g_data + "host\\engine.log");
  // The uploaded file reaches the host's L3 folder with its text unchanged.
  EXPECT_EQ(ReadWholeFile(Host() + "libs\\garden\\L3\\seeds.txt"), "Sow in spring, thin in summer.\r\n");
  EXPECT_EQ(Outbasket().find("Upload file"), std::string::npos) << Outbasket();
}

// Dravenet keeps no resumes (the service's features say so): the resumes
// travel through Quorl's connection, the service that keeps them.
std::string QuorlHost() { return g_data + "host\\quorl\\"; }
// Same two-file pattern as Outbasket, for the Quorl service.
std::string QuorlOutbasket() { return ReadWholeFile(g_data + "quorl\\quorl.bsc") + ReadWholeFile(g_data + "quorl.bsc"); }
// Every Quorl connection uses kActionsOnly.
bool ConnectQuorl() { return framescript::ConnectThroughWindow(g_data, {"Quorl"}, kActionsOnly, kRunTimeout).empty(); }

void Resumes() {
  // The local folder for collected resumes. SetUp seeds it with abcdefgh.res, another user's file.
  const std::string resumes = g_data + "quorl\\%resumes\\";
  g_boxes.clear();
  // With the Dravenet folder still open, the Resumes command only shows a message box and opens no
  // window.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_RESUMES, 0);
  ASSERT_TRUE(TurnUntil([] { return !g_boxes.empty(); }));
  EXPECT_EQ(g_boxes.back(), "This service does not support the collection of user resumes.");
  EXPECT_EQ(ResumesWindow(), nullptr);
  // Once a Quorl folder is open, the same command opens the resumes window for Quorl.
  Open(Folder("quorl:chat/general"));

  PostMessageA(g_shell.frame, WM_COMMAND, IDM_RESUMES, 0);
  ASSERT_TRUE(TurnUntil([] { return ResumesWindow() != nullptr; })) << "the resumes window";
  EXPECT_EQ(ChildTitle("Tollicks Pale Ale"), "Resumes - Quorl");
  PostMessageA(ResumesWindow(), WM_COMMAND, IDC_RESUMES_COLLECT, 0);
  ASSERT_TRUE(TurnUntil([] { return Dialog("Collect Resume") != nullptr; })) << "the collect dialog";
  SetDlgItemTextA(Dialog("Collect Resume"), IDC_RESUMES_NAME, "abcdefghij");
  Shot(Dialog("Collect Resume"), "resumes_collect.png");
  PostMessageA(Dialog("Collect Resume"), WM_COMMAND, IDOK, 0);
  // Ten characters whose first eight are another user's file: the 8th is "0".
  ASSERT_TRUE(TurnUntil([&] { return FileExists(resumes + "abcdefg0.res"); }));
  // Until a connection fills it, the collected file holds the name, a blank line and a pending
  // note.
  EXPECT_EQ(ReadWholeFile(resumes + "abcdefg0.res"), "abcdefghij\n\nResume is pending collection.\n");
  PostMessageA(ResumesWindow(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([] { return ResumesWindow() == nullptr; }));

  ASSERT_TRUE(ConnectQuorl()) << ReadWholeFile(g_data + "host\\engine.log");
  EXPECT_EQ(ReadWholeFile(resumes + "abcdefg0.res"), ReadWholeFile(QuorlHost() + "resumes\\abcdefghij.res"));
  // The other user's abcdefgh.res is left exactly as seeded.
  EXPECT_EQ(ReadWholeFile(resumes + "abcdefgh.res"), "abcdefghzz\n\nSomeone else.\n");
  EXPECT_EQ(QuorlOutbasket().find("Collect resume"), std::string::npos) << QuorlOutbasket();
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_RESUMES, 0);
  ASSERT_TRUE(TurnUntil([] { return ResumesWindow() != nullptr; }));
  HWND list = GetDlgItem(ResumesWindow(), IDC_RESUMES_LIST);
  // Each row shows the name from the file's first line with its first letter raised, then a tab,
  // then the file name.
  EXPECT_EQ(ListRows(list), (std::vector<std::string>{"Abcdefghij\tabcdefg0.res", "Abcdefghzz\tabcdefgh.res"}));
  // (The import that follows the connection may bring the thread list forward.)
  SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(ResumesWindow()), 0);
  Turns(5);
  Shot(ResumesWindow(), "resumes_window_collected.png");
  // Selects the first row; OK views that resume.
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  PostMessageA(ResumesWindow(), WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([] { return ChildTitle("Old Thistle") == "Resume: Abcdefghij"; })) << "View opens it";
  HWND shown = FindWindowExA(g_shell.mdiClient, nullptr, "Old Thistle", nullptr);
  HWND rows = GetDlgItem(shown, 4084);
  std::vector<std::string> lines;
  for (int i = 0; i < SendMessageA(rows, LB_GETCOUNT, 0, 0); ++i) {
    std::string line;
    EXPECT_TRUE(FileListRowText(rows, i, 4095, false, &line));
    lines.push_back(line);
  }
  // The view shows the host's CRLF lines as two plain lines.
  EXPECT_EQ(lines, (std::vector<std::string>{"abcdefghij", "Gardener of roses."}));
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(shown), 0);
  PostMessageA(ResumesWindow(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([] { return ResumesWindow() == nullptr; }));

  // My Resume (1487): not here yet, so fetched first; then shown.
  g_boxes.clear();
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MY_RESUME, 0);
  ASSERT_TRUE(TurnUntil([] { return QuorlOutbasket().find("script:\tGet resume") != std::string::npos; }))
      << QuorlOutbasket();
  ASSERT_FALSE(g_boxes.empty());
  EXPECT_NE(g_boxes.back().find("Your resume does not exist locally."), std::string::npos) << g_boxes.back();
  ASSERT_TRUE(ConnectQuorl()) << ReadWholeFile(g_data + "host\\engine.log");
  // The fetched resume.txt matches the host's copy.
  EXPECT_EQ(ReadWholeFile(g_data + "quorl\\resume.txt"), ReadWholeFile(QuorlHost() + "resume.txt"));
  // The command states follow the editor as soon as it is open, within the
  // command itself.
  static int statesAfterEditor;
  static bool editorOpened;
  static FileListHooks programFileHooks;
  static void (*programStates)();
  static void (*programShowResume)();
  statesAfterEditor = 0;
  editorOpened = false;
  // The program's own hooks are saved so each wrapper can call through to them, and restored once
  // the editor is found.
  programFileHooks = g_fileListHooks;
  programStates = g_topicOpenHooks.updateCommandStates;
  programShowResume = g_subscribeOps.ShowResume;
  // Calls the program's editor opener first, then marks the editor as opened.
  g_fileListHooks.editPlainFile = [](const char* path, const char* title) {
    programFileHooks.editPlainFile(path, title);
    editorOpened = true;
  };
  // Counts the command-state updates that happen while the editor is marked open.
  g_topicOpenHooks.updateCommandStates = [] {
    programStates();
    statesAfterEditor += editorOpened;
  };
  // Clears the mark when ShowResume returns, so only updates made inside the command itself are
  // counted.
  g_subscribeOps.ShowResume = [] {
    programShowResume();
    editorOpened = false;
  };
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MY_RESUME, 0);
  static HWND editor;
  editor = nullptr;
  ASSERT_TRUE(TurnUntil([] {
    char title[200] = "";
    // Searches every MDI child by caption; the last child titled "Edit Resume - Quorl" wins.
    for (HWND w = GetWindow(g_shell.mdiClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      GetWindowTextA(w, title, sizeof title);
      if (std::string(title) == "Edit Resume - Quorl") editor = w;
    }
    return editor != nullptr;
  })) << "the resume's editor";
  // Exactly one command-state update happened between the editor opening and ShowResume returning.
  EXPECT_EQ(statesAfterEditor, 1);
  g_fileListHooks = programFileHooks;
  g_topicOpenHooks.updateCommandStates = programStates;
  g_subscribeOps.ShowResume = programShowResume;
  Shot(editor, "resume_editor.png");
  // Opened with its line ends made plain.
  EXPECT_EQ(ReadWholeFile(g_data + "quorl\\resume.txt"), "demo\nKeeps a small garden.\n");
  // Its OK keeps the file and sends it with the next connection.
  PostMessageA(editor, WM_COMMAND, ID_EDITOR_OK, 0);
  ASSERT_TRUE(TurnUntil([] { return QuorlOutbasket().find("script:\tPut resume") != std::string::npos; }))
      << QuorlOutbasket();
  ASSERT_TRUE(ConnectQuorl()) << ReadWholeFile(g_data + "host\\engine.log");
  EXPECT_EQ(ReadWholeFile(QuorlHost() + "resume.txt"), ReadWholeFile(g_data + "quorl\\resume.txt"));
  EXPECT_NE(ReadWholeFile(QuorlHost() + "resume.txt").find("Keeps a small garden."), std::string::npos);
  // "resume" in lower case matches the Collect, Get and Put scripts alike, so none of them may
  // remain queued.
  EXPECT_EQ(QuorlOutbasket().find("resume"), std::string::npos) << QuorlOutbasket();
}

// With a forum's section open, the subscribe window's sections view shows
// that forum expanded at the top: its two special rows and its sections,
// the open one selected.
void SectionsViewOpensOnTheOpenForum() {
  // ASSERT_NO_FATAL_FAILURE stops this function here if Open failed.
  ASSERT_NO_FATAL_FAILURE(Open(Folder("dvn:garden/S1_General_Help")));
  // Answers No to every message box while the subscribe window is open.
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDNO; };
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_SUBSCRIBE, 0);
  // Finds the window by class on each call, so after it closes the lambda yields null instead of a
  // stale handle.
  auto window = [] { return FindWindowExA(g_shell.mdiClient, nullptr, "Harrow Mild", nullptr); };
  ASSERT_TRUE(TurnUntil([&] { return window() != nullptr; })) << "the subscribe window";
  HWND chooser = GetDlgItem(window(), 4138);
  // CB_FINDSTRING with -1 searches the whole list for an item beginning with "Dvn", ignoring case.
  const LRESULT at = SendMessageA(chooser, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Dvn"));
  ASSERT_NE(at, CB_ERR);
  SendMessageA(chooser, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  // CB_SETCURSEL sends no notification, so CBN_SELCHANGE is sent by hand to make the window load
  // that service.
  SendMessageA(window(), WM_COMMAND, MAKEWPARAM(4138, CBN_SELCHANGE), reinterpret_cast<LPARAM>(chooser));
  // The second tab, clicked where the window draws it.
  HWND list = GetDlgItem(window(), 4084);
  RECT r;
  GetWindowRect(list, &r);
  // Converts the list's screen rectangle, as two points, into the window's client coordinates.
  MapWindowPoints(nullptr, window(), reinterpret_cast<POINT*>(&r), 2);
  // 70 horizontal dialog units become 70 × base width / 4 pixels, plus 8. With a base width of 8
  // that is 148 pixels right of the list's left edge; the click lands 4 pixels above the list.
  const int x = r.left + 70 * LOWORD(GetDialogBaseUnits()) / 4 + 8;
  SendMessageA(window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, r.top - 4));
  SendMessageA(window(), WM_LBUTTONUP, 0, MAKELPARAM(x, r.top - 4));
  // Three turns let the click switch the view before the title is checked.
  Turns(3);
  ASSERT_NE(testwin::WindowTitle(window()).find("Subscribe/Unsubscribe - ["), std::string::npos) << "the sections view";
  const SubscribeListHooks& h = g_subscribeListHooks;
  int heading = -1;
  // Finds the row flagged RowForumHeading whose entry name starts with "garden/". If several
  // match, the last one wins.
  for (int row = 0; row < h.rowCount(list); ++row) {
    const uint32_t value = h.rowValue(list, row);
    const auto* s = static_cast<const SectionEntry*>(g_subscribeSelConf.At(static_cast<int>(value & RowIndexMask)));
    if ((value & RowForumHeading) && s && std::strncmp(s->name, "garden/", 7) == 0) heading = row;
  }
  ASSERT_GE(heading, 0) << "the forum's heading";
  // The heading needs at least three rows after it: two special rows and one section.
  ASSERT_GE(h.rowCount(list), heading + 4);
  EXPECT_EQ(h.topRow(list), heading) << "its heading at the top";
  // The two rows under the heading are the waiting row and the from-you row, in that order.
  EXPECT_TRUE(h.rowValue(list, heading + 1) & RowWaiting);
  EXPECT_TRUE(h.rowValue(list, heading + 2) & RowFromYou);
  const uint32_t section = h.rowValue(list, heading + 3);
  const auto* s = static_cast<const SectionEntry*>(g_subscribeSelConf.At(static_cast<int>(section & RowIndexMask)));
  ASSERT_TRUE(s);
  EXPECT_STREQ(s->name, "garden/S1_General_Help");
  // The open section's row is the only one selected.
  EXPECT_EQ(h.selectedValues(list), std::vector<uint32_t>{section}) << "the open section selected";
  PostMessageA(window(), WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([&] { return window() == nullptr; }));
  g_ui.messageBox = AnswerYes;
}

void Script() {
  // Waits until the frame exists and is idle before any command is posted.
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = AnswerYes;
  // Keeps the program's status setter in g_programStatus before RecordStatus takes its place.
  g_programStatus = g_ui.setStatusText;
  g_ui.setStatusText = RecordStatus;
  g_prompt.answer = KeepSuggestion;
  g_user.showPostIts = 0;
  SearchLibraries();
  // Each step runs only if nothing fatal has happened so far, since later steps rely on the
  // folders and files that earlier ones brought.
  if (!::testing::Test::HasFatalFailure()) SectionsViewOpensOnTheOpenForum();
  if (!::testing::Test::HasFatalFailure()) FollowAForumLink();
  if (!::testing::Test::HasFatalFailure()) UpdateALibrary();
  if (!::testing::Test::HasFatalFailure()) DownloadAnEntry();
  if (!::testing::Test::HasFatalFailure()) UploadAFile();
  if (!::testing::Test::HasFatalFailure()) Resumes();
}

// The frame closes however the script ended, answering no to its questions.
void CloseAfter() {
  Script();
  // Answers No to every message box shown while the frame closes.
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDNO; };
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class DravenetLibraryProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    // Builds the demo with the three programs before any data is written.
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE));
    g_data = data_;
    // The forum description, written both to the local dvn folder and to the host's info folder.
    const std::string nam =
        "#forum Garden\nMessage Sections Available:\n 1 General Help\n\nLibraries Available:\n 1 Pictures\n"
        " 2 Sounds\n 3 Garden Tools\n";
    const std::string host = data_ + "host\\dvn\\";
    // Each parent folder is listed before its children, for example libs, then libs\garden, then
    // L1.
    for (const std::string& dir : {data_ + "dvn", data_ + "quorl\\%resumes", host, host + "info", host + "waiting",
                                   data_ + "host\\quorl\\resumes", host + "libs", host + "libs\\garden", host + "libs\\garden\\L1",
                                   host + "libs\\garden\\L2", host + "libs\\garden\\L3"})
      ASSERT_TRUE(testfs::MakeDirectory(dir)) << dir;
    // dvn.cnf supplies the titles that the checks search for in outbaskets, such as "Download
    // file", "Update Library List", "Collect resume", "Get resume" and "Put resume".
    const std::pair<std::string, std::string> files[] = {
        {"dvn\\dvn.cnf",
         "; dvn service\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
         "Q50'Download file' fdl LibraryDownload\\n%c\\n%d\\n\r\n"
         "Q40'Update Library List' updatelib UpdateLibrary\\n%a\\n%a\\n%a\\n\r\n"
         "Q0'Collect resume' rresume GetResume\\n%a\\n%a\\n\r\n"
         "Q0'Get resume' getresume GetOwnResume\\n%a\\n\r\n"
         "Q0'Put resume' putresume PutResume\\n%F\\n\r\n"},
        {"dvn\\garden.nam", nam},
        {"quorl\\%resumes\\abcdefgh.res", "abcdefghzz\n\nSomeone else.\n"},
        {"host\\dvn\\info\\garden.nam", nam},
        {"host\\dvn\\waiting\\01-welcome.txt",
         ImportMessageText({"dvn:garden/S1_General_Help", 1, "host", "Sat, 12 Dec 2026 10:00", 0},
                           "Subject: Welcome\r\n\r\nWelcome to the garden forum.\r\n"
                           "The news: PL:dvn:fenwold/S1_News#1\r\n")},
        {"host\\dvn\\waiting\\02-news.txt",
         ImportMessageText({"dvn:pelmora/S1_News", 1, "host", "Sat, 12 Dec 2026 10:05", 0},
                           "Subject: News\r\n\r\nThe forum's news.\r\n")},
        {"host\\dvn\\libs\\garden\\L1\\list.fil", "rose.gif 9 A red rose\r\ntulip.gif 10 Two tulips\r\n"},
        {"host\\dvn\\libs\\garden\\L1\\rose.gif", "GIF89a-r\n"},
        {"host\\dvn\\libs\\garden\\L1\\tulip.gif", "GIF89a-tt\n"},
        {"host\\dvn\\libs\\garden\\L2\\list.fil", "bee.wav 4 A bee\r\n"},
        {"host\\dvn\\libs\\garden\\L3\\list.fil", "rake.txt 14 How to rake\r\n"},
        {"host\\dvn\\libs\\garden\\L3\\rake.txt", "Rake gently.\r\n"},
        {"host\\quorl\\resumes\\abcdefghij.res", "abcdefghij\r\nGardener of roses.\r\n"},
        {"host\\quorl\\resume.txt", "demo\r\nKeeps a small garden.\r\n"},
    };
    for (const auto& [name, text] : files) ASSERT_TRUE(testfs::WriteWholeFile(data_ + name, text)) << name;
    // Gives the dvn service a name, a password and the download folder that Downloads() points to.
    const std::string ini = data_ + "fenwold.ini";
    for (const char* key : {"Name", "Pass"})
      ASSERT_TRUE(WritePrivateProfileStringA("Service dvn", key, "demo", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Service dvn", "Download Directory", (data_ + "dvndown").c_str(), ini.c_str()));
  }
};

TEST_F(DravenetLibraryProgram, LibrariesAreSearchedAnEntryDownloadedAFileUploadedAndResumesCollected) {
  // Runs the program with this command line while CloseAfter drives it. A false result means the
  // program ended before the script did.
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", CloseAfter)) << "the program ended first";
}
}  // namespace

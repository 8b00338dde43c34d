// Local folders in the whole program (see frame_script.h). They carry no
// service prefix: a folder made with New Folder and a mail written to the
// local user demo land beside the demo's own local folders, under one Local
// service in the MessageBase window, and are there again after a restart. A
// data directory whose lists name local folders "local:group/folder" (as the
// release before stored them) opens with the same folders, each once, takes
// the messages that waited for import under those names, and a Reindex
// stores the names bare. A local mail folder's mailing list reaches the
// replies written in it. A folder just made opens, empty, before any message
// reached it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/mbw.h"
#include "browser/thread_list.h"
#include "compose/editor_state.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_text.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
#include "resources/browser_ids.h"
#include "resources/command_ids.h"
#include "resources/msgbase_ids.h"
#include "resources/options_ids.h"
#include "shell/frame.h"
#include "subscribe/moderators.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;
using framescript::ViewText;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

HWND EditorWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Bramblewick", nullptr); }

HWND VisibleDialog(const char* title) {
  HWND found = FindWindowA("#32770", title);
  return found && IsWindowVisible(found) ? found : nullptr;
}

const ConfRec* Folder(const char* name) {
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i)); rec && lstrcmpiA(rec->name, name) == 0) return rec;
  return nullptr;
}

std::string g_data, g_boxes;

std::string Names() {
  std::string out;
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i))) out += std::string(" ") + rec->name;
  return out;
}

void RecordBoxes() {
  g_ui.messageBox = [](HWND, const char* text, const char*, UINT) {
    g_boxes += std::string(text ? text : "") + "\n";
    return IDNO;
  };
}

void OpenFolder(const char* name) {
  SwitchTopic(name);
  ASSERT_TRUE(
      TurnUntil([&] { return g_browser.open && g_browser.list && lstrcmpiA(g_topic.openName, name) == 0; }, 30000))
      << name << "; open: " << g_topic.openName << "; boxes: " << g_boxes;
  Turns(5);
}

// The rows of the message-base window's tree, every service and group
// opened, by the full name each stands for ("local:", "local:mail/",
// "local:mail/demo"), with how often it shows.
std::map<std::string, int> TreeRows() {
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MESSAGEBASE, 0);
  EXPECT_TRUE(TurnUntil([] { return g_mbw.list && SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0) > 0; }, 20000));
  Turns(5);
  auto count = [] { return g_mbw.list ? static_cast<int>(SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0)) : 0; };
  for (int level = 0; level < 2; ++level)
    for (int row = count() - 1; row >= 0; --row)
      if (MbwRowLevel(row) == level) MbwExpand(row, true);
  std::map<std::string, int> rows;
  for (int row = 0; row < count(); ++row) {
    const int level = MbwRowLevel(row);
    const std::string text = MbwRowText(row);
    const std::string full = text.substr(1, text.find('\t') - 1);
    const size_t end = level == 0 ? full.find(':') : level == 1 ? full.find('/') : std::string::npos;
    rows[end == std::string::npos ? full : full.substr(0, end + 1)]++;
  }
  return rows;
}

void ExpectOneLocalService(const std::map<std::string, int>& rows, const std::vector<std::string>& shown) {
  for (const auto& [name, times] : rows) EXPECT_EQ(times, 1) << "the tree shows " << name << " " << times << " times";
  EXPECT_EQ(rows.count("local:"), 1u) << "one Local service";
  for (const std::string& name : shown) EXPECT_EQ(rows.count(name), 1u) << name << " in the tree";
}

// Tools > Reindex Folders, "All Folders" chosen, its questions answered Yes,
// and the run waited for.
void ReindexAll() {
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_REINDEX_FOLDERS, 0);
  HWND which = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (which = VisibleDialog("Reindex Messages")) != nullptr; }, 20000))
      << "boxes: " << g_boxes;
  CheckRadioButton(which, IDC_WHICH_CURRENT, IDC_WHICH_ALL, IDC_WHICH_ALL);
  g_ui.messageBox = [](HWND, const char* text, const char*, UINT) {
    g_boxes += std::string(text ? text : "") + "\n";
    return IDYES;
  };
  PostMessageA(which, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(which) && !ScanDialog() && g_frame.idle; }, 120000));
  Turns(20);
  RecordBoxes();
}

// The names a list file holds as stored: records of 160 bytes from `at`,
// their count in the 4 bytes before.
std::vector<std::string> StoredNames(const std::string& path, size_t at) {
  const std::string bytes = testfs::ReadWholeFile(path);
  std::vector<std::string> names;
  if (bytes.size() < at) return names;
  uint32_t count = 0;
  std::memcpy(&count, bytes.data() + at - 4, 4);
  for (uint32_t i = 0; i < count && at + (i + 1) * sizeof(ConfRec) <= bytes.size(); ++i) {
    const char* name = bytes.data() + at + i * sizeof(ConfRec);
    names.emplace_back(name, strnlen(name, sizeof(ConfRec::name)));
  }
  return names;
}
std::vector<std::string> StoredConfNames() { return StoredNames(g_data + "conf.ww", 10); }
std::vector<std::string> StoredUserNames() { return StoredNames(g_data + "demo.usr", 64); }

// ---- New Folder and a local mail, then a restart ---------------------------

long g_mailBefore = 0;

void MakeFolderAndMailScript() {
  RecordBoxes();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  framescript::AnswerStartupBox();
  OpenFolder("notes/demo");
  const ConfRec* mail = Folder("mail/demo");
  ASSERT_TRUE(mail) << Names();
  g_mailBefore = mail->last;

  // File > New Folder with the notes open: the dialog offers the local
  // service and the open folder's group; the user names the folder.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_NEW_FOLDER, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (dialog = VisibleDialog("Create New Folder")) != nullptr; }, 20000))
      << "New Folder opens; boxes: " << g_boxes;
  char service[32] = "", group[100] = "";
  GetDlgItemTextA(dialog, IDC_NEWFOLDER_SERVICE, service, sizeof service);
  GetDlgItemTextA(dialog, IDC_NEWFOLDER_GROUP, group, sizeof group);
  EXPECT_STREQ(service, "local");
  EXPECT_STREQ(group, "notes");
  SetDlgItemTextA(dialog, IDC_NEWFOLDER_FOLDER, "plans");
  Turns(2);
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK))) << "Create";
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_TRUE(TurnUntil([&] { return GetWindowTextLengthA(GetDlgItem(dialog, IDC_NEWFOLDER_FOLDER)) == 0; }, 20000))
      << "the folder field empties for the next one; boxes: " << g_boxes;
  // Its maker moderates the new folder's group, in the list and on disk.
  EXPECT_TRUE(IsModeratedTopic("notes/plans"));
  EXPECT_TRUE(Contains(testfs::ReadWholeFile(g_data + "moderate.ww"), "notes demo\n"))
      << testfs::ReadWholeFile(g_data + "moderate.ww");
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(dialog); }));
  EXPECT_TRUE(TurnUntil([] { return ImportQueueEmpty() && Folder("notes/plans") != nullptr; }, 60000))
      << "the list:" << Names() << "\n"
      << testfs::ReadWholeFile(g_data + "import.log") << "boxes: " << g_boxes;

  // Mail > New Mail on the local service, to the local user demo.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_POST_NEW_MAIL, 0);
  ASSERT_TRUE(TurnUntil([] { return EditorWindow() != nullptr; }, 20000)) << "no editor opened";
  HWND editor = EditorWindow();
  Turns(3);
  HWND services = GetDlgItem(editor, ID_EDITOR_SERVICE);
  const LRESULT local =
      SendMessageA(services, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("local"));
  ASSERT_NE(local, CB_ERR) << "the editor offers the local service";
  SendMessageA(services, CB_SETCURSEL, static_cast<WPARAM>(local), 0);
  SendMessageA(editor, WM_COMMAND, MAKEWPARAM(ID_EDITOR_SERVICE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(services));
  SetWindowTextA(GetDlgItem(editor, ID_EDITOR_TO), "demo");
  SetWindowTextA(GetDlgItem(editor, ID_EDITOR_SUBJECT), "Seed order");
  SetWindowTextA(GetDlgItem(editor, ID_EDITOR_BODY), "Tomatoes and beans for the spring beds.");
  Turns(2);
  PostMessageA(editor, WM_COMMAND, MAKEWPARAM(ID_EDITOR_OK, BN_CLICKED), 0);
  ASSERT_TRUE(TurnUntil([] { return EditorWindow() == nullptr; }, 20000)) << "the editor stayed open";
  EXPECT_TRUE(TurnUntil(
      [&] {
        const ConfRec* rec = Folder("mail/demo");
        return ImportQueueEmpty() && rec && rec->last == g_mailBefore + 1;
      },
      60000))
      << "the list:" << Names() << "\n"
      << testfs::ReadWholeFile(g_data + "import.log") << "boxes: " << g_boxes;
  EXPECT_EQ(Folder("local:notes/plans"), nullptr) << Names();
  EXPECT_EQ(Folder("local:mail/demo"), nullptr) << Names();

  // Reindex of all folders: the new folder holds no messages yet, so no log
  // of it lies on disk; it stays in the list, stored and in the tree.
  ASSERT_NO_FATAL_FAILURE(ReindexAll());
  EXPECT_TRUE(Folder("notes/plans")) << "the list after the reindex:" << Names() << "\nboxes: " << g_boxes;
  const std::vector<std::string> stored = StoredConfNames();
  EXPECT_EQ(std::count(stored.begin(), stored.end(), "notes/plans"), 1) << "conf.ww after the reindex";
  ExpectOneLocalService(TreeRows(), {"local:notes/", "local:notes/plans", "local:mail/demo"});
  framescript::CloseAnsweringNo();
}

void AfterRestartScript() {
  RecordBoxes();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  framescript::AnswerStartupBox();
  for (int i = 0; i < Conferences.Count(); ++i) {
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i))) {
      EXPECT_NE(_strnicmp(rec->name, "local:", 6), 0) << rec->name;
    }
  }
  ASSERT_TRUE(Folder("notes/plans")) << "the new folder is the user's after a restart:" << Names();
  const ConfRec* mail = Folder("mail/demo");
  ASSERT_TRUE(mail) << Names();
  EXPECT_EQ(mail->last, g_mailBefore + 1);

  OpenFolder("mail/demo");
  ASSERT_GE(SelectMessage(g_mailBefore + 1, g_browser.folder, 1), 0);
  ASSERT_TRUE(TurnUntil([&] { return g_browser.currentMessage == g_mailBefore + 1; }, 10000));
  Turns(5);
  EXPECT_TRUE(Contains(ViewText(), "Tomatoes and beans")) << ViewText();

  // One Local service; its Notes group holds the demo's notes and the new
  // folder, its Mail group the mail.
  const std::map<std::string, int> rows = TreeRows();
  ExpectOneLocalService(rows, {"local:notes/", "local:mail/", "local:notes/plans", "local:notes/demo", "local:mail/demo"});
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "local_folders_restart.png"));
  framescript::CloseAnsweringNo();
}

// ---- A folder just made, in a group of its own, opened empty --------------

// The MessageBase window's row of the folder double-clicked as the user opens
// it (click, Enter), and the browser waited for on it.
void OpenByItsRow(const char* folder) {
  TreeRows();  // every service and group opened, so its row shows
  ASSERT_NO_FATAL_FAILURE(framescript::ClickAndEnterFolderRow(folder));
  ASSERT_TRUE(TurnUntil(
      [&] { return g_browser.open && g_browser.list && lstrcmpiA(g_topic.openName, folder) == 0; }, 30000))
      << folder << " opens; open: " << g_topic.openName << "; boxes: " << g_boxes;
  Turns(5);
}

void NewGroupFolderScript() {
  RecordBoxes();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  framescript::AnswerStartupBox();
  OpenFolder("notes/demo");

  // Tools > New > Folder: service local, group "HandGroup", folder
  // "EmptyFolder", Create.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_NEW_FOLDER, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (dialog = VisibleDialog("Create New Folder")) != nullptr; }, 20000))
      << "New Folder opens; boxes: " << g_boxes;
  char service[32] = "";
  GetDlgItemTextA(dialog, IDC_NEWFOLDER_SERVICE, service, sizeof service);
  EXPECT_STREQ(service, "local");
  SetDlgItemTextA(dialog, IDC_NEWFOLDER_GROUP, "HandGroup");
  SetDlgItemTextA(dialog, IDC_NEWFOLDER_FOLDER, "EmptyFolder");
  Turns(2);
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK))) << "Create";
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_TRUE(TurnUntil([&] { return GetWindowTextLengthA(GetDlgItem(dialog, IDC_NEWFOLDER_FOLDER)) == 0; }, 20000))
      << "boxes: " << g_boxes;
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(dialog); }));
  ASSERT_TRUE(TurnUntil([] { return ImportQueueEmpty() && Folder("HandGroup/EmptyFolder") != nullptr; }, 60000))
      << "the list:" << Names() << "\n"
      << testfs::ReadWholeFile(g_data + "import.log") << "boxes: " << g_boxes;

  // Its row opened: the browser shows it, empty, and no box says its
  // message file is missing.
  ASSERT_NO_FATAL_FAILURE(OpenByItsRow("HandGroup/EmptyFolder"));
  EXPECT_EQ(g_boxes, "");
  EXPECT_EQ(LogCva.Count(), 0);

  // After a Reindex of all folders it is still there and opens the same way.
  OpenFolder("notes/demo");
  ASSERT_NO_FATAL_FAILURE(ReindexAll());
  ASSERT_TRUE(Folder("HandGroup/EmptyFolder")) << "the list after the reindex:" << Names();
  ASSERT_NO_FATAL_FAILURE(OpenByItsRow("HandGroup/EmptyFolder"));
  EXPECT_EQ(g_boxes, "");
  EXPECT_EQ(LogCva.Count(), 0);
  framescript::CloseAnsweringNo();
}

// ---- A data directory from the release that stored "local:" ----------------

std::set<std::string> g_localNames;  // the demo's local folders, bare
int g_folderCount = 0;

// Gives every local folder of the list the "local:" key and puts the list in
// folder order, as the release before wrote it.
void KeyLocalNames(VirtualArray& list) {
  for (int i = 0; i < list.Count(); ++i) {
    auto* rec = static_cast<ConfRec*>(list.At(i));
    if (!rec || std::strchr(rec->name, ':')) continue;
    const std::string keyed = std::string("local:") + rec->name;
    lstrcpynA(rec->name, keyed.c_str(), sizeof rec->name);
  }
  list.Sort(CompareConfEntries);
}

void StoredLocalKeysScript() {
  RecordBoxes();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  framescript::AnswerStartupBox();
  // Tools > Import Messages: the queue's window starts the import program for
  // what waits. The message queued under its keyed name lands in the folder,
  // and its new folder beside the others.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_IMPORT_MESSAGES, 0);
  HWND queue = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (queue = VisibleDialog("Message Import Queue")) != nullptr; }, 20000))
      << "boxes: " << g_boxes;
  ASSERT_TRUE(TurnUntil([] { return ImportQueueEmpty(); }, 60000)) << testfs::ReadWholeFile(g_data + "import.log");
  PostMessageA(queue, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(queue); }));
  EXPECT_TRUE(TurnUntil(
      [] {
        const ConfRec* mail = Folder("mail/demo");
        return Folder("notes/older") && mail && mail->last == g_mailBefore + 1;
      },
      60000))
      << "the list:" << Names() << "\n"
      << testfs::ReadWholeFile(g_data + "import.log") << "boxes: " << g_boxes;
  std::multiset<std::string> names;
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i))) names.insert(rec->name);
  for (const std::string& name : g_localNames) EXPECT_EQ(names.count(name), 1u) << name << ":" << Names();
  EXPECT_EQ(static_cast<int>(names.size()), g_folderCount + 1) << "no folder doubled:" << Names();
  for (const std::string& name : names) EXPECT_NE(_strnicmp(name.c_str(), "local:", 6), 0) << name;

  // A reference written with the key (a bookmark, a link of that release)
  // opens the folder.
  SwitchTopic("local:notes/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && lstrcmpiA(g_topic.openName, "notes/demo") == 0; }, 30000))
      << g_topic.openName << "; boxes: " << g_boxes;
  OpenFolder("mail/demo");
  ASSERT_GE(SelectMessage(g_mailBefore + 1, g_browser.folder, 1), 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.currentMessage == g_mailBefore + 1; }, 10000));
  Turns(5);
  EXPECT_TRUE(Contains(ViewText(), "Waited in the queue")) << ViewText();
  ExpectOneLocalService(TreeRows(), {"local:notes/", "local:mail/", "local:notes/older"});

  // Tools > Reindex of all folders.
  ASSERT_NO_FATAL_FAILURE(ReindexAll());
  const std::vector<std::string> stored = StoredConfNames();
  std::multiset<std::string> after(stored.begin(), stored.end());
  for (const std::string& name : g_localNames)
    EXPECT_EQ(after.count(name), 1u) << name << " after the reindex; boxes: " << g_boxes;
  EXPECT_EQ(after.count("notes/older"), 1u);
  for (const std::string& name : stored) EXPECT_NE(_strnicmp(name.c_str(), "local:", 6), 0) << name;
  framescript::CloseAnsweringNo();
}

// ---- A local mail folder that keeps a mailing list -------------------------

// Folder Properties of the folder's row in the MessageBase window: the list
// typed, Set Reply-To left on.
void GiveMailingList(const char* folder, const char* list) {
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MESSAGEBASE, 0);
  ASSERT_TRUE(TurnUntil([] { return g_mbw.list && SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0) > 0; }, 20000));
  Turns(5);
  MbwSelectFolder(folder);
  Turns(3);
  ASSERT_STRCASEEQ(MbwSelectedFolders(), folder);
  PostMessageA(g_mbw.window, WM_COMMAND, IDM_MBW_PROPERTIES, 0);
  HWND properties = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (properties = VisibleDialog("Folder Properties")) != nullptr; }, 20000))
      << "boxes: " << g_boxes;
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(properties, IDC_PROP_LIST))) << "a mail folder takes a list";
  SetDlgItemTextA(properties, IDC_PROP_LIST, list);
  CheckDlgButton(properties, IDC_PROP_REPLY_TO, BST_CHECKED);
  PostMessageA(properties, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(properties); }, 20000));
  Turns(5);
}

void MailingListReplyScript() {
  RecordBoxes();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  framescript::AnswerStartupBox();
  ASSERT_NO_FATAL_FAILURE(GiveMailingList("mail/demo", "gardeners@example.org"));

  // Reply on a mail of the folder: the editor addresses the list and sets
  // Reply-To to it; sent on a service that mails, it waits in its outbasket.
  OpenFolder("mail/demo");
  const ConfRec* mail = Folder("mail/demo");
  ASSERT_TRUE(mail) << Names();
  ASSERT_GE(SelectMessage(mail->last, g_browser.folder, 1), 0);
  ASSERT_TRUE(TurnUntil([&] { return g_browser.currentMessage == mail->last; }, 10000));
  Turns(3);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_REPLY_TO_MESSAGE, 0);
  ASSERT_TRUE(TurnUntil([] { return EditorWindow() != nullptr; }, 20000)) << "no editor opened; boxes: " << g_boxes;
  HWND editor = EditorWindow();
  Turns(3);
  char to[200] = "";
  GetWindowTextA(GetDlgItem(editor, ID_EDITOR_TO), to, sizeof to);
  EXPECT_TRUE(Contains(to, "gardeners@example.org")) << to;
  // The reply goes out on a service that mails, the first the editor offers.
  HWND services = GetDlgItem(editor, ID_EDITOR_SERVICE);
  std::string service;
  const int offered = static_cast<int>(SendMessageA(services, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < offered && service.empty(); ++i) {
    char text[32] = "";
    if (SendMessageA(services, CB_GETLBTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof text)) continue;
    SendMessageA(services, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    if (lstrcmpiA(text, "local") == 0) continue;
    service = text;
    CharLowerA(&service[0]);
    SendMessageA(services, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
  ASSERT_FALSE(service.empty()) << "the editor offers a service that mails";
  SendMessageA(editor, WM_COMMAND, MAKEWPARAM(ID_EDITOR_SERVICE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(services));
  SetWindowTextA(GetDlgItem(editor, ID_EDITOR_TO), "gardeners@example.org");
  // The reply opens unquoted: the user writes its line.
  SendMessageA(GetDlgItem(editor, ID_EDITOR_BODY), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("Count me in.\r\n"));
  Turns(2);
  PostMessageA(editor, WM_COMMAND, MAKEWPARAM(ID_EDITOR_OK, BN_CLICKED), 0);
  ASSERT_TRUE(TurnUntil([] { return EditorWindow() == nullptr; }, 20000)) << "the editor stayed open; " << g_boxes;
  const std::string outbasket = testfs::ReadWholeFile(g_data + service + "\\" + service + ".bsc");
  EXPECT_TRUE(Contains(outbasket, "Reply-To: gardeners@example.org")) << service << ":\n" << outbasket;
  framescript::CloseAnsweringNo();
}

// A reply in the folder as it opens: the editor keeps the folder's Local
// service and says which offered service sends to the list; chosen there,
// the reply is sent without a refusal.
void MailingListServiceNoticeScript() {
  RecordBoxes();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  framescript::AnswerStartupBox();
  ASSERT_NO_FATAL_FAILURE(GiveMailingList("mail/demo", "walkers@lists.example.org"));
  OpenFolder("mail/demo");
  const ConfRec* mail = Folder("mail/demo");
  ASSERT_TRUE(mail) << Names();
  ASSERT_GE(SelectMessage(mail->last, g_browser.folder, 1), 0);
  ASSERT_TRUE(TurnUntil([&] { return g_browser.currentMessage == mail->last; }, 10000));
  Turns(3);
  g_boxes.clear();
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_REPLY_TO_MESSAGE, 0);
  ASSERT_TRUE(TurnUntil([] { return EditorWindow() != nullptr; }, 20000)) << "no editor opened; boxes: " << g_boxes;
  HWND editor = EditorWindow();
  Turns(3);
  HWND services = GetDlgItem(editor, ID_EDITOR_SERVICE);
  char shown[32] = "";
  GetWindowTextA(services, shown, sizeof shown);
  EXPECT_STRCASEEQ(shown, "local") << "the folder's service";
  const size_t at = g_boxes.find("Choose '");
  ASSERT_NE(at, std::string::npos) << "the editor names no service that sends to the list; boxes: " << g_boxes;
  EXPECT_TRUE(Contains(g_boxes, "walkers@lists.example.org")) << g_boxes;
  const size_t from = at + 8, to = g_boxes.find('\'', from);
  ASSERT_NE(to, std::string::npos);
  const std::string named = g_boxes.substr(from, to - from);
  g_boxes.clear();

  // The user takes the service the editor named and sends.
  const LRESULT row =
      SendMessageA(services, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(named.c_str()));
  ASSERT_NE(row, CB_ERR) << named << " is offered under Service";
  SendMessageA(services, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
  SendMessageA(editor, WM_COMMAND, MAKEWPARAM(ID_EDITOR_SERVICE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(services));
  SendMessageA(GetDlgItem(editor, ID_EDITOR_BODY), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("See you there.\r\n"));
  Turns(2);
  PostMessageA(editor, WM_COMMAND, MAKEWPARAM(ID_EDITOR_OK, BN_CLICKED), 0);
  ASSERT_TRUE(TurnUntil([] { return EditorWindow() == nullptr; }, 20000)) << "the editor stayed open; " << g_boxes;
  EXPECT_FALSE(Contains(g_boxes, "no local mail user")) << g_boxes;
  std::string key = named;
  CharLowerA(&key[0]);
  const std::string outbasket = testfs::ReadWholeFile(g_data + key + "\\" + key + ".bsc");
  EXPECT_TRUE(Contains(outbasket, "Reply-To: walkers@lists.example.org")) << key << ":\n" << outbasket;
  EXPECT_TRUE(Contains(outbasket, "walkers@lists.example.org")) << outbasket;
  framescript::CloseAnsweringNo();
}

class LocalFoldersProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE);
    g_data = data_;
    g_boxes.clear();
  }
  void TearDown() override {
    g_ui = kDefaultUiSeams;
    DemoTest::TearDown();
  }
};

TEST_F(LocalFoldersProgram, NewFolderAndLocalMailShowUnderOneLocalServiceAfterARestart) {
  ASSERT_TRUE(framescript::RunScripted("demo secret /NOBMP", MakeFolderAndMailScript))
      << "the program ended before the script did";
  for (const std::string& name : StoredConfNames()) EXPECT_NE(_strnicmp(name.c_str(), "local:", 6), 0) << name;
  // The program starts again in a process of its own (one run of the program
  // a process) on the same data: this test program, running the restart's
  // script.
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  SetEnvironmentVariableA("LOCAL_FOLDERS_DATA", g_data.c_str());
  SetEnvironmentVariableA("LOCAL_FOLDERS_MAIL", std::to_string(g_mailBefore).c_str());
  const long code = testproc::RunAndWait(
      self, std::string("\"") + self + "\" --gtest_brief=1 --gtest_filter=LocalFoldersRestart.AfterRestart");
  SetEnvironmentVariableA("LOCAL_FOLDERS_DATA", nullptr);
  EXPECT_EQ(code, 0) << "the run after the restart failed (its report is above)";
  EXPECT_TRUE(testfs::FileExists(g_data + "restart.ok")) << "the run after the restart did not end its script";
}

// The second run of the test above, started by it.
TEST(LocalFoldersRestart, AfterRestart) {
  char data[MAX_PATH] = "", mail[32] = "";
  if (!GetEnvironmentVariableA("LOCAL_FOLDERS_DATA", data, sizeof data)) GTEST_SKIP() << "run by the test before it";
  GetEnvironmentVariableA("LOCAL_FOLDERS_MAIL", mail, sizeof mail);
  g_data = data;
  g_mailBefore = std::atol(mail);
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", AfterRestartScript))
      << "the program ended before the script did";
  g_ui = kDefaultUiSeams;
  if (!HasFailure()) testfs::WriteWholeFile(g_data + "restart.ok", "");
}

TEST_F(LocalFoldersProgram, AFolderJustMadeInANewGroupOpensEmpty) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", NewGroupFolderScript))
      << "the program ended before the script did";
}

TEST_F(LocalFoldersProgram, AReplyInAMailingListFolderSetsTheListAsReplyTo) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", MailingListReplyScript))
      << "the program ended before the script did";
}

TEST_F(LocalFoldersProgram, AReplyToAListOnTheLocalServiceNamesTheServiceThatSendsIt) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", MailingListServiceNoticeScript))
      << "the program ended before the script did";
}

TEST_F(LocalFoldersProgram, StoredLocalKeysOpenAsTheSameFoldersAndReindexBare) {
  // The demo's lists as the release before stored them.
  VirtualArray list("keyed", sizeof(ConfRec), CompareConfEntries);
  FILE* file = std::fopen((g_data + "demo.usr").c_str(), "r+b");
  ASSERT_TRUE(file);
  UserFileHead head = {};
  ASSERT_EQ(ReadUserFolders(file, list, &head), USERFILE_OK);
  g_localNames.clear();
  g_folderCount = list.Count();
  for (int i = 0; i < list.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(list.At(i)); rec && !std::strchr(rec->name, ':')) {
      g_localNames.insert(rec->name);
      if (lstrcmpiA(rec->name, "mail/demo") == 0) g_mailBefore = rec->last;
    }
  ASSERT_TRUE(g_localNames.count("mail/demo") && g_localNames.count("notes/demo"));
  KeyLocalNames(list);
  std::fseek(file, 0, SEEK_SET);
  ASSERT_TRUE(WriteUserFolders(file, list, head.name, head.password));
  std::fclose(file);
  file = std::fopen((g_data + "conf.ww").c_str(), "r+b");
  ASSERT_TRUE(file);
  uint32_t header = 0;
  ASSERT_EQ(ReadConfList(file, list, &header), CONFFILE_OK);
  KeyLocalNames(list);
  std::fseek(file, 0, SEEK_SET);
  ASSERT_TRUE(WriteConfList(file, list, header));
  std::fclose(file);
  for (const auto& stored : {StoredConfNames(), StoredUserNames()}) {
    int keyed = 0;
    for (const std::string& name : stored) keyed += _strnicmp(name.c_str(), "local:", 6) == 0;
    ASSERT_GE(keyed, static_cast<int>(g_localNames.size())) << "the lists as that release stored them";
  }
  // A mail and a new folder waiting in the import queue under keyed names.
  testfs::WriteWholeFile(g_data + "waiting.tmp",
                         "#pragma newfolder=local:notes/older\r\n" +
                             ImportMessageText({"local:mail/demo", 0, "erin", "Tue, 01 Dec 2026 10:00", 0},
                                               "Subject: Left over\r\n\r\nWaited in the queue.\r\n") +
                             ImportMessageText({"local:notes/older", 0, "erin", "Tue, 01 Dec 2026 10:05", 0},
                                               "Subject: First note\r\n\r\nThe folder's first.\r\n"));
  lstrcpynA(g_app.dataDir, g_data.c_str(), sizeof g_app.dataDir);
  ASSERT_TRUE(QueueImport("local", (g_data + "waiting.tmp").c_str(), "messages", 2048));
  g_app.dataDir[0] = 0;

  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", StoredLocalKeysScript))
      << "the program ended before the script did";
  for (const std::string& name : StoredUserNames())
    EXPECT_NE(_strnicmp(name.c_str(), "local:", 6), 0) << name << " in demo.usr after the log-out";
}

}  // namespace

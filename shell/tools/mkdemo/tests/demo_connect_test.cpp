// Connect on the demo as a user meets it: mkdemo lays out a fresh demo
// beside copies of pl32.exe, the import program and our engines, the real
// program logs "demo" in, and the frame's Connect to All command runs every
// service. Afterwards the reply that waited in the outbasket has gone out
// once and left the outbasket, and what the hosts had waiting is in the
// folders: the reply threaded under its parent, both mails, and the
// newsgroup that the demo did not have before. An add-on tool that asks to
// be told hears of each service before its connection and after it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
#include "resources/command_ids.h"
#include "tests/support/demo.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/tool_log.h"
#include "tests/support/window_fixture.h"

namespace {

using testfs::FileExists;
using testfs::ReadWholeFile;
using testfs::WriteWholeFile;
using testwin::WindowsPath;

constexpr UINT kConnectToAll = 1888;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The reply as the editor queues it: a comment on quorl:chat/general #5.
std::string QueuedReply(const char* body) {
  std::string text = body;
  return ";-; id:\tdemo type:\tedit\r\nMessageStart: 1.0\r\nbWordWrap: yes\r\nbFaxing: no\r\nbReply: no\r\n"
         "bMailing: no\r\nbSay: no\r\nbComment: yes\r\nbDvnSay: no\r\nbDvnComment: no\r\nbNews: no\r\n"
         "bReceipt: no\r\nbMime: no\r\nbSendAsShown: no\r\nbSendToSelf: no\r\nnWrapChars: 72\r\nnType: 2\r\n"
         "nComment: 5\r\nszService: quorl\r\nszReferences: 5\r\nszFolders: chat/general\r\n"
         "szSubject: Re: Fresh topic\r\nBody: " +
         std::to_string(text.size()) + "\r\n" + text + "\r\nMessageEnd:\r\n";
}

class DemoConnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallConferenceList();  // as the program's start-up does
    g_folderNameHooks = ProgramFolderNameHooks();  // as start-up installs it
    const testdemo::DemoPrograms programs = {PL32_EXE, MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE, INET32_EXE};
    // A few words are lexicon enough: spelling is not what runs here.
    ASSERT_EQ(testdemo::LayOut(dir_, programs, "demo\nreply\nmessage\n", &program_, &data_), "");
    savedDataDir_ = g_app.dataDir;
    lstrcpynA(g_app.dataDir, data_.c_str(), sizeof g_app.dataDir);
  }

  void TearDown() override {
    run_.Stop();
    logclose();
    g_topic = OpenTopicState();
    Conferences.SetSize(0);
    lstrcpynA(g_app.dataDir, savedDataDir_.c_str(), sizeof g_app.dataDir);
  }

  HWND StartProgram() { return run_.Start(program_, "demo secret /NOBMP"); }

  // The debug log (the demo has it on) in the root of the data's drive,
  // lower-cased: the program writes its paths so.
  std::string DebugLog() {
    std::string text = ReadWholeFile(data_.substr(0, 3) + "debug.txt");
    CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
  }

  // Start-up drops the commands that come before the frame is ready, which
  // nothing outside the program shows: the command goes again until the
  // debug log shows this demo's first engine about to start.
  bool ConnectToAll(HWND frame) {
    std::string started = "connect(): execute '" + program_ + "term32.exe quorl";
    CharLowerBuffA(started.data(), static_cast<DWORD>(started.size()));
    for (int attempt = 0; attempt < 12; ++attempt) {
      PostMessageA(frame, WM_COMMAND, kConnectToAll, 0);
      for (int i = 0; i < 40; ++i) {
        if (DebugLog().find(started) != std::string::npos) return true;
        if (WaitForSingleObject(run_.handle(), 250) != WAIT_TIMEOUT) return false;
      }
    }
    return false;
  }

  // The run is over when the last service's host has handed its messages
  // down and the import program has taken every report off the queue (the
  // first service's report waits there until the run's end steps).
  bool WaitForTheRunAndItsImport() {
    for (int i = 0; i < 1200; ++i) {
      if (FileExists(data_ + "host\\net\\delivered\\01-gardening.txt") && !FileExists(data_ + "connect.lck") &&
          ImportQueueEmpty())
        return true;
      if (WaitForSingleObject(run_.handle(), 250) != WAIT_TIMEOUT) return false;
    }
    return false;
  }

  const ConfRec* Folder(const char* name) {
    for (int i = 0; i < Conferences.Count(); ++i) {
      auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
      if (rec && lstrcmpiA(rec->name, name) == 0) return rec;
    }
    return nullptr;
  }

  std::string LogOf(const char* name) {
    const ConfRec* rec = Folder(name);
    return rec ? ReadWholeFile(data_ + rec->baseName) : std::string();
  }

  testfs::TempDir dir_{"democonnect"};
  std::string program_, data_, savedDataDir_;
  testproc::Program run_;  // after the directory: the program ends before it goes
};

TEST_F(DemoConnectTest, ConnectToAllSendsTheReplyAndBringsTheHostsMessages) {
  // What mkdemo leaves: the engines found through the settings, the hosts'
  // messages waiting, the outbasket empty.
  std::string settings = ReadWholeFile(data_ + "fenwold.ini");
  EXPECT_NE(settings.find("Exe Path=" + program_), std::string::npos) << settings;
  for (const char* name : {"host\\quorl\\waiting\\01-reply.txt", "host\\quorl\\waiting\\02-minutes.txt",
                           "host\\quorl\\waiting\\03-newsletter.txt", "host\\net\\waiting\\01-gardening.txt"})
    EXPECT_TRUE(FileExists(data_ + name)) << name;
  InitDefaults();
  lstrcpynA(g_main.messagePathExpanded, data_.c_str(), sizeof g_main.messagePathExpanded);
  ASSERT_EQ(rdconf(0), 1);
  ASSERT_TRUE(Folder("quorl:chat/general"));
  EXPECT_EQ(Folder("quorl:chat/general")->last, 7);
  ASSERT_TRUE(Folder("quorl:mail/demo"));
  EXPECT_EQ(Folder("quorl:mail/demo")->last, 2);
  EXPECT_FALSE(Folder("net:rec/gardening"));
  Conferences.SetSize(0);

  ASSERT_TRUE(WriteWholeFile(data_ + "quorl\\quorl.bsc", QueuedReply("A reply that goes out on Connect.")));
  // A tool told before and after each connection, and nothing else.
  const std::string tool = program_ + "addtool.exe", toolLog = dir_.Path("tool.log"), ini = data_ + "fenwold.ini";
  ASSERT_TRUE(CopyFileA(WindowsPath(ADDTOOL_EXE).c_str(), tool.c_str(), FALSE));
  WritePrivateProfileStringA("Main", "Addons", "around", ini.c_str());
  WritePrivateProfileStringA("Addon.around", "Program", tool.c_str(), ini.c_str());
  WritePrivateProfileStringA("Addon.around", "Flags", "10", ini.c_str());
  SetEnvironmentVariableA("ADDTOOL_LOG", toolLog.c_str());
  HWND frame = StartProgram();
  SetEnvironmentVariableA("ADDTOOL_LOG", nullptr);
  ASSERT_TRUE(frame) << "pl32.exe showed no frame";
  ASSERT_TRUE(ConnectToAll(frame)) << "Connect to All did not start a run";
  ASSERT_TRUE(WaitForTheRunAndItsImport()) << ReadWholeFile(data_ + "host\\engine.log");
  // The program notices the import's new folders on a timer, by the list's
  // file time to the second; the user's Refresh Folders takes them in now.
  PostMessageA(frame, WM_COMMAND, IDM_REFRESH_FOLDERS, 0);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(run_.handle(), 60000), WAIT_OBJECT_0) << "the program did not close";

  // The tool was told of each service, before its run and after it, with
  // the service and no folder.
  std::vector<std::string> told;
  for (const testfs::ToolCall& call : testfs::ReadToolCalls(toolLog)) {
    ASSERT_EQ(call.words.size(), 11u) << call.line;
    EXPECT_EQ(call.words[1], "around") << call.line;
    EXPECT_EQ(std::vector<std::string>(call.words.begin() + 5, call.words.end()),
              (std::vector<std::string>{"~", "~", "~", "0", "demo", "VAZIDI"}))
        << call.line;
    told.push_back(call.words[4] + " " + call.words[2]);
  }
  ASSERT_EQ(told.size(), 4u);
  for (const char* service : {"quorl", "net"}) {
    auto before = std::find(told.begin(), told.end(), std::string(service) + " 0");
    ASSERT_NE(before, told.end()) << service;
    ASSERT_NE(before + 1, told.end()) << service;
    EXPECT_EQ(*(before + 1), std::string(service) + " 2") << "the call after " << service << "'s run is its own";
  }

  // Both engines ran, the Internet one without a connection number.
  std::string engines = ReadWholeFile(data_ + "host\\engine.log");
  EXPECT_NE(engines.find("quorl 1 /INI="), std::string::npos) << engines;
  EXPECT_NE(engines.find("net /INI="), std::string::npos) << engines;
  EXPECT_NE(engines.find("/USER=demo"), std::string::npos) << engines;

  // The reply went once, as a comment on #5, and left the outbasket.
  std::string sent = ReadWholeFile(data_ + "host\\quorl\\sent.log");
  EXPECT_EQ(Count(sent, "A reply that goes out on Connect."), 1) << sent;
  EXPECT_EQ(Count(sent, "Comment \""), 1) << sent;
  EXPECT_NE(sent.find("\"chat/general\", \"\", \"5\""), std::string::npos) << sent;
  EXPECT_EQ(Count(ReadWholeFile(data_ + "quorl.bsc"), "A reply that goes out"), 0);
  EXPECT_FALSE(FileExists(data_ + "quorl\\quorl.bsc"));
  EXPECT_FALSE(FileExists(data_ + "quorl\\reply.bsc"));
  EXPECT_FALSE(FileExists(data_ + "quorl\\success.log"));

  // Every waiting message came down once.
  for (const char* name :
       {"quorl\\01-reply.txt", "quorl\\02-minutes.txt", "quorl\\03-newsletter.txt", "net\\01-gardening.txt"}) {
    std::string file = name;
    std::string service = file.substr(0, file.find('\\')), leaf = file.substr(file.find('\\') + 1);
    EXPECT_FALSE(FileExists(data_ + "host\\" + service + "\\waiting\\" + leaf)) << name;
    EXPECT_TRUE(FileExists(data_ + "host\\" + service + "\\delivered\\" + leaf)) << name;
  }
  EXPECT_FALSE(FileExists(data_ + "quorl.rep"));
  EXPECT_FALSE(FileExists(data_ + "net.rep"));

  // In the folders: the new newsgroup, the mails, the reply under #7.
  InitDefaults();
  lstrcpynA(g_main.messagePathExpanded, data_.c_str(), sizeof g_main.messagePathExpanded);
  ASSERT_EQ(rdconf(0), 1);
  ASSERT_TRUE(Folder("net:rec/gardening")) << "no new folder in conf.ww";
  // demo joins new folders: the program wrote it into demo's list at the
  // end, not skipped, so the MessageBase window shows it.
  {
    VirtualArray joined("demo's folders", sizeof(ConfRec));
    UserFileHead head = {};
    FILE* file = std::fopen((data_ + "demo.usr").c_str(), "rb");
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadUserFolders(file, joined, &head), USERFILE_OK);
    std::fclose(file);
    bool found = false;
    for (int i = 0; i < joined.Count(); ++i) {
      auto* rec = static_cast<const ConfRec*>(joined.At(i));
      if (rec && lstrcmpiA(rec->name, "net:rec/gardening") == 0) {
        found = true;
        EXPECT_EQ(rec->flags & CONF_RESIGNED, 0u) << "joined but skipped";
      }
    }
    EXPECT_TRUE(found) << "not in demo's folders";
  }
  EXPECT_EQ(Folder("net:rec/gardening")->last, 1);
  EXPECT_NE(LogOf("net:rec/gardening").find("The first frost came last night"), std::string::npos);
  ASSERT_TRUE(Folder("quorl:mail/demo"));
  EXPECT_EQ(Folder("quorl:mail/demo")->last, 4);
  std::string mail = LogOf("quorl:mail/demo");
  EXPECT_NE(mail.find("Content-Transfer-Encoding: base64"), std::string::npos);
  EXPECT_NE(mail.find("filename=\"minutes.txt\""), std::string::npos);
  EXPECT_NE(mail.find("Content-Type: text/html"), std::string::npos);
  ASSERT_TRUE(Folder("quorl:chat/general"));
  EXPECT_EQ(Folder("quorl:chat/general")->last, 8);
  lstrcpynA(g_topic.openName, "quorl:chat/general", sizeof g_topic.openName);
  ASSERT_EQ(logopen(), 1);
  MsgIndexRec* reply = getmsghdr(8, 1);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->commentTo, 7);
}

}  // namespace

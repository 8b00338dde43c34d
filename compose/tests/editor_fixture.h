// The editor's window tests share this: the editor frame, a data directory
// with a news folder imported by import32.exe, and helpers to read windows
// and files and to save what the screen shows.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "app/shell_state.h"
#include "browser/browser_state.h"
#include "compose/compose.h"
#include "compose/message_block.h"
#include "core/appstate.h"
#include "msgbase/change_detect.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_text.h"
#include "msgbase/tests/topic_fixture.h"
#include "tests/support/editor_frame.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"

namespace editor_test {

constexpr char kFolder[] = "net:comp.test/all";

inline std::string FileText(const std::string& path) { return testfs::ReadWholeFile(path); }

inline std::string Text(HWND w) {
  if (!w) return "<none>";
  int n = GetWindowTextLengthA(w);
  std::string t(static_cast<size_t>(n) + 1, '\0');
  t.resize(static_cast<size_t>(GetWindowTextA(w, &t[0], n + 1)));
  return t;
}

// Each test gets a message base from TopicFixture, the user name "demo" and a live editor frame.
// ImportOne or ImportNews must run before any editor opens, because they seed the current message.
class EditorWindow : public TopicFixture {
 protected:
  void SetUp() override {
    TopicFixture::SetUp();
    lstrcpynA(g_app.userName, "demo", sizeof g_app.userName);
    ASSERT_TRUE(host_.Create("EditorTestFrame"));
    frame_ = host_.frame();
    savedStart_ = g_importProgram;
    // This seam returns 33 without running anything. TearDown restores the saved value, so it must
    // run before the frame and the base go away.
    g_importProgram.start = [](const char*, UINT) -> UINT { return 33; };
  }
  void TearDown() override {
    g_importProgram = savedStart_;
    host_.Destroy();
    TopicFixture::TearDown();
  }
  void RunImport() {
    // Only the start is asserted, not the exit code. A failed import shows up later in rdconf or
    // logopen.
    const testproc::Exit exit = testproc::Run(IMPORT32_EXE, "import32.exe \"" + dir_ + "\"");
    ASSERT_TRUE(exit.started) << exit.error;
  }
  // Without `fromHeader` the message names its sender only in its author text.
  void ImportNews(const std::string& extraHeader = "", bool fromHeader = true) {
    // extraHeader is appended after Newsgroups, so every line it holds must end in CRLF itself.
    ImportOne("net", kFolder, "comp.test", "all",
              std::string(fromHeader ? "From: \"Lee, Ann\" <ann@example.org>\r\n" : "") +
                  "Subject: Bread recipes\r\n"
                  "Message-ID: <m1@example.org>\r\nNewsgroups: comp.test.all\r\n" +
                  extraHeader);
  }
  // One message from ann@example.org in `folder`, with these header lines,
  // opened as the current message.
  void ImportOne(const char* service, const char* folder, const char* conference, const char* topic,
                 const std::string& headerLines) {
    VirtualArray list("l", sizeof(ConfRec));
    // conf.ww starts as an empty list, so the single conference rdconf expects afterwards can come
    // only from this import.
    FILE* f = std::fopen(Path("conf.ww").c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_TRUE(WriteConfList(f, list, 0));
    std::fclose(f);
    // The header lines, a blank CRLF line, then a two-line body.
    std::string text = NewFolderPragma(conference, topic) +
                       ImportMessageText({folder, 0, "ann@example.org", "Thu, 10 Dec 2026 14:00", 0},
                                         headerLines +
                                             "\r\n"
                                             "Knead the dough.\r\nLet it rise.\r\n");
    f = std::fopen(Path("seed.tmp").c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    ASSERT_TRUE(QueueImport(service, Path("seed.tmp").c_str(), "messages", 0));
    RunImport();
    ASSERT_EQ(rdconf(0), 1);
    lstrcpynA(g_topic.openName, folder, sizeof g_topic.openName);
    // On failure this prints import.log to show why the folder did not open.
    ASSERT_EQ(logopen(), 1) << FileText(Path("import.log"));
    g_browser.currentMessage = g_topic.first;
    // The service directory is made after the import; the editor tests later read outbasket files
    // such as net\net.bsc from it.
    CreateDirectoryA(Path(service).c_str(), nullptr);
  }
  testwin::EditorFrame host_;
  HWND frame_ = nullptr;
  ImportProgramSeam savedStart_;
};

}  // namespace editor_test

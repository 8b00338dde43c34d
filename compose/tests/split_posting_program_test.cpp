// A uuencoded file split over two postings, in the whole program (see
// frame_script.h): the second part was posted twice, once as a reply to the
// first part and later on its own. Shown in the thread view, the first
// part's file is completed from the part that follows it in the thread, the
// one the user sees next, not from the one with the lower number.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/thread_list.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_text.h"
#include "msgbase/topic_open.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"

namespace {
using framescript::Turns;
using framescript::TurnUntil;
using testfs::ReadWholeFile;

constexpr int kActionsOnly = 4420;
const char kFolder[] = "quorl:pictures/general";

std::string g_data;

// One full uuencoded line ("M" and 60 characters) of 45 bytes.
std::string UuLine(const std::string& bytes) {
  auto put = [](int six) { return static_cast<char>(six ? six + 32 : '`'); };
  std::string line(1, static_cast<char>(32 + bytes.size()));
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
    const unsigned char a = bytes[i], b = bytes[i + 1], c = bytes[i + 2];
    line += put(a >> 2);
    line += put(((a & 3) << 4) | (b >> 4));
    line += put(((b & 15) << 2) | (c >> 6));
    line += put(c & 63);
  }
  return line + "\r\n";
}

std::string Posting(long number, long commentTo, const char* subject, const std::string& body) {
  return ImportMessageText({kFolder, number, "poster", "Sat, 12 Dec 2026 10:00", commentTo},
                           std::string("Subject: ") + subject + "\r\n\r\n" + body);
}

bool Listed() {
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i)); rec && lstrcmpiA(rec->name, kFolder) == 0)
      return true;
  return false;
}

void SplitScript() {
  // A question start-up asked before the script began (the shared debug
  // report grown large) is answered first.
  Turns(3);
  framescript::AnswerStartupBox();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDYES; };
  g_user.showPostIts = 0;
  ASSERT_EQ(framescript::ConnectThroughWindow(g_data, {"Quorl"}, kActionsOnly), "");
  ASSERT_TRUE(TurnUntil(Listed, 60000)) << ReadWholeFile(g_data + "host\\engine.log");

  g_user.autoDecode = 1;
  g_user.multiPart = 1;
  g_user.warnBeforeOverwrite = 0;
  lstrcpynA(g_user.decodePath, (g_data + "decoded\\").c_str(), sizeof g_user.decodePath);
  SwitchTopic(kFolder);
  ASSERT_TRUE(
      TurnUntil([] { return g_browser.open && g_browser.list && lstrcmpiA(g_topic.openName, kFolder) == 0; }, 30000));
  Turns(5);
  ASSERT_GE(SelectMessage(1, g_browser.folder, 1), 0);
  const std::string file = g_data + "decoded\\pic.bin";
  ASSERT_TRUE(TurnUntil([&] { return ReadWholeFile(file).size() == 90; }, 20000))
      << "decoded: " << ReadWholeFile(file) << "\n"
      << framescript::ViewText();
  EXPECT_EQ(ReadWholeFile(file), std::string(45, 'A') + std::string(45, 'B'))
      << "the second part is the one that follows the first in the thread";
}

void Script() {
  SplitScript();
  framescript::CloseAnsweringNo();
}

class SplitPostingProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE));
    g_data = data_;
    ASSERT_TRUE(testfs::MakeDirectory(data_ + "decoded"));
    // #2, a stray second part on its own, has the lower number; #3 replies to #1.
    const std::string waiting = data_ + "host\\quorl\\waiting\\";
    ASSERT_TRUE(testfs::WriteWholeFile(
        waiting + "01.txt", Posting(1, 0, "pic 1/2", "begin 644 pic.bin\r\n" + UuLine(std::string(45, 'A')))));
    ASSERT_TRUE(testfs::WriteWholeFile(waiting + "02.txt",
                                       Posting(2, 0, "pic 2/2", UuLine(std::string(45, 'C')) + "`\r\nend\r\n")));
    ASSERT_TRUE(testfs::WriteWholeFile(waiting + "03.txt",
                                       Posting(3, 1, "pic 2/2", UuLine(std::string(45, 'B')) + "`\r\nend\r\n")));
  }
};

TEST_F(SplitPostingProgram, TheNextPartOfASplitPostingIsSoughtInThreadOrder) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended first";
}
}  // namespace

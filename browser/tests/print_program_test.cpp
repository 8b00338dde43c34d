// Print as a user reaches it: pl32.exe on a fresh demo with a mail folder open
// in the browser, Print (1188) from the frame, and the PDF the print queue
// writes read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/support/demo.h"
#include "tests/support/files.h"
#include "tests/support/printed_pdf.h"
#include "tests/support/window_fixture.h"

namespace {

constexpr int kPrint = 1188;

std::string TextOf(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

class PrintProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const testdemo::DemoPrograms programs = {PL32_EXE, MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE, INET32_EXE};
    ASSERT_EQ(testdemo::LayOut(dir_, programs, "demo\nreply\nmessage\n", &program_, &data_), "");
  }

  void TearDown() override {
    if (!process_.hProcess) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }

  bool Running() { return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

  template <typename Condition>
  bool WaitFor(Condition done, DWORD timeoutMs = 30000) {
    const DWORD start = GetTickCount();
    for (;;) {
      if (done()) return true;
      if (!Running() || GetTickCount() - start >= timeoutMs) return false;
      Sleep(100);
    }
  }

  // The program on the demo with its local mail open in the browser.
  HWND Start() {
    std::string command = "\"" + program_ + "pl32.exe\" demo secret /NOBMP /go=pl:local:mail/demo";
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, program_.c_str(), &start, &process_))
      return nullptr;
    WaitFor([&] { return (frame_ = testwin::VisibleWindowOf(process_.dwProcessId, "PL", "Pelmora:demo")) != nullptr; });
    return frame_;
  }

  // The number of the message the browser shows, from its information bar.
  long Shown() {
    HWND client = FindWindowExA(frame_, nullptr, "MDIClient", nullptr);
    HWND browser = client ? FindWindowExA(client, nullptr, "Lindle Cask", nullptr) : nullptr;
    const std::string bar = TextOf(testwin::VisibleDescendant(browser, "Cask Reserve"));
    size_t at = bar.find(" message ");
    if (at == std::string::npos) return 0;
    at = bar.find_first_of("0123456789", at);
    return at == std::string::npos ? 0 : std::atol(bar.c_str() + at);
  }

  testfs::TempDir dir_;
  std::string program_, data_;
  PROCESS_INFORMATION process_{};
  HWND frame_ = nullptr;
};

// The open message goes to paper with its folder line, its header lines and
// its body.
TEST_F(PrintProgram, PrintPutsTheOpenMessageWithItsHeaderLinesOnPaper) {
  if (testpdf::PrintedDir().empty()) GTEST_SKIP() << "no print queue (scripts/print-queue.sh)";
  ASSERT_NE(Start(), nullptr);
  long shown = 0;
  ASSERT_TRUE(WaitFor([&] { return (shown = Shown()) > 0; })) << "the browser shows a message";
  struct Expected {
    const char* subject;
    const char* body;
  };
  const Expected expected = shown == 1 ? Expected{"Trip photos", "The list of what to bring is attached."}
                                       : Expected{"Club news", "The walk is on"};
  const std::set<std::string> before = testpdf::Pdfs();
  WaitForInputIdle(process_.hProcess, 5000);
  PostMessageA(frame_, WM_COMMAND, kPrint, 0);
  const std::string pdf = testpdf::WaitForNewPdf(before);
  ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
  const std::string text = testpdf::PdfText(pdf);
  EXPECT_NE(text.find("local:mail/demo #" + std::to_string(shown)), std::string::npos) << text;
  EXPECT_NE(text.find(expected.subject), std::string::npos) << text;
  EXPECT_NE(text.find(expected.body), std::string::npos) << text;
  const std::string info = testpdf::PdfInfo(pdf);
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 1) << info;
  EXPECT_TRUE(Running()) << "the program goes on after printing";
  PostMessageA(frame_, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(process_.hProcess, 30000), WAIT_OBJECT_0);
}

}  // namespace

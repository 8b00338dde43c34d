// The QVX link on the toolbox's own services: its error texts come from the
// string table, and its waits run the client's messages.
#include <gtest/gtest.h>

#include <string>

#include "commkit/qvx/mailbox.h"
#include "commkit/qvx/qvx_link.h"
#include "internal.h"

namespace {

// For each code from 1280 to 1288, the string table text and QvxErrorText for a session holding
// that code must both equal the expected text. The returned copy is freed, and QvxGetError is then
// expected to read 0.
TEST(QvxServices, ErrorTextsComeFromTheStringTable) {
  BpUseToolbox();
  QvxUseToolbox();
  const char* texts[] = {"Out of memory",
                         "Protocol timed out",
                         "Application requested abort",
                         "Application requested immediate abort",
                         "Unexpected protocol packet received",
                         "Protocol transport error",
                         "Packet overflow detected",
                         "Packet underflow detected",
                         "Failure packet detected"};
  // A session created without a window is enough to get error texts.
  QvxSession* s = QvxCreate(nullptr);
  ASSERT_NE(s, nullptr);
  for (unsigned code = 1280; code <= 1288; ++code) {
    char text[100] = {};
    ZrtLoadStr(code, text, sizeof text);
    EXPECT_STREQ(text, texts[code - 1280]) << code;
    s->error = uint16_t(code);
    char* got = QvxErrorText(s);
    EXPECT_STREQ(got, texts[code - 1280]) << code;
    ZrtMemFree(reinterpret_cast<void**>(&got));
    EXPECT_EQ(QvxGetError(s), 0);
  }
  QvxDestroy(s);
}

TEST(QvxServices, MailboxErrorTextsComeFromTheStringTable) {
  BpUseToolbox();
  const char* texts[] = {"Out of memory",
                         "Invalid search parameters specified",
                         "Invalid message retrieval parameters specified",
                         "Invalid mailbox configuration",
                         "This mailbox is not authorized to send",
                         "This mailbox is not authorized to delete messages",
                         "Message send surcharge was not approved",
                         "Some specified addresses were invalid",
                         "Data read error",
                         "Data write error",
                         "Could not delete message from the host"};
  Mailbox m{};
  // The mailbox codes from 1537 to 1547 map in order to the eleven texts, both through ZrtLoadStr
  // and through MailboxErrorText.
  for (unsigned code = 1537; code <= 1547; ++code) {
    char text[100] = {};
    ZrtLoadStr(code, text, sizeof text);
    EXPECT_STREQ(text, texts[code - 1537]) << code;
    m.error = uint16_t(code);
    char* got = MailboxErrorText(&m);
    EXPECT_STREQ(got, texts[code - 1537]) << code;
    ZrtMemFree(reinterpret_cast<void**>(&got));
  }
}

// Window procedure for the busy test: message WM_USER + 7 clears the busy flag of the session
// whose pointer arrives in lParam. Every message is still passed on to DefWindowProcA.
LRESULT CALLBACK ClearBusy(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_USER + 7: reinterpret_cast<QvxSession*>(lParam)->busy = 0; break;
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The clearing message is posted, not sent, so busy drops only if QvxSafeToRead dispatches the
// window's queued messages while it waits. The 5-second bound shows that the wait ended because
// the flag cleared.
TEST(QvxServices, BusyWaitRunsTheClientsMessagesUntilTheFlagClears) {
  BpUseToolbox();
  QvxUseToolbox();
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = ClearBusy;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "QvxBusyTest";
  RegisterClassA(&windowClass);
  // A message-only window, so nothing is shown on screen.
  HWND window = CreateWindowA("QvxBusyTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  QvxSession* s = QvxCreate(window);
  s->busy = 1;
  PostMessageA(window, WM_USER + 7, 0, reinterpret_cast<LPARAM>(s));
  DWORD start = GetTickCount();
  EXPECT_TRUE(QvxSafeToRead(s));
  EXPECT_LT(GetTickCount() - start, 5000u);
  QvxDestroy(s);
  DestroyWindow(window);
}

}  // namespace

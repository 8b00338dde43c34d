// The review text of an editor's message: its heading lines and the body with
// the edit control's soft breaks made hard.
#include "online/review_text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "compose/message_view.h"
#include "wrx/wrx.h"

namespace {

// The hook's lambda captures nothing, so it records each line through this function-local vector.
std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}

TEST(ReviewText, HeadingLinesThenTheBodyAsSent) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterWrxClass(instance);
  SetWrxSharedFlags(WRXF_SILENT);
  // A hidden popup window hosts the message view; ResetMessageView returns the control whose hook
  // receives the review lines.
  HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, instance, nullptr);
  HWND control = ResetMessageView(host);
  ASSERT_TRUE(control);
  // The hooks are global, so they are put back at the end for later tests.
  MessageViewHooks saved = g_messageViewHooks;
  g_messageViewHooks.markupMessageText = [](HWND, const char* line, bool) { Lines().push_back(line); };
  EditorState state;
  // The body has a soft break, \r\r\n, after "Wrapped "; every expected body has it as \r\n, and
  // the hard break stays as it is.
  state.bodyEdit = CreateWindowExA(0, "EDIT", "Wrapped \r\r\nline\r\nend", WS_CHILD | ES_MULTILINE, 0, 0, 100, 100,
                                   host, nullptr, instance, nullptr);
  lstrcpynA(state.szFolders, "chat/general", sizeof state.szFolders);
  lstrcpynA(state.szSubject, "Plans", sizeof state.szSubject);
  struct Case {
    long comment;
    const char* name;
    const char* email;
    std::vector<std::string> lines;
  };
  // The folder is shown as Chat/General. A comment number of 12 adds "(reply to 12)", the address
  // appears in brackets only when there is one, and an empty name becomes "You".
  const Case cases[] = {
      {12,
       "Ann Lee",
       "ann@x.org",
       {"Message:\tChat/General (reply to 12)\r\n", "From:   \tAnn Lee (ann@x.org)\r\n", "Subject: \tPlans\r\n", "\r\n",
        "Wrapped \r\nline\r\nend"}},
      {0,
       "Ann Lee",
       "",
       {"Message:\tChat/General\r\n", "From:   \tAnn Lee\r\n", "Subject: \tPlans\r\n", "\r\n",
        "Wrapped \r\nline\r\nend"}},
      {0,
       "",
       "",
       {"Message:\tChat/General\r\n", "From:   \tYou\r\n", "Subject: \tPlans\r\n", "\r\n", "Wrapped \r\nline\r\nend"}},
  };
  for (const Case& c : cases) {
    Lines().clear();
    state.nComment = c.comment;
    lstrcpynA(state.szRealname, c.name, sizeof state.szRealname);
    lstrcpynA(state.szEmail, c.email, sizeof state.szEmail);
    // Each build returns 1 and hands the view five pieces: three heading lines, a blank line and
    // the body.
    EXPECT_EQ(BuildReviewText(&state, control), 1);
    EXPECT_EQ(Lines(), c.lines);
  }
  // A subject of 4095 characters, the most its 4096 bytes hold, is shown whole.
  const std::string longSubject(4095, 's');
  lstrcpynA(state.szSubject, longSubject.c_str(), sizeof state.szSubject);
  Lines().clear();
  EXPECT_EQ(BuildReviewText(&state, control), 1);
  ASSERT_GE(Lines().size(), 3u);
  EXPECT_EQ(Lines()[2], "Subject: \t" + longSubject + "\r\n");
  g_messageViewHooks = saved;
  CloseWrx(control, 0);
  DestroyWindow(host);
}

}  // namespace

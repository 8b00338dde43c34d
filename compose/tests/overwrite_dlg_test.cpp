// The "OVERWRITE" dialog under Wine: a timer inside its modal loop reads the
// text, ticks the check box, saves a screenshot and presses a button.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "compose/message_view.h"
#include "core/tests/ui_recorder.h"
#include "resources/view_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/window_fixture.h"

namespace {

// Set before each dialog opens. Drive reads the button, tick and shot fields and fills in text and
// caption.
struct Script {
  int button = 0;
  bool tick = false;
  std::string text;
  std::string caption;
  bool shot = false;
};
Script g_script;

// Runs inside the dialog's modal loop. It records the message text and title, optionally ticks the
// check box and saves a screenshot, then clicks the chosen button, which closes the dialog.
void Drive(HWND dialog) {
  char text[400];
  GetDlgItemTextA(dialog, IDC_OVERWRITE_TEXT, text, sizeof text);
  g_script.text = text;
  g_script.caption = testwin::WindowTitle(dialog);
  if (g_script.tick) SendDlgItemMessageA(dialog, IDC_OVERWRITE_NEVER, BM_CLICK, 0, 0);
  if (g_script.shot) {
    EXPECT_TRUE(testwin::SaveScreenBitmap(dialog, SCREENSHOT_DIR "/overwrite_dialog.bmp"));
  }
  SendDlgItemMessageA(dialog, g_script.button, BM_CLICK, 0, 0);
}

class OverwriteDialogTest : public UiTest {
 protected:
  // Clears the registered drivers so a leftover one cannot act on a later test's dialog.
  void TearDown() override {
    testwin::ClearDialogDrivers();
    UiTest::TearDown();
  }
};

TEST_F(OverwriteDialogTest, ButtonsAndTheCheckBoxGiveTheAnswer) {
  struct Case {
    int button;
    bool tick;
    int answer;
  } cases[] = {{IDC_OVERWRITE, false, 1}, {IDC_OVERWRITE_SAVEAS, true, 2}, {IDCANCEL, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    g_script = Script{c.button, c.tick, "", "", c.button == IDC_OVERWRITE_SAVEAS};
    testwin::DriveNextDialog(Drive);
    testwin::StartDialogDriver();
    // The flag starts opposite to the tick, so its final value shows that the check box set it.
    bool never = !c.tick;
    EXPECT_EQ(AskOverwrite(nullptr, "C:\\saved\\photo.gif", &never), c.answer);
    EXPECT_EQ(never, c.tick);
    EXPECT_EQ(g_script.text, "File 'C:\\saved\\photo.gif' already exists!");
  }
}

}  // namespace

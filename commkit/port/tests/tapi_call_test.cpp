/*
 * Tests the call and line helpers as plain functions. The first group covers how a call-state
 * message changes a call's pending, connected and result flags and which display text it picks.
 * The next covers which disconnect reason shows the busy text and when a reply ends a request. The
 * last group covers how a list answer chooses a row, whether a dialable string fits its field, and
 * where the shown number begins. Each test builds its own flags or inputs, so no state passes
 * between tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "commkit/port/tapi_call.h"
#include "commkit/port/tapi_line.h"

namespace {
// One row per case: the starting dialling flag and the state applied, then the text, flags and
// result expected afterwards; `what` names the row in a failure message.
struct StateCase {
  const char* what;
  bool dialling;
  uint32_t state;
  unsigned text;
  bool pending, connected;
  uint32_t result;
};

TEST(TapiCallState, EachStateMovesTheFlagsAndPicksItsText) {
  const StateCase cases[] = {
      {"dial tone", true, tapi::kStateDialTone, kTapiTextDialTone, true, false, 0},
      {"dialling", true, tapi::kStateDialing, kTapiTextDialling, true, false, 0},
      {"ring-back", true, tapi::kStateRingBack, kTapiTextRingBack, true, false, 0},
      {"connected while dialling", true, tapi::kStateConnected, kTapiTextConnected, false, true, 0},
      {"connected late", false, tapi::kStateConnected, 0, true, false, 0},
      {"busy while dialling", true, tapi::kStateBusy, kTapiTextBusy, false, false, tapi::kErrOperationFailed},
      {"busy late", false, tapi::kStateBusy, 0, true, false, 0},
      {"disconnected while dialling", true, tapi::kStateDisconnected, 0, false, false, tapi::kErrOperationFailed},
      {"disconnected later", false, tapi::kStateDisconnected, 0, false, false, 0},
      {"idle while dialling", true, tapi::kStateIdle, 0, true, false, 0},
      {"idle after the drop", false, tapi::kStateIdle, 0, false, false, 0},
  };
  for (const StateCase& c : cases) {
    // Every row starts pending, with connected and result left at their defaults, so only the
    // dialling flag differs between rows.
    TapiCallFlags flags;
    flags.pending = true;
    flags.dialling = c.dialling;
    TapiStateOutcome outcome = TapiApplyCallState(flags, c.state);
    EXPECT_EQ(outcome.text, c.text) << c.what;
    EXPECT_EQ(flags.pending, c.pending) << c.what;
    EXPECT_EQ(flags.connected, c.connected) << c.what;
    EXPECT_EQ(flags.result, c.result) << c.what;
    // readStatus is expected for the disconnected state only, both while dialling and later.
    EXPECT_EQ(outcome.readStatus, c.state == tapi::kStateDisconnected) << c.what;
  }
}

TEST(TapiCallState, ABusyDisconnectionShowsTheBusyText) {
  // Only a disconnected state with the busy reason picks the busy text; another reason or another
  // state gives 0.
  EXPECT_EQ(TapiDisconnectText(tapi::kStateDisconnected, tapi::kDisconnectBusy), unsigned(kTapiTextBusy));
  EXPECT_EQ(TapiDisconnectText(tapi::kStateDisconnected, tapi::kDisconnectNoAnswer), 0u);
  EXPECT_EQ(TapiDisconnectText(tapi::kStateIdle, tapi::kDisconnectBusy), 0u);
}

TEST(TapiCallState, RepliesEndTheRequestOnlyWhenTheyShould) {
  TapiCallFlags dialling;
  dialling.pending = dialling.dialling = true;
  // A zero reply while dialling leaves the request pending with no result, so only the call-state
  // messages can end it.
  TapiApplyReply(dialling, 0);
  EXPECT_TRUE(dialling.pending);
  EXPECT_EQ(dialling.result, 0u);

  TapiCallFlags refused;
  refused.pending = refused.dialling = refused.connected = true;
  // A failing reply ends the request and clears connected, and the result recorded is kErrNoDevice
  // rather than the reply's own code.
  TapiApplyReply(refused, int32_t(tapi::kErrOperationFailed));
  EXPECT_FALSE(refused.pending);
  EXPECT_FALSE(refused.connected);
  EXPECT_EQ(refused.result, tapi::kErrNoDevice);

  // The drop's own reply ends the wait for the drop without a failure.
  TapiCallFlags dropping;
  dropping.pending = dropping.connected = true;
  TapiApplyReply(dropping, 0);
  EXPECT_FALSE(dropping.pending);
  EXPECT_EQ(dropping.result, 0u);
}

TEST(TapiLineChoice, OnlyAnIndexInsideTheListChoosesARow) {
  struct {
    int16_t answer;
    uint32_t count;
    int row;
  } cases[] = {{0, 2, 0}, {1, 2, 1}, {2, 2, -1}, {7, 2, -1}, {-1, 2, -1}, {0, 0, -1}, {-32768, 3, -1}};
  for (auto& c : cases) EXPECT_EQ(TapiChosenRow(c.answer, c.count), c.row) << c.answer << " of " << c.count;
}

TEST(TapiDialable, AStringThatDoesNotFitIsRefusedNotCut) {
  char field[81];
  std::string fits(80, '5');
  std::string tooLong(81, '5');
  // The size passed counts the terminator: 80 digits plus one fill the 81-byte field exactly,
  // while 81 digits plus one do not fit.
  EXPECT_TRUE(TapiDialableFits(fits.c_str(), fits.size() + 1, sizeof field));
  EXPECT_FALSE(TapiDialableFits(tooLong.c_str(), tooLong.size() + 1, sizeof field));
  // No terminator inside what the translation filled.
  EXPECT_FALSE(TapiDialableFits("5551234", 4, sizeof field));
  EXPECT_FALSE(TapiDialableFits(nullptr, 10, sizeof field));
}

TEST(TapiDialable, TheClientSeesTheNumberFromItsFirstDigit) {
  // The shown text starts at the first digit; with no digit, as in "T,,", the second argument is
  // shown, and an empty string with null gives "".
  EXPECT_STREQ(TapiShownNumber("T 1 (555) 123", "5551234"), "1 (555) 123");
  EXPECT_STREQ(TapiShownNumber("T,,", "5551234"), "5551234");
  EXPECT_STREQ(TapiShownNumber("", nullptr), "");
}
}  // namespace

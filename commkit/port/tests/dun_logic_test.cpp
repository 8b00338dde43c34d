/*
 * Checks the dial-up decisions of dun_logic.h with table-driven cases: which states and errors
 * have status texts, when a failed dial is tried again, which processes and modules count as
 * users, how the force setting is read, and what ending the toolbox's use of a connection does.
 */
#include <gtest/gtest.h>

#include "commkit/port/dun_logic.h"

namespace {
TEST(DunTexts, ProgressAndFailuresHaveTheirTexts) {
  struct {
    uint32_t state;
    unsigned text;
  } progress[] = {{2, 600}, {19, 601}, {14, 602}, {0, 0}, {kRasStateDone, 0}, {15, 0}};
  for (auto& c : progress) EXPECT_EQ(DunProgressText(c.state), c.text) << c.state;
  struct {
    uint32_t error;
    unsigned text;
  } errors[] = {{677, 606}, {678, 607}, {679, 608}, {680, 609}, {630, 610}, {676, 615}, {623, 0}, {691, 0}};
  for (auto& c : errors) EXPECT_EQ(DunErrorText(c.error), c.text) << c.error;
}

TEST(DunRedial, OnlyABusyLineOrNoAnswerDialsAgainWhileAttemptsRemain) {
  EXPECT_TRUE(DunDialsAgain(kRasErrorBusy, false, 2));
  EXPECT_TRUE(DunDialsAgain(kRasErrorNoAnswer, false, 1));
  EXPECT_FALSE(DunDialsAgain(kRasErrorBusy, false, 0));
  EXPECT_FALSE(DunDialsAgain(kRasErrorBusy, true, 2));
  EXPECT_FALSE(DunDialsAgain(680, false, 2));
  // A busy line with a redial count of 2: three attempts in all.
  int attempts = 0;
  // left counts down from the redial count; the first call is not a redial, so a count of 2 gives
  // three calls before DunDialsAgain returns false at 0.
  for (int left = 2;; --left) {
    ++attempts;
    if (!DunDialsAgain(kRasErrorBusy, false, left)) break;
  }
  EXPECT_EQ(attempts, 3);
}

TEST(DunUsers, TheShellAndTheDialerAreNoUsers) {
  EXPECT_FALSE(DunProcessCounts("C:\\WINDOWS\\EXPLORER.EXE"));
  EXPECT_FALSE(DunProcessCounts("rnaapp.exe"));
  EXPECT_TRUE(DunProcessCounts("C:\\Program Files\\Mail\\mailer.exe"));
  EXPECT_FALSE(DunProcessCounts(nullptr));
  EXPECT_TRUE(DunIsWinsockModule("C:\\WINDOWS\\SYSTEM\\wsock32.dll"));
  EXPECT_FALSE(DunIsWinsockModule("ws2_32.dll"));
  // The force setting is matched regardless of case; an empty or null setting falls back to
  // Normal.
  EXPECT_EQ(DunForceSetting("always"), DunForce::Always);
  EXPECT_EQ(DunForceSetting("NEVER"), DunForce::Never);
  EXPECT_EQ(DunForceSetting(""), DunForce::Normal);
  EXPECT_EQ(DunForceSetting(nullptr), DunForce::Normal);
}

TEST(DunDisconnect, WhatEndingTheToolboxsUseDoes) {
  using A = DunDisconnectAction;
  struct {
    const char* what;
    bool up, monitor;
    int users;
    DunForce force;
    A action;
  } cases[] = {
      {"ours alone", true, false, 0, DunForce::Normal, A::HangUp},
      {"ours with a user, ALWAYS", true, false, 1, DunForce::Always, A::HangUp},
      {"ours with a user, NEVER", true, false, 2, DunForce::Never, A::Keep},
      {"ours with a user, NORMAL", true, false, 1, DunForce::Normal, A::Ask},
      {"another's connection, no monitor: ours to end", true, false, 0, DunForce::Normal, A::HangUp},
      {"another's connection with users asks as ours does", true, false, 3, DunForce::Normal, A::Ask},
      {"no connection up", false, false, 0, DunForce::Always, A::Nothing},
      {"no connection up, with users", false, false, 3, DunForce::Never, A::Nothing},
      {"autodial alone", false, true, 0, DunForce::Normal, A::DisconnectMonitor},
      {"autodial with users", false, true, 1, DunForce::Always, A::ReleaseMonitor},
  };
  // With no connection up, only the autodial monitor matters: alone it is disconnected, with users
  // it is released; with a connection up, users and force choose between HangUp, Keep and Ask.
  for (auto& c : cases) {
    DunDisconnectFacts facts;
    facts.connectionUp = c.up;
    facts.autodialMonitor = c.monitor;
    facts.otherUsers = c.users;
    facts.force = c.force;
    EXPECT_EQ(DunPlanDisconnect(facts), c.action) << c.what;
  }
  // The answer to the Ask box: yes hangs up, no keeps the connection.
  EXPECT_EQ(DunAfterAnswer(true), A::HangUp);
  EXPECT_EQ(DunAfterAnswer(false), A::Keep);
}

TEST(DunDisconnect, TheDeferredBoxListsEachProgramOnItsLine) {
  // The header is followed directly by one program per line, then a blank line before the
  // question.
  EXPECT_EQ(DunDeferredText("In use by:\n\n", {"mailer.exe", "<unknown 16-bit application>"}, "Hang up?"),
            "In use by:\n\nmailer.exe\n<unknown 16-bit application>\n\nHang up?");
}
}  // namespace

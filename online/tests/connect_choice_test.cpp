// The Connect window's choice: which services it offers, which session a
// method is, and what a selection hands to the run.
#include "online/connect_choice.h"

#include <gtest/gtest.h>

namespace {

// Names match without regard to case; local and news services are never offered, and a user who
// may not connect is offered only msmail and ccmail.
TEST(ConnectChoice, OffersConferencingServicesAndOnlyMailToAUserWhoMayNotConnect) {
  struct Case {
    const char* name;
    bool mayConnect;
    bool offered;
  } cases[] = {
      {"quorl", true, true},      {"dvn", true, true},        {"net", true, true},
      {"msmail", true, true},     {"local", true, false},     {"LOCAL", true, false},
      {"quorlnews", true, false}, {"dvnnews", true, false},   {"delnews", true, false},
      {"quorl", false, false},    {"net", false, false},      {"msmail", false, true},
      {"ccmail", false, true},    {"CCMail", false, true},    {"", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConnectOffersService(c.name, c.mayConnect), c.offered) << c.name << " " << c.mayConnect;
}

// The result is the 1-based number of the first session whose description matches, so "Office"
// gives 3; no match, an empty method or a match past session 19 gives 0.
TEST(ConnectChoice, AMethodIsTheFirstSessionWithItsDescription) {
  const std::vector<std::string> sessions = {"Quorl Connection", "", "Office", "Office"};
  EXPECT_EQ(SessionForMethod(sessions, "Quorl Connection"), 1);
  EXPECT_EQ(SessionForMethod(sessions, "Office"), 3);
  EXPECT_EQ(SessionForMethod(sessions, "Home"), 0);
  EXPECT_EQ(SessionForMethod(sessions, ""), 0) << "an empty method is no session without description";
  std::vector<std::string> many(25, "x");
  many[21] = "late";
  EXPECT_EQ(SessionForMethod(many, "late"), 0) << "sessions end at 19";
}

// One service keeps the given session number; several become service "*", session 1, and their
// names joined by ';' in order; none gives an empty service.
TEST(ConnectChoice, OneServiceGoesWithItsSessionSeveralAsAPendingList) {
  ConnectChoice one = ChooseConnection({"quorl"}, 3);
  EXPECT_EQ(one.service, "quorl");
  EXPECT_EQ(one.number, 3);
  EXPECT_EQ(one.pending, "");
  ConnectChoice two = ChooseConnection({"quorl", "net"}, 3);
  EXPECT_EQ(two.service, "*");
  EXPECT_EQ(two.number, 1);
  EXPECT_EQ(two.pending, "quorl;net");
  ConnectChoice none = ChooseConnection({}, 2);
  EXPECT_EQ(none.service, "");
}

}  // namespace

// A Dravenet forum's web address from the forums page, else the gateway's.
#include "online/forum_address.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gateway form used when the page gives no address for the forum: the forum name takes the place
// of %s.
constexpr char kGateway[] = "http://gateway.example/forum?%s";

TEST(ForumWebAddress, TakesTheForumsEntryElseTheGatewayForm) {
  const std::string page =
      "<p> GO  games <a href=\"http://games.example/home\">Games</a>\r\n"
      "<p> GO \r\n\tTravel <a href=http://travel.example/x\tmore>\r\n"
      "<p> GO music no address here\r\n";
  // A name must match whole but ignoring case: "gam" does not take the games entry and gets the
  // gateway form.
  struct Case {
    const char* forum;
    std::string expected;
  } cases[] = {
      {"games", "http://games.example/home"},
      {"GAMES", "http://games.example/home"},
      {"travel", "http://travel.example/x"},
      {"gam", "http://gateway.example/forum?gam"},
      {"cooking", "http://gateway.example/forum?cooking"},
  };
  for (const Case& c : cases) EXPECT_EQ(ForumWebAddress(page, c.forum, kGateway), c.expected) << c.forum;
}

TEST(ForumWebAddress, AnAddressTooLongForTheCommandGivesTheGatewayForm) {
  const std::string fits = "http://a.example/" + std::string(kForumAddressMax - 17, 'x');
  const std::string tooLong = fits + "y";
  // The address ends at the closing double quote.
  EXPECT_EQ(ForumWebAddress(" GO games " + fits + "\"", "games", kGateway), fits);
  EXPECT_EQ(ForumWebAddress(" GO games " + tooLong + "\"", "games", kGateway), "http://gateway.example/forum?games");
  // A page that ends inside the entry, or a forum name too long for the
  // gateway, stay within bounds.
  EXPECT_EQ(ForumWebAddress(" GO games http:", "games", kGateway), "http:");
  EXPECT_EQ(ForumWebAddress(" GO", "games", kGateway), "http://gateway.example/forum?games");
  // A 300-character name with no page entry gives a gateway form cut to kForumAddressMax.
  EXPECT_EQ(ForumWebAddress("", std::string(300, 'f'), kGateway).size(), kForumAddressMax);
  // A gateway without %s gets the forum name added at its end.
  EXPECT_EQ(ForumWebAddress("", "games", "http://g.example/"), "http://g.example/games");
}

}  // namespace

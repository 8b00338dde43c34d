/*
 * Checks PlanNetSync, which takes each found service directory's configuration files and list.ini
 * with their times and returns the copies that carry the newest configuration and the newest
 * list.ini to the other directories, each named by that directory's own key.
 */
#include "shell/net_sync.h"

#include <gtest/gtest.h>

namespace {

// A file found with the given time; {} in a row stands for a file not found.
NetDirFile At(uint64_t time) { return {true, time}; }

TEST(NetSync, NewestConfigAndListGoToTheOthers) {
  NetDirFiles a{"D:\\data\\net", "net", At(5), At(3), At(9)};  // netint.cnf is the newest configuration
  NetDirFiles b{"D:\\data\\net2", "net2", {}, At(4), At(2)};
  NetDirFiles c{"D:\\data\\netwide", "netwide", At(1), At(2), {}};
  const std::vector<NetCopy> copies = PlanNetSync({a, b, c});
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(copies[0].from, "D:\\data\\net\\netint.cnf");
  EXPECT_EQ(copies[0].to, "D:\\data\\net2\\net2.cnf");  // no net2int.cnf: its own name
  EXPECT_EQ(copies[1].from, "D:\\data\\net\\list.ini");
  EXPECT_EQ(copies[1].to, "D:\\data\\net2\\list.ini");
  EXPECT_EQ(copies[2].to, "D:\\data\\netwide\\netwidei.cnf");  // "netwideint" cut to 8
}

TEST(NetSync, NothingFoundOrOneDirectoryCopiesNothing) {
  EXPECT_TRUE(PlanNetSync({}).empty());
  EXPECT_TRUE(PlanNetSync({NetDirFiles{"D:\\n", "net", {}, {}, {}}}).empty());
  EXPECT_TRUE(PlanNetSync({NetDirFiles{"D:\\n", "net", At(1), At(2), At(3)}}).empty());
}

}  // namespace

// The local services hold their port alone: a second instance on a port in use refuses to start
// instead of sharing the port's connections with the first.
#include <gtest/gtest.h>

#include "window/support/fixture_services.hpp"

namespace vv::test {
namespace {

TEST(FixtureServices, ASecondInstanceOnATakenPortEndsWithTheReason) {
  auto first = FixtureServices::start();
  ASSERT_TRUE(first) << first.error();
  auto second = FixtureServices::start();
  ASSERT_FALSE(second) << "a second instance serves " << (*second)->base_url();
  EXPECT_EQ(second.error(),
            "fixture_services ended with 1: fixture_services cannot serve: 127.0.0.1:48620 is already in use by another "
            "server\n");
}

}  // namespace
}  // namespace vv::test

// The local services hold their port alone: a second instance on a port in use refuses to start
// instead of sharing the port's connections with the first. They answer the addresses the page
// opens in the browser.
#include <gtest/gtest.h>

#include <httplib.h>

#include "lib/base/settings.hpp"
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

// The sign-up link of the sign-in page: "/user/register" on the host of the website's API.
TEST(FixtureServices, TheSignUpPageOfThePageIsServed) {
  auto services = FixtureServices::start();
  ASSERT_TRUE(services) << services.error();
  const std::string& api = compiled_settings().api_url;
  const std::string origin = api.substr(0, api.find('/', api.find("//") + 2));
  ASSERT_EQ(origin, (*services)->base_url()) << "the test build talks to the local services";
  httplib::Client site(origin);
  auto page = site.Get("/user/register");
  ASSERT_TRUE(page) << httplib::to_string(page.error());
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("Inscription"), std::string::npos) << page->body;
}

}  // namespace
}  // namespace vv::test

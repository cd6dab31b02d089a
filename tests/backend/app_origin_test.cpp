/*
 * Tables of addresses pin down two separate decisions: whether an address belongs to the
 * application's own origin, and whether its scheme sends it outside the application. Each test
 * walks its table and adds the address to the failure message, so a wrong row is named and the
 * rows after it still run. The own scheme counts as no outside one, so it appears in both tables.
 */
#include "lib/shell/app_origin.hpp"

#include <gtest/gtest.h>

namespace vv {
namespace {

TEST(AppOriginTest, OnlyTheApplicationsSchemeAndHostAreItsOrigin) {
  struct Case {
    std::string uri;
    bool own;
  };
  const Case cases[] = {
      {"voviverevu://localhost/index.html", true},
      {"voviverevu://localhost", true},
      {"VOVIVEREVU://LOCALHOST/home", true},
      {"voviverevu://localhost?x#y", true},
      {"voviverevu://localhost.evil.org/", false},
      {"voviverevu://localhost:8080/", false},
      {"voviverevu://user@localhost/", false},
      {"voviverevu://other/", false},
      {"voviverevu:/localhost/", false},
      {"http://localhost/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_app_origin(c.uri), c.own) << c.uri;
  EXPECT_EQ(app_url("/index.html"), "voviverevu://localhost/index.html");
  // A path without a leading slash gets one, so it cannot run into the host name.
  EXPECT_EQ(app_url("home"), "voviverevu://localhost/home");
}

TEST(AppOriginTest, OnlyWebMailAndPhoneAddressesOpenOutside) {
  struct Case {
    std::string uri;
    std::string scheme;
    bool outside;
  };
  const Case cases[] = {
      {"https://example.org/a", "https", true},
      {"HTTP://example.org", "http", true},
      {"mailto:someone@example.org", "mailto", true},
      {"tel:+33123456789", "tel", true},
      {"file:///etc/passwd", "file", false},
      {"javascript:alert(1)", "javascript", false},
      {"data:text/html,x", "data", false},
      {"voviverevu://localhost/", "voviverevu", false},
      {"steam://run/1", "steam", false},
      {"/relative/path", "", false},
      {"1http://x", "", false},
      {":nothing", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uri_scheme(c.uri), c.scheme) << c.uri;
    EXPECT_EQ(opens_externally(c.uri), c.outside) << c.uri;
  }
}

}  // namespace
}  // namespace vv

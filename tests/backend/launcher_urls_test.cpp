/*
 * Compares the complete addresses built by profile_listing_url and profile_file_url for a fixed
 * base, so a change in the fixed part shows as well as one in the encoding. Both percent-encode
 * their input byte by byte with uppercase hex digits. The listing carries the profile in a query
 * value, the file address carries profile and path in the URL path. No request is made.
 */
#include "helpers/launcher_urls.hpp"

#include <gtest/gtest.h>

namespace vv {
namespace {

constexpr std::string_view kBase = "https://launcher.example.org/www";

TEST(LauncherUrls, ListingCarriesTheProfileAsOneQueryValue) {
  // The profile is raw text, never text that is already encoded: "%41" must become "%2541", or it
  // would be decoded to "A". A space becomes "%20" and a plus "%2B", since query decoders often
  // read a bare plus as a space.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"survie", "survie"},   {"Survie_1.20-2", "Survie_1.20-2"},     {"a b", "a%20b"},
      {"a&b=c", "a%26b%3Dc"}, {"a+b#c?d", "a%2Bb%23c%3Fd"},           {"50%", "50%25"},
      {"%41", "%2541"},       {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
      {"a!b", "a%21b"},
  };
  for (const auto& [profile, encoded] : cases) {
    EXPECT_EQ(profile_listing_url(kBase, profile),
              "https://launcher.example.org/www/BrinmoorLauncherV2/files/?directory=" + encoded);
  }
}

TEST(LauncherUrls, FileKeepsSlashesBetweenComponentsAndEncodesTheRest) {
  struct Case {
    std::string profile, path, url_tail;
  };
  // Only slashes in the path stay. A slash in the profile is encoded, so "a/b c" remains the
  // single component "a%2Fb%20c". The names "a b.txt" and "a%20b.txt" must give different
  // addresses.
  const std::vector<Case> cases = {
      {"survie", "mods/fabric-api-0.92.0+1.20.1.jar", "survie/mods/fabric-api-0.92.0%2B1.20.1.jar"},
      {"survie", "config/a/b.json", "survie/config/a/b.json"},
      {"survie", "mods/My Mod.jar", "survie/mods/My%20Mod.jar"},
      {"survie", "a?b#c.txt", "survie/a%3Fb%23c.txt"},
      {"survie", "100%.txt", "survie/100%25.txt"},
      {"survie", "config/a%20b.txt", "survie/config/a%2520b.txt"},
      {"survie", "config/a b.txt", "survie/config/a%20b.txt"},
      {"survie", "x/%2F/%zz", "survie/x/%252F/%25zz"},
      {"survie", "a;b=c&d'e(f)*g@h:i$j,k!l", "survie/a%3Bb%3Dc%26d%27e%28f%29%2Ag%40h%3Ai%24j%2Ck%21l"},
      {"survie", "tab\tnew\nline", "survie/tab%09new%0Aline"},
      {"survie", "\xC3\xA9t\xC3\xA9.txt", "survie/%C3%A9t%C3%A9.txt"},
      {"a/b c", "x", "a%2Fb%20c/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(profile_file_url(kBase, c.profile, c.path),
              "https://launcher.example.org/www/BrinmoorLauncherV2/files/game/" + c.url_tail);
  }
}

}  // namespace
}  // namespace vv

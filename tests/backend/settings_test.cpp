// The compiled settings: their defaults, and the configure step that reads a settings file.
#include "lib/base/settings.hpp"
#include "lib/plugins/base64.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "util/child_process.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;

// The qualified name reaches the function of the outer namespace; a plain call would find this
// helper itself. Text that does not decode becomes an empty string, which then fails the size and
// content checks of the caller.
std::string base64_decode(std::string_view text) { return vv::base64_decode(text).value_or(""); }

// The setting is base64 around a whole key file, and the second line of that file is base64 again,
// so the test decodes twice.
TEST(SettingsTest, TheUpdaterKeyIsAMinisignPublicKeyFile) {
  const std::string key = compiled_settings().updater_public_key;
  ASSERT_EQ(key.size(), 152u);
  const std::string file = base64_decode(key);
  const std::size_t newline = file.find('\n');
  ASSERT_NE(newline, std::string::npos);
  EXPECT_TRUE(file.starts_with("untrusted comment: minisign public key "));
  const std::string line = file.substr(newline + 1);
  ASSERT_TRUE(line.ends_with('\n'));
  // Drops the final newline, which is not part of the base64. The assertion above also ensures the
  // line is not empty, so size() - 1 cannot wrap around.
  const std::string decoded = base64_decode(line.substr(0, line.size() - 1));
  ASSERT_EQ(decoded.size(), 42u);  // "Ed", the 8-byte key id, the 32-byte Ed25519 key
  EXPECT_EQ(decoded.substr(0, 2), "Ed");
}

// Runs the configure step's settings script on `json` (no file when empty).
struct Configured {
  int exit_code = 0;
  std::string output;  // the generated member list
  // Standard output followed by standard error, with blanks collapsed so that a message can be
  // searched for however it was wrapped.
  std::string messages;
};

// Runs CMake in script mode in a folder of its own and collects the exit code, the messages and
// the generated file. The folder is gone when it returns, so everything a test needs is in the
// result.
Configured configure(const std::string& json, bool allow_http) {
  std::random_device random;
  // The random suffix keeps test processes that run at the same time out of each other's folders.
  const fs::path dir = fs::temp_directory_path() / ("vv-settings-" + std::to_string(random()));
  fs::create_directories(dir);
  std::vector<std::string> args{"-DALLOW_HTTP=" + std::string(allow_http ? "ON" : "OFF"),
                                "-DOUTPUT=" + (dir / "values.inc").string()};
  if (!json.empty()) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before CMake reads it.
    std::ofstream(dir / "settings.json") << json;
    args.push_back("-DSETTINGS_FILE=" + (dir / "settings.json").string());
  }
  // CMake hands a script only the -D definitions that stand before -P, so the script has to be
  // added last.
  args.push_back("-P");
  args.push_back(std::string(VOVIVEREVU_SOURCE_DIR) + "/src/lib/base/settings.cmake");
  tarnwick::ChildSpec cmake;
  cmake.program = VOVIVEREVU_CMAKE_COMMAND;
  cmake.arguments = args;
  auto run = tarnwick::run_capturing(cmake);
  Configured result;
  if (run) {
    result.exit_code = run->exit_code;
    // CMake wraps its messages: one space for every run of blanks.
    for (const char c : run->output + run->error) {
      // Spaces and newlines count as blanks: "a\n  b" becomes "a b", and blanks at the very start
      // are dropped.
      const bool blank = c == ' ' || c == '\n';
      if (!blank)
        result.messages += c;
      else if (!result.messages.empty() && result.messages.back() != ' ')
        result.messages += ' ';
    }
  }
  // If the script wrote no file, the stream does not open and the output stays empty. The read has
  // to come before the folder is removed.
  std::ifstream in(dir / "values.inc");
  result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  fs::remove_all(dir);
  return result;
}

TEST(SettingsTest, TheDefaultsAreThePublicAddresses) {
  const Configured configured = configure("", false);
  ASSERT_EQ(configured.exit_code, 0) << configured.messages;
  // Each entry is searched for as a part of the output, so indentation and the order of the
  // members do not matter.
  for (const std::string line :
       {".launcher_url = \"https://launcher.brinmoor.fr/www\"",
        ".api_url = \"https://brinmoor.fr/api\"", ".maker_host = \"haldrex.fr\"",
        ".product_host = \"brinmoor.fr\"",
        ".version_manifest_url = "
        "\"https://piston-meta.mojang.com/mc/game/version_manifest_v2.json\"",
        ".neoforge_maven = \"https://maven.neoforged.net/releases/\"",
        ".allow_http_loopback = false"}) {
    EXPECT_NE(configured.output.find(line), std::string::npos) << line;
  }
}

// The api address is not named in the file and must keep its default. The loopback addresses need
// the HTTP switch, which is why it is on here.
TEST(SettingsTest, ASettingsFileOverridesOnlyWhatItNames) {
  const Configured configured = configure(
      R"({"launcherUrl": "http://127.0.0.1:8123/www", "makerHost": "127.0.0.1:8124", "discordClientId": "123456789012345678"})",
      true);
  ASSERT_EQ(configured.exit_code, 0) << configured.messages;
  EXPECT_NE(configured.output.find(".launcher_url = \"http://127.0.0.1:8123/www\""),
            std::string::npos);
  EXPECT_NE(configured.output.find(".maker_host = \"127.0.0.1:8124\""), std::string::npos);
  EXPECT_NE(configured.output.find(".discord_client_id = \"123456789012345678\""),
            std::string::npos);
  EXPECT_NE(configured.output.find(".api_url = \"https://brinmoor.fr/api\""), std::string::npos);
  EXPECT_NE(configured.output.find(".allow_http_loopback = true"), std::string::npos);
}

TEST(SettingsTest, AddressesAndKeysThatDoNotFitAreRefused) {
  struct Case {
    std::string json;
    bool allow_http;
    std::string message;  // part of the refusal; empty: accepted
  };
  // The first two cases differ only in the HTTP switch, which turns a refusal into an acceptance.
  // In the case with int x, the JSON escapes decode to real quotes, which would end the string
  // literal in the generated C++ member list. Keys are matched by exact case, so apiURL is
  // unknown.
  const Case cases[] = {
      {R"({"apiUrl": "http://127.0.0.1:8080/api"})", false,
       "apiUrl"},  // release builds: https only
      {R"({"apiUrl": "http://127.0.0.1:8080/api"})", true, ""},
      {R"({"apiUrl": "http://example.org/api"})", true, "apiUrl"},  // http only on the loopback
      {R"({"apiUrl": "http://127.0.0.1/api"})", true, "apiUrl"},    // with its port
      {R"({"apiUrl": "https://example.org:8443/api?x=1"})", false, ""},
      {R"({"apiUrl": "https://exa mple.org/"})", false, "apiUrl"},
      {R"({"apiUrl": "https://example.org/\"; int x; \""})", false, "apiUrl"},
      {R"({"apiUrl": "ftp://example.org/"})", true, "apiUrl"},
      {R"({"makerHost": "evil.org/path"})", false, "makerHost"},
      {R"({"makerHost": "127.0.0.1:9000"})", false, "makerHost"},
      {R"({"updaterPublicKey": "abc"})", false, "updaterPublicKey"},
      {R"({"discordClientId": "12ab"})", false, "discordClientId"},
      {R"({"apiUrl": 5})", false, "JSON string"},
      {R"({"apiURL": "https://example.org/api"})", false, "unknown key"},
      {R"(["https://example.org"])", false, "not a JSON object"},
      {R"({"apiUrl": )", false, "not a JSON object"},
  };
  for (const Case& c : cases) {
    const Configured configured = configure(c.json, c.allow_http);
    if (c.message.empty()) {
      EXPECT_EQ(configured.exit_code, 0) << c.json << "\n" << configured.messages;
    } else {
      // A refusal needs both a failing exit code and a message that names the cause; failing for
      // some other reason does not pass.
      EXPECT_NE(configured.exit_code, 0) << c.json;
      EXPECT_NE(configured.messages.find(c.message), std::string::npos) << c.json << "\n"
                                                                        << configured.messages;
    }
  }
}

}  // namespace
}  // namespace vv

// The launcher updates itself from the launcher server's update document: a package signed with
// the build's update key replaces the program and the program restarts; a package whose
// signature does not hold changes nothing and the page says so.
#include <gtest/gtest.h>

#include <fstream>

#include "window/support/fixture_services.hpp"
#include "window/support/launcher_session.hpp"
#include "window/support/page_driver.hpp"

namespace vv::test {
namespace {

namespace fs = std::filesystem;

class SelfUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!built_for_fixture_services(VOVIVEREVU_SETTINGS_FILE)) GTEST_SKIP() << "not built for the fixture services";
    // A copy of the program in a folder of its own, which the update may replace.
    fs::copy_file(launcher_binary(), program());
    // The update: a stand-in program that notes its start and its arguments.
    write(package(), "#!/bin/sh\nprintf '%s\\n' restarted \"$@\" > '" + (folder.path() / "restarted").string() + "'\n");
  }

  static void write(const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
  }
  // Signs `file` with the build's update key into `signature`.
  static void sign(const fs::path& file, const fs::path& signature) {
    const fs::path key = fs::path(VOVIVEREVU_SETTINGS_FILE).parent_path() / "update.key";
    const std::string output = command_output({"/usr/bin/minisign", "-S", "-s", key.string(), "-m", file.string(),
                                               "-x", signature.string(), "-t", "test update"});
    ASSERT_TRUE(fs::exists(signature)) << output;
  }
  std::expected<std::unique_ptr<FixtureServices>, std::string> offer(const fs::path& signature) {
    return FixtureServices::start({"--update-version", "1.0.1", "--update-package", package().string(),
                                   "--update-signature", signature.string()});
  }
  Environment data_folders() const {
    fs::create_directories(home.path() / "runtime");
    return {{"XDG_DATA_HOME", (home.path() / "data").string()},
            {"XDG_CACHE_HOME", (home.path() / "cache").string()},
            {"XDG_CONFIG_HOME", (home.path() / "config").string()},
            {"XDG_RUNTIME_DIR", (home.path() / "runtime").string()}};
  }
  std::string log_text() const {
    return read_file(home.path() / "data" / kIdentifier / "logs" / "VovivereVU.log");
  }
  fs::path program() const { return folder.path() / "voviverevu"; }
  fs::path package() const { return folder.path() / "update-package"; }

  TempDir folder;
  TempDir home;
};

TEST_F(SelfUpdate, ASignedUpdateReplacesTheProgramAndRestartsIt) {
  sign(package(), folder.path() / "update.minisig");
  auto services = offer(folder.path() / "update.minisig");
  ASSERT_TRUE(services) << services.error();

  RunningProgram launcher(program(), {"--from-test"}, data_folders());
  // The restart replaces the process: its end is the stand-in's.
  ASSERT_EQ(launcher.wait(60s), std::optional<int>(0)) << launcher.output() << launcher.error();
  EXPECT_EQ(read_file(folder.path() / "restarted"), "restarted\n--from-test\n") << log_text();
  EXPECT_EQ(read_file(program()), read_file(package()));
  EXPECT_NE(log_text().find("found update 1.0.1"), std::string::npos) << log_text();
}

TEST_F(SelfUpdate, AnUpdateWhoseSignatureFailsLeavesTheProgramAndShowsTheFailureDialog) {
  // A signature of other bytes than those served.
  const fs::path other = folder.path() / "other-package";
  write(other, read_file(package()) + "# changed after signing\n");
  sign(other, folder.path() / "other.minisig");
  auto services = offer(folder.path() / "other.minisig");
  ASSERT_TRUE(services) << services.error();

  auto started = LauncherSession::start({}, program());
  ASSERT_TRUE(started) << started.error();
  LauncherSession& launcher = **started;
  PageDriver page(launcher.driver());
  auto dialog = page.find_with_text("[role=dialog]", "Erreur", 60s);
  ASSERT_TRUE(dialog) << page.text() << "\n" << read_file(launcher.log_file());
  auto text = launcher.driver().element_text(*dialog);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Une erreur s'est produite lors de l'initialisation. Veuillez réessayer ou contacter le support."),
            std::string::npos)
      << *text;
  EXPECT_TRUE(succeeded(page.screenshot("e2e-update-failure")));
  // Refused for its signature, after the download.
  const std::string log = read_file(launcher.log_file());
  const auto failure = log.find("Error initializing frontend:");
  ASSERT_NE(failure, std::string::npos) << log;
  EXPECT_NE(log.substr(failure, log.find('\n', failure) - failure).find("signature"), std::string::npos) << log;
  EXPECT_EQ(read_file(program()), read_file(launcher_binary()));
  EXPECT_FALSE(fs::exists(folder.path() / "restarted"));
}

}  // namespace
}  // namespace vv::test

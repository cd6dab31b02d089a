// A trial run in a desktop session of its own (scripts/with-desktop, as scripts/run and the tests
// use it) keeps every file in the home it is given: the user's home stays as it was.
#include <gtest/gtest.h>

#include <set>

#include "window/support/program.hpp"

namespace vv::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Every path under `folder`, relative to it.
std::set<std::string> contents(const fs::path& folder) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    paths.insert(entry.path().lexically_relative(folder).string());
  return paths;
}

TEST(LocalTrialTest, ALauncherRunInADesktopSessionLeavesAFreshHomeAsItFoundIt) {
  TempDir user_home, trial;
  fs::create_directories(user_home.path() / ".local" / "share");
  fs::create_directories(user_home.path() / ".cache");
  const auto before = contents(user_home.path());

  // As a user's shell would start it: the user's home, no session of the tests around it.
  const fs::path script = fs::path(VOVIVEREVU_SOURCE_DIR) / "scripts" / "with-desktop";
  RunningProgram run(script, {"--home", trial.path().string(), launcher_binary().string()},
                     {{"HOME", user_home.path().string()},
                      {"VOVIVEREVU_IN_DESKTOP", ""},
                      {"XDG_DATA_HOME", ""},
                      {"XDG_CACHE_HOME", ""},
                      {"XDG_CONFIG_HOME", ""},
                      {"XDG_STATE_HOME", ""},
                      {"XDG_RUNTIME_DIR", ""},
                      {"VOVIVEREVU_TEST_CLOSE_AFTER_LOAD", "1"}});
  ASSERT_EQ(run.wait(90s), std::optional<int>(0)) << run.output() << run.error();

  EXPECT_EQ(contents(user_home.path()), before);
  const fs::path data = trial.path() / ".local" / "share";
  EXPECT_TRUE(fs::exists(data / kIdentifier / "logs" / "VovivereVU.log")) << run.error();
  EXPECT_TRUE(fs::exists(data / "keyrings" / "login.keyring"));
  // The run's runtime folder (the keyring's sockets) goes with it.
  for (const auto& entry : fs::directory_iterator(trial.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("runtime.")) << entry.path();
}

}  // namespace
}  // namespace vv::test

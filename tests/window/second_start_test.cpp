// Later starts of the program while one runs: they hand over and end, the first stays.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <thread>

#include "window/support/program.hpp"

namespace vv::test {
namespace {

using namespace std::chrono_literals;

// Starts the launcher once, then twice more in the same environment, and checks that each later
// start exits with zero while the first keeps running and logs this line once for it. The later
// starts run one after another, so the number of these lines in the first program's output should
// equal the number of later starts so far.
constexpr const char* kRecord =
    "[redovuravi_zez][INFO] Another instance of the launcher is already running.";

// Counts matches that do not overlap, since each search resumes after the previous match: "aa"
// occurs once in "aaa". The part must not be empty, or the search would never advance.
int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

TEST(SecondStart, HandsOverExitsWithZeroAndTheFirstRecordsEachLaterStart) {
  TempDir home;
  std::filesystem::create_directories(home.path() / "runtime");
  const Environment environment{{"XDG_DATA_HOME", (home.path() / "data").string()},
                                {"XDG_CACHE_HOME", (home.path() / "cache").string()},
                                {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                                {"XDG_RUNTIME_DIR", (home.path() / "runtime").string()}};
  RunningProgram first(launcher_binary(), {}, environment);
  // Waits up to about a minute, 600 rounds of 100 ms, and gives up at once if the program ends.
  for (int i = 0; i < 600 && first.output().find("Launcher setup complete") == std::string::npos;
       ++i) {
    std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(first.wait(0ms)) << "the first start ended: " << first.error();
  }
  ASSERT_NE(first.output().find("Launcher setup complete"), std::string::npos) << first.output();

  struct stat folder {};
  ASSERT_EQ(::stat((home.path() / "runtime" / kIdentifier).c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);

  for (int start = 1; start <= 2; ++start) {
    RunningProgram later(launcher_binary(), {"--some", "argument"}, environment);
    ASSERT_EQ(later.wait(30s), std::optional<int>(0)) << later.error();
    EXPECT_EQ(later.output().find("Setting up launcher"), std::string::npos) << later.output();
    // It handed over before setting anything up: no log of its own, no record in the first's.
    EXPECT_EQ(later.output().find("Starting launcher"), std::string::npos) << later.output();
    // The first program's line may appear after the later one has exited, so allow about five
    // seconds for it. The exact comparison that follows also catches a line written twice.
    for (int i = 0; i < 50 && count_of(first.output(), kRecord) < start; ++i)
      std::this_thread::sleep_for(100ms);
    EXPECT_EQ(count_of(first.output(), kRecord), start) << first.output();
  }
  EXPECT_FALSE(first.wait(0ms)) << "the first start ended: " << first.error();
  const std::string log = read_file(home.path() / "data" / kIdentifier / "logs" / "VovivereVU.log");
  // The later starts were given the same data folder, so one that got as far as logging there
  // would raise this count above 1.
  EXPECT_EQ(count_of(log, "Starting launcher"), 1) << log;
}

}  // namespace
}  // namespace vv::test

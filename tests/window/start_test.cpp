// The program started directly: its records, its exit codes and its window as X sees it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <thread>

#include "window/support/program.hpp"

namespace vv::test {
namespace {

using namespace std::chrono_literals;

class StartTest : public ::testing::Test {
 protected:
  Environment environment(Environment extra = {}) {
    std::filesystem::create_directories(home.path() / "runtime");
    Environment env{{"XDG_DATA_HOME", (home.path() / "data").string()},
                    {"XDG_CACHE_HOME", (home.path() / "cache").string()},
                    {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                    {"XDG_RUNTIME_DIR", (home.path() / "runtime").string()}};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  }
  std::string log_text() const {
    return read_file(home.path() / "data" / kIdentifier / "logs" / "VovivereVU.log");
  }
  TempDir home;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The messages of the records under the start-up's target, in order.
std::vector<std::string> startup_messages(const std::string& text) {
  std::vector<std::string> messages;
  const std::string marker = "[redovuravi_zez][INFO] ";
  for (const std::string& line : lines_of(text)) {
    if (const auto at = line.find(marker); at != std::string::npos)
      messages.push_back(line.substr(at + marker.size()));
  }
  return messages;
}

TEST_F(StartTest, OneStartRecordsItsStepsInOrderAndClosingTheWindowExitsWithZero) {
  RunningProgram launcher(launcher_binary(), {},
                          environment({{"VOVIVEREVU_TEST_CLOSE_AFTER_LOAD", "1"}}));
  ASSERT_EQ(launcher.wait(60s), std::optional<int>(0)) << launcher.error();

  const std::vector<std::string> expected{"Starting launcher", "Setting up launcher",
                                          "Launcher setup complete"};
  for (const std::string& text : {log_text(), launcher.output()}) {
    const auto messages = startup_messages(text);
    ASSERT_GE(messages.size(), 3u) << text;
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 3), expected);
  }
  // Every line of the file is one record in the one form, in UTC.
  const std::regex record(
      R"(^\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[[^\]\[]+\]\[(INFO|WARN|ERROR)\] .*$)");
  for (const std::string& line : lines_of(log_text()))
    EXPECT_TRUE(std::regex_match(line, record)) << line;
}

TEST_F(StartTest, AnExitRequestFromAWorkerEndsTheProgramWithItsCode) {
  RunningProgram launcher(launcher_binary(), {},
                          environment({{"VOVIVEREVU_TEST_EXIT_AFTER_LOAD", "1"}}));
  ASSERT_EQ(launcher.wait(60s), std::optional<int>(1)) << launcher.error();
  EXPECT_EQ(startup_messages(log_text()).back(), "Launcher setup complete");
}

TEST_F(StartTest, ATerminationRequestEndsTheProgramLikeClosingTheWindow) {
  RunningProgram launcher(launcher_binary(), {}, environment());
  for (int i = 0; i < 300 && startup_messages(log_text()).size() < 3; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(startup_messages(log_text()).size(), 3u) << launcher.error();
  kill(launcher.pid(), SIGTERM);
  EXPECT_EQ(launcher.wait(30s), std::optional<int>(0));
}

TEST_F(StartTest, AContextThatCannotBeBuiltEndsTheProgramWith101) {
  RunningProgram launcher(launcher_binary(), {},
                          environment({{"VOVIVEREVU_TEST_CONTEXT_FAILURE", "1"}}));
  ASSERT_EQ(launcher.wait(30s), std::optional<int>(101));
  const auto errors = lines_of(launcher.error());
  ASSERT_EQ(errors.size(), 1u) << launcher.error();
  EXPECT_NE(errors[0].find("context failed during its creation"), std::string::npos) << errors[0];
  EXPECT_EQ(startup_messages(log_text()), std::vector<std::string>{"Starting launcher"});
}

// The data folder, the log and the page's web data are for their owner only, whatever the umask;
// a data folder of another user is refused and left as it is.
TEST_F(StartTest, TheDataFolderIsItsOwnersOnlyAndAnotherUsersIsRefused) {
  const mode_t umask_before = ::umask(022);
  RunningProgram launcher(launcher_binary(), {},
                          environment({{"VOVIVEREVU_TEST_CLOSE_AFTER_LOAD", "1"}}));
  const auto code = launcher.wait(60s);
  ::umask(umask_before);
  ASSERT_EQ(code, std::optional<int>(0)) << launcher.error();
  const auto folder = home.path() / "data" / kIdentifier;
  const auto mode = [](const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  };
  EXPECT_EQ(mode(folder), 0700u);
  EXPECT_EQ(mode(folder / "logs"), 0700u);
  EXPECT_EQ(mode(folder / "logs" / "VovivereVU.log"), 0600u);
  EXPECT_EQ(mode(folder / "webview"), 0700u);
  EXPECT_EQ(mode(folder / "webview-cache"), 0700u);

  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  TempDir other;
  const auto taken = other.path() / kIdentifier;
  std::filesystem::create_directories(taken);
  ::chmod(taken.c_str(), 0777);
  ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0);
  Environment env = environment();
  env.push_back({"XDG_DATA_HOME", other.path().string()});
  RunningProgram refused(launcher_binary(), {}, env);
  ASSERT_EQ(refused.wait(30s), std::optional<int>(101));
  EXPECT_EQ(refused.error(), "error while running the application: the data folder cannot be used: " +
                                 taken.string() + " belongs to another user\n");
  EXPECT_TRUE(std::filesystem::is_empty(taken)) << "nothing was written into it";
}

// A window property as xprop prints it ("" when the window has none).
std::string property(const std::string& window, const std::string& name) {
  return command_output({"/usr/bin/xprop", "-id", window, name});
}

// The id of the launcher's window with this title that belongs to process `pid` (other tests'
// launchers may share the display), or "".
std::string window_of(pid_t pid, const std::string& title) {
  std::istringstream tree(command_output({"/usr/bin/xwininfo", "-root", "-tree"}));
  for (std::string line; std::getline(tree, line);) {
    if (line.find("\"" + title + "\"") == std::string::npos) continue;
    std::istringstream fields(line);
    std::string id;
    fields >> id;
    if (property(id, "_NET_WM_PID").find("= " + std::to_string(pid)) != std::string::npos)
      return id;
  }
  return {};
}

TEST_F(StartTest, TheWindowOpensAt1024By768WithoutDecorationsWithItsTitleAndAnIcon) {
  RunningProgram launcher(launcher_binary(), {}, environment());
  const std::string title = "VovivereVU Launcher";
  std::string window, geometry;
  for (int i = 0; i < 300 && geometry.find("Map State: IsViewable") == std::string::npos; ++i) {
    std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(launcher.wait(0ms)) << "the launcher ended: " << launcher.error();
    if (window.empty()) window = window_of(launcher.pid(), title);
    if (!window.empty()) geometry = command_output({"/usr/bin/xwininfo", "-id", window});
  }
  ASSERT_NE(geometry.find("Map State: IsViewable"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Width: 1024\n"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Height: 768\n"), std::string::npos) << geometry;
  // A 32-bit visual: where the page paints nothing, what lies behind shows through.
  EXPECT_NE(geometry.find("Depth: 32\n"), std::string::npos) << geometry;

  // Motif hints: flags 0x2 (decorations given), decorations 0 (none).
  EXPECT_NE(property(window, "_MOTIF_WM_HINTS").find("= 0x2, 0x0, 0x0"), std::string::npos);
  EXPECT_NE(property(window, "_NET_WM_NAME").find("\"VovivereVU Launcher\""), std::string::npos);
  EXPECT_NE(property(window, "WM_NORMAL_HINTS").find("minimum size: 1024 by 768"),
            std::string::npos);
  // Without a window manager GTK hands the icon over as a pixmap in the hints.
  EXPECT_NE(property(window, "WM_HINTS").find("bitmap id # to use for icon"), std::string::npos);
}

}  // namespace
}  // namespace vv::test

/*
 * Tests the guard that lets one launcher at a time own a folder. The first acquire returns an
 * instance; while it lives, a later acquire on the same folder passes its arguments and working
 * directory to the first one's handler and returns nothing. The tests therefore keep the first
 * instance in a variable and watch the handler through Received, a recording app or the log. They
 * cover starts in one process and from a forked child, release, inherited descriptors, folder
 * permissions and the choice of the folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "lib/base/identity.hpp"
#include "lib/startup/single_instance.hpp"
#include "support/recording_app.hpp"
#include "support/recording_log.hpp"
#include "support/samples.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

struct HandOver {
  std::vector<std::string> arguments;
  std::string working_dir;
};

// What the first instance's handler got, one entry per later start.
struct Received {
  // Guards hand_overs between the handler and the reading test, so nothing here depends on which
  // thread runs the handler.
  std::mutex mutex;
  std::vector<HandOver> hand_overs;

  // The handler keeps a pointer to this object, so a Received has to be declared before the
  // instance that uses it and so outlive it.
  SecondInstanceHandler handler() {
    return [this](std::vector<std::string> arguments, std::string working_dir) {
      std::lock_guard lock(mutex);
      hand_overs.push_back({std::move(arguments), std::move(working_dir)});
    };
  }
  // Returns a copy made under the lock, so the caller can read it while further hand-overs arrive.
  std::vector<HandOver> all() {
    std::lock_guard lock(mutex);
    return hand_overs;
  }
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  // Does not exist at the start of a test: acquire creates it unless the test did so before.
  fs::path folder() const { return dir.path() / kIdentifier; }
  tarnwick::testing::TempDir dir;
};

TEST_F(SingleInstanceTest, ALaterStartHandsOverAndTheFirstKeepsRunning) {
  Received received;
  auto first = SingleInstance::acquire(folder(), {"first"}, "/", received.handler());
  ASSERT_TRUE(first);
  struct stat info {};
  ASSERT_EQ(::stat(folder().c_str(), &info), 0);
  // The mask drops the file type bits and keeps all permission bits, so setuid, setgid or sticky
  // would fail the comparison too.
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  // An empty argument, one with a space and one outside ASCII must each arrive as one unchanged
  // entry.
  const std::vector<std::string> arguments = {"--flag", "", "with space", "é"};
  // The handler given by the later start must not run; only the first instance's handler may.
  EXPECT_FALSE(SingleInstance::acquire(folder(), arguments, "/some/where", [](auto, auto) { FAIL(); }));
  // The later start returns only once the handler has run.
  ASSERT_EQ(received.all().size(), 1u);
  EXPECT_EQ(received.all()[0].arguments, arguments);
  EXPECT_EQ(received.all()[0].working_dir, "/some/where");

  // A hand-over also works with no arguments at all and without a handler, since the later start
  // never needs its own.
  EXPECT_FALSE(SingleInstance::acquire(folder(), {}, "/", {}));
  EXPECT_EQ(received.all().size(), 2u);
}

TEST_F(SingleInstanceTest, ALaterProcessExitsWithZeroAfterTheHandOver) {
  // The log is shared by the whole test process, so records of earlier tests have to go first.
  vv::testing::RecordingLog::get().clear();
  testing::RecordingApp app;
  auto first = SingleInstance::acquire(folder(), {}, "/", [&](auto arguments, auto working_dir) {
    focus_main_window_on_second_instance(app, arguments, working_dir);
  });
  ASSERT_TRUE(first);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child holds a copy of the first instance. _exit ends it without running destructors or
    // the test framework's own exit steps, and code 3 marks a child that wrongly became the first.
    auto later = SingleInstance::acquire(folder(), {"--anything"}, "/tmp", {});
    ::_exit(later ? 3 : 0);
  }
  int status = 0;
  // Once the child has ended, the hand-over is complete, so the log and the window calls can be
  // read without further waiting.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_THAT(vv::testing::RecordingLog::get().records_for(vv::log::kMain),
              ElementsAre(vv::testing::LogRecord{std::string(vv::log::kMain), "INFO",
                                                 "Another instance of the launcher is already running."}));
  // Focused, not shown: a hidden window stays hidden.
  EXPECT_THAT(app.recording_window("main")->calls(), ElementsAre("set_focus"));
}

TEST_F(SingleInstanceTest, TheLockIsReleasedWithTheInstanceAndAStaleSocketDoesNotMatter) {
  Received received;
  fs::create_directories(folder());
  // An ordinary file sits where a socket left by an earlier run would be; acquire has to cope with
  // it.
  std::ofstream(folder() / "socket") << "left by an earlier run";
  {
    auto first = SingleInstance::acquire(folder(), {}, "/", received.handler());
    ASSERT_TRUE(first);
  }
  auto again = SingleInstance::acquire(folder(), {}, "/", received.handler());
  EXPECT_TRUE(again);
  // The handler list ends with one entry, so this start reached the new instance, and the two
  // successful ones before it handed over nothing.
  EXPECT_FALSE(SingleInstance::acquire(folder(), {"x"}, "/", {}));
  EXPECT_EQ(received.all().size(), 1u);
}

TEST_F(SingleInstanceTest, ProgramsStartedByTheLauncherHoldNoneOfItsDescriptors) {
  auto first = SingleInstance::acquire(folder(), {}, "/", [](auto, auto) {});
  ASSERT_TRUE(first);
  // A shell started without closing descriptors lists what it inherited.
  FILE* pipe = ::popen("for f in /proc/$$/fd/*; do readlink \"$f\"; done", "r");
  ASSERT_TRUE(pipe);
  std::string listing;
  // A line longer than the buffer arrives in several pieces, which are simply joined.
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) listing += buffer;
  ::pclose(pipe);
  // A descriptor open on a file in the folder would be listed with that file's path.
  EXPECT_EQ(listing.find(folder().string()), std::string::npos) << listing;
}

TEST_F(SingleInstanceTest, AFolderThatIsNotPrivateIsTightenedAndALinkIsRefused) {
  fs::create_directories(folder());
  ::chmod(folder().c_str(), 0777);
  // The returned instance is destroyed at the end of this statement; the tightened permissions
  // stay and are checked below.
  EXPECT_TRUE(SingleInstance::acquire(folder(), {}, "/", [](auto, auto) {}));
  struct stat info {};
  ASSERT_EQ(::stat(folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  // A link in its place is not used: the launcher starts, unguarded, and leaves the target alone.
  const fs::path target = dir.path() / "elsewhere";
  fs::create_directories(target);
  const fs::path link = dir.path() / "linked";
  fs::create_directory_symlink(target, link);
  auto unguarded = SingleInstance::acquire(link, {}, "/", [](auto, auto) {});
  EXPECT_TRUE(unguarded);
  EXPECT_TRUE(fs::is_empty(target));
}

TEST(SingleInstanceFolder, IsUnderTheRuntimeFolderWhenThereIsOne) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copies the value because setenv may invalidate the pointer from getenv. Afterwards saved only
  // tells whether the variable was set.
  const std::string restore = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
  EXPECT_EQ(single_instance_folder(), fs::path("/run/user/1234") / kIdentifier);
  ::setenv("XDG_RUNTIME_DIR", "relative", 1);
  // A relative value counts as none. The fallback adds the user id, as in -1000 for user 1000,
  // because /tmp is shared by all users.
  EXPECT_EQ(single_instance_folder(), fs::path("/tmp") / (std::string(kIdentifier) + "-" + std::to_string(::getuid())));
  if (saved) ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace vv

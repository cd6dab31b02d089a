/*
 * Runs real `/bin/sh` scripts and broken start requests through `run_capturing` and `start_child`,
 * and checks what comes back. `run_capturing` is used where the whole result matters: exit code
 * and both streams. `start_child` is used where the test needs the live handle, to poll, wait,
 * kill, drop it or read its pipe. Death by a signal is expected as 128 plus the signal number
 * throughout. Tests that depend on timing poll for a bounded time, so a broken child fails the
 * test instead of hanging it.
 */
#include "util/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/samples.hpp"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The word after the script becomes `$0`, so the caller's arguments start at `$1`. Without it the
// first argument would be taken as the shell's name and be missing from `"$@"`.
ChildSpec shell(std::string script, std::vector<std::string> arguments = {}) {
  ChildSpec request{.program = "/bin/sh", .arguments = {"-c", std::move(script), "sh"}};
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  return request;
}

// Signal 0 delivers nothing and only checks that the pid can be signalled. A dead child that has
// not been reaped still counts as existing, so false here means its exit status was collected too.
bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0; }

TEST(ChildProcessTest, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  const std::vector<std::string> arguments{"two words", "\"quoted\"", "it's", "$HOME", "*", "Grüße ☃", "", "a;b|c"};
  // `printf` repeats its format for each argument, giving one line per argument. A split, expanded
  // or dropped argument would change the lines; the empty one must show up as a blank line.
  auto ran = run_capturing(shell("printf '%s\\n' \"$@\"", arguments));
  ASSERT_TRUE(ran) << ran.error().debug();
  EXPECT_EQ(ran->exit_code, 0);
  EXPECT_EQ(ran->output, "two words\n\"quoted\"\nit's\n$HOME\n*\nGrüße ☃\n\na;b|c\n");
  EXPECT_EQ(ran->error, "");
}

TEST(ChildProcessTest, CapturesBothStreamsAndTheExitCode) {
  // `$$` is the shell itself, so the child dies by the signal: 128 + 15 = 143 for SIGTERM, 128 + 9
  // = 137 for SIGKILL. 255 is the largest status a normal exit can report.
  const struct {
    std::string script;
    int code;
    std::string output, error;
  } cases[] = {
      {"echo out; echo err >&2; exit 3", 3, "out\n", "err\n"},
      {"printf 'x'", 0, "x", ""},
      {"exit 255", 255, "", ""},
      {"kill -TERM $$", 128 + SIGTERM, "", ""},
      {"kill -KILL $$", 128 + SIGKILL, "", ""},
      {"read line; echo \"[$line]\"", 0, "[]\n", ""},  // standard input is /dev/null
  };
  for (const auto& c : cases) {
    auto ran = run_capturing(shell(c.script));
    ASSERT_TRUE(ran) << c.script << ": " << ran.error().debug();
    EXPECT_EQ(ran->exit_code, c.code) << c.script;
    EXPECT_EQ(ran->output, c.output) << c.script;
    EXPECT_EQ(ran->error, c.error) << c.script;
  }
}

TEST(ChildProcessTest, BothStreamsAreDrainedTogether) {
  // Far more than a pipe holds, on standard error first: reading one stream after the other stalls.
  auto ran = run_capturing(shell("head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero; echo done"));
  ASSERT_TRUE(ran) << ran.error().debug();
  EXPECT_EQ(ran->exit_code, 0);
  EXPECT_EQ(ran->error.size(), 3000000u);
  // 2000000 zero bytes plus the five of "done" and its newline.
  EXPECT_EQ(ran->output.size(), 2000005u);
}

TEST(ChildProcessTest, StartFailuresAreIoErrors) {
  testing::TempDir dir;
  // A file made through a stream has no execute permission, which is what makes the start fail
  // with EACCES.
  const auto not_executable = dir.path() / "plain.txt";
  { std::ofstream(not_executable) << "text"; }
  // The explicit length 3 keeps the zero byte inside the argument. As a C string it would end
  // after "a", so the request has to be refused with EINVAL rather than started with a shortened
  // argument.
  const struct {
    ChildSpec request;
    int error;
  } cases[] = {
      {ChildSpec{.program = dir.path() / "missing"}, ENOENT},
      {ChildSpec{.program = not_executable}, EACCES},
      {ChildSpec{.program = "/bin/sh", .working_dir = dir.path() / "no-such-folder"}, ENOENT},
      {ChildSpec{.program = "/bin/sh", .arguments = {std::string("a\0b", 3)}}, EINVAL},
  };
  for (const auto& c : cases) {
    auto started = start_child(c.request);
    ASSERT_FALSE(started) << c.request.program;
    EXPECT_EQ(started.error().kind(), TarnwickError::Kind::IO);
    // The pointer is checked with ASSERT because the next line reads through it.
    ASSERT_NE(started.error().io_error(), nullptr);
    EXPECT_EQ(started.error().io_error()->code.value(), c.error) << c.request.program;
  }
}

TEST(ChildProcessTest, RunsInItsWorkingFolderWithOnlyTheStandardDescriptors) {
  testing::TempDir dir;
  // A descriptor opened without close-on-exec, as a library might.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  const auto fd = std::to_string(leaked);
  // `pwd -P` prints the path with symbolic links resolved, hence the canonical path in the
  // expectation. The loop looks up the shell's own descriptors under `/proc/$$/fd`; the closing
  // `true` keeps a failed last check from becoming the script's exit status.
  auto request = shell("pwd -P; for fd in 0 1 2 " + fd + "; do [ -e /proc/$$/fd/$fd ] && echo open $fd; done; true");
  request.working_dir = dir.path();
  auto ran = run_capturing(request);
  ::close(leaked);
  ASSERT_TRUE(ran) << ran.error().debug();
  EXPECT_EQ(ran->output, fs::canonical(dir.path()).string() + "\nopen 0\nopen 1\nopen 2\n");
}

TEST(ChildProcessTest, HandleChecksWaitsAndKills) {
  // `exec` turns the shell into `sleep`, so the kill hits the sleeping process itself and leaves
  // no grandchild behind.
  auto started = start_child(shell("exec sleep 60"));
  ASSERT_TRUE(started) << started.error().debug();
  auto& child = started->process;
  auto running = child.try_wait();
  ASSERT_TRUE(running);
  // An empty optional means still running, which is distinct from a failed check.
  EXPECT_EQ(*running, std::nullopt);

  // A wait in another thread ends when the child is killed.
  std::thread waiter([&] {
    auto code = child.wait();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 128 + SIGKILL);
  });
  // Gives the other thread time to be blocked in `wait` before the kill.
  std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(child.kill());
  waiter.join();

  // The exit code stays readable after the waiter has collected it, by `try_wait` and `wait`
  // alike.
  auto ended = child.try_wait();
  ASSERT_TRUE(ended);
  EXPECT_EQ(*ended, 128 + SIGKILL);
  EXPECT_TRUE(child.kill());  // nothing to stop any more
  EXPECT_EQ(child.wait(), 128 + SIGKILL);
}

TEST(ChildProcessTest, TryWaitSeesTheExitWithoutBlocking) {
  auto started = start_child(shell("exit 7"));
  ASSERT_TRUE(started);
  std::optional<int> code;
  // At most 500 polls 10 ms apart, about five seconds; the loop ends as soon as a code appears.
  for (int i = 0; i < 500 && !code; ++i) {
    auto checked = started->process.try_wait();
    ASSERT_TRUE(checked);
    code = *checked;
    if (!code) std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(code, 7);
}

TEST(ChildProcessTest, DroppingTheHandleLeavesTheChildRunningAndReapsItLater) {
  pid_t pid = 0;
  {
    auto started = start_child(shell("exec sleep 60"));
    ASSERT_TRUE(started);
    // The pid is copied out because the handle is destroyed at the end of this block.
    pid = started->process.pid();
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(process_exists(pid));
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // Reaped in the background: the pid disappears instead of staying a zombie.
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = !process_exists(pid);
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone);
}

TEST(ChildProcessTest, PipedOutputAndNullStreams) {
  auto started = start_child(ChildSpec{.program = "/bin/sh",
                                       .arguments = {"-c", "echo visible; echo hidden >&2"},
                                       .output = ChildStream::Pipe,
                                       .error = ChildStream::Null});
  ASSERT_TRUE(started);
  ASSERT_TRUE(started->output);
  EXPECT_FALSE(started->error);
  std::string text;
  char buffer[256];
  // Reads until end of file, which comes once every write end of the pipe is closed. `read` adds
  // no terminator, so the count `n` decides how much is appended.
  for (ssize_t n; (n = ::read(started->output.get(), buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  EXPECT_EQ(text, "visible\n");
  EXPECT_EQ(started->process.wait(), 0);
  // The launcher's copy of a pipe is close-on-exec.
  EXPECT_NE(::fcntl(started->output.get(), F_GETFD) & FD_CLOEXEC, 0);
}

}  // namespace
}  // namespace tarnwick

#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "error.hpp"
#include "util/unique_fd.hpp"

namespace tarnwick {

// What one of a child's standard streams is connected to.
enum class ChildStream {
  Inherit,  // the launcher's own
  Pipe,     // a new pipe whose reading end the launcher gets (output streams only)
  Null,     // /dev/null
};

// A program started directly from an argument vector: no shell, no search of PATH.
struct ChildSpec {
  std::filesystem::path program;
  std::vector<std::string> arguments{};                // after the program's own name
  std::optional<std::filesystem::path> working_dir{};  // the launcher's when absent
  ChildStream input = ChildStream::Inherit;            // Inherit or Null
  ChildStream output = ChildStream::Inherit;
  ChildStream error = ChildStream::Inherit;
};

// A started child process. Its methods may be called from several threads at once. Dropping the
// handle neither stops nor waits for the child; a child that has not been waited for is reaped
// in the background once it ends.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid);
  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ~ChildProcess();

  pid_t pid() const;
  // The exit code once the child has ended, without waiting; nullopt while it runs. A child
  // ended by a signal reports 128 + the signal's number.
  Result<std::optional<int>> try_wait();
  // Waits for the child to end and gives its exit code (as `try_wait`).
  Result<int> wait();
  // Stops the child at once (SIGKILL); does nothing once it has ended.
  Result<> kill();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

struct StartedChild {
  ChildProcess process;
  UniqueFd output;  // reading end of the standard output pipe, when piped
  UniqueFd error;   // reading end of the standard error pipe, when piped
};

// Starts the program. Every descriptor of the launcher other than the three standard streams is
// closed in the child, and signal handling starts from the defaults. `IO` with the system's
// error when it cannot be started (missing or not executable program, missing working folder,
// an argument holding a NUL byte).
Result<StartedChild> start_child(const ChildSpec& request);

struct ChildOutput {
  int exit_code = 0;
  std::string output;  // the standard output's bytes
  std::string error;   // the standard error's bytes
};

// Runs the program with its standard input on /dev/null and both output streams captured, read
// together to their end (so a child that fills one pipe cannot stall), and waits for its exit.
// `IO` when it cannot be started, read or waited for. A child still running `time_limit` after
// its start is killed and waited for: `Timeout`; likewise at a request of `stop`:
// Fail(kStoppedOnRequest).
Result<ChildOutput> run_capturing(ChildSpec request,
                                  std::chrono::milliseconds time_limit = std::chrono::milliseconds::max(),
                                  std::stop_token stop = {});

}  // namespace tarnwick

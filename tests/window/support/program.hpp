#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/base/identity.hpp"
#include "support/samples.hpp"

namespace vv::test {

using Environment = std::vector<std::pair<std::string, std::string>>;

// The launcher built for the tests (with automation), and the folder its page was built from.
std::filesystem::path launcher_binary();
std::filesystem::path embedded_page_dir();
// Where tests leave files worth looking at (screenshots); created on demand.
std::filesystem::path test_output_dir();

// A fresh folder under the system's temporary folder, removed with its content at the end.
using TempDir = tarnwick::testing::TempDir;

// A started program with its standard input on /dev/null and its output streams in files.
class RunningProgram {
 public:
  RunningProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const Environment& env);
  ~RunningProgram();  // kills it if it still runs
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // The exit code (128 + signal for a signal), or nullopt when it still runs after `within`.
  std::optional<int> wait(std::chrono::milliseconds within);
  void kill_now();
  std::string output() const;
  std::string error() const;
  pid_t pid() const { return pid_; }

 private:
  TempDir streams_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// Reads a whole file ("" when it cannot be read).
std::string read_file(const std::filesystem::path& path);

// Runs a program and gives its standard output (for xwininfo, xprop).
std::string command_output(const std::vector<std::string>& command);

// The live processes below this one (children, their children...) whose program is named
// `name` ("WebKitWebProcess").
std::vector<pid_t> descendant_processes(const std::string& name);

// A process's private memory in bytes ("Anonymous" of /proc/PID/smaps_rollup), or nullopt when
// it cannot be read.
std::optional<std::size_t> private_memory(pid_t pid);

}  // namespace vv::test

/*
 * Starts programs for the window tests and inspects running processes through /proc.
 * RunningProgram forks a child into a process group of its own and sends its output to files in a
 * temporary folder; wait() polls for its end and kill_now() ends the whole group. Both store the
 * result in exit_code_, and once that is set neither touches the process again, since its pid may
 * by then belong to another. command_output() puts these steps together, while
 * descendant_processes() and private_memory() parse what read_file() returns from /proc.
 */
#include "window/support/program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

namespace vv::test {

using namespace std::chrono_literals;

std::filesystem::path launcher_binary() { return VOVIVEREVU_BINARY; }
std::filesystem::path embedded_page_dir() { return VOVIVEREVU_PAGE_DIR; }

std::filesystem::path test_output_dir() {
  const std::filesystem::path dir = VOVIVEREVU_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(dir);
  return dir;
}

RunningProgram::RunningProgram(const std::filesystem::path& program,
                               const std::vector<std::string>& args, const Environment& env) {
  const std::string out = (streams_.path() / "stdout").string();
  const std::string err = (streams_.path() / "stderr").string();
  std::vector<std::string> argv_storage{program.string()};
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argv_storage, so it must be complete first: a later insertion could
  // move the strings.
  for (std::string& arg : argv_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    // The child leads a new group whose id is its pid; kill_now() signals that group through
    // -pid_.
    setpgid(0, 0);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    const int in = open("/dev/null", O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the parent, and wait() then reports 127.
    _exit(127);
  }
}

RunningProgram::~RunningProgram() {
  if (!exit_code_) kill_now();
}

std::optional<int> RunningProgram::wait(std::chrono::milliseconds within) {
  if (exit_code_ || pid_ <= 0) return exit_code_;
  const auto deadline = std::chrono::steady_clock::now() + within;
  // The check comes before the deadline test, so wait(0ms) still notices a program that has ended.
  // Exit code 3 gives 3, and death by SIGKILL (9) gives 137.
  do {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

void RunningProgram::kill_now() {
  if (exit_code_ || pid_ <= 0) return;
  kill(-pid_, SIGKILL);  // the program and the web engine's processes
  int status = 0;
  waitpid(pid_, &status, 0);
  exit_code_ = 128 + SIGKILL;
}

std::string RunningProgram::output() const { return read_file(streams_.path() / "stdout"); }
std::string RunningProgram::error() const { return read_file(streams_.path() / "stderr"); }

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string command_output(const std::vector<std::string>& command) {
  TempDir dir;
  RunningProgram program(command.front(),
                         std::vector<std::string>(command.begin() + 1, command.end()), {});
  // After 10 seconds the output written so far is returned, and the destructor kills the program.
  program.wait(10s);
  return program.output();
}

namespace {

// The parent of each live process, from /proc/<pid>/stat (its fields after the command name).
std::multimap<pid_t, pid_t> children_by_parent() {
  std::multimap<pid_t, pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string line = read_file(entry.path() / "stat");
    // The command name may itself contain spaces and parentheses, so the last one ends it: "12 (a)
    // b) S 7 ..." gives state S and parent 7. A process that has gone reads as "" and is skipped.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    if (!(fields >> state >> parent) || state == 'Z') continue;
    children.emplace(parent, static_cast<pid_t>(std::stoi(pid)));
  }
  return children;
}

}  // namespace

// Walks down from this process over one snapshot of /proc. Children that don't match are still
// followed, since a match may sit below them.
std::vector<pid_t> descendant_processes(const std::string& name) {
  const auto children = children_by_parent();
  std::vector<pid_t> found;
  std::vector<pid_t> pending{getpid()};
  while (!pending.empty()) {
    const pid_t parent = pending.back();
    pending.pop_back();
    for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
      const pid_t child = it->second;
      pending.push_back(child);
      const std::string command = read_file("/proc/" + std::to_string(child) + "/cmdline");
      // The arguments in cmdline are separated by NUL bytes; the first is the program.
      const std::string program = command.substr(0, command.find('\0'));
      if (std::filesystem::path(program).filename() == name) found.push_back(child);
    }
  }
  return found;
}

std::optional<std::size_t> private_memory(pid_t pid) {
  std::istringstream rollup(read_file("/proc/" + std::to_string(pid) + "/smaps_rollup"));
  for (std::string line; std::getline(rollup, line);) {
    std::istringstream fields(line);
    std::string name;
    std::size_t kib = 0;
    // The value is in kB, so "Anonymous: 2048 kB" gives 2097152. Lines whose second field is no
    // number fail the extraction and are passed over.
    if (fields >> name >> kib && name == "Anonymous:") return kib * 1024;
  }
  return std::nullopt;
}

}  // namespace vv::test

/*
 * Replaces the running process with a new start of its own file through execv, which keeps the
 * process id. The arguments are read back from /proc/self/cmdline, and the registered steps and
 * the log flush come first, since a successful execv runs no destructors or exit handlers.
 */
#include "lib/plugins/process/restart.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "lib/base/log.hpp"
#include "lib/plugins/process/program_path.hpp"

namespace vv {
namespace {

std::mutex preparations_mutex;
std::vector<std::function<void()>>& preparations() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

}  // namespace

void add_restart_preparation(std::function<void()> step) {
  std::lock_guard lock(preparations_mutex);
  preparations().push_back(std::move(step));
}

std::vector<std::string> program_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\0', start);
    arguments.push_back(text.substr(start, end - start));
    // Each argument ends with a NUL, so empty ones survive: "vv\0\0-x\0" gives "vv", "" and "-x",
    // and the name is then dropped.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

std::string restart_program(const std::function<void()>& before) {
  const auto& path = program_path();
  if (!path) return "the program's file is not known";
  const std::vector<std::string> arguments = program_arguments();
  if (before) before();
  {
    std::lock_guard lock(preparations_mutex);
    // The lock is held while the steps run, so a step that calls add_restart_preparation would
    // deadlock.
    for (const auto& step : preparations()) step();
  }
  log::flush();
  std::vector<char*> argv;
  std::string name = path->string();
  argv.push_back(name.data());
  // execv wants writable pointers, so these copies must stay alive and unmoved until the call.
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execv(name.c_str(), argv.data());
  return std::string("the program could not be restarted: ") + std::strerror(errno);
}

}  // namespace vv

#pragma once

// The yardstick of the download benches: `curl --parallel` fetching a list of URLs into a folder.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_figures.hpp"
#include "process_figures.hpp"

namespace bench {

// Whether the curl on the PATH knows --parallel.
inline bool curl_has_parallel() { return std::system("curl --parallel --parallel-max 2 --version >/dev/null 2>&1") == 0; }

struct CurlRun {
  double seconds = -1;  // negative when curl failed
  double processor_seconds = 0;
  double peak_mb = 0;  // its resident memory's peak, read while it runs
  // Its time and then a flush of its folder's file system, as durable as the launcher's files
  // are once its batch ends.
  double flushed_seconds = -1;
  // The whole machine's busy processor time from its start to the end of that flush.
  double machine_seconds = 0;
  // Processor time of `sha1sum` over the files it fetched, read from the cache right after.
  double sha1sum_seconds = -1;
  long connections = 0;        // TCP connections it opened
  long context_switches = 0;
};

// Processor seconds of `sha1sum` hashing every regular file below `folder`; negative when it fails.
inline double sha1sum_processor_seconds(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file()) files.push_back(it->path().string());
  }
  std::vector<char*> arguments{const_cast<char*>("sha1sum")};
  for (std::string& file : files) arguments.push_back(file.data());
  arguments.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execvp("sha1sum", arguments.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return ProcessorTime::seconds_of(usage);
}

// Fetches every URL into `folder` (by its path below `base_url`) with
// `curl --parallel --parallel-max parallel`, after a `sync` that is not timed.
inline CurlRun curl_fetch(const std::vector<std::string>& urls, const std::string& base_url,
                          const std::filesystem::path& folder, long parallel,
                          const std::filesystem::path& config_file) {
  {
    std::ofstream config(config_file);
    for (const std::string& url : urls) {
      config << "url = \"" << url << "\"\noutput = \"" << (folder / url.substr(base_url.size() + 1)).string() << "\"\n";
    }
  }
  const std::string parallel_text = std::to_string(parallel);
  const std::string config_text = config_file.string();
  const char* arguments[] = {"curl", "--parallel", "--parallel-immediate", "--parallel-max", parallel_text.c_str(),
                             "--silent", "--no-progress-meter", "--show-error", "--fail", "--create-dirs",
                             "--noproxy", "*", "--config", config_text.c_str(), nullptr};
  ::sync();  // nothing left dirty by the runs before
  CurlRun run;
  const double machine_before = machine_busy_seconds();
  const long connections_before = tcp_connections_opened();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return run;
  if (pid == 0) {
    ::execvp("curl", const_cast<char* const*>(arguments));
    ::_exit(127);
  }
  const std::string pid_text = std::to_string(pid);
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t ended = ::wait4(pid, &status, WNOHANG, &usage);
    if (ended == pid) break;
    if (ended < 0) return run;
    // The peak only grows: the last reading before the end is close to it. Before its exec the
    // child still has this process's memory.
    if (process_name(pid_text) == "curl") {
      if (const double peak = status_mb(pid_text, "VmHWM"); peak > run.peak_mb) run.peak_mb = peak;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double seconds = seconds_since(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "curl failed (%d)\n", status);
    return run;
  }
  run.seconds = seconds;
  run.connections = tcp_connections_opened() - connections_before;
  run.context_switches = context_switches(usage);
  if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    if (::syncfs(fd) == 0) run.flushed_seconds = seconds_since(start);
    ::close(fd);
  }
  run.machine_seconds = machine_busy_seconds() - machine_before;
  run.processor_seconds = ProcessorTime::seconds_of(usage);
  run.sha1sum_seconds = sha1sum_processor_seconds(folder);
  return run;
}

}  // namespace bench

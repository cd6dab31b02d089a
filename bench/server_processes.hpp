#pragma once

// The servers of the download benches in processes of their own: nginx, Node's static server or
// the bench's one-thread server serving a folder, or the bench program itself as a child, each
// on the same loopback port and, when asked, on processors of its own.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cpu_split.hpp"
#include "fault_plan.hpp"
#include "single_thread_server.hpp"

namespace bench {

// The mirror's server as the bench drives it.
class MirrorServer {
 public:
  virtual ~MirrorServer() = default;
  virtual void set_latency(std::chrono::milliseconds latency) = 0;
  virtual void clear_requests() = 0;
  // The paths of the requests since the last clear, in arrival order.
  virtual std::vector<std::string> request_paths() = 0;
  // Damages the next answer of the plan's files.
  virtual void arm(const FaultPlan& plan) = 0;
  // Processor seconds of the server when it runs in a process of its own, else 0.
  virtual double processor_seconds() = 0;
  // Context switches of the server's threads so far, when it runs in a process of its own.
  virtual long context_switches() { return 0; }
};

// Serves the files below `folder` on one thread on 127.0.0.1:`port`, driven over standard input
// and output as `ChildProcessServer` drives it: what a bench's child runs.
inline int serve_folder_on_one_thread(const std::string& folder, long port) {
  SingleThreadServer server;
  if (!server.listen(folder, static_cast<int>(port))) return 1;
  std::printf("ok\n");
  std::fflush(stdout);
  server.run(STDIN_FILENO, stdout);
  return 0;
}

// A server program serving a folder on 127.0.0.1:`port`, its requests logged by path to a file
// that `clear_requests` empties.
class FolderServerProcess final : public MirrorServer {
 public:
  // Runs `arguments` (the program first), on `cpus` when given, and waits until it answers on
  // `port`.
  bool start(const std::vector<std::string>& arguments, int port, std::filesystem::path log,
             const cpu_set_t* cpus) {
    log_ = std::move(log);
    std::ofstream{log_};
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      std::vector<char*> pointers;
      for (const std::string& argument : arguments) pointers.push_back(const_cast<char*>(argument.c_str()));
      pointers.push_back(nullptr);
      if (cpus && !hold_to(*cpus)) ::_exit(127);
      ::execv(pointers[0], pointers.data());
      ::_exit(127);
    }
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (std::system(("curl -s -o /dev/null --noproxy '*' http://127.0.0.1:" + std::to_string(port) + "/").c_str()) == 0) {
        clear_requests();
        return true;
      }
    }
    return false;
  }
  ~FolderServerProcess() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  void set_latency(std::chrono::milliseconds) override {}
  void clear_requests() override { std::filesystem::resize_file(log_, 0); }
  std::vector<std::string> request_paths() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last lines reach the log
    std::vector<std::string> paths;
    std::ifstream log(log_);
    for (std::string line; std::getline(log, line);) paths.push_back(line);
    return paths;
  }
  void arm(const FaultPlan&) override {}
  // Context switches of the program's threads and of those of the processes it started.
  long context_switches() override {
    long switches = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      pid_t parent = 0;
      ticks_of(name, &parent);
      if (name != std::to_string(pid_) && parent != pid_) continue;
      std::error_code error;
      for (const auto& task : std::filesystem::directory_iterator(entry.path() / "task", error)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
          if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:")) {
            switches += std::stol(line.substr(line.find(':') + 1));
          }
        }
      }
    }
    return switches;
  }
  // The program's processor time and that of the processes it started (nginx's workers).
  double processor_seconds() override {
    double seconds = ticks_of(std::to_string(pid_), nullptr);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      pid_t parent = 0;
      const double ticks = ticks_of(name, &parent);
      if (parent == pid_) seconds += ticks;
    }
    return seconds / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

 private:
  // User and system ticks of a process (/proc/<pid>/stat), and its parent; 0 once it is gone.
  static double ticks_of(const std::string& pid, pid_t* parent) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    const auto name_end = line.rfind(')');
    if (name_end == std::string::npos) return 0;
    std::istringstream fields(line.substr(name_end + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {  // field 3 is the state
      if (i == 4 && parent) *parent = static_cast<pid_t>(std::stol(field));
      if (i == 14) utime = std::stod(field);
      if (i == 15) {
        stime = std::stod(field);
        break;
      }
    }
    return utime + stime;
  }

  pid_t pid_ = -1;
  std::filesystem::path log_;
};

// nginx serving `folder` with four workers and sendfile.
inline bool start_nginx(FolderServerProcess& server, const std::string& program, const std::filesystem::path& folder, int port,
                 const std::filesystem::path& prefix, const cpu_set_t* cpus) {
  std::filesystem::create_directories(prefix);
  const std::filesystem::path log = prefix / "paths.log";
  std::ofstream(prefix / "nginx.conf")
      << (::getuid() == 0 ? "user root;\n" : "") << "daemon off;\nworker_processes 4;\npid " << (prefix / "nginx.pid").string()
      << ";\nerror_log " << (prefix / "error.log").string()
      << ";\nevents { worker_connections 1024; }\nhttp {\n  sendfile on;\n  tcp_nopush on;\n"
         "  keepalive_requests 100000;\n  log_format paths '$uri';\n  access_log "
      << log.string() << " paths;\n  types { }\n  default_type application/octet-stream;\n"
      << "  client_body_temp_path " << (prefix / "body").string() << ";\n  proxy_temp_path "
      << (prefix / "proxy").string() << ";\n  fastcgi_temp_path " << (prefix / "fastcgi").string()
      << ";\n  uwsgi_temp_path " << (prefix / "uwsgi").string() << ";\n  scgi_temp_path "
      << (prefix / "scgi").string() << ";\n  server {\n    listen 127.0.0.1:" << port << ";\n    root "
      << folder.string() << ";\n  }\n}\n";
  return server.start({program, "-p", prefix.string(), "-c", (prefix / "nginx.conf").string()}, port, log,
                      cpus);
}

// Node's own static server of a few lines: `http` with `fs.createReadStream`, one thread,
// files read asynchronously, keep-alive connections.
constexpr std::string_view kNodeServer = R"(
const http = require('http'), fs = require('fs'), path = require('path');
const [root, port, log] = process.argv.slice(2);
const paths = fs.createWriteStream(log, {flags: 'a'});
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(request.url.split('?')[0]);
  paths.write(name + '\n');
  const file = path.join(root, path.normalize(name));
  fs.stat(file, (error, status) => {
    if (error || !status.isFile()) { response.writeHead(404, {'Content-Length': 0}); return response.end(); }
    response.writeHead(200, {'Content-Type': 'application/octet-stream', 'Content-Length': status.size});
    fs.createReadStream(file).pipe(response);
  });
});
server.keepAliveTimeout = 30000;
server.listen(port, '127.0.0.1');
)";

inline bool start_node(FolderServerProcess& server, const std::string& program, const std::filesystem::path& folder, int port,
                const std::filesystem::path& prefix, const cpu_set_t* cpus) {
  std::filesystem::create_directories(prefix);
  std::ofstream(prefix / "server.js") << kNodeServer;
  return server.start({program, (prefix / "server.js").string(), folder.string(), std::to_string(port),
                       (prefix / "paths.log").string()},
                      port, prefix / "paths.log", cpus);
}

// The server in a child process: this program again, with --serve-port, driven over pipes.
class ChildProcessServer final : public MirrorServer {
 public:
  // Starts the child on `port` with the mirror's settings `arguments`, on `cpus` when given;
  // false when it fails.
  bool start(int port, const std::vector<std::string>& arguments, const cpu_set_t* cpus) {
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return false;
    std::vector<std::string> strings{"/proc/self/exe", "--serve-port=" + std::to_string(port)};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : strings) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      ::dup2(to_child[0], STDIN_FILENO);
      ::dup2(from_child[1], STDOUT_FILENO);
      ::close(to_child[0]);
      ::close(to_child[1]);
      ::close(from_child[0]);
      ::close(from_child[1]);
      if (cpus && !hold_to(*cpus)) ::_exit(127);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    to_ = ::fdopen(to_child[1], "w");
    from_ = ::fdopen(from_child[0], "r");
    return to_ && from_ && read_line() == "ok";
  }

  ~ChildProcessServer() override {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

  void set_latency(std::chrono::milliseconds latency) override {
    command("latency " + std::to_string(latency.count()));
  }
  void clear_requests() override { command("clear"); }
  std::vector<std::string> request_paths() override { return command("requests"); }
  void arm(const FaultPlan&) override { command("arm"); }  // the child makes the same plan
  double processor_seconds() override {
    const auto answer = command("cpu");
    return answer.empty() ? 0 : std::stod(answer[0]);
  }

 private:
  std::string read_line() {
    char* line = nullptr;
    std::size_t capacity = 0;
    const ssize_t length = ::getline(&line, &capacity, from_);
    std::string text = length > 0 ? std::string(line, static_cast<std::size_t>(length) - 1) : "";
    std::free(line);
    return text;
  }

  // The lines the child answered before its "ok"; for "requests", the paths after the count.
  std::vector<std::string> command(const std::string& line) {
    std::fprintf(to_, "%s\n", line.c_str());
    std::fflush(to_);
    std::vector<std::string> lines;
    for (std::string answer = read_line(); answer != "ok" && !answer.empty(); answer = read_line()) {
      lines.push_back(std::move(answer));
    }
    if (line == "requests" && !lines.empty()) lines.erase(lines.begin());
    return lines;
  }

  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

}  // namespace bench

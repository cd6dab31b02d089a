#pragma once

// Processor time and resident memory of this process and of the programs it starts.

#include <malloc.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace bench {

// Processor seconds of this process (the server's included, when it runs inside) and of its
// finished children.
struct ProcessorTime {
  double self = 0;
  double children = 0;

  static double seconds_of(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  static ProcessorTime now() {
    const auto seconds = [](int who) {
      rusage usage{};
      ::getrusage(who, &usage);
      return seconds_of(usage);
    };
    return {seconds(RUSAGE_SELF), seconds(RUSAGE_CHILDREN)};
  }
  ProcessorTime operator-(const ProcessorTime& other) const { return {self - other.self, children - other.children}; }
};

// Busy processor seconds of the whole machine so far (/proc/stat: user, nice, system, irq and
// softirq time of every processor). Taken around a run on an otherwise idle machine, it is what
// the run cost everywhere: the server's processes and the kernel's own threads, which write back
// the files of a program that does not flush them itself, included.
inline double machine_busy_seconds() {
  std::ifstream stat("/proc/stat");
  std::string cpu;
  unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0;
  stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq;
  return static_cast<double>(user + nice + system + irq + softirq) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The TCP connections opened so far in this network namespace (/proc/net/snmp, `ActiveOpens`):
// inside a namespace of the bench's own, the clients' connections to the server.
inline long tcp_connections_opened() {
  std::ifstream snmp("/proc/net/snmp");
  std::string names;
  for (std::string line; std::getline(snmp, line);) {
    if (!line.starts_with("Tcp:")) continue;
    if (names.empty()) {
      names = line;
      continue;
    }
    std::istringstream name_fields(names);
    std::istringstream value_fields(line);
    for (std::string name, value; name_fields >> name && value_fields >> value;) {
      if (name == "ActiveOpens") return std::stol(value);
    }
  }
  return 0;
}

// Context switches, voluntary and not, of a process's rusage.
inline long context_switches(const rusage& usage) { return usage.ru_nvcsw + usage.ru_nivcsw; }

inline long own_context_switches() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return context_switches(usage);
}

// The name of a running process (/proc/<pid>/comm); empty once it is gone.
inline std::string process_name(std::string_view pid) {
  std::ifstream comm("/proc/" + std::string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// A field of /proc/<pid>/status in MB ("VmRSS", "VmHWM"); 0 once the process is gone. A child's
// rusage is no help for its peak: it starts from the forking parent's.
inline double status_mb(std::string_view pid, std::string_view field) {
  std::ifstream status("/proc/" + std::string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      return std::stod(line.substr(field.size() + 1)) / 1024.0;  // given in kB
    }
  }
  return 0;
}

// The resident memory of this process from a start on: `start()` gives the heap's free memory
// back to the system (else a run would reuse pages already resident and show no growth) and sets
// the peak back to what it holds then (/proc/self/clear_refs); `peak()` is the largest since.
struct ResidentMemory {
  double at_start = 0;

  void start() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    at_start = status_mb("self", "VmRSS");
  }
  static double now() { return status_mb("self", "VmRSS"); }
  static double peak() { return status_mb("self", "VmHWM"); }
};

}  // namespace bench

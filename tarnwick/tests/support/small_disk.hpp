#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "error.hpp"

namespace tarnwick::testing {

// A small file system mounted at a folder in a mount namespace of the test process's own. Only
// root can make one: `mount` tells whether it could.
class SmallDisk {
 public:
  explicit SmallDisk(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Mounts an empty file system of `kib` KiB at the folder, in place of the one before. False
  // when the process may not.
  bool mount(std::size_t kib);
  // Makes the mounted file system read-only.
  bool make_read_only();

 private:
  void unmount();

  std::filesystem::path folder_;
  bool private_ = false;
  bool mounted_ = false;
};

// Runs `operation` on ever larger small disks at `folder`, 4 KiB more each time, until it
// succeeds or `max_kib` is reached; the errors of its failures, in order. Nothing when no small
// disk can be made.
std::optional<std::vector<TarnwickError>> failures_on_small_disks(const std::filesystem::path& folder,
                                                                 std::size_t max_kib,
                                                                 const std::function<Result<>()>& operation);

// What `failures` say about their paths: the first folders below `folder` of those that are I/O
// errors of `code` naming a path there, and the debug form of every other one.
struct NamedPaths {
  std::set<std::string> folders;
  std::vector<std::string> others;
};
NamedPaths paths_named(const std::vector<TarnwickError>& failures, const std::filesystem::path& folder,
                       std::errc code);

}  // namespace tarnwick::testing

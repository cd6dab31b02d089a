#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>

namespace vv {

// The files the user has picked in a dialog during this run, which the page may then read. Paths
// are compared after resolving links, "." and "..".
class PickedFiles {
 public:
  void admit(const std::filesystem::path& path);
  // The picked file that `path` names, links resolved; nothing when it names none.
  std::optional<std::filesystem::path> admitted(const std::filesystem::path& path) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> paths_;
};

}  // namespace vv

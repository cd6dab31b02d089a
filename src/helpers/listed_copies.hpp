#pragma once

#include <filesystem>
#include <string>
#include <unordered_set>

namespace vv {

// The files under a profile's mods folder that hold their listed content once the
// synchronisation has run: a listed file fetched and checked, or a target or ".ignored" twin
// whose digest equals the listed one. Switching optional mods keeps these over their twins.
class ListedCopies {
 public:
  void add(const std::filesystem::path& path) { paths_.insert(path.lexically_normal().native()); }
  bool holds(const std::filesystem::path& path) const {
    return paths_.contains(path.lexically_normal().native());
  }

 private:
  std::unordered_set<std::string> paths_;
};

}  // namespace vv

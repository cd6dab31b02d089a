/*
 * Decides which files survive the clean-up of a profile folder. The constructor reduces the
 * exclude prefixes to a sorted list without overlaps, and the lookup relies on that order to test
 * a single prefix per path.
 */
#include "helpers/keep_rules.hpp"

#include <algorithm>
#include <string_view>

namespace vv {
namespace {

// What the game writes for the player in its game folder.
struct PlayerFile {
  std::string_view path;
  bool folder;  // true: everything below it
};
constexpr PlayerFile kPlayerFiles[] = {
    {"saves", true},
    {"screenshots", true},
    {"options.txt", false},
    {"servers.dat", false},
};

bool is_player_file(std::string_view relative) {
  return std::any_of(std::begin(kPlayerFiles), std::end(kPlayerFiles), [&](const PlayerFile& file) {
    if (!file.folder) return relative == file.path;
    // The size test guards the index after it. "saves/w/level.dat" passes; "saves" itself and
    // "saves2/a" do not.
    return relative.size() > file.path.size() && relative.starts_with(file.path) &&
           relative[file.path.size()] == '/';
  });
}

}  // namespace

KeepRules::KeepRules(TextViewSet listed, std::vector<std::string> exclude)
    : listed_(std::move(listed)) {
  // Sorting puts a prefix ahead of the texts it begins: "logs", "config/a", "config" become
  // "config", "config/a", "logs", and "config/a" is then dropped.
  std::sort(exclude.begin(), exclude.end());
  for (auto& prefix : exclude) {
    // A prefix that an earlier one begins adds nothing.
    if (!prefixes_.empty() && prefix.starts_with(prefixes_.back())) continue;
    prefixes_.push_back(std::move(prefix));
  }
}

bool KeepRules::keeps(std::string_view relative) const {
  if (listed_.contains(relative)) return true;
  // For "configs/a" with "config" and "logs" this finds "logs", and the one before it, "config",
  // begins the path.
  const auto after = std::upper_bound(prefixes_.begin(), prefixes_.end(), relative);
  if (after != prefixes_.begin() && relative.starts_with(*std::prev(after))) return true;
  if (relative.starts_with("mods/") && relative.ends_with(".ignored")) return true;
  return is_player_file(relative);
}

}  // namespace vv

#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vv {

// A semantic version (MAJOR.MINOR.PATCH, an optional pre-release after "-" and build data after
// "+"), ordered by semantic versioning's precedence: build data does not count, and a
// pre-release comes before its release.
struct SemanticVersion {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release;

  // nullopt for text of another form; a leading "v" is accepted.
  static std::optional<SemanticVersion> parse(std::string_view text);

  std::strong_ordering operator<=>(const SemanticVersion& other) const;
  bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }
};

}  // namespace vv

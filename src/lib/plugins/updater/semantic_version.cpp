/*
 * Turns version text into a SemanticVersion and orders two of them. Parsing works from the outside
 * in: a leading "v" goes first, then build data, then the pre-release, until just the three core
 * numbers are left. Comparison relies on the form parsing enforces, above all on numeric
 * pre-release parts without leading zeros.
 */
#include "lib/plugins/updater/semantic_version.hpp"

#include <cctype>
#include <charconv>
#include <tuple>

namespace vv {
namespace {

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::optional<unsigned long long> number(std::string_view text) {
  // "0" passes but "01" does not; a number too large for the type fails in from_chars and is
  // refused as well.
  if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto end = text.find(separator, start);
    // Without a further separator, the oversized count makes substr take the rest. Empty parts are
    // kept, so "1..2" and "1.2.3-" are refused by the callers' checks.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool identifier(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  // Build data is cut off before the search for "-", because it may hold hyphens itself:
  // "1.0.0+a-b" has no pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    for (const auto part : split(text.substr(plus + 1), '.'))
      if (!identifier(part)) return std::nullopt;
    text = text.substr(0, plus);
  }
  SemanticVersion version;
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    for (const auto part : split(text.substr(dash + 1), '.')) {
      if (!identifier(part) || (all_digits(part) && part.size() > 1 && part[0] == '0')) return std::nullopt;
      version.pre_release.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  const auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
  if (auto order = std::tie(major, minor, patch) <=> std::tie(other.major, other.minor, other.patch); order != 0)
    return order;
  // false orders before true, so the side with a pre-release is the lower: 1.0.0-rc < 1.0.0.
  if (pre_release.empty() || other.pre_release.empty())
    return pre_release.empty() <=> other.pre_release.empty();
  for (std::size_t i = 0; i < pre_release.size() && i < other.pre_release.size(); ++i) {
    const std::string& a = pre_release[i];
    const std::string& b = other.pre_release[i];
    const bool a_number = all_digits(a), b_number = all_digits(b);
    std::strong_ordering order = std::strong_ordering::equal;
    // Digits stay text, so their length has no limit. Without leading zeros the longer one is the
    // larger: "9" < "10".
    if (a_number && b_number) order = a.size() != b.size() ? a.size() <=> b.size() : a <=> b;
    else if (a_number != b_number) order = a_number ? std::strong_ordering::less : std::strong_ordering::greater;
    else order = a <=> b;
    if (order != 0) return order;
  }
  // All shared parts are equal, so the longer list wins: alpha < alpha.1.
  return pre_release.size() <=> other.pre_release.size();
}

}  // namespace vv

/*
 * Turns path text into components that stay below a folder. Joining first tests whether a rooted
 * text already lies inside the folder and then keeps only what is below it; any other text is
 * reduced to its plain names. Both routes work on views into the caller's text, which must outlive
 * the component lists.
 */
#include "util/safe_path.hpp"

#include <system_error>
#include <vector>

namespace tarnwick {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view up_to_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Splits off a leading drive such as "C:" (empty when there is none).
std::string_view take_drive(std::string_view& text) {
  if (text.size() < 2 || !is_ascii_letter(text[0]) || text[1] != ':') return {};
  const auto drive = text.substr(0, 2);
  text.remove_prefix(2);
  return drive;
}

std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // The end of the text counts as a separator so that the last part is stored too. Empty parts
    // are skipped: "a//b/" gives "a" and "b".
    if (i == text.size() || is_separator(text[i])) {
      if (i > start) parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// For a rooted `text` that lies inside `folder`: the components of `text` below `folder`.
// Both sides are normalised ("." removed, ".." applied) before they are compared.
bool components_inside(const std::filesystem::path& folder, std::string_view text,
                       std::vector<std::string_view>& below) {
  const auto drive = take_drive(text);
  if (text.empty() || !is_separator(text.front())) return false;

  std::error_code error;
  const auto base = std::filesystem::absolute(folder, error).lexically_normal();
  // Where root_name is empty, as on POSIX, a text that had a drive never counts as inside.
  if (error || base.root_name().string() != drive) return false;

  std::vector<std::string_view> parts;
  for (std::string_view part : split(text)) {
    if (part == ".") continue;
    if (part != "..") {
      parts.push_back(part);
    } else if (!parts.empty()) {
      // At the root there is nothing to pop, so "/../a" is the same as "/a".
      parts.pop_back();
    }
  }

  std::size_t matched = 0;
  for (const auto& component : base.relative_path()) {
    const auto name = component.native();
    if (name.empty()) continue;  // the trailing separator of "a/b/"
    // Whole components are compared, so "/srv/data2" is not inside "/srv/data".
    if (matched == parts.size() || parts[matched] != name) return false;
    ++matched;
  }
  // With folder "/srv/data" and text "/srv/data/x/../y", the parts are srv, data, y; two match and
  // only "y" is left.
  below.assign(parts.begin() + static_cast<std::ptrdiff_t>(matched), parts.end());
  return true;
}

std::vector<std::string_view> plain_components(std::string_view text) {
  take_drive(text);
  std::vector<std::string_view> parts;
  for (std::string_view part : split(text)) {
    if (part != "." && part != "..") parts.push_back(part);
  }
  return parts;
}

}  // namespace

std::filesystem::path safe_relative_path(std::string_view text) {
  std::filesystem::path out;
  for (std::string_view part : plain_components(up_to_nul(text))) out /= std::filesystem::path(part);
  return out;
}

std::filesystem::path safe_join(const std::filesystem::path& folder, std::string_view text) {
  text = up_to_nul(text);
  std::vector<std::string_view> parts;
  // A failed test leaves the list untouched, and the text is then taken as relative: "/etc/x" ends
  // up as "etc/x" below the folder.
  if (!components_inside(folder, text, parts)) parts = plain_components(text);
  auto out = folder;
  for (std::string_view part : parts) out /= std::filesystem::path(part);
  return out;
}

}  // namespace tarnwick

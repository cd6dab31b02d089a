/*
 * Turns a maven coordinate into a repository path by cutting it at ":" and the last used part
 * again at "@". The pieces are views into the caller's text, while the returned path is a string
 * of its own.
 */
#include "minecraft/maven.hpp"

#include <vector>

namespace tarnwick {
namespace {

// Gives at least one piece, which is why `pieces[0]` below needs no check: "a::b" gives "a", ""
// and "b".
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// "name@ext@ignored" -> {"name", "ext"}; without "@" the extension is "jar".
std::pair<std::string_view, std::string_view> name_and_extension(std::string_view part) {
  const auto pieces = split(part, '@');
  return {pieces[0], pieces.size() > 1 ? pieces[1] : std::string_view("jar")};
}

}  // namespace

Result<std::string> maven_path_of(std::string_view coordinate) {
  const auto parts = split(coordinate, ':');
  if (parts.size() < 3) {
    return fail_with(TarnwickError::parse("Invalid artifact format: " + std::string(coordinate)));
  }
  std::string group(parts[0]);
  // Only the group's dots become folders; those in the artifact and version stay.
  for (char& c : group) {
    if (c == '.') c = '/';
  }
  const std::string_view artifact = parts[1];
  const auto [version, version_extension] = name_and_extension(parts[2]);

  std::string path = group + "/" + std::string(artifact) + "/" + std::string(version) + "/" +
                     std::string(artifact) + "-" + std::string(version);
  std::string_view extension = version_extension;
  // "g:a:1:natives@zip" gives "g/a/1/a-1-natives.zip". The classifier's extension replaces the
  // version's, even when it is just the default "jar".
  if (parts.size() > 3) {
    const auto [classifier, classifier_extension] = name_and_extension(parts[3]);
    path += "-" + std::string(classifier);
    extension = classifier_extension;
  }
  return path + "." + std::string(extension);
}

}  // namespace tarnwick

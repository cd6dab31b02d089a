/*
 * Gives the page the system's known folders and the usual operations on path text. Folder names
 * lead through a table of resolvers that read the environment, the application's folders or the
 * desktop's user directories, and an empty optional means that the folder is unknown. The path
 * operations work on the text alone, apart from `resolve`, which starts from the process's current
 * folder. `normal` gives several of them one common form, so that a trailing separator does not
 * change their result.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "lib/base/identity.hpp"
#include "lib/plugins/command_args.hpp"
#include "lib/plugins/platform_plugins.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;

// A folder that may be unknown (no home).
std::optional<fs::path> known(fs::path path) {
  return path.empty() ? std::nullopt : std::optional(std::move(path));
}

// $VARIABLE when it is an absolute path, else `fallback` under the home folder.
std::optional<fs::path> xdg(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // A relative or empty value is ignored, as the XDG base directory rules ask:
  // XDG_CACHE_HOME=cache still gives ".cache" under the home folder.
  if (value && *value == '/') return fs::path(value);
  const fs::path home = home_dir();
  return home.empty() ? std::nullopt : std::optional(home / fallback);
}

// Adds the application's own folder name; an unknown folder stays unknown instead of becoming a
// relative path.
std::optional<fs::path> with_identifier(std::optional<fs::path> folder) {
  return folder ? std::optional(*folder / kIdentifier) : std::nullopt;
}

using Resolver = std::function<std::optional<fs::path>(Desktop&)>;

// A folder of the desktop's user directories.
Resolver special(UserFolder folder) {
  return [folder](Desktop& desktop) { return desktop.user_folder(folder); };
}

// The known folders by the names the page uses.
const std::map<std::string, Resolver, std::less<>>& known_folders() {
  // Built once, at the first call, but it holds functions, not paths: each lookup reads the
  // environment and the desktop again.
  static const std::map<std::string, Resolver, std::less<>> folders{
      {"appData", [](Desktop&) { return known(app_data_dir()); }},
      {"appLocalData", [](Desktop&) { return known(app_data_dir()); }},
      {"appConfig", [](Desktop&) { return with_identifier(xdg("XDG_CONFIG_HOME", ".config")); }},
      {"appCache", [](Desktop&) { return with_identifier(xdg("XDG_CACHE_HOME", ".cache")); }},
      {"appLog", [](Desktop&) { return known(app_log_dir()); }},
      {"home", [](Desktop&) { return known(home_dir()); }},
      {"data", [](Desktop&) { return xdg("XDG_DATA_HOME", ".local/share"); }},
      {"localData", [](Desktop&) { return xdg("XDG_DATA_HOME", ".local/share"); }},
      {"config", [](Desktop&) { return xdg("XDG_CONFIG_HOME", ".config"); }},
      {"cache", [](Desktop&) { return xdg("XDG_CACHE_HOME", ".cache"); }},
      {"temp", [](Desktop&) {
         const char* value = std::getenv("TMPDIR");
         // Falls back to "/tmp", so unlike most of the others this folder is never unknown.
         return std::optional(fs::path(value && *value == '/' ? value : "/tmp"));
       }},
      {"runtime", [](Desktop&) -> std::optional<fs::path> {
         const char* value = std::getenv("XDG_RUNTIME_DIR");
         if (value && *value == '/') return fs::path(value);
         return std::nullopt;
       }},
      {"executable", [](Desktop&) -> std::optional<fs::path> {
         std::error_code error;
         // The link names the running program's file. With the error code a failure makes the
         // folder unknown instead of throwing.
         auto exe = fs::read_symlink("/proc/self/exe", error);
         if (error) return std::nullopt;
         return exe.parent_path();
       }},
      {"audio", special(UserFolder::music)},
      {"desktop", special(UserFolder::desktop)},
      {"document", special(UserFolder::documents)},
      {"download", special(UserFolder::download)},
      {"picture", special(UserFolder::pictures)},
      {"public", special(UserFolder::public_share)},
      {"template", special(UserFolder::templates)},
      {"video", special(UserFolder::videos)},
  };
  return folders;
}

// Refuses with a different text for a name that is not in the table and for a listed folder that
// this system does not have.
Answer resolve_directory(const Json& args, CommandContext& context) {
  auto name = required_arg<std::string>(args, "directory");
  if (!name) return reject(name.error());
  auto below = optional_arg<std::string>(args, "path");
  if (!below) return reject(below.error());
  const auto folder = known_folders().find(*name);
  if (folder == known_folders().end()) return reject("unknown directory: " + *name);
  auto path = folder->second(context.app.desktop());
  if (!path) return reject("the " + *name + " directory is not known on this system");
  // An empty `path` is skipped because appending it would add a trailing separator: "/home/u"
  // would become "/home/u/".
  if (*below && !(*below)->empty()) *path /= **below;
  return resolve(path->string());
}

std::expected<fs::path, std::string> path_arg(const Json& args) {
  auto text = required_arg<std::string>(args, "path");
  if (!text) return std::unexpected(text.error());
  return fs::path(*text);
}

Answer join(const Json& args, CommandContext&) {
  auto paths = required_arg<Json>(args, "paths");
  if (!paths) return reject(paths.error());
  if (!paths->is_array()) return reject("invalid args `paths`: expected a list");
  fs::path joined;
  for (const Json& piece : *paths) {
    if (!piece.is_string()) return reject("invalid args `paths`: expected a list of strings");
    // `/=` puts a separator between the pieces where one is needed. The result is not normalized:
    // "a" and "../b" give "a/../b", and an empty list gives an empty string.
    joined /= piece.get<std::string>();
  }
  return resolve(joined.string());
}

// Lexical form without "." and "..", and without a trailing separator.
std::string normal(const fs::path& path) {
  // Purely textual, so symbolic links are not followed: "/a/b/../c/" becomes "/a/c/" and then
  // loses its last separator. The root "/" is kept, and an empty path becomes ".".
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text.empty() ? "." : text;
}

Answer normalize(const Json& args, CommandContext&) {
  auto path = path_arg(args);
  return path ? resolve(normal(*path)) : reject(path.error());
}

// The paths in order, each relative one taken from the one before, from the current folder.
Answer resolve_paths(const Json& args, CommandContext&) {
  auto paths = required_arg<Json>(args, "paths");
  if (!paths) return reject(paths.error());
  if (!paths->is_array()) return reject("invalid args `paths`: expected a list");
  std::error_code error;
  fs::path result = fs::current_path(error);
  for (const Json& piece : *paths) {
    if (!piece.is_string()) return reject("invalid args `paths`: expected a list of strings");
    // An absolute piece replaces what came before: from "/home/u", the pieces "a", "/etc" and
    // "../b" lead to "/etc/../b", which is normalized to "/b".
    result /= piece.get<std::string>();
  }
  return resolve(normal(result));
}

Answer dirname(const Json& args, CommandContext&) {
  auto path = path_arg(args);
  if (!path) return reject(path.error());
  // Normalized first, since the parent of "/a/b/" would otherwise be "/a/b" and not "/a". The root
  // is its own parent; a bare "file.txt" has none and is refused.
  const fs::path parent = fs::path(normal(*path)).parent_path();
  if (parent.empty()) return reject("path has no parent");
  return resolve(parent.string());
}

Answer basename(const Json& args, CommandContext&) {
  auto path = path_arg(args);
  if (!path) return reject(path.error());
  auto ext = optional_arg<std::string>(args, "ext");
  if (!ext) return reject(ext.error());
  std::string name = fs::path(normal(*path)).filename().string();
  // `ext` is compared as plain text, dot included: "a.txt" loses ".txt" and becomes "a", but with
  // "txt" it becomes "a.". A name equal to `ext` is kept whole, so removing it never leaves an
  // empty name.
  if (*ext && name.ends_with(**ext) && name.size() > (*ext)->size()) name.resize(name.size() - (*ext)->size());
  return resolve(name);
}

Answer extname(const Json& args, CommandContext&) {
  auto path = path_arg(args);
  if (!path) return reject(path.error());
  // Only the last extension counts, and it is returned without its dot: "archive.tar.gz" gives
  // "gz". A name such as ".bashrc" has no extension and is refused.
  const std::string extension = path->extension().string();
  if (extension.empty()) return reject("path has no extension");
  return resolve(extension.substr(1));
}

Answer is_absolute(const Json& args, CommandContext&) {
  auto path = path_arg(args);
  return path ? resolve(path->is_absolute()) : reject(path.error());
}

}  // namespace

// The command `resolve` is bound to `resolve_paths`, because `resolve` is already the helper that
// builds an answer.
Plugin make_path_plugin() {
  return Plugin{"path",
                {
                    {"basename", basename},
                    {"dirname", dirname},
                    {"extname", extname},
                    {"is_absolute", is_absolute},
                    {"join", join},
                    {"normalize", normalize},
                    {"resolve", resolve_paths},
                    {"resolve_directory", resolve_directory},
                }};
}

}  // namespace vv

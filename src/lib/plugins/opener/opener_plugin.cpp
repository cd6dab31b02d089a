/*
 * Answers the page's requests to open an address or to show files in the file manager. Both
 * handlers check their arguments completely before they hand the work to the application's
 * desktop, and turn its error into a refusal.
 */
#include "lib/plugins/opener/opener_plugin.hpp"

#include <filesystem>

#include "lib/permissions/address_scope.hpp"
#include "lib/plugins/command_args.hpp"
#include "lib/shell/open_url.hpp"

namespace vv {
namespace {

Answer open_url(const Json& args, CommandContext& context) {
  auto url = required_arg<std::string>(args, "url");
  if (!url) return reject(url.error());
  if (!AddressScope(context.allow, context.deny).admits(*url)) return reject(url_refusal(*url));
  auto opened = open_with_default_handler(context.app.desktop(), *url);
  return opened ? resolve() : reject(opened.error());
}

// `path` and `paths` may be given together: "/a" with ["/b", "/c"] shows all three, the single one
// first.
Answer reveal(const Json& args, CommandContext& context) {
  std::vector<std::string> paths;
  if (auto one = optional_arg<std::string>(args, "path"); !one) {
    return reject(one.error());
  } else if (*one) {
    paths.push_back(**one);
  }
  if (auto many = optional_arg<Json>(args, "paths"); !many) {
    return reject(many.error());
  } else if (*many) {
    if (!(*many)->is_array()) return reject("invalid args `paths`: expected a list");
    for (const Json& path : **many) {
      if (!path.is_string()) return reject("invalid args `paths`: expected a list of strings");
      paths.push_back(path.get<std::string>());
    }
  }
  // Reached when both arguments are absent and also when `paths` is an empty list.
  if (paths.empty()) return reject("invalid args `path`: missing required key");
  // Checked before anything is shown, so one relative path refuses the whole call.
  for (const std::string& path : paths) {
    if (!std::filesystem::path(path).is_absolute()) return reject("path must be absolute: " + path);
  }
  auto shown = context.app.desktop().reveal_files(paths);
  return shown ? resolve() : reject(shown.error());
}

}  // namespace

Plugin make_opener_plugin() { return Plugin{"opener", {{"open_url", open_url}, {"reveal_item_in_dir", reveal}}}; }

}  // namespace vv

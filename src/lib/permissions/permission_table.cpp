/*
 * Turns the JSON permission text into lookup tables and decides from them whether a page's call of
 * a command goes ahead and with which scope. Reading works from the outside in: each grant and
 * scope entry is checked and converted, the first error ends the whole read, and a last pass ties
 * the allowed grants to existing scopes. check_command relies on that last pass when it looks a
 * scope up. It tries denials first, then merges the scopes of the allowed grants that apply, and
 * adds the plugin's global scope at the end.
 */
#include "lib/permissions/permission_table.hpp"

#include <cstdlib>

#include "lib/permissions/address.hpp"
#include "lib/permissions/url_pattern.hpp"

extern const char kCommandPermissionsJson[];

namespace vv {
namespace {

// The search resumes behind the inserted text, so a value that itself contains the placeholder is
// not expanded again. `from` must not be empty.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// "http://127.0.0.1:PORT" of `url` when the build allows it and `url` is such an address.
std::optional<std::string> loopback_origin(const Settings& settings, const std::string& url) {
  if (!settings.allow_http_loopback) return std::nullopt;
  const auto address = parse_address(url);
  if (!address || address->scheme != "http" || address->host != "127.0.0.1" || !address->port)
    return std::nullopt;
  return "http://127.0.0.1:" + std::to_string(*address->port);
}

// One scope entry with the settings filled in; nullopt when it is to be left out.
std::optional<Json> resolve_entry(Json entry, const Settings& settings) {
  if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string()) return entry;
  std::string url = entry["url"].get<std::string>();
  // The loopback names count only as the whole url, since they stand for a full origin; the host
  // names below may sit anywhere in it.
  if (url == "{launcherLoopback}" || url == "{apiLoopback}") {
    const auto origin =
        loopback_origin(settings, url == "{launcherLoopback}" ? settings.launcher_url : settings.api_url);
    if (!origin) return std::nullopt;
    url = *origin;
  }
  replace_all(url, "{makerHost}", settings.maker_host);
  replace_all(url, "{productHost}", settings.product_host);
  entry["url"] = url;
  return entry;
}

std::expected<Scope, std::string> read_scope(const Json& value, const Settings& settings,
                                             const std::string& name) {
  if (!value.is_object()) return std::unexpected("scope " + name + " is not an object");
  Scope scope;
  // Both lists are optional and go through the same steps; a missing one stays empty. Entries that
  // resolve_entry drops are skipped without an error.
  for (const auto& [key, list] : {std::pair{"allow", &scope.allow}, std::pair{"deny", &scope.deny}}) {
    const auto it = value.find(key);
    if (it == value.end()) continue;
    if (!it->is_array()) return std::unexpected("scope " + name + ": " + key + " is not a list");
    for (const Json& entry : *it)
      if (auto resolved = resolve_entry(entry, settings)) list->push_back(std::move(*resolved));
  }
  return scope;
}

std::expected<std::vector<std::string>, std::string> read_labels(const Json& grant, const char* key) {
  std::vector<std::string> labels;
  const auto it = grant.find(key);
  if (it == grant.end()) return labels;
  if (!it->is_array()) return std::unexpected(std::string(key) + " is not a list");
  for (const Json& label : *it) {
    if (!label.is_string()) return std::unexpected(std::string(key) + " holds a non-text");
    labels.push_back(label.get<std::string>());
  }
  return labels;
}

std::expected<Grant, std::string> read_grant(const Json& value) {
  if (!value.is_object()) return std::unexpected("a grant is not an object");
  Grant grant;
  auto windows = read_labels(value, "windows");
  if (!windows) return std::unexpected(windows.error());
  auto webviews = read_labels(value, "webviews");
  if (!webviews) return std::unexpected(webviews.error());
  grant.windows = std::move(*windows);
  grant.webviews = std::move(*webviews);
  const auto origin = value.find("origin");
  // An object with "remote" makes the grant non-local whatever type its value has; a value that is
  // not text only leaves the name empty. Without an origin the grant stays local, and values other
  // than "local" are refused.
  if (origin != value.end() && origin->is_object() && origin->contains("remote")) {
    grant.local = false;
    grant.remote = (*origin)["remote"].is_string() ? (*origin)["remote"].get<std::string>() : "";
  } else if (origin != value.end() && *origin != "local") {
    return std::unexpected("unknown origin kind");
  }
  if (const auto scope = value.find("scope"); scope != value.end()) {
    if (!scope->is_number_integer()) return std::unexpected("a scope id is not a number");
    grant.scope = scope->get<int>();
  }
  return grant;
}

using GrantMap = std::map<std::string, std::vector<Grant>, std::less<>>;

std::expected<GrantMap, std::string> read_grants(const Json& value, const char* part) {
  GrantMap map;
  if (!value.is_object()) return std::unexpected(std::string(part) + " is not an object");
  for (const auto& [command, grants] : value.items()) {
    if (!grants.is_array()) return std::unexpected(command + ": grants are not a list");
    // Creates the entry even for an empty list; check_command then finds the command but no grant
    // that applies, and refuses it.
    auto& list = map[command];
    for (const Json& grant : grants) {
      auto read = read_grant(grant);
      if (!read) return std::unexpected(command + ": " + read.error());
      list.push_back(std::move(*read));
    }
  }
  return map;
}

// A label match in either list is enough, and a grant with both lists empty applies to nobody.
bool grant_applies(const Grant& grant, const CallOrigin& origin) {
  // The origin of a remote page is not known here, so remote grants admit nobody.
  if (!grant.local || !origin.local) return false;
  // Each window holds one web view, labelled like its window.
  for (const auto* labels : {&grant.windows, &grant.webviews})
    for (const std::string& pattern : *labels)
      if (glob_matches(pattern, origin.window_label)) return true;
  return false;
}

}  // namespace

std::string_view permission_table_json() { return kCommandPermissionsJson; }

std::expected<PermissionTable, std::string> read_permission_table(std::string_view json,
                                                                  const Settings& settings) {
  // Parsing without exceptions yields a discarded value for malformed text, which is no object, so
  // the one check below covers both cases.
  const Json document = Json::parse(json, nullptr, false);
  if (!document.is_object()) return std::unexpected("the permission table is not a JSON object");
  PermissionTable table;
  const Json allow = document.value("allow", Json::object());
  const Json deny = document.value("deny", Json::object());
  auto allowed = read_grants(allow, "allow");
  if (!allowed) return std::unexpected(allowed.error());
  auto denied = read_grants(deny, "deny");
  if (!denied) return std::unexpected(denied.error());
  table.allowed = std::move(*allowed);
  table.denied = std::move(*denied);
  const Json scopes = document.value("scopes", Json::object());
  const Json global_scopes = document.value("globalScopes", Json::object());
  if (!scopes.is_object() || !global_scopes.is_object()) return std::unexpected("scopes are not objects");
  for (const auto& [id, value] : scopes.items()) {
    char* end = nullptr;
    const long number = std::strtol(id.c_str(), &end, 10);
    // For "12a" strtol stops at the "a" and the id is refused. An empty id would leave `end` on
    // the terminating zero and pass as 0, hence its own check.
    if (id.empty() || *end != '\0') return std::unexpected("scope id " + id + " is not a number");
    auto scope = read_scope(value, settings, id);
    if (!scope) return std::unexpected(scope.error());
    table.scopes.emplace(static_cast<int>(number), std::move(*scope));
  }
  for (const auto& [plugin, value] : global_scopes.items()) {
    auto scope = read_scope(value, settings, plugin);
    if (!scope) return std::unexpected(scope.error());
    table.global_scopes.emplace(plugin, std::move(*scope));
  }
  // Lets check_command use at() without a throw. Denied grants are left unchecked because
  // check_command does not read their scopes.
  for (const auto& [command, grants] : table.allowed)
    for (const Grant& grant : grants)
      if (grant.scope && !table.scopes.contains(*grant.scope))
        return std::unexpected(command + ": no scope " + std::to_string(*grant.scope));
  return table;
}

const PermissionTable& compiled_permission_table() {
  // Initialised on the first call, and the language makes concurrent first calls wait for it.
  static const PermissionTable table = [] {
    auto read = read_permission_table(permission_table_json(), compiled_settings());
    // The text is part of the program and checked by its tests; an unreadable one admits nothing.
    return read ? std::move(*read) : PermissionTable{};
  }();
  return table;
}

std::expected<Admission, std::string> check_command(const PermissionTable& table,
                                                    std::string_view command, const CallOrigin& origin) {
  const auto refused = [&] { return std::unexpected("Command " + std::string(command) + " not allowed by ACL"); };
  // One applicable denial is final, however many grants allow the command.
  if (const auto denied = table.denied.find(command); denied != table.denied.end())
    for (const Grant& grant : denied->second)
      if (grant_applies(grant, origin)) return refused();
  const auto allowed = table.allowed.find(command);
  if (allowed == table.allowed.end()) return refused();
  Admission admission;
  // Kept apart from the admission because a grant without a scope admits the call yet adds no
  // entries.
  bool kept = false;
  // There is no stop at the first match: a call covered by two grants receives the entries of both
  // scopes, in grant order and with repeats kept.
  for (const Grant& grant : allowed->second) {
    if (!grant_applies(grant, origin)) continue;
    kept = true;
    if (!grant.scope) continue;
    const Scope& scope = table.scopes.at(*grant.scope);
    admission.allow.insert(admission.allow.end(), scope.allow.begin(), scope.allow.end());
    admission.deny.insert(admission.deny.end(), scope.deny.begin(), scope.deny.end());
  }
  if (!kept) return refused();
  // "http.fetch_send" gives "http"; without a dot, find returns npos and the whole name is the
  // plugin. This comes after the refusal check, so a global scope adds to an admitted call but
  // cannot admit one.
  const std::string_view plugin = command.substr(0, command.find('.'));
  if (const auto global = table.global_scopes.find(plugin); global != table.global_scopes.end()) {
    admission.allow.insert(admission.allow.end(), global->second.allow.begin(), global->second.allow.end());
    admission.deny.insert(admission.deny.end(), global->second.deny.begin(), global->second.deny.end());
  }
  return admission;
}

}  // namespace vv

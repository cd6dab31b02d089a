#include "lib/plugins/opener/opener_plugin.hpp"

#include <gio/gio.h>

#include "lib/permissions/address_scope.hpp"
#include "lib/plugins/command_args.hpp"
#include "lib/plugins/opener/open_url.hpp"

namespace vv {
namespace {

Answer open_url(const Json& args, CommandContext& context) {
  auto url = required_arg<std::string>(args, "url");
  if (!url) return reject(url.error());
  if (!AddressScope(context.allow, context.deny).admits(*url)) return reject("Not allowed to open url " + *url);
  auto opened = open_with_default_handler(*url);
  return opened ? resolve() : reject(opened.error());
}

// Through the desktop's FileManager1 service on the session bus.
Answer reveal(const Json& args, CommandContext&) {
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
  if (paths.empty()) return reject("invalid args `path`: missing required key");
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const std::string& path : paths) {
    if (!g_path_is_absolute(path.c_str())) return reject("path must be absolute: " + path);
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) return reject("path cannot be shown: " + path);
    g_variant_builder_add(&uris, "s", uri);
    g_free(uri);
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_variant_builder_clear(&uris);
    const std::string text = error ? error->message : "no session bus";
    g_clear_error(&error);
    return reject("failed to reveal the files: " + text);
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 10'000, nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    const std::string text = error ? error->message : "no file manager";
    g_clear_error(&error);
    return reject("failed to reveal the files: " + text);
  }
  g_variant_unref(reply);
  return resolve();
}

}  // namespace

Plugin make_opener_plugin() { return Plugin{"opener", {{"open_url", open_url}, {"reveal_item_in_dir", reveal}}}; }

}  // namespace vv

/*
 * Reaches the desktop through GIO: addresses go to the default handler, files to the file manager
 * over the session bus, and folders come from GLib's user directories. The calls keep no state
 * between them, and GLib's errors are turned into plain texts for the caller.
 */
#include "lib/shell/linux/gio_desktop.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <iterator>
#include <fstream>

#include "lib/shell/open_url.hpp"

namespace vv {
namespace {

// Test builds can record the addresses in a file instead of starting another program.
bool recorded_for_tests(const std::string& address) {
#ifdef VOVIVEREVU_AUTOMATION
  // An unset or empty variable means no recording, and the address is then really opened.
  const char* file = std::getenv("VOVIVEREVU_TEST_OPENED_URLS");
  if (!file || !*file) return false;
  std::ofstream(file, std::ios::app) << address << "\n";
  return true;
#else
  (void)address;
  return false;
#endif
}

// Copies the message before freeing the error, then leaves the caller's pointer null. A null error
// gives the fallback text.
std::string error_text(GError*& error, const char* otherwise) {
  std::string text = error && error->message ? error->message : otherwise;
  g_clear_error(&error);
  return text;
}

// GLib's user directories by UserFolder, in its order.
constexpr GUserDirectory kUserDirectories[] = {
    G_USER_DIRECTORY_MUSIC,     G_USER_DIRECTORY_DESKTOP,      G_USER_DIRECTORY_DOCUMENTS,
    G_USER_DIRECTORY_DOWNLOAD,  G_USER_DIRECTORY_PICTURES,     G_USER_DIRECTORY_PUBLIC_SHARE,
    G_USER_DIRECTORY_TEMPLATES, G_USER_DIRECTORY_VIDEOS,
};
// Catches a UserFolder added after videos without a directory here; it checks only the count, so
// the order must be kept by hand.
static_assert(std::size(kUserDirectories) == static_cast<std::size_t>(UserFolder::videos) + 1);

}  // namespace

std::expected<void, std::string> GioDesktop::open_address(const std::string& address) {
  // Validity is checked before recording, so a test build refuses the same malformed addresses.
  if (!g_uri_is_valid(address.c_str(), G_URI_FLAGS_NONE, nullptr))
    return std::unexpected(url_refusal(address));
  if (recorded_for_tests(address)) return {};
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error))
    return std::unexpected("Failed to open url " + address + ": " +
                           error_text(error, "unknown error"));
  return {};
}

std::expected<void, std::string> GioDesktop::reveal_files(const std::vector<std::string>& paths) {
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const std::string& path : paths) {
    // Fails for a path that is not absolute, for example "a.txt". One such path refuses the whole
    // request before the bus is contacted, and the builder must then be cleared to free the
    // addresses already added.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
      g_variant_builder_clear(&uris);
      return std::unexpected("path cannot be shown: " + path);
    }
    g_variant_builder_add(&uris, "s", uri);
    g_free(uri);
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_variant_builder_clear(&uris);
    return std::unexpected("failed to reveal the files: " + error_text(error, "no session bus"));
  }
  // Building the "(ass)" argument uses up the builder, so no clearing is needed from here on; the
  // empty string is the startup id. The call blocks its thread for at most 10,000 ms, that is 10
  // seconds.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 10'000, nullptr, &error);
  g_object_unref(bus);
  if (!reply)
    return std::unexpected("failed to reveal the files: " + error_text(error, "no file manager"));
  g_variant_unref(reply);
  return {};
}

std::optional<std::filesystem::path> GioDesktop::user_folder(UserFolder folder) {
  // The enum value is the index into the table, and GLib owns the returned text, which the path
  // copies.
  const char* path = g_get_user_special_dir(kUserDirectories[static_cast<std::size_t>(folder)]);
  return path ? std::optional<std::filesystem::path>(path) : std::nullopt;
}

}  // namespace vv

#include "lib/plugins/opener/open_url.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <fstream>

#include "lib/shell/app_origin.hpp"

namespace vv {
namespace {

// Test builds can record the addresses in a file instead of starting another program.
bool recorded_for_tests(const std::string& address) {
#ifdef VOVIVEREVU_AUTOMATION
  const char* file = std::getenv("VOVIVEREVU_TEST_OPENED_URLS");
  if (!file || !*file) return false;
  std::ofstream(file, std::ios::app) << address << "\n";
  return true;
#else
  (void)address;
  return false;
#endif
}

}  // namespace

std::expected<void, std::string> open_with_default_handler(std::string_view url) {
  const std::string address(url);
  // Control characters never belong in an address handed to another program.
  for (const char c : address) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return std::unexpected("Not allowed to open url " + address);
  }
  if (!opens_externally(address) || !g_uri_is_valid(address.c_str(), G_URI_FLAGS_NONE, nullptr)) {
    return std::unexpected("Not allowed to open url " + address);
  }
  if (recorded_for_tests(address)) return {};
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return std::unexpected("Failed to open url " + address + ": " + text);
  }
  return {};
}

}  // namespace vv

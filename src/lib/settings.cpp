#include "lib/settings.hpp"

namespace vv {

// Placeholder until the compiled settings are generated at configure time.
const Settings& compiled_settings() {
  static const Settings settings = [] {
    Settings s;
    s.launcher_url = "https://launcher.brinmoor.fr/www";
    s.api_url = "https://brinmoor.fr/api";
    s.maker_host = "haldrex.fr";
    s.product_host = "brinmoor.fr";
    return s;
  }();
  return settings;
}

}  // namespace vv

#include "lib/settings.hpp"

namespace vv {

// Placeholder until the compiled settings are generated at configure time.
const Settings& compiled_settings() {
  static const Settings settings = [] {
    Settings values;
    values.launcher_url = "https://launcher.brinmoor.fr/www";
    values.api_url = "https://brinmoor.fr/api";
    values.maker_host = "haldrex.fr";
    values.product_host = "brinmoor.fr";
    return values;
  }();
  return settings;
}

}  // namespace vv

#include "lib/settings.hpp"

namespace vv {

// Placeholder until the compiled settings are generated at configure time.
const Settings& compiled_settings() {
  static const Settings settings{
      .launcher_url = "https://launcher.brinmoor.fr/www",
      .api_url = "https://brinmoor.fr/api",
      .maker_host = "haldrex.fr",
      .product_host = "brinmoor.fr",
  };
  return settings;
}

}  // namespace vv

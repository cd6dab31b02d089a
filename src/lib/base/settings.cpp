/*
 * Builds the settings once, on first call, from compiled-in values.
 */
#include "lib/base/settings.hpp"

namespace vv {

const Settings& compiled_settings() {
  static const Settings settings{
#include "lib/settings_values.inc"
  };
  return settings;
}

}  // namespace vv

/*
 * Pairs the GTK shell's entry function with two freshly made services, the desktop and the
 * credential store, each held by shared pointer.
 */
#include "lib/shell/linux/linux_platform.hpp"

#include "lib/shell/linux/gio_desktop.hpp"
#include "lib/shell/linux/run_shell.hpp"
#include "lib/shell/linux/secret_service_store.hpp"

namespace vv {

Platform linux_platform() {
  return Platform{.run_shell = &run_shell,
                  .services = {.desktop = std::make_shared<GioDesktop>(),
                               .credentials = std::make_shared<SecretServiceStore>()}};
}

}  // namespace vv

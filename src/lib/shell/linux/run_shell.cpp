#include "lib/shell/linux/run_shell.hpp"

#include <gtk/gtk.h>

#include <cstdio>

#include "lib/shell/linux/gtk_app.hpp"

namespace vv {

int run_shell(ShellConfig config, ShellOptions options, DesktopServices services,
              MakePageHandlers page, SetupStep setup) {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "error while running the application: cannot open the display\n");
    return 101;
  }
  // The application lives until the process ends: workers may still reach it after the loop.
  auto* app = new gtk::GtkApp(std::move(config), options, std::move(services), page);
  return app->run(setup);
}

}  // namespace vv

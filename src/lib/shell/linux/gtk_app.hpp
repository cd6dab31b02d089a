#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <thread>

#include "lib/shell/linux/bridge.hpp"
#include "lib/shell/linux/gdk_displays.hpp"
#include "lib/shell/linux/gtk_dialogs.hpp"
#include "lib/shell/linux/gtk_window.hpp"
#include "lib/shell/linux/run_shell.hpp"
#include "lib/shell/linux/tray_icon.hpp"
#include "lib/shell/page.hpp"
#include "lib/shell/setup.hpp"
#include "lib/shell/shell.hpp"

namespace vv::gtk {

// The running application on GTK and WebKit: the web context serving the page's files, the
// window `main`, the bridge to the page's call handler, the tray icon, the dialogs and displays
// and the desktop's services.
class GtkApp final : public App, public ShellSetup {
 public:
  // Makes the page's handlers for this application at once.
  GtkApp(ShellConfig config, ShellOptions options, DesktopServices services,
         const MakePageHandlers& page);
  ~GtkApp() override;
  GtkApp(const GtkApp&) = delete;
  GtkApp& operator=(const GtkApp&) = delete;

  // Creates the windows, runs `setup` once the loop runs, serves until exit; the exit code.
  int run(const SetupStep& setup);

  // App
  void emit(std::string_view event, const Json& payload) override;
  std::shared_ptr<Window> window(std::string_view label) override;
  void exit(int code) override;
  void post_to_main(std::function<void()> task) override;
  bool main_loop_running() const override { return loop_running_.load(); }
  Dialogs& dialogs() override { return dialogs_; }
  Displays& displays() override { return displays_; }
  Desktop& desktop() override { return *services_.desktop; }
  CredentialStore& credentials() override { return *services_.credentials; }

  // ShellSetup
  App& app() override { return *this; }
  std::expected<void, std::string> add_tray_icon(std::vector<TrayMenuItem> menu,
                                                 TrayMenuHandler handler) override;

 private:
  WebKitWebContext* make_web_context();
  void create_window(const WindowConfig& config);
  void quit(int code);
  // Lets the web engine's processes write what they hold and end.
  void release_web_engine();
  void on_automation_started(WebKitAutomationSession* session);
  // Main loop only: the window `main` while it is shown, else nullptr.
  GtkWindow* shown_main_window() const;

  ShellConfig config_;
  ShellOptions options_;
  DesktopServices services_;
  GtkDialogs dialogs_;
  GdkDisplays displays_;
  PageHandlers page_;
  WebKitWebContext* web_context_ = nullptr;
  std::shared_ptr<NativeWindow> main_;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<TrayIcon> tray_;
  std::jthread test_exit_;  // test builds: the exit asked for from a thread of its own
  int exit_code_ = 0;
  bool quitting_ = false;
  std::atomic<bool> loop_running_{false};
};

}  // namespace vv::gtk

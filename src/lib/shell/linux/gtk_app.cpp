/*
 * Builds the web context and the main window, runs the GTK loop and takes everything down in a
 * fixed order. The context comes first because the view is constructed on it, and the setup step
 * is queued so that it runs inside the loop. Calls from the page go through the bridge to
 * page_.call, and events go back as script evaluated in the view. Closing, signals, exit requests
 * and a failed setup all meet in quit, which keeps the first exit code and stops the loop. Then
 * run drops the call handler, releases the engine and returns that code.
 */
#include "lib/shell/linux/gtk_app.hpp"

#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/shell/app_origin.hpp"
#include "lib/shell/linux/asset_scheme.hpp"
#include "lib/shell/linux/main_loop.hpp"
#include "lib/shell/linux/navigation_policy.hpp"
#include "lib/shell/linux/signal.hpp"
#include "lib/shell/linux/web_process_watch.hpp"

namespace vv::gtk {
namespace {

// The web engine's helper processes (WebKitWebProcess, WebKitNetworkProcess) are children of this
// one and die with it, so the page's storage is written only once they have ended by themselves.
// Other children (a game that outlives the launcher) do not count.
bool has_web_processes() {
  const std::string parent = std::to_string(getpid());
  std::error_code error;
  // If /proc cannot be opened, the error overload gives an empty range, so the answer is false and
  // the wait ends at once.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Entries without a readable stat are skipped, such as plain files or a process that has just
    // ended.
    if (!std::getline(stat, line)) continue;
    // The process name stands in parentheses and may itself hold spaces or parentheses, hence the
    // first '(' and the last ')'. In "812 (WebKitWebProces) S 790" they are at 4 and 20, and the
    // text from 22 on gives state S and parent 790. The kernel cuts names to 15 characters, so
    // only the prefix is compared.
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    if (!line.substr(open + 1, close - open - 1).starts_with("WebKit")) continue;
    std::istringstream fields(line.substr(close + 2));
    std::string state, ppid;
    fields >> state >> ppid;
    // A zombie has already ended and merely waits to be reaped; counting it could hold the wait up
    // to its limit.
    if (ppid == parent && state != "Z") return true;
  }
  return false;
}

// Polls about every 10 ms and returns without an error when the limit passes, so a hanging helper
// process delays the exit but does not block it.
void wait_for_web_processes(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // gtk_main has returned by now, so pending sources are dispatched here, without blocking.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (!has_web_processes()) return;
    g_usleep(10'000);
  }
}

// Test builds, once the page has loaded (after the setup step): VOVIVEREVU_TEST_CLOSE_AFTER_LOAD
// closes the window; VOVIVEREVU_TEST_EXIT_AFTER_LOAD=N asks for exit code N from a worker thread.
const char* test_request(const char* name) {
#ifdef VOVIVEREVU_AUTOMATION
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as not set.
  return value && *value ? value : nullptr;
#else
  (void)name;
  return nullptr;
#endif
}

}  // namespace

// The dialogs and displays get a function instead of a window because main_ does not exist yet and
// may be hidden later. The page handlers are made when config_, services_, dialogs_ and displays_
// are ready but the window, bridge and tray members are not yet constructed, so the factory may
// keep the reference but must not use those.
GtkApp::GtkApp(ShellConfig config, ShellOptions options, DesktopServices services,
               const MakePageHandlers& page)
    : config_(std::move(config)),
      options_(options),
      services_(std::move(services)),
      dialogs_([this] { return shown_main_window(); }),
      displays_([this] { return shown_main_window(); }),
      page_(page(*this)) {}

GtkApp::~GtkApp() = default;

WebKitWebContext* GtkApp::make_web_context() {
  // The page's storage and caches persist in the folders the back end made.
  const std::string data = config_.web_data_folder.string();
  const std::string cache = config_.web_cache_folder.string();
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  // The scheme has to be registered before create_window starts loading the page.
  register_asset_scheme(web_context, page_.resource);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    connect_signal(
        web_context, "automation-started",
        signal_handler([](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
          static_cast<GtkApp*>(self)->on_automation_started(session);
        }),
        this);
  }
  return web_context;
}

// The session is given the existing main view instead of a new one, or nullptr before the window
// is made and after it is destroyed.
void GtkApp::on_automation_started(WebKitAutomationSession* session) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "voviverevu");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  connect_signal(session, "create-web-view",
                 signal_handler([](WebKitAutomationSession*, gpointer self) {
                   auto* app = static_cast<GtkApp*>(self);
                   return app->main_ ? app->main_->view() : static_cast<WebKitWebView*>(nullptr);
                 }),
                 this);
}

void GtkApp::create_window(const WindowConfig& config) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_user_agent(settings, config.user_agent.c_str());
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
#ifdef VOVIVEREVU_AUTOMATION
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
#endif
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The context, the content manager and the automation flag can be set only while the view is
  // constructed.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                            "settings", settings, "user-content-manager", content,
                                            "is-controlled-by-automation",
                                            options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);

  main_ = std::make_shared<NativeWindow>(config, config_.icon, view);
  main_->set_before_close([this] { dialogs_.dismiss_all(); });
  bridge_ = std::make_unique<Bridge>(content, view, config.label, page_.scripts,
                                     [this](Invocation invocation) {
                                       // run empties page_.call after the loop, so a call that
                                       // arrives during the teardown is dropped.
                                       if (page_.call) page_.call(std::move(invocation));
                                     });
  g_object_unref(content);
  install_navigation_policy(view, desktop());

  // Closing the window (or the automation session closing the view) ends the application.
  connect_signal(view, "close", signal_handler([](WebKitWebView*, gpointer self) {
                   auto* app = static_cast<GtkApp*>(self);
                   // Destroying the widget sets off the "destroy" handler below, which does the
                   // rest.
                   if (app->main_ && app->main_->widget()) gtk_widget_destroy(app->main_->widget());
                 }),
                 this);
  connect_signal(main_->widget(), "destroy", signal_handler([](GtkWidget*, gpointer self) {
                   auto* app = static_cast<GtkApp*>(self);
                   // The bridge goes first; then the pointers are cleared, so that queued tasks
                   // find no window. When release_web_engine destroys the window, quitting_ is
                   // already set and quit leaves the exit code as it was.
                   app->bridge_.reset();
                   app->main_->forget_widgets();
                   app->quit(0);
                 }),
                 this);
  if (test_request("VOVIVEREVU_TEST_CLOSE_AFTER_LOAD") ||
      test_request("VOVIVEREVU_TEST_EXIT_AFTER_LOAD")) {
    connect_signal(view, "load-changed",
                   signal_handler([](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     // The signal comes several times during one load; only its last stage counts.
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     auto* app = static_cast<GtkApp*>(self);
                     if (const char* code = test_request("VOVIVEREVU_TEST_EXIT_AFTER_LOAD")) {
                       app->test_exit_ = std::jthread([app, code = std::atoi(code)] { app->exit(code); });
                       return;
                     }
                     // Posted, so that the window closes after the view has finished emitting this
                     // signal.
                     post_to_main_loop([app] {
                       if (app->main_ && app->main_->widget())
                         gtk_window_close(GTK_WINDOW(app->main_->widget()));
                     });
                   }),
                   this);
  }

  watch_web_process(view, GTK_WINDOW(main_->widget()), app_url(config.url));
  webkit_web_view_load_uri(view, app_url(config.url).c_str());
  if (config.visible) gtk_widget_show(main_->widget());
}

int GtkApp::run(const SetupStep& setup) {
  web_context_ = make_web_context();
  for (const WindowConfig& config : config_.windows) {
    if (config.label == "main") create_window(config);
  }
  // A request to end from the system (logout, kill) ends the program as closing the window
  // does, so that the page's storage and the plugins' data are written.
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    // GLib calls this from the main loop, not in signal context, so GTK may be used. The source is
    // kept because removing it would restore the default action, and a second SIGTERM would then
    // kill the process while it is still writing.
    g_unix_signal_add(
        signal_number,
        [](gpointer self) {
          static_cast<GtkApp*>(self)->quit(0);
          return gboolean(G_SOURCE_CONTINUE);
        },
        this);
  }
  // Capturing `setup` by reference works because the loop runs inside this call.
  post_to_main_loop([this, &setup] {
    if (auto done = setup(*this); !done) {
      std::fprintf(stderr, "error while running the application: setup failed: %s\n",
                   done.error().c_str());
      quit(101);
    }
  });
  // Set before the loop starts, so the setup step already sees it as running.
  loop_running_ = true;
  gtk_main();
  loop_running_ = false;
  // What lies behind the page's calls (the plugins, with the page's store) is written out before
  // the process ends.
  page_.call = nullptr;
  release_web_engine();
  return exit_code_;
}

void GtkApp::release_web_engine() {
  // The widget is already gone if closing the window ended the loop; after a signal or an exit
  // request it is still there.
  if (main_ && main_->widget()) gtk_widget_destroy(main_->widget());
  // Answers still on their way (a WebDriver session's last replies) go out while the context
  // that sends them lives.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  // The view has to be gone before this, since it holds the context too; only then can the helper
  // processes end.
  g_object_unref(web_context_);
  web_context_ = nullptr;
  wait_for_web_processes(std::chrono::seconds(3));
}

// The first call wins: after exit(5), the window's destruction asks for 0 but the code stays 5.
// The flag is set before the dialogs are dismissed because their replies may lead back here.
void GtkApp::quit(int code) {
  if (quitting_) return;
  quitting_ = true;
  exit_code_ = code;
  // A dialog still open answers as cancelled and goes with the window.
  dialogs_.dismiss_all();
  gtk_main_quit();
}

// The script is built on the calling thread and evaluated on the main loop. The window and the
// address are checked there, since both may have changed by then; a page outside the application's
// origin gets no event.
void GtkApp::emit(std::string_view event, const Json& payload) {
  std::string script = page_.event_script(event, payload);
  post_to_main_loop([this, script = std::move(script)] {
    if (!main_ || !main_->view()) return;
    const char* uri = webkit_web_view_get_uri(main_->view());
    if (!uri || !is_app_origin(uri)) return;
    webkit_web_view_evaluate_javascript(main_->view(), script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

GtkWindow* GtkApp::shown_main_window() const {
  GtkWidget* widget = main_ ? main_->widget() : nullptr;
  return widget && gtk_widget_get_visible(widget) ? GTK_WINDOW(widget) : nullptr;
}

// A holder may keep the window after its widget is destroyed, as its requests then do nothing.
std::shared_ptr<Window> GtkApp::window(std::string_view label) {
  if (main_ && label == main_->label()) return main_;
  return nullptr;
}

// Returns at once, from whichever thread; the loop ends when the posted task runs.
void GtkApp::exit(int code) {
  post_to_main_loop([this, code] { quit(code); });
}

void GtkApp::post_to_main(std::function<void()> task) { post_to_main_loop(std::move(task)); }

std::expected<void, std::string> GtkApp::add_tray_icon(std::vector<TrayMenuItem> menu,
                                                       TrayMenuHandler handler) {
  auto tray = TrayIcon::create(config_.identifier, config_.icon, std::move(menu),
                               std::move(handler), *this);
  // On failure an earlier icon stays in place; on success it is replaced.
  if (!tray) return std::unexpected(tray.error());
  tray_ = std::move(*tray);
  return {};
}

}  // namespace vv::gtk

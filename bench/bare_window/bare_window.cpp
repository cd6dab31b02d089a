// The yardstick of startup_bench: the least program that shows a page the way the launcher does.
// One undecorated, transparent GTK window of 1024 by 768 with one web view (the launcher's user
// agent and web settings, a data folder of its own), a small page from a custom scheme, and one
// call of the page through a script message handler with a reply. Once the reply has arrived the
// page sets data-bridge="pong" on its body.
//
//   bare_window [--automation]
//
// With --automation it accepts a WebDriver session, as the launcher's test build does.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

// Everything the page needs comes from memory: main registers the "bare" scheme, and serve answers
// it with the page and then with the module script that the page asks for. That script calls the
// injected bridge, which posts "ping" to the "bare" message handler; answer replies "pong", the
// promise resolves and the script marks the body. The scheme, the bridge and the handler must
// therefore all be in place before main loads the address. Closing the window ends the main loop
// and with it the program.
constexpr std::string_view kPage = R"html(<!doctype html>
<html lang="en">
  <head>
    <meta charset="UTF-8" />
    <meta name="viewport" content="width=device-width, initial-scale=1.0" />
    <title>Bare window</title>
    <script type="module" crossorigin src="/page.js"></script>
  </head>
  <body style="margin:0;background:#151212;color:white;font-family:sans-serif">
    <div id="app"><h1>Bare window</h1></div>
  </body>
</html>
)html";

// The await at the top level works only in a module, which is how kPage loads this script. The
// value it waits for is the string that answer returns.
constexpr std::string_view kScript = R"js(
const reply = await window.__VOVIVEREVU__.invoke("ping");
document.body.dataset.bridge = reply;
document.querySelector("#app").append(` ${reply}`);
)js";

// Injected at document start, like the launcher's bridge: a Promise per call.
constexpr std::string_view kBridge = R"js((() => {
  const channel = window.webkit.messageHandlers.bare;
  Object.defineProperty(window, "__VOVIVEREVU__", {
    value: Object.freeze({ invoke: (command) => channel.postMessage(String(command)) }),
  });
})();
)js";

// Any path other than /page.js gets the page, so no request of the scheme ends in an error.
void serve(WebKitURISchemeRequest* request, gpointer) {
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  const bool script = path == "/page.js";
  const std::string_view body = script ? kScript : kPage;
  // The stream reads the bytes in place without copying them, and no free function is given. That
  // holds because both bodies are constants that live as long as the program.
  GInputStream* stream = g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()),
                                   script ? "text/javascript" : "text/html");
  // The request keeps its own reference to the stream, so the one from its creation is dropped
  // here.
  g_object_unref(stream);
}

gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  // The string is a fresh allocation that the caller frees, and it must last until the comparison
  // on the next line is done.
  char* text = jsc_value_to_string(message);
  // The reply has to be made in the message's own script context. "ping" gives "pong" and any
  // other text gives an empty string, so the promise resolves either way.
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), std::strcmp(text, "ping") == 0 ? "pong" : "");
  g_free(text);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  // TRUE marks the message as handled and stops further handlers of the signal.
  return TRUE;
}

// Set in main before the page loads; the automation callback has no other way to reach the view.
WebKitWebView* main_view = nullptr;

// Hands the session the one existing view instead of opening a second one. WebKit expects that
// view to have been created as controlled by automation, which main does under the same flag.
WebKitWebView* view_for_automation(WebKitAutomationSession*, gpointer) { return main_view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "voviverevu");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session asks for its view through this signal, so it is connected as soon as the session
  // appears.
  g_signal_connect(session, "create-web-view", G_CALLBACK(view_for_automation), nullptr);
}

// Destroying the window raises its "destroy" signal, which main has tied to leaving the main loop.
void on_close(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  // Read after gtk_init, which takes the options it knows out of argv, so the flag is found first
  // even when GTK options precede it.
  const bool automation = argc > 1 && std::string_view(argv[1]) == "--automation";

  gchar* data = g_build_filename(g_get_user_data_dir(), "bare-window", "webview", nullptr);
  gchar* cache = g_build_filename(g_get_user_data_dir(), "bare-window", "webview-cache", nullptr);
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory", cache, nullptr);
  g_free(data);
  g_free(cache);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_user_agent(settings, "Haldrex Apps");
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Injected at document start, so the bridge object exists before the page's script runs, and
  // only into the top frame.
  WebKitUserScript* bridge = webkit_user_script_new(kBridge.data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);
  // Connected before the handler is registered, so no message can arrive unheard. The name after
  // the colons must match the registered name and the one kBridge looks up.
  g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(answer), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
  // The context, the content manager and the automation flag can be set only while the view is
  // being created, hence the property list instead of setters.
  main_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                           "user-content-manager", content, "is-controlled-by-automation",
                                           automation, nullptr));
  g_object_unref(settings);
  g_object_unref(content);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "VovivereVU Launcher");
  gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
  GdkGeometry limits{};
  limits.min_width = 1024;
  limits.min_height = 768;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  // The visual must be chosen before the window is realized. A screen without an alpha channel
  // gives null, and the window then keeps its default visual.
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) gtk_widget_set_visual(window, visual);
  // Keeps GTK from painting its own background behind the view, which would hide the transparency.
  gtk_widget_set_app_paintable(window, TRUE);
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(main_view, &clear);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(main_view));
  g_signal_connect(main_view, "close", G_CALLBACK(on_close), window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  webkit_web_view_load_uri(main_view, "bare://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(context);
  return 0;
}

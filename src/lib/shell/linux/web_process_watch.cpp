/*
 * Reacts to the end of a view's web process by loading the page again, or by giving up with a
 * dialog when that has happened too often. The state is a queue of reload times that belongs to
 * the signal connection and is freed with it. Times come from the steady clock, so changes to the
 * system time do not affect the count.
 */
#include "lib/shell/linux/web_process_watch.hpp"

#include <deque>
#include <string>
#include <string_view>

#include "lib/base/log.hpp"
#include "lib/shell/linux/signal.hpp"

namespace vv::gtk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kGaveUpText =
    "La page du lanceur s'est arrêtée plusieurs fois de suite. Fermez le lanceur puis "
    "relancez-le.";
constexpr const char* kCloseLabel = "Fermer";

struct Watch {
  GtkWindow* window;
  std::string page_uri;
  std::deque<Clock::time_point> reloads;  // within the last kPageReloadWindow
};

std::string_view reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "it went over its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "it was ended on request";
  }
  return "for an unknown reason";
}

void give_up(GtkWindow* window) {
  // The count is the reloads already made plus the end that led here: with a limit of 3, the
  // fourth end is reported.
  log::error(log::kMain, "The page's web process ended " + std::to_string(kMaxPageReloads + 1) +
                             " times within " + std::to_string(kPageReloadWindow.count()) +
                             " minutes; the page is not loaded again");
  GtkWidget* dialog = gtk_message_dialog_new(
      window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_ERROR,
      GTK_BUTTONS_NONE, "%s", kGaveUpText);
  gtk_dialog_add_button(GTK_DIALOG(dialog), kCloseLabel, GTK_RESPONSE_CLOSE);
  // The dialog is only shown, not run in a nested loop, so the signal handler returns at once and
  // the answer arrives here later.
  connect_signal(dialog, "response", signal_handler([](GtkDialog* shown, gint, gpointer parent) {
                   gtk_widget_destroy(GTK_WIDGET(shown));
                   gtk_window_close(GTK_WINDOW(parent));
                 }),
                 window);
  gtk_widget_show(dialog);
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  const Clock::time_point now = Clock::now();
  // Drops reloads older than the window, oldest first. With reloads at minutes 0, 1 and 2, an end
  // at minute 4 still finds three and gives up; at minute 5.5 the first is dropped, two remain and
  // the page is loaded again.
  while (!watch->reloads.empty() && now - watch->reloads.front() > kPageReloadWindow)
    watch->reloads.pop_front();
  if (watch->reloads.size() >= static_cast<std::size_t>(kMaxPageReloads)) return give_up(watch->window);
  log::error(log::kMain, "The page's web process ended (" + std::string(reason_text(reason)) +
                             "); loading the page again");
  watch->reloads.push_back(now);
  webkit_web_view_load_uri(view, watch->page_uri.c_str());
}

}  // namespace

void watch_web_process(WebKitWebView* view, GtkWindow* window, std::string page_uri) {
  g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(&on_terminated),
      new Watch{window, std::move(page_uri), {}},
      [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); }, GConnectFlags(0));
}

}  // namespace vv::gtk

/*
 * Shows file and message dialogs without blocking and passes the outcome to a callback. Each
 * dialog on screen has a heap record with its reply, listed in open_, and the "response" handler
 * takes the record off the list, answers and frees it. dismiss_all sends a cancel response through
 * that same handler, so each reply runs once. The list has no lock and belongs to the main loop.
 */
#include "lib/shell/linux/gtk_dialogs.hpp"

#include <algorithm>
#include <iterator>

#include "lib/shell/linux/signal.hpp"

namespace vv::gtk {
namespace {

// GTK's values by Dialogs::FileAction and Dialogs::MessageKind, in their order.
constexpr GtkFileChooserAction kChooserActions[] = {
    GTK_FILE_CHOOSER_ACTION_OPEN, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, GTK_FILE_CHOOSER_ACTION_SAVE};
constexpr GtkMessageType kMessageTypes[] = {GTK_MESSAGE_INFO, GTK_MESSAGE_WARNING, GTK_MESSAGE_ERROR};
// The enum values index these tables; a table whose length does not match its last enumerator
// fails to compile here.
static_assert(std::size(kChooserActions) == static_cast<std::size_t>(Dialogs::FileAction::save) + 1);
static_assert(std::size(kMessageTypes) == static_cast<std::size_t>(Dialogs::MessageKind::error) + 1);

// A folder is simply opened. When saving, the file need not exist, so "/tmp/a.txt" is split into
// the folder "/tmp" and the suggested name "a.txt"; when opening, the file itself is selected.
void start_in(GtkFileChooser* chooser, const std::string& path, bool saving) {
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else if (saving) {
    gchar* folder = g_path_get_dirname(path.c_str());
    gchar* name = g_path_get_basename(path.c_str());
    gtk_file_chooser_set_current_folder(chooser, folder);
    gtk_file_chooser_set_current_name(chooser, name);
    g_free(folder);
    g_free(name);
  } else {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

}  // namespace

// Owned by the "response" handler, which deletes it; open_ only points to it.
struct GtkDialogs::Open {
  GtkDialogs* owner;
  GObject* dialog;  // a GtkFileChooserNative or a GtkMessageDialog
  std::function<void(gint response)> answer;
};

void GtkDialogs::forget(Open* dialog) { std::erase(open_, dialog); }

void GtkDialogs::dismiss_all() {
  // Walks a copy because the handler erases from open_. A reply may also close further dialogs and
  // free their records, so each pointer is looked up in open_ before it is followed.
  for (const std::vector<Open*> open = open_; Open* dialog : open) {
    if (std::find(open_.begin(), open_.end(), dialog) == open_.end()) continue;  // answered meanwhile
    // Emitting the signal by hand does not take a native dialog off the screen, so it is hidden
    // first; a message dialog is destroyed by its handler.
    if (GTK_IS_NATIVE_DIALOG(dialog->dialog)) gtk_native_dialog_hide(GTK_NATIVE_DIALOG(dialog->dialog));
    // The answer's own path: the handler answers, forgets and frees the dialog.
    g_signal_emit_by_name(dialog->dialog, "response", gint(GTK_RESPONSE_CANCEL));
  }
}

void GtkDialogs::choose_files(FileRequest request, std::function<void(ChosenPaths)> reply) {
  const GtkFileChooserAction action = kChooserActions[static_cast<std::size_t>(request.action)];
  // Without a shown main window the parent is null. The null labels give GTK's own button texts.
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(request.title.c_str(), main_window_(), action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, request.multiple);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (request.default_path)
    start_in(chooser, *request.default_path, action == GTK_FILE_CHOOSER_ACTION_SAVE);
  for (const auto& [name, patterns] : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name.c_str());
    for (const std::string& pattern : patterns)
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the filter over
  }
  // Cancelling replies with an empty optional, accepting with a list. The bare `chooser` pointer
  // is valid here because the handler releases the dialog only after the answer.
  auto* open = new Open{this, G_OBJECT(dialog), [chooser, reply = std::move(reply)](gint response) {
                          ChosenPaths paths;
                          if (response == GTK_RESPONSE_ACCEPT) {
                            paths.emplace();
                            GSList* files = gtk_file_chooser_get_filenames(chooser);
                            for (GSList* item = files; item; item = item->next) {
                              paths->emplace_back(static_cast<char*>(item->data));
                              // GTK hands over both the names and the list: each name is freed
                              // once copied, the list after the loop.
                              g_free(item->data);
                            }
                            g_slist_free(files);
                          }
                          reply(std::move(paths));
                        }};
  open_.push_back(open);
  connect_signal(dialog, "response",
                 signal_handler([](GtkNativeDialog* self, gint response, gpointer data) {
                   auto* answered = static_cast<Open*>(data);
                   // Forgotten before answering, so that a reply that calls dismiss_all does not
                   // answer this dialog twice. The record is deleted afterwards because the
                   // running function lives in it.
                   answered->owner->forget(answered);
                   answered->answer(response);
                   delete answered;
                   g_object_unref(self);
                 }),
                 open);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkDialogs::ask(MessageRequest request, std::function<void(bool)> reply) {
  // The message goes through "%s" so that a percent sign in it is not read as a format.
  GtkWidget* dialog =
      gtk_message_dialog_new(main_window_(), GTK_DIALOG_MODAL, kMessageTypes[static_cast<std::size_t>(request.kind)],
                             GTK_BUTTONS_NONE, "%s", request.message.c_str());
  if (!request.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), request.refuse.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), request.accept.c_str(), GTK_RESPONSE_ACCEPT);
  // Anything but the accept button counts as a refusal, including closing the dialog with Escape.
  auto* open = new Open{this, G_OBJECT(dialog),
                        [reply = std::move(reply)](gint response) { reply(response == GTK_RESPONSE_ACCEPT); }};
  open_.push_back(open);
  connect_signal(dialog, "response",
                 signal_handler([](GtkDialog* self, gint response, gpointer data) {
                   auto* answered = static_cast<Open*>(data);
                   answered->owner->forget(answered);
                   answered->answer(response);
                   delete answered;
                   // GTK itself holds a top-level window, so it is destroyed, not just
                   // unreferenced like the native dialog.
                   gtk_widget_destroy(GTK_WIDGET(self));
                 }),
                 open);
  gtk_widget_show(dialog);
}

}  // namespace vv::gtk

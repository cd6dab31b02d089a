#include "lib/plugins/dialog/dialog_plugin.hpp"

#include <gtk/gtk.h>

#include <cctype>
#include <chrono>

#include "lib/plugins/command_args.hpp"
#include "lib/shell/main_loop_call.hpp"

namespace vv {
namespace {

// The launcher's window, for the dialogs to stay above it.
GtkWindow* main_toplevel() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = windows; item && !found; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL && gtk_widget_get_visible(GTK_WIDGET(window)))
      found = window;
  }
  g_list_free(windows);
  return found;
}

// How long a dialog may stay open before its call gives up waiting.
constexpr std::chrono::hours kDialogAnswerLimit{1};

template <class T>
using Reply = std::function<void(T)>;

struct FileDialogOptions {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title;
  bool multiple = false;
  std::optional<std::string> default_path;
  std::vector<std::pair<std::string, std::vector<std::string>>> filters;
};

using Paths = std::optional<std::vector<std::string>>;  // nullopt: cancelled

void show_file_dialog(const FileDialogOptions& options, Reply<Paths> reply) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(options.title.c_str(), main_toplevel(), options.action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  if (options.action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (options.default_path) {
    if (g_file_test(options.default_path->c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, options.default_path->c_str());
    } else if (options.action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gchar* folder = g_path_get_dirname(options.default_path->c_str());
      gchar* name = g_path_get_basename(options.default_path->c_str());
      gtk_file_chooser_set_current_folder(chooser, folder);
      gtk_file_chooser_set_current_name(chooser, name);
      g_free(folder);
      g_free(name);
    } else {
      gtk_file_chooser_set_filename(chooser, options.default_path->c_str());
    }
  }
  for (const auto& [name, extensions] : options.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name.c_str());
    for (const std::string& extension : extensions) gtk_file_filter_add_pattern(filter, extension_pattern(extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the filter over
  }
  auto* pending = new Reply<Paths>(std::move(reply));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* self, gint response, gpointer data) {
                     auto* answer = static_cast<Reply<Paths>*>(data);
                     Paths paths;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       paths.emplace();
                       GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(self));
                       for (GSList* item = files; item; item = item->next) {
                         paths->emplace_back(static_cast<char*>(item->data));
                         g_free(item->data);
                       }
                       g_slist_free(files);
                     }
                     (*answer)(std::move(paths));
                     delete answer;
                     g_object_unref(self);
                   }),
                   pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

std::expected<FileDialogOptions, std::string> file_dialog_options(const Json& args, GtkFileChooserAction action) {
  FileDialogOptions options;
  options.action = action;
  auto title = optional_arg<std::string>(args, "title");
  if (!title) return std::unexpected(title.error());
  auto multiple = optional_arg<bool>(args, "multiple");
  if (!multiple) return std::unexpected(multiple.error());
  auto directory = optional_arg<bool>(args, "directory");
  if (!directory) return std::unexpected(directory.error());
  auto default_path = optional_arg<std::string>(args, "defaultPath");
  if (!default_path) return std::unexpected(default_path.error());
  auto filters = optional_arg<Json>(args, "filters");
  if (!filters) return std::unexpected(filters.error());
  if (action == GTK_FILE_CHOOSER_ACTION_OPEN && directory->value_or(false)) options.action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  options.multiple = action == GTK_FILE_CHOOSER_ACTION_OPEN && multiple->value_or(false);
  options.title = title->value_or(action == GTK_FILE_CHOOSER_ACTION_SAVE ? "Save File"
                                  : options.action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER ? "Open Folder"
                                                                                            : "Open File");
  options.default_path = *default_path;
  const auto wrong = std::unexpected(std::string("invalid args `filters`: expected a list of {name, extensions}"));
  if (*filters) {
    if (!(*filters)->is_array()) return wrong;
    for (const Json& filter : **filters) {
      if (!filter.is_object() || !filter.value("name", Json()).is_string() || !filter.value("extensions", Json()).is_array())
        return wrong;
      std::vector<std::string> extensions;
      for (const Json& extension : filter["extensions"]) {
        if (!extension.is_string()) return wrong;
        extensions.push_back(extension.get<std::string>());
      }
      options.filters.emplace_back(filter["name"].get<std::string>(), std::move(extensions));
    }
  }
  return options;
}

CommandHandler file_dialog(std::shared_ptr<PickedFiles> picked, GtkFileChooserAction action) {
  return [picked, action](const Json& args, CommandContext& context) -> Answer {
    auto options = file_dialog_options(args, action);
    if (!options) return reject(options.error());
    const auto answered = call_on_main_loop<Paths>(
        context.app, [options = *options](Reply<Paths> reply) { show_file_dialog(options, std::move(reply)); },
        kDialogAnswerLimit);
    if (!answered) return reject(answered.error());
    const Paths& paths = *answered;
    if (!paths || paths->empty()) return resolve();
    for (const std::string& path : *paths) picked->admit(path);
    if (options->multiple) return resolve(Json(*paths));
    return resolve(paths->front());
  };
}

// A message dialog with two buttons; true for the first.
CommandHandler message_dialog(const char* yes, const char* no) {
  return [yes, no](const Json& args, CommandContext& context) -> Answer {
    auto message = required_arg<std::string>(args, "message");
    if (!message) return reject(message.error());
    auto title = optional_arg<std::string>(args, "title");
    if (!title) return reject(title.error());
    auto kind = optional_arg<std::string>(args, "kind");
    if (!kind) return reject(kind.error());
    auto ok_label = optional_arg<std::string>(args, "okLabel");
    if (!ok_label) return reject(ok_label.error());
    auto cancel_label = optional_arg<std::string>(args, "cancelLabel");
    if (!cancel_label) return reject(cancel_label.error());
    const GtkMessageType type = *kind == std::optional<std::string>("warning") ? GTK_MESSAGE_WARNING
                                : *kind == std::optional<std::string>("error") ? GTK_MESSAGE_ERROR
                                                                              : GTK_MESSAGE_INFO;
    const std::string accept = ok_label->value_or(yes), refuse = cancel_label->value_or(no);
    const std::string heading = title->value_or("");
    const auto answer = call_on_main_loop<bool>(context.app, [=, text = *message](Reply<bool> reply) {
      GtkWidget* dialog = gtk_message_dialog_new(main_toplevel(), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", text.c_str());
      if (!heading.empty()) gtk_window_set_title(GTK_WINDOW(dialog), heading.c_str());
      gtk_dialog_add_button(GTK_DIALOG(dialog), refuse.c_str(), GTK_RESPONSE_CANCEL);
      gtk_dialog_add_button(GTK_DIALOG(dialog), accept.c_str(), GTK_RESPONSE_ACCEPT);
      auto* pending = new Reply<bool>(std::move(reply));
      g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
                         auto* result = static_cast<Reply<bool>*>(data);
                         (*result)(response == GTK_RESPONSE_ACCEPT);
                         delete result;
                         gtk_widget_destroy(GTK_WIDGET(self));
                       }),
                       pending);
      gtk_widget_show(dialog);
    }, kDialogAnswerLimit);
    if (!answer) return reject(answer.error());
    return resolve(*answer);
  };
}

}  // namespace

std::string extension_pattern(const std::string& extension) {
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (const char c : extension) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalpha(byte)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(byte));
      pattern += static_cast<char>(std::toupper(byte));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

Plugin make_dialog_plugin(std::shared_ptr<PickedFiles> picked) {
  return Plugin{"dialog",
                {
                    {"ask", message_dialog("Yes", "No")},
                    {"confirm", message_dialog("Ok", "Cancel")},
                    {"open", file_dialog(picked, GTK_FILE_CHOOSER_ACTION_OPEN)},
                    {"save", file_dialog(picked, GTK_FILE_CHOOSER_ACTION_SAVE)},
                }};
}

}  // namespace vv

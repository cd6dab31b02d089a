/*
 * Runs the desktop's dialogs for the page's commands. Each handler first checks its arguments, so
 * that a bad one is refused before anything opens, then hands the request to the main loop and
 * waits until the reply arrives or the time limit ends. Paths chosen in a file dialog are recorded
 * in the caller's PickedFiles before the page hears of them, because the file-system plugin reads
 * only admitted paths.
 */
#include "lib/plugins/dialog/dialog_plugin.hpp"

#include <cctype>
#include <chrono>

#include "lib/plugins/command_args.hpp"
#include "lib/shell/main_loop_call.hpp"

namespace vv {
namespace {

// How long a dialog may stay open before its call gives up waiting.
constexpr std::chrono::hours kDialogAnswerLimit{1};

template <class T>
using Reply = std::function<void(T)>;

using FileAction = Dialogs::FileAction;

std::expected<Dialogs::FileRequest, std::string> file_dialog_options(const Json& args, FileAction action) {
  Dialogs::FileRequest options;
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
  // Only an open dialog can become a folder dialog or take several files. For a save dialog both
  // flags are still type-checked, but they have no effect.
  if (action == FileAction::open && directory->value_or(false)) options.action = FileAction::open_folder;
  options.multiple = action == FileAction::open && multiple->value_or(false);
  // The folder title depends on the adjusted options.action, so this has to follow the line that
  // may change it.
  options.title = title->value_or(action == FileAction::save                 ? "Save File"
                                  : options.action == FileAction::open_folder ? "Open Folder"
                                                                              : "Open File");
  options.default_path = *default_path;
  const auto wrong = std::unexpected(std::string("invalid args `filters`: expected a list of {name, extensions}"));
  if (*filters) {
    if (!(*filters)->is_array()) return wrong;
    for (const Json& filter : **filters) {
      // The null default replaces a missing member and fails both type tests, so absent and
      // mistyped members share one refusal. The object test comes first because value() throws on
      // other types.
      if (!filter.is_object() || !filter.value("name", Json()).is_string() || !filter.value("extensions", Json()).is_array())
        return wrong;
      std::vector<std::string> patterns;
      for (const Json& extension : filter["extensions"]) {
        if (!extension.is_string()) return wrong;
        patterns.push_back(extension_pattern(extension.get<std::string>()));
      }
      options.filters.emplace_back(filter["name"].get<std::string>(), std::move(patterns));
    }
  }
  return options;
}

CommandHandler file_dialog(std::shared_ptr<PickedFiles> picked, FileAction action) {
  return [picked, action](const Json& args, CommandContext& context) -> Answer {
    auto options = file_dialog_options(args, action);
    if (!options) return reject(options.error());
    App& app = context.app;
    // The options are copied into the request because `multiple` is read again once the answer is
    // there.
    const auto answered = call_on_main_loop<Dialogs::ChosenPaths>(
        app,
        [&app, options = *options](Reply<Dialogs::ChosenPaths> reply) {
          app.dialogs().choose_files(options, std::move(reply));
        },
        kDialogAnswerLimit);
    if (!answered) return reject(answered.error());
    const Dialogs::ChosenPaths& paths = *answered;
    // No chosen path is a result, not an error: the page receives null.
    if (!paths || paths->empty()) return resolve();
    for (const std::string& path : *paths) picked->admit(path);
    // The shape follows the request, not the count: with `multiple`, a single path still arrives
    // as a list of one.
    if (options->multiple) return resolve(Json(*paths));
    return resolve(paths->front());
  };
}

// A message dialog with two buttons; true for the first.
CommandHandler message_dialog(const char* yes, const char* no) {
  // The labels are captured as plain pointers, so they must outlive the handler;
  // make_dialog_plugin passes string literals.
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
    // A missing or unknown `kind` falls through to info.
    Dialogs::MessageRequest request{
        .kind = *kind == std::optional<std::string>("warning") ? Dialogs::MessageKind::warning
                : *kind == std::optional<std::string>("error") ? Dialogs::MessageKind::error
                                                               : Dialogs::MessageKind::info,
        .title = title->value_or(""),
        .message = *message,
        .accept = ok_label->value_or(yes),
        .refuse = cancel_label->value_or(no),
    };
    App& app = context.app;
    const auto answer = call_on_main_loop<bool>(
        app, [&app, request = std::move(request)](Reply<bool> reply) { app.dialogs().ask(request, std::move(reply)); },
        kDialogAnswerLimit);
    if (!answer) return reject(answer.error());
    return resolve(*answer);
  };
}

}  // namespace

std::string extension_pattern(const std::string& extension) {
  // Returned bare, so that names without a dot match too.
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (const char c : extension) {
    const auto byte = static_cast<unsigned char>(c);
    // Letters become two-letter classes and digits stay as they are: "p7s" gives "*.[pP]7[sS]".
    if (std::isalpha(byte)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(byte));
      pattern += static_cast<char>(std::toupper(byte));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      // A class of one character makes a glob sign such as "*" literal: "a*b" gives
      // "*.[aA][*][bB]".
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// Both file commands share one `picked`, so a path chosen in either dialog is admitted to the same
// object.
Plugin make_dialog_plugin(std::shared_ptr<PickedFiles> picked) {
  return Plugin{"dialog",
                {
                    {"ask", message_dialog("Yes", "No")},
                    {"confirm", message_dialog("Ok", "Cancel")},
                    {"open", file_dialog(picked, FileAction::open)},
                    {"save", file_dialog(picked, FileAction::save)},
                }};
}

}  // namespace vv

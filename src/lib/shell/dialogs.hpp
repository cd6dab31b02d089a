#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vv {

// The desktop's file and message dialogs, modal above the main window. Main loop only: each call
// shows its dialog and returns; the reply comes once, on the main loop, when the dialog closes.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  enum class FileAction { open, open_folder, save };
  struct FileRequest {
    FileAction action = FileAction::open;
    std::string title;
    bool multiple = false;                    // open only
    std::optional<std::string> default_path;  // a folder to start in, or a file to propose
    // Each filter's name and its glob patterns ("*.[pP][nN][gG]").
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;
  };
  // The chosen paths; nothing when the dialog was cancelled.
  using ChosenPaths = std::optional<std::vector<std::string>>;
  virtual void choose_files(FileRequest request, std::function<void(ChosenPaths)> reply) = 0;

  enum class MessageKind { info, warning, error };
  struct MessageRequest {
    MessageKind kind = MessageKind::info;
    std::string title;  // empty: the window's own
    std::string message;
    std::string accept;  // the labels of the two buttons
    std::string refuse;
  };
  // True when the player chose `accept`.
  virtual void ask(MessageRequest request, std::function<void(bool)> reply) = 0;
};

}  // namespace vv

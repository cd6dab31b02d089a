#pragma once

#include <vector>

#include "lib/shell/dialogs.hpp"
#include "lib/shell/linux/parent_window.hpp"

namespace vv::gtk {

// File dialogs through GtkFileChooserNative (the desktop portal where there is one) and GTK
// message dialogs, modal above the main window while it is shown.
class GtkDialogs final : public Dialogs {
 public:
  explicit GtkDialogs(ShownMainWindow main_window) : main_window_(std::move(main_window)) {}

  void choose_files(FileRequest request, std::function<void(ChosenPaths)> reply) override;
  void ask(MessageRequest request, std::function<void(bool)> reply) override;

  // Closes every dialog still open, each answering as cancelled: the window they belong to is
  // going. Main loop only.
  void dismiss_all();

 private:
  // A dialog on screen and the reply it owes (a file dialog's or a message dialog's).
  struct Open;
  void forget(Open* dialog);

  ShownMainWindow main_window_;
  std::vector<Open*> open_;
};

}  // namespace vv::gtk

#pragma once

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

 private:
  ShownMainWindow main_window_;
};

}  // namespace vv::gtk

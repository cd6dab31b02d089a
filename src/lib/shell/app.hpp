#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "lib/json.hpp"
#include "lib/shell/credential_store.hpp"
#include "lib/shell/desktop.hpp"
#include "lib/shell/dialogs.hpp"
#include "lib/shell/displays.hpp"
#include "lib/shell/window.hpp"

namespace vv {

// The running desktop application as the back end's commands and the plugins see it. The Linux
// implementation lives in lib/shell/linux; tests use a recording stand-in.
class App {
 public:
  virtual ~App() = default;

  // Sends a page event to the listeners of `event` in the window `main`; never fails (an event
  // without listeners, or a page that is gone, drops it).
  virtual void emit(std::string_view event, const Json& payload) = 0;
  // The window with this label, or nullptr.
  virtual std::shared_ptr<Window> window(std::string_view label) = 0;
  // Ends the event loop; the process then exits with `code` (logs are flushed first).
  virtual void exit(int code) = 0;
  // Runs `task` on the main loop's thread and returns at once.
  virtual void post_to_main(std::function<void()> task) = 0;
  // False before the main loop runs and once it has stopped: a posted task may then never run.
  virtual bool main_loop_running() const = 0;

  // The desktop's services, which live as long as the application. Dialogs and displays are
  // used on the main loop only (call_on_main_loop); the desktop and the store from any thread.
  virtual Dialogs& dialogs() = 0;
  virtual Displays& displays() = 0;
  virtual Desktop& desktop() = 0;
  virtual CredentialStore& credentials() = 0;
};

}  // namespace vv

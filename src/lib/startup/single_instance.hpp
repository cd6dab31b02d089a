#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/shell/app.hpp"

namespace vv {

// What a later start of the program hands to the one that runs.
using SecondInstanceHandler = std::function<void(std::vector<std::string> arguments, std::string working_dir)>;

// One running launcher per user. The first start holds a lock file (flock) and listens on a
// Unix socket, both in a private folder (mode 0700); a later start finds the lock taken, sends
// its arguments and working folder over the socket and waits until the first instance's handler
// has returned. Every descriptor is close-on-exec, so a game started by the launcher holds
// neither.
class SingleInstance {
 public:
  // In `folder` (created with mode 0700 when missing; refused unless it is a real folder of
  // this user, which is then set to 0700). nullptr when another instance runs: it has had the
  // hand-over by then. When the folder cannot be used, an instance that guards nothing (a
  // warning is logged), so the launcher still starts. `on_second_instance` runs on a thread of
  // the instance's own, once per later start.
  static std::unique_ptr<SingleInstance> acquire(const std::filesystem::path& folder,
                                                 std::vector<std::string> arguments,
                                                 std::string working_dir,
                                                 SecondInstanceHandler on_second_instance);
  ~SingleInstance();  // stops listening and releases the lock
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  struct State;

 private:
  explicit SingleInstance(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// $XDG_RUNTIME_DIR/<identifier> (an absolute XDG_RUNTIME_DIR only), else
// /tmp/<identifier>-<uid>.
std::filesystem::path single_instance_folder();

// The start-up's call, once, before any window exists:
//
//   if (!vv::acquire_single_instance(arguments, handler)) return 0;  // handed over: exit 0
//
// `arguments` are the program's arguments after its name. True in the first instance, which
// keeps the lock and the socket (in `single_instance_folder()`) until the process ends and
// calls `on_second_instance` on a listener thread for each later start (typically posting
// `focus_main_window_on_second_instance` once the application exists). False when another
// instance runs and has received the arguments and the working folder.
bool acquire_single_instance(std::vector<std::string> arguments, SecondInstanceHandler on_second_instance);

inline constexpr std::string_view kAnotherInstanceRecord = "Another instance of the launcher is already running.";

// The first instance's reaction to a later start: records "Another instance of the launcher is
// already running." and asks for the focus of the window `main`, which stays hidden when it is
// hidden. The arguments and the working folder are not used.
void focus_main_window_on_second_instance(App& app, const std::vector<std::string>& arguments,
                                          const std::string& working_dir);

}  // namespace vv

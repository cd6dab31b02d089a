#pragma once

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "lib/plugins/plugin.hpp"
#include "lib/shell/app.hpp"
#include "lib/shell/window.hpp"

namespace vv::plugin_testing {

// A window that records the requests it gets.
class RecordingWindow final : public Window {
 public:
  std::string label() const override { return "main"; }
  void show() override { record("show"); }
  void hide() override { record("hide"); }
  void set_focus() override { record("set_focus"); }
  void minimize() override { record("minimize"); }
  void close() override { record("close"); }
  void toggle_maximize() override { record("toggle_maximize"); }
  void set_fullscreen(bool on) override { record(on ? "fullscreen on" : "fullscreen off"); }
  void start_dragging() override { record("start_dragging"); }
  State state() const override {
    std::lock_guard lock(mutex_);
    return state_;
  }

  void set_state(State state) {
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
  }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void record(std::string request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  mutable std::mutex mutex_;
  State state_;
  std::vector<std::string> requests_;
};

// An application without a display: records emitted events, runs posted tasks at once.
class RecordingApp final : public App {
 public:
  void emit(std::string_view event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), payload});
  }
  std::shared_ptr<Window> window(std::string_view label) override {
    return label == "main" ? main_window : nullptr;
  }
  void exit(int code) override { exit_code = code; }
  void post_to_main(std::function<void()> task) override { task(); }
  std::shared_ptr<tarnwick::http::Client> http_client() override { return nullptr; }

  std::vector<std::pair<std::string, Json>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  std::shared_ptr<RecordingWindow> main_window = std::make_shared<RecordingWindow>();
  int exit_code = -1;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
};

inline CallOrigin main_origin() { return CallOrigin{.window_label = "main", .top_frame = true, .local = true}; }

// Runs one command of `plugin` as the page in `main` would call it, with the given scope.
inline Answer call(const Plugin& plugin, std::string_view command, const Json& args, App& app,
                   std::vector<Json> allow = {}, std::vector<Json> deny = {}) {
  const CallOrigin origin = main_origin();
  CommandContext context{app, origin, std::move(allow), std::move(deny)};
  for (const PluginCommand& entry : plugin.commands)
    if (entry.name == command) return entry.handler(args, context);
  return reject("no such command in the test plugin: " + std::string(command));
}

}  // namespace vv::plugin_testing

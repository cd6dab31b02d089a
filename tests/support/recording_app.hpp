#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lib/json.hpp"
#include "lib/shell/app.hpp"
#include "lib/shell/window.hpp"

namespace vv::testing {

// What the back end asked of the application, one line per request, in order:
//   "event progress {...}", "window hide", "window show", "window focus", "exit 1".
// `on_line` (optional) also sees each line as it is recorded (the probes print them).
class RequestLog {
 public:
  explicit RequestLog(std::function<void(const std::string&)> on_line = {}) : on_line_(std::move(on_line)) {}

  void add(std::string line) {
    {
      std::lock_guard lock(mutex_);
      if (on_line_) on_line_(line);
      lines_.push_back(std::move(line));
    }
    changed_.notify_all();
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The lines once `done` holds for them, or after `limit`.
  std::vector<std::string> wait_until(const std::function<bool(const std::vector<std::string>&)>& done,
                                      std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return done(lines_); });
    return lines_;
  }
  // The lines once one of them equals `line` (or after `limit`).
  std::vector<std::string> wait_for(std::string_view line,
                                    std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    return wait_until([&](const auto& lines) {
      for (const auto& l : lines) if (l == line) return true;
      return false;
    }, limit);
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::function<void(const std::string&)> on_line_;
};

// A window that records its requests and keeps the visibility they give it.
class RecordingWindow final : public Window {
 public:
  RecordingWindow(std::string label, RequestLog& log) : label_(std::move(label)), log_(log) {}

  std::string label() const override { return label_; }
  void show() override { set_visible(true, "show"); }
  void hide() override { set_visible(false, "hide"); }
  void set_focus() override { log_.add("window focus"); }
  void minimize() override { log_.add("window minimize"); }
  void close() override { log_.add("window close"); }
  void toggle_maximize() override { log_.add("window toggle_maximize"); }
  void set_fullscreen(bool on) override { log_.add(std::string("window fullscreen ") + (on ? "on" : "off")); }
  void start_dragging() override { log_.add("window start_dragging"); }
  State state() const override {
    std::lock_guard lock(mutex_);
    State state;
    state.visible = visible_;
    state.title = "VovivereVU";
    return state;
  }

 private:
  void set_visible(bool visible, const char* word) {
    {
      std::lock_guard lock(mutex_);
      visible_ = visible;
    }
    log_.add(std::string("window ") + word);
  }

  std::string label_;
  RequestLog& log_;
  mutable std::mutex mutex_;
  bool visible_ = true;
};

// The application without a display: page events, window requests and exit requests are
// recorded; tasks for the main loop run on a thread of their own.
class RecordingApp final : public App {
 public:
  explicit RecordingApp(std::shared_ptr<tarnwick::http::Client> client = nullptr,
                        std::function<void(const std::string&)> on_line = {})
      : log(std::move(on_line)), main_window(std::make_shared<RecordingWindow>("main", log)),
        client_(std::move(client)) {}

  void emit(std::string_view event, const Json& payload) override {
    log.add("event " + std::string(event) + " " + payload.dump());
  }
  std::shared_ptr<Window> window(std::string_view label) override {
    if (label == "main") return main_window;
    return nullptr;
  }
  void exit(int code) override { log.add("exit " + std::to_string(code)); }
  void post_to_main(std::function<void()> task) override { std::thread(std::move(task)).detach(); }
  std::shared_ptr<tarnwick::http::Client> http_client() override { return client_; }

  RequestLog log;
  std::shared_ptr<RecordingWindow> main_window;

 private:
  std::shared_ptr<tarnwick::http::Client> client_;
};

}  // namespace vv::testing

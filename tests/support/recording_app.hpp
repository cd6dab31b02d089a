#pragma once

// A stand-in of the running application for the back end's tests: windows that record what is
// asked of them, recorded page events and exit requests, tasks posted to the "main loop" run at
// once on the posting thread, a settable shared HTTP client and stand-ins of the desktop's
// services (support/desktop_stand_ins.hpp; another credential store can be set). Also
// `AnswerBox`, which catches the answer of one page call.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/shell/app.hpp"
#include "lib/shell/invocation.hpp"
#include "lib/shell/window.hpp"
#include "support/desktop_stand_ins.hpp"

namespace vv::testing {

class RecordingWindow final : public Window {
 public:
  explicit RecordingWindow(std::string label) : label_(std::move(label)) {}

  std::string label() const override { return label_; }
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
  // The requests in the order they were made, e.g. {"hide", "show"}.
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  std::string label_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  State state_;
};

class RecordingApp final : public App {
 public:
  struct Event {
    std::string name;
    Json payload;
  };

  // An application with the window "main".
  RecordingApp() { add_window("main"); }

  std::shared_ptr<RecordingWindow> add_window(const std::string& label) {
    auto window = std::make_shared<RecordingWindow>(label);
    std::lock_guard lock(mutex_);
    windows_[label] = window;
    return window;
  }
  std::shared_ptr<RecordingWindow> recording_window(const std::string& label) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
  }

  void emit(std::string_view event, const Json& payload) override {
    {
      std::lock_guard lock(mutex_);
      events_.push_back({std::string(event), payload});
    }
    changed_.notify_all();
  }
  std::shared_ptr<Window> window(std::string_view label) override {
    return recording_window(std::string(label));
  }
  void exit(int code) override {
    {
      std::lock_guard lock(mutex_);
      exit_codes_.push_back(code);
    }
    changed_.notify_all();
  }
  void post_to_main(std::function<void()> task) override { task(); }
  bool main_loop_running() const override { return main_loop_running_.load(); }
  // A main loop that has stopped (true again: running).
  void set_main_loop_running(bool running) { main_loop_running_ = running; }
  Dialogs& dialogs() override { return dialogs_; }
  Displays& displays() override { return displays_; }
  Desktop& desktop() override { return desktop_; }
  CredentialStore& credentials() override { return *credentials_; }

  StandInDialogs& stand_in_dialogs() { return dialogs_; }
  StandInDisplays& stand_in_displays() { return displays_; }
  StandInDesktop& stand_in_desktop() { return desktop_; }
  // Set before the first call that uses it.
  void set_credential_store(std::shared_ptr<CredentialStore> store) { credentials_ = std::move(store); }

  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<Event> events_named(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::vector<Event> out;
    for (const auto& e : events_) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }
  // Waits until at least `count` events named `name` were emitted (or the time is up).
  std::vector<Event> wait_for_events(
      std::string_view name, std::size_t count,
      std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] {
      std::size_t n = 0;
      for (const auto& e : events_) n += e.name == name;
      return n >= count;
    });
    lock.unlock();
    return events_named(name);
  }
  std::vector<int> exit_codes() const {
    std::lock_guard lock(mutex_);
    return exit_codes_;
  }

 private:
  mutable std::mutex mutex_;
  std::atomic<bool> main_loop_running_{true};
  mutable std::condition_variable changed_;
  std::map<std::string, std::shared_ptr<RecordingWindow>> windows_;
  std::vector<Event> events_;
  std::vector<int> exit_codes_;
  StandInDialogs dialogs_;
  StandInDisplays displays_;
  StandInDesktop desktop_;
  std::shared_ptr<CredentialStore> credentials_ = std::make_shared<StandInCredentialStore>();
};

// Catches the answers of page calls made with `call`; outlives the tasks that answer.
class AnswerBox {
 public:
  AnswerBox() : state_(std::make_shared<State>()) {}

  // A page call from the top frame of the window `window`, answering into this box.
  Invocation call(std::string command, Json args, std::string window = "main") const {
    Invocation invocation;
    invocation.command = std::move(command);
    invocation.args = std::move(args);
    invocation.origin =
        CallOrigin{.window_label = std::move(window), .top_frame = true, .local = true};
    invocation.answer = [state = state_](Answer answer) {
      {
        std::lock_guard lock(state->mutex);
        state->answers.push_back(std::move(answer));
      }
      state->changed.notify_all();
    };
    return invocation;
  }

  // The first answer, once it has come (nothing when the time is up).
  std::optional<Answer> wait(std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
    std::unique_lock lock(state_->mutex);
    if (!state_->changed.wait_for(lock, limit, [&] { return !state_->answers.empty(); }))
      return std::nullopt;
    return state_->answers.front();
  }
  std::size_t count() const {
    std::lock_guard lock(state_->mutex);
    return state_->answers.size();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Answer> answers;
  };
  std::shared_ptr<State> state_;
};

}  // namespace vv::testing

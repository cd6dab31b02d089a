#pragma once

// Stand-ins of the desktop's services for the back end's tests (RecordingApp holds one of each):
// dialogs that answer with what the test set and record what they were asked, displays that
// report the monitors the test set, a desktop that records what it is asked to open and show,
// and a credential store in memory that can be made to fail.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/shell/credential_store.hpp"
#include "lib/shell/desktop.hpp"
#include "lib/shell/dialogs.hpp"
#include "lib/shell/displays.hpp"

namespace vv::testing {

class StandInDialogs final : public Dialogs {
 public:
  // The answers of the next dialogs (cancelled and refused when none is set).
  void answer_files_with(ChosenPaths paths) {
    std::lock_guard lock(mutex_);
    file_answer_ = std::move(paths);
  }
  void answer_messages_with(bool accepted) {
    std::lock_guard lock(mutex_);
    message_answer_ = accepted;
  }
  std::vector<FileRequest> file_requests() const {
    std::lock_guard lock(mutex_);
    return file_requests_;
  }
  std::vector<MessageRequest> message_requests() const {
    std::lock_guard lock(mutex_);
    return message_requests_;
  }

  void choose_files(FileRequest request, std::function<void(ChosenPaths)> reply) override {
    ChosenPaths answer;
    {
      std::lock_guard lock(mutex_);
      file_requests_.push_back(std::move(request));
      answer = file_answer_;
    }
    reply(std::move(answer));
  }
  void ask(MessageRequest request, std::function<void(bool)> reply) override {
    bool answer = false;
    {
      std::lock_guard lock(mutex_);
      message_requests_.push_back(std::move(request));
      answer = message_answer_;
    }
    reply(answer);
  }

 private:
  mutable std::mutex mutex_;
  ChosenPaths file_answer_;
  bool message_answer_ = false;
  std::vector<FileRequest> file_requests_;
  std::vector<MessageRequest> message_requests_;
};

class StandInDisplays final : public Displays {
 public:
  // What the display reports; `present = false` is a session without a display.
  struct Screen {
    bool present = true;
    std::vector<Monitor> monitors;
    std::optional<std::size_t> primary, of_main_window;  // indexes into `monitors`
    std::optional<ScreenPoint> pointer;
  };
  void set_screen(Screen screen) {
    std::lock_guard lock(mutex_);
    screen_ = std::move(screen);
  }
  // The points monitor_at was asked about.
  std::vector<ScreenPoint> points_asked() const {
    std::lock_guard lock(mutex_);
    return points_;
  }

  Result<std::vector<Monitor>> monitors() override {
    return read([](const Screen& screen) { return screen.monitors; });
  }
  Result<std::optional<Monitor>> primary_monitor() override {
    return read([](const Screen& screen) { return pick(screen, screen.primary); });
  }
  Result<std::optional<Monitor>> monitor_of_main_window() override {
    return read([](const Screen& screen) { return pick(screen, screen.of_main_window); });
  }
  // The first monitor whose area holds the point.
  Result<std::optional<Monitor>> monitor_at(int x, int y) override {
    {
      std::lock_guard lock(mutex_);
      points_.push_back({x, y});
    }
    return read([x, y](const Screen& screen) -> std::optional<Monitor> {
      for (const Monitor& monitor : screen.monitors) {
        const ScreenRect& a = monitor.area;
        if (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height) return monitor;
      }
      return std::nullopt;
    });
  }
  Result<ScreenPoint> pointer_position() override {
    std::lock_guard lock(mutex_);
    if (!screen_.present) return std::unexpected(kNoDisplay);
    if (!screen_.pointer) return std::unexpected(kNoPointer);
    return *screen_.pointer;
  }

 private:
  static std::optional<Monitor> pick(const Screen& screen, std::optional<std::size_t> index) {
    if (!index || *index >= screen.monitors.size()) return std::nullopt;
    return screen.monitors[*index];
  }
  template <class Read>
  auto read(Read read_screen) -> Result<decltype(read_screen(std::declval<const Screen&>()))> {
    std::lock_guard lock(mutex_);
    if (!screen_.present) return std::unexpected(kNoDisplay);
    return read_screen(screen_);
  }

  mutable std::mutex mutex_;
  Screen screen_;
  std::vector<ScreenPoint> points_;
};

class StandInDesktop final : public Desktop {
 public:
  // The next opens and reveals fail with `text` (nothing: they succeed).
  void fail_with(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(text);
  }
  void set_user_folder(UserFolder folder, std::filesystem::path path) {
    std::lock_guard lock(mutex_);
    folders_[folder] = std::move(path);
  }
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  std::vector<std::vector<std::string>> revealed() const {
    std::lock_guard lock(mutex_);
    return revealed_;
  }

  std::expected<void, std::string> open_address(const std::string& address) override {
    std::lock_guard lock(mutex_);
    if (failure_) return std::unexpected(*failure_);
    opened_.push_back(address);
    return {};
  }
  std::expected<void, std::string> reveal_files(const std::vector<std::string>& paths) override {
    std::lock_guard lock(mutex_);
    if (failure_) return std::unexpected(*failure_);
    revealed_.push_back(paths);
    return {};
  }
  std::optional<std::filesystem::path> user_folder(UserFolder folder) override {
    std::lock_guard lock(mutex_);
    const auto found = folders_.find(folder);
    return found == folders_.end() ? std::nullopt : std::optional(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> failure_;
  std::map<UserFolder, std::filesystem::path> folders_;
  std::vector<std::string> opened_;
  std::vector<std::vector<std::string>> revealed_;
};

class StandInCredentialStore final : public CredentialStore {
 public:
  // Every later call fails with `text` (nothing: the store works).
  void fail_with(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(text);
  }

  CredentialResult<std::optional<std::string>> read_token(std::string_view username) override {
    std::lock_guard lock(mutex_);
    if (failure_) return std::unexpected(CredentialError{*failure_});
    const auto found = tokens_.find(std::string(username));
    return found == tokens_.end() ? std::nullopt : std::optional(found->second);
  }
  CredentialResult<> write_token(std::string_view username, std::string_view token) override {
    std::lock_guard lock(mutex_);
    if (failure_) return std::unexpected(CredentialError{*failure_});
    tokens_[std::string(username)] = std::string(token);
    return {};
  }
  CredentialResult<> delete_token(std::string_view username) override {
    std::lock_guard lock(mutex_);
    if (failure_) return std::unexpected(CredentialError{*failure_});
    tokens_.erase(std::string(username));
    return {};
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> failure_;
  std::map<std::string, std::string> tokens_;
};

}  // namespace vv::testing

#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "window/support/program.hpp"
#include "window/support/webdriver.hpp"

namespace vv::test {

// The page's answer to one invoke: {"resolved": value} or {"rejected": value, "type": typeof}.
using InvokeOutcome = json;

// A launcher started by WebDriver with its own data, cache and runtime folders (the environment
// variables in `env` are set for it too), waiting until its page has the bridge.
class LauncherSession {
 public:
  // `binary` is the program to start: the test build's launcher unless told. With
  // `keep_output`, its output (the page's console among it) goes to output_file().
  static std::expected<std::unique_ptr<LauncherSession>, std::string> start(
      const Environment& env = {}, const std::filesystem::path& binary = launcher_binary(), bool keep_output = false);
  ~LauncherSession();

  WebDriverSession& driver() { return *session_; }
  const std::filesystem::path& home() const { return home_.path(); }
  std::filesystem::path log_file() const;
  std::filesystem::path output_file() const { return home_.path() / "output.txt"; }
  // Waits until the log file holds `text`; fails with the log's text after `within`.
  std::expected<void, std::string> wait_for_log(const std::string& text,
                                                std::chrono::milliseconds within = 20s);
  // Waits until the page of a fresh document has its bridge.
  std::expected<void, std::string> wait_for_page(std::chrono::milliseconds within = 15s);

  // Calls window.__VOVIVEREVU__.invoke(command, args) in the page.
  std::expected<InvokeOutcome, std::string> invoke(const std::string& command,
                                                   const json& args = json::object());

 private:
  LauncherSession() = default;
  TempDir home_;
  std::unique_ptr<WebDriver> web_driver_;
  std::optional<WebDriverSession> session_;
};

}  // namespace vv::test

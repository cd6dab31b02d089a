#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace httplib {
class Client;
}

namespace vv::test {

using nlohmann::json;
using namespace std::chrono_literals;

class WebDriverSession;

// WebKit's WebDriver server (WebKitWebDriver) on a loopback port of its own, for driving the
// launcher's real window. The server starts the program itself for each session; stopping the
// server (or destroying this object) ends the server and every program it started.
class WebDriver {
 public:
  // With `output`, the server's standard output and error, and so those of the programs it
  // starts (the web view's console messages among them), go to that file.
  static std::expected<std::unique_ptr<WebDriver>, std::string> start(
      std::chrono::milliseconds ready_within = 10s, const std::filesystem::path& output = {});
  ~WebDriver();
  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;

  // A session on a fresh start of `binary` (an absolute path) with `args` (the launcher needs
  // "--automation"). Fails after `within` when the program does not start a session.
  std::expected<WebDriverSession, std::string> new_session(const std::filesystem::path& binary,
                                                           const std::vector<std::string>& args,
                                                           std::chrono::milliseconds within = 30s);
  int port() const { return port_; }

 private:
  WebDriver(pid_t pid, int port);
  pid_t pid_;
  int port_;
};

// One WebDriver session: the window `main` of one running launcher.
class WebDriverSession {
 public:
  WebDriverSession(int port, std::string id);
  WebDriverSession(WebDriverSession&&) noexcept;
  ~WebDriverSession();

  // A command's "value", or the WebDriver error's text ("<error>: <message>").
  std::expected<json, std::string> command(const std::string& method, const std::string& path,
                                           const json& body = json::object());

  // Runs `script` as a function body with `args`; its return value.
  std::expected<json, std::string> execute(const std::string& script,
                                           const json& args = json::array());
  // Runs `script` as an async function body: it resolves by calling arguments[arguments.length -
  // 1].
  std::expected<json, std::string> execute_async(const std::string& script,
                                                 const json& args = json::array());
  // Waits (polling) until an element matches the CSS selector; its element id.
  std::expected<std::string, std::string> find_element(const std::string& css,
                                                       std::chrono::milliseconds within = 10s);
  std::expected<std::string, std::string> element_text(const std::string& element);
  std::expected<void, std::string> click(const std::string& element);
  // The web view's picture as PNG bytes, taken after making the page paint again.
  std::expected<std::string, std::string> screenshot();
  // Ends the session: the launcher's window is closed and the program ends.
  std::expected<void, std::string> close();

  const std::string& id() const { return id_; }

 private:
  std::unique_ptr<httplib::Client> http_;
  std::string id_;
};

}  // namespace vv::test

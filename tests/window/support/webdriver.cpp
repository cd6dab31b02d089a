/*
 * Drives a real window through WebKitWebDriver over HTTP on the loopback interface.
 * WebDriver::start() picks a port, forks the server and polls /status until it answers;
 * new_session() then has the server launch the program and wraps the returned id in a
 * WebDriverSession. The session's requests go through value_of(), which turns transport failures,
 * unreadable bodies and error statuses into one error string. A session holds its own HTTP client
 * but no reference to the WebDriver, so the WebDriver must outlive it for commands to be answered.
 */
#include "window/support/webdriver.hpp"

#include "lib/plugins/base64.hpp"

#include <httplib.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace vv::test {
namespace {

// Binding to port 0 makes the kernel choose a free port, which getsockname then reads back. The
// socket is closed so that the server can bind the same number; 0 means that no port was found.
int free_loopback_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

std::unique_ptr<httplib::Client> client_for(int port, std::chrono::milliseconds read_timeout) {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
  client->set_connection_timeout(5, 0);
  // The cast drops fractions: 1500ms becomes a read timeout of 1 second.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(read_timeout);
  client->set_read_timeout(static_cast<time_t>(seconds.count()), 0);
  return client;
}

std::expected<json, std::string> value_of(const httplib::Result& result) {
  if (!result)
    return std::unexpected("no answer from WebDriver: " + httplib::to_string(result.error()));
  // With exceptions turned off, a body that is not JSON comes back as a discarded value, tested
  // next.
  const json body = json::parse(result->body, nullptr, false);
  if (body.is_discarded() || !body.is_object())
    return std::unexpected("WebDriver answered " + result->body);
  // A missing "value" becomes JSON null, so a successful answer without one is still a success.
  const json value = body.value("value", json());
  if (result->status < 200 || result->status > 299) {
    if (value.is_object()) {
      // A failed command carries its error inside "value": {"error": "no such element", "message":
      // "x"} becomes "no such element: x".
      return std::unexpected(value.value("error", std::string("error")) + ": " +
                             value.value("message", std::string()));
    }
    return std::unexpected("status " + std::to_string(result->status) + ": " + result->body);
  }
  return value;
}

// The element reference key of the WebDriver protocol.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

}  // namespace

std::expected<std::unique_ptr<WebDriver>, std::string> WebDriver::start(
    std::chrono::milliseconds ready_within, const std::filesystem::path& output) {
  const int port = free_loopback_port();
  if (port == 0) return std::unexpected("no free loopback port");
  const pid_t pid = fork();
  if (pid < 0) return std::unexpected("cannot fork");
  if (pid == 0) {
    setpgid(0, 0);  // the server and the programs it starts form one group, ended together
    if (!output.empty()) {
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      dup2(out, 1);
      dup2(out, 2);
    }
    const std::string port_arg = "--port=" + std::to_string(port);
    execlp("WebKitWebDriver", "WebKitWebDriver", port_arg.c_str(), "--host=127.0.0.1",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // Parent and child both set the group, so it exists whichever runs first. The destructor relies
  // on it when it signals -pid_.
  setpgid(pid, pid);
  // From here on the driver owns the process: each early return below destroys it and so ends the
  // server.
  std::unique_ptr<WebDriver> driver(new WebDriver(pid, port));
  auto http = client_for(port, 5s);
  const auto deadline = std::chrono::steady_clock::now() + ready_within;
  while (std::chrono::steady_clock::now() < deadline) {
    // Until the server listens, the connection fails and the loop tries again. Any HTTP answer
    // other than 200 also counts as not ready.
    if (auto status = http->Get("/status"); status && status->status == 200) return driver;
    int state = 0;
    // A server that has already ended, for example with 127 because execlp did not find it, is
    // reported at once instead of after the full time limit.
    if (waitpid(pid, &state, WNOHANG) == pid)
      return std::unexpected("WebKitWebDriver ended at start");
    std::this_thread::sleep_for(50ms);
  }
  return std::unexpected("WebKitWebDriver did not answer within the time limit");
}

WebDriver::WebDriver(pid_t pid, int port) : pid_(pid), port_(port) {}

// Asks the group to end, allows the server about one second (50 times 20ms), then kills what is
// left. SIGKILL is sent even when the server has gone, because programs it started may still be in
// the group.
WebDriver::~WebDriver() {
  kill(-pid_, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    int state = 0;
    if (waitpid(pid_, &state, WNOHANG) == pid_) break;
    std::this_thread::sleep_for(20ms);
  }
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, WNOHANG);
}

std::expected<WebDriverSession, std::string> WebDriver::new_session(
    const std::filesystem::path& binary, const std::vector<std::string>& args,
    std::chrono::milliseconds within) {
  // nlohmann::json makes an object only from a list of key and value pairs, hence the doubled
  // braces: {"binary", x} on its own would be an array of two strings.
  const json capabilities = {
      {"capabilities",
       {{"alwaysMatch",
         {{"webkitgtk:browserOptions", {{"binary", binary.string()}, {"args", args}}}}}}}};
  // The server answers only once the program is up, so `within` becomes the read timeout of this
  // one request.
  auto http = client_for(port_, within);
  auto value = value_of(http->Post("/session", capabilities.dump(), "application/json"));
  if (!value) return std::unexpected(value.error());
  const std::string id = value->value("sessionId", std::string());
  if (id.empty()) return std::unexpected("no session id in " + value->dump());
  return WebDriverSession(port_, id);
}

WebDriverSession::WebDriverSession(int port, std::string id)
    : http_(client_for(port, 60s)), id_(std::move(id)) {}
// The move constructor and destructor are defined here because the header only declares
// httplib::Client, and unique_ptr needs the complete type to delete it.
WebDriverSession::WebDriverSession(WebDriverSession&&) noexcept = default;
WebDriverSession::~WebDriverSession() = default;

// `path` is appended to the session's address and starts with a slash. Methods other than GET and
// DELETE are sent as POST, and `body` is used only there.
std::expected<json, std::string> WebDriverSession::command(const std::string& method,
                                                           const std::string& path,
                                                           const json& body) {
  const std::string address = "/session/" + id_ + path;
  if (method == "GET") return value_of(http_->Get(address));
  if (method == "DELETE") return value_of(http_->Delete(address));
  return value_of(http_->Post(address, body.dump(), "application/json"));
}

std::expected<json, std::string> WebDriverSession::execute(const std::string& script,
                                                           const json& args) {
  return command("POST", "/execute/sync", {{"script", script}, {"args", args}});
}

// The answer arrives when the script calls its callback, so a script that never does so holds this
// call until the server or the client's 60 second read timeout gives up.
std::expected<json, std::string> WebDriverSession::execute_async(const std::string& script,
                                                                 const json& args) {
  return command("POST", "/execute/async", {{"script", script}, {"args", args}});
}

std::expected<std::string, std::string> WebDriverSession::find_element(
    const std::string& css, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  std::string last = "no such element";
  // An element that is not there yet is an ordinary error answer, so errors are kept for the final
  // message and the search goes on. With a zero `within` no request is made.
  while (std::chrono::steady_clock::now() < deadline) {
    auto found = command("POST", "/element", {{"using", "css selector"}, {"value", css}});
    if (found && found->is_object() && found->contains(kElementKey))
      return (*found)[kElementKey].get<std::string>();
    if (!found) last = found.error();
    std::this_thread::sleep_for(100ms);
  }
  return std::unexpected("no element " + css + " (" + last + ")");
}

std::expected<std::string, std::string> WebDriverSession::element_text(const std::string& element) {
  auto text = command("GET", "/element/" + element + "/text");
  if (!text) return std::unexpected(text.error());
  return text->is_string() ? text->get<std::string>() : std::string();
}

std::expected<void, std::string> WebDriverSession::click(const std::string& element) {
  // The default body is an empty object, sent as "{}": the protocol wants a JSON object with every
  // POST.
  auto clicked = command("POST", "/element/" + element + "/click");
  if (!clicked) return std::unexpected(clicked.error());
  return {};
}

std::expected<std::string, std::string> WebDriverSession::screenshot() {
  // The screenshot waits for the page's next paint: change a tiny element over two frames first.
  auto painted = execute_async(R"js(
    const done = arguments[arguments.length - 1];
    const dot = document.createElement("div");
    dot.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;opacity:0.01;pointer-events:none";
    document.documentElement.appendChild(dot);
    requestAnimationFrame(() => { dot.style.left = "1px";
      requestAnimationFrame(() => { dot.remove(); done(true); }); });
  )js");
  if (!painted) return std::unexpected(painted.error());
  auto shot = command("GET", "/screenshot");
  if (!shot) return std::unexpected(shot.error());
  if (!shot->is_string()) return std::unexpected("no picture in the screenshot answer");
  // WebDriver sends the picture as base64 text. Text that does not decode gives an empty string,
  // not an error.
  return vv::base64_decode(shot->get<std::string>()).value_or("");
}

// The destructor does not do this: without close() the launcher runs on until the WebDriver is
// destroyed.
std::expected<void, std::string> WebDriverSession::close() {
  auto closed = value_of(http_->Delete("/session/" + id_));
  if (!closed) return std::unexpected(closed.error());
  return {};
}

}  // namespace vv::test

/*
 * Brings up a WebDriver server, has it open the launcher, and hands the session over once the page
 * and its bridge are there. The order is fixed: the environment is set first, because the driver
 * inherits it when it starts, then come the driver, the session and the page. The temporary home
 * holds the launcher's folders and log, and one session serves every later script call until the
 * destructor closes it.
 */
#include "window/support/launcher_session.hpp"

#include <cstdlib>
#include <thread>

namespace vv::test {

std::expected<std::unique_ptr<LauncherSession>, std::string> LauncherSession::start(const Environment& env,
                                                                                     const std::filesystem::path& binary,
                                                                                     bool keep_output) {
  std::unique_ptr<LauncherSession> launcher(new LauncherSession);
  // WebDriver starts the launcher with its own environment.
  const std::filesystem::path home = launcher->home_.path();
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  // A single-instance lock of its own, so that tests running side by side do not hand over.
  std::filesystem::create_directories(home / "runtime");
  setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  // Applied last, so that a caller's value wins over the folders above. log_file() keeps looking
  // under home_, whatever XDG_DATA_HOME is given here.
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);

  auto driver = WebDriver::start(10s, keep_output ? launcher->output_file() : std::filesystem::path());
  if (!driver) return std::unexpected(driver.error());
  launcher->web_driver_ = std::move(*driver);
  auto session = launcher->web_driver_->new_session(binary, {"--automation"});
  if (!session) return std::unexpected("no WebDriver session: " + session.error());
  launcher->session_.emplace(std::move(*session));

  // The session starts on the page that is loading: wait for its script and the bridge.
  if (auto ready = launcher->wait_for_page(); !ready) return std::unexpected(ready.error());
  return launcher;
}

std::expected<void, std::string> LauncherSession::wait_for_page(std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < deadline) {
    auto ready = session_->execute(
        "return document.readyState === 'complete' && typeof window.__VOVIVEREVU__ === 'object';");
    // A failed script call counts as not ready yet and is tried again until the deadline.
    if (ready && *ready == true) return {};
    std::this_thread::sleep_for(100ms);
  }
  return std::unexpected("the page did not load with its bridge");
}

std::expected<void, std::string> LauncherSession::wait_for_log(const std::string& text,
                                                               std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  // The log is read before the clock, so even a wait of zero looks once.
  while (read_file(log_file()).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline)
      return std::unexpected("no record \"" + text + "\" in the log:\n" + read_file(log_file()));
    std::this_thread::sleep_for(100ms);
  }
  return {};
}

LauncherSession::~LauncherSession() {
  // Closed while web_driver_ still lives. A start that failed early leaves session_ empty, with
  // nothing to close.
  if (session_) (void)session_->close();
}

std::filesystem::path LauncherSession::log_file() const {
  return home_.path() / "data" / kIdentifier / "logs" / "VovivereVU.log";
}

std::expected<InvokeOutcome, std::string> LauncherSession::invoke(const std::string& command,
                                                                  const json& args) {
  // WebDriver appends the callback `done` as the last argument. undefined becomes null because
  // JSON would drop the key. A rejected command is still a value here; the error side is for a
  // failed script call.
  return session_->execute_async(R"js(
    const [command, args, done] = arguments;
    window.__VOVIVEREVU__.invoke(command, args).then(
      (value) => done({ resolved: value === undefined ? null : value }),
      (error) => done({ rejected: error === undefined ? null : error, type: typeof error }));
  )js",
                                 json::array({command, args}));
}

}  // namespace vv::test

/*
 * Runs the fixture_services program for a test and learns its address from what it prints. The
 * start polls that output for a whole "ready" line and fails once the program has ended or the
 * time is up. The settings check stands apart and only reads a file.
 */
#include "window/support/fixture_services.hpp"

#include <thread>

#include <nlohmann/json.hpp>

namespace vv::test {

using namespace std::chrono_literals;

bool built_for_fixture_services(const std::filesystem::path& settings_file) {
  if (settings_file.empty()) return false;
  // With exceptions off, malformed JSON gives a discarded value, which is no object, so the answer
  // is false.
  const auto settings = nlohmann::json::parse(read_file(settings_file), nullptr, false);
  return settings.is_object() && settings.value("launcherUrl", "") == "http://127.0.0.1:48620/www";
}

FixtureServices::FixtureServices(const std::vector<std::string>& args)
    : program_(std::filesystem::path(VOVIVEREVU_TOOLS_DIR) / "fixture_services", args, {}) {}

std::expected<std::unique_ptr<FixtureServices>, std::string> FixtureServices::start(const std::vector<std::string>& args) {
  std::unique_ptr<FixtureServices> services(new FixtureServices(args));
  // It builds the probe game first, and waits out the closing connections of an ended server.
  const auto deadline = std::chrono::steady_clock::now() + 150s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string output = services->program_.output();
    if (const auto at = output.find("ready "); at != std::string::npos && output.find('\n', at) != std::string::npos) {
      services->base_url_ = output.substr(at + 6, output.find('\n', at) - at - 6);
      return services;
    }
    if (auto ended = services->program_.wait(100ms)) {
      return std::unexpected("fixture_services ended with " + std::to_string(*ended) + ": " + services->program_.error());
    }
  }
  return std::unexpected("fixture_services did not get ready: " + services->program_.error());
}

}  // namespace vv::test

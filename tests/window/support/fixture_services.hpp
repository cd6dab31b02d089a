#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "window/support/program.hpp"

namespace vv::test {

// The local services of the launcher built for the tests (bin/fixture_services of the test
// build, on 127.0.0.1:48620), started with `args` and stopped when this object goes.
// Whether the launcher was built for these services: its settings file (the build's
// VOVIVEREVU_SETTINGS, given as `settings_file`) names the launcher server on 127.0.0.1:48620.
bool built_for_fixture_services(const std::filesystem::path& settings_file);

class FixtureServices {
 public:
  static std::expected<std::unique_ptr<FixtureServices>, std::string> start(const std::vector<std::string>& args = {});
  // The address it serves, such as http://127.0.0.1:48620.
  const std::string& base_url() const { return base_url_; }

 private:
  explicit FixtureServices(const std::vector<std::string>& args);
  RunningProgram program_;
  std::string base_url_;
};

}  // namespace vv::test

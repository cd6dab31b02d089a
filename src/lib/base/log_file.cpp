/*
 * Opens a file sink for spdlog after making the file private, and turns a failure of either step
 * into a text.
 */
#include "lib/base/log_file.hpp"

#include <spdlog/sinks/basic_file_sink.h>

#include "lib/base/private_files.hpp"

namespace vv::log {

std::expected<std::shared_ptr<spdlog::sinks::sink>, std::string> open_file_sink(
    const std::filesystem::path& file) {
  // This has to come first: spdlog would otherwise create the file with the process's default
  // permissions.
  if (auto made = make_private_file(file); !made) return std::unexpected(made.error());
  try {
    return std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string());
  } catch (const std::exception& failure) {
    return std::unexpected(failure.what());
  }
}

}  // namespace vv::log

#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace spdlog::sinks {
class sink;
}

namespace vv::log {

// A target appending to `file`, which is created readable by its owner only (an existing one is
// closed to others); a text when it cannot be opened.
std::expected<std::shared_ptr<spdlog::sinks::sink>, std::string> open_file_sink(
    const std::filesystem::path& file);

}  // namespace vv::log

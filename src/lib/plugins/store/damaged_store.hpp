#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace vv {

// Moves a store file whose content cannot be used out of the way, its bytes untouched: to
// "<name>.damaged-<UTC time>" beside it ("storage.json.damaged-20250307T090503Z"), with "-2",
// "-3"... after the time when that name is taken; no other file is ever replaced. The result is
// the new location.
std::expected<std::filesystem::path, std::string> set_aside_damaged(
    const std::filesystem::path& path,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace vv

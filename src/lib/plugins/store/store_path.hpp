#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace vv {

// Where the store file named `name` lives inside `folder`: the name must be a relative path of
// plain names, and the file, with every link on its way resolved, must lie inside the folder
// (links resolved too). The result is the resolved location.
std::expected<std::filesystem::path, std::string> store_path(const std::filesystem::path& folder,
                                                             const std::string& name);

// Whether `path` lies strictly inside `folder` once the links of both are resolved.
bool resolves_inside(const std::filesystem::path& folder, const std::filesystem::path& path);

}  // namespace vv

/*
 * Passes the path's native bytes on, so well-formed UTF-8 stays unchanged.
 */
#include "util/path_text.hpp"

#include "util/utf8.hpp"

namespace tarnwick {

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace tarnwick

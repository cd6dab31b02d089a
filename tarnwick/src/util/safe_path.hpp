#pragma once

#include <filesystem>
#include <string_view>

namespace tarnwick {

// The plain name components of a path text taken from a document or an archive: the text up to
// its first NUL, "/" and "\" both separating, a drive or root prefix and every "." and ".."
// component dropped. The result is relative and never leaves the folder it is joined to; it is
// empty when nothing remains.
std::filesystem::path safe_relative_path(std::string_view text);

// `folder` joined with `text`'s plain name components (`folder` itself when there are none).
// An absolute `text` that, once normalised, lies inside `folder` (or is `folder`) is used as it
// is, in its normalised form.
std::filesystem::path safe_join(const std::filesystem::path& folder, std::string_view text);

}  // namespace tarnwick

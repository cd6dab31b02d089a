#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "error/app_error.hpp"

namespace vv {

// Every file below `folder` at any depth, as the text of `folder` joined with the entry names by
// "/" (plain text: a large profile has hundreds of thousands of files): a folder's
// entries in the order the system lists them, a sub-folder's files inserted where it stands
// (depth first). Files and links to files are listed; folders are walked but not listed; links
// to folders, dangling links and other kinds of entry are passed over. `IO` naming the folder
// that cannot be opened or read, or the entry that cannot be looked at.
AppResult<std::vector<std::string>> list_files_recursive(const std::filesystem::path& folder);

}  // namespace vv

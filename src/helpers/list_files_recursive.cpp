#include "helpers/list_files_recursive.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;

AppResult<> walk(const fs::path& folder, std::vector<fs::path>& files) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::path path = folder / it->path().filename();
    const fs::file_status own = it->symlink_status(error);
    if (error) break;
    if (fs::is_symlink(own)) {
      std::error_code target_error;
      if (fs::is_regular_file(fs::status(path, target_error)) && !target_error)
        files.push_back(path);
    } else if (fs::is_directory(own)) {
      if (auto walked = walk(path, files); !walked) return walked;
    } else if (fs::is_regular_file(own)) {
      files.push_back(path);
    }
  }
  if (error) return fail(AppError::io(error, folder));
  return {};
}

}  // namespace

AppResult<std::vector<fs::path>> list_files_recursive(const fs::path& folder) {
  std::vector<fs::path> files;
  if (auto walked = walk(folder, files); !walked) return fail(std::move(walked.error()));
  return files;
}

}  // namespace vv

/*
 * Collects the files below a folder by recursive directory reads. All levels of the walk append to
 * one vector, and the first error ends the walk, so the caller gets either the full list or the
 * error. Each level keeps its directory open while it walks a sub-folder.
 */
#include "helpers/list_files_recursive.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>

namespace vv {
namespace {

namespace fs = std::filesystem;

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

AppResult<> io_error(int code, std::string path) {
  return fail(AppError::io(std::error_code(code, std::system_category()), std::move(path)));
}

// Walks the folder at `folder` (its text, no closing "/") with the system's own listing: a
// large profile has hundreds of thousands of files.
AppResult<> walk(const std::string& folder, std::vector<std::string>& files) {
  const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) return io_error(errno, folder);
  // Only "/" still ends in a slash here; adding another would give "//etc".
  const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
  for (;;) {
    // readdir returns null both at the end and on failure, and leaves errno alone at the end, so
    // an older value would look like an error.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) return io_error(errno, folder);
      return {};
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = prefix + std::string(name);
    unsigned char type = entry->d_type;
    // Some file systems do not report the type; lstat then looks at the entry itself, so a link
    // still counts as a link.
    if (type == DT_UNKNOWN) {
      struct stat own {};
      if (::lstat(path.c_str(), &own) != 0) return io_error(errno, path);
      type = S_ISLNK(own.st_mode)   ? DT_LNK
             : S_ISDIR(own.st_mode) ? DT_DIR
             : S_ISREG(own.st_mode) ? DT_REG
                                    : DT_UNKNOWN;
    }
    if (type == DT_LNK) {
      struct stat target {};
      // A failing stat means a link that cannot be followed, which is skipped. Linked folders are
      // not entered, so a link to a parent cannot loop the walk.
      if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) files.emplace_back(std::move(path));
    } else if (type == DT_DIR) {
      if (auto walked = walk(path, files); !walked) return walked;
    } else if (type == DT_REG) {
      files.emplace_back(std::move(path));
    }
  }
}

}  // namespace

AppResult<std::vector<std::string>> list_files_recursive(const fs::path& folder) {
  std::vector<std::string> files;
  std::string text = folder.native();
  while (text.size() > 1 && text.ends_with('/')) text.pop_back();
  if (auto walked = walk(text, files); !walked) return fail(std::move(walked.error()));
  return files;
}

}  // namespace vv

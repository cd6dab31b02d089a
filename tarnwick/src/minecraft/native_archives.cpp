#include "minecraft/native_archives.hpp"

#include <cstdlib>
#include <string>

#include "util/atomic_file.hpp"
#include "util/zip.hpp"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// A new empty folder beside `folder`, removed again unless `keep` is called.
class TempSiblingFolder {
 public:
  static Result<TempSiblingFolder> create(const fs::path& folder) {
    std::string pattern = (folder.parent_path() / ("." + folder.filename().string() + ".tmp-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
      return fail_with(TarnwickError::io(std::error_code(errno, std::generic_category()), folder));
    }
    return TempSiblingFolder(pattern);
  }
  TempSiblingFolder(TempSiblingFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TempSiblingFolder& operator=(TempSiblingFolder&&) = delete;
  ~TempSiblingFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

  // Renames the folder onto `target`, which must be missing or an empty folder.
  Result<> move_to(const fs::path& target) {
    std::error_code error;
    fs::remove(target, error);  // only an empty folder goes
    if (error && error != std::errc::no_such_file_or_directory) return fail_with(TarnwickError::io(error, target));
    fs::rename(path_, target, error);
    if (error) return fail_with(TarnwickError::io(error, target));
    path_.clear();
    return {};
  }

 private:
  explicit TempSiblingFolder(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

}  // namespace

Result<> install_native_archives(const std::vector<NativeArchive>& archives, const fs::path& natives_folder,
                                 const Emitter* emitter, std::shared_ptr<http::Client> client,
                                 const http::DownloadOptions& options) {
  if (archives.empty()) return {};
  if (auto created = create_folders(natives_folder.parent_path()); !created) return created;
  auto unpacked = TempSiblingFolder::create(natives_folder);
  if (!unpacked) return fail_with(std::move(unpacked.error()));

  for (const NativeArchive& archive : archives) {
    const fs::path path(archive.path);
    if (auto fetched = http::download_file(archive.url, path, emitter, client, archive.sha1, options); !fetched) {
      return fetched;
    }
    if (auto extracted = extract_zip_to_dir(path, unpacked->path()); !extracted) return extracted;
  }
  return unpacked->move_to(natives_folder);
}

}  // namespace tarnwick

/*
 * Installs native archives by unpacking them into a temporary folder next to the target and
 * renaming that folder into place as the last step, so a half-filled natives folder never stands
 * at the target. `TempSiblingFolder` owns the temporary folder: it creates and locks it, and its
 * destructor deletes it unless `move_to` succeeded. The early returns of the install rely on that
 * destructor for cleanup.
 */
#include "minecraft/native_archives.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "util/atomic_file.hpp"
#include "util/temp_sibling.hpp"
#include "util/unique_fd.hpp"
#include "util/zip.hpp"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// A new empty folder beside `folder`, held as a temporary sibling and removed again unless it is
// moved onto its target.
class TempSiblingFolder {
 public:
  static Result<TempSiblingFolder> create(const fs::path& folder) {
    remove_leftover_temp_siblings(folder.parent_path());
    const fs::path pattern = folder.parent_path() / temp_sibling_name(folder.filename().string(), "XXXXXX");
    // Another sweep can remove the folder between its creation and the lock, so the loop tries
    // again with a new name.
    for (;;) {
      // Copied anew each round, because `mkdtemp` replaces the six X characters in place and needs
      // them as its input.
      std::string path = pattern.string();
      if (!::mkdtemp(path.data())) return fail_with(TarnwickError::io(errno_code(), folder));
      UniqueFd lock(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      // Saved at once, because later calls may change `errno`.
      const std::error_code open_error = errno_code();
      // Built before the result of `open` is checked, so that the destructor removes the folder on
      // that failure too.
      TempSiblingFolder made{fs::path(path), std::move(lock)};
      if (!made.lock_) return fail_with(TarnwickError::io(open_error, made.path_));
      auto held = hold_temp_sibling(made.lock_.get(), made.path_);
      if (!held) return fail_with(std::move(held.error()));
      if (*held) return made;
      made.path_.clear();  // a sweep took it first
    }
  }
  TempSiblingFolder(TempSiblingFolder&& other) noexcept
      : path_(std::move(other.path_)), lock_(std::move(other.lock_)) {
    // A moved-from path need not be empty, and the old object's destructor would then delete the
    // folder the new one owns.
    other.path_.clear();
  }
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
    // A folder with contents cannot be removed this way, so its files stay and the move fails
    // here.
    if (error && error != std::errc::no_such_file_or_directory) return fail_with(TarnwickError::io(error, target));
    fs::rename(path_, target, error);
    if (error) return fail_with(TarnwickError::io(error, target));
    // An empty path tells the destructor that there is nothing left to delete.
    path_.clear();
    lock_.reset();
    return {};
  }

 private:
  TempSiblingFolder(fs::path path, UniqueFd lock) : path_(std::move(path)), lock_(std::move(lock)) {}
  static std::error_code errno_code() { return {errno, std::generic_category()}; }

  fs::path path_;
  UniqueFd lock_;  // the folder itself, holding the writer's lock until it is moved or removed
};

}  // namespace

Result<> install_native_archives(const std::vector<NativeArchive>& archives, const fs::path& natives_folder,
                                 const http::DownloadContext& context, const ExtractLimits& limits) {
  if (archives.empty()) return {};
  // `mkdtemp` does not create missing parents, so this has to come first.
  if (auto created = create_folders(natives_folder.parent_path()); !created) return created;
  auto unpacked = TempSiblingFolder::create(natives_folder);
  if (!unpacked) return fail_with(std::move(unpacked.error()));

  for (const NativeArchive& archive : archives) {
    // A size of zero or less is passed on as unknown: 0 and -1 give no size, 1024 gives 1024.
    const http::DownloadJob job{
        .url = archive.url,
        .path = fs::path(archive.path),
        .kind = http::DownloadKind::library(),
        .sha1 = archive.sha1,
        .size = archive.size > 0 ? std::optional(static_cast<std::uint64_t>(archive.size)) : std::nullopt,
    };
    if (auto fetched = http::download_file(job, context); !fetched) return fetched;
    if (auto extracted = extract_zip_to_dir(job.path, unpacked->path(), limits); !extracted) return extracted;
  }
  return unpacked->move_to(natives_folder);
}

}  // namespace tarnwick

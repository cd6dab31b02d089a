/*
 * Replaces a file's content by writing a temporary file in the same folder and renaming it onto
 * the target, which keeps both on one file system, as a rename needs. An open descriptor marks the
 * object as owner of the temporary file: discard, the destructor and a moved-from object all go by
 * it. Data flows from create through any number of writes to one commit, after which further
 * writes fail with a bad descriptor error.
 */
#include "util/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "util/temp_sibling.hpp"

namespace tarnwick {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Gives 16 hexadecimal digits. The process id goes into the upper half of each thread's seed, and
// the shared counter changes the value on every call; a clash is still possible, which create
// handles by trying another name.
std::string random_suffix() {
  static std::atomic<std::uint64_t> counter{0};
  thread_local std::mt19937_64 generator{std::random_device{}() ^
                                         (static_cast<std::uint64_t>(::getpid()) << 32)};
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%016llx",
                static_cast<unsigned long long>(generator() ^ counter.fetch_add(1)));
  return buffer;
}

std::filesystem::path temp_name_for(const std::filesystem::path& target) {
  return target.parent_path() / temp_sibling_name(target.filename().string(), random_suffix());
}

}  // namespace

Result<TempSiblingFile> TempSiblingFile::create(std::filesystem::path target, mode_t mode) {
  if (target.filename().empty()) {
    return fail_with(TarnwickError::io(std::make_error_code(std::errc::is_a_directory), target));
  }
  // O_EXCL makes open fail when the name exists, so another writer's file is never reused; only
  // that error leads to a new name, up to 64 times.
  for (int attempt = 0; attempt < 64; ++attempt) {
    auto temp_path = temp_name_for(target);
    const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return fail_with(TarnwickError::io(last_error(), target));
    if (fd < 0) continue;
    // From here the object owns the descriptor and the file, so an early return removes both. The
    // target moves in with them and has to be moved back before another attempt.
    TempSiblingFile file(std::move(target), std::move(temp_path), fd);
    auto held = hold_temp_sibling(fd, file.target_);
    if (!held) return fail_with(std::move(held.error()));
    if (*held) return file;
    target = std::move(file.target_);  // a sweep took it first; its name is gone
    file.discard();
  }
  return fail_with(TarnwickError::io(std::make_error_code(std::errc::file_exists), target));
}

TempSiblingFile::TempSiblingFile(TempSiblingFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_path_(std::move(other.temp_path_)),
      fd_(std::exchange(other.fd_, -1)),
      bytes_written_(other.bytes_written_) {}

TempSiblingFile& TempSiblingFile::operator=(TempSiblingFile&& other) noexcept {
  if (this != &other) {
    discard();
    target_ = std::move(other.target_);
    temp_path_ = std::move(other.temp_path_);
    fd_ = std::exchange(other.fd_, -1);
    bytes_written_ = other.bytes_written_;
  }
  return *this;
}

TempSiblingFile::~TempSiblingFile() { discard(); }

void TempSiblingFile::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_path_.c_str());
}

Result<> TempSiblingFile::write(std::string_view bytes) {
  if (fd_ < 0) return fail_with(TarnwickError::io(std::make_error_code(std::errc::bad_file_descriptor), target_));
  // The system may take fewer bytes than offered: if 4 of 10 are written, the loop goes on with
  // the remaining 6.
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail_with(TarnwickError::io(last_error(), target_));
    }
    if (written == 0) return fail_with(TarnwickError::io(std::make_error_code(std::errc::io_error), target_));
    bytes.remove_prefix(static_cast<std::size_t>(written));
    bytes_written_ += static_cast<std::uint64_t>(written);
  }
  return {};
}

Result<> TempSiblingFile::commit(Sync sync) {
  if (fd_ < 0) return fail_with(TarnwickError::io(std::make_error_code(std::errc::bad_file_descriptor), target_));
  if (sync == Sync::Data && ::fdatasync(fd_) != 0) {
    const auto error = last_error();
    discard();
    return fail_with(TarnwickError::io(error, target_));
  }
  // Only a head start for the flush that follows: a failure shows there.
  if (sync == Sync::Started) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  // Giving up the descriptor first turns the destructor's discard into a no-op, so nothing is
  // closed twice and the temporary name is not unlinked after the rename.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 || ::rename(temp_path_.c_str(), target_.c_str()) != 0) {
    const auto error = last_error();
    ::unlink(temp_path_.c_str());
    return fail_with(TarnwickError::io(error, target_));
  }
  return {};
}

Result<> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                               TempSiblingFile::Sync sync, mode_t mode) {
  remove_leftover_temp_siblings(target.parent_path());
  auto file = TempSiblingFile::create(target, mode);
  if (!file) return fail_with(std::move(file.error()));
  if (auto written = file->write(bytes); !written) return written;
  return file->commit(sync);
}

Result<> create_folders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail_with(TarnwickError::io(error, folder));
  return {};
}

}  // namespace tarnwick

/*
 * Writes a file under a temporary name and renames it onto its target at the end. The order is
 * create, any number of writes, then one commit; the descriptor is gone after that. The committed
 * flag decides whether the destructor still has a temporary file to remove, which covers an early
 * return as well as a failed commit.
 */
#include "util/staged_file.hpp"

#include <cerrno>
#include <random>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

TarnwickError io_error(int error, const fs::path& path) {
  return TarnwickError::io(std::error_code(error, std::generic_category()), path);
}

std::string random_suffix() {
  // One generator per thread, so concurrent callers share no state and need no lock.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // The array holds 36 digits and a closing NUL, so the last valid index is 37 - 2 = 35.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kDigits - 2);
  std::string suffix(8, '0');
  for (char& c : suffix) c = kDigits[pick(generator)];
  return suffix;
}

}  // namespace

Result<StagedFile> StagedFile::create(const fs::path& target) {
  std::error_code ec;
  const fs::path parent = target.parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    fs::create_directories(parent, ec);
    if (ec) return fail_with(TarnwickError::io(ec, parent));
  }
  // Checked up front, since otherwise the rename would fail only after all the content had been
  // written.
  if (fs::is_directory(target, ec)) return fail_with(io_error(EISDIR, target));

  // A hidden sibling with a fresh name; the mode is the one a plain new file would get.
  for (;;) {
    fs::path temporary = parent / ("." + target.filename().native() + ".part-" + random_suffix());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return StagedFile(target, std::move(temporary), fd);
    // O_EXCL refuses a name that is already there, and the loop then draws another suffix; an
    // interrupted open is retried the same way.
    if (errno != EEXIST && errno != EINTR) return fail_with(io_error(errno, target));
  }
}

// The source is left without a descriptor and marked committed, so its destructor neither closes
// nor removes what now belongs to the new object.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      fd_(std::exchange(other.fd_, -1)),
      committed_(std::exchange(other.committed_, true)) {}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!committed_) {
    std::error_code ignored;
    fs::remove(temporary_, ignored);
    committed_ = true;
  }
}

Result<> StagedFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail_with(io_error(errno, target_));
    }
    if (written == 0) return fail_with(io_error(EIO, target_));
    // A write may take only part: if 4 of 10 bytes went out, the next round offers the remaining
    // 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Result<> StagedFile::commit() {
  // Close can report a delayed write error, so it comes before the rename and a failure leaves the
  // target alone. The descriptor is cleared first so that discard does not close it a second time.
  if (::close(std::exchange(fd_, -1)) != 0) return fail_with(io_error(errno, target_));
  std::error_code ec;
  fs::rename(temporary_, target_, ec);
  if (ec) return fail_with(TarnwickError::io(ec, target_));
  committed_ = true;
  return {};
}

}  // namespace tarnwick

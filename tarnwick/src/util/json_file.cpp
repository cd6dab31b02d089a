/*
 * Reads whole files into strings and replaces files through a temporary one, handing I/O failures
 * back as results. The text reader and the stored-file reader both build on the raw byte reader:
 * the first adds a UTF-8 check, the second turns an absent file into an empty optional.
 */
#include "util/json_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/atomic_file.hpp"
#include "util/utf8.hpp"

namespace tarnwick {
namespace {

std::error_code errno_code() { return {errno, std::generic_category()}; }

}  // namespace

Result<std::string> read_file_bytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail_with(TarnwickError::io(errno_code(), path));
  std::string text;
  char piece[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(fd, piece, sizeof piece);
    if (count < 0) {
      if (errno == EINTR) continue;
      // Taken before the close, which may overwrite errno.
      const auto error = errno_code();
      ::close(fd);
      return fail_with(TarnwickError::io(error, path));
    }
    // Zero means the end of the file; a short count does not, so reading goes on after one.
    if (count == 0) break;
    text.append(piece, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return text;
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
  auto text = read_file_bytes(path);
  if (text && !is_valid_utf8(*text)) return fail_with(TarnwickError::io(IoError::invalid_utf8(path)));
  return text;
}

Result<std::optional<std::string>> read_stored_file(const std::filesystem::path& path) {
  if (!is_present(path)) return std::optional<std::string>();
  auto bytes = read_file_bytes(path);
  if (!bytes) return fail_with(std::move(bytes.error()));
  return std::optional<std::string>(std::move(*bytes));
}

Result<> write_file_replacing(const std::filesystem::path& path, std::string_view bytes,
                              TempSiblingFile::Sync sync) {
  if (path.has_parent_path()) {
    // A bare file name has no parent path and skips this step.
    if (auto made = create_folders(path.parent_path()); !made) return made;
  }
  return write_file_atomically(path, bytes, sync);
}

}  // namespace tarnwick

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <expected>

#include "lib/plugins/base64.hpp"
#include "lib/plugins/command_args.hpp"
#include "lib/plugins/dialog/dialog_plugin.hpp"
#include "util/unique_fd.hpp"

namespace vv {
namespace {

// Reads the file that the page named `path`, whose picked location is `picked` (links resolved).
// The file is opened by the page's path and read only when it is the very file found at `picked`,
// so that a link or file swapped in between the check and the opening is not read.
std::expected<std::string, std::string> read_picked(const std::string& path, const std::filesystem::path& picked) {
  const auto failed = [&](const std::string& what) {
    return std::unexpected("failed to " + what + " file at path: " + path + ": " + std::strerror(errno));
  };
  // Not blocking, so that opening a pipe does not wait for a writer.
  const tarnwick::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file) return failed("open");
  struct stat opened{};
  if (::fstat(file.get(), &opened) != 0) return failed("open");
  if (S_ISDIR(opened.st_mode)) return std::unexpected("cannot read a folder as a file: " + path);
  if (!S_ISREG(opened.st_mode)) return std::unexpected("not a regular file: " + path);
  struct stat named{};
  if (::lstat(picked.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
    return std::unexpected("forbidden path: " + path);
  const auto too_large = [&] {
    return std::unexpected("file too large: " + path + " is over the limit of " +
                           std::to_string(kMaxReadFileBytes) + " bytes");
  };
  if (static_cast<std::uint64_t>(opened.st_size) > kMaxReadFileBytes) return too_large();
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count == 0) return bytes;
    if (count < 0) {
      if (errno == EINTR) continue;
      return failed("read");
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
    // The file may have grown since it was measured.
    if (bytes.size() > kMaxReadFileBytes) return too_large();
  }
}

}  // namespace

Plugin make_fs_plugin(std::shared_ptr<PickedFiles> picked) {
  return Plugin{"fs",
                {{"read_file", [picked](const Json& args, CommandContext&) -> Answer {
                    auto path = required_arg<std::string>(args, "path");
                    if (!path) return reject(path.error());
                    const auto file = picked->admitted(*path);
                    if (!file) return reject("forbidden path: " + *path);
                    auto bytes = read_picked(*path, *file);
                    if (!bytes) return reject(bytes.error());
                    return resolve(base64_encode(*bytes));
                  }}}};
}

}  // namespace vv

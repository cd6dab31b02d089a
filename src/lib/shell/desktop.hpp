#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vv {

// The user's folders of a kind (the desktop's user directories).
enum class UserFolder {
  music,
  desktop,
  documents,
  download,
  pictures,
  public_share,
  templates,
  videos
};

// What the back end asks of the desktop session beside its window: the system's default
// programs, the file manager and the user's folders. Callable from any thread.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // Opens an address that passed open_with_default_handler's checks with the system's default
  // program for its scheme, never through a shell. An address the system cannot read is refused
  // with url_refusal(address); a program that cannot be started, with its reason.
  virtual std::expected<void, std::string> open_address(const std::string& address) = 0;
  // Shows the files (absolute paths) in the desktop's file manager.
  virtual std::expected<void, std::string> reveal_files(const std::vector<std::string>& paths) = 0;
  // The user's folder of that kind, or nothing when there is none.
  virtual std::optional<std::filesystem::path> user_folder(UserFolder folder) = 0;
};

}  // namespace vv

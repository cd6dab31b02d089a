/*
 * Makes the data folder absolute and searches its text for the platform's class path separator,
 * turning a hit into an invalid-argument error.
 */
#include "minecraft/data_folder_check.hpp"

#include <system_error>

#include "util/path_text.hpp"

namespace tarnwick {

Result<> check_data_folder(const GameConfig& config) {
  std::error_code error;
  // A relative game_dir takes on the current directory, whose own name may hold the separator.
  const std::filesystem::path folder = std::filesystem::absolute(config.game_dir, error);
  if (error) return fail_with(TarnwickError::io(error, config.game_dir));
  const std::string text = path_text(folder);
  const std::string_view separator = config.platform.classpath_separator;
  // An empty separator is let through first, because find would report it at position 0 of every
  // path.
  if (separator.empty() || text.find(separator) == std::string::npos) return {};
  return fail_with(TarnwickError::io(IoError{std::make_error_code(std::errc::invalid_argument), folder,
                                             "The data folder " + text + " holds '" + std::string(separator) +
                                                 "', which separates the game's class path"}));
}

}  // namespace tarnwick

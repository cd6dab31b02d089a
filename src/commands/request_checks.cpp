#include "commands/request_checks.hpp"

#include <filesystem>
#include <string_view>

#include "commands/game_setup.hpp"
#include "lib/launch_request/heap_size.hpp"

namespace vv::commands {
namespace {

// Longest player name put on the game's command line.
constexpr std::size_t kMaxUserNameBytes = 1024;

struct RequestCheck {
  bool (*passes)(const Config&);
  std::string_view message;
};

constexpr RequestCheck kChecks[] = {
    {[](const Config& cfg) { return version_pieces(cfg.minecraft.version).size() >= 2; },
     "Invalid minecraft version format"},
    {[](const Config& cfg) { return is_plain_folder_name(cfg.profile); }, "Invalid profile name"},
    {[](const Config& cfg) { return heap_megabytes(cfg.memory).has_value(); }, "Invalid memory size"},
    {[](const Config& cfg) { return !cfg.direct_connect || (cfg.port >= 1 && cfg.port <= 65535); },
     "Invalid server port"},
    // A relative folder would be the launcher's working folder, the home folder on a desktop.
    {[](const Config& cfg) { return std::filesystem::path(cfg.game_dir).is_absolute(); },
     "Invalid game directory"},
    {[](const Config& cfg) { return cfg.username.size() <= kMaxUserNameBytes; }, "Invalid user name"},
};

}  // namespace

AppResult<> check_request(const Config& cfg) {
  for (const RequestCheck& check : kChecks) {
    if (!check.passes(cfg)) return fail(AppError::general(std::string(check.message)));
  }
  return {};
}

}  // namespace vv::commands

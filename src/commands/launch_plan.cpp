/*
 * Checks a launch request and converts it into the plan that the later steps work from.
 * plan_launch runs a table of checks, answers with the message of the first that fails, and only
 * then moves the request's fields across. The conversions after the checks depend on them, so a
 * check cannot be dropped or moved behind them. Small helpers split the version, read its numbers
 * and match names to enum values.
 */
#include "commands/launch_plan.hpp"

#include <utility>

#include "helpers/plain_name.hpp"
#include "lib/launch_request/heap_size.hpp"

namespace vv::commands {
namespace {

// Longest player name put on the game's command line.
constexpr std::size_t kMaxUserNameBytes = 1024;

// A plain function pointer is enough because the lambdas in the table capture nothing, which also
// lets the table be constexpr.
struct RequestCheck {
  bool (*passes)(const Config&);
  std::string_view message;
};

// Order decides the answer: a request with both a bad version and a bad port is refused for the
// version. The port range matters only when direct_connect is set.
constexpr RequestCheck kChecks[] = {
    {[](const Config& cfg) { return cfg.minecraft.version.find('.') != std::string::npos; },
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

constexpr std::pair<std::string_view, LoaderKind> kLoaderKinds[] = {
    {"fabric", LoaderKind::fabric},
    {"quilt", LoaderKind::quilt},
    {"forge", LoaderKind::forge},
    {"neoforge", LoaderKind::neoforge},
};

constexpr std::pair<std::string_view, AfterLaunch> kAfterLaunch[] = {
    {"minimize", AfterLaunch::minimize},
    {"close", AfterLaunch::close},
};

// Matches the exact spelling, case included. Unlisted text gives `otherwise`, so "Fabric" means no
// loader, and "keep" reaches AfterLaunch::keep without a row of its own.
template <class Kind, std::size_t size>
Kind kind_named(const std::pair<std::string_view, Kind> (&kinds)[size], std::string_view text, Kind otherwise) {
  for (const auto& [name, kind] : kinds) {
    if (name == text) return kind;
  }
  return otherwise;
}

}  // namespace

AppResult<LaunchPlan> plan_launch(Config cfg) {
  for (const RequestCheck& check : kChecks) {
    if (!check.passes(cfg)) return fail(AppError::general(std::string(check.message)));
  }
  const std::vector<std::string> pieces = version_pieces(cfg.minecraft.version);

  LaunchPlan plan;
  plan.data_dir = cfg.game_dir;
  plan.profiles_dir = plan.data_dir / "profiles";
  // Needs cfg.profile before the next line moves it away. An absolute name would replace
  // profiles_dir in this join, so the name must have passed its check.
  plan.profile_dir = plan.profiles_dir / cfg.profile;
  plan.profile = std::move(cfg.profile);
  plan.username = std::move(cfg.username);
  plan.game_version = std::move(cfg.minecraft.version);
  // The version check guarantees a dot and so a second piece. "1.20.1" gives 20, while "1.21-pre1"
  // gives "21-pre1", which is no number and leaves the minor version unset.
  plan.minor_version = read_u16(pieces[1]);
  plan.loader = {kind_named(kLoaderKinds, cfg.minecraft.loader.type, LoaderKind::none),
                 std::move(cfg.minecraft.loader.version)};
  plan.exclude = std::move(cfg.minecraft.exclude);
  // The memory check has already refused sizes for which this optional is empty.
  plan.heap_megabytes = *heap_megabytes(cfg.memory);
  plan.direct_connect = cfg.direct_connect;
  plan.ip = std::move(cfg.ip);
  plan.port = cfg.port;
  plan.fullscreen = cfg.fullscreen;
  plan.after = kind_named(kAfterLaunch, cfg.after, AfterLaunch::keep);
  plan.optional_mods = std::move(cfg.optional_mods);
  return plan;
}

std::vector<std::string> version_pieces(std::string_view version) {
  std::vector<std::string> pieces;
  for (;;) {
    const auto dot = version.find('.');
    // Without a further dot, substr takes the whole rest, so there is always at least one piece;
    // "1." gives "1" and an empty one.
    pieces.emplace_back(version.substr(0, dot));
    if (dot == std::string_view::npos) return pieces;
    version.remove_prefix(dot + 1);
  }
}

std::optional<std::uint16_t> read_u16(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Testing after each digit keeps the value at 655359 or less before the test, so long input
    // cannot overflow 32 bits. "70000" is refused at its last digit.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

bool is_plain_folder_name(std::string_view profile) {
  // On Windows "C:mods" is relative to drive C, so joined to the profiles folder it could lead
  // elsewhere.
  const bool drive_prefix = profile.size() >= 2 && profile[1] == ':' &&
                            ((profile[0] >= 'A' && profile[0] <= 'Z') || (profile[0] >= 'a' && profile[0] <= 'z'));
  return is_plain_file_name(profile) && !drive_prefix;
}

}  // namespace vv::commands

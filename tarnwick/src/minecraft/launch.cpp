/*
 * Builds the game's command line from the stored version document and the configuration, then
 * starts the game. launch_game makes the folders absolute, reads the document and fills a
 * placeholder table; launch_arguments runs the argument templates through that table in the order
 * Java expects. The document must already be on disk, because nothing is fetched here.
 */
#include "minecraft/launch.hpp"

#include <array>
#include <cstdint>
#include <random>
#include <type_traits>

#include "minecraft/asset_index_store.hpp"
#include "minecraft/data_folder_check.hpp"
#include "minecraft/logging_config.hpp"
#include "util/json_file.hpp"
#include "util/path_text.hpp"
#include "util/safe_path.hpp"
#include "util/white_space.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

std::filesystem::path libraries_dir(const GameConfig& config) { return config.game_dir / "libraries"; }

std::string join(const std::vector<std::string>& entries, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += separator;
    out += entries[i];
  }
  return out;
}

// The document's argument lists, or the legacy form made from `minecraftArguments`.
Arguments argument_source(const VersionMeta& meta) {
  if (meta.arguments) return *meta.arguments;
  Arguments legacy;
  for (auto& piece : split_white_space(meta.minecraft_arguments.value_or(""))) legacy.game.emplace_back(std::move(piece));
  // The legacy form holds game arguments only, so the natives folder and class path options are
  // supplied here. Their placeholders are filled later, like those of a document's own lists.
  legacy.jvm = {Element{std::string("-Djava.library.path=${natives_directory}")}, Element{std::string("-cp")},
                Element{std::string("${classpath}")}};
  return legacy;
}

// The configuration with its folders made absolute, since the game runs in a folder of its own,
// and its version name fixed (the copy has no loader).
Result<GameConfig> absolute_config(const GameConfig& config) {
  GameConfig copy = copy_without_loader(config);
  // Resolved from the given configuration, because the copy has already lost its loader.
  copy.version_name = resolve_version_name(config);
  std::error_code error;
  copy.game_dir = fs::absolute(copy.game_dir, error);
  // Each successful call clears the error code, so a later step runs only while there is no error;
  // otherwise it would hide an earlier failure.
  if (!error && copy.runtime_dir) copy.runtime_dir = fs::absolute(*copy.runtime_dir, error);
  if (!error && copy.profile_dir) copy.profile_dir->root = fs::absolute(copy.profile_dir->root, error);
  if (error) return fail_with(TarnwickError::io(error, config.game_dir));
  return copy;
}

// Where the stored asset index has its named copies made; the virtual folder when it has none or
// cannot be read.
LegacyAssets stored_legacy_assets(const GameConfig& config, const VersionMeta& meta) {
  auto index = read_stored_json_file<AssetIndexFile>(asset_index_path(config, meta.asset_index.id));
  if (!index || !*index) return LegacyAssets::Virtual;
  return legacy_assets_of(**index).value_or(LegacyAssets::Virtual);
}

}  // namespace

// Draws 16 random bytes as two 64-bit numbers, sets the version and variant bits and writes them
// as 36 characters of lower-case hex with hyphens.
std::string random_uuid_v4() {
  // One generator per thread, seeded on its first use, so concurrent callers share no state and
  // need no lock.
  thread_local std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    const std::uint64_t value = generator();
    for (std::size_t k = 0; k < 8; ++k) bytes[i + k] = static_cast<std::uint8_t>(value >> (8 * k));
  }
  // Keeps the low four bits: 0xAB becomes 0x4B, so the third group starts with 4.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  // Keeps the low six bits: 0xFF becomes 0xBF, so the fourth group starts with 8, 9, a or b.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits: 32 digits and 4
    // hyphens fill the 36 reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

// Gives nullopt for a library that stays off the class path: one marked skip_args, one with
// natives, one without an artifact path, or one whose rules exclude the platform. The file itself
// is not looked for.
std::optional<std::string> classpath_entry(const Library& library, const std::filesystem::path& libraries,
                                           const Platform& platform) {
  if (library.skip_args || library.natives) return std::nullopt;
  if (!library.downloads || !library.downloads->artifact || !library.downloads->artifact->path) return std::nullopt;
  if (!rules_allow(library.rules, platform)) return std::nullopt;
  return path_text(safe_join(libraries, *library.downloads->artifact->path));
}

// Keeps the libraries in document order and puts the client jar last. Java searches the class path
// from the front, so a class found in both a library and the client comes from the library. The
// client jar is added even when no library qualifies.
std::string launch_classpath(const GameConfig& config, const VersionMeta& meta) {
  std::vector<std::string> entries;
  const auto libraries = libraries_dir(config);
  for (const auto& library : meta.libraries) {
    if (auto entry = classpath_entry(library, libraries, config.platform)) entries.push_back(std::move(*entry));
  }
  entries.push_back(path_text(client_jar_path(config)));
  return join(entries, config.platform.classpath_separator);
}

// Keys are the bare names that stand between "${" and "}" in the templates. The class path is
// built here once, so the table must come from the same configuration and document as the
// arguments it fills.
PlaceholderTable placeholder_table(const GameConfig& config, const VersionMeta& meta, LegacyAssets legacy_assets) {
  struct Identity {
    std::string xuid, uuid, access_token, user_type;
  };
  const Identity identity = std::visit(
      [](const auto& account) -> Identity {
        if constexpr (std::is_same_v<std::decay_t<decltype(account)>, OfflineAccount>) {
          // An offline account without a UUID gets a new random one each time a table is built;
          // the xuid and the uuid share that value.
          const auto uuid = account.uuid ? *account.uuid : random_uuid_v4();
          return {uuid, uuid, std::string(kOfflineAccessToken), "mojang"};
        } else {
          // Taken by every account type other than the offline one, so a new type must have these
          // three fields or a branch of its own.
          return {account.xuid, account.uuid, account.access_token, "msa"};
        }
      },
      config.authentication.value);

  const auto assets = config.game_dir / "assets";
  return PlaceholderTable{
      {"auth_player_name", config.authentication.username()},
      {"auth_xuid", identity.xuid},
      {"auth_uuid", identity.uuid},
      {"auth_access_token", identity.access_token},
      {"user_type", identity.user_type},
      {"clientid", "00000000402b5328"},
      {"user_properties", ""},
      {"launcher_name", "tarnwick"},
      {"launcher_version", "1.1.2"},
      {"version_name", resolve_version_name(config)},
      {"game_directory", path_text(working_dir(config))},
      {"assets_root", path_text(assets)},
      {"game_assets", path_text(legacy_assets_dir(config, legacy_assets))},
      {"assets_index_name", meta.asset_index.id},
      {"version_type", meta.type},
      {"natives_directory", path_text(safe_join(config.game_dir / "natives", config.game_version))},
      {"classpath", launch_classpath(config, meta)},
      {"library_directory", path_text(libraries_dir(config))},
      {"classpath_separator", std::string(config.platform.classpath_separator)},
  };
}

// Makes one pass from left to right and does not scan inserted values again, so a "${" within a
// value stays as it is. Unknown names remain in the text as written.
std::string substitute_placeholders(const PlaceholderTable& table, std::string_view argument) {
  std::string out;
  out.reserve(argument.size());
  std::size_t at = 0;
  while (at < argument.size()) {
    const auto open = argument.find("${", at);
    if (open == std::string_view::npos) break;
    const auto close = argument.find('}', open + 2);
    // Without a closing brace nothing further can be a placeholder; the rest is copied unchanged
    // after the loop.
    if (close == std::string_view::npos) break;
    out.append(argument.substr(at, open - at));
    const auto value = table.find(argument.substr(open + 2, close - open - 2));
    if (value != table.end()) {
      out += value->second;
      at = close + 1;
    } else {
      // Steps past the "$" only. In "a${x${classpath}" the first name read is "x${classpath",
      // which is unknown; the scan resumes after that "$", finds "${classpath}" and yields "a${x"
      // followed by the class path.
      out += '$';  // not a placeholder here; a "${" inside may still start one
      at = open + 1;
    }
  }
  out.append(argument.substr(at));
  return out;
}

// The order matters: Java takes options only before the main class and hands everything after it
// to the game. So the memory, document, logging and custom Java arguments come first, then the
// main class, then the game's arguments and the custom ones.
std::vector<std::string> launch_arguments(const GameConfig& config, const VersionMeta& meta,
                                          const PlaceholderTable& table) {
  const Arguments source = argument_source(meta);
  std::vector<std::string> arguments{max_memory_argument(config)};
  const auto add = [&](std::string_view text) { arguments.push_back(substitute_placeholders(table, text)); };

  for (const auto& element : source.jvm) {
    if (const auto* text = std::get_if<std::string>(&element)) {
      add(*text);
      continue;
    }
    const auto& conditional = std::get<Class>(element);
    // The rules decide for the element as a whole, whether it holds one text or a list.
    if (!arguments_rules_allow(conditional.rules, config.platform)) continue;
    if (const auto* single = std::get_if<std::string>(&conditional.value)) {
      add(*single);
    } else {
      for (const auto& text : std::get<std::vector<std::string>>(conditional.value)) add(text);
    }
  }
  // Added as returned, without placeholder substitution, unlike the custom arguments that follow.
  if (auto logging = logging_argument(meta, config)) arguments.push_back(std::move(*logging));
  for (const auto& text : config.custom_java_args) add(text);
  arguments.push_back(meta.main_class);
  for (const auto& element : source.game) {
    // Only plain texts are passed on; conditional elements of the game list are left out.
    if (const auto* text = std::get_if<std::string>(&element)) add(*text);
  }
  for (const auto& text : config.custom_args) add(text);
  return arguments;
}

// Returns once the process has started and does not wait for the game to end. The folder check
// comes first, so a refused data folder stops the launch before the document is read.
Result<GameProcess> launch_game(const GameConfig& given, const Emitter* emitter) {
  if (auto checked = check_data_folder(given); !checked) return fail_with(std::move(checked.error()));
  auto config = absolute_config(given);
  if (!config) return fail_with(std::move(config.error()));
  // A document that cannot be read ends the launch with that error.
  auto meta = read_json_file<VersionMeta>(version_json_path(*config));
  if (!meta) return fail_with(std::move(meta.error()));

  // The table gets the absolute configuration, so the paths it inserts still hold once the game
  // runs in its own working folder.
  const auto table = placeholder_table(*config, *meta, stored_legacy_assets(*config, *meta));
  auto arguments = launch_arguments(*config, *meta, table);
  // A document that names no Java version passes an empty component on to the lookup.
  const auto java = java_executable_path(*config, meta->java_version ? meta->java_version->component : "");
  return start_game(java, arguments, working_dir(*config), emitter);
}

}  // namespace tarnwick

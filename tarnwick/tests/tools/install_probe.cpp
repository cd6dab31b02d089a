// install_probe --data-dir DIR --version ID [--manifest-url URL] [--runtime-index-url URL]
//               [--assets-base URL] [--platform windows|linux]
//               [--launch USERNAME [--memory-mb N] [--profile-dir DIR]]
//               [--loader fabric:VERSION|quilt:VERSION|forge:VERSION|neoforge:VERSION]
//               [--fabric-base URL] [--quilt-base URL] [--forge-maven URL] [--neoforge-maven URL]
// Installs one game version into DIR. Prints one line per batch progress event
// ("CURRENT/TOTAL KIND PATH"), then "ok" and exits 0, or the error's text and exits 1.
// With --launch, the installed game is then started for an offline player (in DIR, or in
// --profile-dir when given): each line of its output is printed as "console: LINE", and once
// it has ended "exit: CODE"; the probe exits 0, or 1 with the error's text when it cannot start.
// With --loader, the version is merged with that mod loader's profile from its metadata service
// (at --fabric-base or --quilt-base) or its installer archive (from --forge-maven or
// --neoforge-maven) and installed under GAME-LOADERVERSION.
// Usage errors exit 2.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/options.hpp"
#include "http/client.hpp"
#include "minecraft/config.hpp"
#include "minecraft/emitter.hpp"
#include "minecraft/install.hpp"
#include "minecraft/launch.hpp"
#include "minecraft/loader/loader_factory.hpp"
#include "platform.hpp"

namespace {

using namespace tarnwick;

struct Settings {
  GameConfig config;
  std::optional<std::string> launch_as;
};

// A target that takes any text but the empty one into `text` (a path or an address).
command_line::Target non_empty_path(std::filesystem::path& path) {
  return [&path](const std::string& v) {
    path = v;
    return !v.empty();
  };
}

std::vector<command_line::Option> options(Settings& s) {
  using command_line::non_empty;
  Endpoints& endpoints = s.config.endpoints;
  return {
      {.name = "--data-dir", .target = non_empty_path(s.config.game_dir), .value = "DIR",
       .help = "the data folder to install into", .required = true},
      {.name = "--version", .target = &s.config.game_version, .value = "ID",
       .help = "the game version to install", .required = true},
      {"--manifest-url", non_empty(endpoints.version_manifest_url), "URL"},
      {"--runtime-index-url", non_empty(endpoints.java_runtime_list_url), "URL"},
      {"--assets-base", non_empty(endpoints.asset_objects_base), "URL"},
      {"--platform",
       [&s](const std::string& v) {
         const Platform* platform = Platform::by_name(v);
         if (platform) s.config.platform = *platform;
         return platform != nullptr;
       },
       "windows|linux"},
      {"--loader",
       [&s](const std::string& v) {
         const auto colon = v.find(':');
         if (colon == std::string::npos) return false;
         s.config.loader = make_mod_loader(v.substr(0, colon), v.substr(colon + 1));
         return s.config.loader != nullptr;
       },
       "TYPE:VERSION", "merge the version with that mod loader (fabric, quilt, forge, neoforge)"},
      {"--fabric-base", non_empty(endpoints.fabric_meta_base), "URL"},
      {"--quilt-base", non_empty(endpoints.quilt_meta_base), "URL"},
      {"--forge-maven", non_empty(endpoints.forge_maven_base), "URL"},
      {"--neoforge-maven", non_empty(endpoints.neoforge_maven_base), "URL"},
      {"--launch", &s.launch_as, "USERNAME", "then start the game for this offline player"},
      {"--memory-mb",
       [&s](const std::string& v) {
         std::uint64_t megabytes = 0;
         if (!command_line::read_number(v, megabytes)) return false;
         s.config.max_memory = MemorySize{Megabytes{megabytes}};
         return true;
       },
       "N"},
      {"--profile-dir",
       [&s](const std::string& v) {
         const std::filesystem::path folder = std::filesystem::path(v).lexically_normal();
         if (!folder.has_filename()) return false;
         s.config.profile_dir = ProfileDir{folder.filename().string(), folder.parent_path()};
         return true;
       },
       "DIR", "run the game in this folder"},
  };
}

// Set when the last holder of the listener lets it go: after its last call.
struct ListenerGone {
  std::promise<void> gone;
  ~ListenerGone() { gone.set_value(); }
};

// Starts the installed game, prints its output and its exit code.
int launch(Settings& settings) {
  settings.config.authentication.value = OfflineAccount{*settings.launch_as, std::nullopt};
  auto listener_gone = std::make_shared<ListenerGone>();
  auto printed_all = listener_gone->gone.get_future();
  Result<int> code = 0;
  {
    Emitter emitter;
    emitter.on<EmitterEvent::Console>([listener_gone](const ConsoleLine& line) {
      std::cout << "console: " << line.line << '\n';
    });
    listener_gone.reset();
    auto game = launch_game(settings.config, &emitter);
    if (!game) {
      std::cout << game.error().display() << std::endl;
      return 1;
    }
    code = game->wait();
  }
  // The console reader holds the emitter until the game's output has ended.
  printed_all.wait();
  if (!code) {
    std::cout << code.error().display() << std::endl;
    return 1;
  }
  std::cout << "exit: " << *code << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  const auto table = options(settings);
  if (auto parsed = command_line::parse(table, argc, argv); !parsed) {
    std::cerr << parsed.error() << '\n' << command_line::usage("install_probe", table);
    return command_line::kUsageError;
  }
  settings.config.http_client = http::Client::create();

  Result<> result;
  {
    std::mutex output;
    Emitter emitter;
    emitter.on<EmitterEvent::MultipleDownloadProgress>([&output](const BatchProgress& progress) {
      std::lock_guard lock(output);
      std::cout << progress.current << '/' << progress.total << ' ' << progress.kind << ' ' << progress.path << '\n';
    });
    result = install_game(settings.config, &emitter);
  }  // the listener has printed every event once the emitter is gone
  std::cout << (result ? std::string("ok") : result.error().display()) << std::endl;
  if (!result) return 1;
  if (!settings.launch_as) return 0;
  return launch(settings);
}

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
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  bool has_data_dir = false;
  bool has_version = false;
  std::optional<std::string> launch_as;
};

// One command-line option: "--name VALUE" or "--name=VALUE". `apply` returns false for a value
// it does not take.
struct Option {
  std::string_view name;
  std::string_view value;
  std::function<bool(Settings&, const std::string&)> apply;
};

const std::vector<Option>& options() {
  static const std::vector<Option> table{
      {"--data-dir", "DIR",
       [](Settings& s, const std::string& v) {
         s.config.game_dir = v;
         s.has_data_dir = true;
         return !v.empty();
       }},
      {"--version", "ID",
       [](Settings& s, const std::string& v) {
         s.config.game_version = v;
         s.has_version = true;
         return true;
       }},
      {"--manifest-url", "URL", [](Settings& s, const std::string& v) { return !(s.config.endpoints.version_manifest_url = v).empty(); }},
      {"--runtime-index-url", "URL",
       [](Settings& s, const std::string& v) { return !(s.config.endpoints.java_runtime_list_url = v).empty(); }},
      {"--assets-base", "URL", [](Settings& s, const std::string& v) { return !(s.config.endpoints.asset_objects_base = v).empty(); }},
      {"--platform", "windows|linux",
       [](Settings& s, const std::string& v) {
         const Platform* platform = Platform::by_name(v);
         if (platform) s.config.platform = *platform;
         return platform != nullptr;
       }},
      {"--loader", "TYPE:VERSION",
       [](Settings& s, const std::string& v) {
         const auto colon = v.find(':');
         if (colon == std::string::npos) return false;
         s.config.loader = make_mod_loader(v.substr(0, colon), v.substr(colon + 1));
         return s.config.loader != nullptr;
       }},
      {"--fabric-base", "URL",
       [](Settings& s, const std::string& v) { return !(s.config.endpoints.fabric_meta_base = v).empty(); }},
      {"--quilt-base", "URL",
       [](Settings& s, const std::string& v) { return !(s.config.endpoints.quilt_meta_base = v).empty(); }},
      {"--forge-maven", "URL",
       [](Settings& s, const std::string& v) { return !(s.config.endpoints.forge_maven_base = v).empty(); }},
      {"--neoforge-maven", "URL",
       [](Settings& s, const std::string& v) { return !(s.config.endpoints.neoforge_maven_base = v).empty(); }},
      {"--launch", "USERNAME",
       [](Settings& s, const std::string& v) {
         s.launch_as = v;
         return true;
       }},
      {"--memory-mb", "N",
       [](Settings& s, const std::string& v) {
         if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || v.size() > 19) return false;
         s.config.max_memory = MemorySize{Megabytes{std::stoull(v)}};
         return true;
       }},
      {"--profile-dir", "DIR",
       [](Settings& s, const std::string& v) {
         const std::filesystem::path folder = std::filesystem::path(v).lexically_normal();
         if (!folder.has_filename()) return false;
         s.config.profile_dir = ProfileDir{folder.filename().string(), folder.parent_path()};
         return true;
       }},
  };
  return table;
}

void usage() {
  std::cerr << "usage: install_probe";
  for (const auto& option : options()) std::cerr << " [" << option.name << ' ' << option.value << ']';
  std::cerr << "\n--data-dir and --version are required\n";
}

bool parse(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string> value;
    if (const auto equals = arg.find('='); equals != std::string_view::npos) {
      value = std::string(arg.substr(equals + 1));
      arg = arg.substr(0, equals);
    }
    const Option* option = nullptr;
    for (const auto& candidate : options()) {
      if (candidate.name == arg) option = &candidate;
    }
    if (!option) {
      std::cerr << "unknown option " << arg << '\n';
      return false;
    }
    if (!value) {
      if (i + 1 == argc) {
        std::cerr << arg << " needs " << option->value << '\n';
        return false;
      }
      value = argv[++i];
    }
    if (!option->apply(settings, *value)) {
      std::cerr << "bad value for " << arg << ": " << *value << '\n';
      return false;
    }
  }
  return settings.has_data_dir && settings.has_version;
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
  if (!parse(argc, argv, settings)) {
    usage();
    return 2;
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

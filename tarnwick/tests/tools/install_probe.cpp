// install_probe --data-dir DIR --version ID [--manifest-url URL] [--runtime-index-url URL]
//               [--assets-base URL] [--platform windows|linux]
//               [--loader fabric:VERSION|quilt:VERSION] [--fabric-base URL] [--quilt-base URL]
// Installs one game version into DIR. Prints one line per batch progress event
// ("CURRENT/TOTAL KIND PATH"), then "ok" and exits 0, or the error's text and exits 1.
// Usage errors exit 2.
#include <cstdio>
#include <functional>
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
#include "minecraft/loader/loader_factory.hpp"
#include "platform.hpp"

namespace {

using namespace tarnwick;

struct Settings {
  GameConfig config;
  bool has_data_dir = false;
  bool has_version = false;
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
  return result ? 0 : 1;
}

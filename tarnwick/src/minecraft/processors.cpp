/*
 * Runs the Java programs of a mod loader installer, one after the other and only those meant for
 * the client. For each step it builds a class path from the libraries folder, reads the main class
 * from the jar's manifest, fills in the argument templates and waits for a child process. Finished
 * steps are marked in the caller's `VersionMeta`, so a repeated call goes on with the steps that
 * have not succeeded yet.
 */
#include "minecraft/processors.hpp"

#include <algorithm>
#include <cstdint>

#include "minecraft/maven.hpp"
#include "util/child_process.hpp"
#include "util/path_text.hpp"
#include "util/safe_path.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"
#include "util/zip.hpp"

namespace tarnwick {
namespace {

constexpr std::string_view kClientSide = "client";
constexpr std::string_view kManifestEntry = "META-INF/MANIFEST.MF";
constexpr std::string_view kMainClassPrefix = "Main-Class:";
// A manifest names a few attributes; a signed jar adds a digest line per entry, some 100 bytes
// for each of up to `kArchiveLimits.max_entries` entries.
constexpr std::uint64_t kManifestMaxSize = 4 << 20;

// The library path of a coordinate; nothing when it is not one.
std::optional<std::string> library_path(const std::filesystem::path& libraries_dir, std::string_view coordinate) {
  auto relative = maven_path_of(coordinate);
  if (!relative) return std::nullopt;
  return path_text(safe_join(libraries_dir, *relative));
}

// "[coordinate]" as its library path; any other text unchanged.
std::string resolve_bracketed(const std::filesystem::path& libraries_dir, const std::string& text) {
  // The length test keeps `size() - 2` from wrapping around for a lone "[". Text in brackets that
  // is not a coordinate also comes back unchanged.
  if (text.size() < 2 || text.front() != '[') return text;
  return library_path(libraries_dir, std::string_view(text).substr(1, text.size() - 2)).value_or(text);
}

bool applies_to_client(const Processor& processor) {
  // No `sides` means every side, but an empty list matches none; `["server"]` is skipped as well.
  return !processor.sides || std::ranges::find(*processor.sides, kClientSide) != processor.sides->end();
}

// Needs `meta.data` to be set, which `run_installer_processors` checks before the first call.
Result<> run_processor(const GameConfig& config, const VersionMeta& meta, const Processor& processor,
                       const std::filesystem::path& libraries_dir, std::stop_token stop) {
  std::string classpath;
  for (const auto& coordinate : processor.classpath) {
    auto entry = library_path(libraries_dir, coordinate);
    // An entry that is not a coordinate is left out, whereas the processor's own jar below must be
    // one.
    if (!entry) continue;
    if (!classpath.empty()) classpath += config.platform.classpath_separator;
    classpath += *entry;
  }

  auto jar_relative = maven_path_of(processor.jar);
  if (!jar_relative) return fail_with(std::move(jar_relative.error()));
  const auto jar = safe_join(libraries_dir, *jar_relative);
  // No empty entry in front of the jar: an empty class-path entry means the current folder.
  if (!classpath.empty()) classpath += config.platform.classpath_separator;
  classpath += path_text(jar);

  auto manifest = read_zip_entry(jar, kManifestEntry, kManifestMaxSize);
  if (!manifest) return fail_with(std::move(manifest.error()));
  auto main_class = manifest_main_class(*manifest);
  if (!main_class) return fail_with(TarnwickError::not_found("Main-Class of processor"));

  ChildSpec request{.program = java_executable_path(config, meta.java_version ? meta.java_version->component : "")};
  // Java hands everything after the main class to the program, so the mapped arguments have to
  // follow it.
  request.arguments = {"-cp", std::move(classpath), std::move(*main_class)};
  for (auto& argument : map_processor_args(processor.args, *meta.data, libraries_dir)) {
    request.arguments.push_back(std::move(argument));
  }
  auto ran = run_capturing(std::move(request), config.processor_time_limit, std::move(stop));
  // Only a timeout gets a new message, which names the jar; other errors are passed on as they
  // are.
  if (!ran && ran.error().kind() == TarnwickError::Kind::Timeout) {
    return fail_with(TarnwickError::fail("Processor timed out: " + path_text(jar)));
  }
  if (!ran) return fail_with(std::move(ran.error()));
  // A process that ran still counts as failed unless it exits with 0. Its error output may not be
  // valid UTF-8, hence the lossy conversion.
  if (ran->exit_code != 0) return fail_with(TarnwickError::fail("Processor failed: " + utf8_lossy(ran->error)));
  return {};
}

}  // namespace

// Gives one argument per template, in the same order. If `data` maps "A" to a client value of
// "[g:n:1]", then "{A}" becomes the library path of g:n:1; a "{B}" without an entry stays "{B}".
std::vector<std::string> map_processor_args(const std::vector<std::string>& templates,
                                            const std::map<std::string, Data>& data,
                                            const std::filesystem::path& libraries_dir) {
  std::vector<std::string> arguments;
  arguments.reserve(templates.size());
  for (const auto& text : templates) {
    if (text.size() >= 2 && text.front() == '{') {
      const auto entry = data.find(text.substr(1, text.size() - 2));
      arguments.push_back(entry == data.end() ? text : resolve_bracketed(libraries_dir, entry->second.client));
    } else {
      arguments.push_back(resolve_bracketed(libraries_dir, text));
    }
  }
  return arguments;
}

// The first matching line decides: "Main-Class: a.b.Main" followed by CR LF gives "a.b.Main".
// Class names contain no colon, so the last colon is the one that ends the attribute name.
std::optional<std::string> manifest_main_class(std::string_view manifest) {
  std::size_t start = 0;
  while (start <= manifest.size()) {
    auto end = manifest.find('\n', start);
    // After the last line `end` is the text's size, so `start` moves one past it and the loop
    // stops.
    if (end == std::string_view::npos) end = manifest.size();
    auto line = manifest.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(kMainClassPrefix)) return std::string(trim_white_space(line.substr(line.rfind(':') + 1)));
    start = end + 1;
  }
  return std::nullopt;
}

Result<> run_installer_processors(const GameConfig& config, VersionMeta& meta, const Emitter*, std::stop_token stop) {
  if (!meta.processors) return {};
  if (!meta.data) return fail_with(TarnwickError::not_found("Forge Installer Data"));
  const auto libraries_dir = config.game_dir / "libraries";
  for (auto& processor : *meta.processors) {
    if (!applies_to_client(processor) || processor.success) continue;
    // The first failure ends the run: earlier steps keep their mark and later ones are not
    // started. `stop` is copied for each step, because `run_processor` moves its own copy away.
    if (auto ran = run_processor(config, meta, processor, libraries_dir, stop); !ran) return ran;
    // Changes the caller's document in memory only; storing it is up to the caller.
    processor.success = true;
  }
  return {};
}

}  // namespace tarnwick

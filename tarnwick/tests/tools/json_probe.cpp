// json_probe KIND FILE: reads FILE as the named document kind. Prints the compact form of a
// written document (or "ok" for a read-only one) and exits 0, or prints the reading error and
// exits 1.
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include "minecraft/metadata/asset_index.hpp"
#include "minecraft/metadata/java_runtime.hpp"
#include "minecraft/metadata/version_manifest.hpp"
#include "minecraft/metadata/version_meta.hpp"
#include "util/json/document.hpp"

namespace {

using Probe = std::function<tarnwick::json::Result<std::string>(std::string_view)>;

// Wraps a parser whose document is only checked: the parsed value is dropped and success becomes
// "ok".
template <class T, class Parse>
Probe read_only(Parse parse) {
  return [parse](std::string_view bytes) -> tarnwick::json::Result<std::string> {
    auto value = parse(bytes);
    // The error is wrapped anew because the parser's result holds a document where this one holds
    // text.
    if (!value) return std::unexpected(value.error());
    return std::string("ok");
  };
}

// Like read_only, but the parsed value is serialized again, so the caller sees what survived the
// reading.
template <class T, class Parse, class Serialize>
Probe written(Parse parse, Serialize serialize) {
  return [parse, serialize](std::string_view bytes) -> tarnwick::json::Result<std::string> {
    auto value = parse(bytes);
    if (!value) return std::unexpected(value.error());
    std::string out;
    serialize(*value, out);
    return out;
  };
}

// Built on the first call and shared afterwards. main uses this one table to check the kind, to
// list the kinds and to pick the probe, so a new entry here is all a new kind needs.
const std::map<std::string, Probe>& probes() {
  static const std::map<std::string, Probe> table{
      {"version_manifest", read_only<tarnwick::VersionManifest>(tarnwick::parse_version_manifest)},
      {"version_meta",
       written<tarnwick::VersionMeta>(tarnwick::parse_version_meta, tarnwick::serialize_version_meta)},
      {"asset_index",
       written<tarnwick::AssetIndexFile>(tarnwick::parse_asset_index_file, tarnwick::serialize_asset_index_file)},
      {"java_runtime_index", read_only<tarnwick::JavaRuntimeIndex>(tarnwick::parse_java_runtime_index)},
      {"java_file_manifest", read_only<tarnwick::JavaFileManifest>(tarnwick::parse_java_file_manifest)},
  };
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  // The count is tested first, so argv[1] is looked up only when it exists.
  if (argc != 3 || !probes().contains(argv[1])) {
    std::cerr << "usage: json_probe KIND FILE\nkinds:";
    for (const auto& [kind, probe] : probes()) std::cerr << ' ' << kind;
    std::cerr << '\n';
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << argv[2] << '\n';
    return 2;
  }
  // Binary mode and stream buffer iterators hand over the bytes unchanged, whitespace and a
  // leading byte order mark included.
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto result = probes().at(argv[1])(bytes);
  if (!result) {
    // Reading errors go to standard output, where a caller that pipes it can compare them; usage
    // and file errors go to standard error with exit code 2.
    std::cout << result.error().display() << '\n';
    return 1;
  }
  std::cout << *result << '\n';
  return 0;
}

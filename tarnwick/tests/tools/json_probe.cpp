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

#include "minecraft/metadata/version_manifest.hpp"
#include "util/json/document.hpp"

namespace {

using Probe = std::function<tarnwick::json::Result<std::string>(std::string_view)>;

template <class T, class Parse>
Probe read_only(Parse parse) {
  return [parse](std::string_view bytes) -> tarnwick::json::Result<std::string> {
    auto value = parse(bytes);
    if (!value) return std::unexpected(value.error());
    return std::string("ok");
  };
}

const std::map<std::string, Probe>& probes() {
  static const std::map<std::string, Probe> table{
      {"version_manifest", read_only<tarnwick::VersionManifest>(tarnwick::parse_version_manifest)},
  };
  return table;
}

}  // namespace

int main(int argc, char** argv) {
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
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto result = probes().at(argv[1])(bytes);
  if (!result) {
    std::cout << result.error().display() << '\n';
    return 1;
  }
  std::cout << *result << '\n';
  return 0;
}

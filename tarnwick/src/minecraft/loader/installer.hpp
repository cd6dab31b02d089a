#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "minecraft/loader/profile.hpp"
#include "minecraft/metadata/processors.hpp"
#include "util/json/codec.hpp"

namespace tarnwick {

// The installer profile of a Forge or NeoForge installer archive ("install_profile.json"): the
// data map and processors that finish the install, and the libraries the processors need.
// Every other key of the document is skipped.
struct Installer {
  std::optional<std::map<std::string, Data>> data;
  std::optional<std::vector<Processor>> processors;
  std::vector<LoaderLibrary> libraries;
  std::optional<std::string> mirror_list;  // read, not used
  bool operator==(const Installer&) const = default;
};

// An installer profile from a stored file's text.
json::Result<Installer> parse_installer_text(std::string_view text);

}  // namespace tarnwick

namespace tarnwick::json {

template <>
struct RecordSchema<Installer> {
  static constexpr std::string_view name = "Installer";
  static constexpr auto fields = std::tuple{
      optional("data", &Installer::data),
      optional("processors", &Installer::processors),
      required("libraries", &Installer::libraries),
      optional("mirrorList", &Installer::mirror_list),
  };
};

}  // namespace tarnwick::json

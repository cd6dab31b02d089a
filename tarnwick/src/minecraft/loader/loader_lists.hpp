#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "util/json/codec.hpp"

namespace tarnwick {

// How a loader build's number is joined to its version; read and otherwise unused.
enum class Separator { Build, Dot };

// One entry of the Fabric service's `versions/loader` list.
struct FabricLoader {
  Separator separator = Separator::Dot;
  std::int64_t build = 0;
  std::string maven{};
  std::string version{};
  bool stable = false;
  bool operator==(const FabricLoader&) const = default;
};

// One entry of the Quilt service's `versions/loader` list.
struct QuiltLoader {
  Separator separator = Separator::Dot;
  std::int64_t build = 0;
  std::string maven{};
  std::string version{};
  bool operator==(const QuiltLoader&) const = default;
};

// One entry of either service's `versions/game` list.
struct GameVersionEntry {
  std::string version{};
  bool stable = false;
  bool operator==(const GameVersionEntry&) const = default;
};

// The lists from a whole response body, in document order.
json::Result<std::vector<FabricLoader>> parse_fabric_loaders(std::string_view body);
json::Result<std::vector<QuiltLoader>> parse_quilt_loaders(std::string_view body);
json::Result<std::vector<GameVersionEntry>> parse_game_versions(std::string_view body);

}  // namespace tarnwick

namespace tarnwick::json {

template <>
struct EnumSchema<Separator> {
  static constexpr std::array<EnumVariant<Separator>, 2> variants{{
      {"+build.", Separator::Build},
      {".", Separator::Dot},
  }};
};

template <>
struct RecordSchema<FabricLoader> {
  static constexpr std::string_view name = "FabricLoader";
  static constexpr auto fields = std::tuple{
      required("separator", &FabricLoader::separator), required("build", &FabricLoader::build),
      required("maven", &FabricLoader::maven),         required("version", &FabricLoader::version),
      required("stable", &FabricLoader::stable),
  };
};

template <>
struct RecordSchema<QuiltLoader> {
  static constexpr std::string_view name = "QuiltLoader";
  static constexpr auto fields = std::tuple{
      required("separator", &QuiltLoader::separator),
      required("build", &QuiltLoader::build),
      required("maven", &QuiltLoader::maven),
      required("version", &QuiltLoader::version),
  };
};

template <>
struct RecordSchema<GameVersionEntry> {
  static constexpr std::string_view name = "Version";
  static constexpr auto fields = std::tuple{
      required("version", &GameVersionEntry::version),
      required("stable", &GameVersionEntry::stable),
  };
};

}  // namespace tarnwick::json

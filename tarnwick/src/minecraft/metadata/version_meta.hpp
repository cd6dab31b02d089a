/*
 * Defines the document that says how one game version is installed and started, built from the
 * structs of the neighbouring metadata headers. Besides the game's own fields it can carry the
 * steps of a mod loader installer in `processors` and the values they refer to in `data`.
 * `run_installer_processors` marks finished steps inside this struct, and the mark is part of the
 * JSON, so progress can be stored with the document.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "minecraft/metadata/arguments.hpp"
#include "minecraft/metadata/game_files.hpp"
#include "minecraft/metadata/library.hpp"
#include "minecraft/metadata/processors.hpp"
#include "minecraft/metadata/rules.hpp"
#include "util/json/codec.hpp"

namespace tarnwick {

// The version document of one game version.
struct VersionMeta {
  std::optional<Arguments> arguments;  // absent: `minecraft_arguments` holds the game arguments
  AssetIndex asset_index;
  // Held separately from `asset_index.id`; nothing here checks that the two agree.
  std::string assets;
  std::optional<std::int64_t> compliance_level;
  Downloads downloads;
  std::string id;
  // When this is absent, processors are started with an empty component name. The "jre-legacy"
  // fallback applies only to a `javaVersion` that is present but names no component.
  std::optional<JavaVersion> java_version;
  std::vector<Library> libraries;
  std::optional<Logging> logging;
  std::string main_class;
  std::optional<std::int64_t> minimum_launcher_version;
  // The schema accepts a document with both this and `arguments`, or with neither, so readers must
  // handle those cases.
  std::optional<std::string> minecraft_arguments;
  std::string release_time;
  std::string time;
  std::string type;  // any text, e.g. "release"
  // A list without `data` makes `run_installer_processors` fail, even when the list is empty.
  std::optional<std::vector<Processor>> processors;
  std::optional<std::map<std::string, Data>> data;
  bool operator==(const VersionMeta&) const = default;
};

// Reads a version document from a response body or from a stored file's text.
json::Result<VersionMeta> parse_version_meta(std::string_view input);
// Appends the compact JSON of the document.
void serialize_version_meta(const VersionMeta& meta, std::string& out);

}  // namespace tarnwick

namespace tarnwick::json {

template <>
struct RecordSchema<VersionMeta> {
  static constexpr std::string_view name = "VersionMeta";
  static constexpr auto fields = std::tuple{
      optional("arguments", &VersionMeta::arguments),
      required("assetIndex", &VersionMeta::asset_index),
      required("assets", &VersionMeta::assets),
      optional("complianceLevel", &VersionMeta::compliance_level),
      required("downloads", &VersionMeta::downloads),
      required("id", &VersionMeta::id),
      optional("javaVersion", &VersionMeta::java_version),
      required("libraries", &VersionMeta::libraries),
      optional("logging", &VersionMeta::logging),
      required("mainClass", &VersionMeta::main_class),
      optional("minimumLauncherVersion", &VersionMeta::minimum_launcher_version),
      optional("minecraftArguments", &VersionMeta::minecraft_arguments),
      required("releaseTime", &VersionMeta::release_time),
      required("time", &VersionMeta::time),
      required("type", &VersionMeta::type),
      optional("processors", &VersionMeta::processors),
      optional("data", &VersionMeta::data, Absent::Null),
  };
};

}  // namespace tarnwick::json

/*
 * Models the list of published game versions and its JSON form. `VersionManifest` pairs the
 * entries with `Latest`, whose two strings are version ids, so getting the newest release means
 * finding the entry with that `id`. An entry only points to its version document through `url`;
 * that document has its own type, `VersionMeta`.
 */
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "util/json/codec.hpp"

namespace tarnwick {

// The schema below knows one spelling for each enumerator, so a new kind of version needs a change
// in both places. `VersionMeta` instead keeps its type as free text.
enum class VersionType { OldAlpha, OldBeta, Release, Snapshot };

struct Latest {
  std::string release;
  std::string snapshot;
  bool operator==(const Latest&) const = default;
};

// One entry of the manifest's `versions`.
struct Version {
  std::string id;
  VersionType type = VersionType::Release;
  std::string url;
  // Both times are kept as the document's text; nothing here parses or compares them as dates.
  std::string time;
  std::string release_time;
  bool operator==(const Version&) const = default;
};

struct VersionManifest {
  Latest latest;
  // Not keyed by id, so a lookup has to search the entries.
  std::vector<Version> versions;
  bool operator==(const VersionManifest&) const = default;
};

// Reads the version manifest from the bytes of a response body.
json::Result<VersionManifest> parse_version_manifest(std::string_view bytes);

}  // namespace tarnwick

namespace tarnwick::json {

template <>
struct EnumSchema<VersionType> {
  static constexpr std::array<EnumVariant<VersionType>, 4> variants{{
      {"old_alpha", VersionType::OldAlpha},
      {"old_beta", VersionType::OldBeta},
      {"release", VersionType::Release},
      {"snapshot", VersionType::Snapshot},
  }};
};

template <>
struct RecordSchema<Latest> {
  static constexpr std::string_view name = "Latest";
  static constexpr auto fields = std::tuple{
      required("release", &Latest::release),
      required("snapshot", &Latest::snapshot),
  };
};

template <>
struct RecordSchema<Version> {
  static constexpr std::string_view name = "Version";
  static constexpr auto fields = std::tuple{
      required("id", &Version::id),
      required("type", &Version::type),
      required("url", &Version::url),
      required("time", &Version::time),
      required("releaseTime", &Version::release_time),
  };
};

template <>
struct RecordSchema<VersionManifest> {
  static constexpr std::string_view name = "VersionManifest";
  static constexpr auto fields = std::tuple{
      required("latest", &VersionManifest::latest),
      required("versions", &VersionManifest::versions),
  };
};

}  // namespace tarnwick::json

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "minecraft/metadata/arguments.hpp"
#include "minecraft/metadata/library.hpp"
#include "util/json/codec.hpp"

namespace tarnwick {

// The argument block of a loader profile: the entries the loader adds. Either list may be
// absent, which is not the same as empty.
using LoaderArguments = ProfileArguments;

// One library of a loader or installer profile: a maven coordinate and where to fetch it.
// Absent fields stay absent; whoever converts the entry supplies the defaults.
struct LoaderLibrary {
  std::string name{};                // maven coordinate
  std::optional<std::string> url{};  // base address of the maven repository
  std::optional<std::string> md5{};
  std::optional<std::string> sha1{};
  std::optional<std::string> sha256{};
  std::optional<std::string> sha512{};
  std::optional<std::int64_t> size{};
  std::optional<LibraryDownloads> downloads{};
  bool operator==(const LoaderLibrary&) const = default;
};

// A mod loader's profile: a partial version document naming the game version it builds on, its
// main class, the arguments and the libraries it adds. Read only.
struct CustomMeta {
  std::string id{};
  std::string inherits_from{};
  std::string release_time{};
  std::string time{};
  std::optional<std::string> type{};
  std::string main_class{};
  LoaderArguments arguments{};
  std::vector<LoaderLibrary> libraries{};
  bool operator==(const CustomMeta&) const = default;
};

// A profile from a response body, and from a stored file's text.
json::Result<CustomMeta> parse_custom_meta_bytes(std::string_view body);
json::Result<CustomMeta> parse_custom_meta_text(std::string_view text);

}  // namespace tarnwick

namespace tarnwick::json {

template <>
struct RecordSchema<LoaderLibrary> {
  static constexpr std::string_view name = "Library";
  static constexpr auto fields = std::tuple{
      required("name", &LoaderLibrary::name),     optional("url", &LoaderLibrary::url),
      optional("md5", &LoaderLibrary::md5),       optional("sha1", &LoaderLibrary::sha1),
      optional("sha256", &LoaderLibrary::sha256), optional("sha512", &LoaderLibrary::sha512),
      optional("size", &LoaderLibrary::size),     optional("downloads", &LoaderLibrary::downloads),
  };
};

template <>
struct RecordSchema<CustomMeta> {
  static constexpr std::string_view name = "CustomMeta";
  static constexpr auto fields = std::tuple{
      required("id", &CustomMeta::id),
      required("inheritsFrom", &CustomMeta::inherits_from),
      required("releaseTime", &CustomMeta::release_time),
      required("time", &CustomMeta::time),
      optional("type", &CustomMeta::type),
      required("mainClass", &CustomMeta::main_class),
      required("arguments", &CustomMeta::arguments),
      required("libraries", &CustomMeta::libraries),
  };
};

}  // namespace tarnwick::json

/*
 * Holds the parts of a version document that name game files, the Java runtime and the logging
 * setup, each as a plain struct with a JSON schema further down. The structs nest: `Logging` holds
 * a `LoggingClient`, whose file reference reuses `AssetIndex`, so a change to that struct or its
 * schema affects both uses. A new member needs an entry in the matching schema as well, since the
 * defaulted comparison picks it up by itself but the JSON mapping does not.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "minecraft/metadata/library.hpp"
#include "util/json/codec.hpp"

namespace tarnwick {

// The client and server jars of a game version, with their mapping files.
struct Downloads {
  File client;
  std::optional<File> client_mappings;
  File server;
  std::optional<File> server_mappings;
  bool operator==(const Downloads&) const = default;
};

// Reference to an asset index document (also the logging configuration's file reference).
struct AssetIndex {
  std::string id;
  std::string sha1;
  std::int64_t size = 0;
  // Optional because the logging file reference shares this struct and need not have a total.
  std::optional<std::int64_t> total_size;
  std::string url;
  bool operator==(const AssetIndex&) const = default;
};

// "jre-legacy": the component of a `javaVersion` that names none.
std::string default_java_component();

// The Java runtime a version asks for. `{"majorVersion": 8}` gives component "jre-legacy" and
// major version 8; the major version has no such fallback.
struct JavaVersion {
  std::string component;
  std::int64_t major_version = 0;
  bool operator==(const JavaVersion&) const = default;
};

struct LoggingClient {
  std::string argument;
  AssetIndex file;
  std::string type;
  bool operator==(const LoggingClient&) const = default;
};

struct Logging {
  LoggingClient client;
  bool operator==(const Logging&) const = default;
};

}  // namespace tarnwick

namespace tarnwick::json {

template <>
struct RecordSchema<Downloads> {
  static constexpr std::string_view name = "Downloads";
  static constexpr auto fields = std::tuple{
      required("client", &Downloads::client),
      optional("client_mappings", &Downloads::client_mappings),
      required("server", &Downloads::server),
      optional("server_mappings", &Downloads::server_mappings),
  };
};

template <>
struct RecordSchema<AssetIndex> {
  // The schema of the asset index document itself carries the same name, so the name alone does
  // not tell the two apart.
  static constexpr std::string_view name = "AssetIndex";
  static constexpr auto fields = std::tuple{
      required("id", &AssetIndex::id),
      required("sha1", &AssetIndex::sha1),
      required("size", &AssetIndex::size),
      optional("totalSize", &AssetIndex::total_size),
      required("url", &AssetIndex::url),
  };
};

template <>
struct RecordSchema<JavaVersion> {
  static constexpr std::string_view name = "JavaVersion";
  // The fallback is passed as a function because a function pointer is a constant expression,
  // which lets the tuple stay `constexpr`.
  static constexpr auto fields = std::tuple{
      defaulted("component", &JavaVersion::component, &default_java_component),
      required("majorVersion", &JavaVersion::major_version),
  };
};

template <>
struct RecordSchema<LoggingClient> {
  static constexpr std::string_view name = "LoggingClient";
  static constexpr auto fields = std::tuple{
      required("argument", &LoggingClient::argument),
      required("file", &LoggingClient::file),
      required("type", &LoggingClient::type),
  };
};

template <>
struct RecordSchema<Logging> {
  static constexpr std::string_view name = "Logging";
  static constexpr auto fields = std::tuple{
      required("client", &Logging::client),
  };
};

}  // namespace tarnwick::json

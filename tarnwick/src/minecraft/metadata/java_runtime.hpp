#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "util/json/codec.hpp"

namespace tarnwick {

// Reference to one downloadable file of the Java runtime documents.
struct FileMap {
  std::string sha1;
  std::uint64_t size = 0;
  std::string url;
  bool operator==(const FileMap&) const = default;
};

struct Availability {
  std::uint32_t group = 0;
  std::uint16_t progress = 0;
  bool operator==(const Availability&) const = default;
};

struct JavaRuntimeVersion {
  std::string name;
  std::string released;
  bool operator==(const JavaRuntimeVersion&) const = default;
};

// One build of a Java runtime component.
struct Gamecore {
  Availability availability;
  FileMap manifest;  // the build's file manifest
  JavaRuntimeVersion version;
  bool operator==(const Gamecore&) const = default;
};

// The Java runtime list: platform key ("windows-x64") -> component name -> builds, in order.
using JavaRuntimeIndex = std::map<std::string, std::map<std::string, std::vector<Gamecore>>>;

struct JavaRuntimeFileDownloads {
  std::optional<FileMap> lzma;
  FileMap raw;
  bool operator==(const JavaRuntimeFileDownloads&) const = default;
};

// One entry of a runtime build: a file when it has downloads, else a folder or a link.
struct JavaRuntimeFile {
  std::string type;
  std::optional<JavaRuntimeFileDownloads> downloads;
  std::optional<bool> executable;
  std::optional<std::string> target;
  bool operator==(const JavaRuntimeFile&) const = default;
};

// The entries of one runtime build by their slash-separated paths inside the runtime folder.
struct JavaFileManifest {
  std::map<std::string, JavaRuntimeFile> files;
  bool operator==(const JavaFileManifest&) const = default;
};

// Read from response bodies.
json::Result<JavaRuntimeIndex> parse_java_runtime_index(std::string_view bytes);
json::Result<JavaFileManifest> parse_java_file_manifest(std::string_view bytes);

}  // namespace tarnwick

namespace tarnwick::json {

template <>
struct RecordSchema<FileMap> {
  static constexpr std::string_view name = "FileMap";
  static constexpr auto fields = std::tuple{
      required("sha1", &FileMap::sha1),
      required("size", &FileMap::size),
      required("url", &FileMap::url),
  };
};

template <>
struct RecordSchema<Availability> {
  static constexpr std::string_view name = "Availability";
  static constexpr auto fields = std::tuple{
      required("group", &Availability::group),
      required("progress", &Availability::progress),
  };
};

template <>
struct RecordSchema<JavaRuntimeVersion> {
  static constexpr std::string_view name = "Version";
  static constexpr auto fields = std::tuple{
      required("name", &JavaRuntimeVersion::name),
      required("released", &JavaRuntimeVersion::released),
  };
};

template <>
struct RecordSchema<Gamecore> {
  static constexpr std::string_view name = "Gamecore";
  static constexpr auto fields = std::tuple{
      required("availability", &Gamecore::availability),
      required("manifest", &Gamecore::manifest),
      required("version", &Gamecore::version),
  };
};

template <>
struct RecordSchema<JavaRuntimeFileDownloads> {
  static constexpr std::string_view name = "Downloads";
  static constexpr auto fields = std::tuple{
      optional("lzma", &JavaRuntimeFileDownloads::lzma),
      required("raw", &JavaRuntimeFileDownloads::raw),
  };
};

template <>
struct RecordSchema<JavaRuntimeFile> {
  static constexpr std::string_view name = "File";
  static constexpr auto fields = std::tuple{
      required("type", &JavaRuntimeFile::type),
      optional("downloads", &JavaRuntimeFile::downloads),
      optional("executable", &JavaRuntimeFile::executable),
      optional("target", &JavaRuntimeFile::target),
  };
};

template <>
struct RecordSchema<JavaFileManifest> {
  static constexpr std::string_view name = "JavaFileManifest";
  static constexpr auto fields = std::tuple{
      required("files", &JavaFileManifest::files),
  };
};

}  // namespace tarnwick::json

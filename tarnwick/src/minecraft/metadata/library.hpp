/*
 * Describes the libraries of a version document: where each one is downloaded from, on which
 * platforms it applies and which native archives go with it. `Library` is the root and holds most
 * of the other structs as optional parts, so code that walks from `downloads` through
 * `classifiers` to one platform's `File` has to test each level. The schemas below bind the
 * members to JSON keys and decide which keys a document must have. `File` also describes the
 * client and server jars in `Downloads`.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "minecraft/metadata/rules.hpp"
#include "util/json/codec.hpp"

namespace tarnwick {

// One downloadable file. `sha1` is hexadecimal text (empty: unknown); `path` is slash-separated,
// below the libraries folder, or a full path.
struct File {
  std::string sha1;
  // Signed, so check it before converting to an unsigned byte count: -1 would turn into a huge
  // value.
  std::int64_t size = 0;
  std::string url;
  std::optional<std::string> path;
  bool operator==(const File&) const = default;
};

// A library's native archives by platform key.
struct Classifiers {
  std::optional<File> natives_linux;
  // Archives for macOS can stand under either of two keys, `natives-osx` or `natives-macos`. They
  // are stored apart, so a lookup has to consider both members.
  std::optional<File> natives_osx;
  std::optional<File> natives_macos;
  std::optional<File> natives_windows;
  bool operator==(const Classifiers&) const = default;
};

// Both parts are optional on their own: a library may have only an artifact, only native archives,
// both or neither.
struct LibraryDownloads {
  std::optional<File> artifact;
  std::optional<Classifiers> classifiers;
  bool operator==(const LibraryDownloads&) const = default;
};

// A library's native archive name per platform.
struct Natives {
  // Linux has separate ARM members here, while `Classifiers` has a single Linux member.
  std::optional<std::string> linux;
  std::optional<std::string> linux_arm64;
  std::optional<std::string> linux_arm32;
  std::optional<std::string> osx;
  std::optional<std::string> windows;
  bool operator==(const Natives&) const = default;
};

// Archive entries to leave out when a native archive is unpacked.
struct Extract {
  std::vector<std::string> exclude;
  bool operator==(const Extract&) const = default;
};

// One entry of a version document's `libraries`.
struct Library {
  std::optional<LibraryDownloads> downloads;
  std::string name;  // maven coordinate
  // A missing list and an empty list both let the library apply, as `rules_allow` evaluates them.
  std::optional<std::vector<Rule>> rules;
  std::optional<Extract> extract;
  std::optional<Natives> natives;
  bool skip_args = false;  // downloaded, but kept off the class path
  bool operator==(const Library&) const = default;
};

}  // namespace tarnwick

namespace tarnwick::json {

template <>
struct RecordSchema<File> {
  static constexpr std::string_view name = "File";
  static constexpr auto fields = std::tuple{
      required("sha1", &File::sha1),
      required("size", &File::size),
      required("url", &File::url),
      optional("path", &File::path, Absent::Null),
  };
};

template <>
struct RecordSchema<Classifiers> {
  static constexpr std::string_view name = "Classifiers";
  // The JSON keys contain hyphens, which C++ member names cannot, so key and member differ in
  // spelling.
  static constexpr auto fields = std::tuple{
      optional("natives-linux", &Classifiers::natives_linux),
      optional("natives-osx", &Classifiers::natives_osx),
      optional("natives-macos", &Classifiers::natives_macos),
      optional("natives-windows", &Classifiers::natives_windows),
  };
};

template <>
struct RecordSchema<LibraryDownloads> {
  static constexpr std::string_view name = "LibraryDownloads";
  static constexpr auto fields = std::tuple{
      optional("artifact", &LibraryDownloads::artifact),
      optional("classifiers", &LibraryDownloads::classifiers),
  };
};

template <>
struct RecordSchema<Natives> {
  static constexpr std::string_view name = "Natives";
  static constexpr auto fields = std::tuple{
      optional("linux", &Natives::linux),
      optional("linux-arm64", &Natives::linux_arm64),
      optional("linux-arm32", &Natives::linux_arm32),
      optional("osx", &Natives::osx),
      optional("windows", &Natives::windows),
  };
};

template <>
struct RecordSchema<Extract> {
  static constexpr std::string_view name = "Extract";
  static constexpr auto fields = std::tuple{
      required("exclude", &Extract::exclude),
  };
};

template <>
struct RecordSchema<Library> {
  static constexpr std::string_view name = "Library";
  // A document without `skip_args` reads as false, which leaves the library on the class path.
  static constexpr auto fields = std::tuple{
      optional("downloads", &Library::downloads, Absent::Null),
      required("name", &Library::name),
      optional("rules", &Library::rules),
      optional("extract", &Library::extract),
      optional("natives", &Library::natives),
      defaulted("skip_args", &Library::skip_args),
  };
};

}  // namespace tarnwick::json

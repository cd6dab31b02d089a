#pragma once

#include "util/sha1_hasher.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "minecraft/config.hpp"
#include "minecraft/metadata/asset_index.hpp"
#include "minecraft/metadata/java_runtime.hpp"
#include "minecraft/metadata/version_manifest.hpp"
#include "minecraft/metadata/version_meta.hpp"
#include "platform.hpp"
#include "support/samples.hpp"
#include "support/test_server.hpp"
#include "support/zip_builder.hpp"

namespace tarnwick::testing {

// 40 lowercase hexadecimal digits.
using ::tarnwick::sha1_hex;

// What a finished install must hold: content by path relative to its folder, with "/".
using ExpectedFiles = std::map<std::string, std::string>;

// The paths of `expected` that are missing below `root` or hold other content, sorted.
std::vector<std::string> differing_files(const std::filesystem::path& root, const ExpectedFiles& expected);

// A version document and what installing it puts into the data folder (apart from the runtime).
struct MirrorVersion {
  VersionMeta meta;
  ExpectedFiles files;  // client, libraries, natives, assets and their legacy copies, asset index

  // `files` and the stored version document (the vanilla document written compactly).
  ExpectedFiles installed_files() const;
};

// A Java runtime build and what it puts into its runtime folder.
struct MirrorRuntime {
  JavaFileManifest manifest;
  ExpectedFiles files;                      // regular files
  std::vector<std::string> executables;     // files marked executable
  std::map<std::string, std::string> links; // link -> target
  std::vector<std::string> directories;     // `directory` entries
};

// The game's metadata services and file hosts on a loopback `TestServer`: the version manifest,
// version documents, asset indexes and objects, libraries, the Java runtime list and runtime
// manifests. Every `put_*` serves its document (and the lists that name it) at once, replacing
// what was served before, so a test can change any document between two installs.
//
//   TestMirror mirror(server);
//   auto version = mirror.modern_version("1.20.1");
//   mirror.put_version(version);
//   mirror.put_runtime("java-runtime-gamma", mirror.standard_runtime("java-runtime-gamma"));
//   config.endpoints = mirror.endpoints();
class TestMirror {
 public:
  explicit TestMirror(TestServer& server, const Platform& platform = Platform::host());
  TestMirror(const TestMirror&) = delete;
  TestMirror& operator=(const TestMirror&) = delete;

  // The addresses for `GameConfig::endpoints`.
  Endpoints endpoints() const;
  const Platform& platform() const { return platform_; }
  TestServer& server() const { return server_; }

  // --- Files. Each is served at once; the records carry its SHA-1, size and address.

  // `bytes` at `path` ("/a/b").
  File serve_file(const std::string& path, std::string bytes);
  // A library under /libraries/<relative_path>; the record's `path` is `relative_path`.
  File serve_library(const std::string& relative_path, std::string bytes);
  // A library by its maven coordinate.
  File serve_maven_library(const std::string& coordinate, std::string bytes);
  // An asset object under the asset base, by its hash.
  AssetObject serve_asset_object(std::string bytes);
  // The bytes of a ZIP archive (a jar) with these entries.
  std::string zip_bytes(const std::vector<ZipEntrySpec>& entries);

  // --- Documents.

  // The version's document at /versions/<id>.json, listed in the manifest (entries stay in the
  // order of their first `put`).
  void put_version(const MirrorVersion& version, VersionType type = VersionType::Release);
  void put_version(const VersionMeta& meta, VersionType type = VersionType::Release);
  // Any text as the document of `id` (a broken or hostile one).
  void put_version_text(const std::string& id, std::string text, VersionType type = VersionType::Release);
  void remove_version(const std::string& id);
  // The manifest itself as any text.
  void put_manifest_text(std::string text);

  // An asset index at /indexes/<id>.json and the reference a version document gives to it.
  AssetIndex put_asset_index(const std::string& id, const AssetIndexFile& index);

  // A runtime manifest at /runtimes/<key>/<component>.json, listed as the only build of
  // `component` under `platform_key` (the mirror's platform by default).
  void put_runtime(const std::string& component, const MirrorRuntime& runtime, std::string platform_key = {});
  void put_runtime_manifest(const std::string& component, const JavaFileManifest& manifest,
                            std::string platform_key = {});
  // The runtime list as any text, or without anything for `platform_key`.
  void put_runtime_list_text(std::string text);
  void remove_runtime_platform(const std::string& platform_key);

  // --- Ready-made content (files served, documents not yet put).

  // A current game version: a client jar, an asset index `<id>-assets` of three objects, a
  // plain library, a library with an artifact and native archives for Linux and Windows, a
  // library for another system only, a library without downloads; Java component
  // "java-runtime-gamma".
  MirrorVersion modern_version(const std::string& id);
  // An old one: a virtual asset index `<id>-legacy` (legacy copies under
  // assets/virtual/legacy), `minecraftArguments`, a natives-only library; Java "jre-legacy".
  MirrorVersion legacy_version(const std::string& id);
  // A runtime build with a `directory` entry, an executable bin/java (a script that runs the
  // system's java), regular files and a relative link.
  MirrorRuntime standard_runtime(const std::string& component);

  // The version's client jar replaced by `bytes`: served, the document and expectations updated.
  void set_client_jar(MirrorVersion& version, std::string bytes);

 private:
  void serve_manifest();
  void serve_runtime_list();
  File make_file(const std::string& path, std::string bytes);

  TestServer& server_;
  Platform platform_;
  TempDir scratch_;
  int zip_count_ = 0;

  std::vector<std::pair<std::string, VersionType>> manifest_entries_;
  std::optional<std::string> manifest_text_;
  JavaRuntimeIndex runtime_index_;
  std::optional<std::string> runtime_list_text_;
};

}  // namespace tarnwick::testing

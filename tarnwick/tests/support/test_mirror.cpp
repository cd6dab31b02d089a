/*
 * Imitates the game's download services on a test server, and records for each sample version or
 * runtime which files an install should leave behind. The sample builders serve their files at
 * once and return a description that a test may change. Only the put methods then make a version
 * or runtime visible, by serving its document and writing the list that names it anew. Hashes,
 * sizes and expected contents come from the same bytes that are served, so they agree until a test
 * alters them on purpose. Replacement texts for either list take precedence over the recorded
 * entries.
 */
#include "support/test_server.hpp"
#include "support/test_mirror.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "minecraft/maven.hpp"
#include "util/json/document.hpp"
#include "util/sha1_hasher.hpp"

namespace tarnwick::testing {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kManifestPath = "/mc/game/version_manifest_v2.json";
constexpr std::string_view kRuntimeListPath = "/v1/products/java-runtime/all.json";
constexpr std::string_view kAssetObjectsPath = "/assets";

// Used for served documents as well as expected files, so both have the same bytes for the same
// value.
template <class T>
std::string json_text(const T& value) {
  std::string out;
  json::write_document(out, value);
  return out;
}

std::string file_content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string library_path_of(const std::string& coordinate) {
  auto path = maven_path_of(coordinate);
  if (!path) throw std::runtime_error("not a maven coordinate: " + coordinate);
  return *path;
}

// `path` with every character that a URL would carry differently, and every "." or ".."
// segment, replaced by "_": documents may name hostile paths, their files are still served.
std::string served_path(std::string_view path) {
  // For example, "/versions/a b/../x.json" becomes "/versions/a_b/_/x.json". Ids that differ only
  // in replaced characters share one address, so a test should not use two such ids together.
  std::string out;
  std::size_t start = 0;
  // The comparison includes the end of the path, so a trailing slash yields a last empty segment
  // and is kept.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    std::string segment(path.substr(start, end - start));
    for (char& c : segment) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         c == '.' || c == '-' || c == '_';
      if (!plain) c = '_';
    }
    // Dots count as plain characters above, so whole dot segments need this check of their own. A
    // name such as "a..b" stays as it is.
    if (segment == "." || segment == "..") segment = "_";
    if (start > 0) out += '/';
    out += segment;
    start = end + 1;
  }
  return out;
}

Rule allow_only(OsName os) { return Rule{RuleAction::Allow, Os{os, std::nullopt}, std::nullopt}; }

VersionMeta bare_version(const std::string& id) {
  VersionMeta meta;
  meta.id = id;
  meta.assets = id;
  meta.main_class = "net.minecraft.client.main.Main";
  meta.release_time = "2023-06-12T13:25:51+00:00";
  meta.time = meta.release_time;
  meta.type = "release";
  meta.downloads.server = File{"0000000000000000000000000000000000000000", 0, "", std::nullopt};
  return meta;
}

}  // namespace

// Compares only the expected paths: a missing file, a folder in its place or different bytes are
// reported, while extra files below the root go unnoticed.
std::vector<std::string> differing_files(const fs::path& root, const ExpectedFiles& expected) {
  std::vector<std::string> differing;
  for (const auto& [path, content] : expected) {
    std::error_code error;
    const fs::path file = root / path;
    // The type check comes first because reading a missing file would throw instead of reporting
    // it. The error code keeps the check itself from throwing.
    if (!fs::is_regular_file(file, error) || file_content(file) != content) differing.push_back(path);
  }
  return differing;
}

// The version document is added at the time of the call, so changes a test made to the metadata
// after building the version are included. They must match what was passed to put_version.
ExpectedFiles MirrorVersion::installed_files() const {
  ExpectedFiles all = files;
  all["versions/" + meta.id + "/" + meta.id + ".json"] = json_text(meta);
  return all;
}

// Serves both lists right away, so a mirror without versions answers with an empty manifest, not
// with a missing page.
TestMirror::TestMirror(TestServer& server, const Platform& platform) : server_(server), platform_(platform) {
  serve_manifest();
  serve_runtime_list();
}

Endpoints TestMirror::endpoints() const {
  Endpoints endpoints;
  endpoints.version_manifest_url = server_.url(kManifestPath);
  endpoints.java_runtime_list_url = server_.url(kRuntimeListPath);
  endpoints.asset_objects_base = server_.url(kAssetObjectsPath);
  return endpoints;
}

File TestMirror::make_file(const std::string& path, std::string bytes) {
  const std::string served = served_path(path);
  // The hash and size must be taken before the bytes are moved into the reply below.
  File file{sha1_hex(bytes), static_cast<std::int64_t>(bytes.size()), server_.url(served), std::nullopt};
  server_.serve(served, Reply::ok(std::move(bytes)));
  return file;
}

File TestMirror::serve_file(const std::string& path, std::string bytes) { return make_file(path, std::move(bytes)); }

File TestMirror::serve_library(const std::string& relative_path, std::string bytes) {
  File file = make_file("/libraries/" + relative_path, std::move(bytes));
  // The path keeps the text as given, even a hostile one, while the URL has the replaced
  // characters. A test can thus offer a path that leaves the library folder and still have the
  // download succeed.
  file.path = relative_path;
  return file;
}

File TestMirror::serve_maven_library(const std::string& coordinate, std::string bytes) {
  return serve_library(library_path_of(coordinate), std::move(bytes));
}

AssetObject TestMirror::serve_asset_object(std::string bytes) {
  AssetObject object{sha1_hex(bytes), bytes.size()};
  // Objects are addressed by content: a hash starting with "ab" is served below /assets/ab/. No
  // URL is returned, as the client builds it from the base in the endpoints and the hash.
  server_.serve(std::string(kAssetObjectsPath) + "/" + object.hash.substr(0, 2) + "/" + object.hash,
                Reply::ok(std::move(bytes)));
  return object;
}

std::string TestMirror::zip_bytes(const std::vector<ZipEntrySpec>& entries) {
  // The counter gives each archive a new name, so none is written over an earlier one in the
  // scratch folder.
  const fs::path path = scratch_.path() / ("archive-" + std::to_string(zip_count_++) + ".zip");
  write_zip(path, entries);
  return file_content(path);
}

void TestMirror::serve_manifest() {
  // A replacement text stays in force: versions put or removed later still change the entries, but
  // not the manifest that is served.
  if (manifest_text_) {
    server_.serve(std::string(kManifestPath), Reply::json(*manifest_text_));
    return;
  }
  VersionManifest manifest;
  for (const auto& [id, type] : manifest_entries_) {
    // The URL has to be formed exactly as in put_version_text, where the document itself is
    // served.
    manifest.versions.push_back(
        Version{id, type, server_.url(served_path("/versions/" + id + ".json")), "2023-06-12T13:25:51+00:00", "2023-06-12T13:25:51+00:00"});
    // The first release in insertion order counts as the latest, not the newest by date or number.
    // With only snapshots listed, both latest fields stay empty.
    if (manifest.latest.release.empty() && type == VersionType::Release) manifest.latest.release = id;
  }
  manifest.latest.snapshot = manifest.latest.release;
  server_.serve(std::string(kManifestPath), Reply::json(json_text(manifest)));
}

void TestMirror::serve_runtime_list() {
  server_.serve(std::string(kRuntimeListPath), Reply::json(runtime_list_text_ ? *runtime_list_text_ : json_text(runtime_index_)));
}

void TestMirror::put_version(const MirrorVersion& version, VersionType type) { put_version(version.meta, type); }

void TestMirror::put_version(const VersionMeta& meta, VersionType type) {
  put_version_text(meta.id, json_text(meta), type);
}

// Takes the document as text without parsing it, so a test can serve broken JSON or one whose id
// differs from the listed one.
void TestMirror::put_version_text(const std::string& id, std::string text, VersionType type) {
  server_.serve(served_path("/versions/" + id + ".json"), Reply::json(std::move(text)));
  bool listed = false;
  for (auto& entry : manifest_entries_) {
    // Putting a known id again replaces its document and type but keeps its place in the manifest,
    // which matters for the choice of the latest release.
    if (entry.first == id) {
      entry.second = type;
      listed = true;
    }
  }
  if (!listed) manifest_entries_.emplace_back(id, type);
  serve_manifest();
}

void TestMirror::remove_version(const std::string& id) {
  std::erase_if(manifest_entries_, [&](const auto& entry) { return entry.first == id; });
  // The document goes as well as the entry, so a client that remembers the old URL cannot fetch
  // it.
  server_.remove(served_path("/versions/" + id + ".json"));
  serve_manifest();
}

void TestMirror::put_manifest_text(std::string text) {
  manifest_text_ = std::move(text);
  serve_manifest();
}

AssetIndex TestMirror::put_asset_index(const std::string& id, const AssetIndexFile& index) {
  const std::string text = json_text(index);
  AssetIndex reference{id, sha1_hex(text), static_cast<std::int64_t>(text.size()), std::nullopt, {}};
  std::uint64_t total = 0;
  // The total counts names, not distinct objects: with the id "1.20", the two icons of
  // modern_version share 12 bytes of content but add 24.
  for (const auto& [name, object] : index.objects) total += object.size;
  reference.total_size = static_cast<std::int64_t>(total);
  reference.url = make_file("/indexes/" + id + ".json", text).url;
  return reference;
}

void TestMirror::put_runtime(const std::string& component, const MirrorRuntime& runtime, std::string platform_key) {
  put_runtime_manifest(component, runtime.manifest, std::move(platform_key));
}

void TestMirror::put_runtime_manifest(const std::string& component, const JavaFileManifest& manifest,
                                      std::string platform_key) {
  // An empty key means the platform the mirror was made for; another key lets a test offer a
  // runtime for a foreign system.
  if (platform_key.empty()) platform_key = platform_.java_runtime_key;
  const File file = make_file("/runtimes/" + platform_key + "/" + component + ".json", json_text(manifest));
  Gamecore build{Availability{1, 100}, FileMap{file.sha1, static_cast<std::uint64_t>(file.size), file.url},
                 JavaRuntimeVersion{"17.0.8", "2023-07-18T00:00:00+00:00"}};
  // Assigning a list of one build replaces whatever the component had for this platform.
  runtime_index_[platform_key][component] = {std::move(build)};
  serve_runtime_list();
}

void TestMirror::put_runtime_list_text(std::string text) {
  runtime_list_text_ = std::move(text);
  serve_runtime_list();
}

void TestMirror::remove_runtime_platform(const std::string& platform_key) {
  runtime_index_.erase(platform_key);
  serve_runtime_list();
}

// Builds a version with separate game and JVM argument lists, an asset index by hash and libraries
// with rules. Its files are served on return, but the version is not in the manifest until
// put_version is called.
MirrorVersion TestMirror::modern_version(const std::string& id) {
  MirrorVersion version{bare_version(id), {}};
  VersionMeta& meta = version.meta;
  meta.arguments = Arguments{{Element{std::string("--username")}, Element{std::string("${auth_player_name}")}},
                             {Element{std::string("-cp")}, Element{std::string("${classpath}")}}};
  meta.java_version = JavaVersion{"java-runtime-gamma", 17};
  set_client_jar(version, "client jar of " + id);

  AssetIndexFile index;
  // The four names give three object files, because both icons have the same content and so the
  // same hash. The language file is the same for any id, so versions share it.
  const std::pair<std::string, std::string> objects[] = {
      {"minecraft/sounds/ambient/cave1.ogg", "cave sound of " + id},
      {"minecraft/lang/en_us.json", "{\"language\":\"en_us\"}"},
      {"icons/icon_16x16.png", "icon of " + id},
      {"icons/icon_32x32.png", "icon of " + id},  // same object under two names
  };
  for (const auto& [name, content] : objects) {
    const AssetObject object = serve_asset_object(content);
    index.objects[name] = object;
    version.files["assets/objects/" + object.hash.substr(0, 2) + "/" + object.hash] = content;
  }
  meta.asset_index = put_asset_index(id + "-assets", index);
  version.files["assets/indexes/" + id + "-assets.json"] = json_text(index);

  // Each library is served and listed in the metadata, but expected on disk only if its rules
  // allow the mirror's platform. On Linux that leaves the plain library, LWJGL and its Linux
  // natives; the Windows and macOS ones must not be installed.
  const auto add_library = [&](const std::string& coordinate, std::optional<OsName> only_on) {
    const std::string content = "library " + coordinate;
    Library library;
    library.name = coordinate;
    library.downloads = LibraryDownloads{serve_maven_library(coordinate, content), std::nullopt};
    if (only_on) library.rules = std::vector<Rule>{allow_only(*only_on)};
    meta.libraries.push_back(std::move(library));
    // Reads the rules from the stored element, since the local library has been moved from.
    if (rules_allow(meta.libraries.back().rules, platform_)) {
      version.files["libraries/" + library_path_of(coordinate)] = content;
    }
  };
  add_library("com.example:plain:1.0", std::nullopt);
  add_library("org.lwjgl:lwjgl:3.3.1", std::nullopt);
  add_library("org.lwjgl:lwjgl:3.3.1:natives-linux", OsName::Linux);
  add_library("org.lwjgl:lwjgl:3.3.1:natives-windows", OsName::Windows);
  add_library("com.example:mac-only:1.0", OsName::Osx);
  // Has no download information and no expected file, so an install has to get past it without
  // fetching anything.
  Library without_downloads;
  without_downloads.name = "com.example:provided:1.0";
  meta.libraries.push_back(std::move(without_downloads));

  return version;
}

// Builds a version in the older format: one argument string in place of lists, a virtual asset
// index, and native code in archives chosen by classifier. Like modern_version, it leaves listing
// to put_version.
MirrorVersion TestMirror::legacy_version(const std::string& id) {
  MirrorVersion version{bare_version(id), {}};
  VersionMeta& meta = version.meta;
  meta.minecraft_arguments = "--username ${auth_player_name} --version ${version_name}";
  meta.java_version = JavaVersion{"jre-legacy", 8};
  set_client_jar(version, "client jar of " + id);

  AssetIndexFile index;
  index.virtual_ = true;
  const std::pair<std::string, std::string> objects[] = {
      {"sounds/random/click.ogg", "click of " + id},
      {"lang/en_US.lang", "menu.quit=Quit Game"},
  };
  for (const auto& [name, content] : objects) {
    const AssetObject object = serve_asset_object(content);
    index.objects[name] = object;
    version.files["assets/objects/" + object.hash.substr(0, 2) + "/" + object.hash] = content;
    // In a virtual index each asset is expected twice, once under its hash and once under its
    // readable name.
    version.files["assets/virtual/legacy/" + name] = content;
  }
  meta.asset_index = put_asset_index(id + "-legacy", index);
  version.files["assets/indexes/" + id + "-legacy.json"] = json_text(index);

  Library plain;
  plain.name = "net.sf.jopt-simple:jopt-simple:4.6";
  plain.downloads = LibraryDownloads{serve_maven_library(plain.name, "jopt-simple"), std::nullopt};
  version.files["libraries/" + library_path_of(plain.name)] = "jopt-simple";
  meta.libraries.push_back(std::move(plain));

  // Native archives only, one per system; the install unpacks the one of its platform.
  Library natives;
  natives.name = "org.lwjgl.lwjgl:lwjgl-platform:2.9.4";
  natives.natives = Natives{"natives-linux", std::nullopt, std::nullopt, "natives-osx", "natives-windows"};
  natives.extract = Extract{{"META-INF/"}};
  Classifiers classifiers;
  const std::string manifest = "Manifest-Version: 1.0\n";
  // Pointers to members let one loop fill the three classifier fields. All archives are served and
  // described, whatever the platform, so a wrong choice by the client would download well and show
  // only in the files.
  const std::pair<std::optional<File> Classifiers::*, std::pair<std::string, std::string>> systems[] = {
      {&Classifiers::natives_linux, {"natives-linux", "liblwjgl.so"}},
      {&Classifiers::natives_windows, {"natives-windows", "lwjgl.dll"}},
      {&Classifiers::natives_osx, {"natives-osx", "liblwjgl.dylib"}},
  };
  for (const auto& [member, names] : systems) {
    const auto& [classifier, library_file] = names;
    const std::string native_content = "native code " + library_file;
    const std::string archive = zip_bytes({{library_file, native_content}, {"META-INF/MANIFEST.MF", manifest}});
    const std::string path = library_path_of(natives.name + ":" + classifier);
    classifiers.*member = serve_library(path, archive);
    // Only the archive of the mirror's platform is expected, both as a library and unpacked. Each
    // of its two entries is expected in the natives folder, the manifest included.
    if (classifier == platform_.natives_classifier) {
      version.files["libraries/" + path] = archive;
      version.files["natives/" + id + "/" + library_file] = native_content;
      version.files["natives/" + id + "/META-INF/MANIFEST.MF"] = manifest;
    }
  }
  natives.downloads = LibraryDownloads{std::nullopt, std::move(classifiers)};
  meta.libraries.push_back(std::move(natives));

  return version;
}

// Builds a small runtime with each kind of entry: folders, plain files, an executable and a link.
// The file bytes are served here, but the runtime is listed only by put_runtime.
MirrorRuntime TestMirror::standard_runtime(const std::string& component) {
  MirrorRuntime runtime;
  const auto add_file = [&](const std::string& key, std::string content, bool executable) {
    const File file = make_file("/runtime-files/" + component + "/" + key, content);
    JavaRuntimeFile entry{"file", JavaRuntimeFileDownloads{std::nullopt, FileMap{file.sha1, static_cast<std::uint64_t>(file.size), file.url}},
                          executable, std::nullopt};
    runtime.manifest.files[key] = std::move(entry);
    // The content is moved last, as make_file above needs its own copy to serve.
    runtime.files[key] = std::move(content);
    if (executable) runtime.executables.push_back(key);
  };
  const auto add_directory = [&](const std::string& key) {
    runtime.manifest.files[key] = JavaRuntimeFile{"directory", std::nullopt, std::nullopt, std::nullopt};
    runtime.directories.push_back(key);
  };
  add_directory("bin");
  add_file("bin/java", "#!/bin/sh\nexec java \"$@\"\n", true);
  add_directory("lib");
  add_file("lib/modules", "modules of " + component, false);
  // No entry names the folder "legal/java.base", so an install has to create the parents of a file
  // itself.
  add_file("legal/java.base/LICENSE", "license", false);
  // An empty folder three levels deep, whose parents are not listed either.
  add_directory("conf/security/policy");
  // The target is relative to the folder of the link: from legal/java.desktop it leads to
  // legal/java.base/LICENSE, which is a file added above.
  runtime.manifest.files["legal/java.desktop/LICENSE"] =
      JavaRuntimeFile{"link", std::nullopt, std::nullopt, std::string("../java.base/LICENSE")};
  runtime.links["legal/java.desktop/LICENSE"] = "../java.base/LICENSE";
  return runtime;
}

// The served and installed names differ: for "1.20.1", client.jar on the server becomes
// versions/1.20.1/1.20.1.jar on disk. The bytes are copied into the expected files before being
// moved to the server.
void TestMirror::set_client_jar(MirrorVersion& version, std::string bytes) {
  const std::string& id = version.meta.id;
  version.files["versions/" + id + "/" + id + ".jar"] = bytes;
  version.meta.downloads.client = make_file("/versions/" + id + "/client.jar", std::move(bytes));
}

}  // namespace tarnwick::testing

/*
 * Works out which files a version needs and which of them have to be fetched. collect_downloads
 * lists candidates from the version's documents, hashing only the client jar; needs_download then
 * looks at one candidate's file on disk and turns it into a job or nothing. largest_first gives
 * the order for such a pass without moving the candidates. copy_legacy_assets reads the downloaded
 * objects, so it has to run after they are in place.
 */
#include "minecraft/download_planning.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "minecraft/asset_index_store.hpp"
#include "minecraft/metadata/rules.hpp"
#include "util/file_presence.hpp"
#include "util/file_sha1.hpp"
#include "util/largest_first.hpp"
#include "util/parallel_pool.hpp"
#include "util/path_text.hpp"
#include "util/safe_path.hpp"
#include "util/unique_fd.hpp"
#include "util/zip_end_record.hpp"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kAssetHashLength = 40;
constexpr std::string_view kArchiveExtension = ".jar";

// The classifier entries by their key in the documents.
constexpr std::array<std::pair<std::string_view, std::optional<File> Classifiers::*>, 4> kClassifierKeys{{
    {"natives-linux", &Classifiers::natives_linux},
    {"natives-osx", &Classifiers::natives_osx},
    {"natives-macos", &Classifiers::natives_macos},
    {"natives-windows", &Classifiers::natives_windows},
}};

// Null means that the key is not in the table; a known key can still lead to an empty optional, so
// callers test both.
const std::optional<File>* native_classifier(const Classifiers& classifiers, std::string_view key) {
  for (const auto& [name, member] : kClassifierKeys) {
    if (name == key) return &(classifiers.*member);
  }
  return nullptr;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Guards the places where a hash becomes part of a path or an address: 40 hexadecimal digits hold
// no slash or dot, and are long enough for the two-character folder prefix.
bool is_asset_hash(std::string_view hash) {
  return hash.size() == kAssetHashLength && std::all_of(hash.begin(), hash.end(), is_hex_digit);
}

// A size from a document; a negative one counts as unknown.
std::uint64_t byte_count(std::int64_t size) { return size > 0 ? static_cast<std::uint64_t>(size) : 0; }

// Callers add their own slash, so "base//" is cut to "base" and the joined address gets just one.
std::string_view without_trailing_slashes(std::string_view base) {
  while (base.ends_with('/')) base.remove_suffix(1);
  return base;
}

// The client jar, unless it is present with the document's SHA-1.
Result<std::optional<DownloadCandidate>> client_candidate(const VersionMeta& meta, const GameConfig& config) {
  const fs::path jar = client_jar_path(config);
  const File& client = meta.downloads.client;
  if (is_present(jar)) {
    auto hash = file_sha1_hex(jar);
    // A present jar that cannot be hashed ends the planning with an error, unlike in
    // needs_download, where a failed hash leads to a new download.
    if (!hash) return fail_with(std::move(hash.error()));
    // An empty SHA-1 in the document equals no hash, so the jar stays a candidate and
    // needs_download decides about it.
    if (*hash == client.sha1) return std::nullopt;
  }
  return DownloadCandidate{client.sha1, client.url, jar, http::DownloadKind::library(), byte_count(client.size)};
}

fs::path objects_dir(const GameConfig& config) { return config.game_dir / "assets" / "objects"; }

// Where the object of `hash`, 40 hexadecimal digits, lies below the objects folder.
fs::path object_path(const fs::path& objects, const std::string& hash) { return objects / hash.substr(0, 2) / hash; }

// One candidate per distinct hash: names that share an object share its download.
Result<> add_assets(const AssetIndexFile& index, const GameConfig& config,
                    std::vector<DownloadCandidate>& out) {
  // The two flags belong to the index as a whole, so every object gets the same kind.
  const auto kind = http::DownloadKind::asset(index.virtual_.value_or(false), index.map_to_resources.value_or(false));
  const fs::path objects = objects_dir(config);
  const std::string base(without_trailing_slashes(config.endpoints.asset_objects_base));
  // Holds views of the hashes inside the index, which stays unchanged for the whole loop. The
  // comparison is by exact text.
  std::unordered_set<std::string_view> planned;
  for (const auto& [name, object] : index.objects) {
    if (!is_asset_hash(object.hash)) {
      return fail_with(TarnwickError::parse("asset object \"" + name + "\": hash \"" + object.hash +
                                            "\" is not 40 hexadecimal digits"));
    }
    // Two names with the same hash give one candidate, made for whichever name comes first in the
    // index.
    if (!planned.insert(object.hash).second) continue;
    out.push_back(DownloadCandidate{object.hash, base + "/" + object.hash.substr(0, 2) + "/" + object.hash,
                                    object_path(objects, object.hash), kind, object.size});
  }
  return {};
}

// Gives at most one candidate per library, either its native archive or its artifact. Libraries
// that the rules exclude or that declare no downloads give none.
void add_libraries(const VersionMeta& meta, const GameConfig& config, bool natives_folder_empty,
                   std::vector<NativeArchive>& natives, std::vector<DownloadCandidate>& out) {
  const fs::path libraries = config.game_dir / "libraries";
  for (const Library& library : meta.libraries) {
    if (!rules_allow(library.rules, config.platform) || !library.downloads) continue;
    const LibraryDownloads& downloads = *library.downloads;

    if (natives_folder_empty && downloads.classifiers) {
      const auto* native = native_classifier(*downloads.classifiers, config.platform.natives_classifier);
      // Three things can be missing: the platform's key, the entry under it, or the entry's path.
      // In each case the library falls back to its artifact below.
      if (native && *native && (*native)->path) {
        const File& archive = **native;
        fs::path target = safe_join(libraries, *archive.path);
        // The target is copied as text here before the next statement moves it away, so these two
        // steps must keep their order.
        natives.push_back(NativeArchive{archive.sha1, archive.url, path_text(target), archive.size});
        out.push_back(DownloadCandidate{archive.sha1, archive.url, std::move(target), http::DownloadKind::library(),
                                        byte_count(archive.size)});
        // The archive stands in for the artifact, so a library that has both does not add its
        // artifact in this pass.
        continue;
      }
    }
    if (!downloads.artifact || !downloads.artifact->path) continue;
    const File& artifact = *downloads.artifact;
    out.push_back(DownloadCandidate{artifact.sha1, artifact.url, safe_join(libraries, *artifact.path),
                                    http::DownloadKind::library(), byte_count(artifact.size)});
  }
}

// The map's key is the file's path relative to the runtime folder. Entries without downloads are
// skipped, as there is nothing to fetch for them.
void add_runtime_files(const std::map<std::string, JavaRuntimeFile>& files, const fs::path& runtime_folder,
                       std::vector<DownloadCandidate>& out) {
  for (const auto& [key, file] : files) {
    if (!file.downloads) continue;
    const FileMap& raw = file.downloads->raw;
    out.push_back(DownloadCandidate{raw.sha1, raw.url, safe_join(runtime_folder, key), http::DownloadKind::java(), raw.size});
  }
}

}  // namespace

Result<std::vector<DownloadCandidate>> collect_downloads(
    const AssetIndexFile& asset_index, const VersionMeta& meta,
    const std::map<std::string, JavaRuntimeFile>& runtime_files, const fs::path& runtime_folder,
    const GameConfig& config, bool natives_folder_empty, std::vector<NativeArchive>& natives) {
  // The client jar is hashed while the other candidates are listed.
  Result<std::optional<DownloadCandidate>> client = std::nullopt;
  // The two parts below run in parallel without a lock, which works because each writes only its
  // own variables: part 0 the client, part 1 the other three. They are read again only after the
  // loop has returned.
  Result<> listed;
  std::vector<DownloadCandidate> others;
  std::vector<NativeArchive> found_natives;
  ParallelPool::shared().for_each_index(2, [&](std::size_t part) {
    if (part == 0) {
      client = client_candidate(meta, config);
      return;
    }
    // An upper bound, since each asset name, library and runtime file adds at most one candidate.
    others.reserve(asset_index.objects.size() + meta.libraries.size() + runtime_files.size());
    listed = add_assets(asset_index, config, others);
    // A bad asset hash ends this part early; the half-filled lists are dropped with the error
    // below.
    if (!listed) return;
    add_libraries(meta, config, natives_folder_empty, found_natives, others);
    add_runtime_files(runtime_files, runtime_folder, others);
  });
  // Errors are looked at only after both parts have ended, and the client's goes first when both
  // failed. The caller's natives are still untouched at this point.
  if (!client) return fail_with(std::move(client.error()));
  if (!listed) return fail_with(std::move(listed.error()));

  std::vector<DownloadCandidate> candidates;
  candidates.reserve(1 + others.size());
  if (*client) candidates.push_back(std::move(**client));
  // The client jar is already in front, so the documented order holds whichever part finished
  // first.
  std::move(others.begin(), others.end(), std::back_inserter(candidates));
  std::move(found_natives.begin(), found_natives.end(), std::back_inserter(natives));
  return candidates;
}

namespace {

// Whether a present file without a digest can stand: it can be read, it is not empty and, where
// the document names an archive, it ends as a whole archive does.
bool usable_without_digest(const fs::path& path) {
  // Every check uses this one descriptor, so the type, the size and the end record belong to the
  // same file even if the path is replaced meanwhile.
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) return false;
  // Other names have no known structure to check, so being a readable, non-empty regular file is
  // enough for them.
  if (path.extension() != kArchiveExtension) return true;
  return has_zip_end_record(file.get(), static_cast<std::uint64_t>(status.st_size));
}

}  // namespace

// Every doubt about a present file leads to a download: a failed hash, a differing hash or an
// unusable file all reach the job at the end.
std::optional<http::DownloadJob> needs_download(const DownloadCandidate& candidate) {
  // Tested before the disk is touched, so a file made by other means is neither hashed nor
  // replaced.
  if (candidate.url.empty()) return std::nullopt;
  if (is_present(candidate.path)) {
    if (candidate.sha1.empty()) {
      if (usable_without_digest(candidate.path)) return std::nullopt;
    } else {
      auto hash = file_sha1_hex(candidate.path);
      if (hash && *hash == candidate.sha1) return std::nullopt;
    }
  }
  // A size of 0 is taken as not declared: the Content-Length bounds the body then.
  return http::DownloadJob{candidate.url, candidate.path, candidate.kind, candidate.sha1,
                           candidate.size > 0 ? std::optional(candidate.size) : std::nullopt};
}

// Sizes 5, 90 and 5 give the indices 1, 0, 2.
std::vector<std::size_t> largest_first(const std::vector<DownloadCandidate>& candidates) {
  return indices_largest_first(candidates, [](const DownloadCandidate& candidate) { return candidate.size; });
}

void copy_legacy_assets(const AssetIndexFile& index, const GameConfig& config) {
  const std::optional<LegacyAssets> layout = legacy_assets_of(index);
  if (!layout) return;
  const fs::path folder = legacy_assets_dir(config, *layout);
  const fs::path objects = objects_dir(config);
  // The pool hands out numbers, so the entries are listed by position first. The pointers stay
  // valid because the index is not changed during the copying.
  std::vector<const std::pair<const std::string, AssetObject>*> named;
  named.reserve(index.objects.size());
  for (const auto& entry : index.objects) named.push_back(&entry);
  ParallelPool::shared().for_each_index(named.size(), [&](std::size_t i) {
    const auto& [name, object] = *named[i];
    // Checked again because this function takes any index, and object_path needs a hash of full
    // length.
    if (!is_asset_hash(object.hash)) return;
    const fs::path target = safe_join(folder, name);
    std::error_code ignored;
    // Several tasks may create the same folder at once; the outcome is not examined, and a folder
    // that is really missing makes the copy below fail instead.
    if (!fs::exists(target.parent_path(), ignored)) fs::create_directories(target.parent_path(), ignored);
    if (is_present(target)) {
      auto hash = file_sha1_hex(target);
      // A copy that cannot be hashed is left as it is, just like one that already matches.
      if (!hash || *hash == object.hash) return;
    }
    // Reached when the target is missing or differs, hence the overwriting: without it an outdated
    // copy would make the call fail. An object that is not on disk leaves its name without a new
    // copy.
    fs::copy_file(object_path(objects, object.hash), target, fs::copy_options::overwrite_existing, ignored);
  });
}

}  // namespace tarnwick

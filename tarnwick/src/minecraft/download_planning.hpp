#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "http/download_job.hpp"
#include "minecraft/config.hpp"
#include "minecraft/metadata/asset_index.hpp"
#include "minecraft/metadata/java_runtime.hpp"
#include "minecraft/metadata/version_meta.hpp"

namespace tarnwick {

// One file that the version needs.
struct DownloadCandidate {
  std::string sha1;  // expected SHA-1 in lowercase hexadecimal; empty when the document has none
  std::string url;   // empty: the file is made by other means and never downloaded
  std::filesystem::path path;
  http::DownloadKind kind = http::DownloadKind::library();
  std::uint64_t size = 0;  // the document's size in bytes: the larger files are checked first
  bool operator==(const DownloadCandidate&) const = default;
};

// A library's native archive for the platform, unpacked into the natives folder by the install.
struct NativeArchive {
  std::string sha1;
  std::string url;
  std::string path;  // the archive's absolute path under the libraries folder, as text
  std::int64_t size = 0;
  bool operator==(const NativeArchive&) const = default;
};

// Every file the version needs, in this order: the client jar (only when it is missing or its
// SHA-1 differs), the asset objects (one per distinct hash, however many names share it), the
// libraries, the Java runtime files. With
// `natives_folder_empty` a library that has a native archive for the platform gives that archive
// instead of its artifact, and the archive is appended to `natives`.
//
// Fails with the `IO` error of hashing a client jar that is present but unreadable, and with
// `Parse` for an asset object hash that is not 40 hexadecimal digits.
Result<std::vector<DownloadCandidate>> collect_downloads(
    const AssetIndexFile& asset_index, const VersionMeta& meta,
    const std::map<std::string, JavaRuntimeFile>& runtime_files,
    const std::filesystem::path& runtime_folder, const GameConfig& config, bool natives_folder_empty,
    std::vector<NativeArchive>& natives);

// The download of a candidate whose file is missing, cannot be read, or whose SHA-1 differs, with
// the expected SHA-1 for the downloader to check. A present file without an expected SHA-1 is
// fetched again only when it is empty, or not a whole ZIP archive where its name ends in ".jar".
// Nothing for a candidate without a URL.
std::optional<http::DownloadJob> needs_download(const DownloadCandidate& candidate);

// The indices of `candidates`, larger files first (by the documents' sizes; equal sizes keep their
// order): the order in which a pass over the candidates takes them, so that it does not end with
// one large file handled alone.
std::vector<std::size_t> largest_first(const std::vector<DownloadCandidate>& candidates);

// For a virtual or map-to-resources index (`legacy_assets_of`): copies the object of every name
// to NAME in the folder that `legacy_assets_dir` gives for the index, on the data-parallel pool;
// nothing for another index. A copy that already has the object's SHA-1 is left alone. Failures
// are ignored.
void copy_legacy_assets(const AssetIndexFile& index, const GameConfig& config);

}  // namespace tarnwick

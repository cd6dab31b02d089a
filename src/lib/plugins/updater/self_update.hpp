#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "lib/base/updater_config.hpp"
#include "lib/json.hpp"
#include "lib/plugins/updater/update_platform.hpp"

namespace vv {

// What the updater works on besides its settings (the context's `UpdaterConfig`).
struct UpdateTarget {
  std::filesystem::path program;      // the file an update replaces
  std::string current_version;
  std::string platform = std::string(update_platform());
  bool allow_http_loopback = false;   // package addresses on http://127.0.0.1 (test builds)
  std::optional<std::string> proxy;   // unset: the environment's
  std::string user_agent;
};

// What the update document offers for our platform.
struct UpdateOffer {
  std::string version;
  std::string notes;
  std::string date;
  std::string url;
  std::string signature;  // the minisign signature file's text
};

// Reads the update document's keys `version`, `notes`, `pub_date` and `platforms` (the member
// named by `target.platform`); an offer only when its version is strictly above
// `current_version`.
std::expected<std::optional<UpdateOffer>, std::string> read_update_document(const Json& document,
                                                                            const UpdateTarget& target);

// Fetches the update document from the first endpoint that answers with one, and reads it. No
// offer (and a record in the log) when the program's folder is not writable. A stop on `stop`
// ends the transfer in flight.
std::expected<std::optional<UpdateOffer>, std::string> check_for_update(const UpdaterConfig& settings,
                                                                        const UpdateTarget& target,
                                                                        std::stop_token stop = {});

struct DownloadProgress {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::uint64_t chunk_length)> chunk;
  std::function<void()> finished;
};

// Fetches the package; refused before any connection unless its address is https (or
// http://127.0.0.1 where the configuration allows it). A stop on `stop` ends the transfer.
std::expected<std::string, std::string> download_update(const UpdateOffer& offer, const UpdateTarget& target,
                                                        const DownloadProgress& progress, std::stop_token stop = {});

// Checks the package's signature against the configured key, then writes the same bytes beside
// the program, makes them executable, syncs them and renames them over the program. Nothing is
// written unless the signature holds; `package` must not change meanwhile.
std::expected<void, std::string> install_update(std::string_view package, const UpdateOffer& offer,
                                                const UpdaterConfig& settings, const UpdateTarget& target);

}  // namespace vv

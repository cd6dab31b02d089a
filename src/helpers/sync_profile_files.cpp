#include "helpers/sync_profile_files.hpp"

#include <algorithm>
#include <optional>

#include "helpers/launcher_urls.hpp"
#include "helpers/list_files_recursive.hpp"
#include "helpers/plain_name.hpp"
#include "helpers/present_files.hpp"
#include "helpers/remote_file.hpp"
#include "http/fetch.hpp"
#include "util/file_presence.hpp"
#include "util/file_system_flush.hpp"
#include "util/utf8.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;

// Listed paths and exclude prefixes use "/"; a "\" in them is read as "/".
std::string with_slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// The components of a listed path below the profile folder, or nothing when the path would
// leave it (absolute, a ".." component, a NUL byte). Empty and "." components are dropped.
std::optional<std::vector<std::string>> contained_components(const std::string& path) {
  if (path.find('\0') != std::string::npos || path.starts_with('/')) return std::nullopt;
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string component = path.substr(start, end - start);
    if (component == "..") return std::nullopt;
    if (!component.empty() && component != ".") components.push_back(component);
    start = end + 1;
  }
  return components;
}

const OptionalMod* first_optional_mod_named(const std::vector<OptionalMod>& mods,
                                            const std::string& name) {
  for (const OptionalMod& mod : mods) {
    if (mod.file_name == name) return &mod;
  }
  return nullptr;
}

// One listing entry that stays inside the profile folder, with where it goes.
struct ListedFile {
  const RemoteFile* entry;
  std::string path;  // as listed, "/" between its components
  fs::path target;
  std::optional<fs::path> twin;
  bool target_present = false;
  bool twin_present = false;
};

// Whether the listed file needs fetching: it and its twin are both missing (unless it is a
// switched-off optional mod), or neither has the listed digest.
bool needs_download(const ListedFile& file, const PresentFiles& present,
                    const std::vector<OptionalMod>& optional_mods) {
  if (file.target_present || file.twin_present) {
    // An absent twin or a file that cannot be hashed counts as the empty text.
    static const std::string kNone;
    const std::string& twin_digest = file.twin_present ? present.digest(*file.twin) : kNone;
    return present.digest(file.target) != file.entry->hash && twin_digest != file.entry->hash;
  }
  const OptionalMod* mod = first_optional_mod_named(optional_mods, file.entry->name);
  return !mod || mod->enabled;
}

// The listed files that stay inside the profile folder, in listing order, with the presence of
// their targets and twins noted in `present`.
std::vector<ListedFile> listed_files(const fs::path& profile_dir,
                                     const std::vector<RemoteFile>& listing,
                                     PresentFiles& present) {
  std::vector<ListedFile> files;
  for (const RemoteFile& entry : listing) {
    std::string path = with_slashes(entry.path);
    const auto components = contained_components(path);
    if (!components || entry.name.find('\0') != std::string::npos) continue;
    ListedFile file{&entry, std::move(path), profile_dir, std::nullopt};
    for (const auto& component : *components) file.target /= component;
    if (!components->empty() && components->front() == "mods" && is_plain_file_name(entry.name)) {
      file.twin = profile_dir / "mods" / (entry.name + ".ignored");
    }
    file.target_present = present.add(file.target);
    file.twin_present = file.twin && present.add(*file.twin);
    files.push_back(std::move(file));
  }
  return files;
}

// The downloads of the listed files that are missing or differ, in listing order. The present
// files are hashed all at once before any decision.
std::vector<tarnwick::http::DownloadJob> plan_downloads(
    const fs::path& profile_dir, std::string_view profile_id,
    const std::vector<RemoteFile>& listing, const std::vector<OptionalMod>& optional_mods,
    std::string_view launcher_base) {
  PresentFiles present;
  std::vector<ListedFile> files = listed_files(profile_dir, listing, present);
  present.hash_all();
  std::vector<tarnwick::http::DownloadJob> jobs;
  for (ListedFile& file : files) {
    if (!needs_download(file, present, optional_mods)) continue;
    tarnwick::http::DownloadJob job;
    job.url = profile_file_url(launcher_base, profile_id, file.path);
    job.path = std::move(file.target);
    job.kind = tarnwick::http::DownloadKind::custom();
    jobs.push_back(std::move(job));
  }
  return jobs;
}

// `path` without the components of `folder` in front, or nothing when it does not begin with them.
std::optional<fs::path> relative_to(const fs::path& path, const fs::path& folder) {
  auto it = path.begin();
  for (const fs::path& part : folder) {
    if (part.empty() || part == ".") continue;
    while (it != path.end() && (it->empty() || *it == ".")) ++it;
    if (it == path.end() || *it != part) return std::nullopt;
    ++it;
  }
  fs::path rest;
  for (; it != path.end(); ++it) {
    if (!it->empty() && *it != ".") rest /= *it;
  }
  return rest;
}

struct KeepRules {
  std::vector<std::string> listed;
  std::vector<std::string> exclude;

  bool keeps(std::string_view relative) const {
    if (std::find(listed.begin(), listed.end(), relative) != listed.end()) return true;
    for (const auto& prefix : exclude) {
      if (relative.starts_with(prefix)) return true;
    }
    return relative.starts_with("mods/") && relative.ends_with(".ignored");
  }
};

AppResult<> remove_unkept(const fs::path& profile_dir, const std::vector<fs::path>& local_files,
                          const KeepRules& rules) {
  for (const fs::path& file : local_files) {
    const auto relative = relative_to(file, profile_dir);
    if (!relative) return fail(tarnwick::StripPrefixError{});
    const std::string text = relative->string();
    if (!tarnwick::is_valid_utf8(text)) return fail(AppError::general("Invalid path"));
    if (rules.keeps(text)) continue;
    std::error_code error;
    fs::remove(file, error);
    if (error) return fail(AppError::io(error, file));
  }
  return {};
}

}  // namespace

AppResult<> sync_profile_files(const fs::path& profile_dir, std::string_view profile_id,
                               std::vector<std::string> exclude,
                               const std::vector<OptionalMod>& optional_mods,
                               tarnwick::Emitter emitter,
                               std::shared_ptr<tarnwick::http::Client> client,
                               std::string_view launcher_base,
                               const tarnwick::http::DownloadOptions& download_options) {
  auto listing = tarnwick::http::fetch_json<std::vector<RemoteFile>>(
      profile_listing_url(launcher_base, profile_id), client);
  if (!listing) return fail(std::move(listing.error()));

  if (!tarnwick::is_present(profile_dir)) {
    std::error_code error;
    fs::create_directories(profile_dir, error);
    if (error) return fail(AppError::io(error, profile_dir));
  }

  auto local_files = list_files_recursive(profile_dir);
  if (!local_files) return fail(std::move(local_files.error()));

  auto jobs = plan_downloads(profile_dir, profile_id, *listing, optional_mods, launcher_base);
  const bool fetches = !jobs.empty();
  if (auto downloaded =
          tarnwick::http::download_files(std::move(jobs), &emitter, client, download_options);
      !downloaded) {
    return fail(std::move(downloaded.error()));
  }

  KeepRules rules;
  for (const RemoteFile& entry : *listing) rules.listed.push_back(with_slashes(entry.path));
  for (auto& prefix : exclude) rules.exclude.push_back(with_slashes(std::move(prefix)));
  if (auto removed = remove_unkept(profile_dir, *local_files, rules); !removed) return removed;
  // The fetched files are on the disk before the game starts (a removal that a crash undoes is
  // made again next time).
  if (!fetches) return {};
  if (auto flushed = tarnwick::flush_file_systems({profile_dir}); !flushed) {
    return fail(std::move(flushed.error()));
  }
  return {};
}

}  // namespace vv

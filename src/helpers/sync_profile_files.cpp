#include "helpers/sync_profile_files.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <future>
#include <optional>
#include <unordered_map>

#include "helpers/keep_rules.hpp"
#include "helpers/launcher_urls.hpp"
#include "helpers/list_files_recursive.hpp"
#include "helpers/path_beneath.hpp"
#include "helpers/plain_name.hpp"
#include "helpers/present_files.hpp"
#include "helpers/remote_file.hpp"
#include "helpers/text_view_set.hpp"
#include "lib/base/log.hpp"
#include "http/flush_rule.hpp"
#include "util/file_presence.hpp"
#include "util/file_flush.hpp"
#include "util/parallel_pool.hpp"
#include "util/utf8.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;

// Listed paths and exclude prefixes use "/"; a "\" in them is read as "/".
std::string with_slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// Appends a listed path below the profile folder to `out`, its components joined by "/" ("\\"
// read as "/", empty and "." components dropped); false when it would leave the folder
// (absolute, a ".." component, a NUL byte).
bool append_contained_path(std::string_view path, std::string& out) {
  if (path.find('\0') != std::string_view::npos || path.starts_with('/') ||
      path.starts_with('\\')) {
    return false;
  }
  const std::size_t start_size = out.size();
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
    const std::string_view component = path.substr(start, end - start);
    if (component == "..") return false;
    if (!component.empty() && component != ".") {
      if (out.size() != start_size) out += '/';
      out += component;
    }
    start = end + 1;
  }
  return true;
}

// Calls `work(begin, end)` for blocks of neighbouring indices that cover [0, count), on all
// cores.
void for_each_block(std::size_t count,
                    const std::function<void(std::size_t, std::size_t)>& work) {
  constexpr std::size_t kBlock = 256;
  const std::size_t blocks = (count + kBlock - 1) / kBlock;
  tarnwick::ParallelPool::shared().for_each_index(blocks, [&](std::size_t block) {
    work(block * kBlock, std::min(count, (block + 1) * kBlock));
  });
}

// Calls `work(i)` for every i in [0, count) on all cores, in blocks of neighbouring indices: the
// calls are too short to be handed out one at a time.
void for_each_in_blocks(std::size_t count, const std::function<void(std::size_t)>& work) {
  for_each_block(count, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) work(i);
  });
}

// The folder part of a path below the profile folder: the text before its last "/".
std::string_view folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

void warn_leading_out(std::string_view profile_id, std::string_view path) {
  log::warn(log::kCommands, "The listed file " + std::string(path) + " of profile " +
                                std::string(profile_id) +
                                " is passed over: its folder leads out of the profile folder "
                                "through a link.");
}

const OptionalMod* first_optional_mod_named(std::span<const OptionalMod> mods,
                                            const std::string& name) {
  for (const OptionalMod& mod : mods) {
    if (mod.file_name == name) return &mod;
  }
  return nullptr;
}

// One listing entry that stays inside the profile folder, with where it goes. Paths are kept
// as text: a profile can list hundreds of thousands of files.
struct ListedFile {
  const RemoteFile* entry;
  std::string target;  // the profile folder joined with the path
  std::size_t path_start = 0;  // where the path begins in `target`
  std::optional<std::string> twin;
  std::size_t target_slot = 0;  // in PresentFiles
  std::size_t twin_slot = 0;

  // Its components joined by "/".
  std::string_view path() const { return std::string_view(target).substr(path_start); }
};

// The listing entry as a listed file, or nothing when it would leave the profile folder.
// `folder` is the profile folder's text with its closing "/".
std::optional<ListedFile> listed_file(const std::string& folder, const RemoteFile& entry) {
  if (entry.name.find('\0') != std::string::npos) return std::nullopt;
  ListedFile file{&entry, {}, folder.size(), std::nullopt};
  file.target.reserve(folder.size() + entry.path.size());
  file.target.append(folder);
  if (!append_contained_path(entry.path, file.target)) return std::nullopt;
  const std::string_view path = file.path();
  const bool under_mods = path == "mods" || path.starts_with("mods/");
  if (under_mods && is_plain_file_name(entry.name)) {
    file.twin = folder + "mods/" + entry.name + ".ignored";
  }
  return file;
}

// The listed files that stay inside the profile folder open at `root`, in listing order (read
// on all cores), their targets and twins kept in `present`. An entry whose folder leads out of
// the profile folder through a link is passed over (logged).
std::vector<ListedFile> listed_files(const fs::path& profile_dir, int root,
                                     std::string_view profile_id,
                                     const std::vector<RemoteFile>& listing,
                                     PresentFiles& present) {
  std::string folder = profile_dir.native();
  if (!folder.ends_with('/')) folder += '/';
  std::vector<std::optional<ListedFile>> read(listing.size());
  std::vector<char> leads_out(listing.size(), 0);
  for_each_block(listing.size(), [&](std::size_t begin, std::size_t end) {
    // Neighbouring entries mostly share their folder: it is resolved once for them.
    std::optional<std::string_view> last_folder;
    FolderReach last_reach = FolderReach::Inside;
    for (std::size_t i = begin; i < end; ++i) {
      read[i] = listed_file(folder, listing[i]);
      if (!read[i]) continue;
      const std::string_view path_folder = folder_of(read[i]->path());
      if (path_folder.empty()) continue;
      if (last_folder != path_folder) {
        last_reach = folder_reach(root, path_folder);
        last_folder = path_folder;
      }
      leads_out[i] = last_reach == FolderReach::LeadsOut;
    }
  });
  std::vector<ListedFile> files;
  files.reserve(listing.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (!read[i]) continue;
    if (leads_out[i]) {
      warn_leading_out(profile_id, read[i]->path());
      continue;
    }
    files.push_back(std::move(*read[i]));
  }
  for (ListedFile& file : files) {
    file.target_slot = present.add(file.target, file.path_start);
    if (file.twin) file.twin_slot = present.add(*file.twin, file.path_start);
  }
  return files;
}

// What the decision phase found for one listed file.
enum class Found { Target, Twin, Unchecked, Fetch, Skip };

// Whether the listed file holds its content at its target or twin, must be fetched, or is a
// missing switched-off optional mod. An empty hash is up to date as soon as either exists.
Found judge(const ListedFile& file, const PresentFiles& present,
            std::span<const OptionalMod> optional_mods) {
  const std::string& hash = file.entry->hash;
  const bool twin_present = file.twin && present.present(file.twin_slot);
  if (present.present(file.target_slot) || twin_present) {
    if (hash.empty()) return Found::Unchecked;
    // An absent twin or a file that cannot be hashed counts as the empty text.
    if (present.digest(file.target_slot) == hash) return Found::Target;
    if (twin_present && present.digest(file.twin_slot) == hash) return Found::Twin;
    return Found::Fetch;
  }
  const OptionalMod* mod = first_optional_mod_named(optional_mods, file.entry->name);
  return !mod || mod->enabled ? Found::Fetch : Found::Skip;
}

// The decisions on the listing: the downloads of the files that are missing or differ, in
// listing order, with the listed files they are for, the copies under mods that hold listed
// content, and the listed paths. The present files are hashed all at once before any decision.
struct Plan {
  std::vector<tarnwick::http::DownloadJob> jobs;
  std::vector<const ListedFile*> fetched;  // the file of each job
  ListedCopies copies;
  std::vector<ListedFile> files;
  TextViewSet listed;  // the paths of `files`
};

Plan plan_downloads(const fs::path& profile_dir, int root, std::string_view profile_id,
                    const std::vector<RemoteFile>& listing,
                    std::span<const OptionalMod> optional_mods, std::string_view launcher_base) {
  PresentFiles present(root);
  Plan plan;
  plan.files = listed_files(profile_dir, root, profile_id, listing, present);
  const std::vector<ListedFile>& files = plan.files;
  // The listed paths are gathered for the clean-up while the present files are checked.
  auto listed = std::async(std::launch::async, [&] {
    TextViewSet paths(files.size());
    for (const ListedFile& file : files) paths.insert(file.path());
    return paths;
  });
  present.check_all();
  plan.listed = listed.get();
  for (const ListedFile& file : files) {
    const Found found = judge(file, present, optional_mods);
    if (file.twin && found == Found::Target) plan.copies.add(file.target);
    if (file.twin && found == Found::Twin) plan.copies.add(*file.twin);
    if (found == Found::Fetch) {
      tarnwick::http::DownloadJob job;
      job.url = profile_file_url(launcher_base, profile_id, file.path());
      job.path = file.target;
      job.kind = tarnwick::http::DownloadKind::custom();
      job.sha1 = file.entry->hash;
      plan.jobs.push_back(std::move(job));
      plan.fetched.push_back(&file);
    }
  }
  return plan;
}

// Makes the folders of the planned downloads below the profile folder open at `root`, just
// before the downloads, and gives the jobs whose folders are there inside it. A job whose folder
// now leads out of the profile folder through a link is passed over (logged); one whose folder
// cannot be made is left to the downloader, which names the failure. A fetched file under mods
// holds its listed content once the batch has succeeded.
std::vector<tarnwick::http::DownloadJob> jobs_inside(Plan& plan, int root,
                                                     std::string_view profile_id) {
  std::unordered_map<std::string_view, FolderReach> reached;
  std::vector<tarnwick::http::DownloadJob> jobs;
  jobs.reserve(plan.jobs.size());
  for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
    const ListedFile& file = *plan.fetched[i];
    const std::string_view folder = folder_of(file.path());
    auto found = reached.find(folder);
    if (found == reached.end()) {
      const FolderReach reach =
          folder.empty() ? FolderReach::Inside : make_folders_beneath(root, folder);
      found = reached.emplace(folder, reach).first;
    }
    if (found->second == FolderReach::LeadsOut) {
      warn_leading_out(profile_id, file.path());
      continue;
    }
    if (file.twin && !file.entry->hash.empty()) plan.copies.add(file.target);
    jobs.push_back(std::move(plan.jobs[i]));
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

// The walked `file` below the profile folder as text; the walk joins names to `folder_text`
// (the folder with its closing "/"), so the text after it is the answer.
std::optional<std::string> relative_text(const std::string& file, const fs::path& profile_dir,
                                         const std::string& folder_text) {
  if (file.starts_with(folder_text)) return file.substr(folder_text.size());
  auto relative = relative_to(fs::path(file), profile_dir);
  if (!relative) return std::nullopt;
  return relative->string();
}

// What the clean-up does with one walked file.
enum class Verdict : unsigned char { Keep, Remove, NotUtf8, Outside };

Verdict verdict_on_relative(std::string_view relative, const KeepRules& rules) {
  return !tarnwick::is_valid_utf8(relative) ? Verdict::NotUtf8
         : rules.keeps(relative)            ? Verdict::Keep
                                            : Verdict::Remove;
}

Verdict verdict_on(const std::string& file, const fs::path& profile_dir,
                   const std::string& folder_text, const KeepRules& rules) {
  if (file.starts_with(folder_text)) {
    return verdict_on_relative(std::string_view(file).substr(folder_text.size()), rules);
  }
  const auto relative = relative_to(fs::path(file), profile_dir);
  return relative ? verdict_on_relative(relative->native(), rules) : Verdict::Outside;
}

// The clean-up: the verdicts on every walked file are taken on all cores, then the files are
// removed one after the other in walk order.
AppResult<> remove_unkept(const fs::path& profile_dir, const std::vector<std::string>& local_files,
                          const KeepRules& rules) {
  std::string folder_text = profile_dir.native();
  if (!folder_text.ends_with('/')) folder_text += '/';
  std::vector<Verdict> verdicts(local_files.size());
  for_each_in_blocks(local_files.size(), [&](std::size_t i) {
    verdicts[i] = verdict_on(local_files[i], profile_dir, folder_text, rules);
  });
  for (std::size_t i = 0; i < local_files.size(); ++i) {
    const std::string& file = local_files[i];
    switch (verdicts[i]) {
      case Verdict::Keep:
        continue;
      case Verdict::Outside:
        return fail(tarnwick::StripPrefixError{});
      case Verdict::NotUtf8:
        // Never listed, and no prefix can be compared with it: the player's to sort out.
        log::warn(log::kCommands,
                  "Left in place a file whose name is not valid UTF-8: " +
                      tarnwick::utf8_lossy(*relative_text(file, profile_dir, folder_text)));
        continue;
      case Verdict::Remove:
        break;
    }
    std::error_code error;
    fs::remove(file, error);
    if (error) return fail(AppError::io(error, file));
  }
  return {};
}

}  // namespace

AppResult<ListedCopies> sync_profile_files(ProfileSync profile, const SyncContext& context) {
  const fs::path& profile_dir = profile.profile_dir;
  const std::string_view profile_id = profile.profile_id;
  const std::string_view launcher_base = context.launcher_base;
  const SyncOptions& options = context.options;
  // The walk only reads the disk: it runs beside the listing's request and the decisions, and
  // ends before the first download.
  const bool existed = tarnwick::is_present(profile_dir);
  std::future<AppResult<std::vector<std::string>>> walk;
  if (existed) walk = std::async(std::launch::async, [&] { return list_files_recursive(profile_dir); });

  auto listing = fetch_profile_listing(profile_listing_url(launcher_base, profile_id), profile_id,
                                       context.client, options.listing, options.download.stop);
  if (!listing) return fail(std::move(listing.error()));

  if (!existed) {
    std::error_code error;
    fs::create_directories(profile_dir, error);
    if (error) return fail(AppError::io(error, profile_dir));
    walk = std::async(std::launch::deferred, [&] { return list_files_recursive(profile_dir); });
  }

  const tarnwick::UniqueFd root(::open(profile_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root) {
    const int code = errno;
    auto local_files = walk.get();
    if (!local_files) return fail(std::move(local_files.error()));
    return fail(AppError::io(std::error_code(code, std::system_category()), profile_dir));
  }
  Plan plan = plan_downloads(profile_dir, root.get(), profile_id, *listing, profile.optional_mods,
                             launcher_base);
  auto local_files = walk.get();
  if (!local_files) return fail(std::move(local_files.error()));
  std::vector<tarnwick::http::DownloadJob> jobs = jobs_inside(plan, root.get(), profile_id);
  const std::size_t usable = plan.files.size() - (plan.jobs.size() - jobs.size());
  // Only the hashless files are flushed at the end: the next synchronisation checks every listed
  // hash and fetches again what differs (tarnwick/src/http/flush_rule.hpp).
  const std::vector<fs::path> unchecked = tarnwick::http::files_to_flush(jobs);
  const tarnwick::http::DownloadContext downloads{
      .client = context.client, .progress = &context.emitter, .options = options.download};
  if (auto downloaded = tarnwick::http::download_files(std::move(jobs), downloads); !downloaded) {
    return fail(std::move(downloaded.error()));
  }

  if (listing->empty()) {
    // A server whose profile folder is briefly empty must not wipe the player's profile.
    log::warn(log::kCommands, "The file listing of profile " + std::string(profile_id) +
                                  " is empty: no file is removed.");
  } else if (usable == 0) {
    // Nor must a listing whose every entry is unusable (outside the profile folder).
    log::warn(log::kCommands, "Every entry of the file listing of profile " +
                                  std::string(profile_id) +
                                  " was passed over: no file is removed.");
  } else {
    for (auto& prefix : profile.exclude) prefix = with_slashes(std::move(prefix));
    const KeepRules rules(std::move(plan.listed), std::move(profile.exclude));
    if (auto removed = remove_unkept(profile_dir, *local_files, rules); !removed) {
      return fail(std::move(removed.error()));
    }
  }
  // The hashless files are on the disk before the game starts (a removal that a crash undoes is
  // made again next time).
  if (!unchecked.empty()) {
    if (auto flushed = tarnwick::flush_files(unchecked, {profile_dir}); !flushed) {
      return fail(std::move(flushed.error()));
    }
  }
  return std::move(plan.copies);
}

}  // namespace vv

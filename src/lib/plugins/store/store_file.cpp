/*
 * Keeps a store's JSON object in memory and writes it to disk whole, on request or from a delayed
 * background task. Opening reads the file, or sets a damaged one aside and starts empty. Edits
 * change the content under mutex_ and then go through changed(), which raises revision_ and may
 * schedule a save; a flush writes only when revision_ and saved_revision_ differ. Disk writes and
 * reloads are serialised by write_mutex_, which is taken before mutex_, so readers and editors are
 * not held up while a file is written.
 */
#include "lib/plugins/store/store_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "lib/base/log.hpp"
#include "lib/base/private_files.hpp"
#include "lib/base/tasks.hpp"
#include "lib/base/json_text.hpp"
#include "lib/plugins/store/damaged_store.hpp"
#include "lib/plugins/store/store_path.hpp"
#include "util/atomic_file.hpp"
#include "util/retry.hpp"
#include "util/unique_fd.hpp"

namespace vv {
namespace {

// The file's bytes; nothing when there is no file. Fails with the reason when it cannot be read
// (no permission, a folder in its place).
std::expected<std::optional<std::string>, std::string> read_bytes(const std::filesystem::path& path) {
  const auto failed = [&] { return std::unexpected("failed to read the store file " + path.string() + ": " + std::strerror(errno)); };
  const tarnwick::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) {
    // Only a missing file counts as an empty store. Any other failure must reach the caller, or
    // the next save would replace content that was merely unreadable for now.
    if (errno == ENOENT) return std::nullopt;
    return failed();
  }
  std::string bytes;
  char piece[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(file.get(), piece, sizeof piece);
    if (count == 0) return bytes;
    if (count < 0) {
      if (errno == EINTR) continue;
      // A folder in the file's place is noticed here: opening it read-only succeeds, and the first
      // read fails.
      return failed();
    }
    bytes.append(piece, static_cast<std::size_t>(count));
  }
}

// The object that `bytes` read from `path` hold; else why they hold none.
std::expected<Json, std::string> object_of(const std::filesystem::path& path, const std::string& bytes) {
  auto content = parse_json(bytes);
  if (!content && content.error() == JsonTextFault::TooDeep)
    return std::unexpected("the store file " + path.string() + " is " + describe(content.error()));
  if (!content || !content->is_object())
    return std::unexpected("the store file " + path.string() + " does not hold a JSON object");
  return std::move(*content);
}

// Used by reload, where a damaged file is an error and stays in place; open sets such a file aside
// instead.
std::expected<Json, std::string> read_content(const std::filesystem::path& path) {
  auto bytes = read_bytes(path);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return Json::object();
  return object_of(path, **bytes);
}

}  // namespace

StoreFile::StoreFile(std::filesystem::path path, bool auto_save, std::chrono::milliseconds delay,
                     std::filesystem::path folder, Json content)
    : path_(std::move(path)),
      folder_(std::move(folder)),
      auto_save_(auto_save),
      delay_(delay),
      content_(std::move(content)) {}

std::expected<std::shared_ptr<StoreFile>, std::string> StoreFile::open(std::filesystem::path path, bool auto_save,
                                                                       std::chrono::milliseconds delay,
                                                                       std::filesystem::path folder) {
  auto bytes = read_bytes(path);
  if (!bytes) return std::unexpected(bytes.error());
  std::expected<Json, std::string> content = *bytes ? object_of(path, **bytes) : Json::object();
  std::optional<std::filesystem::path> set_aside;
  if (!content) {
    // Damaged from outside (the saves are atomic): kept for the player, and a new start.
    auto moved = set_aside_damaged(path);
    // When the damaged file cannot be moved, opening fails with both reasons. Starting empty here
    // would let the next save overwrite the bytes that were to be kept.
    if (!moved) return std::unexpected(content.error() + "; " + moved.error());
    log::warn(log::kMain, content.error() + "; it was set aside as " + moved->string());
    set_aside = std::move(*moved);
    content = Json::object();
  }
  // The store must be owned by a shared_ptr, because changed() relies on weak_from_this().
  auto store = std::make_shared<StoreFile>(std::move(path), auto_save, delay, std::move(folder), std::move(*content));
  store->set_aside_ = std::move(set_aside);
  return store;
}

std::optional<Json> StoreFile::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto it = content_.find(key);
  if (it == content_.end()) return std::nullopt;
  return *it;
}

void StoreFile::set(const std::string& key, Json value) {
  {
    std::lock_guard lock(mutex_);
    content_[key] = std::move(value);
  }
  // Called after the block has released mutex_, which changed() takes again. Setting an equal
  // value still counts as a change.
  changed();
}

bool StoreFile::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return content_.contains(key);
}

bool StoreFile::remove(const std::string& key) {
  bool removed;
  {
    std::lock_guard lock(mutex_);
    removed = content_.erase(key) > 0;
  }
  if (removed) changed();
  return removed;
}

Json StoreFile::keys() const {
  std::lock_guard lock(mutex_);
  Json list = Json::array();
  for (const auto& [key, value] : content_.items()) list.push_back(key);
  return list;
}

Json StoreFile::values() const {
  std::lock_guard lock(mutex_);
  Json list = Json::array();
  for (const auto& [key, value] : content_.items()) list.push_back(value);
  return list;
}

Json StoreFile::entries() const {
  std::lock_guard lock(mutex_);
  Json list = Json::array();
  for (const auto& [key, value] : content_.items()) list.push_back(Json::array({key, value}));
  return list;
}

std::size_t StoreFile::length() const {
  std::lock_guard lock(mutex_);
  return content_.size();
}

void StoreFile::clear() {
  {
    std::lock_guard lock(mutex_);
    // Clearing an empty store is no change, so it neither raises the revision nor schedules a
    // save.
    if (content_.empty()) return;
    content_ = Json::object();
  }
  changed();
}

std::expected<void, std::string> StoreFile::reload() {
  std::lock_guard write_lock(write_mutex_);  // reads what the last save wrote
  auto content = read_content(path_);
  if (!content) return std::unexpected(content.error());
  std::lock_guard lock(mutex_);
  content_ = std::move(*content);
  // The content now equals the file, so both counters move together. With revision_ 5 and
  // saved_revision_ 3, both become 6, and a save that was already scheduled finds nothing to
  // write.
  saved_revision_ = ++revision_;
  return {};
}

std::expected<void, std::string> StoreFile::save() {
  std::lock_guard write_lock(write_mutex_);
  std::string text;
  std::uint64_t revision;
  {
    std::lock_guard lock(mutex_);
    // Text and revision are taken under one lock so that they belong together; the slow file work
    // below runs without mutex_.
    text = content_.dump();
    revision = revision_;
  }
  const auto failed = [&](const std::string& reason) {
    return std::unexpected("failed to save the store file " + path_.string() + ": " + reason);
  };
  // A folder on the way may have become a link since the store was opened.
  const auto leads_out = [&] { return !folder_.empty() && !resolves_inside(folder_, path_); };
  // Checked before creating folders, so that none are made outside through a link, and again
  // afterwards, when the whole parent path exists.
  if (leads_out()) return failed("its path leads out of the store folder");
  if (auto made = tarnwick::create_folders(path_.parent_path()); !made)
    return failed(made.error().display());
  if (leads_out()) return failed("its path leads out of the store folder");
  if (auto written = tarnwick::write_file_atomically(path_, text, tarnwick::TempSiblingFile::Sync::Data,
                                                     kPrivateFileMode);
      !written)
    return failed(written.error().display());
  std::lock_guard lock(mutex_);
  // Records the revision that was written, not the current one. If revision 7 is written while an
  // edit makes it 8, the store still counts as unsaved and the next flush writes again.
  if (revision > saved_revision_) saved_revision_ = revision;
  return {};
}

void StoreFile::flush() {
  {
    std::lock_guard lock(mutex_);
    if (saved_revision_ == revision_) return;
  }
  // A failed save leaves saved_revision_ behind, so a later flush tries again.
  if (auto saved = save(); !saved) log::error(log::kMain, saved.error());
}

void StoreFile::changed() {
  std::lock_guard lock(mutex_);
  ++revision_;
  // One scheduled task covers the edits that follow it: the delay runs from the first change and
  // is not extended by later ones.
  if (!auto_save_ || save_scheduled_) return;
  save_scheduled_ = true;
  // The task holds a weak pointer, so a waiting save does not keep the store alive.
  tasks().post("store.save", [weak = weak_from_this(), delay = delay_](std::stop_token stop) {
    tarnwick::pause_unless_stopped(delay, stop);  // at shutdown the store writes what it holds at once
    const auto store = weak.lock();
    if (!store) return;
    {
      std::lock_guard guard(store->mutex_);
      // Cleared before the flush, so that an edit made during the write schedules a task of its
      // own. Clearing it afterwards could leave that edit with no save to follow.
      store->save_scheduled_ = false;
    }
    store->flush();
  });
}

}  // namespace vv

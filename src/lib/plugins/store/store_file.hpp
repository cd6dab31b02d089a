#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lib/json.hpp"

namespace vv {

// One key-value store file: a JSON object held in memory and written whole. Every write
// replaces the file atomically (a temporary sibling renamed over it), so the file always holds
// an earlier or a later complete content, never part of one. With automatic saving, changes are
// written `delay` after the first of them; `flush` writes pending changes at once. Every call
// may come from any thread at any time.
class StoreFile : public std::enable_shared_from_this<StoreFile> {
 public:
  // Reads `path` when it exists (a missing file is an empty store). A file that does not hold a
  // JSON object, or holds one nested deeper than `kJsonDepthLimit`, is set aside
  // (`set_aside_damaged`) and the store starts empty; a file that cannot be read fails with its
  // path and the reason. With a `folder`, the file is written only while its location, links
  // resolved, lies inside that folder.
  static std::expected<std::shared_ptr<StoreFile>, std::string> open(
      std::filesystem::path path, bool auto_save,
      std::chrono::milliseconds delay = std::chrono::milliseconds(100), std::filesystem::path folder = {});

  const std::filesystem::path& path() const { return path_; }
  // Where opening moved the damaged file it found, if it did.
  const std::optional<std::filesystem::path>& set_aside() const { return set_aside_; }

  std::optional<Json> get(const std::string& key) const;
  void set(const std::string& key, Json value);
  bool has(const std::string& key) const;
  bool remove(const std::string& key);  // whether there was such a key
  Json keys() const;
  Json values() const;
  Json entries() const;  // [[key, value]...]
  std::size_t length() const;
  void clear();
  // Back to the defaults, which are empty.
  void reset() { clear(); }
  // Replaces the content with the file's (empty when there is none); a file that does not hold
  // a JSON object, or nests too deep, is refused and left as it is.
  std::expected<void, std::string> reload();
  std::expected<void, std::string> save();
  // Writes a change that automatic saving has not written yet.
  void flush();

  StoreFile(std::filesystem::path path, bool auto_save, std::chrono::milliseconds delay,
            std::filesystem::path folder, Json content);

 private:
  void changed();

  const std::filesystem::path path_;
  const std::filesystem::path folder_;
  const bool auto_save_;
  const std::chrono::milliseconds delay_;
  std::optional<std::filesystem::path> set_aside_;
  mutable std::mutex mutex_;
  Json content_;
  std::uint64_t revision_ = 0;        // counts changes
  std::uint64_t saved_revision_ = 0;  // the change that the file holds
  bool save_scheduled_ = false;
  std::mutex write_mutex_;  // one write or reload at a time, each write of the newest content
};

}  // namespace vv

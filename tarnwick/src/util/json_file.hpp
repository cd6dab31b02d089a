#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "util/atomic_file.hpp"
#include "util/file_presence.hpp"
#include "util/json/document.hpp"
#include "util/path_text.hpp"
#include "util/utf8.hpp"

namespace tarnwick {

// The whole file's bytes; `IO` when it cannot be read.
Result<std::string> read_file_bytes(const std::filesystem::path& path);

// The whole file as text; `IO` when it cannot be read or is not UTF-8.
Result<std::string> read_text_file(const std::filesystem::path& path);

// Replaces the file at `path` with `bytes`, creating its missing folders first; the content goes
// to a temporary sibling that is renamed into place once complete (see `write_file_atomically`:
// leftover temporary siblings in the folder go first), its content on the disk before the rename
// unless `sync` says otherwise. `IO` on failure, after which the file is as it was.
Result<> write_file_replacing(const std::filesystem::path& path, std::string_view bytes,
                              TempSiblingFile::Sync sync = TempSiblingFile::Sync::Data);

// A JSON document file decoded into a record: `IO` for the file, `Json` for the content (with
// the file's path as its source).
template <class T>
Result<T> read_json_file(const std::filesystem::path& path) {
  auto text = read_text_file(path);
  if (!text) return fail_with(std::move(text.error()));
  auto value = json::parse_document<T>(*text);
  if (!value) return fail_with(TarnwickError::json(std::move(value.error())).with_source(path_text(path)));
  return std::move(*value);
}

// The bytes of a file the engine stored earlier, or nothing when there is none. `IO` when a file
// is there but cannot be read.
Result<std::optional<std::string>> read_stored_file(const std::filesystem::path& path);

// A stored document's bytes decoded into a record, or nothing when they do not read as one (cut,
// empty, not UTF-8, not JSON, another shape): such a document is made again, not trusted.
template <class T>
std::optional<T> decode_stored_json(std::string_view bytes) {
  if (!is_valid_utf8(bytes)) return std::nullopt;
  auto value = json::parse_document<T>(bytes);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// A stored JSON document that reads (`read_stored_file`, then `decode_stored_json`), or nothing.
template <class T>
Result<std::optional<T>> read_stored_json_file(const std::filesystem::path& path) {
  auto bytes = read_stored_file(path);
  if (!bytes) return fail_with(std::move(bytes.error()));
  if (!*bytes) return std::optional<T>();
  return decode_stored_json<T>(**bytes);
}

// Stores a record as a compact JSON document file (see `write_file_replacing`).
template <class T>
Result<> write_json_file(const std::filesystem::path& path, const T& value,
                         TempSiblingFile::Sync sync = TempSiblingFile::Sync::Data) {
  std::string out;
  out.reserve(128);
  json::write_document(out, value);
  return write_file_replacing(path, out, sync);
}

}  // namespace tarnwick

#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "error.hpp"
#include "util/json/document.hpp"

namespace tarnwick {

// The whole file as text; `IO` when it cannot be read or is not UTF-8.
Result<std::string> read_text_file(const std::filesystem::path& path);

// Replaces the file at `path` with `bytes`, creating its missing folders first; the content goes
// to a temporary sibling that is renamed into place once complete (leftover temporary siblings
// in the folder go first). `IO` on failure, after which the file is as it was.
Result<> write_file_replacing(const std::filesystem::path& path, std::string_view bytes);

// A JSON document file decoded into a record: `IO` for the file, `Json` for the content.
template <class T>
Result<T> read_json_file(const std::filesystem::path& path) {
  auto text = read_text_file(path);
  if (!text) return fail_with(std::move(text.error()));
  auto value = json::parse_document<T>(*text);
  if (!value) return fail_with(TarnwickError::json(std::move(value.error())));
  return std::move(*value);
}

// Stores a record as a compact JSON document file (see `write_file_replacing`).
template <class T>
Result<> write_json_file(const std::filesystem::path& path, const T& value) {
  std::string out;
  out.reserve(128);
  json::write_document(out, value);
  return write_file_replacing(path, out);
}

}  // namespace tarnwick

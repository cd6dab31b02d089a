// The JSON reader and its parallel array path: whatever the input, the array read in parts gives
// what the reader in one go gives, values and errors with their positions. The input is read
// as it is and as the elements of a document large enough to be cut, its first byte setting the
// whitespace after each comma (up to 255 KiB).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/fuzz_input.hpp"
#include "util/json/array_document.hpp"

struct Entry {
  std::string path;
  std::int64_t size = 0;
  std::optional<std::map<std::string, std::string>> tags;
  std::vector<Entry> children;
  bool operator==(const Entry&) const = default;
};

template <>
struct tarnwick::json::RecordSchema<Entry> {
  static constexpr std::string_view name = "Entry";
  static constexpr auto fields = std::tuple{
      required("path", &Entry::path),
      required("size", &Entry::size),
      optional("tags", &Entry::tags),
      defaulted("children", &Entry::children),
  };
};

namespace {

std::string describe(const tarnwick::json::Result<std::vector<Entry>>& result) {
  if (!result) return "error: " + result.error().display();
  return std::to_string(result->size()) + " entries";
}

void compare(std::string_view document, tarnwick::ParallelPool& pool) {
  const auto whole = tarnwick::json::parse_document<std::vector<Entry>>(document);
  const auto parts = tarnwick::json::parse_array_document<Entry>(document, pool);
  if (describe(whole) != describe(parts) || !(whole == parts)) {
    fuzz::finding("read in parts: " + describe(parts) + "; in one go: " + describe(whole));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tarnwick::ParallelPool pool(3);
  const std::string_view input = fuzz::text_of(data, size);
  compare(input, pool);
  if (input.empty() || input.size() > 16 * 1024) return 0;
  const std::string separator = "," + std::string(static_cast<std::uint8_t>(input[0]) * std::size_t{1024}, ' ');
  const std::string_view element = input.substr(1);
  std::string document = "[";
  for (bool first = true; document.size() < 512 * 1024 || first; first = false) {
    if (!first) document += separator;
    document += element.empty() ? std::string_view("{}") : element;
  }
  document += "]";
  compare(document, pool);
  return 0;
}

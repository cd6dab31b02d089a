#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::http {

// What a downloaded file is; only its text reaches the progress events.
class DownloadKind {
 public:
  enum class Variant { Asset, Library, Java, Custom };

  // An asset object; the flags are the asset index's `virtual` and `map_to_resources`.
  static constexpr DownloadKind asset(bool is_virtual, bool map_to_resources) {
    return DownloadKind(Variant::Asset, is_virtual, map_to_resources);
  }
  static constexpr DownloadKind library() { return DownloadKind(Variant::Library); }
  static constexpr DownloadKind java() { return DownloadKind(Variant::Java); }
  static constexpr DownloadKind custom() { return DownloadKind(Variant::Custom); }

  constexpr Variant variant() const { return variant_; }
  constexpr bool is_virtual() const { return is_virtual_; }
  constexpr bool map_to_resources() const { return map_to_resources_; }
  // The variant's name: "Asset", "Library", "Java" or "Custom".
  std::string_view text() const;

  bool operator==(const DownloadKind&) const = default;

 private:
  constexpr explicit DownloadKind(Variant variant, bool is_virtual = false,
                                  bool map_to_resources = false)
      : variant_(variant), is_virtual_(is_virtual), map_to_resources_(map_to_resources) {}

  Variant variant_;
  bool is_virtual_;
  bool map_to_resources_;
};

// One file to fetch.
struct DownloadJob {
  std::string url;
  std::filesystem::path path;
  DownloadKind kind = DownloadKind::custom();
  // The expected SHA-1 of the content (hexadecimal); empty: the content is not checked.
  std::string sha1{};
  // The size that the document declares; none: the Content-Length bounds the body.
  std::optional<std::uint64_t> size = {};
};

}  // namespace tarnwick::http

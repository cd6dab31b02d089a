#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick::http {

// Decodes a body sent with a Content-Encoding (gzip, deflate, br or zstd) in steps whose output
// the caller bounds, so that a small body that decodes to a huge one costs only what is taken.
class BodyDecoder {
 public:
  // The decoder of a Content-Encoding value, null for "identity"; the refusal's text for a
  // coding that is not one of the above, or for several codings.
  static std::expected<std::unique_ptr<BodyDecoder>, std::string> for_encoding(std::string_view encoding);

  virtual ~BodyDecoder() = default;

  // Decodes from the front of `input` (the bytes used are removed from it), appending at most
  // `room` bytes to `out`; the refusal's text when the data is not of the coding.
  virtual std::expected<void, std::string> decode(std::string_view& input, std::string& out, std::size_t room) = 0;
  // Whether the stream has ended; the bytes after its end are not decoded.
  virtual bool ended() const = 0;
  // The coding's name, as the answer gave it.
  virtual std::string_view name() const = 0;
};

}  // namespace tarnwick::http

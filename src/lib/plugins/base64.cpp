/*
 * Wraps libsodium's Base64 routines for strings, with buffers sized up front and cut to the real
 * length afterwards.
 */
#include "lib/plugins/base64.hpp"

#include <sodium.h>

namespace vv {

std::string base64_encode(std::string_view bytes) {
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  // The macro counts the terminating zero: 3 bytes need 4 characters, so 5 are reserved.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
  // The decoder's own check lets some bytes outside the alphabet through (0x80 and above).
  const auto in_alphabet = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
  };
  for (const char c : text)
    if (!in_alphabet(static_cast<unsigned char>(c))) return std::nullopt;
  // An upper bound: 3 bytes for each full group of 4 characters, and 3 more for a remainder.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an `end` pointer, the decoder reports success even when it stops early, so the end is
  // compared too: "QQ==QQ==" stops after 4 of 8 characters and is refused.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

}  // namespace vv

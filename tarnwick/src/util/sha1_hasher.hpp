#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

// A SHA-1 digest computed piece by piece.
class Sha1Hasher {
 public:
  Sha1Hasher();
  ~Sha1Hasher();
  Sha1Hasher(Sha1Hasher&&) noexcept;
  Sha1Hasher& operator=(Sha1Hasher&&) noexcept;

  void update(std::string_view bytes);
  // 40 lowercase hexadecimal digits of the digest of everything given so far.
  std::string hex_digest();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// 40 lowercase hexadecimal digits of the SHA-1 digest of `bytes`.
std::string sha1_hex(std::string_view bytes);

}  // namespace tarnwick

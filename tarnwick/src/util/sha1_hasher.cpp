/*
 * Wraps an OpenSSL digest context for hashing in pieces. Construction prepares the context,
 * updates feed it, and taking the digest finishes it and prepares it again, so one hasher can
 * serve several inputs in turn.
 */
#include "util/sha1_hasher.hpp"

#include <stdexcept>

#include <openssl/evp.h>

namespace tarnwick {

namespace {

// Fetched once: an implicit lookup on every initialisation serialises the threads that hash.
const EVP_MD* sha1_algorithm() {
  static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  return algorithm;
}

}  // namespace

struct Sha1Hasher::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha1Hasher::Sha1Hasher() : context_(std::make_unique<Context>()) {
  // The context member is already built here, so it is released when the constructor throws.
  if (!context_->md || !sha1_algorithm() || EVP_DigestInit_ex(context_->md, sha1_algorithm(), nullptr) != 1) {
    throw std::runtime_error("SHA-1 is not available");
  }
}

// Defined here because the owning pointer can delete Context only where that type is complete.
Sha1Hasher::~Sha1Hasher() = default;
// A moved-from hasher has no context left; it may only be assigned to or destroyed.
Sha1Hasher::Sha1Hasher(Sha1Hasher&&) noexcept = default;
Sha1Hasher& Sha1Hasher::operator=(Sha1Hasher&&) noexcept = default;

void Sha1Hasher::update(std::string_view bytes) {
  EVP_DigestUpdate(context_->md, bytes.data(), bytes.size());
}

std::string Sha1Hasher::hex_digest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->md, digest, &length);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 0xF]);
  }
  // Starts afresh, so bytes given after this call do not continue the previous digest.
  EVP_DigestInit_ex(context_->md, sha1_algorithm(), nullptr);
  return hex;
}

std::string sha1_hex(std::string_view bytes) {
  Sha1Hasher hasher;
  hasher.update(bytes);
  return hasher.hex_digest();
}

}  // namespace tarnwick

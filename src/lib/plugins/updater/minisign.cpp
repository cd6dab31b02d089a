/*
 * Reads minisign public keys and checks signature files with libsodium. Both texts are split into
 * lines, and the Base64 lines are decoded and checked for exact length before any bytes are copied
 * out at fixed offsets. Verification then goes from key id to package signature to global
 * signature, and the first failure ends it with its own reason.
 */
#include "lib/plugins/updater/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

#include "lib/plugins/base64.hpp"

namespace vv {
namespace {

// The lines are views into `text`, which must outlive them. A final line break adds no empty line:
// "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
// The space belongs to the prefix, because the signed comment starts right after it.
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view text) {
  const auto lines = lines_of(text);
  std::string_view key_line;
  if (lines.size() == 1) key_line = lines[0];
  else if (lines.size() == 2 && lines[0].starts_with(kUntrusted)) key_line = lines[1];
  else return std::unexpected(std::string("the public key is not a minisign public key"));
  const auto bytes = base64_decode(key_line);
  // 2 bytes of algorithm, 8 of key id and 32 of key make 42. The exact size is what keeps the
  // copies below in bounds.
  if (!bytes || bytes->size() != 42 || bytes->substr(0, 2) != "Ed")
    return std::unexpected(std::string("the public key is not a minisign Ed25519 key"));
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
  std::memcpy(key.key.data(), bytes->data() + 10, 32);
  return key;
}

std::expected<void, std::string> verify_minisign(std::string_view message, std::string_view signature_file,
                                                 const MinisignPublicKey& key) {
  // Only a negative result is a failure; libsodium returns 1 when it was already initialised.
  if (sodium_init() < 0) return std::unexpected(std::string("the signature cannot be checked"));
  const auto lines = lines_of(signature_file);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return std::unexpected(std::string("the signature is not a minisign signature"));
  const auto signature = base64_decode(lines[1]);
  const auto global = base64_decode(lines[3]);
  // 2 bytes of algorithm, 8 of key id and 64 of signature make 74; the global signature is 64
  // bytes alone.
  if (!signature || signature->size() != 74 || !global || global->size() != 64)
    return std::unexpected(std::string("the signature is not a minisign signature"));
  const std::string_view algorithm = std::string_view(*signature).substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED")
    return std::unexpected(std::string("the signature's algorithm is not supported"));
  // The id only selects the key and proves nothing, but comparing it first gives a clearer error
  // than a failed signature.
  if (std::memcmp(signature->data() + 2, key.key_id.data(), 8) != 0)
    return std::unexpected(std::string("the signature was made with another key"));
  const auto* sig = reinterpret_cast<const unsigned char*>(signature->data() + 10);

  std::string signed_bytes(message);
  // "ED" signs the 64-byte hash in place of the message, so the hash must have the full length
  // that crypto_generichash_BYTES_MAX gives.
  if (algorithm == "ED") {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       nullptr, 0);
    signed_bytes.assign(reinterpret_cast<const char*>(hash), sizeof hash);
  }
  if (crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(signed_bytes.data()),
                                  signed_bytes.size(), key.key.data()) != 0)
    return std::unexpected(std::string("the signature does not match the package"));

  const std::string_view comment = lines[2].substr(kTrusted.size());
  // The global signature covers the 64 raw signature bytes followed by the comment without its
  // prefix, which ties the comment to this one signature.
  std::string global_message(reinterpret_cast<const char*>(sig), 64);
  global_message.append(comment);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(global_message.data()),
                                  global_message.size(), key.key.data()) != 0)
    return std::unexpected(std::string("the signature's trusted comment is not signed"));
  return {};
}

}  // namespace vv

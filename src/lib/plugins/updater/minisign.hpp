#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vv {

// A minisign public key: its 8-byte key id and its Ed25519 key.
struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Reads a public key file's text (an untrusted comment line, then the Base64 key line), or the
// key line alone.
std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view text);

// Verifies a minisign signature file's text (untrusted comment, signature line, trusted comment,
// global signature) over `message`: the signature's key id must be the key's, the Ed25519
// signature must hold over the message ("Ed") or its BLAKE2b-512 hash ("ED"), and the global
// signature over the signature and the trusted comment.
std::expected<void, std::string> verify_minisign(std::string_view message, std::string_view signature_file,
                                                 const MinisignPublicKey& key);

}  // namespace vv

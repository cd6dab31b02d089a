#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vv {

// A failure of the desktop's credential store, with a text for the page (always UTF-8: the
// store's own texts are repaired where they are taken).
struct CredentialError {
  std::string message;
};

template <class T = void>
using CredentialResult = std::expected<T, CredentialError>;

// The website accounts' access tokens in the desktop's Secret Service (libsecret): one entry per
// account, keyed by its user name, under a schema of the application's own. Tokens go nowhere
// else (no log, no file). Without a reachable Secret Service every call fails; none waits longer
// than `kCredentialStoreTimeout`.
inline constexpr std::chrono::seconds kCredentialStoreTimeout{20};

// The token filed under `username`, or nothing when there is no entry.
CredentialResult<std::optional<std::string>> read_token(std::string_view username);
// Creates or replaces the entry of `username`.
CredentialResult<> write_token(std::string_view username, std::string_view token);
// Removes the entry of `username`; success also when there is none.
CredentialResult<> delete_token(std::string_view username);

}  // namespace vv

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

// How long one call may wait for the store (a prompt nobody answers counts as a failure).
inline constexpr std::chrono::seconds kCredentialStoreTimeout{20};

// The website accounts' access tokens in the desktop's credential store: one entry per account,
// keyed by its user name, under a schema of the application's own. Tokens go nowhere else (no
// log, no file). Without a reachable store every call fails; none waits longer than
// `kCredentialStoreTimeout`. Callable from any thread.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The token filed under `username`, or nothing when there is no entry.
  virtual CredentialResult<std::optional<std::string>> read_token(std::string_view username) = 0;
  // Creates or replaces the entry of `username`.
  virtual CredentialResult<> write_token(std::string_view username, std::string_view token) = 0;
  // Removes the entry of `username`; success also when there is none.
  virtual CredentialResult<> delete_token(std::string_view username) = 0;
};

}  // namespace vv

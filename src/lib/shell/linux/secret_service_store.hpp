#pragma once

#include "lib/shell/credential_store.hpp"

namespace vv {

// The credential store in the desktop's Secret Service (libsecret), on the session bus; texts
// that D-Bus cannot carry (not UTF-8, or with a NUL) are refused before the bus is asked.
class SecretServiceStore final : public CredentialStore {
 public:
  CredentialResult<std::optional<std::string>> read_token(std::string_view username) override;
  CredentialResult<> write_token(std::string_view username, std::string_view token) override;
  CredentialResult<> delete_token(std::string_view username) override;
};

}  // namespace vv

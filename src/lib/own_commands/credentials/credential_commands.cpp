/*
 * Answers the credential commands by reading the arguments, calling the store and turning its
 * result into JSON or a rejection. Arguments are read before the store is touched, so a malformed
 * call changes nothing there. Each handler returns at its first failure.
 */
#include "lib/own_commands/credentials/credential_commands.hpp"

#include "lib/base/log.hpp"
#include "lib/own_commands/command_arguments.hpp"
#include "lib/shell/credential_store.hpp"
#include "util/utf8.hpp"

namespace vv {
namespace {

Answer refusal(const CredentialError& error) { return reject(error.message); }

}  // namespace

Answer credential_get(const CommandArguments& arguments, CredentialStore& store) {
  auto username = read_argument<std::string>(arguments, "username");
  if (!username) return reject(std::move(username.error()));
  auto token = store.read_token(*username);
  if (!token) return refusal(token.error());
  // Two layers are unwrapped here: the outer result tells whether the store failed, the inner
  // optional whether there is an entry. An entry with an empty token is therefore still answered
  // as text, not null.
  if (!*token) return Json(nullptr);
  // The JSON library throws when it serializes a string that is not UTF-8, so the token's bytes go
  // through utf8_lossy first.
  return Json(tarnwick::utf8_lossy(**token));
}

Answer credential_set(const CommandArguments& arguments, CredentialStore& store) {
  auto username = read_argument<std::string>(arguments, "username");
  if (!username) return reject(std::move(username.error()));
  // Both arguments must be readable before anything is written; when both are missing, the refusal
  // names `username`.
  auto token = read_argument<std::string>(arguments, "token");
  if (!token) return reject(std::move(token.error()));
  if (auto written = store.write_token(*username, *token); !written) {
    log::error(log::kCommands, "Could not store the token of " + *username + ": " + written.error().message);
    return refusal(written.error());
  }
  return Json(nullptr);
}

Answer credential_delete(const CommandArguments& arguments, CredentialStore& store) {
  auto username = read_argument<std::string>(arguments, "username");
  if (!username) return reject(std::move(username.error()));
  if (auto deleted = store.delete_token(*username); !deleted) return refusal(deleted.error());
  return Json(nullptr);
}

}  // namespace vv

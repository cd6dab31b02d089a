#pragma once

#include "lib/own_commands/command_arguments.hpp"
#include "lib/shell/credential_store.hpp"
#include "lib/shell/invocation.hpp"

namespace vv {

// The page's credential commands on the desktop's credential store; each gives the page's answer.
// A store failure is refused with the store's text; a token that cannot be stored is also
// logged (the user name and the store's text, never the token).

// {username} -> the token text, or null when there is no entry.
Answer credential_get(const CommandArguments& arguments, CredentialStore& store);
// {username, token} -> null once the entry is created or replaced.
Answer credential_set(const CommandArguments& arguments, CredentialStore& store);
// {username} -> null, also when there was no entry.
Answer credential_delete(const CommandArguments& arguments, CredentialStore& store);

}  // namespace vv

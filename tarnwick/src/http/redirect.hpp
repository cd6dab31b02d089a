#pragma once

#include <optional>
#include <string>

#include "http/request.hpp"

namespace tarnwick::http {

// Whether an answer of `status` sends the request on to its Location (301, 302, 303, 307, 308).
bool is_redirect(long status);

// The refusal of a redirect from an https address to another scheme; nullopt for any other.
std::optional<std::string> downgrade_refusal(const std::string& from, const std::string& to);

// Turns `request` into the one that follows the redirect `status` to `to`: a 303 continues as
// GET (a HEAD stays HEAD), and so do a 301 and a 302 after a POST; a request turned into a GET
// loses its body, Content-Type and Content-Length. The credentials of the request's headers
// (Authorization, Cookie, Proxy-Authorization) are not sent on to another origin (scheme, host
// and port).
void follow_redirect(Request& request, long status, const std::string& to);

}  // namespace tarnwick::http

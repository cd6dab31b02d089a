#pragma once

#include <functional>
#include <optional>
#include <string>

#include "http/head_parser.hpp"

namespace tarnwick::http {

// Why `url` may not be fetched; nullopt admits it.
using ScopeCheck = std::function<std::optional<std::string>(const std::string& url)>;

// One request of the client (`Client::send`). Its redirects are followed by the client under the
// rules of `follow_redirect`.
struct Request {
  std::string method = "GET";
  std::string url;
  // Sent after the client's own; a name given here replaces the client's (User-Agent).
  HeaderList headers = {};
  std::optional<std::string> body = {};
  // Offers gzip, deflate, br and zstd and hands out the decoded body, decoded only as it is read;
  // a body whose stream is cut short or is not of its coding fails.
  bool compressed = false;
  // Asked of the first address and of every redirect target before a connection is made to it;
  // its text becomes the request's error. Unset: every http and https address is admitted.
  ScopeCheck scope_check = {};
};

}  // namespace tarnwick::http

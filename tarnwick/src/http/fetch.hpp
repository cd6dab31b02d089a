#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "http/client.hpp"
#include "util/json/array_document.hpp"
#include "util/json/document.hpp"

namespace tarnwick::http {

// GETs `url` with `client` and returns the whole body. A final status outside 200 to 299 fails
// with `Download` and the status text ("404 Not Found"); a failed request or body with `Http` (or
// `Timeout`). A stop request ends the transfer at once (`Http`).
Result<std::string> fetch_bytes(std::string_view url, Client& client, std::stop_token stop = {});

namespace detail {

template <class T>
Result<T> decoded_body(json::Result<T> value, std::string_view url) {
  if (!value) {
    return fail_with(TarnwickError::http(
        HttpError{"error decoding response body", std::move(value.error()), std::string(url)}));
  }
  return std::move(*value);
}

}  // namespace detail

// The body fetched from `url` decoded as one JSON document into a `T`. A body that does not
// decode is `Http` "error decoding response body" with the reading error as its cause.
template <class T>
Result<T> decode_json_body(std::string_view body, std::string_view url) {
  return detail::decoded_body(json::parse_document<T>(body), url);
}

// The same for a body that is one JSON array; a large one is read on all cores.
template <class T>
Result<std::vector<T>> decode_json_array_body(std::string_view body, std::string_view url) {
  return detail::decoded_body(json::parse_array_document<T>(body), url);
}

// GETs `url` like `fetch_bytes` and decodes the body with `decode_json_body`.
template <class T>
Result<T> fetch_json(std::string_view url, Client& client, std::stop_token stop = {}) {
  auto body = fetch_bytes(url, client, std::move(stop));
  if (!body) return fail_with(std::move(body.error()));
  return decode_json_body<T>(*body, url);
}

}  // namespace tarnwick::http

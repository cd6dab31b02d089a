#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "json_error.hpp"

namespace tarnwick {

// Errors of the lower layers that the engine wraps unchanged.
struct IoError {
  std::error_code code;
  std::filesystem::path path;  // the file concerned, when known (shown in the debug form only)
  std::string message = {};    // a text of its own instead of the system's (e.g. damaged data)

  // Content read as text that is not UTF-8.
  static IoError invalid_utf8(std::filesystem::path path);

  std::string display() const;
  std::string debug() const;
};
struct StripPrefixError {};
struct ZipError {
  std::string message;
};
struct Base64Error {
  std::string message;
};
struct HttpError {
  // Which step failed, for callers that word the failure in their own terms.
  enum class Failure {
    Other,
    Transfer,          // curl failed: `transfer_text` holds its short text
    Refused,           // the address or a redirect was refused: `message` says why
    TooManyRedirects,
    BadRedirect,       // a Location that does not parse
    TooLarge,          // a body over the reader's limit
    Stopped,
  };
  std::string message;                   // the client's own text
  std::optional<json::Error> cause;      // set for a body that did not decode
  std::string url;                       // shown in the debug form only
  Failure failure = Failure::Other;
  std::string transfer_text = {};        // curl's short text of a `Transfer` failure
  std::string display() const;
  std::string debug() const;
};
struct Utf8Error {
  std::size_t valid_up_to = 0;
  std::optional<std::size_t> error_len;
  std::string display() const;
};
struct UrlParseError {
  std::string message;
};

// The one error type of the game library.
class TarnwickError {
 public:
  enum class Kind {
    UnknownVersion,
    NotFound,
    Parse,
    Take,
    Download,
    Timeout,
    Authentication,
    MalformedToken,
    Fail,
    UnsupportedArchitecture,
    IO,
    StripPrefix,
    Json,
    Zip,
    Base64,
    Http,
    FromUTF8,
    OAuthUrlParse,
  };

  static TarnwickError unknown_version(std::string what) { return {Kind::UnknownVersion, std::move(what)}; }
  static TarnwickError not_found(std::string what) { return {Kind::NotFound, std::move(what)}; }
  static TarnwickError parse(std::string what) { return {Kind::Parse, std::move(what)}; }
  static TarnwickError take(std::string what) { return {Kind::Take, std::move(what)}; }
  static TarnwickError download(std::string what) { return {Kind::Download, std::move(what)}; }
  static TarnwickError timeout() { return {Kind::Timeout, std::monostate{}}; }
  static TarnwickError authentication(std::string what) { return {Kind::Authentication, std::move(what)}; }
  static TarnwickError malformed_token(std::string what) { return {Kind::MalformedToken, std::move(what)}; }
  static TarnwickError fail(std::string what) { return {Kind::Fail, std::move(what)}; }
  static TarnwickError unsupported_architecture() { return {Kind::UnsupportedArchitecture, std::monostate{}}; }
  static TarnwickError io(std::error_code code, std::filesystem::path path = {}) {
    return {Kind::IO, IoError{code, std::move(path)}};
  }
  static TarnwickError io(IoError error) { return {Kind::IO, std::move(error)}; }
  static TarnwickError strip_prefix() { return {Kind::StripPrefix, StripPrefixError{}}; }
  static TarnwickError json(json::Error error) { return {Kind::Json, std::move(error)}; }
  static TarnwickError zip(std::string message) { return {Kind::Zip, ZipError{std::move(message)}}; }
  static TarnwickError base64(std::string message) { return {Kind::Base64, Base64Error{std::move(message)}}; }
  static TarnwickError http(HttpError error) { return {Kind::Http, std::move(error)}; }
  static TarnwickError from_utf8(Utf8Error error) { return {Kind::FromUTF8, std::move(error)}; }
  static TarnwickError url_parse(std::string message) {
    return {Kind::OAuthUrlParse, UrlParseError{std::move(message)}};
  }

  Kind kind() const { return kind_; }
  // The variant's name as the debug form writes it, e.g. "NotFound".
  std::string_view kind_name() const;
  // The text a user sees.
  std::string display() const;
  // The variant name with its payload's debug form, e.g. NotFound("Java gamecore").
  std::string debug() const;

  // The payload of the variants that carry a text (empty for the others).
  const std::string& text() const;
  const IoError* io_error() const { return std::get_if<IoError>(&payload_); }
  // The address or file the failure concerns and its underlying reason, shown in the debug form only
  // (after the payload: `Timeout(Elapsed, url: "...", reason: "...")`).
  TarnwickError with_source(std::string url, std::string reason = {}) && {
    url_ = std::move(url);
    reason_ = std::move(reason);
    return std::move(*this);
  }
  const std::string& url() const { return url_; }
  const std::string& reason() const { return reason_; }
  const json::Error* json_error() const { return std::get_if<json::Error>(&payload_); }
  const HttpError* http_error() const { return std::get_if<HttpError>(&payload_); }

 private:
  using Payload = std::variant<std::monostate, std::string, IoError, StripPrefixError, json::Error,
                               ZipError, Base64Error, HttpError, Utf8Error, UrlParseError>;
  TarnwickError(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  std::string payload_debug() const;

  Kind kind_;
  Payload payload_;
  std::string url_;
  std::string reason_;
};

template <class T = void>
using Result = std::expected<T, TarnwickError>;

inline std::unexpected<TarnwickError> fail_with(TarnwickError error) {
  return std::unexpected<TarnwickError>(std::move(error));
}

}  // namespace tarnwick

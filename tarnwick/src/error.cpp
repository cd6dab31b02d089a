/*
 * Words the library's errors in two forms: `display` gives the plain text, `debug` the kind's name
 * with its payload in parentheses. `TarnwickError` picks the wording by `kind_` and leaves wrapped
 * errors to word themselves. Its `debug` takes the payload's part from `payload_debug`, then
 * appends the address and reason, which `display` leaves out.
 */
#include "error.hpp"

#include "debug_text.hpp"

namespace tarnwick {

IoError IoError::invalid_utf8(std::filesystem::path path) {
  return {std::make_error_code(std::errc::illegal_byte_sequence), std::move(path), "stream did not contain valid UTF-8"};
}

std::string IoError::display() const { return message.empty() ? code.message() : message; }

std::string IoError::debug() const {
  // An own `message` selects the "Custom" form; without one, `display()` supplies the system's
  // text for the code.
  std::string out = (message.empty() ? "Os { code: " : "Custom { code: ") + std::to_string(code.value()) +
                    ", message: " + debug_quoted(display());
  if (!path.empty()) out += ", path: " + debug_quoted(path.string());
  return out + " }";
}

std::string HttpError::display() const { return message; }

std::string HttpError::debug() const {
  std::string out = "HttpError { message: " + debug_quoted(message);
  if (!url.empty()) out += ", url: " + debug_quoted(url);
  if (cause) out += ", source: " + cause->debug();
  return out + " }";
}

std::string Utf8Error::display() const {
  // With a length, the bytes at that index are wrong: length 1 at index 4 gives "invalid utf-8
  // sequence of 1 bytes from index 4". Without one, the text stopped in the middle of a character.
  if (error_len) {
    return "invalid utf-8 sequence of " + std::to_string(*error_len) + " bytes from index " +
           std::to_string(valid_up_to);
  }
  return "incomplete utf-8 byte sequence from index " + std::to_string(valid_up_to);
}

namespace {

// Indexed by the number of the `Kind`, so the names must stay in the order of its enumerators.
constexpr std::string_view kKindNames[] = {
    "UnknownVersion", "NotFound", "Parse",   "Take",           "Download", "Timeout",
    "Authentication", "MalformedToken", "Fail", "UnsupportedArchitecture", "IO", "StripPrefix",
    "Json",           "Zip",      "Base64",  "Http",           "FromUTF8", "OAuthUrlParse",
};

// `text()` returns a reference, so its empty answer needs an object that outlives the call.
const std::string kEmpty;

}  // namespace

std::string_view TarnwickError::kind_name() const { return kKindNames[static_cast<int>(kind_)]; }

const std::string& TarnwickError::text() const {
  if (const auto* s = std::get_if<std::string>(&payload_)) return *s;
  return kEmpty;
}

std::string TarnwickError::display() const {
  switch (kind_) {
    case Kind::UnknownVersion: return "Unknown " + text() + " version";
    case Kind::NotFound: return text() + " not found";
    case Kind::Parse: return "Could not parse: " + text();
    case Kind::Take: return "Could not take optional value: " + text();
    case Kind::Download: return "Download failed with status code: " + text();
    case Kind::Timeout: return "Timeout error";
    case Kind::Authentication: return text();
    case Kind::MalformedToken: return "Malformed token: " + text();
    case Kind::Fail: return "Operation failed: " + text();
    case Kind::UnsupportedArchitecture: return "Unsupported architecture";
    // `std::get` throws when the payload is of another type; the factories in the header keep each
    // kind paired with its payload.
    case Kind::IO: return std::get<IoError>(payload_).display();
    case Kind::StripPrefix: return "prefix not found";
    case Kind::Json: return std::get<json::Error>(payload_).display();
    case Kind::Zip: return std::get<ZipError>(payload_).message;
    case Kind::Base64: return std::get<Base64Error>(payload_).message;
    case Kind::Http: return std::get<HttpError>(payload_).display();
    case Kind::FromUTF8: return std::get<Utf8Error>(payload_).display();
    case Kind::OAuthUrlParse: return std::get<UrlParseError>(payload_).message;
  }
  return {};
}

std::string TarnwickError::payload_debug() const {
  switch (kind_) {
    // Nothing here lets `debug()` drop the parentheses, unless an address or reason fills them.
    case Kind::UnsupportedArchitecture: return {};
    case Kind::Timeout: return "Elapsed";
    case Kind::StripPrefix: return "StripPrefixError";
    case Kind::IO: return std::get<IoError>(payload_).debug();
    case Kind::Json: return std::get<json::Error>(payload_).debug();
    case Kind::Zip: return debug_quoted(std::get<ZipError>(payload_).message);
    case Kind::Base64: return debug_quoted(std::get<Base64Error>(payload_).message);
    case Kind::Http: return std::get<HttpError>(payload_).debug();
    case Kind::FromUTF8:
      return "FromUtf8Error { valid_up_to: " + std::to_string(std::get<Utf8Error>(payload_).valid_up_to) + " }";
    case Kind::OAuthUrlParse: return debug_quoted(std::get<UrlParseError>(payload_).message);
    // The kinds that carry a text. An empty one still yields a pair of quotes, so its parentheses
    // stay.
    default: return debug_quoted(text());
  }
}

std::string TarnwickError::debug() const {
  std::string inside = payload_debug();
  // Skips empty values and writes the comma only after earlier content: a timeout with url "u" and
  // no reason becomes `Timeout(Elapsed, url: "u")`.
  const auto add = [&inside](std::string_view name, const std::string& value) {
    if (value.empty()) return;
    if (!inside.empty()) inside += ", ";
    inside += std::string(name) + ": " + debug_quoted(value);
  };
  add("url", url_);
  add("reason", reason_);
  std::string out(kind_name());
  if (!inside.empty()) out += "(" + inside + ")";
  return out;
}

}  // namespace tarnwick

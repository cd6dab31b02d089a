/*
 * Picks a media type from two constant tables. The content's bytes are compared with the
 * signatures first, and only when none fits is the path's lowercased extension looked up. The
 * returned views point at string literals, so they stay valid after the path and the content are
 * gone.
 */
#include "lib/assets/media_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace vv {
namespace {

// The bytes must stand at exactly this offset. The literals in the table carry the sv suffix
// because some contain zero bytes, where a conversion from a plain C string would stop.
struct Signature {
  std::size_t offset;
  std::string_view bytes;
  std::string_view media_type;
};

using namespace std::string_view_literals;

// Kinds recognised by their first bytes. RIFF files are told apart by the form at offset 8.
constexpr std::array kSignatures{
    Signature{0, "\x89PNG\r\n\x1a\n"sv, "image/png"sv},
    Signature{0, "\xff\xd8\xff"sv, "image/jpeg"sv},
    Signature{0, "GIF87a"sv, "image/gif"sv},
    Signature{0, "GIF89a"sv, "image/gif"sv},
    Signature{8, "WEBP"sv, "image/webp"sv},
    Signature{8, "AVI "sv, "video/x-msvideo"sv},
    Signature{8, "WAVE"sv, "audio/wav"sv},
    Signature{0, "BM"sv, "image/bmp"sv},
    Signature{0, "\x00\x00\x01\x00"sv, "image/x-icon"sv},
    Signature{0, "\x00\x01\x00\x00"sv, "font/ttf"sv},
    Signature{0, "true"sv, "font/ttf"sv},
    Signature{0, "OTTO"sv, "font/otf"sv},
    Signature{0, "wOFF"sv, "font/woff"sv},
    Signature{0, "wOF2"sv, "font/woff2"sv},
    Signature{0, "%PDF-"sv, "application/pdf"sv},
    Signature{0,
              "\x00"
              "asm"sv,
              "application/wasm"sv},
    Signature{4, "ftyp"sv, "video/mp4"sv},
    Signature{0, "\x1a\x45\xdf\xa3"sv, "video/webm"sv},
    Signature{0, "OggS"sv, "audio/ogg"sv},
    Signature{0, "ID3"sv, "audio/mpeg"sv},
};

// Extensions are written in lower case and without the dot, the form lower_extension gives;
// another spelling would never match.
struct Extension {
  std::string_view extension;
  std::string_view media_type;
};

constexpr std::array kExtensions{
    Extension{"html", "text/html"},       Extension{"htm", "text/html"},
    Extension{"js", "text/javascript"},   Extension{"mjs", "text/javascript"},
    Extension{"css", "text/css"},         Extension{"json", "application/json"},
    Extension{"map", "application/json"}, Extension{"svg", "image/svg+xml"},
    Extension{"png", "image/png"},        Extension{"jpg", "image/jpeg"},
    Extension{"jpeg", "image/jpeg"},      Extension{"gif", "image/gif"},
    Extension{"webp", "image/webp"},      Extension{"avif", "image/avif"},
    Extension{"ico", "image/x-icon"},     Extension{"bmp", "image/bmp"},
    Extension{"ttf", "font/ttf"},         Extension{"otf", "font/otf"},
    Extension{"woff", "font/woff"},       Extension{"woff2", "font/woff2"},
    Extension{"txt", "text/plain"},       Extension{"wasm", "application/wasm"},
    Extension{"mp4", "video/mp4"},        Extension{"webm", "video/webm"},
    Extension{"mp3", "audio/mpeg"},       Extension{"ogg", "audio/ogg"},
    Extension{"wav", "audio/wav"},        Extension{"pdf", "application/pdf"},
};

bool has_signature(std::string_view content, const Signature& signature) {
  // Offset 8 stands for a RIFF form here, so a new signature at that offset would also match only
  // after a RIFF prefix.
  if (signature.offset == 8 && !content.starts_with("RIFF")) return false;
  // The length is tested first because substr throws when the offset lies past the end; "WEBP" at
  // offset 8 needs at least 12 bytes.
  return content.size() >= signature.offset + signature.bytes.size() &&
         content.substr(signature.offset, signature.bytes.size()) == signature.bytes;
}

// Only the part after the last slash is searched, so a dot in a folder name does not count:
// "/v1.2/readme" gives an empty text, "/a/App.JS" gives "js".
std::string lower_extension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(name.substr(dot + 1));
  // tolower is undefined for negative values other than EOF, so bytes above 127 have to arrive as
  // unsigned char.
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

std::string_view media_type_of(std::string_view path, std::string_view content) {
  for (const Signature& signature : kSignatures) {
    if (has_signature(content, signature)) return signature.media_type;
  }
  const std::string extension = lower_extension(path);
  for (const Extension& known : kExtensions) {
    if (known.extension == extension) return known.media_type;
  }
  return "application/octet-stream";
}

}  // namespace vv

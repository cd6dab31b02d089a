#include "error/app_error.hpp"

#include "debug_text.hpp"

namespace vv {
namespace {

// `text` and, beside it, the file or folder an I/O error concerns:
// "No space left on device (/data/assets/objects/ab/ab12...)".
std::string beside_path(std::string text, const std::filesystem::path& path) {
  if (!path.empty()) text += " (" + path.string() + ")";
  return text;
}

// An error of the system ends in its code, "Permission denied (os error 13)"; an error with a
// text of its own shows that text; either is followed by the path.
std::string io_display(const tarnwick::IoError& error) {
  if (!error.message.empty()) return beside_path(error.message, error.path);
  return beside_path(error.code.message() + " (os error " + std::to_string(error.code.value()) + ")",
                     error.path);
}

std::string launcher_display(const tarnwick::TarnwickError& error) {
  const auto* io = error.io_error();
  return io ? beside_path(error.display(), io->path) : error.display();
}

}  // namespace

std::string AppError::display() const {
  switch (kind()) {
    case Kind::Launcher:
      return launcher_display(std::get<tarnwick::TarnwickError>(payload_));
    case Kind::Framework:
      return std::get<FrameworkError>(payload_).message;
    case Kind::IO:
      return io_display(std::get<tarnwick::IoError>(payload_));
    case Kind::StripPrefix:
      return "prefix not found";
    case Kind::General:
      return std::get<General>(payload_).message;
  }
  return {};
}

std::string AppError::debug() const {
  switch (kind()) {
    case Kind::Launcher:
      return "Launcher(" + std::get<tarnwick::TarnwickError>(payload_).debug() + ")";
    case Kind::Framework:
      return "Framework(" + tarnwick::debug_quoted(std::get<FrameworkError>(payload_).message) +
             ")";
    case Kind::IO:
      return "IO(" + std::get<tarnwick::IoError>(payload_).debug() + ")";
    case Kind::StripPrefix:
      return "StripPrefix(StripPrefixError(()))";
    case Kind::General:
      return "General(" + tarnwick::debug_quoted(std::get<General>(payload_).message) + ")";
  }
  return {};
}

}  // namespace vv

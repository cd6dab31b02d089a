#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "error.hpp"

namespace vv {

// An error of the desktop shell (window, web view, event loop), carried with its own text.
struct FrameworkError {
  std::string message;
};

// The one error type of the back end's own operations. It wraps the errors of the layers below
// without adding text and carries the back end's own messages.
class AppError {
 public:
  enum class Kind { Launcher, Framework, IO, StripPrefix, General };

  // Errors of the layers below convert implicitly, so `return std::unexpected(AppError(e))` and
  // `return fail(e)` read alike wherever one is passed on.
  AppError(tarnwick::TarnwickError error) : payload_(std::move(error)) {}
  AppError(FrameworkError error) : payload_(std::move(error)) {}
  AppError(tarnwick::IoError error) : payload_(std::move(error)) {}
  AppError(tarnwick::StripPrefixError error) : payload_(error) {}

  // A failed operation of the system on the file or folder at `path`.
  static AppError io(std::error_code code, std::filesystem::path path) {
    return AppError(tarnwick::IoError{code, std::move(path)});
  }
  static AppError general(std::string message) { return AppError(General{std::move(message)}); }

  Kind kind() const { return static_cast<Kind>(payload_.index()); }
  // The text the page shows: the wrapped error's own text, or the message; for an I/O error,
  // the back end's or the engine's, followed by the path it concerns in parentheses.
  std::string display() const;
  // The variant's name with the held value's debug form, e.g. General("Invalid path").
  std::string debug() const;

  const tarnwick::TarnwickError* launcher_error() const {
    return std::get_if<tarnwick::TarnwickError>(&payload_);
  }
  const tarnwick::IoError* io_error() const { return std::get_if<tarnwick::IoError>(&payload_); }

 private:
  struct General {
    std::string message;
  };
  explicit AppError(General general) : payload_(std::move(general)) {}

  // Alternatives in the order of `Kind`.
  std::variant<tarnwick::TarnwickError, FrameworkError, tarnwick::IoError,
               tarnwick::StripPrefixError, General>
      payload_;
};

template <class T = void>
using AppResult = std::expected<T, AppError>;

inline std::unexpected<AppError> fail(AppError error) {
  return std::unexpected<AppError>(std::move(error));
}

}  // namespace vv

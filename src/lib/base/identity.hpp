#pragma once

#include <filesystem>
#include <string_view>

namespace vv {

inline constexpr std::string_view kProductName = "VovivereVU";
inline constexpr std::string_view kVersion = "1.0.0";
// "fr.brinmoor.launcher"; a local build (one that talks to services on the loopback: a trial or
// the tests) has one of its own, so that it never shares a real launcher's data folder, cache or
// stored tokens (CMake's VOVIVEREVU_IDENTIFIER).
inline constexpr std::string_view kIdentifier = VOVIVEREVU_IDENTIFIER;
inline constexpr std::string_view kUserAgent = "voviverevu/1.0.0";  // the back end's own requests
inline constexpr std::string_view kWebUserAgent = "Haldrex Apps";   // the web engine's requests

// The user's home folder: $HOME when it is an absolute path, else the home that the system's user
// database gives this process's user; empty when neither names one.
std::filesystem::path home_dir();

// Per-user folders named by the identifier: $XDG_DATA_HOME/<identifier> when it is an absolute
// path (else <home>/.local/share/<identifier>), and its logs folder; empty without a home.
std::filesystem::path app_data_dir();
std::filesystem::path app_log_dir();

}  // namespace vv

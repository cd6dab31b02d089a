#pragma once

#include <string_view>

namespace vv {

// The update document's key for the target this program is built for: its operating system and
// processor joined by a hyphen ("linux-x86_64", "linux-aarch64", ...).
constexpr std::string_view update_platform() {
#if defined(__linux__)
#define VV_UPDATE_OS "linux"
#elif defined(__APPLE__)
#define VV_UPDATE_OS "darwin"
#elif defined(_WIN32)
#define VV_UPDATE_OS "windows"
#else
#define VV_UPDATE_OS "unknown"
#endif
#if defined(__x86_64__) || defined(_M_X64)
#define VV_UPDATE_CPU "x86_64"
#elif defined(__aarch64__) || defined(_M_ARM64)
#define VV_UPDATE_CPU "aarch64"
#elif defined(__i386__) || defined(_M_IX86)
#define VV_UPDATE_CPU "i686"
#elif defined(__arm__)
#define VV_UPDATE_CPU "armv7"
#elif defined(__riscv) && __riscv_xlen == 64
#define VV_UPDATE_CPU "riscv64"
#else
#define VV_UPDATE_CPU "unknown"
#endif
  return VV_UPDATE_OS "-" VV_UPDATE_CPU;
#undef VV_UPDATE_OS
#undef VV_UPDATE_CPU
}

}  // namespace vv

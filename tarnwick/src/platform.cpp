/*
 * Keeps one compile-time constant for each system, so the references and pointers handed out stay
 * valid for the whole run, and the host is chosen while building, not at run time.
 */
#include "platform.hpp"

namespace tarnwick {

const Platform& Platform::windows() {
  static constexpr Platform kWindows{"windows", "x86_64", "natives-windows", "windows-x64", "javaw", ";"};
  return kWindows;
}

const Platform& Platform::linux() {
  static constexpr Platform kLinux{"linux", "x86_64", "natives-linux", "linux", "java", ":"};
  return kLinux;
}

const Platform& Platform::host() {
#if defined(_WIN32)
  return windows();
#else
  return linux();
#endif
}

const Platform* Platform::by_name(std::string_view name) {
  if (name == "windows") return &windows();
  if (name == "linux") return &linux();
  return nullptr;
}

}  // namespace tarnwick

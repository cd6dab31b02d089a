/*
 * Looks up the platform key, then the component, and returns the manifest address of the first
 * build listed. Each failed step has its own error, and the check for an empty list must come
 * before front().
 */
#include "minecraft/java_runtime_selection.hpp"

namespace tarnwick {

Result<std::string> select_java_component(const JavaRuntimeIndex& index, std::string_view component,
                                          const Platform& platform) {
  const auto components = index.find(std::string(platform.java_runtime_key));
  if (components == index.end()) return fail_with(TarnwickError::not_found("Java map by operating system"));
  const auto builds = components->second.find(std::string(component));
  if (builds == components->second.end()) return fail_with(TarnwickError::unknown_version("Java"));
  if (builds->second.empty()) return fail_with(TarnwickError::not_found("Java gamecore"));
  return builds->second.front().manifest.url;
}

}  // namespace tarnwick

#pragma once

#include <string>
#include <string_view>

#include "error.hpp"
#include "minecraft/metadata/java_runtime.hpp"
#include "platform.hpp"

namespace tarnwick {

// The file manifest address of the first build of `component` for the platform's key of the
// runtime list. NotFound "Java map by operating system" without that key, UnknownVersion "Java"
// when the platform does not list the component, NotFound "Java gamecore" when it lists no build.
Result<std::string> select_java_component(const JavaRuntimeIndex& index, std::string_view component,
                                          const Platform& platform = Platform::host());

}  // namespace tarnwick

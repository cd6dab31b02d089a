#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "minecraft/loader/mod_loader.hpp"

namespace tarnwick {

// The mod loader that a launch request's loader type names ("fabric", "quilt", "forge",
// "neoforge"; exact text), of `loader_version` unchanged; null for any other type, which means a
// vanilla install.
std::unique_ptr<ModLoader> make_mod_loader(std::string_view type, std::string loader_version);

}  // namespace tarnwick

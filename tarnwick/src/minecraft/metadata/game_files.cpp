/*
 * Supplies the component fallback that the `JavaVersion` schema takes by function pointer.
 */
#include "minecraft/metadata/game_files.hpp"

namespace tarnwick {

std::string default_java_component() { return "jre-legacy"; }

}  // namespace tarnwick

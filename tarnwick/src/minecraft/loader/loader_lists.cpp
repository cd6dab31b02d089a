/*
 * Reads the loader services' version lists from JSON text; each function only picks the record
 * type, and the field schemas beside those types decide what an entry must contain.
 */
#include "minecraft/loader/loader_lists.hpp"

#include "util/json/document.hpp"

namespace tarnwick {

json::Result<std::vector<FabricLoader>> parse_fabric_loaders(std::string_view body) {
  return json::parse_document<std::vector<FabricLoader>>(body);
}

json::Result<std::vector<QuiltLoader>> parse_quilt_loaders(std::string_view body) {
  return json::parse_document<std::vector<QuiltLoader>>(body);
}

json::Result<std::vector<GameVersionEntry>> parse_game_versions(std::string_view body) {
  return json::parse_document<std::vector<GameVersionEntry>>(body);
}

}  // namespace tarnwick

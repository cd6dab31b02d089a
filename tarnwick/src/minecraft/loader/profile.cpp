/*
 * Reads a loader profile from JSON; both entry points run the same parse and follow the same
 * schema.
 */
#include "minecraft/loader/profile.hpp"

#include "util/json/document.hpp"

namespace tarnwick {

json::Result<CustomMeta> parse_custom_meta_bytes(std::string_view body) {
  return json::parse_document<CustomMeta>(body);
}

json::Result<CustomMeta> parse_custom_meta_text(std::string_view text) {
  return json::parse_document<CustomMeta>(text);
}

}  // namespace tarnwick

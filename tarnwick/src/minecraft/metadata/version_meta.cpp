/*
 * Converts version documents between JSON text and `VersionMeta`, with one schema for both
 * directions.
 */
#include "minecraft/metadata/version_meta.hpp"

#include "util/json/document.hpp"

namespace tarnwick {

json::Result<VersionMeta> parse_version_meta(std::string_view input) {
  return json::parse_document<VersionMeta>(input);
}

void serialize_version_meta(const VersionMeta& meta, std::string& out) { json::write_document(out, meta); }

}  // namespace tarnwick

/*
 * Parses the version manifest through the record schemas declared in its header.
 */
#include "minecraft/metadata/version_manifest.hpp"

#include "util/json/document.hpp"

namespace tarnwick {

json::Result<VersionManifest> parse_version_manifest(std::string_view bytes) {
  return json::parse_document<VersionManifest>(bytes);
}

}  // namespace tarnwick

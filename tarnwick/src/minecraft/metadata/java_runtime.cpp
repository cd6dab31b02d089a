/*
 * Parses Java runtime response bodies; the runtime list is a bare nested map, the file manifest a
 * record with a schema.
 */
#include "minecraft/metadata/java_runtime.hpp"

#include "util/json/document.hpp"

namespace tarnwick {

json::Result<JavaRuntimeIndex> parse_java_runtime_index(std::string_view bytes) {
  return json::parse_document<JavaRuntimeIndex>(bytes);
}

json::Result<JavaFileManifest> parse_java_file_manifest(std::string_view bytes) {
  return json::parse_document<JavaFileManifest>(bytes);
}

}  // namespace tarnwick

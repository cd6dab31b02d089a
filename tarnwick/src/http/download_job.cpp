/*
 * Maps a download's variant to literal text that outlives the object.
 */
#include "http/download_job.hpp"

namespace tarnwick::http {

std::string_view DownloadKind::text() const {
  switch (variant_) {
    case Variant::Asset: return "Asset";
    case Variant::Library: return "Library";
    case Variant::Java: return "Java";
    case Variant::Custom: return "Custom";
  }
  // Reached only by a value outside the enumerators.
  return {};
}

}  // namespace tarnwick::http

// The list of the game's versions.
#include "minecraft/metadata/version_manifest.hpp"
#include "support/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tarnwick::parse_version_manifest(fuzz::text_of(data, size));
  return 0;
}

// The loader services' lists: Fabric's and Quilt's loaders and game versions.
#include "minecraft/loader/loader_lists.hpp"
#include "support/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text_of(data, size);
  (void)tarnwick::parse_fabric_loaders(input);
  (void)tarnwick::parse_quilt_loaders(input);
  (void)tarnwick::parse_game_versions(input);
  return 0;
}

// The asset index, and the legacy layout it may ask for.
#include "minecraft/asset_index_store.hpp"
#include "minecraft/metadata/asset_index.hpp"
#include "support/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto index = tarnwick::parse_asset_index_file(fuzz::text_of(data, size));
  if (index) (void)tarnwick::legacy_assets_of(*index);
  return 0;
}

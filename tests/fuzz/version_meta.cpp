// The version document, the loaders' profiles and the stored version files.
#include "minecraft/loader/profile.hpp"
#include "minecraft/metadata/version_meta.hpp"
#include "support/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text_of(data, size);
  (void)tarnwick::parse_version_meta(input);
  (void)tarnwick::parse_custom_meta_bytes(input);
  return 0;
}

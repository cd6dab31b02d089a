// The installer archives' texts: the installer profile, the version it holds and a processor's
// manifest.
#include "minecraft/loader/installer.hpp"
#include "minecraft/loader/profile.hpp"
#include "minecraft/maven.hpp"
#include "minecraft/processors.hpp"
#include "support/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text_of(data, size);
  (void)tarnwick::parse_installer_text(input);
  (void)tarnwick::parse_custom_meta_text(input);
  (void)tarnwick::manifest_main_class(input);
  (void)tarnwick::maven_path_of(fuzz::split_line(input).first);
  return 0;
}

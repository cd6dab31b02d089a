// The Java runtimes' index and the choice of a build in it.
#include "minecraft/java_runtime_selection.hpp"
#include "minecraft/metadata/java_runtime.hpp"
#include "support/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto index = tarnwick::parse_java_runtime_index(fuzz::text_of(data, size));
  if (!index) return 0;
  for (const auto& platform : {tarnwick::Platform::linux(), tarnwick::Platform::windows()}) {
    for (const char* component : {"java-runtime-gamma", "jre-legacy", "java-runtime-delta"}) {
      (void)tarnwick::select_java_component(*index, component, platform);
    }
  }
  return 0;
}

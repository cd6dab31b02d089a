// A runtime's file manifest and the folders, modes and links made from it: no link is made that
// leads out of the runtime's folder, and nothing is made outside it.
#include "minecraft/java_runtime_files.hpp"
#include "minecraft/metadata/java_runtime.hpp"
#include "support/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::ScratchFolder scratch;
  const auto manifest = tarnwick::parse_java_file_manifest(fuzz::text_of(data, size));
  if (!manifest) return 0;
  const auto& root = scratch.fresh();
  const auto runtime = root / "runtime";
  std::filesystem::create_directories(runtime);
  (void)tarnwick::finish_java_runtime(manifest->files, runtime, tarnwick::Platform::linux());
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!fuzz::lies_inside(runtime, it->path())) fuzz::finding("made outside the runtime: " + it->path().string());
    if (it->is_symlink()) {
      const auto target = std::filesystem::read_symlink(it->path());
      if (target.is_absolute() || !fuzz::lies_inside(runtime, it->path().parent_path() / target)) {
        fuzz::finding("a link out of the runtime: " + it->path().string() + " -> " + target.string());
      }
    }
  }
  return 0;
}

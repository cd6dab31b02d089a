// Zip reading and extraction of an archive from outside: nothing is written outside the
// destination, and an extraction keeps its limits.
#include "support/fuzz_input.hpp"
#include "util/zip.hpp"

namespace {

// The bytes below `folder`, with a finding for a link or a file that leads out of it.
std::uintmax_t written_below(const std::filesystem::path& folder) {
  std::uintmax_t bytes = 0;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_symlink()) fuzz::finding("a link was written: " + it->path().string());
    if (!fuzz::lies_inside(folder, it->path())) fuzz::finding("written outside: " + it->path().string());
    if (it->is_regular_file()) bytes += it->file_size();
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::ScratchFolder scratch;
  const auto& root = scratch.fresh();
  const auto archive = scratch.file("archive.zip", fuzz::text_of(data, size));
  const tarnwick::ExtractLimits limits{.max_bytes = 1 << 20, .max_entries = 64};
  const auto whole = root / "whole";
  (void)tarnwick::extract_zip_to_dir(archive, whole, limits);
  if (written_below(whole) > limits.max_bytes) fuzz::finding("more bytes than the limit");
  for (const char* name : {"META-INF/MANIFEST.MF", "install_profile.json", "data/client.lzma"}) {
    (void)tarnwick::read_zip_entry(archive, name);
  }
  (void)tarnwick::extract_zip_file(archive, "version.json", root / "file" / "version.json");
  (void)tarnwick::extract_zip_dir(archive, "maven/", root / "folder");
  written_below(root / "file");
  written_below(root / "folder");
  return 0;
}

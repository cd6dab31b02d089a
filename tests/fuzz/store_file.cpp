// A store file from disk: opened (or set aside), every value read, then saved again; what was
// read comes back as it was.
#include "lib/plugins/store/store_file.hpp"
#include "support/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::ScratchFolder scratch;
  const auto& root = scratch.fresh();
  const auto path = scratch.file("storage.json", fuzz::text_of(data, size));
  auto store = vv::StoreFile::open(path, false, std::chrono::milliseconds(0), root);
  if (!store) return 0;
  (*store)->set("added", (*store)->keys());
  const vv::Json entries = (*store)->entries();
  if (auto saved = (*store)->save(); !saved) fuzz::finding(saved.error());
  auto again = vv::StoreFile::open(path, false, std::chrono::milliseconds(0), root);
  if (!again || (*again)->set_aside()) fuzz::finding("a saved store does not read back");
  if ((*again)->entries() != entries) fuzz::finding("a saved store came back changed");
  return 0;
}

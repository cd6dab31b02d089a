// The path rules: a relative path from outside never leaves the folder it is joined to.
#include "support/fuzz_input.hpp"
#include "util/safe_path.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text_of(data, size);
  const std::filesystem::path folder = "/srv/game/profiles/survie";
  const auto relative = tarnwick::safe_relative_path(input);
  if (relative.is_absolute()) fuzz::finding("an absolute relative path: " + relative.string());
  // Parts are compared whole: "a..b" passes as a plain name, while a part that is just ".." is a
  // finding.
  for (const auto& part : relative) {
    if (part == "..") fuzz::finding("a parent step in " + relative.string());
  }
  const auto joined = tarnwick::safe_join(folder, input);
  if (!joined.empty()) {
    const auto normal = joined.lexically_normal();
    // Compared part by part after normalising, so "/srv/game/profiles/survie2" does not count as
    // inside: the walk stops at the folder's last part, short of its end.
    const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), normal.begin(), normal.end());
    if (end != folder.end()) fuzz::finding("joined outside the folder: " + joined.string());
  }
  return 0;
}

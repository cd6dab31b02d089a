// The updater's versions and signatures: versions compared both ways, a public key and a
// signature file read and checked over a message. Lines: a version, another version, the
// public key, then the signature file.
#include "lib/plugins/updater/minisign.hpp"
#include "lib/plugins/updater/semantic_version.hpp"
#include "support/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [first, after_first] = fuzz::split_line(fuzz::text_of(data, size));
  const auto [second, after_second] = fuzz::split_line(after_first);
  const auto [key_line, signature_file] = fuzz::split_line(after_second);
  const auto a = vv::SemanticVersion::parse(first);
  const auto b = vv::SemanticVersion::parse(second);
  if (a && b) {
    const auto forth = *a <=> *b;
    const auto back = *b <=> *a;
    if (forth != (0 <=> back)) fuzz::finding("the order of two versions depends on the side");
  }
  const auto key = vv::parse_minisign_public_key(key_line);
  if (key) {
    const auto verified = vv::verify_minisign("the package", signature_file, *key);
    if (verified) fuzz::finding("a made-up signature verified");
  }
  return 0;
}

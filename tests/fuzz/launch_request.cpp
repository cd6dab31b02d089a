// The page's launch request, read as the bridge reads the call's text.
#include "lib/base/json_text.hpp"
#include "lib/launch_request/config.hpp"
#include "support/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = vv::parse_json(fuzz::text_of(data, size));
  if (!value) return 0;
  const auto config = vv::read_config(*value);
  if (config) (void)value->dump();
  return 0;
}

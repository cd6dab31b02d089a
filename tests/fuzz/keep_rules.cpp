// The clean-up's keep rules: lines of listed paths, an empty line, lines of exclude prefixes, an
// empty line, then the paths asked about. A listed path is always kept.
#include <string>
#include <vector>

#include "helpers/keep_rules.hpp"
#include "support/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::text_of(data, size);
  std::vector<std::vector<std::string_view>> sections(3);
  std::size_t section = 0;
  while (!rest.empty()) {
    const auto [line, after] = fuzz::split_line(rest);
    if (line.empty() && section < 2) {
      ++section;
    } else {
      sections[section].push_back(line);
    }
    rest = after;
  }
  vv::TextViewSet listed(sections[0].size());
  for (const auto text : sections[0]) listed.insert(text);
  std::vector<std::string> exclude(sections[1].begin(), sections[1].end());
  const vv::KeepRules rules(std::move(listed), std::move(exclude));
  for (const auto text : sections[0]) {
    if (!rules.keeps(text)) fuzz::finding("a listed path is not kept: " + std::string(text));
  }
  for (const auto text : sections[1]) {
    if (!rules.keeps(std::string(text) + "x")) fuzz::finding("an excluded prefix does not keep: " + std::string(text));
  }
  for (const auto text : sections[2]) (void)rules.keeps(text);
  return 0;
}

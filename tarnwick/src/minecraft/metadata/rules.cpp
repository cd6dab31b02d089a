/*
 * Decides whether a list of rules lets an entry apply on a platform.
 */
#include "minecraft/metadata/rules.hpp"

namespace tarnwick {

namespace {

bool os_fits(const std::optional<Os>& os, const Platform& platform) {
  if (!os) return true;
  if (os->name && os_name_text(*os->name) != platform.os_name) return false;
  if (os->arch && *os->arch != platform.arch) return false;
  return true;
}

}  // namespace

std::string_view os_name_text(OsName name) {
  for (const auto& variant : json::EnumSchema<OsName>::variants) {
    if (variant.value == name) return variant.text;
  }
  // Reached only for a value outside the enumerators, as each of those has a variant.
  return {};
}

bool arguments_rules_allow(const std::vector<Rule>& rules, const Platform& platform) {
  if (rules.empty()) return true;
  // With "allow" for every system followed by "disallow" for "windows", the result is false on
  // "windows" and true on "linux".
  bool allowed = false;
  for (const Rule& rule : rules) {
    if (os_fits(rule.os, platform)) allowed = rule.action == RuleAction::Allow;
  }
  return allowed;
}

bool rules_allow(const std::optional<std::vector<Rule>>& rules, const Platform& platform) {
  return !rules || arguments_rules_allow(*rules, platform);
}

}  // namespace tarnwick

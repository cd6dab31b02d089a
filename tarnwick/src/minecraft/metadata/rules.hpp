#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform.hpp"
#include "util/json/codec.hpp"

namespace tarnwick {

enum class RuleAction { Allow, Disallow };

enum class OsName { Linux, Osx, OsxArm64, Windows, LinuxArm64, LinuxArm32 };

// The system a rule concerns; an absent part fits every system.
struct Os {
  std::optional<OsName> name;
  std::optional<std::string> arch;
  bool operator==(const Os&) const = default;
};

// Launcher features a rule may ask for; kept and written back, never evaluated.
struct Features {
  std::optional<bool> is_demo_user;
  std::optional<bool> has_custom_resolution;
  std::optional<bool> has_quick_plays_support;
  std::optional<bool> is_quick_play_singleplayer;
  std::optional<bool> is_quick_play_multiplayer;
  std::optional<bool> is_quick_play_realms;
  bool operator==(const Features&) const = default;
};

struct Rule {
  RuleAction action = RuleAction::Allow;
  std::optional<Os> os;
  std::optional<Features> features;
  bool operator==(const Rule&) const = default;
};

// The rule's OS name as the documents spell it ("windows", "osx-arm64", ...).
std::string_view os_name_text(OsName name);

// Whether an entry with this rule list applies on `platform`. An empty list allows; otherwise
// the last rule whose `os` fits the platform decides, and a list where none fits does not allow.
// `features` take no part.
bool arguments_rules_allow(const std::vector<Rule>& rules, const Platform& platform = Platform::host());
// The same for a library's optional list: no list allows.
bool rules_allow(const std::optional<std::vector<Rule>>& rules, const Platform& platform = Platform::host());

}  // namespace tarnwick

namespace tarnwick::json {

template <>
struct EnumSchema<RuleAction> {
  static constexpr std::array<EnumVariant<RuleAction>, 2> variants{{
      {"allow", RuleAction::Allow},
      {"disallow", RuleAction::Disallow},
  }};
};

template <>
struct EnumSchema<OsName> {
  static constexpr std::array<EnumVariant<OsName>, 6> variants{{
      {"linux", OsName::Linux},
      {"osx", OsName::Osx},
      {"osx-arm64", OsName::OsxArm64},
      {"windows", OsName::Windows},
      {"linux-arm64", OsName::LinuxArm64},
      {"linux-arm32", OsName::LinuxArm32},
  }};
};

template <>
struct RecordSchema<Os> {
  static constexpr std::string_view name = "Os";
  static constexpr auto fields = std::tuple{
      optional("name", &Os::name),
      optional("arch", &Os::arch),
  };
};

template <>
struct RecordSchema<Features> {
  static constexpr std::string_view name = "Features";
  static constexpr auto fields = std::tuple{
      optional("isDemoUser", &Features::is_demo_user, Absent::Null),
      optional("hasCustomResolution", &Features::has_custom_resolution, Absent::Null),
      optional("hasQuickPlaysSupport", &Features::has_quick_plays_support, Absent::Null),
      optional("isQuickPlaySingleplayer", &Features::is_quick_play_singleplayer, Absent::Null),
      optional("isQuickPlayMultiplayer", &Features::is_quick_play_multiplayer, Absent::Null),
      optional("isQuickPlayRealms", &Features::is_quick_play_realms, Absent::Null),
  };
};

template <>
struct RecordSchema<Rule> {
  static constexpr std::string_view name = "Rule";
  static constexpr auto fields = std::tuple{
      required("action", &Rule::action),
      optional("os", &Rule::os),
      optional("features", &Rule::features),
  };
};

}  // namespace tarnwick::json

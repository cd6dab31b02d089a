#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "minecraft/metadata/rules.hpp"
#include "util/json/codec.hpp"

namespace tarnwick {

// The argument text of a conditional entry: one string or a list of strings.
struct Value : std::variant<std::string, std::vector<std::string>> {
  using Alternatives = std::variant<std::string, std::vector<std::string>>;
  using Alternatives::Alternatives;
  bool operator==(const Value&) const = default;
};

// A conditional argument entry: its value applies when its rules allow.
struct Class {
  std::vector<Rule> rules;
  Value value;
  bool operator==(const Class&) const = default;
};

// One entry of an argument list: a conditional entry or a plain string (placeholders kept).
struct Element : std::variant<Class, std::string> {
  using Alternatives = std::variant<Class, std::string>;
  using Alternatives::Alternatives;
  bool operator==(const Element&) const = default;
};

// The version document's argument templates.
struct Arguments {
  std::vector<Element> game;
  std::vector<Element> jvm;
  bool operator==(const Arguments&) const = default;
};

// The argument block of a mod loader profile: the entries it adds; read only.
struct ProfileArguments {
  std::optional<std::vector<Element>> game;
  std::optional<std::vector<Element>> jvm;
  bool operator==(const ProfileArguments&) const = default;
};

}  // namespace tarnwick

namespace tarnwick::json {

template <>
struct UntaggedSchema<Value> {
  static constexpr std::string_view name = "Value";
};

template <>
struct RecordSchema<Class> {
  static constexpr std::string_view name = "Class";
  static constexpr auto fields = std::tuple{
      required("rules", &Class::rules),
      required("value", &Class::value),
  };
};

template <>
struct UntaggedSchema<Element> {
  static constexpr std::string_view name = "Element";
};

template <>
struct RecordSchema<Arguments> {
  static constexpr std::string_view name = "Arguments";
  static constexpr auto fields = std::tuple{
      required("game", &Arguments::game),
      required("jvm", &Arguments::jvm),
  };
};

template <>
struct RecordSchema<ProfileArguments> {
  static constexpr std::string_view name = "Arguments";
  static constexpr auto fields = std::tuple{
      optional("game", &ProfileArguments::game),
      optional("jvm", &ProfileArguments::jvm),
  };
};

}  // namespace tarnwick::json

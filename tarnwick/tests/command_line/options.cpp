/*
 * Turns command-line words into typed settings by way of a table of options. `parse` splits each
 * word into name and value, looks the name up in the table and passes the value to `store`, which
 * picks the conversion from the type held in the option's target. Results go straight into the
 * caller's variables, so when a later word is refused, those already read keep their new values.
 * `usage` and the "needs" message take the value's name from the same helper, so both show the
 * same word.
 */
#include "command_line/options.hpp"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace tarnwick::command_line {
namespace {

// Merges several lambdas into one visitor by inheriting their call operators. A lambda for an
// exact type wins over a generic one, which lets `bool*` have its own case beside the one for
// numbers.
template <class... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};

std::string refusal(const Option& option, std::string_view value, std::string_view reason = {}) {
  std::string line = "bad value for " + std::string(option.name) + ": " + std::string(value);
  if (!reason.empty()) line += " (" + std::string(reason) + ")";
  return line;
}

template <class Number>
std::string range_text() {
  return "a whole number from " + std::to_string(std::numeric_limits<Number>::min()) + " to " +
         std::to_string(std::numeric_limits<Number>::max());
}

// The target's type alone makes an option a flag; the other fields play no part.
bool is_flag(const Option& option) { return std::holds_alternative<bool*>(option.target); }

// A name given in the table wins, otherwise the target's type supplies one. The `auto*` case
// catches the integer pointers that the cases above it leave over.
std::string_view value_name(const Option& option) {
  if (!option.value.empty()) return option.value;
  return std::visit(Overloaded{
                        [](std::string*) { return "TEXT"; },
                        [](std::optional<std::string>*) { return "TEXT"; },
                        [](const std::function<bool(const std::string&)>&) { return "VALUE"; },
                        [](bool*) { return ""; },
                        [](auto*) { return "N"; },
                    },
                    option.target);
}

// Names must match exactly, case included. The result points into the caller's table, which lets
// `parse` recognise an option by its address.
const Option* find(std::span<const Option> options, std::string_view name) {
  const auto found = std::ranges::find(options, name, &Option::name);
  return found == options.end() ? nullptr : &*found;
}

}  // namespace

// The returned target holds a reference, so `text` must outlive it. An empty value is refused
// before the assignment and leaves `text` as it was.
Target non_empty(std::string& text) {
  return [&text](const std::string& value) {
    if (value.empty()) return false;
    text = value;
    return true;
  };
}

std::expected<void, std::string> store(const Option& option, std::string_view value) {
  return std::visit(
      Overloaded{
          [&](bool* flag) -> std::expected<void, std::string> {
            // A flag given by its bare name arrives here with an empty value.
            if (!value.empty()) {
              return std::unexpected(std::string(option.name) + " takes no value");
            }
            *flag = true;
            return {};
          },
          [&](std::string* text) -> std::expected<void, std::string> {
            *text = value;
            return {};
          },
          [&](std::optional<std::string>* text) -> std::expected<void, std::string> {
            *text = std::string(value);
            return {};
          },
          [&](const std::function<bool(const std::string&)>& read)
              -> std::expected<void, std::string> {
            if (!read(std::string(value))) return std::unexpected(refusal(option, value));
            return {};
          },
          [&]<std::integral Number>(Number* number) -> std::expected<void, std::string> {
            // `read_number` writes on success only, so a refused number keeps the old one.
            if (!read_number(value, *number)) {
              return std::unexpected(refusal(option, value, range_text<Number>()));
            }
            return {};
          },
      },
      option.target);
}

std::expected<void, std::string> parse(std::span<const Option> options,
                                       std::span<const char* const> arguments) {
  std::vector<const Option*> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view name = arguments[i];
    std::optional<std::string_view> value;
    // Splits at the first "=" so that the value may hold more: "--name=a=b" gives "--name" and
    // "a=b".
    if (const auto equals = name.find('='); equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const Option* option = find(options, name);
    if (!option) return std::unexpected("unknown option " + std::string(name));
    if (is_flag(*option)) {
      // Tests for presence, not content: "--wait=" has an empty value and is refused here,
      // although `store` would accept it.
      if (value) return std::unexpected(std::string(name) + " takes no value");
      value = "";
    } else if (!value) {
      if (i + 1 == arguments.size()) {
        return std::unexpected(std::string(name) + " needs " + std::string(value_name(*option)));
      }
      // The next word is the value whatever it looks like, so "--name --wait" stores "--wait" as
      // text. Advancing `i` keeps it from being read as an option again.
      value = arguments[++i];
    }
    if (auto stored = store(*option, *value); !stored) return stored;
    given.push_back(option);
  }
  for (const Option& option : options) {
    // Checked after all words are read, so a required option may stand anywhere.
    if (option.required && std::ranges::find(given, &option) == given.end()) {
      return std::unexpected(std::string(option.name) + " is required");
    }
  }
  return {};
}

std::expected<void, std::string> parse(std::span<const Option> options, int argc,
                                       const char* const* argv) {
  // Without this, an `argc` of 0 would make the count below -1 and, once cast, a huge size.
  if (argc < 1) return parse(options, std::span<const char* const>{});
  return parse(options, std::span(argv + 1, static_cast<std::size_t>(argc - 1)));
}

std::string usage(std::string_view program, std::span<const Option> options) {
  std::string text = "usage: " + std::string(program);
  for (const Option& option : options) {
    std::string shown(option.name);
    if (!is_flag(option)) shown += " " + std::string(value_name(option));
    // Brackets mark the options that may be left out.
    text += option.required ? " " + shown : " [" + shown + "]";
  }
  text += '\n';
  for (const Option& option : options) {
    if (!option.help.empty()) {
      text += "  " + std::string(option.name) + "  " + std::string(option.help) + '\n';
    }
  }
  return text;
}

}  // namespace tarnwick::command_line

#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

// The command-line options of the tools and benches, read from one table per program.
namespace tarnwick::command_line {

// Where an option's value goes; the target's type is the option's kind.
using Target = std::variant<bool*,                        // a flag: its name alone sets it
                            std::string*,                 // any text, the empty one too
                            std::optional<std::string>*,  // any text, the empty one too
                            int*, long*, unsigned*,       // a whole number in the type's range
                            std::uint64_t*,               // the same
                            std::function<bool(const std::string&)>>;  // read by the program;
                                                                       // false refuses the value

// One option: "--name VALUE" or "--name=VALUE", a flag "--name" alone.
struct Option {
  std::string_view name;  // with its dashes: "--rounds"
  Target target;
  std::string_view value = {};  // the value's name in the usage text ("N", "URL"); none for a flag
  std::string_view help = {};   // what the option does, one line of the usage text
  bool required = false;        // a command line without it is refused
};

// A target for text that may not be empty.
Target non_empty(std::string& text);

// Reads `text` whole as a decimal number in the range of `Number`: digits, with a leading "-"
// only for a signed type; no space, sign or other character besides. False leaves `number` as
// it was.
template <std::integral Number>
bool read_number(std::string_view text, Number& number) {
  Number read{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return false;
  number = read;
  return true;
}

// Reads `value` into the option's target. A value that does not read is refused with a line
// that names the option, the value and, for a number, the range it must be in:
// "bad value for --rounds: 5x (a whole number from 0 to 4294967295)".
std::expected<void, std::string> store(const Option& option, std::string_view value);

// Reads `arguments` (without the program's name) against `options`, each in turn, the last of
// a repeated option winning. The first unknown option, missing value, value given to a flag,
// refused value or missing required option ends it with a line that says which.
std::expected<void, std::string> parse(std::span<const Option> options,
                                       std::span<const char* const> arguments);

// `parse` of a program's `main` arguments.
std::expected<void, std::string> parse(std::span<const Option> options, int argc,
                                       const char* const* argv);

// "usage: PROGRAM --name VALUE [--flag] ...", then a line for each option with help text.
std::string usage(std::string_view program, std::span<const Option> options);

// The exit status of a program whose command line was refused.
inline constexpr int kUsageError = 2;

}  // namespace tarnwick::command_line

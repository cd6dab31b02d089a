#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "command_line/options.hpp"

namespace bench {

// Reads an argument of the form --name=N into the option it names; false when none matches. A
// value that does not read whole as a number ends the program with the reason and the usage
// error's status.
inline bool read_number_option(std::string_view arg,
                               std::initializer_list<std::pair<std::string_view, long*>> options) {
  for (const auto& [name, value] : options) {
    if (!arg.starts_with(name)) continue;
    std::string_view option_name = name;
    if (option_name.ends_with('=')) option_name.remove_suffix(1);
    const tarnwick::command_line::Option option{.name = option_name, .target = value};
    if (auto stored = tarnwick::command_line::store(option, arg.substr(name.size())); !stored) {
      std::fprintf(stderr, "%s\n", stored.error().c_str());
      std::exit(tarnwick::command_line::kUsageError);
    }
    return true;
  }
  return false;
}

}  // namespace bench

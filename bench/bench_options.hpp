#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace bench {

// Reads an argument of the form --name=N into the option it names; false when none matches.
inline bool read_number_option(std::string_view arg,
                               std::initializer_list<std::pair<std::string_view, long*>> options) {
  for (const auto& [name, value] : options) {
    if (arg.starts_with(name)) {
      *value = std::strtol(arg.substr(name.size()).data(), nullptr, 10);
      return true;
    }
  }
  return false;
}

}  // namespace bench

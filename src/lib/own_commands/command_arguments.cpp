/*
 * Joins a command name, a key and a reason into the texts that refuse bad arguments.
 */
#include "lib/own_commands/command_arguments.hpp"

namespace vv {

std::string missing_argument_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

// Key `cfg`, command `launch` and reason R give "invalid args `cfg` for command `launch`: R".
std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

}  // namespace vv

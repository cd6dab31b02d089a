#pragma once

#include <string>
#include <string_view>

#include "error.hpp"

namespace tarnwick {

// The repository path of a maven coordinate "group:artifact:version[:classifier]", each of the
// last used part optionally followed by "@extension" (default "jar"), e.g.
// net.fabricmc:fabric-loader:0.16.10 -> net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar.
// Parts after the fourth are ignored. `Parse` for fewer than three parts.
Result<std::string> maven_path_of(std::string_view coordinate);

}  // namespace tarnwick

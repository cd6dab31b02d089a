#pragma once

#include <string>
#include <vector>

namespace vv {

// The updater plugin's settings in the application context.
struct UpdaterConfig {
  std::vector<std::string> endpoints;  // update documents, tried in order
  std::string pubkey;                  // minisign public key file, Base64
};

}  // namespace vv

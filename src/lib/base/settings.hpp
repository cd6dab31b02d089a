#pragma once

#include <string>

namespace vv {

// Addresses and keys fixed when the program is built (see the configure option
// VOVIVEREVU_SETTINGS); every default is the real public value.
struct Settings {
  std::string launcher_url;         // launcher server base, ends in "/www"
  std::string api_url;              // website API base, ends in "/api"
  std::string maker_host;           // the maker's site; its sub-domains are in the fetch scope
  std::string product_host;         // the product site (host of api_url); it and its sub-domains too
  std::string updater_public_key;   // minisign public key file, Base64 (152 characters)
  std::string discord_client_id;
  std::string version_manifest_url;
  std::string java_runtime_index_url;
  std::string assets_base;
  std::string fabric_base;
  std::string quilt_base;
  std::string forge_maven;
  std::string neoforge_maven;
  bool allow_http_loopback = false;  // test builds: http://127.0.0.1:PORT addresses pass too
};

const Settings& compiled_settings();

}  // namespace vv

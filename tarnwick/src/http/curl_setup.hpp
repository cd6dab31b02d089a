#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <curl/curl.h>

namespace tarnwick::http {

// What every transfer of the program shares, the engine's and the page's alike.
struct ConnectionSettings {
  std::chrono::milliseconds connect_timeout{30'000};
  // Unset: the environment's proxy variables decide; empty: no proxy; otherwise the proxy's URL.
  std::optional<std::string> proxy;
  // Certificates (PEM) trusted instead of the system's; empty: the system's.
  std::string ca_file;
};

// libcurl's global set-up, done once for the program before its first handle.
void init_curl();

// Sets up `easy` with the settings above: http and https only, TLS verified (peer and name), no
// signals, the connection's time limit and the proxy.
void set_up_transfer(CURL* easy, const ConnectionSettings& settings);

// The absolute address of a `Location` value received in answer to `base`; nullopt when either
// does not parse. Schemes libcurl does not fetch are kept, so that they can be refused by name.
std::optional<std::string> resolve_location(const std::string& base, const std::string& location);

}  // namespace tarnwick::http

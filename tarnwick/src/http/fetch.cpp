/*
 * Sends one GET through the caller's client and checks the final status before reading the body,
 * so an error page is never returned as data.
 */
#include "http/fetch.hpp"

#include "http/status_text.hpp"

namespace tarnwick::http {

Result<std::string> fetch_bytes(std::string_view url, Client& client, std::stop_token stop) {
  auto response = client.get(url, std::move(stop));
  if (!response) return fail_with(std::move(response.error()));
  const long status = response->head().status;
  if (status < 200 || status > 299) {
    return fail_with(TarnwickError::download(status_text(status)).with_source(std::string(url)));
  }
  return response->read_all();
}

}  // namespace tarnwick::http

#pragma once

#include <string_view>
#include <vector>

#include "lib/json.hpp"
#include "lib/permissions/url_pattern.hpp"

namespace vv {

// The address part of a command's scope: the "url" patterns of its allow and deny entries. An
// address is admitted when it parses, matches an allowed pattern and no denied one; an empty
// allow list admits nothing.
class AddressScope {
 public:
  AddressScope() = default;
  // Entries are objects {"url": pattern}; other entries and unreadable patterns are passed over.
  AddressScope(const std::vector<Json>& allow, const std::vector<Json>& deny);

  bool admits(std::string_view address) const;
  bool admits(const Address& address) const;

 private:
  std::vector<UrlPattern> allow_;
  std::vector<UrlPattern> deny_;
};

}  // namespace vv

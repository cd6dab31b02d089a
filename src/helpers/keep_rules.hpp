#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "helpers/text_view_set.hpp"

namespace vv {

// Which files found in the profile folder the clean-up of a synchronisation keeps. Each test
// takes the same time whatever the number of listed files and exclude prefixes.
class KeepRules {
 public:
  // `listed`: the listed paths that stay in the profile folder, "/" between their components,
  // whose texts outlive the rules; `exclude`: the request's exclude prefixes, "/" between their
  // components.
  KeepRules(TextViewSet listed, std::vector<std::string> exclude);

  // Whether the file at `relative` (below the profile folder, "/" between its components) stays:
  // it is listed; or it begins with an exclude prefix (a plain text prefix: "config" also keeps
  // "configs/a"); or it is an ".ignored" file under mods; or it is the player's own, which the
  // launcher server never serves: the worlds under saves/, screenshots/, options.txt and
  // servers.dat.
  bool keeps(std::string_view relative) const;

 private:
  TextViewSet listed_;
  // Sorted, none a prefix of another: the only one that can begin a path is the greatest one
  // not after it.
  std::vector<std::string> prefixes_;
};

}  // namespace vv

#include "lib/single_instance.hpp"

namespace vv {

// Every start runs on its own until the single-instance lock is in place.
bool hand_over_to_running_instance(const std::vector<std::string>&) { return false; }
void serve_later_starts(App&) {}

}  // namespace vv

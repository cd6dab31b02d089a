/*
 * Claims no invocation: every call is left untouched.
 */
#include "lib/dispatch_command.hpp"

namespace vv {

bool dispatch_command(Invocation&, App&) { return false; }

}  // namespace vv

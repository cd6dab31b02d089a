#pragma once

#include "lib/shell/platform.hpp"

namespace vv {

// The Linux layer: the GTK 3 and WebKitGTK shell, the desktop through GIO and the Secret
// Service as the credential store.
Platform linux_platform();

}  // namespace vv

#pragma once

namespace tarnwick::testing {

// A listening TCP socket on 127.0.0.1, on a port the system picks, written to `port`; throws
// when there is none.
int listen_on_loopback(int& port);

}  // namespace tarnwick::testing

#include "lib/shell/linux/heap_policy.hpp"
#include "lib/shell/linux/linux_platform.hpp"
#include "lib/startup/startup.hpp"

// The program: start-up with the Linux desktop layer.
int main(int argc, char** argv) {
  vv::give_freed_memory_back();
  vv::run(argc, argv, vv::linux_platform());
}

#include "lib/shell/gtk/run_shell.hpp"
#include "lib/startup/startup.hpp"

// The program: start-up with the Linux desktop shell.
int main(int argc, char** argv) { vv::run(argc, argv, &vv::run_shell); }

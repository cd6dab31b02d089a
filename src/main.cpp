#include "lib/startup/startup.hpp"

int main(int argc, char** argv) { vv::run(argc, argv); }

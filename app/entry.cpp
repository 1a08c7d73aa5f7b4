// The executable: the runner around the program.
#include "platform/platform.h"
#include "platform/runner.h"

int main(int argc, char** argv) { return pf::run_main(argc, argv, talo::main); }

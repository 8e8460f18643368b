// vodudoduz: the operator's program.
#include "app/shell/startup.h"

int main(int argc, char** argv) { return vz::run_program(argc, argv); }

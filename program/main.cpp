// vodudoduz: the operator's program.
#include "app/shell/startup.h"
#include "program/wiring/wiring.h"

int main(int argc, char** argv) { return vz::run_program(argc, argv, &vz::wire_program); }

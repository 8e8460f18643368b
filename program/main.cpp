// vodudoduz: the operator's program.
#include "app/shell/startup.h"
#include "program/wiring/wiring.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build's leak check skips what is glibc's own: it builds the composite locale
// name with argz when one category differs from the others (the program keeps numbers in the
// C locale under a comma locale) and does not free the name it replaces.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }
#endif

int main(int argc, char** argv) { return vz::run_program(argc, argv, &vz::wire_program); }

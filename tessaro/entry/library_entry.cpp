// Load and unload hooks of the shared library.
#include "tessaro/core/library.h"

__attribute__((constructor)) static void tessaro_on_load() { tessaro::library_init(); }
__attribute__((destructor)) static void tessaro_on_unload() { tessaro::library_unload(); }

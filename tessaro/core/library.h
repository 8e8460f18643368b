// Library-wide frame: load-time initialisation in its fixed order, the unload, and the
// one re-entrant lock that serialises requests and port handling.
#pragma once

#include <mutex>

namespace tessaro {

// Lock order, outermost first: transaction_lock, the traffic log lock, a port item's
// outgoing-bytes lock or a UDP receive lock, the USB trace lock. A holder of an inner
// lock never waits for an outer one.
std::recursive_mutex& transaction_lock();

// Runs the modules' initialisation once, in the library's fixed order. The shared
// library calls it at load time; test programs that link the archive call it themselves.
void library_init();
// Finalisation in reverse order (trace flush, stream threads). Safe to call twice.
void library_unload();
bool library_initialised();

}  // namespace tessaro

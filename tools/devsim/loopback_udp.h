// The simulator's UDP sockets listen on loopback only.
#pragma once

#include <cstdint>
#include <string>

namespace devsim {

// A UDP socket bound to 127.0.0.1:port (0: the system chooses), its port in bound; -1 on
// failure, with the step that failed and the system's reason in error.
int open_loopback_udp(uint16_t port, uint16_t& bound, std::string* error);

}  // namespace devsim

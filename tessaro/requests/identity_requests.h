// Identity, state and telemetry requests (the exports are declared in tessaro.h).
#pragma once

#include <cstdint>

#include "tessaro.h"

namespace tessaro {

// The short version read (register 0xFE00): firmware version, build, device type and
// hardware codes, up to 6 tries 10 ms apart. Decodes even after a failure; ok tells.
void short_version_request(uint8_t address, versions_and_id* record, uint8_t* ok);

// How often a version read of the unit on the port turned the inverse-system flag off.
uint32_t inverse_system_cleared_count();

}  // namespace tessaro

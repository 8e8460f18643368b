// The UWB distance calibration command: a beacon learns the true distance to a reference
// beacon. It goes as misc command 16 through the unit on the main port.
#pragma once

#include <array>
#include <cstdint>

#include "diagnostics/uwbcal/uwbcal_links.h"

namespace vz {

class trobot_vodudoduz_parameters;

using distance_calibration_payload = std::array<uint8_t, 41>;

// Byte 0 the device, byte 1 the reference, bytes 2..5 the distance in millimetres
// (rounded, signed little-endian), the rest zero.
distance_calibration_payload pack_distance_calibration(int32_t address, int32_t reference, double metres);

// Sends through the unit on the main port; false (nothing sent, nothing said) unless the
// port is open, the modem's version known and the unit ready.
bool send_distance_calibration(trobot_vodudoduz_parameters& device0, int32_t address, int32_t reference,
                               double metres);

}  // namespace vz

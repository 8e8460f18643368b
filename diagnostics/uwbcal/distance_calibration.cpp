/*
 * Packs a beacon's true distance into a fixed 41-byte payload and sends it as a misc command
 * through the given unit, returning the sender's result.
 */
#include "diagnostics/uwbcal/distance_calibration.h"

#include <cmath>

#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "wire/misc_commands.h"

namespace vz {

distance_calibration_payload pack_distance_calibration(int32_t address, int32_t reference, double metres) {
  distance_calibration_payload p{};
  p[0] = uint8_t(address);
  p[1] = uint8_t(reference);
  // The box allows 0.1 to 100 m; a wild value saturates rather than wrapping.
  const double mm = std::round(metres * 1000.0);
  // The limits are tested on the double, since converting an out-of-range double to int32_t is
  // undefined.
  const int32_t v = mm >= 2147483647.0 ? INT32_MAX : mm <= -2147483648.0 ? INT32_MIN : int32_t(mm);
  const uint32_t u = uint32_t(v);
  // Low byte first: 1.5 m is 1500 mm, 0x05DC, so bytes 2 to 5 are DC 05 00 00.
  for (int i = 0; i < 4; ++i) p[size_t(2 + i)] = uint8_t(u >> (8 * i));
  return p;
}

bool send_distance_calibration(trobot_vodudoduz_parameters& device0, int32_t address, int32_t reference,
                               double metres) {
  const distance_calibration_payload p = pack_distance_calibration(address, reference, metres);
  return send_misc_command(device0, tessaro::protocol::misc::kUwbCalibration, p.data(), p.size(), 0);
}

}  // namespace vz

// The modem's radio request and failure counters of a device, which ride in the
// routed-device block (the modem's copy asked along with a short telemetry read, or a
// read of the block itself). Every answer that carries them comes through here, so the
// device record and the radio statistics window hear the same numbers.
#pragma once

#include <cstdint>

#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;

// The two counters of a routed-device block.
inline uint32_t routed_request_counter(const routed_device_params& p) { return p.word6; }
inline uint32_t routed_fail_counter(const routed_device_params& p) { return p.word8; }

// RSSI handed on when the device's RSSI row holds nothing.
constexpr int32_t kNoRssi = -250;

// The counters of the block reach the radio statistics window with the device's radio
// address, RSSI and RSSI-to rows; with note_in_record (the telemetry's copy) the record
// keeps them too, which may restart its back-off.
void take_routed_counters(trobot_vodudoduz_parameters& device, const routed_device_params& block,
                          bool note_in_record);

}  // namespace vz

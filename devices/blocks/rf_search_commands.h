// The two ways the device search moves the modem on the main port off the network's
// working radio settings for a while: a temporary radio profile (the general profile a
// scan file was loaded into), or a frequency offset the modem steps through on its own.
// Neither touches the modem's standing profile; the modem returns to it by itself.
#pragma once

#include <cstdint>

#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;

// Logs the temporary profile in the radio change log, then sends it (misc command 49).
// False when nothing was sent (port closed, modem version unknown, device not confirmed).
bool send_temporary_scan_profile(trobot_vodudoduz_parameters& modem);

// The frequency-offset step as the library sends it: the searched address, the offset
// in steps (-127 .. 127), the dwell time in ms and the flag.
radio_scan_freq rf_scan_record(uint8_t searched_address, int32_t offset, uint8_t flag, uint32_t dwell_ms);

// Queues the step on device 0, only while the port is open, the modem's version known and
// the device a modem; false otherwise.
bool send_rf_scan_command(trobot_vodudoduz_parameters& device0, uint8_t searched_address, int32_t offset,
                          uint8_t flag, uint32_t dwell_ms);

}  // namespace vz

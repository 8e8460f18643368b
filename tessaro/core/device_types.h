// Classification of the one-byte device-type codes that every device reports.
#pragma once

#include <cstdint>

namespace tessaro {

// The inverse-system flag moves codes 32 and 41 from the beacons to the mobile beacons
// and enables the TDMA classification.
void set_inverse_system(bool on);
bool inverse_system();

bool type_is_robot(uint8_t code);
bool type_is_beacon(uint8_t code);
bool type_is_rovik(uint8_t code);
bool type_is_tx_only(uint8_t code);
bool type_is_modem(uint8_t code);
bool type_is_hubrex(uint8_t code);
int32_t tdma_type(uint8_t code);

// Library-internal: the transmit-only variant 37 alone, and the devices whose ultrasound
// settings carry a channel pair (36 only in its sub-variant 1).
bool type_is_tx_only_37(uint8_t code);
bool type_has_channel_pair(uint8_t code, uint8_t sub_variant);

}  // namespace tessaro

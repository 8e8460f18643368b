// Ultrasound signal dumps (the exports are declared in tessaro.h).
#pragma once

#include <cstddef>
#include <cstdint>

struct ultrasound_rcv_data;

namespace tessaro {

// The signal header's fields from `length` bytes (bytes past it read as zero): the legacy
// layout always, the newer layout's window groups only when asked (the auto-gain test
// leaves them alone).
void decode_signal_header(const uint8_t* header, size_t length, ultrasound_rcv_data* d, bool with_windows);

// Receiver codes and the slots of the receiver dump registers: codes 0 to 3 keep
// their number, 4 is slot 8, 5 to 8 are slots 4 to 7; anything else is 9.
uint8_t receiver_code_to_slot(uint8_t code);
uint8_t receiver_slot_to_code(uint8_t slot);

}  // namespace tessaro

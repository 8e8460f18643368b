// The operator's address changes from the map window's device menu: a device's own
// address, and the address of a second unit answering on an address already taken, which
// only device 0 can reach (by the unit's short CPU id). GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "devices/blocks/identification.h"

namespace vz {

class trobot_vodudoduz_parameters;

// The shell's integer box: opened 2 pixels right of and below the mouse pointer; confirmed
// runs with the entered value when the operator confirms, never on cancel.
class integer_input_box {
 public:
  virtual ~integer_input_box() = default;
  virtual void ask_int(const std::string& caption, int32_t value, int32_t min, int32_t max,
                       std::function<void(int32_t)> confirmed) = 0;
};
// The stand-in the link starts with opens nothing (nothing is ever confirmed).
integer_input_box*& integer_input_box_link();

// "Enter new address for device n<address>" (with ", CPU ID: " and the CPU-id row's text
// when asked), 1..254 from the current address; a confirmed entry becomes the address row
// and the main radio block is written as from the dialog.
void change_address_dialog(trobot_vodudoduz_parameters& d, bool with_cpu_id);
// The same box for the unit with this short CPU id on the record's address; a confirmed
// entry goes to device 0 as the CPU-gated address change.
void change_duplicate_address_dialog(trobot_vodudoduz_parameters& d, const short_cpu_id& unit);
// The CPU-gated address change (misc command 51) through device 0 for the unit with this
// short CPU id, with its radio-change log line; nothing when the address stays.
bool send_cpu_gated_address_change(trobot_vodudoduz_parameters& device0, uint8_t address, const short_cpu_id& unit,
                                   uint8_t new_address);
// The same command sent at once (direct mode) for a kind of command: 1 an address change to
// `parameter`, 2 sleep of the one unit on a shared address; only the unit on `address`
// whose short CPU id matches acts. The radio-change log gets its line first.
constexpr uint8_t kCpuGatedAddressChange = 1;
constexpr uint8_t kCpuGatedSleep = 2;
bool send_cpu_gated_command(trobot_vodudoduz_parameters& device0, uint8_t address, const short_cpu_id& unit,
                            uint8_t kind, uint8_t parameter);

}  // namespace vz

// The control block ("general settings") of every device: subsystems, profiles and
// channel, serial output, NMEA, streaming switches, pins, IMU output, sleep and restart.
// Several bytes mean one thing for modems (and tarnex modems) and another for beacons
// and mobile beacons. GUI thread only.
#pragma once

#include <vector>

#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;
class tvodudoduz_parameter;
struct tdevice_rows;

struct control_layout {
  bool modem = false;       // a modem or tarnex modem
  bool plain_modem = false; // a modem (the library's modem predicate)
  bool modem_hw32 = false;  // type 48
  bool lumetor_4 = false;
  bool second_radio = false;  // the device has a second (stream) radio block
};
control_layout control_layout_of(const trobot_vodudoduz_parameters& d);

// The channel byte goes to the record (it is no row of its own).
void control_record_to_rows(const control_parameters& r, const control_layout& layout, tdevice_rows& rows,
                            uint8_t& channel);
control_parameters control_rows_to_record(const tdevice_rows& rows, const control_layout& layout, uint8_t channel);
// "Output mode" from the IMU output byte: 0 none selected, 1 bit 7 clear, 2 bit 7 set.
int32_t imu_output_mode(uint8_t byte17);

std::vector<tvodudoduz_parameter*> control_block_rows(const tdevice_rows& rows);

bool read_control_params(trobot_vodudoduz_parameters& d);
bool write_control_params(trobot_vodudoduz_parameters& d);
void apply_control_answer(trobot_vodudoduz_parameters& d, const control_parameters& r);
void apply_control_write_answer(trobot_vodudoduz_parameters& d, bool ok);
bool control_rows_changed(const trobot_vodudoduz_parameters& d);

}  // namespace vz

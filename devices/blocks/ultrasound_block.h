// The ultrasound block of a beacon or mobile beacon and the UWB block of a UWB unit:
// the record into the rows on an answer, the rows into the record on a write, the
// block's size variant and the sensor-mode switch. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;
class tvodudoduz_parameter;
struct tdevice_rows;

// What decides the block's layout for one device.
struct ultrasound_layout {
  bool new_family = false;  // the newer beacon family's meaning of the shared bytes
  bool tdma = false;        // the device type has a TDMA type: its slot byte is read
  bool tx_only = false;     // a transmit-only beacon (types 36, 37)
};
ultrasound_layout ultrasound_layout_of(const trobot_vodudoduz_parameters& d);

// The sensors, their mode and the channel mask that travel in the block.
struct ultrasound_sensors {
  uint8_t on[15]{};  // entries 1..14
  int32_t mode = 0;  // 0..7
  uint8_t channel_mask = 0;
};

// Sensor mode <-> the 3-bit code the block carries.
int32_t sensor_mode_of_code(uint8_t code);
uint8_t sensor_code_of_mode(int32_t mode);

void ultrasound_record_to_rows(const ultrasound_parameters& r, const ultrasound_layout& layout, tdevice_rows& rows,
                               ultrasound_sensors& sensors);
ultrasound_parameters ultrasound_rows_to_record(const tdevice_rows& rows, const ultrasound_layout& layout,
                                                const ultrasound_sensors& sensors);

void uwb_record_to_rows(const uwb_parameters& r, tdevice_rows& rows);
uwb_parameters uwb_rows_to_record(const tdevice_rows& rows);

// The rows whose waiting write asks for the ultrasound (or UWB) block.
std::vector<const tvodudoduz_parameter*> ultrasound_block_rows(const tdevice_rows& rows);
std::vector<const tvodudoduz_parameter*> uwb_block_rows(const tdevice_rows& rows);

// 0 (32 registers), 1 (46) or 2 (56), from the device and device 0 (the modem).
uint8_t ultrasound_block_variant(const trobot_vodudoduz_parameters& d, const trobot_vodudoduz_parameters* modem);

// ---- The record's operations on the block ----
bool read_ultrasound_params(trobot_vodudoduz_parameters& d);
bool write_ultrasound_params(trobot_vodudoduz_parameters& d);
bool write_uwb_params(trobot_vodudoduz_parameters& d);
void apply_ultrasound_answer(trobot_vodudoduz_parameters& d, const ultrasound_parameters& r);
void apply_uwb_answer(trobot_vodudoduz_parameters& d, const uwb_parameters& r);
void apply_ultrasound_write_answer(trobot_vodudoduz_parameters& d, bool ok, bool uwb);
bool ultrasound_rows_changed(const trobot_vodudoduz_parameters& d);
void cycle_sensor_mode(trobot_vodudoduz_parameters& d, bool all_modes);

}  // namespace vz

// What a state-data answer changes in a device record: supply, temperature, RSSI (by the
// device's radio chip), device time, accelerations and compass, hardware and sensor
// flags, the settings-default mark, and the staleness of the state rows when the
// device's uptime stops moving. Two register layouts answer: the robot / mobile-beacon
// state data and the short beacon telemetry. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;

enum class state_layout : uint8_t { robot, short_telemetry };

// After this long without an uptime change the state rows show no data.
constexpr double kUptimeStaleSeconds = 30.0;

// The fields of the raw answer bytes that the answer reads, per layout.
struct state_fields {
  uint16_t supply_word = 0;
  uint16_t supply_current = 0;  // robot layout only
  int32_t temperature = 0;      // the signed byte + 23
  uint8_t rssi_raw = 0;
  uint32_t uptime = 0;
  int16_t accel[3]{};           // robot layout only
  int16_t compass[3]{};         // robot layout only
  bool accel_fail = false;
  bool gyro_fail = false;
  bool flag_c3 = false;
  bool settings_default = false;
  uint8_t reported_address = 0;  // robot layout
  uint8_t robot_state = 0;       // robot layout
  uint8_t no_rebuild = 0;        // robot layout
  uint16_t rate_value = 0;       // robot layout: the system rate in tenths of a hertz
  uint8_t draw_byte = 0;         // short layout
  bool network_a = false, network_b = false, flag_c = false;  // short layout
};
state_fields decode_state_fields(const uint8_t raw[36], state_layout layout);

// The supply voltage in millivolts as shown: scaled by 4 for the device types that report
// a quarter, a fixed 4000 for a kubrel-2 master beacon.
int32_t supply_millivolts(uint16_t supply_word, uint8_t type_code, uint8_t variant);

// A LIDARs unit's state: twelve 16-bit words of the raw bytes, each a 12-bit distance and
// a 4-bit status. The last unit's readings are kept program-wide.
struct lidar_reading {
  uint16_t distance = 0;
  uint8_t status = 0;
};
using lidar_readings = std::array<lidar_reading, 12>;
lidar_readings decode_lidar_readings(const uint8_t raw[36]);
const lidar_readings& last_lidar_readings();

// The good answer into the record and its rows; a failed one changes nothing here.
void apply_state_answer(trobot_vodudoduz_parameters& d, const robot_state_data& r, state_layout layout);
// Uptime unchanged: after kUptimeStaleSeconds the supply, temperature and RSSI rows are
// marked no data and the increase count restarts.
void state_staleness_check(trobot_vodudoduz_parameters& d);

}  // namespace vz

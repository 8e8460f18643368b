// A q58 robot's payload records as the robot sends them through the network's modem: its
// telemetry and movement status (with ten or twelve range sensors) and its motors log. The
// modem queues each record as a user payload of the robot; the workstation's next position
// read fetches it.
//
// The robot's own packing, written from the record layouts (little-endian fields after the
// 16-bit type code), not from the workstation's decoder.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace devsim {

class map_registers;

struct q58_telemetry {
  std::vector<uint16_t> sensors = std::vector<uint16_t>(10);  // 10 or 12 words: status << 12 | distance
  uint8_t flags_a = 0, status_code = 0;
  uint8_t voltage = 0;  // (V - 20) × 10
  int16_t current = 0;  // A × 100
  uint8_t capacity = 0;
  int16_t power = 0;
  int16_t left_speed = 0, right_speed = 0;  // mm/s
  int16_t left_path = 0, right_path = 0;    // m × 100 (ten sensors only)
  int8_t left_motor = 0, right_motor = 0;
  int16_t wanted_speed = 0;
  int16_t x = 0, y = 0;  // m × 100
  uint8_t flags_b = 0;
};

struct q58_status {
  std::vector<uint16_t> sensors = std::vector<uint16_t>(10);
  uint8_t flags_a = 0, status_code = 0;
  uint8_t path_index = 0, path_total = 0, flags_c = 0, obstacle = 0;
  uint8_t threshold = 0, distance = 0;  // m × 50
  int16_t deviation = 0;                // twelve sensors only
  int16_t x = 0, y = 0;                 // m × 100
};

// Whole records, type code first: 0x3001 / 0x3003 and 0x3002 / 0x3004 by the sensor count.
std::vector<uint8_t> q58_telemetry_record(const q58_telemetry& t);
std::vector<uint8_t> q58_status_record(const q58_status& s);
// 0x3005: the samples one after another, 8 bytes each.
std::vector<uint8_t> q58_motors_log_record(const std::vector<std::array<uint8_t, 8>>& samples);

// The modem (address 255) queues a record, q58 or any other, as a payload of the robot.
void send_robot_record(map_registers& map, uint8_t robot_address, const std::vector<uint8_t>& record);

}  // namespace devsim

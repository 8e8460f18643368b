/*
 * Packs a robot's readings into byte records and queues them on the map registers as user
 * payloads. The telemetry and status builders first bring the sensor list to ten or twelve words,
 * and that width then decides the type code and the layout. Nothing is kept between calls, so a
 * finished record can be sent more than once.
 */
#include "tools/devsim/q58_robot.h"

#include "tools/devsim/map_registers.h"
#include "wire/bytes.h"

namespace devsim {

namespace {

class record_writer {
 public:
  explicit record_writer(uint16_t code) { i16(int16_t(code)); }
  void u8(uint8_t v) { bytes.push_back(v); }
  void i16(int16_t v) {
    bytes.push_back(uint8_t(v & 0xFF));
    bytes.push_back(uint8_t((uint16_t(v) >> 8) & 0xFF));
  }
  void sensors(const std::vector<uint16_t>& words) {
    for (uint16_t w : words) i16(int16_t(w));
  }
  std::vector<uint8_t> bytes;
};

bool twelve(const std::vector<uint16_t>& sensors) { return sensors.size() >= 12; }

// Twelve or more words are cut to twelve; anything shorter is cut or zero-padded to ten, so eleven
// words lose the last.
std::vector<uint16_t> sensor_block(std::vector<uint16_t> words) {
  words.resize(twelve(words) ? 12 : 10, 0);
  return words;
}

}  // namespace

std::vector<uint8_t> q58_telemetry_record(const q58_telemetry& t) {
  const std::vector<uint16_t> sensors = sensor_block(t.sensors);
  const bool wide = twelve(sensors);
  record_writer w(wide ? 0x3003 : 0x3001);
  w.sensors(sensors);
  w.u8(t.flags_a);
  w.u8(t.status_code);
  w.u8(t.voltage);
  w.i16(t.current);
  w.u8(t.capacity);
  w.i16(t.power);
  w.i16(t.left_speed);
  w.i16(t.right_speed);
  // The two paths fill the four bytes that the two extra sensors take in the wide form, so both
  // forms are 47 bytes long.
  if (!wide) {
    w.i16(t.left_path);
    w.i16(t.right_path);
  }
  w.u8(uint8_t(t.left_motor));
  w.u8(uint8_t(t.right_motor));
  w.i16(t.wanted_speed);
  w.i16(t.x);
  w.u8(t.flags_b);
  w.i16(t.y);
  return w.bytes;
}

std::vector<uint8_t> q58_status_record(const q58_status& s) {
  const std::vector<uint16_t> sensors = sensor_block(s.sensors);
  const bool wide = twelve(sensors);
  record_writer w(wide ? 0x3004 : 0x3002);
  w.sensors(sensors);
  w.u8(s.flags_a);
  w.u8(s.status_code);
  w.u8(s.path_index);
  w.u8(s.path_total);
  w.u8(s.flags_c);
  w.u8(s.obstacle);
  w.u8(s.threshold);
  w.u8(s.distance);
  // Written as zero for ten sensors rather than left out, so x and y follow at the same distance.
  w.i16(wide ? s.deviation : 0);
  w.u8(0);
  w.i16(s.x);
  w.i16(s.y);
  return w.bytes;
}

std::vector<uint8_t> q58_motors_log_record(const std::vector<std::array<uint8_t, 8>>& samples) {
  record_writer w(0x3005);
  for (const auto& sample : samples) w.bytes.insert(w.bytes.end(), sample.begin(), sample.end());
  return w.bytes;
}

void send_robot_record(map_registers& map, uint8_t robot_address, const std::vector<uint8_t>& record) {
  map.queue_user_payload(255, map_registers::payload_answer(robot_address, record, 0, false));
}

}  // namespace devsim

/*
 * Decodes telemetry, status and motors log records into one shared state, which the getters then
 * read for the map and the obstacle text. on_payload bounds each record and checks its length
 * first, so the telemetry and status decoders read fixed offsets without checks of their own. Both
 * kinds come in a ten-sensor and a twelve-sensor layout, whose range blocks take 20 and 24 bytes.
 * The state is updated whichever robot sent the record, but the control window is fed only for the
 * controlled one.
 */
#include "robots/payload/q58/q58_payload.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/util/bytes.h"
#include "base/util/mono_clock.h"
#include "robots/control/robot_window_feed.h"
#include "robots/payload/q58/q58_links.h"

namespace vz {

namespace {

// Bytes of each record's body, up to its last field.
constexpr int32_t kTelemetryBody = 45;
// 20 range bytes, 2 status bytes and 13 bytes of movement fields, the last of them a 16-bit value
// at offset 11.
constexpr int32_t kStatusBody10 = 35;
// The same fields after 24 range bytes: 24 + 2 + 13.
constexpr int32_t kStatusBody12 = 39;
// The motors log steps through its record this far per sample.
constexpr int32_t kMotorsLogStep = 8;
// An obstacle is reported only once it has stood this long (seconds).
constexpr double kObstacleSettle = 1.0;

int16_t i16(const uint8_t* p) { return get_i16_at(p, 0); }

// The sensors' places on the outline: the edge from corner a to corner b (0-based C1 ..
// C4), the fraction along it and the way the sensor looks.
struct sensor_place {
  int8_t from, to;  // -1: the layout has no such sensor
  float fraction;
  float direction;
};
constexpr int8_t C1 = 0, C2 = 1, C3 = 2, C4 = 3;
// Row i belongs to sensor number i + 1, and a row with -1 gives no sector. Fractions count from
// the first corner named, so 0.9 on C1 to C4 lies close to C4.
constexpr sensor_place kTenSensors[12] = {
    {-1, -1, 0, 0},       {C1, C4, 0.6f, -90}, {C1, C4, 0.9f, -45}, {C4, C3, 0.1f, -30},
    {C4, C3, 0.25f, 0},   {C4, C3, 0.5f, 0},   {C4, C3, 0.75f, 0},  {C4, C3, 0.9f, 30},
    {C2, C3, 0.9f, 45},   {C2, C3, 0.6f, 90},  {-1, -1, 0, 0},      {-1, -1, 0, 0},
};
constexpr sensor_place kTwelveSensors[12] = {
    {C1, C4, 0.6f, -90}, {C1, C4, 0.9f, -70},  {C4, C3, 0.1f, -20}, {C4, C3, 0.15f, -10},
    {C4, C3, 0.25f, 0},  {C4, C3, 0.5f, 0},    {C4, C3, 0.75f, 0},  {C4, C3, 0.85f, 10},
    {C4, C3, 0.9f, 20},  {C2, C3, 0.9f, 70},   {C2, C3, 0.6f, 90},  {C1, C2, 0.5f, 180},
};

std::string two_decimals(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(v));
  return text;
}

}  // namespace

// Returned by reference so that the wiring can replace the pointer. The handler calls through it
// without a null check, so it must always point to a host.
q58_robot_host*& q58_host_link() {
  static q58_robot_host* link = &shared_stand_in<q58_robot_host_stand_in>();
  return link;
}

// The numbers are set once here; the decoders write only distance and status.
tdravel_q58_payload::tdravel_q58_payload() : tuser_payload_robot(payload_class::q58) {
  for (size_t i = 0; i < state_.sensors.size(); ++i) state_.sensors[i].number = uint8_t(i + 1);
}

bool tdravel_q58_payload::is_controlled(uint8_t address) const {
  // Compared as signed 32-bit values, so a host that answers -1 for no robot matches no address.
  return q58_host_link()->controlled_robot() == int32_t(address);
}

void tdravel_q58_payload::on_payload(uint8_t address, uint16_t code, const uint8_t* data, int32_t capacity,
                                     int32_t body_start, bool, int32_t n) {
  if (!data || body_start < 2 || n < 2) return;
  // The record ends where its length says, and never past the area.
  const int32_t record_end = std::min(body_start - 2 + n, capacity);
  // n also counts the two code bytes before the body. With body_start 4 and n 47 the record ends
  // at 49 and the body has 45 bytes, just enough for telemetry. A negative length becomes 0 and
  // fails the checks below.
  const record_view r{data + body_start, std::max(record_end - body_start, 0)};
  // A break leads to the short record count at the end; records taken and unknown codes return
  // before it.
  switch (code) {
    case kTelemetry10:
    case kTelemetry12:
      if (r.length < kTelemetryBody) break;
      take_telemetry(address, r, code == kTelemetry12);
      return;
    case kStatus10:
    case kStatus12:
      if (r.length < (code == kStatus12 ? kStatusBody12 : kStatusBody10)) break;
      take_status(address, r, code == kStatus12);
      return;
    case kMotorsLog:
      take_motors_log(address, data, n, record_end, body_start);
      return;
    default:
      return;
  }
  ++short_records;
}

void tdravel_q58_payload::take_range_block(const uint8_t* body, int32_t sensors) {
  for (int32_t i = 0; i < sensors; ++i) {
    // The low 12 bits are the distance and the top 4 the status: 0x2123 gives distance 291 and
    // status 2. Sensors beyond the given count keep their former values.
    const uint16_t word = get_u16_at(body, 2 * i);
    state_.sensors[size_t(i)].distance = word & 0x0FFF;
    state_.sensors[size_t(i)].status = uint8_t(word >> 12);
  }
}

// X and Y come as separate pointers because in telemetry the flags byte lies between them. A raw
// -250 becomes -2.5.
void tdravel_q58_payload::take_position(const uint8_t* at_x, const uint8_t* at_y) {
  state_.raw_x = i16(at_x);
  state_.x = state_.raw_x / 100.0f;
  state_.y = i16(at_y) / 100.0f;
  state_.has_position = true;
}

void tdravel_q58_payload::take_telemetry(uint8_t address, const record_view& r, bool twelve) {
  const uint8_t* b = r.body;
  const int32_t sensors = twelve ? 12 : 10;
  const int32_t at = 2 * sensors;  // the status bytes follow the range block
  take_range_block(b, sensors);
  state_.sensor_count = sensors;
  q58_state& s = state_;
  s.status_flags_a = b[at];
  s.status_code = b[at + 1];
  // Tenths of a volt above 20 V: 45 gives 24.5 V, and the byte spans 20.0 to 45.5 V.
  s.supply_voltage = b[at + 2] / 10.0f + 20.0f;
  s.supply_current = i16(b + at + 3) / 100.0f;
  s.battery_capacity = b[at + 5];
  s.power = i16(b + at + 6);
  s.left_speed = i16(b + at + 8);
  s.right_speed = i16(b + at + 10);
  // The twelve-sensor record has no room for the paths.
  s.left_path = twelve ? 0.0f : i16(b + 32) / 100.0f;
  s.right_path = twelve ? 0.0f : i16(b + 34) / 100.0f;
  // From offset 36 on, both layouts agree: ten sensors with paths and twelve without them both
  // fill the 36 bytes before it. These offsets are therefore fixed, not counted from at.
  s.left_motor_power = int8_t(b[36]);
  s.right_motor_power = int8_t(b[37]);
  s.wanted_speed = i16(b + 38);
  take_position(b + 40, b + 43);
  const uint8_t flags = b[42];
  // Compared with the old flags before they are overwritten, so the time marks the moment the bit
  // rises and then stands while it stays set.
  if ((flags & 0x10) && !(s.status_flags_b & 0x10)) s.tracking_lost_time = mono_now();
  s.status_flags_b = flags;

  // Sent before the controlled check, so the power state of robots not under control is handed on
  // too.
  q58_host_link()->set_robot_power_state(address, s.supply_voltage, s.supply_current, s.battery_capacity,
                                         s.status_flags_b);
  if (!is_controlled(address)) return;
  robot_window_feed& window = *robot_window_feed_link();
  robot_telemetry_sample sample;
  sample.robot_address = address;
  sample.left_path_m = s.left_path;
  sample.right_path_m = s.right_path;
  // The window takes speeds in thousandths of the record's unit: 1500 becomes 1.5.
  sample.left_speed = s.left_speed / 1000.0f;
  sample.right_speed = s.right_speed / 1000.0f;
  sample.power = s.power;
  sample.left_motor_power = s.left_motor_power;
  sample.right_motor_power = s.right_motor_power;
  sample.wanted_speed = s.wanted_speed / 1000.0f;
  sample.imu_acceleration = s.raw_x;
  sample.flags = s.status_flags_b;
  // Telemetry does not carry the deviation; this is the value last stored by a twelve-sensor
  // status record.
  sample.deviation_yaw = s.deviation;
  sample.yaw_pid_output = 0;
  window.add_telemetry_sample(sample);
  if (twelve) {
    robot_status_report status;
    status.firmware = q58_host_link()->robot_firmware_text(address);
    status.supply_voltage = s.supply_voltage;
    window.set_robot_status(status);
  }
}

void tdravel_q58_payload::take_status(uint8_t address, const record_view& r, bool twelve) {
  const uint8_t* b = r.body;
  const int32_t sensors = twelve ? 12 : 10;
  const int32_t at = 2 * sensors;
  take_range_block(b, sensors);
  q58_state& s = state_;
  s.status_flags_a = b[at];
  s.status_code = b[at + 1];
  const uint8_t* t = b + at + 2;  // the movement fields after the status bytes
  s.path_item_index = t[0];
  s.path_item_total = t[1];
  s.flags_c = t[2];
  // The time is taken only when the code leaves 0, before the new code is stored. A change from 1
  // to 2 keeps the old time, so the settling delay does not start again.
  if (t[3] != 0 && s.obstacle_code == 0) s.obstacle_time = mono_now();
  s.obstacle_code = t[3];
  // Steps of 0.02 m: 25 gives 0.5 m, and 255 gives the largest value, 5.1 m.
  s.alarm_threshold = t[4] / 50.0f;
  s.obstacle_distance = t[5] / 50.0f;
  // Only the twelve-sensor record updates the deviation; a ten-sensor one leaves the stored value
  // alone.
  if (twelve) s.deviation = i16(t + 6);
  s.x = i16(t + 9) / 100.0f;
  s.y = i16(t + 11) / 100.0f;
  s.has_position = true;
  // The window shows one robot: another robot's log state is not its own.
  if (is_controlled(address)) robot_window_feed_link()->set_log_state(is_log_running());
}

void tdravel_q58_payload::take_motors_log(uint8_t address, const uint8_t* data, int32_t n, int32_t record_end,
                                          int32_t body_start) {
  // The robot packs a sample every 8 bytes while the log reads 14: the bytes a sample
  // would take from past the record's end count as 0 instead of what the area held before.
  bool added = false;
  for (int32_t pos = body_start; pos + kMotorsLogStep < n; pos += kMotorsLogStep) {
    uint8_t sample[kMotorsSampleSize] = {};
    // With 8 bytes left before the record's end, 8 are copied and the rest of the sample stays
    // zero from its initialiser. Nothing is copied when pos is at or past the end.
    const int32_t take = std::clamp(record_end - pos, 0, int32_t(kMotorsSampleSize));
    if (take > 0) std::memcpy(sample, data + pos, size_t(take));
    // The |= still calls add_sample after an earlier one succeeded, so no sample is skipped, and
    // the window is then updated at most once per record.
    added |= log_.add_sample(sample, sizeof sample, 0);
  }
  if (added && is_controlled(address)) robot_window_feed_link()->show_motor_log(log_);
}

void tdravel_q58_payload::get_obstacle_text(std::string& text) const {
  text.clear();
  const q58_state& s = state_;
  // Exactly 1 s still gives an empty text; the obstacle must have stood longer.
  if (s.obstacle_code == 0 || mono_now() - s.obstacle_time <= kObstacleSettle) return;
  switch (s.obstacle_code) {
    case 1: text = "Obstacle forward on distance "; break;
    case 2: text = "Obstacle on the left on distance "; break;
    case 3: text = "Obstacle on the right on distance "; break;
    // An unknown code leaves the text empty, as it was cleared above.
    default: return;
  }
  // Code 1 with distance 0.4 and threshold 0.5 reads "Obstacle forward on distance 0.40 meters is
  // closer than 0.50 meters".
  text += two_decimals(s.obstacle_distance) + " meters" + " is closer than " + two_decimals(s.alarm_threshold) +
          " meters";
}

void tdravel_q58_payload::get_range_sectors(std::vector<robot_range_sector>& sectors,
                                            std::vector<robot_corner>& corners) const {
  sectors.clear();
  // The tables index corners 0 to 3, so with fewer than four there are no sectors at all.
  if (corners.size() < 4) return;
  const sensor_place* places = state_.sensor_count == 12 ? kTwelveSensors : kTenSensors;
  for (size_t i = 0; i < state_.sensors.size(); ++i) {
    const sensor_place& p = places[i];
    if (p.from < 0) continue;
    const robot_corner& a = corners[size_t(p.from)];
    const robot_corner& b = corners[size_t(p.to)];
    robot_range_sector sector;
    sector.sensor = state_.sensors[i].number;
    sector.distance = state_.sensors[i].distance;
    sector.status = state_.sensors[i].status;
    // A point on the straight edge from a to b: with x running from 0 to 2, fraction 0.25 gives
    // 0.5.
    sector.base = {a[0] + p.fraction * (b[0] - a[0]), a[1] + p.fraction * (b[1] - a[1])};
    sector.direction_deg = p.direction;
    // Both limits equal the direction, so the sector has no width of its own.
    sector.from_deg = sector.to_deg = p.direction;
    sectors.push_back(sector);
  }
}

// The coordinates are written even when the result is false, so a caller must check it before
// using them.
bool tdravel_q58_payload::get_position(float& x, float& y, float& z) const {
  x = state_.x;
  y = state_.y;
  z = 0;
  return state_.has_position;
}

// The q58 reports no odometry position of its own.
bool tdravel_q58_payload::get_odometry_position(float& x, float& y, float& z) const {
  x = y = z = 0;
  return false;
}

std::vector<config_key_group> tdravel_q58_payload::config_key_groups() const {
  using g = config_key_group;
  // compose_config_file appends the groups in this order, so it is also their order in the file.
  return {g::speed, g::sound, g::lidars_header, g::lidars, g::power, g::speed_control, g::rotation_control,
          g::angle_control, g::ekf, g::motion_limits};
}

// Two blank lines part the sensors' keys from the motion keys.
void tdravel_q58_payload::compose_config_file(trobot_config_file_gen& file) const {
  for (config_key_group group : config_key_groups()) {
    file.append(group);
    if (group != config_key_group::lidars) continue;
    file.add_item("", config_comment);
    file.add_item("", config_comment);
  }
}

}  // namespace vz

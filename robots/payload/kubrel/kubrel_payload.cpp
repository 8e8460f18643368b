/*
 * Turns the records a kubrel or Kubrel-2 robot sends into the payload's fields and passes the
 * results on to the control window, the map, the settings rows and the test bench. on_payload cuts
 * out the body, checks the CRC where the code calls for one, and runs decode and then
 * after_record. The Kubrel-2 class maps its own codes onto the base decoders and adds more. Its
 * after_record also starts due rereads and postponed file writes, so these advance as records
 * arrive. The rest moves settings between status pages, rows, ini files and the robot, partly
 * paced by one program-wide state.
 */
#include "robots/payload/kubrel/kubrel_payload.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/util/bytes.h"
#include "base/util/mono_clock.h"
#include "devices/records/device_record.h"
#include "devices/blocks/row_fields.h"
#include "devices/links/device_events.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"
#include "devices/requests/command_requests.h"
#include "robots/control/robot_window_feed.h"
#include "robots/payload/kubrel/kubrel_links.h"
#include "robots/payload/robot_payload_links.h"
#include "robots/robot_links.h"
#include "robots/settings/settings_rows.h"
#include "robots/settings/settings_transfer.h"

namespace vz {

namespace {

// Record lengths (bytes of the body) each kind needs whole.
constexpr int32_t kPrefixLength = 26;
// The last field read is the 16-bit y at byte 43, so bytes 0 to 44 must be there.
constexpr int32_t kStatusLength = 45;
constexpr int32_t kMovementLength = 45;
constexpr int32_t kExtendedLength = 45;
constexpr int32_t kPathItemLength = 30;
constexpr uint8_t kStatusEnd = 255;  // Kubrel-2: the status code that ends a record
// Number of path slots in use: a path item's first byte is its slot, and 250 to 255 are not
// stored.
constexpr size_t kPathItems = 250;
constexpr double kRunGrace = 2;            // s of has_data after a run from the start
constexpr double kBit0Hold = 3;            // s
constexpr double kExternalPositionAge = 5; // s
constexpr double kBootCheckShift = 15;     // s
constexpr int kObstacleMessageSeconds = 5;
constexpr uint32_t kObstacleColour = 0x1158B8;
constexpr double kDeferredRetry = 2;       // s
constexpr double kSyncGate = 4.5;          // s
constexpr double kSyncReread = 5;          // s
constexpr int32_t kDefaultUploads = 5;
constexpr float kAccelScale = 0.061f;      // g per count / 1000

// The robot's discharge table: volts, capacity %.
constexpr std::array<std::array<double, 2>, 21> kBattery{{
    {12.30, 100}, {12.15, 95}, {12.03, 90}, {11.95, 85}, {11.77, 80}, {11.65, 75}, {11.56, 70},
    {11.44, 65},  {11.32, 60}, {11.26, 55}, {11.21, 50}, {11.15, 45}, {11.09, 40}, {11.06, 35},
    {11.00, 30},  {10.94, 25}, {10.88, 20}, {10.82, 15}, {10.76, 10}, {10.53, 5},  {9.52, 0},
}};

// Program-wide state of the Kubrel-2 settings exchange.
struct program_state {
  // Time on the mono_now clock before which sync_config_file does nothing; it is shared by the
  // whole program, not kept per robot.
  double sync_gate = 0;
  // Identifier pages in a row that reported a missing component; it sets how long the next reread
  // waits.
  int32_t missing_run = 0;
  std::array<double, 2> deferred_since{};  // files 7, 8: when their write was found busy
};
program_state& state() {
  static program_state s;
  return s;
}

std::string two_decimals(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(v));
  return text;
}

// Brings 181..360 into the negative half: 270 becomes -90, while 180 stays 180. Values outside
// that range pass unchanged.
float normalised_yaw(int16_t raw) {
  float v = raw;
  if (v > 180 && v <= 360) v -= 360;
  return v;
}

robot_window_feed& feed() { return *robot_window_feed_link(); }

// With no robot controlled the link answers -1, which no 8-bit address equals, so the result is
// then false.
bool is_controlled(uint8_t address) { return kubrel_links().map->controlled_robot() == int32_t(address); }

trobot_vodudoduz_parameters* device_at(uint8_t address) {
  return robot_links().devices->find_device_by_address(address);
}

// The device may be the robot itself or one that belongs to a robot; in the second case the device
// list names the robot. Null when neither gives a robot record.
trobot_vodudoduz_parameters_robot* robot_record(trobot_vodudoduz_parameters* device) {
  if (!device) return nullptr;
  if (auto* robot = dynamic_cast<trobot_vodudoduz_parameters_robot*>(device)) return robot;
  return dynamic_cast<trobot_vodudoduz_parameters_robot*>(robot_links().devices->robot_of_device(*device));
}

// Index into deferred_since: 0 for file 7, 1 for any other id, so it must be called with file 7 or
// 8 only.
size_t file_slot(device_file_id id) { return id == kFileRangeAlarms ? 0 : 1; }

}  // namespace

void reset_kubrel_program_state() { state() = {}; }

// The record starts at its two-byte type code. The length byte at index 2 counts itself, the body
// and the CRC, so a value of 48 means 50 bytes in all, 45 of them body.
bool kubrel_record_intact(const uint8_t* record, int32_t available) {
  if (!record || available < 3) return false;
  const int32_t covered = int32_t(record[2]) + 2;
  // The length byte, the body and the CRC itself must all have arrived.
  if (covered < 5 || covered > available) return false;
  // A Modbus CRC run over the data together with its own appended CRC comes out as 0, so no
  // separate comparison is needed.
  return crc16_modbus_at(record, 0, covered) == 0;
}

// Finds the table step the voltage falls in and interpolates along it. 11.03 V lies halfway
// between 11.00 V (30 %) and 11.06 V (35 %), which gives 32.5 %. Above the table it is 100, at or
// below its last row 0.
double kubrel2_battery_capacity(double voltage) {
  if (voltage > kBattery.front()[0]) return 100;
  if (voltage <= kBattery.back()[0]) return 0;
  for (size_t i = 1; i < kBattery.size(); ++i) {
    const auto& hi = kBattery[i - 1];
    const auto& lo = kBattery[i];
    if (voltage >= lo[0]) return lo[1] + (voltage - lo[0]) / (hi[0] - lo[0]) * (hi[1] - lo[1]);
  }
  return 0;
}

// A straight line from 8 V (0 %) to 12 V (100 %), clamped at both ends; 10 V gives 50 %.
double kubrel_battery_capacity(double voltage) { return std::clamp((voltage - 8) * 25, 0.0, 100.0); }

uint8_t kubrel_bench_sensor_state(uint8_t state, int32_t sensor, uint16_t word) {
  // 0 and 3 are final: once a sensor has one of them, later words no longer change it until the
  // bench states are filled afresh. Any other state is judged again with each record.
  if (state == 0 || state == 3) return state;
  const uint16_t distance = word & 0x0FFF;
  // The top four bits are the sensor's status. With a status set the distance is not judged: 15
  // gives state 1, any other nonzero status state 2.
  if ((word >> 12) != 0) return word >= 0xF000 ? 1 : 2;
  // The downward sensors see the floor close by.
  const uint16_t near = (sensor == 4 || sensor == 7) ? 5 : 30;
  // At or below the limit gives 3, beyond it 0. Sensor 1 with distance 30 gives 3 and with 31
  // gives 0; for sensors 4 and 7 the step lies between 5 and 6.
  return distance <= near ? 3 : 0;
}

std::string kubrel_obstacle_text(uint8_t sensor, float distance, float threshold) {
  // Sensor 0 stands for no obstacle; the empty text is what after_record tests before posting a
  // message.
  if (sensor == 0) return {};
  return "Obstable by lidar " + std::to_string(sensor) + " on distance " + two_decimals(distance) + " meters" +
         " is closer than " + two_decimals(threshold) + " meters";
}

// Reads the predecessor copies, not the items themselves, so an item yields a segment only through
// the copy kept in the slot after it. Records whose byte 10 is not 8 are passed over. Positions
// and length are divided by 100 and then by the scale: with a scale of 1, 250 becomes 2.5.
std::vector<robot_path_segment> kubrel_path_segments(std::span<const kubrel_path_item> items, float distance_scale) {
  std::vector<robot_path_segment> segments;
  for (const kubrel_path_item& entry : items) {
    if (!entry.predecessor_valid) continue;
    const uint8_t* p = entry.predecessor.data();
    if (p[10] != 8) continue;
    robot_path_segment s;
    s.x = float(get_i32_at(p, 19)) / 100 / distance_scale;
    s.y = float(get_i32_at(p, 23)) / 100 / distance_scale;
    s.angle = get_i16_at(p, 27);
    s.length = float(get_u32_at(p, 11)) / 100 / distance_scale;
    segments.push_back(s);
  }
  return segments;
}

// Gives the two beacon centres, half the spacing to either side of a point that lies forward of
// (x, y) along the heading. At (0, 0), heading 0, spacing 0.2, forward 0.5 and drawn size 0.1 they
// are (0.5, 0.1) and (0.5, -0.1), so the first is on the left.
std::array<std::array<float, 2>, 2> mounted_beacon_points(float x, float y, float heading, float spacing,
                                                          float forward, float drawn_size) {
  const float h = spacing / 2;
  // Beacons drawn larger than their spacing are moved further ahead. With spacing 0.2 and drawn
  // size 0.4, h is 0.1 and forward grows by 2 * 0.1 * 3 - 0.1 = 0.5. The test for a spacing above
  // 0 also guards the division.
  if (spacing > 0 && spacing < drawn_size) forward += (drawn_size / spacing) * h * 3 - h;
  constexpr double kRad = 3.14159265358979323846 / 180;
  const double g = heading * kRad;
  const double right_angle = 90 * kRad;
  const double fx = x + forward * std::cos(g), fy = y + forward * std::sin(g);
  return {{{float(fx - h * std::cos(g - right_angle)), float(fy - h * std::sin(g - right_angle))},
           {float(fx - h * std::cos(g + right_angle)), float(fy - h * std::sin(g + right_angle))}}};
}

// ---- kubrel ----

tkubrel_u10_payload::tkubrel_u10_payload() : tkubrel_u10_payload(payload_class::kubrel) {}

tkubrel_u10_payload::tkubrel_u10_payload(payload_class model) : tuser_payload_robot(model) {
  // Numbers start at 1, because 0 in obstacle_sensor means none and get_range_sectors looks up the
  // mount at number - 1.
  for (size_t i = 0; i < range_sensors.size(); ++i) range_sensors[i].number = uint8_t(i + 1);
}

// Only the length follows the scale: scale 1 gives a half length of 0.5, and the margin stays
// 0.08. place_beacons uses the half length as the beacons' distance ahead of the robot's position.
void tkubrel_u10_payload::get_footprint(float scale, float& half_length, float& margin) const {
  half_length = scale * 0.5f;
  margin = 0.08f;
}

// Only the marks are cleared; the old bytes stay behind, so readers must test valid or
// predecessor_valid before using an entry.
void tkubrel_u10_payload::clear_path_points() {
  for (kubrel_path_item& entry : path_items) entry.valid = entry.predecessor_valid = false;
}

void tkubrel_u10_payload::on_run_started() { run_started_ = mono_now(); }

bool tkubrel_u10_payload::has_data() const {
  // Index 255 means no path item is reported. The grace time covers the first 2 s of a run, when
  // the robot's records may still carry 255.
  return path_item_index != 255 || (run_started_ > 0 && mono_now() - run_started_ < kRunGrace);
}

void tkubrel_u10_payload::get_obstacle_text(std::string& text) const {
  text = kubrel_obstacle_text(obstacle_sensor, obstacle_distance, alarm_threshold);
}

void tkubrel_u10_payload::get_range_sectors(std::vector<robot_range_sector>& sectors,
                                            std::vector<robot_corner>& corners) const {
  // The list is emptied before the corner check, so fewer than four corners leave no old sectors
  // behind.
  sectors.clear();
  if (corners.size() < 4) return;
  // Corner indexes 0 to 3 are C1 to C4; 4 and 5 the points P1, P2 across the robot where
  // the downward sensors sit.
  auto mix = [](const robot_corner& a, const robot_corner& b, float f) {
    // The point a fraction f of the way from a to b: f = 0 gives a, f = 1 gives b.
    return robot_corner{a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f};
  };
  const std::array<robot_corner, 6> points = {corners[0], corners[1], corners[2], corners[3],
                                              mix(corners[2], corners[1], 0.3f), mix(corners[3], corners[0], 0.3f)};
  struct mount {
    uint8_t from, to;
    float f, direction;
  };
  // One row per sensor number, starting at 1: the two points of an edge, the fraction along it,
  // and the direction relative to the robot. Sensor 2 sits at 0.9 of the way from C1 to C4 and
  // looks to -70 degrees. The order must follow the sensor numbers, since the row is found by
  // number - 1.
  static constexpr std::array<mount, 12> kMounts = {{
      {0, 3, 0.7f, -90}, {0, 3, 0.9f, -70}, {3, 2, 0.1f, -20}, {4, 5, 0.75f, kRangeSensorDownward},
      {3, 2, 0.25f, 0},  {3, 2, 0.75f, 0},  {4, 5, 0.25f, kRangeSensorDownward}, {3, 2, 0.9f, 20},
      {1, 2, 0.9f, 70},  {1, 2, 0.7f, 90},  {0, 1, 0.75f, 180}, {0, 1, 0.25f, 180},
  }};
  for (const kubrel_range_sensor& sensor : range_sensors) {
    // A number outside the table would index past it, and the list stops growing at 32 sectors.
    if (sensor.number < 1 || sensor.number > kMounts.size() || sectors.size() >= 32) continue;
    const mount& m = kMounts[sensor.number - 1];
    robot_range_sector s;
    s.distance = sensor.distance;
    s.status = sensor.status;
    s.base = mix(points[m.from], points[m.to], m.f);
    s.sensor = sensor.number;
    s.direction_deg = m.direction;
    // Both limits equal the direction, so the sector has no width.
    s.from_deg = s.to_deg = m.direction;
    s.alarm = sensor.number == obstacle_sensor;
    sectors.push_back(s);
  }
}

bool tkubrel_u10_payload::get_position(float& px, float& py, float& pz) const {
  px = x, py = y, pz = 0;
  return true;
}

bool tkubrel_u10_payload::get_odometry_position(float& px, float& py, float& pz) const {
  // Odometry is kept in the hundredths the robot sends, unlike x and y, which are already divided:
  // 250 is returned as 2.5.
  px = float(odometry_x) / 100, py = float(odometry_y) / 100, pz = 0;
  return true;
}

bool tkubrel_u10_payload::get_target_position(float& tx, float& ty, float& tz) const {
  tx = target_x, ty = target_y, tz = 0;
  return true;
}

void tkubrel_u10_payload::on_payload(uint8_t address, uint16_t code, const uint8_t* data, int32_t capacity,
                                     int32_t body_start, bool selected, int32_t n) {
  // The body is what both the record's length and the area hold.
  if (!data || body_start < 2 || n < 2 || body_start > capacity) return;
  // n also counts the two bytes of the type code. When the area ends before the record does, the
  // length shrinks to what is there, and the decoders' length checks then decide.
  const int32_t length = std::min(n - 2, capacity - body_start);
  const uint8_t* body = data + body_start;
  uint16_t plain = code;
  if (is_kubrel2() && (code == 0x3161 || code == 0x3163 || code == 0x3167)) {
    // A check-summed record: the length byte, the record, then its CRC; all of it is
    // checked from the type code on.
    if (!kubrel_record_intact(body - 2, length + 2)) {
      ++records_refused;
      return;
    }
    // Leads to the same record's code without the check: 0x3161 becomes 0x3121 and 0x3167 becomes
    // 0x3127, which the Kubrel-2 decode knows.
    plain = uint16_t(code - 0x40);
    // Takes off the length byte and the two CRC bytes. The check above refused length bytes below
    // 3, so this is never negative.
    const int32_t inner = int32_t(body[0]) - 3;
    if (!decode(address, plain, body + 1, inner, selected)) {
      ++records_refused;
      return;
    }
  } else if (!decode(address, plain, body, length, selected)) {
    ++records_refused;
    return;
  }
  ++records_taken;
  // Reached only by records a decoder accepted, so a refused one neither posts a message nor
  // refreshes the status time.
  after_record(address);
}

// True means the record was taken, false that it was too short or unknown, which on_payload counts
// as refused. The Kubrel-2 class overrides this and calls back into it with the plain codes.
bool tkubrel_u10_payload::decode(uint8_t address, uint16_t code, const uint8_t* body, int32_t length, bool selected) {
  switch (code) {
    case 0x3101: return decode_status(address, body, length);
    case 0x3102: return decode_movement(address, body, length);
    case 0x3103: return decode_extended(address, body, length, selected);
    case 0x3104: return decode_path_item(body, length);
    case 0x3105: return true;
    // Adding 2 gives back n, the length with the type code, which the sample's own length rule is
    // written for.
    case 0x3106: return decode_motors_sample(address, body, length, length + 2);
    default: return false;
  }
}

// Posts the obstacle line after each accepted record for as long as obstacle_sensor stays set,
// whichever kind of record it was.
void tkubrel_u10_payload::after_record(uint8_t address) {
  std::string text;
  get_obstacle_text(text);
  if (!text.empty() && address < 255)
    kubrel_links().map->post_message("Robot " + std::to_string(address) + " lidars info:" + text,
                                     kObstacleMessageSeconds, kObstacleColour);
}

// Each sensor word holds the status in its top 4 bits and the distance in the lower 12: 0x2064 is
// status 2, distance 100. The caller must have checked that 26 bytes are there.
void tkubrel_u10_payload::take_prefix(const uint8_t* body) {
  for (size_t i = 0; i < range_sensors.size(); ++i) {
    const uint16_t word = get_u16_at(body, int(2 * i));
    range_sensors[i].distance = word & 0x0FFF;
    range_sensors[i].status = uint8_t(word >> 12);
  }
  status_flags_a = body[24];
  status_code = body[25];
}

// With 12.0 stored, a reading of 11.8 gives 0.2 * 11.8 + 0.8 * 12.0 = 11.96, while a reading of
// 11.0 replaces the value at once.
void tkubrel_u10_payload::take_voltage(float volts) {
  // The Kubrel-2 smooths small steps of its supply; a large one is a real change.
  if (is_kubrel2() && std::fabs(volts - supply_voltage) < 0.5f) supply_voltage = 0.2f * volts + 0.8f * supply_voltage;
  else supply_voltage = volts;
}

bool tkubrel_u10_payload::decode_status(uint8_t address, const uint8_t* body, int32_t length) {
  // This check has to come first, since the next line already reads byte 25 to see whether the
  // record ends there.
  if (length < kPrefixLength) return false;
  const bool ends_early = is_kubrel2() && body[25] == kStatusEnd;
  if (!ends_early && length < kStatusLength) return false;
  // Fields are touched only after the length checks, so a refused record leaves the payload
  // unchanged.
  take_prefix(body);
  if (ends_early) return true;

  take_voltage(float(body[26]) / 10);
  supply_current = float(get_i16_at(body, 27)) / 100;
  if (is_kubrel2()) bus_voltage = float(body[29]) / 10;
  left_power = int8_t(body[30]);
  right_power = int8_t(body[31]);
  left_speed = get_i16_at(body, 32);
  right_speed = get_i16_at(body, 34);
  left_path = get_i16_at(body, 36);
  right_path = get_i16_at(body, 38);
  x = float(get_i16_at(body, 40)) / 100;
  const uint8_t flags = body[42];
  // Only the step from clear to set stamps the time, so it marks when tracking was lost, not the
  // latest record. The old flags must still be in status_flags_b here.
  if ((flags & 0x10) && !(status_flags_b & 0x10)) tracking_lost_time = mono_now();
  status_flags_b = flags;
  y = float(get_i16_at(body, 43)) / 100;

  // Worked out from the stored voltage, which for the Kubrel-2 is the smoothed one, so the
  // percentage does not jump with small swings of the supply.
  const double capacity = std::round(is_kubrel2() ? kubrel2_battery_capacity(supply_voltage)
                                                  : kubrel_battery_capacity(supply_voltage));
  const bool controlled = is_controlled(address);
  if (controlled)
    feed().show_power_labels(supply_voltage, left_power, right_power, left_speed / 10, right_speed / 10);
  // Comes after x and y are updated, because the beacons are placed from them.
  place_beacons(address);
  kubrel_links().map->set_robot_power_state(address, supply_voltage, supply_current, capacity, status_flags_b);
  // The window's own state answers are fresher than the robot's records.
  if (controlled && !feed().telemetry_fresh()) {
    robot_telemetry_sample sample;
    sample.robot_address = address;
    sample.left_path_m = float(left_path) / 100;
    sample.right_path_m = float(right_path) / 100;
    sample.left_speed = float(left_speed) / 1000;
    sample.right_speed = float(right_speed) / 1000;
    sample.left_motor_power = left_power;
    sample.right_motor_power = right_power;
    // The status record carries neither the wanted speed nor the deviation; both are those of the
    // last movement or extended record.
    sample.wanted_speed = float(wanted_speed) / 100;
    sample.flags = status_flags_b;
    sample.deviation_yaw = deviation_angle;
    feed().add_telemetry_sample(sample);
    robot_status_report status;
    if (const trobot_vodudoduz_parameters* d = device_at(address)) {
      // A major number of 0 counts as a version not known yet, and the text is then left unset.
      if (d->firmware_major != 0) status.firmware = firmware_version_text(d->firmware_major, d->firmware_minor, d->firmware_build);
      if (d->embedded_major != 0) status.firmware2 = embedded_version_text(*d);
    }
    status.supply_voltage = supply_voltage;
    status.supply_current = supply_current;
    status.status_flags = status_flags_b;
    status.left_power = left_power;
    status.right_power = right_power;
    feed().set_robot_status(status);
  }
  return true;
}

// Reads the 19-byte block that the movement and extended records share. In the movement record it
// fills bytes 26 to 44, the end of the record; in the extended one bytes 14 to 32, with further
// fields after it.
void tkubrel_u10_payload::take_movement(const uint8_t* body, int32_t base, bool extended) {
  // base is where the path item index lies: 26 in the movement record, 14 in the extended.
  const uint8_t* b = body + base;
  path_item_index = b[0];
  path_item_total = b[1];
  further_state = b[2];
  // Stamped only when an obstacle appears after none, so it must be tested before the next line
  // overwrites the old sensor number.
  if (b[3] != 0 && obstacle_sensor == 0) obstacle_time = mono_now();
  obstacle_sensor = b[3];
  // Both distances come in steps of 0.02 m: a byte of 25 is 0.5 m.
  alarm_threshold = float(b[4]) / 50;
  obstacle_distance = float(b[5]) / 50;
  ultrasound_yaw = normalised_yaw(get_i16_at(b, 6));
  wanted_speed = b[8];
  x = float(get_i16_at(b, 9)) / 100;
  y = float(get_i16_at(b, 11)) / 100;
  // The same four bytes carry the odometry position on a Kubrel-2 and the target point on a
  // kubrel.
  if (is_kubrel2()) {
    odometry_x = get_i16_at(b, 13);
    odometry_y = get_i16_at(b, 15);
  } else {
    target_x = float(get_i16_at(b, 13)) / 100;
    target_y = float(get_i16_at(b, 15)) / 100;
  }
  const int16_t deviation = get_i16_at(b, 17);
  // The extended record sends hundredths, the movement record whole units: 250 is 2.5 in the first
  // and 250 in the second.
  deviation_angle = extended ? float(deviation) / 100 : float(deviation);
}

// Follows the order of decode_status: length, early end, prefix, then the rest. A Kubrel-2 record
// that ends early updates the sensors and status but moves no beacons.
bool tkubrel_u10_payload::decode_movement(uint8_t address, const uint8_t* body, int32_t length) {
  if (length < kPrefixLength) return false;
  const bool ends_early = is_kubrel2() && body[25] == kStatusEnd;
  if (!ends_early && length < kMovementLength) return false;
  take_prefix(body);
  if (ends_early) return true;
  take_movement(body, 26, false);
  place_beacons(address);
  return true;
}

// This record has no sensor words: six 16-bit values come first, then the status flags and code at
// bytes 12 and 13, then the shared movement block. An early end therefore shows at byte 13, not
// 25.
bool tkubrel_u10_payload::decode_extended(uint8_t address, const uint8_t* body, int32_t length, bool selected) {
  if (length < 14) return false;
  const bool ends_early = is_kubrel2() && body[13] == kStatusEnd;
  if (!ends_early && length < kExtendedLength) return false;
  // Held in a local until the model is known, since the six values mean different things on the
  // two robots; on an early end they are dropped.
  std::array<int16_t, 6> triple{};
  for (size_t i = 0; i < triple.size(); ++i) triple[i] = get_i16_at(body, int(2 * i));
  status_flags_a = body[12];
  status_code = body[13];
  if (ends_early) return true;
  take_movement(body, 14, true);
  if (is_kubrel2()) {
    // The cast relies on is_kubrel2() being true only for objects of the Kubrel-2 class.
    auto& self = static_cast<tkubrel2_payload&>(*this);
    std::copy_n(triple.begin(), 3, self.accel.begin());
    std::copy_n(triple.begin() + 3, 3, self.gyro.begin());
    // The byte counts steps of 10 mV above 1.5 V: 180 gives (1800 + 1500) / 1000 = 3.3 V.
    self.cpu_voltage = (float(body[33]) * 10 + 1500) / 1000;
    self.imu_lock_level = get_i16_at(body, 36);
  } else {
    std::copy_n(triple.begin(), 3, imu_noise.begin());
    // On a kubrel the odometry position comes from these values, because its movement block holds
    // the target point instead.
    odometry_x = triple[3];
    odometry_y = triple[4];
    imu_median[0] = triple[5];
    stop_deviation = body[33];
    kept_tenth = float(get_i16_at(body, 36)) / 10;
  }
  heading = get_i16_at(body, 34);
  // The checksum counts only with a 1 in byte 38; otherwise the one received earlier stays.
  if (body[38] == 1) stored_program_checksum = get_u16_at(body, 39);
  imu_median[1] = get_i16_at(body, 41);
  imu_median[2] = get_i16_at(body, 43);

  place_beacons(address);
  trobot_vodudoduz_parameters* device = device_at(address);
  if (trobot_vodudoduz_parameters* holder = device ? settings_rows_holder(*device) : nullptr) {
    trobot_settings_rows& rows = *settings_rows_of(*holder);
    // The Kubrel-2 record brings no first median, so its rows are filled from index 1 and the
    // first one is left alone.
    const size_t first = is_kubrel2() ? 1 : 0;
    if (!is_kubrel2())
      for (size_t i = 0; i < 3; ++i)
        if (rows.noise[i]) rows.noise[i]->set_value(imu_noise[i]);
    for (size_t i = first; i < 3; ++i)
      if (rows.median_short[i]) rows.median_short[i]->set_value(imu_median[i]);
  }
  if (is_kubrel2() && selected) {
    const auto& self = static_cast<const tkubrel2_payload&>(*this);
    std::array<float, 3> g{};
    // Acceleration is scaled before it goes out, a count of 1000 becoming 61, while the gyro
    // values are passed on as raw counts.
    for (size_t i = 0; i < 3; ++i) g[i] = float(self.accel[i]) * kAccelScale;
    device_events().selected_robot_imu.notify(address, g, self.gyro);
  }
  return true;
}

bool tkubrel_u10_payload::decode_path_item(const uint8_t* body, int32_t length) {
  if (length < kPathItemLength) return false;
  const uint8_t index = body[0];
  if (index >= kPathItems) return true;  // not the robot's path: nothing to keep
  kubrel_path_item& entry = path_items[index];
  // The item is stored twice: item 5 goes into slot 5 and, as the predecessor, into slot 6, where
  // kubrel_path_segments looks for it.
  std::copy_n(body, kPathItemLength, entry.item.begin());
  entry.valid = true;
  // The index test keeps index + 1 inside the array: item 249 has no slot after it.
  if (body[10] < 250 && index < kPathItems - 1) {
    kubrel_path_item& next = path_items[index + 1];
    std::copy_n(body, kPathItemLength, next.predecessor.begin());
    next.predecessor_valid = true;
  }
  kubrel_map_extras& extras = *kubrel_links().extras;
  // Until the map marks its path built, each stored item hands over the whole list again with what
  // has arrived so far; after that nothing is composed.
  if (!extras.robot_path_built()) extras.set_robot_path(kubrel_path_segments(path_items, kDistanceScale));
  return true;
}

bool tkubrel_u10_payload::decode_motors_sample(uint8_t address, const uint8_t* body, int32_t length, int32_t n) {
  // The sample needs the record to run past its 14 bytes (the robot sends one more).
  if (n <= 16 || length < int32_t(kMotorsSampleSize)) return false;
  motors_log.add_sample(body, size_t(length), 0);
  show_motor_log_if_controlled(address);
  return true;
}

void tkubrel_u10_payload::show_motor_log_if_controlled(uint8_t address) {
  if (is_controlled(address)) feed().show_motor_log(motors_log);
}

// Goes from the robot's record to the beacon it carries, and from that beacon's pairing rows to
// the second one, then sets both map items from the robot's position and heading. It stops without
// a change on the map at the first link of that chain that is missing.
void tkubrel_u10_payload::place_beacons(uint8_t address) {
  trobot_vodudoduz_parameters_robot* robot = robot_record(device_at(address));
  if (!robot || !robot->rows.address_of_rovik_on_robot) return;
  kubrel_map_extras& extras = *kubrel_links().extras;
  const int32_t first = robot->rows.address_of_rovik_on_robot->value();
  // Sent before the pairing checks, so a single unpaired beacon gets its lock level as well.
  if (imu_lock_known()) extras.update_imu_lock(first, int32_t(std::lround(imu_lock_value())));
  trobot_vodudoduz_parameters* beacon = first > 0 && first < 255 ? device_at(uint8_t(first)) : nullptr;
  if (!beacon || !beacon->rows.pairing_mode || beacon->rows.pairing_mode->value() == 0 ||
      !beacon->rows.address_of_paired_rovik)
    return;
  const int32_t second = beacon->rows.address_of_paired_rovik->value();
  if (!extras.beacon_items_exist(first, second)) return;
  float half_length = 0, margin = 0;
  get_footprint(extras.footprint_scale(), half_length, margin);
  float px = x, py = y;
  float ex = 0, ey = 0;
  // The outside position replaces the robot's own only if it is recent enough and the map says it
  // works from such a source.
  if (external_position(ex, ey) && extras.position_source_external()) px = ex, py = ey;
  const auto points = mounted_beacon_points(px, py, heading, get_beacon_spacing(), half_length,
                                            extras.drawn_beacon_size());
  auto height = [](trobot_vodudoduz_parameters* d) { return d && d->rows.height ? float(d->rows.height->value()) : 0.0f; };
  // Each item gets the height of its own device record, or 0 when the record or its height row is
  // missing.
  extras.place_beacon_item(first, points[0][0], points[0][1], height(beacon));
  trobot_vodudoduz_parameters* partner = second > 0 && second < 255 ? device_at(uint8_t(second)) : nullptr;
  extras.place_beacon_item(second, points[1][0], points[1][1], height(partner));
  extras.redraw_map();
}

void tkubrel_u10_payload::get_manual_power(int32_t direction, int32_t value, int32_t& left, int32_t& right) const {
  // Both sides start at the wanted value, and each is replaced only by a key found in the file. A
  // direction outside 0 to 3, an unreadable file or a missing key therefore leaves the plain
  // value.
  left = right = value;
  static constexpr const char* kDirections[] = {"forward", "backward", "clockwise", "counterclockwise"};
  if (direction < 0 || direction > 3) return;
  trobot_config_file manual("kubrel_manual.ini");
  // The keys of all four directions are declared though one pair is used. Their order here need
  // not match kDirections, because values are fetched by name.
  for (const char* d : {"clockwise", "counterclockwise", "forward", "backward"}) {
    manual.add_item(std::string("Left_motor_power_percents_manual_") + d, config_integer);
    manual.add_item(std::string("Right_motor_power_percents_manual_") + d, config_integer);
    manual.add_item("", config_comment);
  }
  try {
    if (!manual.read_file().read) return;
  } catch (const std::exception&) {
    return;
  }
  const std::string suffix = kDirections[direction];
  bool has = false;
  const robot_config_value l = manual.get_value("Left_motor_power_percents_manual_" + suffix, has);
  if (has) left = std::get<int32_t>(l);
  const robot_config_value r = manual.get_value("Right_motor_power_percents_manual_" + suffix, has);
  if (has) right = std::get<int32_t>(r);
}

// ---- Status pages ----

namespace {

// An identifier row of a robot component; a component the robot reports missing keeps its
// last identifier and is marked.
class trobot_component_id_row : public tvodudoduz_parameters_cpu_id {
 public:
  using tvodudoduz_parameters_cpu_id::tvodudoduz_parameters_cpu_id;
  bool missing = false;
};

// Looks for an identifier row under the group and adds one only if there is none, so repeated
// pages keep filling the same row.
trobot_component_id_row* component_row(tvodudoduz_parameters_group* group, trobot_vodudoduz_parameters& device) {
  if (!group) return nullptr;
  for (const auto& slot : group->children)
    if (auto* row = dynamic_cast<trobot_component_id_row*>(slot.row)) return row;
  return group->add_child(new trobot_component_id_row(device.devices_list, &device));
}

void take_identifier(std::array<uint8_t, 12>& id, const uint8_t* bytes) {
  // The short identifier text shows bytes 4, 2 and 0: the page's three bytes in order.
  id[4] = bytes[0];
  id[2] = bytes[1];
  id[0] = bytes[2];
}

void fill_identifier(tvodudoduz_parameters_cpu_id* row, const uint8_t* bytes) {
  if (!row) return;
  take_identifier(row->cpu_id, bytes);
  row->clear_no_data();
}

}  // namespace

// Byte 0 tells the page: 0 brings the settings, 1 the component identifiers of a Kubrel-2. Other
// pages, and page 1 from a kubrel, return early and so count neither as settings activity nor as a
// reason to refresh the panel.
void tkubrel_u10_payload::apply_status_page(trobot_vodudoduz_parameters& device, std::span<const uint8_t, 34> page) {
  tdevice_rows& r = device.rows;
  const uint8_t* p = page.data();
  const int32_t address = device.radio_address;
  if (p[0] == 0) {
    rowf::put(r.robot_speed, p[5] / 10.0);
    rowf::put(r.acceleration_time, p[6] / 10.0);
    if (r.lidars) r.lidars->set_checked(p[7] & 1);
    if (r.sound) r.sound->set_checked(p[7] & 2);
    // Byte 7 is packed: bit 0 lidars, bit 1 sound, bits 2 to 5 this mode, bits 6 and 7 two more
    // switches. 0x0D means lidars on, sound off and mode 3.
    rowf::put(r.ekf_use_mode, (p[7] >> 2) & 0x0F);
    rowf::put_on(r.sound_of_motors_power, p[7] & 0x40);
    rowf::put_on(r.forward_leds, p[7] & 0x80);
    rowf::put(r.motors_type, p[8] & 0x0F);
    rowf::put(r.pid_angle_p, p[9]);
    rowf::put(r.pid_angle_i, p[10]);
    rowf::put(r.pid_angle_d, p[11]);
    rowf::put(r.pid_speed_p, p[12]);
    rowf::put(r.pid_speed_i, p[13]);
    rowf::put(r.pid_speed_d, p[14]);
    // The power bytes are signed: 0xF6 is -10, not 246.
    rowf::put(r.left_motor_power, int8_t(p[15]));
    rowf::put(r.right_motor_power, int8_t(p[16]));
    rowf::put(r.delay_between_commands, p[17] / 100.0);
    rowf::put(r.stop_by_rotation, p[18]);
    rowf::put(r.stop_by_odometry, p[19]);
    rowf::put(r.stop_by_acceleration, p[20]);
    rowf::put(r.ekf_odometry_weight, p[21] / 100.0);
    rowf::put(r.ekf_ultrasound_weight, p[22] / 100.0);
    rowf::put(r.time_of_move_without_radio, p[23] / 10.0);
    rowf::put(r.time_of_move_without_tracking, p[24] / 10.0);
    rowf::put(r.max_direction_error, p[25]);
    // The limit is also put into the carried beacon's row, if that beacon is awake, so that both
    // records show the same value.
    if (device.owner && r.address_of_rovik_on_robot)
      if (trobot_vodudoduz_parameters* beacon = device.owner->awake_device_by_address(r.address_of_rovik_on_robot->value()))
        rowf::put(beacon->rows.max_direction_error, p[25]);
    // Sound bits: set means off, but for image recognition.
    rowf::put_on(r.sound_of_regular_beeps, !(p[26] & 1));
    rowf::put_on(r.sound_of_alarms, !(p[26] & 2));
    if (is_kubrel2())
      if (trobot_settings_rows* s = settings_rows_of(device)) {
        rowf::put_on(s->random_voice, !(p[26] & 4));
        rowf::put_on(s->fusion_voice, !(p[26] & 8));
        rowf::put_on(s->no_tracking_voice, !(p[26] & 0x10));
        rowf::put_on(s->image_recognition_sound, p[26] & 0x20);
      }
    if (auto* robot = dynamic_cast<trobot_vodudoduz_parameters_robot*>(&device))
      robot->odo_ticks_per_meter = get_u16_at(p, 27);
    // A zero byte here means the page brings no versions, and the known ones stay.
    if (p[29] != 0) {
      device.firmware_major = p[29] & 0x0F;
      device.embedded_major = p[29] >> 4;
      // Bit 7 of byte 30 selects the long form with a byte per number. In the short form two
      // numbers share a byte: 0x32 in byte 30 is firmware minor 2 and embedded minor 3.
      if (p[30] & 0x80) {
        device.firmware_minor = p[30] & 0x7F;
        device.firmware_build = p[31];
        device.embedded_minor = p[32];
        device.embedded_build = p[33];
      } else {
        device.firmware_minor = p[30] & 0x0F;
        device.firmware_build = p[31] & 0x0F;
        device.embedded_minor = p[30] >> 4;
        device.embedded_build = p[31] >> 4;
      }
      device.update_applicability();
    }
    kubrel_map_link& map = *kubrel_links().map;
    // With no robot under control, the first Kubrel-2 whose settings page arrives becomes the
    // controlled one.
    if (is_kubrel2() && map.controlled_robot() <= 0) map.set_controlled_robot(address);
    if (r.address_of_rovik_on_robot && r.address_of_rovik_on_robot->value() == map.controlled_robot()) {
      device.update_current_robot();
      feed().show_robot_parameters();
    }
  } else if (p[0] == 1 && is_kubrel2()) {
    trobot_component_id_row* main_row = component_row(r.main_computer, device);
    trobot_component_id_row* odometry_row = component_row(r.odometry, device);
    trobot_component_id_row* lidars_row = component_row(r.lidars, device);
    if (main_row) fill_identifier(main_row, p + 5);
    if (odometry_row) fill_identifier(odometry_row, p + 8);
    if (lidars_row) fill_identifier(lidars_row, p + 11);
    fill_identifier(r.cpu_id, p + 14);
    const uint8_t flags = p[17];
    if (lidars_row) lidars_row->missing = flags & 1;
    if (odometry_row) odometry_row->missing = flags & 2;
    if (auto* robot = dynamic_cast<trobot_vodudoduz_parameters_robot*>(&device)) robot->component_missing_bits = flags;
    program_state& s = state();
    if (flags != 0) {
      // A robot whose components do not answer is asked again, less often each time.
      const int32_t n = ++s.missing_run;
      // The wait grows as n * (n + 2): 3 s, 8 s, then 15 s. after_record starts the reread once
      // this time has passed.
      device.reread_deadline = mono_now() + double(n) * (n + 2);
    } else {
      s.missing_run = 0;
    }
    auto& self = static_cast<tkubrel2_payload&>(*this);
    // The bench is refreshed only when the flags differ from the last page's, so they must be
    // compared before the new ones are stored below.
    if (self.last_component_flags != flags && kubrel_links().bench->visible()) kubrel_links().bench->refresh();
    self.last_component_flags = flags;
  } else {
    return;
  }
  note_settings_activity();
  if (kubrel_links().map->robot_panel_due()) kubrel_links().map->refresh_robot_panel(address);
}

// ---- Configuration files ----

std::string tkubrel_u10_payload::config_file_name() const {
  return is_kubrel2() ? "kubrel2_config.ini" : "kubrel_config.ini";
}

// fill_config_file stores values by this list, while compose_config_file lays out the keys of the
// same groups. A group added to one has to be added to the other.
std::vector<config_key_group> tkubrel_u10_payload::config_key_groups() const {
  using g = config_key_group;
  if (is_kubrel2())
    return {g::speed, g::sound_full, g::lidars_header, g::lidars_full, g::power, g::speed_control,
            g::rotation_control, g::angle_control, g::ekf_full, g::motion_limits, g::miscellaneous, g::leds};
  return {g::speed, g::sound, g::lidars_header, g::power, g::speed_control, g::rotation_control,
          g::angle_control, g::ekf, g::motion_limits};
}

// Only lays out keys and blank lines, with no values; the order of the calls is the order in the
// file. sync_config_file builds its scratch file and default_config its own with this same layout,
// so that they can be compared.
void tkubrel_u10_payload::compose_config_file(trobot_config_file_gen& file) const {
  using g = config_key_group;
  auto blank = [&] { file.add_item("", config_comment); };
  const bool two = is_kubrel2();
  file.append(g::speed);
  file.append(two ? g::sound_full : g::sound);
  blank();
  file.add_item("Forward_leds_enabled", config_on_off);
  file.append(g::lidars_header);
  if (two) file.append(g::lidars_full);
  blank();
  blank();
  file.add_item("Delay_between_commands", config_float);
  blank();
  for (g group : {g::power, g::speed_control, g::rotation_control, g::angle_control}) file.append(group);
  file.append(two ? g::ekf_full : g::ekf);
  blank();
  file.add_item("IMU", config_comment);
  for (const char* key : {"IMU_filter_winsize", "IMU_filter_sample_winsize", "IMU_filter_low_threshold"})
    file.add_item(key, config_integer);
  file.add_item("IMU_filter_hysteresys_coef", config_float);
  file.add_item("IMU_filter_max_static_noise", config_integer);
  for (const char* key : {"IMU_filter_x_enable", "IMU_filter_y_enable", "IMU_filter_z_enable"})
    file.add_item(key, config_on_off);
  file.append(g::motion_limits);
  blank();
  // A kubrel's file ends here; the keys below exist only in the Kubrel-2 file, which is why
  // fill_config_file sets the odometry ticks for that model alone.
  if (!two) return;
  file.add_item("Odo_ticks_per_meter", config_integer);
  file.append(g::miscellaneous);
  file.append(g::leds);
}

void tkubrel_u10_payload::fill_config_file(trobot_config_file_gen& file, trobot_vodudoduz_parameters& robot) {
  for (config_key_group group : config_key_groups())
    file.store(group, robot, group != config_key_group::speed_control || !is_kubrel2());
  file.store_extras(robot);
  if (auto* r = dynamic_cast<trobot_vodudoduz_parameters_robot*>(&robot); r && is_kubrel2())
    file.set_value("Odo_ticks_per_meter", r->odo_ticks_per_meter);
}

// ---- Kubrel-2 ----

tkubrel2_payload::tkubrel2_payload() : tkubrel_u10_payload(payload_class::kubrel2) {
  // 255 means no path item, so has_data stays false until a record or a started run says
  // otherwise.
  path_item_index = 255;
  const double now = mono_now();
  // The times start at creation, not at 0, so a new payload does not look as if it had been silent
  // since the clock began.
  last_status_time = now;
  last_settings_time = now;
  bit0_clear_time = now;
}

double tkubrel2_payload::get_last_status_time() const { return std::max(last_status_time, last_settings_time); }

void tkubrel2_payload::touch_status_time() { last_status_time = mono_now(); }

bool tkubrel2_payload::is_status_bit0_held() const {
  // Each record with the bit clear moves bit0_clear_time on, so this is true only after more than
  // 3 s without one: last clear at 10 s and set since, it holds from just after 13 s.
  return (status_flags_a & 1) && mono_now() - bit0_clear_time > kBit0Hold;
}

void tkubrel2_payload::set_external_position(float ex, float ey, float) {
  external_x = ex;
  external_y = ey;
  external_time = mono_now();
}

bool tkubrel2_payload::external_position(float& ex, float& ey) const {
  // A time of 0 means no position was ever given, and one older than 5 s no longer counts.
  if (external_time <= 0 || mono_now() - external_time > kExternalPositionAge) return false;
  ex = external_x, ey = external_y;
  return true;
}

// A Kubrel-2 sends no target point, so this answers the origin in place of the base class's target
// fields.
bool tkubrel2_payload::get_target_position(float& tx, float& ty, float& tz) const {
  tx = ty = tz = 0;
  return true;
}

// Answers true once per mark. It sets the status time 15 s back, so the robot appears silent for
// that much longer unless settings activity is more recent.
bool tkubrel2_payload::take_boot_check() {
  if (!boot_check_mark) return false;
  last_status_time -= kBootCheckShift;
  boot_check_mark = false;
  return true;
}

void tkubrel2_payload::note_settings_activity() { last_settings_time = mono_now(); }

// Reads the sensor words straight from the start of the body, so it fits only records that begin
// with them. The states are kept up to date even while the bench window is hidden.
void tkubrel2_payload::bench_check(uint8_t address, const uint8_t* body) {
  for (size_t i = 0; i < bench_states.size(); ++i)
    bench_states[i] = kubrel_bench_sensor_state(bench_states[i], int32_t(i + 1), get_u16_at(body, int(2 * i)));
  if (kubrel_links().bench->visible()) kubrel_links().bench->sensor_states(address, bench_states);
}

bool tkubrel2_payload::decode(uint8_t address, uint16_t code, const uint8_t* body, int32_t length, bool selected) {
  switch (code) {
    case 0x3121:
    case 0x3122: {
      // The Kubrel-2 codes lie 0x20 above the base ones: 0x3121 becomes 0x3101. The base version
      // is named explicitly, since a plain call would come back to this override.
      if (!tkubrel_u10_payload::decode(address, uint16_t(code - 0x20), body, length, selected)) return false;
      if ((status_flags_a & 1) == 0) bit0_clear_time = mono_now();
      bench_check(address, body);
      return true;
    }
    case 0x3123: {
      // No bench_check here: this record starts with IMU counts, which would be misread as sensor
      // words.
      if (!tkubrel_u10_payload::decode(address, 0x3103, body, length, selected)) return false;
      if ((status_flags_a & 1) == 0) bit0_clear_time = mono_now();
      return true;
    }
    case 0x3124:
    case 0x3125:
    case 0x3126: return tkubrel_u10_payload::decode(address, uint16_t(code - 0x20), body, length, selected);
    case 0x3127: return decode_bench(address, body, length);
    case 0x3128: {
      if (length < 1 || !motors_log.add_text(body, size_t(length), 0)) return false;
      show_motor_log_if_controlled(address);
      return true;
    }
    case 0x3129: return decode_network_status(address, body, length);
    default: return false;
  }
}

// Bench records start with 7, 1 and then the kind. Known kinds are checked for their length and
// shown only while the window is visible; an unknown kind is accepted and ignored.
bool tkubrel2_payload::decode_bench(uint8_t address, const uint8_t* body, int32_t length) {
  if (length < 3 || body[0] != 7 || body[1] != 1) return false;
  kubrel_bench& bench = *kubrel_links().bench;
  switch (body[2]) {
    case 1: {
      if (length < 15) return false;
      std::array<float, 3> volts{};
      std::array<int16_t, 3> values{};
      for (int i = 0; i < 3; ++i) {
        // Three voltages at bytes 3 to 8, then three values at bytes 9 to 14. A count of 400 gives
        // 7.0.
        volts[size_t(i)] = float(get_i16_at(body, 3 + 2 * i)) * 0.0175f;
        values[size_t(i)] = get_i16_at(body, 9 + 2 * i);
      }
      if (bench.visible()) bench.power_sample(address, volts, values);
      return true;
    }
    case 2: {
      if (length < 29) return false;
      const uint8_t step = body[3];
      // Step 7 ends the run. Any other step belongs to a running test, and the first one after an
      // end starts a new run.
      if (step == 7) {
        bench_running = false;
      } else {
        std::array<uint16_t, 3> live{};
        for (int i = 0; i < 3; ++i) live[size_t(i)] = get_u16_at(body, 4 + 2 * i);
        if (bench.visible()) bench.live_values(address, live);
        if (!bench_running) {
          // 255 is neither 0 nor 3, the two final states, so each sensor is judged afresh in the
          // new run.
          bench_states.fill(255);
          bench_running = true;
        }
        bench_record_time = mono_now();
      }
      std::array<uint32_t, 6> values{};
      // These six values start at the same byte 4 as the live ones above: the record's bytes are
      // read both ways.
      for (int i = 0; i < 6; ++i) values[size_t(i)] = get_u32_at(body, 4 + 4 * i);
      if (bench.visible()) bench.test_step(address, step, values, bench_states, body[28]);
      return true;
    }
    case 6: {
      if (length < 4) return false;
      std::string text;
      // Takes at most 30 characters, bytes 4 to 33, and ends early at a zero byte or at the end of
      // the record.
      for (int32_t i = 4; i < length && i < 34 && body[i] != 0; ++i) text += char(body[i]);
      if (bench.visible()) bench.test_text(address, body[3], text);
      return true;
    }
    default: return true;
  }
}

bool tkubrel2_payload::decode_network_status(uint8_t address, const uint8_t* body, int32_t length) {
  if (length < 3) return false;
  network_code = get_u16_at(body, 0);
  network_value = body[2];
  // Two zero-terminated texts; one cut short by the record's end keeps what arrived.
  int32_t i = 3;
  auto text = [&] {
    std::string t;
    while (i < length && body[i] != 0) t += char(body[i++]);
    // Steps over the closing zero. If the first text ran to the record's end, the index is now
    // past it and the second text comes out empty.
    ++i;
    return t;
  };
  // Both calls move the same index on, so the first text must be read before the second.
  network_first = text();
  network_second = text();
  kubrel_links().extras->log_network_status(address, network_code, network_value, network_first, network_second);
  return true;
}

void tkubrel2_payload::after_record(uint8_t address) {
  last_status_time = mono_now();
  tkubrel_u10_payload::after_record(address);
  trobot_vodudoduz_parameters* device = device_at(address);
  trobot_vodudoduz_parameters_robot* robot = robot_record(device);
  if (robot && robot->reread_deadline != 0 && mono_now() > robot->reread_deadline) {
    // Cleared before the read starts, so one deadline triggers one reread and not another with
    // each record that follows.
    robot->reread_deadline = 0;
    robot_links().devices->read_all(*robot);
  }
  if (robot) retry_deferred_writes(*robot);
}

// ---- Kubrel-2 settings files ----

void tkubrel2_payload::parse_file_7(trobot_vodudoduz_parameters& device, const tdevice_file& file) {
  tkubrel_u10_payload::parse_file_7(device, file);
  note_settings_activity();
}

// Sends the file now if the device's write request is free, otherwise marks it for
// retry_deferred_writes. False covers both an unknown file and a postponed write.
bool tkubrel2_payload::write_or_defer(trobot_vodudoduz_parameters& device, device_file_id id) {
  tdevice_file* file = files.find(id);
  if (!file) return false;
  if (device.request<trobot_async_filet_write>().is_queued()) {
    // The one write request is busy: the file goes once it is free, 2 s on.
    if (file->write_due()) file->note_write_attempt();
    double& since = state().deferred_since[file_slot(id)];
    // Only the first busy attempt sets the time; further attempts while waiting do not push the
    // retry back.
    if (since <= 0) since = mono_now();
    file->write_deferred = true;
    return false;
  }
  // The base versions are named explicitly, because the overrides would lead straight back here.
  return id == kFileRangeAlarms ? tkubrel_u10_payload::write_file_7(device) : tkubrel_u10_payload::write_file_8(device);
}

bool tkubrel2_payload::write_file_7(trobot_vodudoduz_parameters& device) {
  return write_or_defer(device, kFileRangeAlarms);
}

bool tkubrel2_payload::write_file_8(trobot_vodudoduz_parameters& device) {
  note_settings_activity();
  return write_or_defer(device, kFileMotionSettings);
}

void tkubrel2_payload::retry_deferred_writes(trobot_vodudoduz_parameters& device) {
  for (device_file_id id : {kFileRangeAlarms, kFileMotionSettings}) {
    tdevice_file* file = files.find(id);
    double& since = state().deferred_since[file_slot(id)];
    if (!file || !file->write_deferred || since <= 0 || mono_now() - since < kDeferredRetry) continue;
    // Reset before the write: if the request is still busy, write_or_defer finds 0 and starts a
    // new 2 s wait.
    since = 0;
    if (id == kFileRangeAlarms) write_file_7(device);
    else write_file_8(device);
  }
}

// ---- Kubrel-2 configuration ----

trobot_config_file_gen& tkubrel2_payload::default_config() {
  if (!default_config_) {
    default_config_ = std::make_unique<trobot_config_file_gen>("default_kubrel2_config.ini");
    compose_config_file(*default_config_);
    try {
      default_config_->read_file();
    } catch (const std::exception& e) {
      config_error = e.what();
    }
  }
  return *default_config_;
}

// Compares the robot's rows with the ini file on disk. A missing file is saved from the robot; a
// file that differs wins and is uploaded, as long as the countdown lasts. Returns true only when
// an upload was started.
bool tkubrel2_payload::sync_config_file(trobot_vodudoduz_parameters& device) {
  trobot_vodudoduz_parameters* holder = settings_rows_holder(device);
  auto* robot = dynamic_cast<trobot_vodudoduz_parameters_robot*>(holder);
  if (!robot || !robot_rows_created(*robot)) return false;
  program_state& s = state();
  // After an upload the gate stays shut for 4.5 s, so the comparison is not repeated before the
  // robot has had time to take the new values.
  if (mono_now() < s.sync_gate) return false;
  trobot_config_file_gen* disk = disk_config();
  if (!disk) return false;
  trobot_config_file_gen scratch(disk->file_name());
  compose_config_file(scratch);
  // The scratch file gets the disk file's layout and the robot's present values, so files_differ
  // compares like with like.
  fill_config_file(scratch, *robot);
  bool uploaded = false;
  if (!disk_config_found()) {
    save_config_file(device);
  } else if (scratch.files_differ(*disk) && robot->config_upload_countdown > 0) {
    config_rejections = disk->apply_to_robot(*robot);
    robot_params_link()->write_robot_params(*robot);
    upload_settings_files(*robot);
    // Limits the uploads: a robot that keeps reporting other values than the file is not written
    // to without end.
    --robot->config_upload_countdown;
    // Has after_record read everything back 5 s later, just after the gate opens, so a later sync
    // compares with what the robot really took.
    robot->reread_deadline = mono_now() + kSyncReread;
    s.sync_gate = mono_now() + kSyncGate;
    uploaded = true;
  }
  config_matches_default = !scratch.files_differ(default_config());
  show_default_mark(*robot);
  return uploaded;
}

void tkubrel2_payload::save_config_file(trobot_vodudoduz_parameters& device) {
  // The base class saves first, so the comparison with the defaults below sees the file as just
  // written.
  tkubrel_u10_payload::save_config_file(device);
  trobot_vodudoduz_parameters* holder = settings_rows_holder(device);
  trobot_config_file_gen* disk = disk_config();
  if (!holder || !disk) return;
  config_matches_default = !disk->files_differ(default_config());
  show_default_mark(*holder);
}

// The robot's button carries the record's settings-default mark.
void tkubrel2_payload::show_default_mark(trobot_vodudoduz_parameters& robot) const {
  robot.set_settings_default_state(config_matches_default ? 1 : 2);
  robot.update_button();
}

void tkubrel2_payload::apply_default_config(trobot_vodudoduz_parameters& device) {
  trobot_vodudoduz_parameters* holder = settings_rows_holder(device);
  auto* robot = dynamic_cast<trobot_vodudoduz_parameters_robot*>(holder);
  if (!robot) return;
  config_rejections = default_config().apply_to_robot(*robot);
  // The file is saved once the rows hold the defaults. Were the old file left on disk, the next
  // sync_config_file would find it different and upload it over them.
  save_config_file(*robot);
  robot_params_link()->write_robot_params(*robot);
  upload_settings_files(*robot);
  // Gives sync_config_file a fresh allowance of five uploads, in case the robot does not take the
  // defaults the first time.
  robot->config_upload_countdown = kDefaultUploads;
  robot->reread_deadline = mono_now() + kSyncReread;
}

bool tkubrel2_payload::sync_waits() const { return mono_now() < state().sync_gate; }

}  // namespace vz

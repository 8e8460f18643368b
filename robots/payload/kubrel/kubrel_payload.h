// The payload handlers of the two kubrel robot models: kubrel (type codes 0x3101 to 0x3106)
// and Kubrel-2 (0x3121 to 0x3129, and 0x3161, 0x3163, 0x3167, which carry a CRC). Both decode
// the robot's status, movement, extended status, path item and motors log records into the
// robot's reported state, feed the robot control window, the map and the device list, and
// keep the robot's settings and configuration file in step; Kubrel-2 adds the test bench
// records, motors log texts, network status lines and a second status page. A record too
// short for its fields is dropped whole: nothing is read past its end.
// Times are mono seconds.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "robots/config/motors_log.h"
#include "robots/payload/robot_payload_base.h"

namespace vz {

struct robot_path_segment;

// One range sensor as the status records report it.
struct kubrel_range_sensor {
  uint8_t number = 0;     // 1 to 12
  uint16_t distance = 0;  // 12 bits
  uint8_t status = 0;     // 4 bits
};

// The Kubrel-2 battery capacity (%) of a supply voltage: linear between the rows of the
// robot's discharge table, 100 above its top, 0 at or below its bottom. Not rounded.
double kubrel2_battery_capacity(double voltage);
// The kubrel's: (V - 8) x 25, limited to 0 to 100.
double kubrel_battery_capacity(double voltage);
// A range sensor's bench test state after a reading (states 0 and 3 are final).
uint8_t kubrel_bench_sensor_state(uint8_t state, int32_t sensor, uint16_t word);
// The obstacle text of an obstacle sensor (0: none, empty text), distances in metres.
std::string kubrel_obstacle_text(uint8_t sensor, float distance, float threshold);
// The path segments the stored path items give (only items of kind 8 make one).
struct kubrel_path_item {
  bool valid = false;
  bool predecessor_valid = false;
  std::array<uint8_t, 30> item{};
  std::array<uint8_t, 30> predecessor{};
};
std::vector<robot_path_segment> kubrel_path_segments(std::span<const kubrel_path_item> items, float distance_scale);

// Where the two mobile beacons on a robot stand: the robot point (x, y), heading in
// degrees, the beacons' spacing, the forward offset of their midpoint and the size the map
// draws a beacon at (a spacing smaller than that pushes them forward, so that the drawn
// beacons do not cover the robot). First the left one, then the right.
std::array<std::array<float, 2>, 2> mounted_beacon_points(float x, float y, float heading, float spacing,
                                                          float forward, float drawn_size);

class tkubrel_u10_payload : public tuser_payload_robot {
 public:
  tkubrel_u10_payload();

  bool is_kubrel2() const { return kind() == payload_class::kubrel2; }

  void on_payload(uint8_t address, uint16_t code, const uint8_t* data, int32_t capacity, int32_t body_start,
                  bool selected, int32_t n) override;

  // ---- Model constants ----
  float get_distance_scale() const override { return kDistanceScale; }
  void get_footprint(float scale, float& half_length, float& margin) const override;
  bool has_extended_status() const override { return true; }
  void clear_path_points() override;
  void on_run_started() override;
  void clear_motors_log() override { motors_log.clear(); }

  // ---- Reported state ----
  bool has_data() const override;
  uint8_t get_path_item_index() const override { return path_item_index; }
  uint8_t get_path_item_total() const override { return path_item_total; }
  void get_obstacle_text(std::string& text) const override;
  uint8_t get_status_code() const override { return status_code; }
  bool is_tracking_interrupted() const override { return (status_flags_b & 0x10) != 0; }
  float get_left_speed() const override { return float(left_speed) / 1000; }
  float get_right_speed() const override { return float(right_speed) / 1000; }
  // One sector per range sensor around the outline whose corners C1 to C4 the map gives:
  // C4 to C3 the front edge, C1 to C2 the rear.
  void get_range_sectors(std::vector<robot_range_sector>& sectors, std::vector<robot_corner>& corners) const override;
  bool get_position(float& x, float& y, float& z) const override;
  bool get_odometry_position(float& x, float& y, float& z) const override;
  bool get_target_position(float& x, float& y, float& z) const override;
  float get_heading() const override { return heading; }
  int32_t get_stored_program_checksum() const override { return stored_program_checksum; }
  bool get_flag_bit7() const override { return (status_flags_b & 0x80) != 0; }

  // ---- Status pages, settings and configuration ----
  // Page 0 (both models) into the robot rows, page 1 (Kubrel-2) into the component
  // identifier rows.
  void apply_status_page(trobot_vodudoduz_parameters& device, std::span<const uint8_t, 34> page) override;
  std::string config_file_name() const override;
  std::vector<config_key_group> config_key_groups() const override;
  void compose_config_file(trobot_config_file_gen& file) const override;
  void fill_config_file(trobot_config_file_gen& file, trobot_vodudoduz_parameters& robot) override;
  // The manual powers of kubrel_manual.ini, read afresh at every call.
  void get_manual_power(int32_t direction, int32_t value, int32_t& left, int32_t& right) const override;

  // ---- State ----
  std::array<kubrel_range_sensor, 12> range_sensors{};
  uint8_t status_flags_a = 0;
  uint8_t status_code = 0;
  float supply_voltage = 0;  // V
  float supply_current = 0;  // A
  float bus_voltage = 0;     // V, Kubrel-2: the 5 V bus, offset 29 of the status record / 10
  int8_t left_power = 0, right_power = 0;
  int16_t left_speed = 0, right_speed = 0;  // mm/s
  int16_t left_path = 0, right_path = 0;    // m x 100
  float x = 0, y = 0;                       // m
  uint8_t status_flags_b = 0;
  double tracking_lost_time = 0;  // when bit 4 of flags B last rose
  uint8_t path_item_index = 0;
  uint8_t path_item_total = 0;
  uint8_t further_state = 0;
  uint8_t obstacle_sensor = 0;
  double obstacle_time = 0;  // when the obstacle sensor last turned non-zero
  float alarm_threshold = 0, obstacle_distance = 0;  // m
  float ultrasound_yaw = 0;   // degrees, normalised to -180 .. 180
  uint8_t wanted_speed = 0;
  float deviation_angle = 0;
  float target_x = 0, target_y = 0;  // kubrel
  int16_t odometry_x = 0, odometry_y = 0;  // m x 100
  float heading = 0;
  int32_t stored_program_checksum = -1;
  std::array<int16_t, 3> imu_noise{};   // kubrel
  std::array<int16_t, 3> imu_median{};  // X (kubrel), Y, Z
  float stop_deviation = 0;             // kubrel
  float kept_tenth = 0;                 // kubrel: offset 36 of the extended record / 10
  std::array<kubrel_path_item, 250> path_items{};
  tmotors_log motors_log;
  // Records taken and records refused (too short, or a wrong CRC).
  int32_t records_taken = 0;
  int32_t records_refused = 0;

  static constexpr float kDistanceScale = 9.615385f;

 protected:
  explicit tkubrel_u10_payload(payload_class model);
  // One record's body, its code the plain (unchecked) form. False when it was refused.
  virtual bool decode(uint8_t address, uint16_t code, const uint8_t* body, int32_t length, bool selected);
  // After every record taken.
  virtual void after_record(uint8_t address);
  bool decode_status(uint8_t address, const uint8_t* body, int32_t length);
  bool decode_movement(uint8_t address, const uint8_t* body, int32_t length);
  bool decode_extended(uint8_t address, const uint8_t* body, int32_t length, bool selected);
  bool decode_path_item(const uint8_t* body, int32_t length);
  bool decode_motors_sample(uint8_t address, const uint8_t* body, int32_t length, int32_t n);
  // The fields at offsets 26 to 44 of a movement record, from base on.
  void take_movement(const uint8_t* body, int32_t base, bool extended);
  void take_prefix(const uint8_t* body);
  void take_voltage(float volts);
  void place_beacons(uint8_t address);
  void show_motor_log_if_controlled(uint8_t address);
  // Kubrel-2 hooks.
  virtual bool imu_lock_known() const { return false; }
  virtual float imu_lock_value() const { return 0; }
  virtual bool external_position(float& ex, float& ey) const { (void)ex, (void)ey; return false; }
  virtual void note_settings_activity() {}

  double run_started_ = 0;
};

class tkubrel2_payload : public tkubrel_u10_payload {
 public:
  tkubrel2_payload();

  // ---- Reported state ----
  double get_last_status_time() const override;
  void touch_status_time() override;
  bool get_config_matches_default() const override { return config_matches_default; }
  bool is_status_bit0_held() const override;
  void set_reset_time(double time) override { reset_time = time; }
  double get_reset_time() const override { return reset_time; }
  void set_external_position(float ex, float ey, float ez) override;
  bool has_second_status_page() const override { return true; }
  bool get_target_position(float& tx, float& ty, float& tz) const override;

  // The robot control window sets the mark once the robot's device has been silent for
  // 30 s; taking it moves the last status 15 s into the past, once.
  void set_boot_check_mark() { boot_check_mark = true; }
  bool take_boot_check();

  // ---- Settings files and configuration ----
  void parse_file_7(trobot_vodudoduz_parameters& device, const tdevice_file& file) override;
  bool write_file_7(trobot_vodudoduz_parameters& device) override;
  bool write_file_8(trobot_vodudoduz_parameters& device) override;
  bool sync_config_file(trobot_vodudoduz_parameters& device) override;
  void save_config_file(trobot_vodudoduz_parameters& device) override;
  void apply_default_config(trobot_vodudoduz_parameters& device) override;
  // The sync waits out the program-wide gate that an upload set.
  bool sync_waits() const override;
  // Deferred writes of files 7 and 8 go again once 2 s have passed.
  void retry_deferred_writes(trobot_vodudoduz_parameters& device);

  // ---- State ----
  std::array<int16_t, 3> accel{};
  std::array<int16_t, 3> gyro{};
  float imu_lock_level = 0;
  float cpu_voltage = 0;  // V: the CPU supply, offset 33 of the extended record (10 mV steps above 1.5 V)
  std::array<uint8_t, 12> bench_states{};
  bool bench_running = false;
  double bench_record_time = 0;
  double last_status_time = 0;
  double last_settings_time = 0;
  double bit0_clear_time = 0;
  bool config_matches_default = false;
  double reset_time = 0;
  int32_t last_component_flags = -1;
  float external_x = 0, external_y = 0;
  double external_time = 0;
  bool boot_check_mark = false;
  std::string network_first, network_second;
  uint16_t network_code = 0;
  uint8_t network_value = 0;

 protected:
  bool decode(uint8_t address, uint16_t code, const uint8_t* body, int32_t length, bool selected) override;
  void after_record(uint8_t address) override;
  bool imu_lock_known() const override { return true; }
  float imu_lock_value() const override { return imu_lock_level; }
  bool external_position(float& ex, float& ey) const override;
  void note_settings_activity() override;

 private:
  bool decode_bench(uint8_t address, const uint8_t* body, int32_t length);
  bool decode_network_status(uint8_t address, const uint8_t* body, int32_t length);
  void bench_check(uint8_t address, const uint8_t* body);
  bool write_or_defer(trobot_vodudoduz_parameters& device, device_file_id id);
  void show_default_mark(trobot_vodudoduz_parameters& robot) const;
  trobot_config_file_gen& default_config();
  std::unique_ptr<trobot_config_file_gen> default_config_;
};

// The sync gate, the run of status pages with missing components and the deferred-write
// timers are program-wide; tests start them afresh.
void reset_kubrel_program_state();

// The CRC-16/MODBUS of a check-summed record: over the record from its type code, its
// length byte and the L - 1 bytes after it; zero when the record is intact.
bool kubrel_record_intact(const uint8_t* record, int32_t available);

}  // namespace vz

// The q58 robot's payload handler: its telemetry (ten or twelve range sensors, power,
// speeds, paths, position), its movement status and its motors log, decoded into the state
// the robot payload base's getters answer from. Telemetry goes to the device list's power
// state and, for the robot the map window controls, to the robot control window; the
// robot's settings travel as files 7 (twelve range sensor alarms) and 8 (motion settings),
// and its configuration file is q58_config.ini.
//
// Records shorter than their layout are dropped whole: the payload area outlives a record,
// and reading past its end would take what an earlier, longer record left there.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "robots/config/motors_log.h"
#include "robots/payload/robot_payload_base.h"

namespace vz {

struct q58_range_sensor {
  uint8_t number = 0;     // 1 .. 12
  uint16_t distance = 0;  // low 12 bits of the sensor's word
  uint8_t status = 0;     // high 4 bits
};

// What the robot last reported. Times are mono seconds, 0 for never.
struct q58_state {
  int32_t sensor_count = 10;  // of the last telemetry record
  std::array<q58_range_sensor, 12> sensors{};
  uint8_t status_flags_a = 0;
  uint8_t status_code = 0;
  float supply_voltage = 0;   // V
  float supply_current = 0;   // A
  uint8_t battery_capacity = 0;  // %
  int16_t power = 0;
  int16_t left_speed = 0, right_speed = 0;  // mm/s
  float left_path = 0, right_path = 0;      // m
  int8_t left_motor_power = 0, right_motor_power = 0;  // %
  int16_t wanted_speed = 0;  // mm/s
  float x = 0, y = 0;        // m
  int16_t raw_x = 0;
  bool has_position = false;
  uint8_t status_flags_b = 0;  // bit 4: tracking interrupted
  double tracking_lost_time = 0;  // when bit 4 last rose
  uint8_t path_item_index = 0;
  uint8_t path_item_total = 0;
  uint8_t flags_c = 0;        // bit 1: the robot's log is running
  uint8_t obstacle_code = 0;  // 0 none, 1 forward, 2 left, 3 right
  double obstacle_time = 0;   // when the code turned non-zero
  float alarm_threshold = 0;    // m
  float obstacle_distance = 0;  // m
  int16_t deviation = 0;        // from the twelve-sensor status record
};

class tdravel_q58_payload : public tuser_payload_robot {
 public:
  static constexpr uint16_t kTelemetry10 = 0x3001;
  static constexpr uint16_t kStatus10 = 0x3002;
  static constexpr uint16_t kTelemetry12 = 0x3003;
  static constexpr uint16_t kStatus12 = 0x3004;
  static constexpr uint16_t kMotorsLog = 0x3005;

  tdravel_q58_payload();

  void on_payload(uint8_t address, uint16_t code, const uint8_t* data, int32_t capacity, int32_t body_start,
                  bool selected, int32_t n) override;
  bool has_data() const override { return state_.path_item_index != 255; }
  void clear_motors_log() override { log_.clear(); }

  uint8_t get_path_item_index() const override { return state_.path_item_index; }
  uint8_t get_path_item_total() const override { return state_.path_item_total; }
  void get_obstacle_text(std::string& text) const override;
  uint8_t get_status_code() const override { return state_.status_code; }
  bool is_tracking_interrupted() const override { return state_.status_flags_b & 0x10; }
  float get_left_speed() const override { return state_.left_speed / 1000.0f; }
  float get_right_speed() const override { return state_.right_speed / 1000.0f; }
  // The corners are the map's C1 .. C4 (C4 to C3 the front edge, C1 to C2 the rear); one
  // sector per sensor of the layout the last telemetry record used. Without four corners
  // there is nothing to place the sectors on.
  void get_range_sectors(std::vector<robot_range_sector>& sectors, std::vector<robot_corner>& corners) const override;
  bool get_position(float& x, float& y, float& z) const override;
  bool get_odometry_position(float& x, float& y, float& z) const override;
  bool is_log_running() const override { return state_.flags_c & 0x02; }
  void apply_status_page(trobot_vodudoduz_parameters& device, std::span<const uint8_t, 34> page) override;

  std::string config_file_name() const override { return "q58_config.ini"; }
  std::vector<config_key_group> config_key_groups() const override;
  void compose_config_file(trobot_config_file_gen& file) const override;

  const q58_state& state() const { return state_; }
  const tmotors_log& motors_log() const { return log_; }
  // Records dropped for being shorter than their layout.
  int32_t short_records = 0;

 private:
  // The record's bytes from the type code on, bounded by the area.
  struct record_view {
    const uint8_t* body;
    int32_t length;  // of the body
  };
  void take_range_block(const uint8_t* body, int32_t sensors);
  void take_position(const uint8_t* at_x, const uint8_t* at_y);
  void take_telemetry(uint8_t address, const record_view& r, bool twelve);
  void take_status(uint8_t address, const record_view& r, bool twelve);
  void take_motors_log(uint8_t address, const uint8_t* data, int32_t n, int32_t record_end, int32_t body_start);
  bool is_controlled(uint8_t address) const;

  q58_state state_;
  tmotors_log log_;
};

}  // namespace vz

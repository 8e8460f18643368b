// Recording fakes of what the kubrel handlers reach: the robot control window, the map
// window and device list, the map extras and the test bench; and records written by hand.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "robots/config/motors_log.h"
#include "robots/control/robot_window_feed.h"
#include "robots/payload/kubrel/kubrel_links.h"

namespace kubrel_test {

// The fakes append what a handler sends to public vectors or counters in call order, and answer
// its questions from public fields that a test sets beforehand. Assigning a default-constructed
// fake empties its recordings and puts its answers back to their defaults. The byte builder at the
// end serves the input side: its chained setters fill a zeroed buffer with little-endian fields,
// which a test then frames and delivers.
class recording_feed : public vz::robot_window_feed {
 public:
  void set_robot_status(const vz::robot_status_report& s) override { statuses.push_back(s); }
  void add_telemetry_sample(const vz::robot_telemetry_sample& s) override { samples.push_back(s); }
  bool telemetry_fresh() override { return fresh; }
  void set_log_state(bool) override {}
  // Keeps the entry count at the moment of the call, so a sequence such as 1, 2 proves that the
  // window was told after each new entry.
  void show_motor_log(const vz::tmotors_log& log) override { motor_logs_shown.push_back(log.count()); }
  void show_robot_parameters() override { ++parameters_shown; }
  // The four integers become floats so that all five arguments sit in one array and a test
  // compares them in one expression.
  void show_power_labels(float v, int32_t lp, int32_t rp, int32_t ls, int32_t rs) override {
    labels.push_back({v, float(lp), float(rp), float(ls), float(rs)});
  }
  bool fresh = false;
  std::vector<vz::robot_status_report> statuses;
  std::vector<vz::robot_telemetry_sample> samples;
  std::vector<size_t> motor_logs_shown;
  std::vector<std::array<float, 5>> labels;
  int parameters_shown = 0;
};

class recording_map : public vz::kubrel_map_link {
 public:
  struct power {
    int32_t address;
    double voltage, current, capacity;
    uint8_t bits;
  };
  int32_t controlled_robot() override { return controlled; }
  // Writes the field that controlled_robot() answers from, so a handler that changes the
  // controlled robot sees its own change on the next question.
  void set_controlled_robot(int32_t a) override { controlled = a; }
  void post_message(const std::string& text, int seconds, uint32_t colour) override {
    // Joining the three arguments lets one string comparison cover them. The colour is printed in
    // decimal, so an expected text must convert a hex constant with std::to_string too.
    messages.push_back(text + " /" + std::to_string(seconds) + " #" + std::to_string(colour));
  }
  void set_robot_power_state(int32_t a, double v, double c, double cap, uint8_t bits) override {
    powers.push_back({a, v, c, cap, bits});
  }
  bool robot_panel_due() override { return panel_due; }
  void refresh_robot_panel(int32_t a) override { panels.push_back(a); }
  int32_t controlled = -1;
  bool panel_due = false;
  std::vector<std::string> messages;
  std::vector<power> powers;
  std::vector<int32_t> panels;
};

class recording_extras : public vz::kubrel_map_extras_stand_in {
 public:
  void update_imu_lock(int32_t address, int32_t level) override { locks.push_back({address, level}); }
  bool beacon_items_exist(int32_t, int32_t) override { return items; }
  float drawn_beacon_size() override { return drawn; }
  float footprint_scale() override { return 1; }
  void place_beacon_item(int32_t address, float x, float y, float z) override {
    placed.push_back({float(address), x, y, z});
  }
  void redraw_map() override { ++redraws; }
  bool position_source_external() override { return external; }
  bool robot_path_built() override { return built; }
  // Recording a path leaves `built` alone; the test decides whether the next path item finds the
  // path built.
  void set_robot_path(const std::vector<vz::robot_path_segment>& s) override { paths.push_back(s); }
  void log_network_status(int32_t a, uint16_t code, uint8_t value, const std::string& first,
                          const std::string& second) override {
    // Gives for example "14:258:7:wlan0|up"; an empty second text still leaves the bar at the end.
    network.push_back(std::to_string(a) + ":" + std::to_string(code) + ":" + std::to_string(value) + ":" + first +
                      "|" + second);
  }
  bool built = false;
  bool items = true;
  bool external = false;
  float drawn = 0.1f;
  std::vector<std::array<int32_t, 2>> locks;
  std::vector<std::array<float, 4>> placed;
  int redraws = 0;
  std::vector<std::vector<vz::robot_path_segment>> paths;
  std::vector<std::string> network;
};

class recording_bench : public vz::kubrel_bench_stand_in {
 public:
  bool visible() override { return shown; }
  void sensor_states(int32_t, const std::array<uint8_t, 12>& s) override { states.push_back(s); }
  // Keeps the float triple only; the integer triple is dropped and cannot be checked through this
  // fake.
  void power_sample(int32_t, const std::array<float, 3>& v, const std::array<int16_t, 3>&) override {
    volts.push_back(v);
  }
  void live_values(int32_t, const std::array<uint16_t, 3>& v) override { live.push_back(v); }
  void test_step(int32_t, uint8_t step, const std::array<uint32_t, 6>&, const std::array<uint8_t, 12>&,
                 uint8_t) override {
    steps.push_back(step);
  }
  void test_text(int32_t, uint8_t, const std::string& t) override { texts.push_back(t); }
  void refresh() override { ++refreshes; }
  bool shown = true;
  std::vector<std::array<uint8_t, 12>> states;
  std::vector<std::array<float, 3>> volts;
  std::vector<std::array<uint16_t, 3>> live;
  std::vector<uint8_t> steps;
  std::vector<std::string> texts;
  int refreshes = 0;
};

// A record body written field by field at its offsets; what is not written stays 0.
class body {
 public:
  explicit body(size_t length) : bytes(length, 0) {}
  // at() throws on an offset past the end, so a wrong layout fails the test instead of writing
  // outside the buffer.
  body& u8(size_t at, uint8_t v) {
    bytes.at(at) = v;
    return *this;
  }
  // Takes a wide integer so that signed and unsigned fields share one setter: -150 is stored as 6A
  // FF, 0xBEEF as EF BE.
  body& i16(size_t at, int32_t v) {
    bytes.at(at) = uint8_t(v);
    bytes.at(at + 1) = uint8_t(uint32_t(v) >> 8);
    return *this;
  }
  // The 64-bit argument holds both 32-bit ranges; -19231 becomes E1 B4 FF FF.
  body& i32(size_t at, int64_t v) {
    for (size_t i = 0; i < 4; ++i) bytes.at(at + i) = uint8_t(uint64_t(v) >> (8 * i));
    return *this;
  }
  std::vector<uint8_t> bytes;
};

}  // namespace kubrel_test

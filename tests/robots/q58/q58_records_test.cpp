// The q58 handler's records from hand-written bytes: telemetry and status with ten and
// twelve range sensors into the getters, records shorter than their layout dropped whole
// (the area past them still holds a longer record's bytes), the motors log stepping 8 bytes
// at a time, the power state for every robot and the control window's share only for the
// controlled one, the obstacle text's settling second and the range sensor sectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/util/mono_clock.h"
#include "q58_fakes.h"
#include "robots/payload/q58/q58_payload.h"

using namespace vz;
using bytes = std::vector<uint8_t>;

namespace {

constexpr int32_t kCapacity = 127;
constexpr uint8_t kFill = 0xEE;  // what the area holds past a record

// clang-format off
const bytes kTelemetry10 = {
    0x01, 0x30,
    0x34, 0x12, 0xFF, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0xA0,  // sensors 1 .. 10
    0x05, 0x07,  // status flags A, status code
    180,         // 38.0 V
    0x6A, 0xFF,  // -1.50 A
    87,          // %
    0x2C, 0x01,  // power 300
    0x06, 0xFF,  // left -250 mm/s
    0xF4, 0x01,  // right 500 mm/s
    0xD2, 0x04,  // left path 12.34 m
    0xFB, 0xFF,  // right path -0.05 m
    0xD8, 0x37,  // motor powers -40 %, 55 %
    0x90, 0x01,  // wanted 400 mm/s
    0xBB, 0xFE,  // x -3.25 m
    0x10,        // status flags B: tracking interrupted
    0xDC, 0x05,  // y 15.00 m
};
const bytes kTelemetry12 = {
    0x03, 0x30,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x23, 0x71,  // sensors 1 .. 12
    0x00, 0x02,
    0,           // 20.0 V
    0xFA, 0x00,  // 2.50 A
    100,
    0xF9, 0xFF,  // power -7
    0x64, 0x00,  // left 100 mm/s
    0x78, 0x00,  // right 120 mm/s
    0x0A, 0xF6,  // motor powers 10 %, -10 %
    0x5A, 0x00,  // wanted 90 mm/s
    0x64, 0x00,  // x 1.00 m
    0x00,
    0x9C, 0xFF,  // y -1.00 m
};
const bytes kStatus10 = {
    0x02, 0x30,
    0x00, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // sensors 1 .. 10
    0x01, 0x09,
    3, 8,              // path item 3 of 8
    0x02,              // flags C: the log runs
    2,                 // obstacle on the left
    30, 20,            // threshold 0.60 m, obstacle at 0.40 m
    0x11, 0x22, 0x33,  // not read with ten sensors
    0x2C, 0x01,        // x 3.00 m
    0x38, 0xFF,        // y -2.00 m
};
const bytes kStatus12 = {
    0x04, 0x30,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0xF0,  // sensors 1 .. 12
    0x00, 0x03,
    255, 0,      // path item 255: no data
    0x00, 0,     // log stopped, no obstacle
    0, 0,
    0x85, 0xFF,  // deviation -123
    0x00,
    0xE8, 0x03,  // x 10.00 m
    0x0A, 0x00,  // y 0.10 m
};
// clang-format on

// The record in a payload area as the modem hands it over: sender, N, the record, and
// whatever an earlier record left behind it. n defaults to the record's own length. The
// area is exactly capacity bytes, so that a memory checker sees a read past it.
void deliver(tuser_payload& h, uint8_t address, const bytes& record, int32_t n = -1,
             int32_t capacity = kCapacity) {
  std::vector<uint8_t> area(size_t(capacity), kFill);
  if (n < 0) n = int32_t(record.size());
  area[0] = address;
  area[1] = uint8_t(n);
  std::copy_n(record.begin(), std::min(record.size(), area.size() - 2), area.begin() + 2);
  h.on_payload(address, uint16_t(record[0] | record[1] << 8), area.data(), capacity, 4, false, n);
}

class q58_records : public ::testing::Test {
 protected:
  void TearDown() override { mono_clock_hook() = {}; }
  void at(double t) {
    now = t;
    mono_clock_hook() = [this] { return now; };
  }
  testsupport::q58_links_caught links;
  tdravel_q58_payload h;
  double now = 0;
};

}  // namespace

TEST_F(q58_records, telemetry_records_decode_into_the_getters) {
  struct sensor_check {
    size_t index;
    uint16_t distance;
    uint8_t status;
  };
  struct telemetry_case {
    const char* name;
    const bytes& record;
    int32_t sensor_count;
    std::vector<sensor_check> sensors;
    float voltage, current;
    uint8_t capacity;
    int16_t power;
    float left_speed, right_speed, left_path, right_path;
    int8_t left_motor, right_motor;
    int16_t wanted;
    float x, y;
    int16_t raw_x;
    bool tracking_interrupted;
  };
  const telemetry_case cases[] = {
      {"ten sensors", kTelemetry10, 10, {{0, 0x234, 1}, {1, 0xFFF, 0}, {9, 0x00A, 0xA}},
       38.0f, -1.5f, 87, 300, -0.25f, 0.5f, 12.34f, -0.05f, -40, 55, 400, -3.25f, 15.0f, -325, true},
      {"twelve sensors", kTelemetry12, 12, {{11, 0x123, 7}, {0, 0, 0}},
       20.0f, 2.5f, 100, -7, 0.1f, 0.12f, 0, 0, 10, -10, 90, 1.0f, -1.0f, 100, false},
  };
  for (const telemetry_case& c : cases) {
    tdravel_q58_payload fresh;
    deliver(fresh, 9, c.record);
    const q58_state& s = fresh.state();
    EXPECT_EQ(fresh.short_records, 0) << c.name;
    EXPECT_EQ(s.sensor_count, c.sensor_count) << c.name;
    for (const sensor_check& k : c.sensors) {
      EXPECT_EQ(s.sensors[k.index].number, k.index + 1) << c.name;
      EXPECT_EQ(s.sensors[k.index].distance, k.distance) << c.name << " sensor " << k.index + 1;
      EXPECT_EQ(s.sensors[k.index].status, k.status) << c.name << " sensor " << k.index + 1;
    }
    EXPECT_FLOAT_EQ(s.supply_voltage, c.voltage) << c.name;
    EXPECT_FLOAT_EQ(s.supply_current, c.current) << c.name;
    EXPECT_EQ(s.battery_capacity, c.capacity) << c.name;
    EXPECT_EQ(s.power, c.power) << c.name;
    EXPECT_FLOAT_EQ(fresh.get_left_speed(), c.left_speed) << c.name;
    EXPECT_FLOAT_EQ(fresh.get_right_speed(), c.right_speed) << c.name;
    EXPECT_FLOAT_EQ(s.left_path, c.left_path) << c.name;
    EXPECT_FLOAT_EQ(s.right_path, c.right_path) << c.name;
    EXPECT_EQ(s.left_motor_power, c.left_motor) << c.name;
    EXPECT_EQ(s.right_motor_power, c.right_motor) << c.name;
    EXPECT_EQ(s.wanted_speed, c.wanted) << c.name;
    float x = 0, y = 0, z = 9;
    EXPECT_TRUE(fresh.get_position(x, y, z)) << c.name;
    EXPECT_FLOAT_EQ(x, c.x) << c.name;
    EXPECT_FLOAT_EQ(y, c.y) << c.name;
    EXPECT_EQ(z, 0.0f) << c.name;
    EXPECT_EQ(s.raw_x, c.raw_x) << c.name;
    EXPECT_EQ(fresh.is_tracking_interrupted(), c.tracking_interrupted) << c.name;
  }
}

TEST_F(q58_records, status_records_decode_into_the_getters) {
  deliver(h, 9, kStatus10);
  EXPECT_EQ(h.get_path_item_index(), 3);
  EXPECT_EQ(h.get_path_item_total(), 8);
  EXPECT_TRUE(h.is_log_running());
  EXPECT_TRUE(h.has_data());
  EXPECT_EQ(h.get_status_code(), 9);
  EXPECT_EQ(h.state().status_flags_a, 1);
  EXPECT_EQ(h.state().obstacle_code, 2);
  EXPECT_FLOAT_EQ(h.state().alarm_threshold, 0.6f);
  EXPECT_FLOAT_EQ(h.state().obstacle_distance, 0.4f);
  EXPECT_EQ(h.state().sensors[0].distance, 0x100);
  EXPECT_EQ(h.state().sensors[0].status, 2);
  EXPECT_EQ(h.state().deviation, 0) << "ten sensors carry no deviation";
  float x = 0, y = 0, z = 0;
  EXPECT_TRUE(h.get_position(x, y, z));
  EXPECT_FLOAT_EQ(x, 3.0f);
  EXPECT_FLOAT_EQ(y, -2.0f);
  // A status record leaves the drawn layout to the telemetry.
  EXPECT_EQ(h.state().sensor_count, 10);

  deliver(h, 9, kStatus12);
  EXPECT_EQ(h.get_path_item_index(), 255);
  EXPECT_FALSE(h.has_data());
  EXPECT_FALSE(h.is_log_running());
  EXPECT_EQ(h.state().deviation, -123);
  EXPECT_EQ(h.state().sensors[11].distance, 1);
  EXPECT_EQ(h.state().sensors[11].status, 15);
  EXPECT_TRUE(h.get_position(x, y, z));
  EXPECT_FLOAT_EQ(x, 10.0f);
  EXPECT_FLOAT_EQ(y, 0.1f);
  EXPECT_EQ(h.state().sensor_count, 10);
}

TEST_F(q58_records, a_new_handler_answers_as_a_robot_that_reported_nothing) {
  EXPECT_TRUE(h.has_data()) << "path item 0 until told otherwise";
  EXPECT_EQ(h.state().sensor_count, 10);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(h.state().sensors[i].number, i + 1);
  float x = 9, y = 9, z = 9;
  EXPECT_FALSE(h.get_position(x, y, z));
  EXPECT_FALSE(h.get_odometry_position(x, y, z));
  EXPECT_FALSE(h.get_target_position(x, y, z));
  EXPECT_EQ(h.get_model_descriptor()[8], 102);
  EXPECT_FALSE(h.is_kubrel_model());
  EXPECT_FLOAT_EQ(h.get_distance_scale(), 1.0f);
  float half = 0, margin = 0;
  h.get_footprint(1.0f, half, margin);
  EXPECT_FLOAT_EQ(half, 0.3f);
  EXPECT_FLOAT_EQ(margin, 0.1f);
  EXPECT_FLOAT_EQ(h.get_beacon_spacing(), 0.65f);
  EXPECT_FALSE(h.has_second_status_page());
  EXPECT_FALSE(h.has_extended_status());
  int32_t left = 0, right = 0;
  h.get_manual_power(2, 37, left, right);
  EXPECT_EQ(left, 37);
  EXPECT_EQ(right, 37);
  ASSERT_NE(h.files.find(kFileRangeAlarms), nullptr);
  ASSERT_NE(h.files.find(kFileMotionSettings), nullptr);
  EXPECT_EQ(make_user_payload(payload_class::q58)->kind(), payload_class::q58);
  EXPECT_NE(dynamic_cast<tdravel_q58_payload*>(make_user_payload(payload_class::q58).get()), nullptr);
}

// Each record cut one byte short of its layout: the area behind still holds the rest of
// it, so a decoder that reads past N would take the whole record.
TEST_F(q58_records, records_shorter_than_their_layout_are_dropped_whole) {
  links.host.controlled = 9;
  for (const bytes* record : {&kTelemetry10, &kTelemetry12, &kStatus10, &kStatus12}) {
    tdravel_q58_payload fresh;
    deliver(fresh, 9, *record, int32_t(record->size()) - 1);
    EXPECT_EQ(fresh.short_records, 1) << std::hex << int((*record)[0]);
    EXPECT_EQ(fresh.state().status_code, 0);
    EXPECT_EQ(fresh.state().sensors[0].distance, 0);
    EXPECT_TRUE(fresh.has_data());
    float x, y, z;
    EXPECT_FALSE(fresh.get_position(x, y, z));
    // The same record with its full length is taken.
    deliver(fresh, 9, *record);
    EXPECT_EQ(fresh.short_records, 1);
    EXPECT_NE(fresh.state().status_code, 0);
  }
  // Only the four whole telemetry and status records reached the device list and window.
  EXPECT_EQ(links.host.powers.size(), 2u);
  EXPECT_EQ(links.window.samples.size(), 2u);
  EXPECT_EQ(links.window.log_states.size(), 2u);

  // A record said to run past the area is cut at the area's end, and so too short.
  tdravel_q58_payload cut;
  deliver(cut, 9, kTelemetry10, int32_t(kTelemetry10.size()), 40);
  EXPECT_EQ(cut.short_records, 1);
  EXPECT_EQ(cut.state().supply_voltage, 0.0f);
}

TEST_F(q58_records, a_voltage_byte_of_180_is_38_volts_and_the_device_list_gets_every_robots_power) {
  deliver(h, 9, kTelemetry10);
  deliver(h, 8, kTelemetry12);
  ASSERT_EQ(links.host.powers.size(), 2u);
  const testsupport::power_state& p = links.host.powers[0];
  EXPECT_EQ(p.address, 9);
  EXPECT_NEAR(p.voltage, 38.0, 1e-6);
  EXPECT_NEAR(p.current, -1.5, 1e-6);
  EXPECT_NEAR(p.capacity, 87.0, 1e-6);
  EXPECT_EQ(p.bits, 0x10);
  EXPECT_EQ(links.host.powers[1].address, 8);
  EXPECT_NEAR(links.host.powers[1].voltage, 20.0, 1e-6);
  EXPECT_EQ(links.host.powers[1].bits, 0);
  EXPECT_TRUE(links.window.samples.empty()) << "no robot is controlled";
}

TEST_F(q58_records, only_the_controlled_robot_feeds_the_control_window) {
  links.host.controlled = 9;
  deliver(h, 9, kStatus12);  // its deviation goes into the samples that follow
  deliver(h, 9, kTelemetry10);
  deliver(h, 8, kTelemetry10);
  deliver(h, 8, kStatus10);
  ASSERT_EQ(links.window.samples.size(), 1u);
  const robot_telemetry_sample& s = links.window.samples[0];
  EXPECT_EQ(s.robot_address, 9);
  EXPECT_FLOAT_EQ(s.left_path_m, 12.34f);
  EXPECT_FLOAT_EQ(s.right_path_m, -0.05f);
  EXPECT_FLOAT_EQ(s.left_speed, -0.25f);
  EXPECT_FLOAT_EQ(s.right_speed, 0.5f);
  EXPECT_FLOAT_EQ(s.power, 300.0f);
  EXPECT_EQ(s.left_motor_power, -40);
  EXPECT_EQ(s.right_motor_power, 55);
  EXPECT_FLOAT_EQ(s.wanted_speed, 0.4f);
  EXPECT_EQ(s.imu_acceleration, -325) << "the raw x value";
  EXPECT_EQ(s.flags, 0x10);
  EXPECT_FLOAT_EQ(s.deviation_yaw, -123.0f);
  EXPECT_FLOAT_EQ(s.yaw_pid_output, 0.0f);
  EXPECT_TRUE(links.window.statuses.empty()) << "the ten-sensor telemetry sends no status";
  // The log state of the controlled robot only.
  EXPECT_EQ(links.window.log_states, std::vector<bool>{false});

  // The twelve-sensor telemetry also reports the firmware and the voltage.
  deliver(h, 9, kTelemetry12);
  ASSERT_EQ(links.window.statuses.size(), 1u);
  EXPECT_EQ(links.window.statuses[0].firmware, "v3.02.5");
  EXPECT_FLOAT_EQ(links.window.statuses[0].supply_voltage, 20.0f);
  deliver(h, 9, kStatus10);
  EXPECT_EQ(links.window.log_states, (std::vector<bool>{false, true}));
}

TEST_F(q58_records, the_motors_log_takes_a_sample_every_8_bytes_while_8_more_lie_below_n) {
  // Sample k: robot time 1000 (k + 1) ms, state 3 + k, then six more bytes.
  auto record_of = [](int samples) {
    bytes r = {0x05, 0x30};
    for (int k = 0; k < samples; ++k) {
      const uint32_t t = uint32_t(1000 * (k + 1));
      const uint8_t s[8] = {uint8_t(t), uint8_t(t >> 8), 0, 0, uint8_t(3 + k), 0x40, uint8_t(k), 0};
      r.insert(r.end(), s, s + 8);
    }
    return r;
  };
  struct step_case {
    int32_t n;  // as the modem counts it
    size_t samples;
  };
  // The modem's N counts its 4-byte stamp after the record too.
  const step_case cases[] = {{12, 0}, {13, 1}, {20, 1}, {21, 2}, {2 + 24 + 4, 3}, {2 + 24, 2}};
  for (const step_case& c : cases) {
    tdravel_q58_payload fresh;
    deliver(fresh, 9, record_of(3), c.n);
    const std::vector<tmotors_log_item> items = fresh.motors_log().items();
    ASSERT_EQ(items.size(), c.samples) << "N " << c.n;
    for (size_t k = 0; k < items.size(); ++k) {
      EXPECT_EQ(items[k].device_time, 1000 * (k + 1)) << "N " << c.n;
      EXPECT_EQ(items[k].state, 3 + k) << "N " << c.n;
      EXPECT_EQ(items[k].a, int8_t(k)) << "N " << c.n;
    }
  }
  // The last sample's tail runs past the record: it reads as zeros, not as the area's
  // leftovers (0xEEEE would be 611.34).
  tdravel_q58_payload h3;
  deliver(h3, 9, record_of(3), 2 + 24 + 4);
  EXPECT_EQ(h3.motors_log().last_value(), 0.0f);

  // The control window shows the log of the controlled robot only; clear empties it.
  links.host.controlled = 9;
  tdravel_q58_payload shown;
  deliver(shown, 8, record_of(1), 2 + 8 + 4);
  EXPECT_TRUE(links.window.motor_log_counts.empty());
  deliver(shown, 9, record_of(2), 2 + 16 + 4);
  EXPECT_EQ(links.window.motor_log_counts, std::vector<size_t>{2}) << "the second record's first sample is no newer";
  shown.clear_motors_log();
  EXPECT_EQ(shown.motors_log().count(), 0u);
}

TEST_F(q58_records, an_obstacle_is_reported_once_it_has_stood_for_a_second) {
  bytes left = kStatus10;  // obstacle code 2 at body offset 25
  bytes forward = kStatus10;
  forward[2 + 25] = 1;
  bytes clear = kStatus10;
  clear[2 + 25] = 0;
  struct step {
    double at;
    const bytes* record;  // nullptr: only the clock moves
    const char* text;
  };
  const std::string tail = "0.40 meters is closer than 0.60 meters";
  const step steps[] = {
      {100.0, &left, ""},
      {100.9, nullptr, ""},
      {101.2, nullptr, "Obstacle on the left on distance "},
      {101.3, &forward, "Obstacle forward on distance "},  // still the same obstacle time
      {101.5, &clear, ""},
      {102.0, &left, ""},  // set and cleared again within the second: never shown
      {102.6, &clear, ""},
      {104.0, nullptr, ""},
  };
  for (const step& s : steps) {
    at(s.at);
    if (s.record) deliver(h, 9, *s.record);
    std::string text = "stale";
    h.get_obstacle_text(text);
    EXPECT_EQ(text, *s.text ? s.text + tail : "") << "at " << s.at;
  }
  bytes right = kStatus10;
  right[2 + 25] = 3;
  deliver(h, 9, right);
  at(106);
  std::string text;
  h.get_obstacle_text(text);
  EXPECT_EQ(text, "Obstacle on the right on distance " + tail);
}

TEST_F(q58_records, the_sectors_follow_the_layout_of_the_last_telemetry_record) {
  // C1 and C2 the rear corners, C4 and C3 the front ones.
  std::vector<robot_corner> corners = {{0, 0}, {0, 4}, {10, 4}, {10, 0}};
  struct sector_check {
    int32_t sensor;
    float x, y, direction;
  };
  struct layout_case {
    const char* name;
    const bytes* telemetry;
    size_t count;
    std::vector<sector_check> checks;
  };
  const layout_case cases[] = {
      {"twelve", &kTelemetry12, 12,
       {{1, 6, 0, -90}, {2, 9, 0, -70}, {3, 10, 0.4f, -20}, {8, 10, 3.4f, 10}, {10, 9, 4, 70},
        {11, 6, 4, 90}, {12, 0, 2, 180}}},
      {"ten after twelve", &kTelemetry10, 9,
       {{2, 6, 0, -90}, {3, 9, 0, -45}, {4, 10, 0.4f, -30}, {6, 10, 2, 0}, {8, 10, 3.6f, 30},
        {9, 9, 4, 45}, {10, 6, 4, 90}}},
  };
  for (const layout_case& c : cases) {
    deliver(h, 9, *c.telemetry);
    std::vector<robot_range_sector> sectors;
    h.get_range_sectors(sectors, corners);
    ASSERT_EQ(sectors.size(), c.count) << c.name;
    for (const sector_check& k : c.checks) {
      const robot_range_sector* s = nullptr;
      for (const robot_range_sector& candidate : sectors)
        if (candidate.sensor == k.sensor) s = &candidate;
      ASSERT_NE(s, nullptr) << c.name << " sensor " << k.sensor;
      EXPECT_NEAR(s->base[0], k.x, 1e-5) << c.name << " sensor " << k.sensor;
      EXPECT_NEAR(s->base[1], k.y, 1e-5) << c.name << " sensor " << k.sensor;
      EXPECT_FLOAT_EQ(s->direction_deg, k.direction) << c.name << " sensor " << k.sensor;
      EXPECT_FALSE(s->alarm);
    }
  }
  // The ten-sensor layout draws sensor 1 nowhere; the readings come along.
  std::vector<robot_range_sector> sectors;
  h.get_range_sectors(sectors, corners);
  EXPECT_EQ(sectors.front().sensor, 2);
  EXPECT_EQ(sectors.front().distance, 0xFFF);
  EXPECT_EQ(sectors.back().status, 0xA);
  // Without the robot's four corners there is nowhere to put them.
  corners.pop_back();
  h.get_range_sectors(sectors, corners);
  EXPECT_TRUE(sectors.empty());
}

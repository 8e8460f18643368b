// Settings files 7 and 8 against their byte layouts written out by hand, read back into
// the rows of another robot, and received lines that must be refused whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "robots/settings/settings_files.h"
#include "settings_fixture.h"
#include "wire/crc16.h"

using namespace vz;
using testsupport::robot_with_rows;

namespace {

// Distinct values for every row of the motion layouts.
void set_motion_rows(trobot_settings_rows& s) {
  s.max_power->set_value(90);
  s.target_point_distance->set_value(7);
  s.rotation_speed->set_value(45);
  s.move_mode->set_value(3);
  s.move_start_power->set_value(12);
  s.move_time_quantum->set_value(0.25);
  // Real values are stored as whole numbers: 12.34 becomes 1234, or 0x04D2, and fills bytes 6 and
  // 7 low byte first, while the quantum 0.25 above is 25 hundredths and the hysteresis 2.5 below
  // is 25 tenths.
  s.move_power_up->set_value(12.34);
  s.move_power_down->set_value(0.55);
  s.move_hysteresis->set_value(2.5);
  s.rotate_mode->set_value(4);
  s.rotate_start_power->set_value(20);
  s.rotate_time_quantum->set_value(1.5);
  s.rotate_n2->set_value(33);
  s.rotate_k2->set_value(0.75);
  s.rotate_n1->set_value(9);
  s.rotate_power_p2->set_value(150);
  s.rotate_n3->set_value(44);
  s.rotate_k3->set_value(0.35);
  s.rotate_delta3->set_value(120);
  s.rotate_delta4->set_value(80);
  s.power_apply_rate->set_value(1);
  s.angle_mode->set_value(2);
  s.angle_correction_time->set_value(2.5);
  s.angle_correction_power->set_value(30);
  s.min_angle_error->set_value(15);
  s.road_width->set_value(1.25);
  s.min_power->set_value(5);
  s.high_angle_error->set_value(60);
  s.high_angle_time->set_value(0.05);
  s.high_angle_power->set_value(70);
  // Switches are packed into one byte: on, off, on, on read from bit 0 upwards is 1 + 4 + 8, the
  // 0x0D of the q58 line. The kubrel line has 0x05, without the last of them.
  s.auto_brake->set_enabled(true);
  s.move_linear_start->set_enabled(false);
  s.lock_zero_speed->set_enabled(true);
  s.extra_correction->set_enabled(true);
  // This is byte 32 of the q58 line, as 80; the other two layouts have no byte for it.
  s.move_stop_distance->set_value(0.8);
  s.filter_window->set_value(200);
  s.filter_sample_window->set_value(20);
  s.filter_low_threshold->set_value(30);
  s.filter_hysteresis->set_value(12.5);
  s.filter_axis[0]->set_enabled(true);
  s.filter_axis[1]->set_enabled(false);
  s.filter_axis[2]->set_enabled(true);
  s.max_static_noise->set_value(40);
  s.virtual_ram->set_enabled(true);
  s.fn1_action->set_value(6);
  s.fn2_action->set_value(2);
  s.wake_led->set_value(4);
  s.odo_scale_x->set_value(1.05);
  s.odo_scale_y->set_value(0.95);
  s.odo_shift->set_value(0.5);
  s.realtime_motors_log->set_enabled(true);
  // Packed with its neighbours: 2 shifted by 1, 1 shifted by 3 and bit 5 for the aruco switch
  // being off, plus bit 0, make 45.
  s.light1_up->set_value(2);
  s.light2_up->set_value(1);
  s.aruco->set_enabled(false);
  s.charging_long->set_value(200);
  s.charging_short->set_value(8);
  s.charging_threshold->set_value(150);
  // The pointer is null in models without this row. The rows set without a check must exist in
  // each model that kLayouts lists for file 8, even where its layout has no byte for them.
  if (s.voice_volume) s.voice_volume->set_value(77);
  s.timeout_of_stucking->set_value(90);
  s.uart_speed->set_value(6);
}

// Sensor i alarms at 10 (i + 1) cm; the odd ones are switched off.
void set_range_rows(trobot_settings_rows& s) {
  for (int i = 0; i < 12; ++i) {
    // Limits are stored in millimetres, two bytes low byte first, with bit 15 set when the sensor
    // is off. Sensor 1 has 20 cm: 200 is 0x00C8, and off makes it 0x80C8, written C8 80.
    s.lidar_alarm[size_t(i)]->set_value(10 * (i + 1));
    s.lidar_alarm[size_t(i)]->set_checked(i % 2 == 0);
  }
  if (!s.alarm_filter_size) return;
  s.alarm_filter_size->set_value(7);
  // Rows and columns go two to a byte: bottom 12 and top 5 make 12 * 16 + 5 = 197, left 3 and
  // right 14 make 62.
  s.sensor_bottom_row->set_value(12);
  s.sensor_top_row->set_value(5);
  s.sensor_left_column->set_value(3);
  s.sensor_right_column->set_value(14);
  s.timing_budget->set_value(100);
  s.intermeasurement->set_value(150);
}

// Bytes 0 to 30, which the three motion layouts share; what follows differs, giving 32 bytes for
// kubrel, 39 for q58 and 51 for Kubrel-2.
const std::vector<uint8_t> kMotionCommon = {
    90,  7,  45, 3,   12, 25, 0xD2, 0x04, 55, 25, 4,   20, 150, 33, 75, 9,
    150, 44, 35, 120, 80, 1,  2,    250,  30, 15, 125, 5,  60,  5,  70,
};

std::vector<uint8_t> join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The joined tables are built at start-up in the order they stand here, so a table must come after
// the ones it is joined from.
const std::vector<uint8_t> kMotionKubrel = join(kMotionCommon, {0x05});
const std::vector<uint8_t> kMotionQ58 = join(kMotionCommon, {0x0D, 80, 200, 20, 30, 125, 0x05, 40});
const std::vector<uint8_t> kMotionKubrel2 =
    join(kMotionCommon, {0x1D, 6,   2,    4,  105, 95, 50, 1 | 2 << 1 | 1 << 3 | 1 << 5, 200, 8, 150, 200, 20,
                         30,   125, 0x05, 40, 77,  90, 6});

const std::vector<uint8_t> kRangeQ58 = {0x64, 0x00, 0xC8, 0x80, 0x2C, 0x01, 0x90, 0x81,
                                        0xF4, 0x01, 0x58, 0x82, 0xBC, 0x02, 0x20, 0x83,
                                        0x84, 0x03, 0xE8, 0x83, 0x4C, 0x04, 0xB0, 0x84};
const std::vector<uint8_t> kRangeKubrel2 = join(kRangeQ58, {7, 12 * 16 + 5, 3 * 16 + 14, 100, 150});

struct layout_case {
  const char* name;
  payload_class model;
  device_file_id file;
  const std::vector<uint8_t>* bytes;
};

const layout_case kLayouts[] = {
    {"kubrel file 8", payload_class::kubrel, kFileMotionSettings, &kMotionKubrel},
    {"q58 file 8", payload_class::q58, kFileMotionSettings, &kMotionQ58},
    {"Kubrel-2 file 8", payload_class::kubrel2, kFileMotionSettings, &kMotionKubrel2},
    {"q58 file 7", payload_class::q58, kFileRangeAlarms, &kRangeQ58},
    {"Kubrel-2 file 7", payload_class::kubrel2, kFileRangeAlarms, &kRangeKubrel2},
};

void set_rows_for(trobot_settings_rows& s, device_file_id file) {
  if (file == kFileMotionSettings)
    set_motion_rows(s);
  else
    set_range_rows(s);
}

std::vector<uint8_t> encoded(robot_with_rows& r, const layout_case& c) {
  std::vector<uint8_t> line;
  std::string error;
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(encode_settings_line(c.file, c.model, r.rows(), line, error)) << c.name << ": " << error;
  return line;
}

}  // namespace

TEST(robot_settings_files, each_models_layout_is_the_one_written_out_by_hand) {
  for (const layout_case& c : kLayouts) {
    robot_with_rows r(c.model);
    set_rows_for(r.rows(), c.file);
    EXPECT_EQ(settings_line_length(c.file, c.model), c.bytes->size()) << c.name;
    EXPECT_EQ(encoded(r, c), *c.bytes) << c.name;
  }
  EXPECT_EQ(settings_line_length(kFileRangeAlarms, payload_class::kubrel), 0u);
  EXPECT_EQ(settings_line_length(kFileMotionSettings, payload_class::plain), 0u);
}

TEST(robot_settings_files, a_line_read_into_another_robot_gives_the_same_rows_confirmed) {
  for (const layout_case& c : kLayouts) {
    robot_with_rows reader(c.model);
    std::string error;
    ASSERT_TRUE(decode_settings_line(c.file, c.model, reader.rows(), *c.bytes, error))
        << c.name << ": " << error;
    // Encoding again compares the whole layout at once. It would not see the same mistake made in
    // both directions, so it relies on the previous test, which holds the encoder to the
    // hand-written bytes.
    EXPECT_EQ(encoded(reader, c), *c.bytes) << c.name;
    for (tvodudoduz_parameter* row : settings_file_rows(c.file, c.model, reader.rows()))
      EXPECT_EQ(row->confirmation_mark, 0) << c.name << ": " << row->caption();
    EXPECT_FALSE(reader.rows().max_power->modified) << c.name;  // a device value, not an edit
  }
  robot_with_rows q58(payload_class::q58);
  EXPECT_EQ(q58.rows().max_power->confirmation_mark, 0xFFFF);  // nothing confirmed it yet
}

TEST(robot_settings_files, reading_keeps_the_low_bits_of_modes_and_scales_back) {
  robot_with_rows k2(payload_class::kubrel2);
  trobot_settings_rows& s = k2.rows();
  // Starts at 0.4 to show that the decode sets it to 0 and does not just leave it.
  s.move_stop_distance->set_value(0.4);
  std::vector<uint8_t> line = kMotionKubrel2;
  // 0xF2 & 0x0F is 2, 0x31 & 0x0F is 1 and 0xE3 & 0x1F is 3; the bits above are dropped, not
  // refused as out of range.
  line[3] = 0xF2;   // a speed mode with flags above its low 4 bits
  line[10] = 0x31;  // the rotate mode likewise
  line[50] = 0xE3;  // the UART index keeps its low 5 bits
  std::string error;
  ASSERT_TRUE(decode_settings_line(kFileMotionSettings, payload_class::kubrel2, s, line, error)) << error;
  EXPECT_EQ(s.move_mode->value(), 2);
  EXPECT_EQ(s.rotate_mode->value(), 1);
  EXPECT_EQ(s.uart_speed->value(), 3);
  EXPECT_DOUBLE_EQ(s.move_power_up->value(), 12.34);
  EXPECT_DOUBLE_EQ(s.filter_hysteresis->value(), 12.5);
  EXPECT_EQ(s.light1_up->value(), 2);
  EXPECT_FALSE(s.aruco->is_enabled());                   // bit 5 set means off
  EXPECT_DOUBLE_EQ(s.move_stop_distance->value(), 0.0);  // the Kubrel-2 file carries none

  robot_with_rows q58(payload_class::q58);
  std::vector<uint8_t> range = kRangeQ58;
  ASSERT_TRUE(decode_settings_line(kFileRangeAlarms, payload_class::q58, q58.rows(), range, error)) << error;
  // Bytes 6 and 7 are 90 81: without bit 15, 0x8190 leaves 400 mm, or 40 cm, and the bit itself
  // clears the box.
  EXPECT_EQ(q58.rows().lidar_alarm[3]->value(), 40);
  EXPECT_FALSE(q58.rows().lidar_alarm[3]->checked());
  EXPECT_TRUE(q58.rows().lidar_alarm[4]->checked());
}

TEST(robot_settings_files, a_kubrel2_filter_size_beyond_10_is_written_as_10) {
  robot_with_rows k2(payload_class::kubrel2);
  set_range_rows(k2.rows());
  k2.rows().alarm_filter_size->set_value(12);
  std::vector<uint8_t> line;
  std::string error;
  ASSERT_TRUE(encode_settings_line(kFileRangeAlarms, payload_class::kubrel2, k2.rows(), line, error));
  // Byte 24 is the first after the 12 two-byte limits. Reading refuses an 11 there, so a 12
  // written as it is would give a file that could not be read back.
  EXPECT_EQ(line[24], 10);
}

TEST(robot_settings_files, a_line_too_short_or_holding_a_value_its_row_cannot_take_changes_no_row) {
  struct bad_case {
    const char* name;
    payload_class model;
    device_file_id file;
    std::vector<uint8_t> line;
    const char* reason;
  };
  // Works on a copy, so the tables stay as they are; the bytes must fit inside the line, as it is
  // not made longer.
  auto with = [](std::vector<uint8_t> line, size_t at, std::vector<uint8_t> bytes) {
    for (size_t k = 0; k < bytes.size(); ++k) line[at + k] = bytes[k];
    return line;
  };
  // Several values sit just past a limit: 100 stands for 1.00 where 0.99 is the highest, mode 4
  // where the modes run from 0 to 3, index 7 where the list ends at 6. 0x07DA is 2010 mm, or 201
  // cm, in the pair of sensor 11 at byte 22. The reason names the first byte of the field and its
  // raw value.
  const bad_case cases[] = {
      {"short q58 file 8", payload_class::q58, kFileMotionSettings,
       std::vector<uint8_t>(kMotionQ58.begin(), kMotionQ58.end() - 1), "38 bytes"},
      {"kubrel line for a Kubrel-2", payload_class::kubrel2, kFileMotionSettings, kMotionKubrel, "32 bytes"},
      {"empty file 7", payload_class::q58, kFileRangeAlarms, {}, "0 bytes"},
      {"noise limit past its range", payload_class::q58, kFileMotionSettings, with(kMotionQ58, 38, {251}),
       "byte 38 holds 251"},
      {"maximum power 0", payload_class::q58, kFileMotionSettings, with(kMotionQ58, 0, {0}),
       "byte 0 holds 0"},
      {"power down past 0.99", payload_class::kubrel, kFileMotionSettings, with(kMotionKubrel, 8, {100}),
       "byte 8 holds 100"},
      {"angle mode 4 of 4", payload_class::kubrel, kFileMotionSettings, with(kMotionKubrel, 22, {4}),
       "byte 22 holds 4"},
      {"UART index 7 of 7", payload_class::kubrel2, kFileMotionSettings, with(kMotionKubrel2, 50, {7}),
       "byte 50 holds 7"},
      {"alarm of 201 cm", payload_class::kubrel2, kFileRangeAlarms, with(kRangeKubrel2, 22, {0xDA, 0x07}),
       "byte 22 holds 2010"},
      {"filter size 11", payload_class::kubrel2, kFileRangeAlarms, with(kRangeKubrel2, 24, {11}),
       "byte 24 holds 11"},
  };
  for (const bad_case& c : cases) {
    robot_with_rows r(c.model);
    set_rows_for(r.rows(), c.file);
    const layout_case layout{c.name, c.model, c.file, nullptr};
    const std::vector<uint8_t> before = encoded(r, layout);
    std::string error;
    EXPECT_FALSE(decode_settings_line(c.file, c.model, r.rows(), c.line, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    // Comparing whole lines shows that nothing was applied in part: with the bad noise limit in
    // byte 38, the last one, the 38 bytes before it were good and still must not reach the rows.
    EXPECT_EQ(encoded(r, layout), before) << c.name;
    EXPECT_EQ(r.rows().max_power->confirmation_mark, 0xFFFF) << c.name;
  }
}

TEST(robot_settings_files, a_file_is_taken_only_when_read_whole_with_the_devices_checksum) {
  robot_with_rows q58(payload_class::q58);
  tdevice_file file(kFileMotionSettings);
  std::string error;
  EXPECT_FALSE(apply_settings_file(file, payload_class::q58, q58.rows(), error));  // nothing read
  EXPECT_NE(error.find("nothing read"), std::string::npos) << error;

  filet_item item{};
  item.file_code = kFileMotionSettings;
  item.parts = 1;
  item.length = uint8_t(kMotionQ58.size());
  std::copy(kMotionQ58.begin(), kMotionQ58.end(), item.data);
  // One more than the right sum; the cast wraps 0xFFFF to 0, so it is wrong for any line.
  set_item_file_sum(item, uint16_t(tessaro::crc16(kMotionQ58.data(), kMotionQ58.size()) + 1));
  file.load_items(&item, 0);
  EXPECT_FALSE(apply_settings_file(file, payload_class::q58, q58.rows(), error));
  EXPECT_NE(error.find("checksum"), std::string::npos) << error;
  EXPECT_EQ(q58.rows().max_power->value(), 100);

  // The same item with the right sum is loaded over the first, so a refused file can be loaded
  // again.
  set_item_file_sum(item, tessaro::crc16(kMotionQ58.data(), kMotionQ58.size()));
  file.load_items(&item, 0);
  ASSERT_TRUE(apply_settings_file(file, payload_class::q58, q58.rows(), error)) << error;
  EXPECT_EQ(q58.rows().max_power->value(), 90);

  // Filling a file from rows gives its one line and the checksum of it.
  tdevice_file out(kFileMotionSettings);
  ASSERT_TRUE(fill_settings_file(out, payload_class::q58, q58.rows(), error)) << error;
  EXPECT_EQ(out.lines, std::vector<std::vector<uint8_t>>{kMotionQ58});
  // The sum covers the bytes of the line alone, without the item's header.
  EXPECT_EQ(out.sum, tessaro::crc16(kMotionQ58.data(), kMotionQ58.size()));
}

TEST(robot_settings_files, a_robot_without_its_rows_sends_nothing) {
  trobot_settings_rows empty;
  std::vector<uint8_t> line = {1, 2, 3};
  std::string error;
  EXPECT_FALSE(encode_settings_line(kFileMotionSettings, payload_class::q58, empty, line, error));
  // The output keeps its old bytes on failure, so a caller does not find half a line in it.
  EXPECT_EQ(line, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_NE(error.find("no row for byte 0"), std::string::npos) << error;
  // The line itself is good here, so it is the missing rows that make the decode fail.
  EXPECT_FALSE(decode_settings_line(kFileMotionSettings, payload_class::q58, empty, kMotionQ58, error));
}

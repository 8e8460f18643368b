// The analysis of an IMU fusion log: the fields at their places in a part, the double
// integration with its restarts where the beacon stands still, the time axis of samples
// logged before the device had a time, and the CSV lines drawn from them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "live/imu_log/imu_fusion_log.h"
#include "wire/bytes.h"

namespace {

using namespace vz;

struct sample_fields {
  int32_t x_mm = 0, y_mm = 0;
  int16_t vx = 0, vy = 0;
  int16_t ax = 0, ay = 0;
  int32_t t = 0;
  uint32_t start_us = 0, read_us = 0, finish_us = 0;
  uint32_t ultrasound = 0;
};

filet_item part_of(const sample_fields& s) {
  filet_item p{};
  p.file_code = kImuFusionLogFile;
  p.length = 120;
  tessaro::store_le<int32_t>(p.data + 5, s.x_mm);
  tessaro::store_le<int32_t>(p.data + 9, s.y_mm);
  tessaro::store_le<int16_t>(p.data + 25, s.vx);
  tessaro::store_le<int16_t>(p.data + 27, s.vy);
  tessaro::store_le<int16_t>(p.data + 31, s.ax);
  tessaro::store_le<int16_t>(p.data + 33, s.ay);
  tessaro::store_le<int32_t>(p.data + 39, s.t);
  tessaro::store_le<uint32_t>(p.data + 53, s.start_us);
  tessaro::store_le<uint32_t>(p.data + 57, s.read_us);
  tessaro::store_le<uint32_t>(p.data + 61, s.finish_us);
  tessaro::store_le<uint32_t>(p.data + 65, s.ultrasound);
  return p;
}

// The data lines of the CSV text, each split into its nine fields.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    std::vector<std::string> fields;
    size_t at = 0;
    for (size_t sep; (sep = line.find(", ", at)) != std::string::npos; at = sep + 2)
      fields.push_back(line.substr(at, sep - at));
    EXPECT_EQ(at, line.size()) << "every field ends with \", \": " << line;
    rows.push_back(fields);
  }
  return rows;
}

// Distinct values at every field of a part come back in their fields, signs included.
TEST(imu_fusion_sample, fields_are_read_from_their_places_in_the_data_bytes) {
  filet_item p{};
  const tessaro::byte_span b(p.data, sizeof p.data);
  b.put<int32_t>(5, -1234567), b.put<int32_t>(9, 2345678), b.put<int32_t>(13, -345);
  b.put<int16_t>(25, -1500), b.put<int16_t>(27, 1600), b.put<int16_t>(29, -1700);
  b.put<int16_t>(31, -981), b.put<int16_t>(33, 982), b.put<int16_t>(35, 1003);
  b.put<int32_t>(39, 40000), b.put<uint32_t>(53, 0xF0000001u), b.put<uint32_t>(57, 0xE0000002u);
  b.put<uint32_t>(61, 0xD0000003u), b.put<uint32_t>(65, 39995);
  const imu_fusion_sample s = read_imu_fusion_sample(p);
  EXPECT_EQ(s.position_mm[0], -1234567);
  EXPECT_EQ(s.position_mm[1], 2345678);
  EXPECT_EQ(s.position_mm[2], -345);
  EXPECT_EQ(s.speed_mm_s[0], -1500);
  EXPECT_EQ(s.speed_mm_s[1], 1600);
  EXPECT_EQ(s.speed_mm_s[2], -1700);
  EXPECT_EQ(s.accel_mg[0], -981);
  EXPECT_EQ(s.accel_mg[1], 982);
  EXPECT_EQ(s.accel_mg[2], 1003);
  EXPECT_EQ(s.update_start_ms, 40000);
  EXPECT_EQ(s.update_start_us, 0xF0000001u);
  EXPECT_EQ(s.imu_read_us, 0xE0000002u);
  EXPECT_EQ(s.update_finish_us, 0xD0000003u);
  EXPECT_EQ(s.ultrasound_ms, 39995u);
}

// One g above the bias along x adds 9.81 x 0.002 m/s a sample, and the path grows by the
// new speed; a still sample (both axes under 100 mg) restarts both at 0 and moves the
// origin of the fusion path to its fused position.
TEST(imu_fusion_log, integration_restarts_where_the_beacon_stands_still) {
  std::vector<filet_item> parts;
  parts.push_back(part_of({.x_mm = 1000, .y_mm = 2000, .ax = 50, .t = 500}));  // bias 50 mg
  parts.push_back(part_of({.x_mm = 1003, .y_mm = 2004, .vx = 300, .vy = 400, .ax = 1050, .t = 502}));
  parts.push_back(part_of({.x_mm = 1006, .y_mm = 2008, .ax = 1050, .t = 504}));
  parts.push_back(part_of({.x_mm = 4000, .y_mm = 6000, .ax = 99, .ay = -99, .t = 506}));  // still
  parts.push_back(part_of({.x_mm = 4030, .y_mm = 6040, .ax = 99, .ay = 150, .t = 508}));
  const imu_fusion_log log = analyse_imu_fusion_log(parts);
  ASSERT_EQ(log.size(), 5u);
  const double dv = 9.81 * 0.002;
  EXPECT_FLOAT_EQ(log.speed[1], float(dv));
  EXPECT_FLOAT_EQ(log.speed[2], float(2 * dv));
  EXPECT_NEAR(log.path_magnitude(2), dv * 0.002 + 2 * dv * 0.002, 1e-7);
  EXPECT_FLOAT_EQ(log.fusion_path_m[2], 0.01f);  // 6 mm and 8 mm from the first fix
  EXPECT_FLOAT_EQ(log.fused_speed[1], 0.5f);
  EXPECT_FLOAT_EQ(log.linear_accel[1], 1000.0f / 5000.0f);

  EXPECT_EQ(log.speed[3], 0.0f);
  EXPECT_EQ(log.path_magnitude(3), 0.0);
  EXPECT_EQ(log.fusion_path_m[3], 0.0f);
  EXPECT_EQ(log.linear_accel[3], 0.0f);
  // The next sample counts from there: bias (99, -99), origin (4 m, 6 m).
  EXPECT_FLOAT_EQ(log.speed_y[4], float(249 / 1000.0 * dv));
  EXPECT_EQ(log.speed_x[4], 0.0f);
  EXPECT_FLOAT_EQ(log.fusion_path_m[4], 0.05f);
  EXPECT_FLOAT_EQ(log.linear_accel[4], 249.0f / 5000.0f);
}

// Samples logged before the device had a time sit 2 ms apart before t0, with no fused
// speed; the µs times become ms on the update's own time, across the clock's wrap too;
// a time at or before the first sample's place is written as 0.000.
TEST(imu_fusion_log, untimed_samples_and_event_times_on_the_time_axis) {
  std::vector<filet_item> parts;
  parts.push_back(part_of({.vx = 900, .ax = 500}));
  parts.push_back(part_of({.vx = 900, .ax = 500}));
  parts.push_back(part_of({.vx = 900, .ax = 500, .t = 7000, .start_us = 0x100, .read_us = 0xFFFFFD00u,
                           .finish_us = 0x100 + 1500, .ultrasound = 6999}));
  parts.push_back(part_of({.vx = 900, .ax = 500, .t = 7002, .start_us = 2000, .read_us = 1000, .finish_us = 2500}));
  const imu_fusion_log log = analyse_imu_fusion_log(parts);
  EXPECT_EQ(log.t0, 7000);
  EXPECT_EQ(log.i0, 2);
  EXPECT_FLOAT_EQ(log.imu_read_ms[2], 7000 - 1.024f);
  EXPECT_FLOAT_EQ(log.update_finish_ms[2], 7001.5f);

  const auto rows = csv_rows(imu_fusion_log_csv(log));
  ASSERT_EQ(rows.size(), 4u);
  struct expected_row {
    const char *x, *fused_speed, *ultrasound, *imu_read, *finish;
  };
  const expected_row expected[] = {
      {"96.000", "0.000", "0.000", "0.000", "0.000"},
      {"98.000", "0.000", "0.000", "0.000", "0.000"},
      {"100.000", "0.900", "99.000", "98.976", "101.500"},
      {"102.000", "0.900", "0.000", "101.000", "102.500"},  // an ultrasound time of 0
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(rows[i].size(), 9u);
    EXPECT_EQ(rows[i][0], expected[i].x);
    EXPECT_EQ(rows[i][4], expected[i].fused_speed);
    EXPECT_EQ(rows[i][6], expected[i].ultrasound);
    EXPECT_EQ(rows[i][7], expected[i].imu_read);
    EXPECT_EQ(rows[i][8], expected[i].finish);
  }
}

// Untimed samples more than 50 before t0 fall before 0 on the axis: no CSV line, though
// the chart still has them.
TEST(imu_fusion_log, samples_before_zero_on_the_axis_get_no_line) {
  std::vector<filet_item> parts(60, part_of({.ax = 500}));
  parts.push_back(part_of({.ax = 500, .t = 3000}));
  const imu_fusion_log log = analyse_imu_fusion_log(parts);
  const auto rows = csv_rows(imu_fusion_log_csv(log));
  ASSERT_EQ(rows.size(), 51u);  // x = -20 .. -2 skipped, then 0, 2 .. 98 and 100
  EXPECT_EQ(rows.front()[0], "0.000");
  EXPECT_EQ(rows.back()[0], "100.000");
  EXPECT_EQ(imu_fusion_chart(log).fusion_distance.size(), 61u);
}

// An empty file still gets the header and the empty line after it; the chart is empty.
TEST(imu_fusion_log, an_empty_log_writes_the_header_only) {
  const imu_fusion_log log = analyse_imu_fusion_log({});
  const std::string csv = imu_fusion_log_csv(log);
  EXPECT_TRUE(csv_rows(csv).empty());
  EXPECT_EQ(csv.find(";      Structure of each line in this IMU test csv log file.\n"), 0u);
  EXPECT_EQ(csv.substr(csv.size() - 2), "\n\n");
  EXPECT_NE(csv.find(";    8\tLast timestamp of IMU update finish, milliseconds (0 if not available)\n"),
            std::string::npos);
  EXPECT_TRUE(imu_fusion_chart(log).fusion_update_marks.empty());
}

// Every sample gets an update mark; the other marks only at times after the first
// sample's place, each drawn as a spike from 0 to 1 and back.
TEST(imu_fusion_chart, marks_rise_from_0_to_1_at_their_times) {
  std::vector<filet_item> parts;
  parts.push_back(part_of({.ax = 500, .t = 1000, .start_us = 5000, .read_us = 4000, .finish_us = 5800,
                           .ultrasound = 999}));
  parts.push_back(part_of({.ax = 500, .t = 1002, .start_us = 7000, .read_us = 6500, .finish_us = 7600,
                           .ultrasound = 1001}));
  const imu_fusion_chart_data c = imu_fusion_chart(analyse_imu_fusion_log(parts));
  ASSERT_EQ(c.fusion_update_marks.size(), 6u);
  EXPECT_EQ(c.fusion_update_marks[3].x, 102);
  EXPECT_EQ(c.fusion_update_marks[4].y, 1);
  ASSERT_EQ(c.ultrasound_marks.size(), 3u);  // 999 sits before the first sample
  EXPECT_EQ(c.ultrasound_marks[1].x, 101);
  ASSERT_EQ(c.imu_read_marks.size(), 3u);  // 99 before, 101.5 after
  EXPECT_EQ(c.imu_read_marks[0].x, 101.5);
  ASSERT_EQ(c.imu_finish_marks.size(), 6u);
  EXPECT_NEAR(c.imu_finish_marks[0].x, 100.8, 1e-3);
}

}  // namespace

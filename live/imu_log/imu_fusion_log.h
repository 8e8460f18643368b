// The IMU fusion log a mobile beacon records, one sample per part of device file 135:
// its fused position and speed, the raw acceleration and the times of the IMU reads, the
// fusion updates and the ultrasound updates. The analysis integrates the raw acceleration
// twice as an estimate of its own (planar: z is read and left at 0), restarting at every
// sample where the beacon stands still, so the operator can hold it against the fused
// speed and path; the result goes to a CSV file and to the window's time charts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessaro.h"

namespace vz {

constexpr uint16_t kImuFusionLogFile = 135;

// The fields of one sample, as the device writes them into the data bytes of its part.
struct imu_fusion_sample {
  int32_t position_mm[3] = {};
  int16_t speed_mm_s[3] = {};
  int16_t accel_mg[3] = {};
  int32_t update_start_ms = 0;  // 0 when not available
  uint32_t update_start_us = 0;  // the device's microsecond clock
  uint32_t imu_read_us = 0;      // the last IMU read before the update
  uint32_t update_finish_us = 0;
  uint32_t ultrasound_ms = 0;  // the last ultrasound update, 0 when not available
};

imu_fusion_sample read_imu_fusion_sample(const filet_item& part);

// Per-sample arrays (one element per sample) and the run state of the last analysis.
struct imu_fusion_log {
  std::vector<float> update_start_ms;
  std::vector<float> fusion_path_m;
  std::vector<float> linear_accel;  // mg / 5000
  std::vector<float> speed_x, speed_y, speed_z;  // integrated, m/s
  std::vector<float> speed;                      // its magnitude
  std::vector<float> path_x, path_y, path_z;     // integrated twice, m
  std::vector<float> fused_speed;                // magnitude, m/s
  std::vector<float> update_start_us;
  std::vector<float> imu_read_ms;
  std::vector<float> update_finish_ms;
  std::vector<float> ultrasound_ms;
  double origin[2] = {};  // the fused position where the integration last restarted, m
  double bias[2] = {};    // mg
  int32_t t0 = 0;         // the first non-zero update start, ms
  int32_t i0 = 0;         // its sample index

  size_t size() const { return update_start_ms.size(); }
  // The sample's place on the time axis: its update start after t0 shifted by 100 ms,
  // or, while the device gave no time, 2 ms a sample counted from i0.
  double x_of(size_t i) const;
  // A time of sample i (ms) on the same axis.
  double axis_time(float time_ms) const { return double(time_ms) - t0 + 100; }
  double path_magnitude(size_t i) const;
};

imu_fusion_log analyse_imu_fusion_log(const std::vector<filet_item>& parts);

// The CSV file's text: the header, an empty line and one line per sample placed at or
// after 0 on the time axis.
std::string imu_fusion_log_csv(const imu_fusion_log& log);

// The chart's series as points (x, value in the series' own axis units). A mark series
// holds three points per mark, (x, 0) (x, 1) (x, 0), so one line draws them all.
struct imu_fusion_chart_data {
  struct point {
    double x, y;
  };
  std::vector<point> fusion_distance;    // m
  std::vector<point> integrated_distance;  // m
  std::vector<point> linear_accel_g;
  std::vector<point> integrated_speed;  // m/s
  std::vector<point> fused_speed;       // m/s
  std::vector<point> fusion_update_marks;
  std::vector<point> ultrasound_marks;
  std::vector<point> imu_read_marks;
  std::vector<point> imu_finish_marks;
};

imu_fusion_chart_data imu_fusion_chart(const imu_fusion_log& log);

}  // namespace vz

/*
 * Decodes the raw records of an IMU test log and derives speed and path twice, by integrating the
 * accelerometer and from the fusion values the device logged, so that the two can be compared. The
 * analysis walks the samples in order, as each integrated value builds on the one before, and
 * restarts from zero at every sample where the beacon stands still. The CSV text and the chart
 * data are both made from the finished log and share its time axis.
 */
#include "live/imu_log/imu_fusion_log.h"

#include <cmath>

#include "base/util/text_format.h"
#include "wire/bytes.h"

namespace vz {

namespace {

constexpr double kSampleSeconds = 0.002;  // the device logs one sample every 2 ms
constexpr double kGravity = 9.81;
constexpr double kStillMg = 100;  // below this on both axes the beacon stands still
constexpr double kLinearAccelDivisor = 5000;
constexpr double kAxisShiftMs = 100;

// The microsecond clock wraps every 71 minutes: a difference across the wrap is still the
// short interval it was, never a jump of 4295 s.
double us_interval_ms(uint32_t later, uint32_t earlier) { return double(int32_t(later - earlier)) / 1000.0; }

// The field numbers follow the order in which the CSV writer joins its fields, so the two must
// change together.
const char* const kCsvHeader[] = {
    ";      Structure of each line in this IMU test csv log file.",
    ";    Fields of the line:",
    ";    N\tField description",
    ";    0\tTimestamp of IMU update start, milliseconds",
    ";    1\tAbsolute linear acceleration by raw accelerometer, mg",
    ";    2\tSpeed by integrated accelerometer, m/s",
    ";    3\tPath by double integrated accelerometer, m",
    ";    4\tSpeed by IMU fusion, m/s",
    ";    5\tPath by IMU fusion, m",
    ";    6\tLast timestamp of US update, milliseconds (0 if not available)",
    ";    7\tLast timestamp of IMU read before update, milliseconds (0 if not available)",
    ";    8\tLast timestamp of IMU update finish, milliseconds (0 if not available)",
};

// All series get the same length, so one index means the same sample in each. The zeros matter:
// they are the start of the integration at sample 0, and the z series are not written afterwards.
void resize_all(imu_fusion_log& log, size_t n) {
  for (std::vector<float>* a :
       {&log.update_start_ms, &log.fusion_path_m, &log.linear_accel, &log.speed_x, &log.speed_y, &log.speed_z,
        &log.speed, &log.path_x, &log.path_y, &log.path_z, &log.fused_speed, &log.update_start_us,
        &log.imu_read_ms, &log.update_finish_ms, &log.ultrasound_ms})
    a->assign(n, 0.0f);
}

}  // namespace

imu_fusion_sample read_imu_fusion_sample(const filet_item& part) {
  // The fields lie at fixed byte offsets in the record: positions from 5, speeds from 25,
  // accelerations from 31, and the times from 39 and 53 on.
  const tessaro::byte_view b(part.data, sizeof part.data);
  imu_fusion_sample s;
  for (int k = 0; k < 3; ++k) {
    s.position_mm[k] = b.i32(5 + 4 * size_t(k));
    s.speed_mm_s[k] = b.i16(25 + 2 * size_t(k));
    s.accel_mg[k] = b.i16(31 + 2 * size_t(k));
  }
  s.update_start_ms = b.i32(39);
  s.update_start_us = b.u32(53);
  s.imu_read_us = b.u32(57);
  s.update_finish_us = b.u32(61);
  s.ultrasound_ms = b.u32(65);
  return s;
}

double imu_fusion_log::x_of(size_t i) const {
  const float t = update_start_ms[i];
  // A sample without a time is placed by its index, 2 ms apart, relative to the first timed one.
  // If that is sample 3 at time 5000, sample 1 lands at -4 + 100 = 96, and a sample of time 5012
  // at 112.
  const double x = t == 0 ? (double(i) - i0) * 2 : double(t) - t0;
  return x + kAxisShiftMs;
}

double imu_fusion_log::path_magnitude(size_t i) const {
  return std::sqrt(double(path_x[i]) * path_x[i] + double(path_y[i]) * path_y[i] + double(path_z[i]) * path_z[i]);
}

imu_fusion_log analyse_imu_fusion_log(const std::vector<filet_item>& parts) {
  imu_fusion_log log;
  resize_all(log, parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    const imu_fusion_sample s = read_imu_fusion_sample(parts[i]);
    const double p[2] = {s.position_mm[0] / 1000.0, s.position_mm[1] / 1000.0};
    const double v[2] = {s.speed_mm_s[0] / 1000.0, s.speed_mm_s[1] / 1000.0};
    const double a[2] = {double(s.accel_mg[0]), double(s.accel_mg[1])};
    const int32_t t = s.update_start_ms;

    log.update_start_ms[i] = float(t);
    log.update_start_us[i] = float(s.update_start_us);
    // The microsecond stamps are tied to the millisecond clock through the update start, which is
    // known in both.
    log.imu_read_ms[i] = float(us_interval_ms(s.imu_read_us, s.update_start_us) + t);
    log.update_finish_ms[i] = float(us_interval_ms(s.update_finish_us, s.update_start_us) + t);
    log.ultrasound_ms[i] = float(s.ultrasound_ms);

    if (i == 0) {
      log.origin[0] = p[0], log.origin[1] = p[1];
      log.bias[0] = a[0], log.bias[1] = a[1];
    }
    // The first sample with a time becomes the zero of the axis.
    if (log.t0 == 0 && t != 0) {
      log.t0 = t;
      log.i0 = int32_t(i);
    }
    if (i > 0) {
      // Metres per second gained in one sample per mg: 500 mg over 2 ms add 0.00981 m/s. The path
      // then uses the speed just updated.
      const double scale = kGravity * kSampleSeconds / 1000.0;
      log.speed_x[i] = float(log.speed_x[i - 1] + (a[0] - log.bias[0]) * scale);
      log.speed_y[i] = float(log.speed_y[i - 1] + (a[1] - log.bias[1]) * scale);
      log.path_x[i] = float(log.path_x[i - 1] + double(log.speed_x[i]) * kSampleSeconds);
      log.path_y[i] = float(log.path_y[i - 1] + double(log.speed_y[i]) * kSampleSeconds);
    }
    // Standing still clears the integrated drift and takes the present acceleration and position
    // as the new bias and origin. It has to come after the integration, which it overrides, and
    // before the distances below, which thus come out as 0 for this sample.
    if (std::abs(a[0]) < kStillMg && std::abs(a[1]) < kStillMg) {
      log.speed_x[i] = log.speed_y[i] = log.path_x[i] = log.path_y[i] = 0;
      log.bias[0] = a[0], log.bias[1] = a[1];
      log.origin[0] = p[0], log.origin[1] = p[1];
    }
    log.fusion_path_m[i] = float(std::hypot(p[0] - log.origin[0], p[1] - log.origin[1]));
    log.linear_accel[i] = float(std::hypot(a[0] - log.bias[0], a[1] - log.bias[1]) / kLinearAccelDivisor);
    log.speed[i] = float(std::hypot(double(log.speed_x[i]), double(log.speed_y[i])));
    log.fused_speed[i] = float(std::hypot(v[0], v[1]));
  }
  // A sample the device logged before it had a time has no fused speed to compare.
  for (size_t i = 0; i < parts.size(); ++i)
    if (log.update_start_ms[i] == 0) log.fused_speed[i] = 0;
  return log;
}

std::string imu_fusion_log_csv(const imu_fusion_log& log) {
  std::string out;
  for (const char* line : kCsvHeader) out += std::string(line) + "\n";
  out += "\n";
  if (log.size() == 0) return out;
  const double x_first = log.x_of(0);
  auto field = [](double value) { return float_to_text(value, 3, false) + ", "; };
  auto time_field = [&](float time_ms) {
    const double x = log.axis_time(time_ms);
    // A time not past the first sample is written as 0, which the header explains as not
    // available.
    return x > x_first ? field(x) : std::string("0.000, ");
  };
  for (size_t i = 0; i < log.size(); ++i) {
    const double x = log.x_of(i);
    // Samples more than 100 ms before the first timed one are left out: 60 samples earlier gives
    // -20 and is skipped, 40 earlier gives 20 and stays.
    if (x < 0) continue;
    // The stored acceleration is scaled down, so it is multiplied back to mg here.
    out += field(x) + field(double(log.linear_accel[i]) * kLinearAccelDivisor) + field(log.speed[i]) +
           field(log.path_magnitude(i)) + field(log.fused_speed[i]) + field(log.fusion_path_m[i]) +
           time_field(log.ultrasound_ms[i]) + time_field(log.imu_read_ms[i]) + time_field(log.update_finish_ms[i]) +
           "\n";
  }
  return out;
}

imu_fusion_chart_data imu_fusion_chart(const imu_fusion_log& log) {
  imu_fusion_chart_data c;
  if (log.size() == 0) return c;
  const double x_first = log.x_of(0);
  // Three points at one x draw a spike from 0 to 1 and back, so a connecting line runs along the
  // baseline between marks.
  auto mark = [](std::vector<imu_fusion_chart_data::point>& series, double x) {
    series.push_back({x, 0});
    series.push_back({x, 1});
    series.push_back({x, 0});
  };
  auto time_mark = [&](std::vector<imu_fusion_chart_data::point>& series, float time_ms) {
    const double x = log.axis_time(time_ms);
    if (x > x_first) mark(series, x);
  };
  for (size_t i = 0; i < log.size(); ++i) {
    const double x = log.x_of(i);
    c.fusion_distance.push_back({x, log.fusion_path_m[i]});
    c.integrated_distance.push_back({x, log.path_magnitude(i)});
    // Undoes the storage scale into g: 250 mg is stored as 0.05, and 0.05 / 0.2 is 0.25.
    c.linear_accel_g.push_back({x, double(log.linear_accel[i]) / 0.2});
    c.integrated_speed.push_back({x, std::abs(log.speed[i])});
    c.fused_speed.push_back({x, std::abs(log.fused_speed[i])});
    mark(c.fusion_update_marks, x);
    time_mark(c.ultrasound_marks, log.ultrasound_ms[i]);
    time_mark(c.imu_read_marks, log.imu_read_ms[i]);
    time_mark(c.imu_finish_marks, log.update_finish_ms[i]);
  }
  return c;
}

}  // namespace vz

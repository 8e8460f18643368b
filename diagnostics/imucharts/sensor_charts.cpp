/*
 * Holds the data side of the sensor windows: a check of whether the selected device can feed a
 * chart, scale tables, two kinds of sample ring and an angle drift measurement. The rings write at
 * a position that wraps to 0, and return the index written so that a caller can update one point.
 * The accelerometer model also runs each axis through a moving average whose three buffers share
 * one slot index. The drift measurement is driven from two sides, by angle updates and by a tick
 * per second, with toggle() starting and stopping it.
 */
#include "diagnostics/imucharts/sensor_charts.h"

#include <algorithm>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/text_format.h"
#include "tessaro.h"

namespace vz {

namespace {

struct check_texts {
  const char* select;
  const char* select_mobile;
  const char* enable;
  const char* enable_raw;
};

check_texts texts_of(sensor_kind kind) {
  switch (kind) {
    case sensor_kind::gyroscope:
      return {"Select beacon to see gyroscope data", "Select mobile beacon to see gyroscope data",
              "Enable 'Interfaces/IMU via modem/Raw IMU data' to see gyroscope data",
              "Enable 'Interfaces/IMU via modem/Raw IMU data/IMU raw gyroscope' to see gyroscope data"};
    case sensor_kind::compass:
      return {"Select beacon HW v2.7 to see compass data", "Select mobile beacon HW v2.7 to see compass data",
              "Enable 'Interfaces/IMU via modem/Raw IMU data' to see compass data",
              "Enable 'Interfaces/IMU via modem/Raw IMU data/IMU raw compass' to see compass data"};
    default:
      return {"Select beacon to see accelerometer data", "Select mobile beacon to see accelerometer data",
              "Enable 'Interfaces/IMU via modem/Raw IMU data' to see accelerometer data",
              "Enable 'Interfaces/IMU via modem/Raw IMU data/IMU raw acceleration' to see accelerometer data"};
  }
}

bool mobile_kind(sensor_kind kind, int32_t type) {
  // The sign test comes first because -1 would turn into a huge unsigned type in the cast.
  const bool rovik = type >= 0 && device_type_is_rovik(uint32_t(type)) != 0;
  if (kind == sensor_kind::compass) return rovik && (type == 30 || type == 31);
  return rovik;
}

bool direct_kind(sensor_kind kind, int32_t type) {
  if (type < 0) return false;
  if (kind == sensor_kind::compass) return device_type_is_beacon_hw27(uint32_t(type));
  return device_type_is_beacon_or_rovik(uint32_t(type)) != 0;
}

constexpr int32_t kRawImuOutput = 2;

}  // namespace

// The tests run from the outermost condition inwards, and the text names the first one that fails.
// With a modem as device 0 the type, the output mode and the raw switch must all fit; otherwise
// the type alone decides and the initial "select" text stays in place.
sensor_check_result sensor_device_check(sensor_kind kind, const sensor_device_facts& f) {
  const check_texts t = texts_of(kind);
  sensor_check_result r{false, t.select};
  const bool selected = kind == sensor_kind::accelerometer ? f.selected && f.selected_type > 0 : f.selected;
  if (!selected) return r;
  if (device_type_is_modem(uint32_t(f.device0_type))) {
    if (!mobile_kind(kind, f.selected_type)) {
      r.text = t.select_mobile;
    } else if (f.output_mode != kRawImuOutput) {
      r.text = t.enable;
    } else if (!f.raw_switch) {
      r.text = t.enable_raw;
    } else {
      r.ok = true;
    }
    return r;
  }
  r.ok = direct_kind(kind, f.selected_type);
  return r;
}

std::vector<std::string> sensor_scale_items(sensor_kind kind) {
  switch (kind) {
    case sensor_kind::gyroscope: return {"auto", "100", "1000", "10000", "20000"};
    case sensor_kind::compass: return {"auto", "100", "1000", "10000"};
    default: return {"auto", "20 mg", "100 mg", "1300 mg", "10000 mg"};
  }
}

// The tables run parallel to the captions of sensor_scale_items, so both must change together. An
// index outside the table gives 0, the automatic scale.
int32_t sensor_scale_value(sensor_kind kind, int32_t item) {
  static constexpr int32_t gyro[] = {0, 100, 1000, 10000, 20000};
  static constexpr int32_t compass[] = {0, 100, 1000, 10000};
  static constexpr int32_t accel[] = {0, 20, 100, 1300, 10000};
  switch (kind) {
    case sensor_kind::gyroscope: return item >= 0 && item < 5 ? gyro[item] : 0;
    case sensor_kind::compass: return item >= 0 && item < 4 ? compass[item] : 0;
    default: return item >= 0 && item < 5 ? accel[item] : 0;
  }
}

// These are item indexes, not scale values: 2 stands for 1000 on the gyroscope, 0 for automatic on
// the compass and 3 for 1300 mg on the accelerometer.
int32_t sensor_scale_default(sensor_kind kind) {
  switch (kind) {
    case sensor_kind::gyroscope: return 2;
    case sensor_kind::compass: return 0;
    default: return 3;
  }
}

sensor_ring::sensor_ring() {
  for (auto& s : y_) s.assign(kPoints, 0.0);
}

int32_t sensor_ring::add(double x, double y, double z) {
  const int32_t at = position_;
  y_[0][size_t(at)] = x;
  y_[1][size_t(at)] = y;
  y_[2][size_t(at)] = z;
  position_ = at + 1 >= kPoints ? 0 : at + 1;
  return at;
}

void sensor_ring::clear() {
  for (auto& s : y_) std::fill(s.begin(), s.end(), 0.0);
}

accel_chart_model::accel_chart_model() { reset_chart(kMinPoints); }

// The ring position is left alone here, so it may lie beyond a shortened series until the next
// add_sample wraps it.
void accel_chart_model::reset_chart(int32_t points) {
  points_ = std::clamp(points, kMinPoints, kMaxPoints);
  for (auto& s : y_) s.assign(size_t(points_), 0.0);
  for (auto& b : buffers_) b.fill(0);
  restart_ = true;
  slot_ = 0;
}

int32_t accel_chart_model::averaging_window() const {
  if (averaging_ >= kBuffer) return kBuffer - 1;
  return averaging_ < 1 ? 1 : averaging_;
}

// After a restart the window is filled with the first value, so the average begins there instead
// of climbing from 0. With a window of 3, the samples 3, 6, 9 give 3, 4, 6.
float accel_chart_model::moving_average(std::array<float, kBuffer>& b, float v, int32_t w) {
  if (restart_)
    for (int32_t i = 0; i < w; ++i) b[size_t(i)] = v;
  // Slots outside the window follow the newest value, so a window enlarged later takes in recent
  // data and not stale data.
  for (int32_t i = w; i < kBuffer; ++i) b[size_t(i)] = v;
  b[size_t(slot_)] = v;
  float sum = 0;
  for (int32_t i = 0; i < w; ++i) sum += b[size_t(i)];
  return sum / float(w);
}

int32_t accel_chart_model::add_sample(float x, float y, float z) {
  const int32_t w = averaging_window();
  // Comparing with the current window also pulls the slot back inside when the window was made
  // smaller.
  slot_ = slot_ + 1 >= w ? 0 : slot_ + 1;
  int32_t written = -1;
  if (position_ < points_) {
    const float v[3] = {x, y, z};
    for (size_t a = 0; a < 3; ++a) {
      y_[3 + a][size_t(position_)] = moving_average(buffers_[a], v[a], w);
      y_[a][size_t(position_)] = v[a];
    }
    written = position_;
  }
  restart_ = false;
  // With 1000 points and the position at 5000, this sample returns -1 and the next one is written
  // at 0.
  position_ = position_ + 1 >= points_ ? 0 : position_ + 1;
  return written;
}

void gyro_angle_drift::update_angles(int32_t ax, int32_t ay, int32_t az) {
  last_z_ = az;
  // The baseline is the first reading after the start, not the last one before it. Once stopped,
  // the drift values stay as they were.
  if (start_) {
    start_ = false;
    baseline_ = {ax, ay, az};
  }
  if (running_) drift_ = {ax - baseline_[0], ay - baseline_[1], az - baseline_[2]};
}

void gyro_angle_drift::toggle() {
  running_ = !running_;
  start_ = running_;
  seconds_ = 0;
}

// The 30th call ends the measurement and returns false, leaving seconds_ at 30, whereas stopping
// through toggle() sets it to 0.
bool gyro_angle_drift::tick() {
  if (!running_) return false;
  if (++seconds_ >= kDriftSeconds) running_ = false;
  return running_;
}

// Angles are in tenths of a degree: a reading of 905 with the zero at 900 is 0.5 degrees.
std::string gyro_angle_drift::z_text() const { return float_to_text((last_z_ - z_zero_) / 10.0, 1, false); }

std::array<std::string, 3> gyro_angle_drift::drift_texts() const {
  return {float_to_text(drift_[0] / 10.0, 1, false), float_to_text(drift_[1] / 10.0, 1, false),
          float_to_text(drift_[2] / 10.0, 1, false)};
}

// The folder is joined as it is, so it must bring its own trailing separator. Counter 7 becomes
// "007", and 1234 keeps its four digits.
std::string accel_picture_name(const std::string& folder, const std::string& date, int32_t counter) {
  std::string n = std::to_string(counter);
  while (n.size() < 3) n.insert(n.begin(), '0');
  return folder + "imu_graph_" + date + "_" + n + ".png";
}

}  // namespace vz

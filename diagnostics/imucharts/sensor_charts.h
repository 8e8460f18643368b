// The sensor charts of the selected device: a fixed ring of chart points per series that each
// sample overwrites in turn (nothing grows while data flow), the accelerometer's moving
// average, the gyroscope's Z angle and 30-second drift, and the check that tells the
// operator why the selected device cannot feed a window. Plain models; the windows draw them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

enum class sensor_kind { gyroscope, compass, accelerometer };

// What the device check looks at.
struct sensor_device_facts {
  bool selected = false;        // a device is selected
  int32_t device0_type = 0;     // the unit on the main port
  int32_t selected_type = -1;
  int32_t output_mode = 0;      // "Output mode" of "IMU via modem": 0 none, 1 fusion, 2 raw
  bool raw_switch = false;      // the window's own raw channel switch of that group
};

struct sensor_check_result {
  bool ok = false;
  std::string text;  // what to tell when not ok
};
sensor_check_result sensor_device_check(sensor_kind kind, const sensor_device_facts& facts);

// The vertical scale of the selector's item (0: automatic) and the items' captions.
std::vector<std::string> sensor_scale_items(sensor_kind kind);
int32_t sensor_scale_value(sensor_kind kind, int32_t item);
int32_t sensor_scale_default(sensor_kind kind);

// Three series of 100 points whose Y values a ring position overwrites (gyroscope, compass).
class sensor_ring {
 public:
  static constexpr int32_t kPoints = 100;
  sensor_ring();
  // The point written: the ring position before the write.
  int32_t add(double x, double y, double z);
  // Every Y to 0; the ring position stays.
  void clear();
  int32_t position() const { return position_; }
  const std::array<std::vector<double>, 3>& series() const { return y_; }

 private:
  std::array<std::vector<double>, 3> y_;
  int32_t position_ = 0;
};

// The accelerometer: raw and averaged series over a settable number of points.
class accel_chart_model {
 public:
  static constexpr int32_t kBuffer = 100;
  static constexpr int32_t kMinPoints = 100, kMaxPoints = 10000;

  accel_chart_model();
  // Empties and refills the six series with `points` zero points; the averages restart.
  void reset_chart(int32_t points);
  // A sample in milli-g; the point written, or -1 when the ring position lies beyond the
  // series (after the points setting was lowered).
  int32_t add_sample(float x, float y, float z);
  void set_averaging(int32_t w) { averaging_ = w; }
  int32_t averaging_window() const;  // the averaging setting as used: 1 .. 99
  int32_t points() const { return points_; }
  int32_t position() const { return position_; }
  // Series 0..2 raw x, y, z; 3..5 averaged.
  const std::array<std::vector<double>, 6>& series() const { return y_; }

 private:
  float moving_average(std::array<float, kBuffer>& buffer, float v, int32_t w);

  std::array<std::vector<double>, 6> y_;
  std::array<std::array<float, kBuffer>, 3> buffers_{};
  int32_t averaging_ = 1;
  int32_t points_ = kMinPoints;
  int32_t position_ = 0;
  int32_t slot_ = 0;
  bool restart_ = true;
};

// The gyroscope's Z angle against its zero and the drift over 30 s (tenths of a degree).
class gyro_angle_drift {
 public:
  static constexpr int32_t kDriftSeconds = 30;
  void update_angles(int32_t ax, int32_t ay, int32_t az);
  void zero_z() { z_zero_ = last_z_; }
  // The drift button: starts or stops the measurement.
  void toggle();
  // One second of the measurement; false once it stopped.
  bool tick();
  bool running() const { return running_; }
  int32_t seconds() const { return seconds_; }
  // The Z angle from its zero, and each drift, in degrees with one decimal.
  std::string z_text() const;
  std::array<std::string, 3> drift_texts() const;

 private:
  int32_t z_zero_ = 0, last_z_ = 0;
  bool running_ = false, start_ = false;
  int32_t seconds_ = 0;
  std::array<int32_t, 3> baseline_{}, drift_{};
};

// "imu_graph_" + date + "_" + counter in three digits + ".png" in the folder.
std::string accel_picture_name(const std::string& folder, const std::string& date, int32_t counter);

}  // namespace vz

// The IMU log window's intake: raw IMU samples of mobile beacons become calibrated recorded
// samples (or go to a running calibration), ultrasound positions attach to the recorded
// sample of their beacon nearest in time, and the window's counters and beacon list follow.
// The live data hands everything over on the GUI thread, after its drain has taken it out
// of the reader thread's ring; nothing here locks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/util/colors.h"
#include "diagnostics/imupp/imupp_links.h"
#include "diagnostics/imupp/imupp_records.h"
#include "tessaro.h"

namespace vz {

// A position fix looks this far back (samples of all beacons) and at this many samples of
// its own beacon, and never further than this many milliseconds.
inline constexpr int32_t kFixScanSamples = 2000;
inline constexpr int32_t kFixScanBeaconSamples = 100;
inline constexpr int64_t kFixScanMaxMs = 100500;

inline constexpr color_t kImuOlive = rgb_color(0x80, 0x80, 0x00);
inline constexpr color_t kImuBlue = rgb_color(0x00, 0x00, 0xFF);
inline constexpr color_t kImuPurple = rgb_color(0x80, 0x00, 0x80);
inline constexpr color_t kImuTeal = rgb_color(0x00, 0x80, 0x80);

// A device of the device list as the beacon list sees it.
struct imupp_device_view {
  int32_t address = 0;
  bool ext_unit = false;
  bool imu_capable = false;  // a mobile beacon of an IMU build
  bool has_samples = false;
  bool sends_imu_data = false;
  bool gyro_calibrated = false;
  bool search_included = false;
};

// What the intake needs of the device records and the device list.
class imupp_devices_link {
 public:
  virtual ~imupp_devices_link() = default;
  virtual bool list_exists() = 0;
  // A device record at the address (0..254).
  virtual bool device_exists(int32_t address) = 0;
  // The device's working gyroscope zero, raw units.
  virtual tvector_3d gyro_zero(int32_t address) = 0;
  // Sets the device's has-samples flag; its value before.
  virtual bool set_has_samples(int32_t address) = 0;
  virtual void clear_has_samples(int32_t address) = 0;
  // The device list in order.
  virtual std::vector<imupp_device_view> devices() = 0;
  virtual void set_imu_capable(int32_t address, bool capable) = 0;
};

// The calibrations that take samples instead of the recording.
class imupp_calibration_link {
 public:
  virtual ~imupp_calibration_link() = default;
  virtual void gyro_calibration_sample(const raw_imu& record) = 0;
  // One sample of the gyroscope scale collection was recorded.
  virtual void gyro_scale_step() = 0;
  virtual bool acc_calibration_visible() = 0;
  virtual void acc_calibration_sample(float x, float y, float z, bool marker) = 0;
};

// Stand-ins: no device list and no calibration.
class imupp_devices_standin : public imupp_devices_link {
 public:
  bool list_exists() override { return exists; }
  bool device_exists(int32_t address) override;
  tvector_3d gyro_zero(int32_t address) override;
  bool set_has_samples(int32_t address) override;
  void clear_has_samples(int32_t address) override;
  std::vector<imupp_device_view> devices() override { return list; }
  void set_imu_capable(int32_t address, bool capable) override;

  bool exists = false;
  std::vector<imupp_device_view> list;
  imupp_device_view* find(int32_t address);
  std::vector<tvector_3d> zeros = std::vector<tvector_3d>(256);
};

class imupp_calibration_standin : public imupp_calibration_link {
 public:
  void gyro_calibration_sample(const raw_imu&) override { ++gyro_samples; }
  void gyro_scale_step() override { ++scale_steps; }
  bool acc_calibration_visible() override { return acc_visible; }
  void acc_calibration_sample(float x, float y, float z, bool marker) override;

  int32_t gyro_samples = 0;
  int32_t scale_steps = 0;
  bool acc_visible = false;
  struct acc_sample {
    float x, y, z;
    bool marker;
  };
  std::vector<acc_sample> acc_samples;
};

// A counter as the window shows it.
struct imupp_counter {
  std::string text;
  color_t colour = 0;
};

struct imupp_beacon_item {
  int32_t address = 0;
  std::string text;
  bool ticked = false;
};

// What a rebuild of the beacon list asks of the window.
struct imupp_list_rebuild {
  bool run_selection_handler = false;  // item 0 was selected for want of any
  bool selection_changed = false;      // the IMU dots go and the final tracks are redrawn
};

class timu_log_intake {
 public:
  timu_log_intake(imupp_window_link& window, imupp_devices_link& devices, imupp_calibration_link& calibration);

  void add_imu_sample(const raw_imu& record, int32_t batch_size, int32_t source_tag);
  void imu_batch_done(int32_t batch_size);
  void add_position_fix(const rovik_coordinates& record);

  void set_sample_count(int32_t n);
  void mark_device_has_samples(int32_t address);
  void clear_devices_has_samples();
  void schedule_beacons_refresh() { list_refresh_countdown = 3; }
  imupp_list_rebuild rebuild_beacons_list();

  void show_samples_count(int32_t n);
  void show_update_count(int32_t n, bool blink);
  void show_pass_count(int32_t n);

  // The accelerometer zero and scale of the unit on the main port, as its IMU parameters
  // give them: taken once after start-up.
  void take_device_acc_calibration(const std::array<int32_t, 3>& zero, const std::array<float, 3>& scale);
  void feed_acc_calibration(const raw_imu& record);

  // The window's values.
  bool recording = false;
  // Paused: the samples and positions that arrive meanwhile are dropped.
  bool paused = false;
  bool gyro_calibration_running = false;
  int32_t gyro_calibration_address = -1;
  bool gyro_scale_collecting = false;
  // Degrees per second per count; the gyroscopes' nominal scale until a calibration sets it.
  tvector_3d gyro_scale{0.0175, 0.0175, 0.0175};
  int32_t samples_limit = 3000;    // "Number of samples", 100..6000
  bool samples_auto = true;        // "auto"
  int32_t imu_time_shift = -5;     // "IMU shift, ms", -300..300
  std::vector<timu_log_item> samples;

  // The scroll bars follow the recording's length; their handlers wait meanwhile.
  int32_t scroll_max = 0;
  int32_t scroll_position = 0;
  bool scroll_handlers_held = false;

  imupp_counter samples_label, update_label, update_search_label;
  int32_t list_refresh_countdown = 0;
  std::vector<imupp_beacon_item> beacon_items;
  int32_t selected_index = -1;
  int32_t selected_address = -1;

 private:
  imupp_window_link& window_;
  imupp_devices_link& devices_;
  imupp_calibration_link& calibration_;
  bool acc_calibration_pending_ = true;
  bool acc_marker_ = false;
};

}  // namespace vz

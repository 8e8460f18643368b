// The IMU log window on the program's device list, live data, CSV log and map view: the
// device list as the window sees it (which units are IMU builds, the flags the log keeps per
// device), the log's host (gyroscope calibrations stored in the record and the settings,
// the accelerometer calibration of a selected mobile beacon, the new log files), the
// real-time player in its post-processing mode and the map view's IMU path.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/links/device_events.h"
#include "devices/records/robots_list.h"
#include "diagnostics/imupp/imupp_intake.h"
#include "diagnostics/imupp/imupp_links.h"
#include "diagnostics/imupp/window/imu_log_form.h"
#include "live/live_links.h"

namespace vz {

class trobot_vodudoduz_parameters;
class tdrawitem_dotted_path;

// The list, looked up at every call (the program's unless a test hands its own).
using imupp_list_getter = trobots_list* (*)();

// The real-time player in its post-processing mode: the program-wide switches are on only
// for the length of one smoothing, so the live use of the players is unaffected.
class post_player_of_live final : public imupp_post_player {
 public:
  void begin() override;
  void add_output_time(int64_t t) override;
  // Nothing in the player reads it yet; kept for the window's display.
  void set_secondary_fix_ratio(int32_t ratio) override { ratio_ = ratio; }
  void add_point(int32_t address, float x, float y, float z, int64_t t) override;
  std::vector<imupp_smoothed_point> output(int32_t address) override;
  void end() override;

 private:
  int32_t ratio_ = 0;
};

// The device records and the device list. The gyroscope-calibrated flag is the record's own
// (set at creation from a calibration younger than a day, and by every calibration since),
// so a restart shows what was calibrated earlier that day. The other flags the IMU log keeps
// per device (samples seen, IMU data seen, search inclusion) live here.
class devices_of_list final : public imupp_devices_link {
 public:
  explicit devices_of_list(imupp_list_getter list = &robots_list) : list_(list) {}
  bool list_exists() override { return list_() != nullptr; }
  bool device_exists(int32_t address) override { return record(address) != nullptr; }
  tvector_3d gyro_zero(int32_t address) override;
  bool set_has_samples(int32_t address) override;
  void clear_has_samples(int32_t address) override { flags_of(address).has_samples = false; }
  std::vector<imupp_device_view> devices() override;
  void set_imu_capable(int32_t address, bool capable) override { flags_of(address).imu_capable = capable; }

  // The raw-IMU drain saw data of the device; true when that is news.
  bool note_imu_data(int32_t address);

 private:
  struct flags {
    bool has_samples = false;
    bool imu_capable = false;
    bool sends_imu_data = false;
    bool search_included = true;
  };
  trobot_vodudoduz_parameters* record(int32_t address) const;
  flags& flags_of(int32_t address) { return flags_[size_t(address & 255)]; }
  imupp_list_getter list_;
  std::array<flags, 256> flags_{};
};

class gui_thread_of_app final : public imupp_gui_thread {
 public:
  void post(std::function<void()> call) override;
};

// The map view's IMU path, once the map view exists.
class map_imu_dots final : public imupp_dot_sink {
 public:
  void add_dot(const imupp_dot& dot) override;
  void clear_dots() override;
  void request_clear() override;
  void set_suspended(bool on) override;

 private:
  imupp_dot_sink* sink();
  tdrawitem_dotted_path* path_ = nullptr;
  std::unique_ptr<imupp_map_path_dots> sink_;
};

class imu_log_host_of_program final : public imu_log_host {
 public:
  explicit imu_log_host_of_program(devices_of_list& devices, imupp_list_getter list = &robots_list)
      : devices_(devices), list_(list) {}
  void start_new_log(const std::string& ending) override;
  void log_gyro_zero(double t, int32_t address, const tvector_3d& zero) override;
  void store_gyro_calibration(int32_t address, const tvector_3d& zero, double time) override;
  bool device_active(int32_t address) override;
  std::optional<std::array<double, 6>> selected_acc_calibration() override;
  Taccel_cal_form* accel_calibration_window() override;
  imupp_dot_sink& dots() override { return dots_; }
  imupp_post_player& post_player() override { return player_; }
  bool modem_positions_usable() override;
  bool admin_mode() override;
  void set_player_counts(int32_t forward, int32_t backward, float smoothing) override;

 private:
  trobot_vodudoduz_parameters* record(int32_t address) const;
  devices_of_list& devices_;
  imupp_list_getter list_;
  map_imu_dots dots_;
  post_player_of_live player_;
};

using imu_log_window_getter = Timu_log_form* (*)();

// The live data's share: every sample and position to the window's intake, and the devices
// whose IMU data arrive marked as sending it (the window's beacons list is refreshed for
// them).
class imu_log_of_intake final : public live_imu_log {
 public:
  imu_log_of_intake(devices_of_list& devices, imu_log_window_getter window) : devices_(devices), window_(window) {}
  void add_imu_sample(const raw_imu& record, int32_t batch_size, int32_t source_tag) override;
  void imu_batch_done(int32_t batch_size) override;
  void add_position_fix(const rovik_coordinates& record) override;

 private:
  devices_of_list& devices_;
  imu_log_window_getter window_;
};

// A device's new identity may add or drop a mobile beacon of the window's list.
class imu_log_follows_identities final {
 public:
  explicit imu_log_follows_identities(imu_log_window_getter window) : window_(window) {}
  // Registers the window for the identities taken.
  void listen(device_event_lists& events);
  void imu_log_beacons_changed();

 private:
  imu_log_window_getter window_;
};

}  // namespace vz

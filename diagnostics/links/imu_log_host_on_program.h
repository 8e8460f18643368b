// The IMU log's host in the program: gyroscope calibrations stored in the record and the
// settings, the accelerometer calibration of a selected mobile beacon, the new log files,
// the real-time player in its post-processing mode and the map view's IMU path.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "diagnostics/imupp/imupp_intake.h"
#include "diagnostics/imupp/imupp_links.h"
#include "diagnostics/imupp/window/imu_log_form.h"
#include "diagnostics/links/imupp_devices_link_on_device_list.h"
#include "diagnostics/links/imupp_dot_sink_on_map_view.h"
#include "diagnostics/links/imupp_post_player_on_realtime_player.h"

namespace vz {

class trobot_vodudoduz_parameters;

class imu_log_host_on_program final : public imu_log_host {
 public:
  explicit imu_log_host_on_program(imupp_devices_link_on_device_list& devices, imupp_list_getter list = &robots_list)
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
  imupp_devices_link_on_device_list& devices_;
  imupp_list_getter list_;
  imupp_dot_sink_on_map_view dots_;
  imupp_post_player_on_realtime_player player_;
};

}  // namespace vz

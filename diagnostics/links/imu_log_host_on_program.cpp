/*
 * Connects the IMU log to the device records, the settings, the CSV log, the player controls and
 * the calibration window. Calls that name a device go through record(), which fetches the list
 * anew, so a device that has gone is simply skipped or reported as not active. A gyroscope
 * calibration is kept in two places, the device record and the settings slot of its address, both
 * with the same time.
 */
#include "diagnostics/links/imu_log_host_on_program.h"

#include "app/shell/window_registry.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "devices/records/device_record.h"
#include "live/log/csv_log.h"
#include "live/log/log_lines.h"
#include "live/realtime/realtime_player.h"
#include "live/stream/position_rules.h"

namespace vz {

void imu_log_host_on_program::start_new_log(const std::string& ending) { csv_log().stream_log.new_file(ending); }

void imu_log_host_on_program::log_gyro_zero(double t, int32_t address, const tvector_3d& zero) {
  csv_log().insert_item(gyro_zero_item(t, address, {zero.x, zero.y, zero.z}));
}

void imu_log_host_on_program::store_gyro_calibration(int32_t address, const tvector_3d& zero, double time) {
  trobot_vodudoduz_parameters* d = record(address);
  if (!d) return;
  // The zeros are cast to float once here and the settings slot copies them from the record, so
  // both places start from the same numbers.
  d->gyro_zero = {float(zero.x), float(zero.y), float(zero.z)};
  d->settings_time = time;
  d->set_rovik_list_flag(true);
  // With no slot for the address the calibration stays in the record alone.
  if (rovik_record* slot = gparams().rovik_settings_slot(d->radio_address)) {
    slot->gyro_zero_x = d->gyro_zero[0];
    slot->gyro_zero_y = d->gyro_zero[1];
    slot->gyro_zero_z = d->gyro_zero[2];
    slot->gyro_zero_time = time;
    slot->gyro_zero_valid = true;
  }
}

bool imu_log_host_on_program::device_active(int32_t address) {
  const trobot_vodudoduz_parameters* d = record(address);
  return d && d->active;
}

std::optional<std::array<double, 6>> imu_log_host_on_program::selected_acc_calibration() {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->selected_device() : nullptr;
  if (!d || !device_type_is_rovik(d->type_code)) return std::nullopt;
  const tdevice_rows& r = d->rows;
  // All six rows must be present: one missing row gives nullopt, so the caller never receives a
  // partly filled calibration.
  if (!r.ax_zero || !r.ay_zero || !r.az_zero || !r.ax_k || !r.ay_k || !r.az_k) return std::nullopt;
  return std::array<double, 6>{double(r.ax_zero->value()), double(r.ay_zero->value()), double(r.az_zero->value()),
                               r.ax_k->value(), r.ay_k->value(), r.az_k->value()};
}

Taccel_cal_form* imu_log_host_on_program::accel_calibration_window() {
  // qobject_cast gives null both for a missing instance and for a window of another class.
  return qobject_cast<Taccel_cal_form*>(window_instance("Taccel_cal_form"));
}

bool imu_log_host_on_program::modem_positions_usable() {
  // One address with a usable position is enough, and the scan stops at the first.
  for (int a = 0; a < 256; ++a)
    if (modem_position_usable(a)) return true;
  return false;
}

bool imu_log_host_on_program::admin_mode() { return get_interface_mode() == 2; }

void imu_log_host_on_program::set_player_counts(int32_t forward, int32_t backward, float smoothing) {
  // This is the shared control state; begin() and end() of the post player do not assign these
  // three values, so they outlast a single smoothing.
  rtp_control_state& c = rtp_control();
  c.imu_forward = forward;
  c.imu_backward = backward;
  c.imu_smoothing = smoothing;
}

trobot_vodudoduz_parameters* imu_log_host_on_program::record(int32_t address) const {
  trobots_list* list = list_();
  // The range is checked before the lookup: 254 is the last address accepted, while 255 and
  // negative ones give null.
  return list && address >= 0 && address <= 254 ? list->device_by_address(address) : nullptr;
}

}  // namespace vz

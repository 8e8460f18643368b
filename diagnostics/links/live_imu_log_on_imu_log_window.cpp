/*
 * Passes live IMU samples, batch ends and position fixes to the log window, and drops them while
 * there is none.
 */
#include "diagnostics/links/live_imu_log_on_imu_log_window.h"

namespace vz {

void live_imu_log_on_imu_log_window::add_imu_sample(const raw_imu& record, int32_t batch_size, int32_t source_tag) {
  // Noted ahead of the window check, so a device counts as sending IMU data even while no window
  // exists.
  const bool news = devices_.note_imu_data(record.address);
  Timu_log_form* w = window_();
  if (!w) return;
  if (news) w->schedule_beacons_refresh();
  w->add_imu_sample(record, batch_size, source_tag);
}

void live_imu_log_on_imu_log_window::imu_batch_done(int32_t batch_size) {
  if (Timu_log_form* w = window_()) w->imu_batch_done(batch_size);
}

void live_imu_log_on_imu_log_window::add_position_fix(const rovik_coordinates& record) {
  if (Timu_log_form* w = window_()) w->add_position_fix(record);
}

}  // namespace vz

/*
 * Carries the accelerometer calibration between its caller and the selected device's record. Each
 * call looks up the list and its selection afresh, so a selection changed between two calls sends
 * the second one to another unit. A new calibration is first put into the record's rows, and
 * write_imu_params then works from that record. Without a list or a selection the calls return
 * false, or -1 for the address.
 */
#include "diagnostics/links/accel_cal_devices_on_device_list.h"

#include <cmath>

#include "devices/blocks/imu_block.h"
#include "devices/blocks/row_fields.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

// Values are written with mode 1: the device takes them as its new calibration.
constexpr uint8_t kCalibrationWriteMode = 1;

}  // namespace

// A null list_ stands for the program's list, which can itself still be null.
trobots_list* accel_cal_devices_on_device_list::list() const { return list_ ? list_ : robots_list(); }

trobot_vodudoduz_parameters* accel_cal_devices_on_device_list::selected() const {
  trobots_list* l = list();
  return l ? l->selected_device() : nullptr;
}

bool accel_cal_devices_on_device_list::list_exists() { return list() != nullptr; }

int32_t accel_cal_devices_on_device_list::selected_address() {
  const trobot_vodudoduz_parameters* d = selected();
  return d ? d->radio_address : -1;
}

bool accel_cal_devices_on_device_list::reset_calibration() {
  trobot_vodudoduz_parameters* d = selected();
  return d && reset_imu_calibration(*d);
}

bool accel_cal_devices_on_device_list::write_calibration(const accel_triple& zero, const accel_triple& k) {
  trobot_vodudoduz_parameters* d = selected();
  if (!d) return false;
  tdevice_rows& r = d->rows;
  // The zeros are rounded to whole numbers, with halves going to even in the default rounding
  // mode: 2.5 is stored as 2 and 3.5 as 4. The k factors below keep their fractions.
  rowf::put(r.ax_zero, int64_t(std::nearbyint(double(zero[0]))));
  rowf::put(r.ay_zero, int64_t(std::nearbyint(double(zero[1]))));
  rowf::put(r.az_zero, int64_t(std::nearbyint(double(zero[2]))));
  rowf::put(r.ax_k, double(k[0]));
  rowf::put(r.ay_k, double(k[1]));
  rowf::put(r.az_k, double(k[2]));
  return write_imu_params(*d, kCalibrationWriteMode);
}

bool accel_cal_devices_on_device_list::write_averaging() {
  trobot_vodudoduz_parameters* d = selected();
  // No row is set here, so the record must hold the wanted averaging before the call.
  return d && write_imu_params(*d, kCalibrationWriteMode);
}

}  // namespace vz

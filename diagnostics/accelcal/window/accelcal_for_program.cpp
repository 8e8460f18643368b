/*
 * Puts the calibration window in front of the next diagnostics link. Readings and averaging values
 * are offered to the window and then passed on in every case, so the links behind keep hearing
 * them. The averaging question is the exception: it is answered here alone.
 */
#include "diagnostics/accelcal/window/accelcal_for_program.h"

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/accelcal/window/accel_cal_form.h"

namespace vz {

bool accel_calibration_link::shown() {
  Taccel_cal_form* w = window_();
  return w && w->isVisible();
}

// Either side is enough for a yes; the next link is asked only when this window is not showing.
bool accel_calibration_link::accel_calibration_shown() { return shown() || next_.accel_calibration_shown(); }

void accel_calibration_link::accel_calibration_sample(float x, float y, float z, uint8_t marker) {
  if (shown()) window_()->add_sample(x, y, z, marker);
  next_.accel_calibration_sample(x, y, z, marker);
}

int32_t accel_calibration_link::accel_calibration_averaging() {
  Taccel_cal_form* w = window_();
  // A hidden window still gives its count, so a block written after closing carries what the box
  // holds.
  return w ? w->averaging() : -1;
}

void accel_calibration_link::accel_calibration_value(const trobot_vodudoduz_parameters& device,
                                                     uint8_t averaging) {
  Taccel_cal_form* w = window_();
  // Only the owner's selected record, matched by pointer, may change the box; answers from other
  // devices just go on to the next link.
  if (w && device.owner && device.owner->selected_device() == &device) w->show_averaging(averaging);
  next_.accel_calibration_value(device, averaging);
}

}  // namespace vz

/*
 * Connects the device events to the calibration window. listen() registers one callback per event,
 * and each callback looks the window up when it runs, so registration may come before the window
 * exists. Readings and the "shown" answer depend on a visible window, while the averaging count is
 * exchanged with a hidden one as well.
 */
#include "diagnostics/accelcal/window/accel_calibration_follows_devices.h"

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/accelcal/window/accel_cal_form.h"

namespace vz {

bool accel_calibration_follows_devices::shown() {
  Taccel_cal_form* w = window_();
  return w && w->isVisible();
}

// The callbacks hold this, so the object must outlive every event the lists may still send.
void accel_calibration_follows_devices::listen(device_event_lists& events) {
  const std::string name = "accelerometer calibration window";
  events.accel_calibration_shown.add(name, [this] { return accel_calibration_shown(); });
  events.accel_calibration_sample.add(
      name, [this](float x, float y, float z, uint8_t marker) { accel_calibration_sample(x, y, z, marker); });
  events.accel_calibration_averaging.add(name, [this] { return accel_calibration_averaging(); });
  events.accel_calibration_value.add(name,
                                     [this](const trobot_vodudoduz_parameters& device, uint8_t averaging) {
                                       accel_calibration_value(device, averaging);
                                     });
}

bool accel_calibration_follows_devices::accel_calibration_shown() { return shown(); }

void accel_calibration_follows_devices::accel_calibration_sample(float x, float y, float z, uint8_t marker) {
  // shown() has already ruled out a null window, so the second lookup is used directly.
  if (shown()) window_()->add_sample(x, y, z, marker);
}

std::optional<int32_t> accel_calibration_follows_devices::accel_calibration_averaging() {
  Taccel_cal_form* w = window_();
  // A null window gives no value instead of a count; a closed but existing window still answers
  // with its box.
  if (!w) return std::nullopt;
  return w->averaging();
}

void accel_calibration_follows_devices::accel_calibration_value(const trobot_vodudoduz_parameters& device,
                                                                uint8_t averaging) {
  Taccel_cal_form* w = window_();
  // Records are compared by address, so the event must carry the owner's own record and not a
  // copy. A device without an owner, or one that is not selected, leaves the box alone.
  if (w && device.owner && device.owner->selected_device() == &device) w->show_averaging(averaging);
}

}  // namespace vz
